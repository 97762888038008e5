/*
 * Builds the main screen's six pull-down menus into a MenuTable and runs the menu bar over them. A
 * small Builder passes each menu, item and separator on to add_menu, add_item and add_separator.
 * It also turns option values into check rules, so each item's mark reflects the settings at the
 * moment the table is built. add_item always appends to the last menu added, so every helper must
 * call menu() before its items. For the same reason, build_main_menus must call the helpers in
 * left-to-right bar order. run_main_menu_bar builds a fresh table for every run, because
 * run_menu_bar frees it.
 */
#include "ui/main_menus.h"

#include <string_view>

#include "ui/trace_log.h"
#include "ui/ui.h"

namespace vellum::ui {

namespace {

using loader::Option;

// An item that shows its check mark while `value` lies in low..high.
struct CheckRule {
    // When false the item has no check rule; option() and flag() always set it to true.
    bool on = false;
    int value = 0;
    int low = 0;
    int high = 0;
};

// Holds the Ui only to read option values when a check rule is made; both references are borrowed
// for the Builder's lifetime.
class Builder {
  public:
    Builder(Ui& ui, MenuTable& table) : ui_(ui), table_(table) {}

    // Every menu and item here passes help page 0, so the topic number alone picks the help text.
    void menu(std::string_view title, int topic) { add_menu(table_, title, topic, 0); }
    void item(std::string_view text, uint16_t code, std::string_view label, int topic,
              CheckRule rule = {}) {
        add_item(table_, text, code, label, rule.on, rule.value, rule.low, rule.high, topic, 0);
    }
    void separator() { add_separator(table_); }
    // The option value is copied into the rule now, so the mark shows the value at build time
    // rather than when the menu is drawn.
    CheckRule option(Option which, int low, int high) const {
        return CheckRule{true, ui_.options[which], low, high};
    }
    // A per-panel option: side 0 left, 1 right.
    CheckRule option(Option which, int side, int low, int high) const {
        return CheckRule{true, ui_.options.at(which, side), low, high};
    }
    // Maps a bool onto the range 1..1: true gives value 1 and a mark, false gives 0 and no mark.
    static CheckRule flag(bool on) { return CheckRule{true, on ? 1 : 0, 1, 1}; }

