#include "ui/standard_fkeys.h"

namespace vellum::ui {

namespace {

// clang-format off
constexpr StandardFunctionKeyTable kStandardKeys = {{
    {{{"F1", "Help", 0x3B00},
      {"F2", "User Menu", 0x3C00},
      {"F3", "View Files", 0x3D00},
      {"F4", "Text Edit", 0x3E00},
      {"F5", "Copy Files", 0x3F00},
      {"F6", "RenameMove", 0x4000},
      {"F7", "Create Dir", 0x4100},
      {"F8", "Delete...", 0x4200},
      {"F9", "Menus...", 0x4300},
      {"F10", "Quit", 0x4400},
      {"F11", "Convert..", 0x8500},
      {"F12", "MakeArchiv", 0x8600}}},
    {{{"F1", "Left Off", 0x5E00},
      {"F2", "Right Off", 0x5F00},
      {"F3", "Print...", 0x6000},
      {"F4", "Edit Extns", 0x6100},
      {"F5", "Compare...", 0x6200},
      {"F6", "ColorConfg", 0x6300},
      {"F7", "Combine...", 0x6400},
      {"F8", "Split...", 0x6500},
      {"F9", "Strings...", 0x6600},
      {"F10", "ScrnSaver", 0x6700},
      {"R", "Reread...", 0x0012},
      {"CR", "Append..", 0x1C0A}}},
    {{{"F1", "Left...", 0x6800},
      {"F2", "Right...", 0x6900},
      {"F3", "CheckImage", 0x6A00},
      {"F4", "Hex Edit", 0x6B00},
      {"F5", "TaggedSize", 0x6C00},
      {"F6", "Configure", 0x6D00},
      {"F7", "Search...", 0x6E00},
      {"F8", "History..", 0x6F00},
      {"F9", "Video Mode", 0x7000},
      {"F10", "DecodeFile", 0x7100},
      {"F11", "RedrawScrn", 0x8B00},
      {"F12", "CheckDOS", 0x8C00}}},
    {{{"F1", "FormatMake", 0x5400},
      {"F2", "D64DirEdit", 0x5500},
      {"F3", "DeTokenize", 0x5600},
      {"F4", "Disassembl", 0x5700},
      {"F5", "SwapNames", 0x5800},
      {"F6", "Rename...", 0x5900},
      {"F7", "InsertSeps", 0x5A00},
      {"F8", "DelEntry", 0x5B00},
      {"F9", "CBM2ASCII", 0x5C00},
      {"F10", "ChngeLabel", 0x5D00},
      {"F11", "BAMEdit", 0x8700},
      {"F12", "ErrorEdit", 0x8800}}},
}};
// clang-format on

}  // namespace

const StandardFunctionKeyTable& standard_function_keys() {
    return kStandardKeys;
}

void set_standard_function_keys(Ui& ui) {
    trace(ui, -1, "Setting standard FKEY definitions", "SetFkeys");
    reset_function_keys(ui);
    for (int set = 1; set <= kFkeySets; ++set) {
        for (int key = 1; key <= kFkeysPerSet; ++key) {
            if (set == kSetPlain && key == 1) {
                continue;  // the reset has defined F1 "Help"
            }
            const StandardFunctionKey& k =
                kStandardKeys[static_cast<size_t>(set - 1)][static_cast<size_t>(key - 1)];
            define_function_key(ui, set, key, k.name, k.label, k.code);
        }
    }
    draw_function_key_bar(ui, true);
}

}  // namespace vellum::ui
