/*
 * Records in public fields what a CheckDisk run shows and asks, and answers from other public
 * fields. Yes/no questions get `yes`, the yes/no/cancel question gets Yes or No by it, the GEOS
 * question gets `geos`, and page pauses take keys from `pause_keys` in order. Report lines, pauses
 * and the closing prompt all go into one `report` string with markup stripped, so a test can
 * search it as plain text. Tests set the answer fields before a run and read the recorded fields
 * after it.
 */
#pragma once
// A CheckDisk prompter for tests: answers every question the same way and
// keeps the report, the questions and the messages.
#include <deque>
#include <string>
#include <vector>

#include "formats/check_report.h"
#include "ops/check_prompter.h"
#include "ops/check_report.h"

namespace vellum::ops::test {

using formats::QuestionAnswer;

// A yes/no/cancel question as asked: its title, its last line (the question
// itself) and the button it starts on.
struct AskedQuestion {
    std::string title;
    std::string question;
    bool default_yes = true;
    std::string text;  // every line, joined with blanks
};

class Recorder final : public CheckPrompter {
  public:
    void message(std::string_view title, const std::vector<std::string>& lines) override {
        // Title and first line are joined with no separator, so an expected string must match
        // their direct concatenation; with no lines the title alone is kept.
        messages.push_back(std::string(title) + (lines.empty() ? "" : without_markup(lines[0])));
    }
    // The default button is ignored: the answer is `yes` whatever the prompt proposes.
    bool ask(std::string_view title, const std::vector<std::string>& lines, bool) override {
        questions.push_back(std::string(title) + (lines.empty() ? "" : without_markup(lines[0])));
        return yes;
    }
    QuestionAnswer ask_yes_no_cancel(std::string_view title, const std::vector<std::string>& lines,
                                     bool default_yes) override {
        // Besides the same short record that ask keeps, the whole question goes into `asked`, so
        // tests can check its last line and its default button.
        questions.push_back(std::string(title) + (lines.empty() ? "" : without_markup(lines[0])));
        std::string text;
        for (const std::string& line : lines) {
            text += (text.empty() ? "" : " ") + without_markup(line);
        }
        asked.push_back({std::string(title), lines.empty() ? "" : without_markup(lines.back()),
                         default_yes, text});
        // Cancel is never returned, so a test can only steer this question to Yes or No.
        return yes ? QuestionAnswer::kYes : QuestionAnswer::kNo;
    }
    void progress(std::string_view, std::string_view, int, int) override {}
    formats::ExtendedDosAnswer ask_extended_dos(const formats::ExtendedDosQuestion& q) override {
        // Answers -1 and passes the question's own auto_detect flag back unchanged.
        return formats::ExtendedDosAnswer{-1, q.auto_detect};
    }
    GeosAnswer ask_geos_disk(std::string_view title, const std::vector<std::string>&) override {
        // Only the title is kept for the GEOS question, which is what tests compare against.
        questions.push_back(std::string(title));
        return geos;
    }
    void show_report_line(std::string_view text) override { report += without_markup(text) + "\n"; }
    int report_page_lines() override { return page_lines; }
    int report_pause(std::string_view text) override {
        // Each pause is marked as "<pause text>" in the report, so tests can count pauses with
        // find and rfind.
        report += "<pause " + without_markup(text) + ">\n";
        // Keys are used in queue order; once the queue is empty every further pause gets a space.
        const int key = pause_keys.empty() ? ' ' : pause_keys.front();
        if (!pause_keys.empty()) {
            pause_keys.pop_front();
        }
        return key;
    }
    void report_end(std::string_view text) override {
        report += "<end " + without_markup(text) + ">\n";
    }

    // Answer fields, set by a test before the run.
    bool yes = true;
    GeosAnswer geos = GeosAnswer::kYes;
    int page_lines = 0;
    std::deque<int> pause_keys;
    // Recorded output, read by a test after the run.
    std::string report;
    std::vector<std::string> questions;
    std::vector<AskedQuestion> asked;
    std::vector<std::string> messages;
};

}  // namespace vellum::ops::test
