/*
 * A scripted prompter and a test fixture for the convert engine. ConvertRecorder answers every
 * prompt from its public fields and queues, and records what the engine showed it, so a test sets
 * answers before a run and checks the records after it. ConvertEngineTest gives each test a fresh
 * scratch directory holding `src` and `dst` subfolders. It reads a host directory or a container
 * into a side, and runs `convert_files` with both sides fully tagged. `convert` copies the
 * fixture's settings into each request and copies them back afterwards, so choices the engine
 * stores carry over to the next run within the same test.
 */
#pragma once
// A scripted front end for the convert engine and a scratch directory with
// helpers to build sides and read results back.
#include <gtest/gtest.h>
#include <unistd.h>

#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "../formats/disk_fixture.h"
#include "../formats/interop_tools.h"
#include "files/buffered_file.h"
#include "formats/chain_reader.h"
#include "ops/convert_engine.h"
#include "ops/convert_side.h"

namespace vellum::ops::test {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Answers from its fields and queues; records what it was shown.
class ConvertRecorder final : public ConvertPrompter {
  public:
    // The title is joined straight onto the lines, with a newline after each line, so `said` can
    // match text from either part.
    void message(std::string_view title, const std::vector<std::string>& lines) override {
        std::string text(title);
        for (const std::string& l : lines) {
            text += l + "\n";
        }
        messages.push_back(text);
    }
    // Every yes/no question gets the same answer, `ask_answer`, and only its title is kept.
    bool ask(std::string_view title, const std::vector<std::string>&, bool) override {
        asked.push_back(std::string(title));
        return ask_answer;
    }
    void progress(std::string_view, std::string_view, int, int) override {}
    // Gives back 0 together with the question's own `auto_detect` value, so the engine's detection
    // choice passes through unchanged.
    formats::ExtendedDosAnswer ask_extended_dos(const formats::ExtendedDosQuestion& q) override {
        return {0, q.auto_detect};
    }
    void begin_work(std::string_view title, const std::vector<std::string>&) override {
        work_titles.push_back(std::string(title));
    }
    // With `cancel_at` at -1 this never cancels. With `cancel_at` at 2, it turns true once two
    // progress reports with nonzero `blocks_done` have been seen.
    bool cancel_requested() override { return cancel_at >= 0 && blocks_seen >= cancel_at; }
    // Answers are taken from the front of the queue in order. Once the queue is empty, every later
    // clash is refused with `kNo`.
    formats::OverwriteAnswer ask_file_exists(std::string_view name) override {
        exists_asked.push_back(std::string(name));
        if (overwrite.empty()) {
            return formats::OverwriteAnswer::kNo;
        }
        const auto a = overwrite.front();
        overwrite.pop_front();
        return a;
    }
    // Only the body lines are recorded, not the request's title.
    formats::QuestionAnswer ask_question(formats::QuestionRequest& request) override {
        std::string text;
        for (const std::string& l : request.lines) {
            text += l + "\n";
        }
        questions.push_back(text);
        return question_answer;
    }
    // The question is recorded before `check_value` is changed, so the record holds the engine's
    // proposed value. An empty `container_check` leaves that value as it is.
    DestinationAnswer confirm_container_destination(ContainerDestinationQuestion& q) override {
        container_questions.push_back(q);
        q.check_value = container_check.value_or(q.check_value);
        return container_answer;
    }
    // The question is copied before it is edited, so `format_questions` shows what the engine
    // offered. A `format` of 0 keeps the engine's own choice, while the three flags below always
    // overwrite it.
    DestinationAnswer choose_destination_format(DestinationFormatQuestion& q) override {
        format_questions.push_back(q);
        if (format != 0) {
            q.format = format;
        }
        q.auto_convert_names = auto_names;
        q.separate_files = separate;
        q.add_type_to_name = add_type;
        return format_answer;
    }
    // Each dialog uses up one queued name. An empty queue skips the file, and the entry `"<esc>"`
    // cancels the run instead of naming a file.
    DestinationNameAnswer ask_destination_name(DestinationNameQuestion& q) override {
        name_questions.push_back(q);
        if (names.empty()) {
            return DestinationNameAnswer::kSkip;
        }
        const std::string next = names.front();
        names.pop_front();
        if (next == "<esc>") {
            return DestinationNameAnswer::kCancel;
        }
        q.name = next;
        return DestinationNameAnswer::kAccept;
    }
    // `blocks_seen` counts reports, not blocks: a report moving several blocks still adds one, and
    // this is the count `cancel_requested` compares with `cancel_at`.
    void convert_progress(const ConvertProgress& p) override {
        progress_titles.push_back(p.title);
        if (p.blocks_done > 0) {
            ++blocks_seen;
        }
    }

    // True if any recorded message contains the text anywhere, title included.
    bool said(std::string_view text) const {
        for (const std::string& m : messages) {
            if (m.find(text) != std::string::npos) {
                return true;
            }
        }
        return false;
    }