  private:
    Ui& ui_;
    MenuTable& table_;
};

// The panel menus: the right one's codes, option indices and labels differ.
void panel_menu(Builder& b, int side) {
    const bool left = side == 0;
    // Picks the side's code, e.g. code(1042, 1043) yields 1042 for side 0 and 1043 for side 1.
    const auto code = [left](uint16_t l, uint16_t r) { return left ? l : r; };
    b.menu(left ? "Left" : "Right", left ? 80 : 84);
    // On/off is marked while the panel option lies in 1..255 on the left, but only when it is
    // exactly 1 on the right.
    b.item("^On/off", code(0x5E00, 0x5F00), left ? "Ctrl-F1" : "Ctrl-F2", 69,
           b.option(Option::PanelShown, side, 1, left ? 255 : 1));
    b.item("^Panel setup", code(1042, 1043), "", 41);
    b.item("drive ^Info", code(1030, 1031), "Ctrl-L", 20);
    b.separator();
    static constexpr std::string_view kSorts[] = {"^Name", "e^Xtension", "ti^Me", "^Size",
                                                  "^Unsorted"};
    // One item per sort order, with codes 1010..1014 on the left and 1020..1024 on the right. Each
    // item is marked when SortOrder equals its index i, so for SortOrder 0..4 exactly one of the
    // five is marked.
    for (int i = 0; i < 5; ++i) {
        b.item(kSorts[i], static_cast<uint16_t>(code(1010, 1020) + i), "", 44,
               b.option(Option::SortOrder, side, i, i));
    }
    b.separator();
    // Ascending is marked when ReverseSort is 0. Descending is marked for a non-zero value up to
    // the range's top, which is 255 on the left and 1 on the right.
    b.item("^Ascending", code(1017, 1027), "", 44, b.option(Option::ReverseSort, side, 0, 0));
    b.item("d^Escending", code(1018, 1028), "", 44,
           b.option(Option::ReverseSort, side, 1, left ? 255 : 1));
    b.separator();
    b.item("^Re-read", code(1063, 1064), "Ctrl-R", 71);
    b.item(left ? "fi^Lter..." : "fi^Lter", code(1040, 1041), "Ctrl-F", 42);
    b.item("^Drive...", code(0x6800, 0x6900), left ? "Alt-F1" : "Alt-F2", 31);
}

void files_menu(Builder& b) {
    b.menu("Files", 81);
    b.item("^About VELLUM", 0x8A00, "Ctrl-F12", 26);
    b.item("^Help", 0x3B00, "F1", 1);
    b.item("^User menu", 0x3C00, "F2", 35);
    b.item("^View", 0x3D00, "F3", 36);
    b.item("^Edit", 0x3E00, "F4", 19);
    b.item("^Copy", 0x3F00, "F5", 30);
    b.item("^Rename/move", 0x4000, "F6", 28);
    b.item("^Make directory", 0x4100, "F7", 23);
    b.item("^Delete", 0x4200, "F8", 17);
    b.item("he^X edit", 1051, "Alt-F4", 37);
    b.separator();
    b.item("file a^Ttributes", 0x0001, "Ctrl-A", 2);
    b.item("^File information", 0x000E, "Ctrl-N", 45);
    b.separator();
    b.item("select ^Group", 0x4E2B, "Grey +", 75);
    b.item("u^Nselect group", 0x4A2D, "Grey -", 75);
    b.item("^Invert selection", 0x372A, "Grey *", 75);
    b.separator();
    b.item("^Quit", 0x4400, "F10", 12);
}

void emulator_menu(Builder& b) {
    b.menu("Emulator", 109);
    b.item("^Create image", 0x8600, "F12", 24);
    b.item("^Format image", 0x5400, "Shift-F1", 4);
    b.item("c^Heck image", 0x6A00, "Alt-F3", 76);
    b.separator();
    b.item("c^Onvert C64", 0x8500, "F11", 6);
    b.item("^Disk HEX edit", 1052, "Alt-F4", 14);
    b.item("dis^Assemble", 0x5700, "Shift-F4", 16);
    b.item("co^Nvert CBM text", 0x5C00, "Shift-F9", 39);
    b.item("^BAM edit", 0x8700, "Shift-F11", 5);
    b.item("change ^Label", 0x5D00, "Shift-F10", 22);
    b.item("^Unlist", 0x5600, "Shift-F3", 34);
    b.item("disk di^R edit", 0x5500, "Shift-F2", 15);
    b.separator();
    b.item("^View GEOS info", 1062, "Ctrl-V", 88);
}

void commands_menu(Builder& b) {
    b.menu("Commands", 82);
    b.item("^Compare files", 0x6200, "Ctrl-F5", 50);
    b.item("co^Mbine files", 0x6400, "Ctrl-F7", 107);
    b.item("sp^Lit files", 0x6500, "Ctrl-F8", 108);
    b.item("^Decode UU/HQX", 0x7100, "Alt-F10", 106);
    b.item("st^Ring search", 0x6600, "Ctrl-F9", 110);
    b.item("check d^Os files", 0x8C00, "Alt-F12", 90);
    b.item("Clean ^WAV file", 0x8900, "Ctrl-F11", 145);
    b.separator();
    b.item("^Find file", 0x6E00, "Alt-F7", 32);
    b.item("^History", 0x6F00, "Alt-F8", 21);
    b.item("^EGA lines", 0x7000, "Alt-F9", 46);
    b.separator();
    b.item("^Swap panels", 0x0015, "Ctrl-U", 72);
    b.item("^Panels on/off", 0x000F, "Ctrl-O", 69);
}

void options_menu(Builder& b, Ui& ui) {
    b.menu("Options", 83);
    b.item("^Configuration...", 0x6D00, "Alt-F6", 9);
    b.item("c^Olor scheme...", 0x6300, "Ctrl-F6", 8);
    b.item("^Extension edit", 0x6100, "Ctrl-F4", 78);
    b.item("p^Anel layout...", 1047, "", 49);
    b.separator();
    // This mark comes from the trace log's current state rather than from an option value.
    b.item("p^Rogram Trace", 1067, "", 142, Builder::flag(ui.trace.on()));
    b.separator();
    b.item("^Mini status", 1058, "", 62);
    b.item("^Full screen", 1045, "", 83, b.option(Option::FullScreen, 1, 1));
    b.item("^Path prompt", 1001, "", 83, b.option(Option::PathPrompt, 1, 1));
    b.item("f^Key bar", 0x0002, "Ctrl-B", 83, b.option(Option::KeyBar, 1, 1));
    // Any non-zero clock setting counts as shown.
    b.item("c^Lock & date", 1002, "", 83, Builder::flag(ui.settings.clock_shown != 0));
    b.item("^Tall cursor", 1004, "", 83, b.option(Option::TallCursor, 1, 1));
    b.item("show ^Video mode", 1006, "", 83, b.option(Option::ShowVideoMode, 1, 1));
    b.separator();
    b.item("^Save settings...", 1003, "", 40);
}

}  // namespace

void build_main_menus(Ui& ui, MenuTable& table) {
    // Empties the table first, so that building into a used table does not append a second set of
    // menus after the first.
    clear_menus(table);
    Builder b(ui, table);
    // Left must come first and Right last. The run pulls down menu 0 for side 0 and the last menu
    // for side 1, and add_menu places each title to the right of the one before.
    panel_menu(b, 0);
    files_menu(b);
    emulator_menu(b);
    commands_menu(b);
    options_menu(b, ui);
    panel_menu(b, 1);
}

uint16_t run_main_menu_bar(Ui& ui, int start_mode, int side) {
    // A local table is enough, because run_menu_bar frees its menus before returning.
    MenuTable table;
    build_main_menus(ui, table);
    return run_menu_bar(ui, table, start_mode, side, false);
}

}  // namespace vellum::ui
