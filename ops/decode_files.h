#pragma once
// Decode UU/HQX: the chosen files read as text one after the other (an item
// may run on from one into the next), every decoded item written under its
// own name made safe, a damaged one only when the user keeps it.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "formats/encoded_text.h"
#include "formats/image_io.h"
#include "formats/prompter.h"
#include "ops/split_combine.h"

namespace vellum::ops {

struct DecodeRequest {
    std::string directory;             // where the decoded files go
    bool save_resource_fork = false;   // BinHex resource forks as NAME.rsrc
    std::vector<std::string> sources;  // host paths an output must never replace
    ToolProgress progress;
};

struct DecodeOutcome {
    ToolEnd end = ToolEnd::kDone;
    int decoded = 0;  // files written
    int items = 0;    // items found
    int error = 0;
    std::string failed;
};

// The host name an item is written under; NAME.rsrc for its resource fork.
std::string decoded_name(const formats::DecodedItem& item);

DecodeOutcome decode_files(std::span<formats::ImageIo* const> sources, const DecodeRequest& request,
                           formats::Prompter& prompter);

// "÷C%d file%s decoded."
std::string decoded_text(int count);

}  // namespace vellum::ops
