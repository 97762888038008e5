// Every editor screen's bar cells and menu items are handled and have help.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "editors/bam_editor.h"
#include "editors/directory_editor.h"
#include "editors/error_editor.h"
#include "editors/hex_editor.h"
#include "editors/sector_editor.h"
#include "editors/text_editor.h"
#include "editors/text_viewer.h"
#include "tests/support/command_tables.h"
#include "ui/commands.h"

namespace vellum::editors::test {
namespace {

TEST(CommandTables, EveryCellAndItemIsHandledAndHasHelp) {
    // Five editors give one table summary each; the text and hex editors each give a list,
    // flattened in below so the one check at the end covers every table.
    std::vector<ui::CommandTableSummary> tables = {
        bam_editor_commands(),    directory_editor_commands(), error_editor_commands(),
        sector_editor_commands(), text_viewer_commands(),
    };
    // more is a copy of each returned list, so moving its tables out touches nothing else.
    for (auto more : {text_editor_commands(), hex_editor_commands()}) {
        for (ui::CommandTableSummary& table : more) {
            tables.push_back(std::move(table));
        }
    }
    vellum::testing::expect_tables_handled_and_helped(tables);
}

}  // namespace
}  // namespace vellum::editors::test
