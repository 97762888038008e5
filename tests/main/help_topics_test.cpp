// Every help topic the program names (menus, key map, the commands' own
// contexts) has its page 0 and an index row in the VELLUM.HLP the build puts
// beside the programs.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "editors/bam_editor.h"
#include "editors/hex_editor.h"
#include "editors/sector_editor.h"
#include "editors/text_editor.h"
#include "editors/text_viewer.h"
#include "main/key_map.h"
#include "main/main_menus.h"
#include "tests/support/temp_dir.h"
#include "tests/ui/ui_fixture.h"
#include "ui/help_file.h"
#include "ui/menu.h"

namespace vellum::main {
namespace {

// The topics the commands set for themselves, and those of the groups.
constexpr int kCommandTopics[] = {
    1,  2,  4,  5,  6,  8,  9,  12, 13, 14, 15, 16, 17, 19, 20,  21,  22,  23,  24,  26,  28, 29,
    30, 31, 32, 33, 34, 35, 36, 37, 39, 40, 41, 42, 44, 45, 46,  49,  50,  59,  62,  67,  69, 70,
    71, 72, 74, 75, 76, 78, 80, 81, 82, 83, 84, 88, 90, 91, 106, 107, 108, 109, 110, 142, 145};
// Topics of ours for tools without a menu item: print, swap names.
constexpr int kToolTopics[] = {146, 147};

// The pages the editors and the viewer open while a command of theirs runs
// (their menus' items and dialogs), besides page 0.
struct SubPages {
    int topic;
    std::vector<int> pages;
};
const std::vector<SubPages>& editor_pages() {
    static const std::vector<SubPages> pages = {
        {editors::kHexHelpTopic, {6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17}},
        {editors::kTextViewerTopic, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {editors::kTextEditorTopic, {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 12, 13, 14, 15,
                                     17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29}},
        {editors::kSectorHelpTopic, {1}},  // the error byte editor
    };
    return pages;
}

ui::HelpFile load_built_help(std::vector<uint8_t>& bytes) {
    const std::string text = vellum::testing::read_file(VELLUM_BIN_DIR "/VELLUM.HLP");
    bytes.assign(text.begin(), text.end());
    ui::MemoryHelpSource source(bytes);
    ui::HelpFile file;
    EXPECT_EQ(ui::load_help_file(source, file), ui::HelpStatus::kOk);
    return file;
}

TEST(HelpTopics, EveryNamedTopicHasItsPageAndIndexRow) {
    std::set<int> topics(std::begin(kCommandTopics), std::end(kCommandTopics));
    topics.insert(std::begin(kToolTopics), std::end(kToolTopics));
    topics.insert(ui::kMenuHelpTopic);
    ui::test::UiHarness h;
    ui::MenuTable menus;
    build_main_menus(h.ui, menus);
    ASSERT_FALSE(menus.menus.empty());
    for (const ui::Menu& m : menus.menus) {
        topics.insert(m.help_topic);
        for (const ui::MenuItem& item : m.items) {
            if (!item.separator) {
                topics.insert(item.help_topic);
            }
        }
    }
    for (const auto table : {main_command_table(), file_command_table()}) {
        for (const KeyBinding& b : table) {
            if (b.help_topic >= 0) {
                topics.insert(b.help_topic);
            }
        }
    }
    const std::string text = vellum::testing::read_file(VELLUM_BIN_DIR "/VELLUM.HLP");
    const std::vector<uint8_t> bytes(text.begin(), text.end());
    ui::MemoryHelpSource source(bytes);
    ui::HelpFile file;
    ASSERT_EQ(ui::load_help_file(source, file), ui::HelpStatus::kOk);
    for (int topic : topics) {
        SCOPED_TRACE("topic " + std::to_string(topic));
        ui::HelpPage page;
        EXPECT_TRUE(ui::read_help_page(source, file, topic, 0, page));
        EXPECT_FALSE(page.body.empty());
        const int entry = file.find_entry(topic, 0);
        ASSERT_GE(entry, 0);
        EXPECT_FALSE(file.title(static_cast<size_t>(entry)).empty());
    }
    // Every page of the file is listed in the Main Index.
    for (int topic = 0; topic < ui::kHelpTopics; ++topic) {
        for (int page = 0;
             page < 256 && file.topics[static_cast<size_t>(topic)].directory != ui::kNoDirectory;
             ++page) {
            ui::HelpPage p;
            if (ui::read_help_page(source, file, topic, page, p)) {
                EXPECT_GE(file.find_entry(topic, page), 0) << topic << "/" << page;
            }
        }
    }
}

TEST(HelpTopics, EditorsOpenTheirOwnPagesWithIndexRows) {
    std::vector<uint8_t> bytes;
    const ui::HelpFile file = load_built_help(bytes);
    ui::MemoryHelpSource source(bytes);
    for (const SubPages& s : editor_pages()) {
        for (int page : s.pages) {
            SCOPED_TRACE(std::to_string(s.topic) + "/" + std::to_string(page));
            ui::HelpPage p;
            EXPECT_TRUE(ui::read_help_page(source, file, s.topic, page, p));
            EXPECT_FALSE(p.body.empty());
            EXPECT_GE(file.find_entry(s.topic, page), 0);
        }
    }
}

// F1 inside an editor shows the page its menu item opens from the main screen.
TEST(HelpTopics, EditorTopicsAreThoseOfTheirMenuItems) {
    ui::test::UiHarness h;
    ui::MenuTable menus;
    build_main_menus(h.ui, menus);
    const auto topic_of = [&menus](uint16_t code) {
        for (const ui::Menu& m : menus.menus) {
            for (const ui::MenuItem& item : m.items) {
                if (!item.separator && item.code == code) {
                    return static_cast<int>(item.help_topic);
                }
            }
        }
        return -1;
    };
    struct Case {
        uint16_t code;
        int topic;
    };
    const Case cases[] = {
        {0x3D00, editors::kTextViewerTopic},  // View
        {0x3E00, editors::kTextEditorTopic},  // Edit
        {1051, editors::kHexHelpTopic},       // hex edit
        {1052, editors::kSectorHelpTopic},    // Disk HEX edit
        {0x8700, editors::kBamHelpTopic},     // BAM edit
    };
    for (const Case& c : cases) {
        EXPECT_EQ(topic_of(c.code), c.topic) << std::hex << c.code;
    }
}

}  // namespace
}  // namespace vellum::main
