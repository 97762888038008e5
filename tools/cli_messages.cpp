/*
 * Lines left empty once markup is removed are skipped, and a blank goes between parts only after
 * some text, so no leading or doubled blanks appear.
 */
#include "tools/cli_messages.h"

#include <cstdio>

#include "ops/check_report.h"
#include "platform/cp437.h"

void print_message(std::string_view title, const std::vector<std::string>& lines) {
    std::string text(title);
    for (const std::string& line : lines) {
        const std::string shown = vellum::ops::without_markup(line);
        if (!shown.empty()) {
            text += (text.empty() ? "" : " ") + shown;
        }
    }
    std::fprintf(stderr, "%s\n", vellum::platform::cp437_to_utf8(text).c_str());
}
