// vellum-cli IMAGE check [--repair] [--extended]: CheckDisk without a
// screen. The report goes to standard output; with --repair every question
// takes its default answer, without it nothing is written.
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "files/buffered_file.h"
#include "ops/check_images.h"
#include "ops/check_prompter.h"
#include "ops/check_report.h"
#include "platform/cp437.h"
#include "tools/cli_messages.h"

namespace {

using namespace vellum;

class PrintingCheckPrompter final : public ops::CheckPrompter {
  public:
    void message(std::string_view title, const std::vector<std::string>& lines) override {
        print_message(title, lines);
    }
    bool ask(std::string_view title, const std::vector<std::string>& lines,
             bool default_yes) override {
        message(title, lines);
        return default_yes;
    }
    // Every repair is taken (repairs are asked only with --repair), and a
    // checker that asks whether to go on past a fault goes on.
    formats::QuestionAnswer ask_yes_no_cancel(std::string_view title,
                                              const std::vector<std::string>& lines,
                                              bool) override {
        message(title, lines);
        return formats::QuestionAnswer::kYes;
    }
    void progress(std::string_view, std::string_view, int, int) override {}
    formats::ExtendedDosAnswer ask_extended_dos(
        const formats::ExtendedDosQuestion& question) override {
        return formats::ExtendedDosAnswer{-1, question.auto_detect};
    }
    void show_report_line(std::string_view text) override {
        std::printf("%s\n", platform::cp437_to_utf8(ops::without_markup(text)).c_str());
    }
};

}  // namespace

// Exit status: 0 clean, 1 problems found (repaired or not), 2 could not check.
int check_command(int argc, char** argv, vellum::files::UndoStore* undo) {
    bool repair = false;
    bool extended = false;
    for (int i = 3; i < argc; ++i) {
        if (std::strcmp(argv[i], "--repair") == 0) {
            repair = true;
        } else if (std::strcmp(argv[i], "--extended") == 0) {
            extended = true;
        } else {
            std::fprintf(stderr, "usage: vellum-cli IMAGE check [--repair] [--extended]\n");
            return 2;
        }
    }
    ops::CheckRun run;
    run.settings.repair = repair;
    run.settings.extra_checks = extended;
    run.settings.in_depth = extended;
    run.settings.find_deleted = extended;
    run.settings.find_lost_chains = extended;
    run.settings.continuous = true;
    run.options.auto_detect_dos = true;
    run.undo = undo;
    PrintingCheckPrompter prompter;
    files::FileTable table;
    const ops::RunOutcome outcome = ops::check_images(table, {argv[1]}, run, prompter);
    std::fflush(stdout);
    if (outcome.could_not_check != 0) {
        return 2;
    }
    return outcome.problems != 0 ? 1 : 0;
}