    // Answers.
    DestinationAnswer container_answer = DestinationAnswer::kAccept;
    std::optional<bool> container_check;
    DestinationAnswer format_answer = DestinationAnswer::kAccept;
    int format = 0;
    bool auto_names = true;
    bool separate = false;
    bool add_type = false;
    bool ask_answer = true;
    formats::QuestionAnswer question_answer = formats::QuestionAnswer::kYes;
    std::deque<formats::OverwriteAnswer> overwrite;
    std::deque<std::string> names;
    int cancel_at = -1;  // blocks written before Esc
    int blocks_seen = 0;
    // Records.
    std::vector<std::string> messages;
    std::vector<std::string> asked;
    std::vector<std::string> questions;
    std::vector<std::string> work_titles;
    std::vector<std::string> exists_asked;
    std::vector<ContainerDestinationQuestion> container_questions;
    std::vector<DestinationFormatQuestion> format_questions;
    std::vector<DestinationNameQuestion> name_questions;
    std::vector<std::string> progress_titles;
};

// Runs each test in its own directory under the system temp path, keyed by process id and test
// name so parallel runs and parameterised cases do not share files.
class ConvertEngineTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Parameterised test names contain '/', which would otherwise create nested folders.
        // Replacing it keeps the name as one path component.
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        for (char& c : name) {
            if (c == '/') {
                c = '_';
            }
        }
        dir_ = fs::temp_directory_path() /
               ("vellum_convert_" + std::to_string(::getpid()) + "_" + name);
        // Clears anything left behind by an earlier run of the same test in the same process id.
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "src");
        fs::create_directories(dir_ / "dst");
    }
    void TearDown() override {
        // Owner permissions are given back to `dst` before deleting it, so a test that made it
        // read-only cannot make `remove_all` fail.
        fs::permissions(dir_ / "dst", fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(dir_);
    }

    std::string src(const std::string& name = "") const { return (dir_ / "src" / name).string(); }
    std::string dst(const std::string& name = "") const { return (dir_ / "dst" / name).string(); }
    std::string src_dir() const { return (dir_ / "src").string(); }
    std::string dst_dir() const { return (dir_ / "dst").string(); }

    // The random source returns 0 for a bound of 0, so there is no modulo by zero. Otherwise it
    // pre-increments the seed: with the seed starting at 7, a first call with bound 5 gives 8 % 5
    // = 3. Each test starts with the same seed, so the sequence repeats from run to run.
    ConvertEnv env() {
        return ConvertEnv{table_, prompter_,
                          [this](std::uint32_t bound) { return bound == 0 ? 0 : ++seed_ % bound; },
                          write_allowed_};
    }
    // A side of a host directory or a container, every file tagged.
    ConvertSide side(const std::string& path, bool tag_all = true) {
        ConvertSide s;
        if (fs::is_directory(path)) {
            EXPECT_EQ(read_host_side(path, s), 0);
        } else {
            EXPECT_EQ(read_container_side(table_, path, settings_, prompter_, s), 0) << path;
        }
        for (std::size_t i = 1; i < s.rows.size() && tag_all; ++i) {
            s.rows[i].tagged = true;
        }
        return s;
    }
    // Both sides are read with every file tagged. The settings go in with the request and come
    // back from it, so a choice the engine saves is visible to later calls and to the test.
    ConvertOutcome convert(const std::string& from, const std::string& to,
                           std::uint16_t code = kConvertCopy) {
        ConvertRequest request;
        request.code = code;
        request.source = side(from);
        request.destination = side(to);
        request.settings = settings_;
        ConvertEnv e = env();
        ConvertOutcome out = convert_files(e, request);
        settings_ = request.settings;
        return out;
    }
    // Every file of a container, by shown name.
    std::map<std::string, Bytes> files_of(const std::string& path) {
        std::map<std::string, Bytes> out;
        ConvertSide s = side(path, false);
        formats::MemoryImage io(formats::test::read_host_file(path), false);
        for (std::size_t i = 1; i < s.rows.size(); ++i) {
            const formats::PanelEntry& e = s.rows[i].entry;
            Bytes data;
            formats::read_file_chain(io, s.image, {e.track, e.sector}, data);
            out[std::string(e.name_view())] = data;
        }
        return out;
    }

    fs::path dir_;
    // Shared by side reading and by `env`, so the engine and the helpers use the same table.
    files::FileTable table_;
    ConvertRecorder prompter_;
    ConvertSettings settings_;
    // Starting value of the random source built in `env`; it is advanced on every nonzero-bound
    // call.
    std::uint32_t seed_ = 7;
    std::function<bool()> write_allowed_;
};

// Thin wrapper around the formats fixture helper, so tests in this namespace can build payloads by
// length and seed.
inline Bytes pattern(std::size_t n, std::uint32_t seed) {
    return formats::test::pattern_bytes(n, seed);
}

}  // namespace vellum::ops::test
