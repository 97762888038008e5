/*
 * Provides a scripted prompter and a scratch-directory fixture for the conversion tests, plus a
 * builder for a small two-file D64. ScriptedPrompter implements formats::Prompter without any
 * user: yes/no questions get their own default, name and overwrite answers come from queues with a
 * fallback once a queue is empty, and question and choice answers come from fixed fields. Each
 * message, work title, name request, existence question and choice is recorded in public vectors
 * for the tests to assert on. ConvertTest gives each test its own directory with src and dst
 * subdirectories and deletes it afterwards. context() ties the fixture's file table and prompter
 * to a ConvertContext whose callback counts up seed_.
 */
#pragma once
// A scripted front end and a scratch directory for the conversion tests.
#include <gtest/gtest.h>
#include <unistd.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../formats/disk_fixture.h"
#include "../formats/interop_tools.h"
#include "files/buffered_file.h"
#include "ops/convert_context.h"

namespace vellum::ops::test {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Answers from queues (the defaults when a queue is empty) and records
// every message, name window and question.
class ScriptedPrompter final : public formats::Prompter {
  public:
    void message(std::string_view title, const std::vector<std::string>& lines) override {
        // Stored as the title, a '|' and every line ended by a newline, so title {"a","b"} becomes
        // "title|a\nb\n" and said() can match any part of it.
        messages.push_back(std::string(title) + "|" + join(lines));
    }
    bool ask(std::string_view, const std::vector<std::string>&, bool default_yes) override {
        return default_yes;
    }
    void progress(std::string_view title, std::string_view, int, int) override {
        // Every call is counted, but a title is appended only when it differs from the last one
        // stored, so repeated updates of one stage appear once while a stage that comes back after
        // another appears again.
        ++progress_calls;
        if (progress_titles.empty() || progress_titles.back() != title) {
            progress_titles.push_back(std::string(title));
        }
    }
    formats::ExtendedDosAnswer ask_extended_dos(const formats::ExtendedDosQuestion& q) override {
        // Answers -1 and passes the question's own auto_detect value back unchanged.
        return {-1, q.auto_detect};
    }
    void begin_work(std::string_view title, const std::vector<std::string>&) override {
        work_titles.push_back(std::string(title));
    }
    // The short-circuit leaves polls untouched while cancel_after is negative; otherwise calls are
    // counted from zero and cancel from the one numbered cancel_after on, so cancel_after = 2
    // answers false, false, then true for every later call.
    bool cancel_requested() override { return cancel_after >= 0 && polls++ >= cancel_after; }
    formats::NameAnswer ask_name(const formats::NameRequest& request) override {
        name_requests.push_back(request);
        // With the queue empty the request's own name and check value come back unchanged, with
        // false in the first field.
        if (names.empty()) {
            return {false, request.name, request.check_value};
        }
        formats::NameAnswer a = names.front();
        names.pop_front();
        return a;
    }
    formats::OverwriteAnswer ask_file_exists(std::string_view name) override {
        exists_asked.push_back(std::string(name));
        if (overwrite.empty()) {
            // An existing file that no test scripted is answered with kCancel.
            return formats::OverwriteAnswer::kCancel;
        }
        const formats::OverwriteAnswer a = overwrite.front();
        overwrite.pop_front();
        return a;
    }
    formats::QuestionAnswer ask_question(formats::QuestionRequest& request) override {
        questions.push_back(request.title);
        // check_value is written into the caller's request as an out value, and every question
        // gets the same question_answer.
        request.check_value = question_check;
        return question_answer;
    }
    int ask_choice(const formats::ChoiceQuestion& question) override {
        // Title, items and starting item go into three parallel vectors, so index k of each
        // belongs to the k-th choice; the answer is always the fixed choice.
        choice_titles.push_back(question.title);
        choice_items.push_back(question.items);
        choice_selected.push_back(question.selected);
        return choice;
    }

    static std::string join(const std::vector<std::string>& lines) {
        std::string out;
        for (const std::string& l : lines) {
            out += l + "\n";
        }
        return out;
    }
    bool said(std::string_view text) const {
        for (const std::string& m : messages) {
            // Substring search across whole records, so it matches the title part as well as the
            // lines.
            if (m.find(text) != std::string::npos) {
                return true;
            }
        }
        return false;
    }

    std::vector<std::string> messages;
    std::vector<std::string> work_titles;
    std::vector<formats::NameRequest> name_requests;
    std::vector<std::string> exists_asked;
    std::vector<std::string> questions;
    std::vector<std::string> choice_titles;
    std::vector<std::vector<std::string>> choice_items;
    std::vector<int> choice_selected;  // the item each choice started on
    // Consumed front first, one entry per call.
    std::deque<formats::NameAnswer> names;
    std::deque<formats::OverwriteAnswer> overwrite;
    formats::QuestionAnswer question_answer = formats::QuestionAnswer::kYes;
    bool question_check = true;
    int choice = 0;
    int cancel_after = -1;
    int polls = 0;
    int progress_calls = 0;
    std::vector<std::string> progress_titles;
};

class ConvertTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // Parameterised test names contain '/', which would otherwise turn the directory name into
        // a nested path.
        std::replace(name.begin(), name.end(), '/', '_');
        // The process id keeps runs of the same test in separate processes apart.
        dir_ =
            fs::temp_directory_path() / ("vellum_ops_" + std::to_string(::getpid()) + "_" + name);
        // Clears what a run that died before TearDown left behind.
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "src");
        fs::create_directories(dir_ / "dst");
    }
    void TearDown() override { fs::remove_all(dir_); }

    ConvertContext context() {
        // The callback pre-increments seed_, so successive calls return 1, 2, 3 and so on; being a
        // uint8_t it wraps to 0 after 255.
        return ConvertContext{table_, prompter_, 10, [this] { return ++seed_; }};
    }
    std::string src(const std::string& name) const { return (dir_ / "src" / name).string(); }
    std::string dst(const std::string& name) const { return (dir_ / "dst" / name).string(); }
    std::string dst_dir() const { return (dir_ / "dst").string(); }
    // Names in a directory other than our temporary files.
    std::vector<std::string> listing(const std::string& sub) const {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(dir_ / sub)) {
            out.push_back(e.path().filename().string());
        }
        // Sorted so that comparisons do not depend on directory iteration order.
        std::sort(out.begin(), out.end());
        return out;
    }

    fs::path dir_;
    files::FileTable table_;
    ScriptedPrompter prompter_;
    std::uint8_t seed_ = 0;
};

inline Bytes sample_d64(bool forty = false) {
    formats::test::DiskBuilder b(formats::kContainerD64, forty);
    // Two files of distinct patterns and sizes: 5000 bytes under type 0x82 and 700 bytes under
    // type 0x81.
    b.add_file("ONE", 0x82, formats::test::pattern_bytes(5000, 1));
    b.add_file("TWO", 0x81, formats::test::pattern_bytes(700, 2));
    Bytes bytes = b.bytes();
    if (forty) {
        // Something on tracks 36-40 too.
        for (std::size_t i = formats::kD64Size; i < bytes.size(); i += 7) {
            bytes[i] = static_cast<std::uint8_t>(i);
        }
    }
    return bytes;
}

}  // namespace vellum::ops::test
