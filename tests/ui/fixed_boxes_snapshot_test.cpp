// Renders every fixed box, a sample dialog and the function-key bar through
// the headless console into ui_fixed_boxes.txt in the build directory, in the
// snapshot format, so that they can be read by eye; checks key lines.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "loader/settings_block.h"
#include "platform/headless_console.h"
#include "ui/clock.h"
#include "ui/controls.h"
#include "ui/dialog.h"
#include "ui/events.h"
#include "ui/fkey_bar.h"
#include "ui/message_boxes.h"
#include "ui/mouse.h"
#include "ui/printer.h"
#include "ui/trace_log.h"
#include "ui/ui.h"

namespace vellum::ui::test {
namespace {

// Reads the whole file through a stringstream. If the file cannot be opened, nothing is inserted
// and the result is empty, so every snapshot lookup below then fails under its own label.
std::string read_file(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The snapshot with a label, up to the next one.
std::string snapshot(const std::string& all, const std::string& label) {
    // The header includes the trailing newline, so a label only matches a whole header line. For
    // example, "dialog" gives "--- snap dialog\n". An absent label returns an empty string, and
    // the check loop turns that into a failed assertion naming the label.
    const std::string head = "--- snap " + label + "\n";
    const size_t at = all.find(head);
    if (at == std::string::npos) {
        return {};
    }
    // The search starts past the header so the header itself is not found again. The result runs
    // from the header up to the next "--- snap " or to the end of the text, and end - at is that
    // length.
    const size_t end = all.find("--- snap ", at + head.size());
    return all.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

// Writes a key script, feeds it to a headless console while each box waits for input, and then
// reads the snapshots that the console wrote back.
TEST(FixedBoxSnapshots, EveryFixedBoxRendersForReview) {
    // The snapshot file is unlinked first so that output from an earlier run cannot satisfy the
    // checks. The script sits beside it with ".script" appended.
    const std::string out = std::string(VELLUM_BIN_DIR) + "/../ui_fixed_boxes.txt";
    const std::string script_path = out + ".script";
    ::unlink(out.c_str());
    // The disk messages are the formats' texts: the panels' box tests show them.
    const char* steps[] = {
        "read-only",     "dos-binary-only", "wipe-warning", "write-protected", "cancel-operation",
        "attention-two", "file-message",    "dialog",       "range-message",
    };
    {
        // The script steps must keep the same order as the box calls below. Each box is snapped
        // while it waits and is then closed by the Esc after its snap. If either list is
        // reordered, snapshots get paired with the wrong box.
        std::ofstream script(script_path, std::ios::trunc);
        for (const char* step : steps) {
            script << "snap " << step << "\n";
            // The range message comes up from inside the dialog.
            if (std::string(step) == "dialog") {
                // No Esc follows the dialog's snap. The typed 300 and Enter raise the range
                // message, which then gets the next snap ("range-message") and its Esc.
                script << "type 300\nkey Enter\n";
                continue;
            }
            script << "key Esc\n";
        }
        // After the range message closes, this last Esc ends run_dialog, which is why run_dialog
        // is expected to answer Esc.
        script << "key Esc\n";
    }
    // The console reads its input from this descriptor, so the script must be complete and closed
    // before this point. The enclosing block above closes the ofstream.
    const int fd = ::open(script_path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    // A fixed start time makes the drawn clock predictable. Hour 12 and minute 30 are what the
    // dialog snapshot expects as "12:30p".
    platform::HeadlessSettings settings;
    settings.start.tm_year = 100;
    settings.start.tm_mday = 1;
    settings.start.tm_hour = 12;
    settings.start.tm_min = 30;
    // Each "snap" step in the script appends a labelled snapshot to this file.
    settings.snapshot_path = out;
    platform::HeadlessConsole console(fd, true, platform::VirtualClock(), settings);

    auto options = loader::option_defaults();
    std::array<uint16_t, 2 * kColourCount> colours = {};
    loader::MirroredSettings mirrored;
    TraceLog trace_log;
    Ui ui(console, options, colours, mirrored, trace_log);
    std::vector<int> exits;
    // The exit hook records codes instead of leaving. The test expects exactly one exit, with code
    // 0, after the script runs out.
    ui.hooks.exit = [&exits](Ui&, int code) { exits.push_back(code); };
    initialise_window_system(ui);
    initialise_mouse(ui);
    // A background with something under the shadows.
    const int back = paint_area(ui, 0, 1, 80, 22, 0x17);
    for (int i = 0; i < 22; ++i) {
        print_text(ui, back, std::string(80, '\xB0'));
    }
    reset_function_keys(ui);
    define_function_key(ui, 1, 3, "F3", "View", platform::kKeyF3);
    define_function_key(ui, 1, 10, "F10", "Quit", platform::kKeyF10);
    open_function_key_bar(ui);
    draw_clock(ui);

    // These boxes return the key that closed them, which is the Esc that the script supplies after
    // each snap.
    EXPECT_EQ(read_only_file_box(ui), platform::kKeyEsc);
    dos_binary_only_box(ui, "Text convert");
    EXPECT_EQ(wipe_warning_box(ui), platform::kKeyEsc);
    write_protected_box(ui, "A:");
    cancel_operation_box(ui);
    // The literal is split after "\xF7" because a hex escape keeps consuming hex digits, and
    // "\xF7C" would be one escape. The same split appears in the file message below.
    attention_box(ui,
                  "\xF7"
                  "CYou are presently running from a floppy.",
                  2, 0);
    // The path is longer than the box, and the expected lines show it quoted and cut in the middle
    // with "...".
    file_message_box(
        ui,
        "\xF7"
        "CCan't open file for writing...",
        "/home/user/c64/collections/a very long directory name/and an even longer file name.d64");

    const int w = open_window_centred(ui, " Sample Dialog ", 60, 14, kKindInfo);
    std::string name = "GAMES.D64";
    uint8_t check = 1;
    uint16_t radio = 2;
    uint16_t number = 10;
    reset_template(ui);
    ui.control_template.type = kInputField;
    ui.control_template.x = 12;
    ui.control_template.width = 30;
    ui.control_template.var = &name;
    ui.control_template.inputlength = 40;
    ui.control_template.name = "File name:";
    add_control(ui, w);
    reset_template(ui);
    ui.control_template.type = kCheckBox;
    ui.control_template.x = 1;
    ui.control_template.y = 2;
    ui.control_template.name = "Check box";
    ui.control_template.var = &check;
    add_control(ui, w);
    // All three radio buttons share this group number and the same variable, radio. Each button
    // gets equal low and high limits equal to its position, 1 to 3.
    const int gid = new_group_number(ui);
    for (int i = 0; i < 3; ++i) {
        reset_template(ui);
        ui.control_template.type = kRadioButton;
        ui.control_template.x = 1;
        ui.control_template.y = static_cast<uint8_t>(4 + i);
        ui.control_template.name = "Radio " + std::to_string(i + 1);
        ui.control_template.var = &radio;
        ui.control_template.lowlimit = static_cast<uint16_t>(i + 1);
        ui.control_template.hilimit = static_cast<uint16_t>(i + 1);
        ui.control_template.gid = static_cast<uint8_t>(gid);
        add_control(ui, w);
    }
    reset_template(ui);
    ui.control_template.type = kInputField;
    ui.control_template.inputtype = kInputDecimal;
    ui.control_template.x = 40;
    ui.control_template.y = 4;
    ui.control_template.width = 6;
    ui.control_template.var = &number;
    // No low limit is set, which matches the "0 to 255" in the expected range message. The typed
    // 300 is outside that range.
    ui.control_template.hilimit = 255;
    ui.control_template.inputlength = 6;
    ui.control_template.name = "Number:";
    ui.control_template.namex = 32;
    ui.control_template.namey = 4;
    add_control(ui, w);
    button_row(ui, w, {"Ok", "^Apply", "Cancel"}, 0);
    // Focus the number field, type 300 and Enter: the range message.
    window_of(ui, w)->dialog.focus = 5;
    EXPECT_EQ(run_dialog(ui, w), platform::kKeyEsc);
    // The out-of-range 300 is never stored, and the dialog ends with Esc, so number keeps its
    // starting 10.
    EXPECT_EQ(number, 10);
    close_window(ui, w);
    // This read comes after the last scripted key.
    EXPECT_EQ(read_key(ui), platform::kKeyEsc);  // the end of the script
    EXPECT_EQ(exits, std::vector<int>{0});

    const std::string all = read_file(out);
    // Each expectation names a snapshot and the substrings that must appear somewhere inside it.
    // Line boundaries are not checked.
    struct Expect {
        const char* label;
        std::vector<std::string> lines;
    };
    const std::vector<Expect> expects = {
        {"read-only", {"File can't be modified.", "It is open in read-only mode!", " Attention! "}},
        {"dos-binary-only", {"Text convert can only work on DOS binary files!"}},
        {"wipe-warning",
         {" Warning ", "The \"WipeFile\" option is on. Continuing means",
          "that *anything* you delete now *cannot* ever be",
          "recovered by any means! Continue anyways?", "[ Yes ]    [ Cancel ]"}},
        {"write-protected", {"A: Disk is write protected.", "[ Ok ]    [ Cancel ]"}},
        {"cancel-operation",
         {" Cancel Operation ", "Cancel the current operation in progress?", "[ Yes ]    [ No ]"}},
        {"file-message", {"Can't open file for writing...", "\"/ho...", "longer file name.d64\""}},
        {"dialog",
         {" Sample Dialog ", "File name:  GAMES.D64", "[x] Check box", "Number: 10",
          "[ Ok ]   [ Apply ]   [ Cancel ]", "F1 Help", "F10Quit", "12:30p"}},
        {"range-message",
         {"The allowed range for this number", "is 0 to 255. Please re-enter it."}},
    };
    // A missing snapshot stops the test through ASSERT, naming the label. A missing line only
    // fails with both the label and the text.
    for (const Expect& e : expects) {
        const std::string snap = snapshot(all, e.label);
        ASSERT_FALSE(snap.empty()) << e.label;
        for (const std::string& line : e.lines) {
            EXPECT_NE(snap.find(line), std::string::npos) << e.label << ": " << line;
        }
    }
    ::unlink(script_path.c_str());
}

}  // namespace
}  // namespace vellum::ui::test
