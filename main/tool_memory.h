// What the tools keep from one run to the next while brante runs: search
// patterns, the chart's place and the choices last made in their dialogs.
#pragma once

#include <cstdint>

#include "editors/hex_editor.h"
#include "editors/sector_editor.h"
#include "editors/text_editor.h"
#include "ops/file_tool_dialogs.h"

namespace vellum::main {

// The configuration dialog's disassembler fields.
struct DisassemblerChoices {
    uint16_t start = 0;
    uint8_t skip_load_address = 1;
    uint8_t illegal_opcodes = 0;
};

struct ToolMemory {
    editors::HexEditorMemory hex_editor;
    editors::SectorEditorMemory sector_editor;
    editors::TextEditorMemory text_editor;
    ops::SearchChoices string_search;
    ops::PrintChoices print;
    ops::FindChoices find_file;
    int clean_wav_threshold = 10;  // % of the peak
    bool clean_wav_invert = false;
    DisassemblerChoices disassembler;
};

}  // namespace vellum::main
