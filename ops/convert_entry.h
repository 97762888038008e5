#pragma once
// The F11 entry of the copy and convert engine for a DOS panel: a single
// G64/F64 goes to the GCR conversion, and a selection of D64/X64 images and
// ZipCode sets to the D64/ZipCode shortcut, where one D64 or one Sixpack set
// goes on to the GCR choice of its counterparts.
#include <string>
#include <vector>

#include "ops/convert_context.h"

namespace vellum::ops {

struct ConvertSelection {
    std::string source_dir;
    std::vector<std::string> names;  // the selected host files, in panel order
    bool single_untagged = false;    // the cursor entry, nothing tagged
    // "Auto-convert filenames": the shortcut asks no names when on.
    bool auto_convert_names = false;
};

enum class EntryResult {
    kHandled,     // converted, refused or cancelled: the command ends
    kNotHandled,  // the normal convert path goes on
};

// Which shortcut kind a host file name and detection make it.
enum class ShortcutKind { kNone, kImage, kZipSet, kSixpack };
ShortcutKind shortcut_kind(ConvertContext& context, const std::string& path);

EntryResult convert_entry(ConvertContext& context, ConvertSelection& selection,
                          const std::string& dest_dir);

}  // namespace vellum::ops
