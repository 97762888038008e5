// The host copy engine without a screen: a scripted prompter answers the
// dialog and the questions; the read and write seams make chosen blocks fail.
#include "ops/host_copy.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace vellum::ops {
namespace {

namespace fs = std::filesystem;
using loader::Option;

// One recorded box: its title and its lines.
struct Shown {
    std::string title;
    std::vector<std::string> lines;
};

// Answers from queues and records everything it is asked.
class ScriptedCopyPrompter final : public HostCopyPrompter {
  public:
    // Each method records what it was asked and answers from the fields below, so a test scripts
    // the whole dialog up front.
    void message(std::string_view title, const std::vector<std::string>& lines) override {
        messages.push_back({std::string(title), lines});
    }
    bool ask(std::string_view title, const std::vector<std::string>& lines, bool) override {
        questions.push_back({std::string(title), lines});
        return ask_answer;
    }
    // Progress text is ignored; copy_progress below keeps the numbers.
    void progress(std::string_view, std::string_view, int, int) override {}
    // The extended DOS question is always answered with -1 and false.
    formats::ExtendedDosAnswer ask_extended_dos(const formats::ExtendedDosQuestion&) override {
        return {-1, false};
    }
    void begin_work(std::string_view title, const std::vector<std::string>& lines) override {
        work.push_back({std::string(title), lines});
    }
    // Returns true only on the poll numbered cancel_at_poll; the default -1 is never reached, so
    // Esc is never pressed.
    bool cancel_requested() override {
        ++cancel_polls;
        return cancel_polls == cancel_at_poll;
    }
    // Records the request and answers with log_name_answer.
    formats::NameAnswer ask_name(const formats::NameRequest& request) override {
        names_asked.push_back(request);
        return {false, log_name_answer, false};
    }
    // Records the dialog as shown, before any edit; with no edits left it returns false, which
    // copy_files treats as Esc.
    bool ask_copy_dialog(HostCopyDialog& dialog) override {
        dialogs.push_back(dialog);
        if (dialog_edits.empty()) {
            return false;
        }
        dialog_edits.front()(dialog);
        dialog_edits.pop_front();
        return true;
    }
    // An empty answer queue answers kSkip.
    HostExistsAnswer ask_host_exists(const HostExistsQuestion& question) override {
        exists_asked.push_back(question.path);
        if (exists_answers.empty()) {
            return HostExistsAnswer::kSkip;
        }
        const HostExistsAnswer answer = exists_answers.front();
        exists_answers.pop_front();
        return answer;
    }
    bool confirm_cancel() override {
        ++cancel_questions;
        return confirm_answer;
    }
    // Recorded with an empty title, since the call has none.
    bool show_and_go_on(const std::vector<std::string>& lines) override {
        go_on_boxes.push_back({"", lines});
        return go_on_answer;
    }
    void copy_progress(const HostCopyProgress& progress) override { last_progress = progress; }

    std::deque<std::function<void(HostCopyDialog&)>> dialog_edits;
    std::deque<HostExistsAnswer> exists_answers;
    std::vector<HostCopyDialog> dialogs;
    std::vector<std::string> exists_asked;
    std::vector<Shown> messages;
    std::vector<Shown> questions;
    std::vector<Shown> work;
    std::vector<Shown> go_on_boxes;
    std::vector<formats::NameRequest> names_asked;
    std::string log_name_answer = "LATE.LOG";
    HostCopyProgress last_progress;
    int cancel_polls = 0;
    int cancel_at_poll = -1;
    int cancel_questions = 0;
    bool confirm_answer = true;
    bool go_on_answer = true;
    bool ask_answer = true;
};

// Reads the whole file as bytes; a file that cannot be opened gives an empty string.
std::string read_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void write_text(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// Byte i is (i*7 + seed*13) & 0xFF, e.g. seed 1 gives 13, 20, 27 and so on.
std::string pattern(std::size_t size, int seed) {
    std::string text(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        text[i] = static_cast<char>((i * 7 + static_cast<std::size_t>(seed) * 13) & 0xFF);
    }
    return text;
}

// Sorted so the result does not depend on the order in which the directory is listed.
std::vector<std::string> names_in(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) {
        names.push_back(e.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

class HostCopyTest : public ::testing::Test {
  protected:
    // The root is unique per process and test; '/' is replaced so a test name cannot add path
    // levels, and the first remove_all clears a leftover root.
    void SetUp() override {
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::replace(name.begin(), name.end(), '/', '_');
        root_ = fs::temp_directory_path() /
                ("vellum_hostcopy_" + std::to_string(::getpid()) + "_" + name);
        fs::remove_all(root_);
        fs::create_directories(src_());
        fs::create_directories(dst_());
        // All options start at zero, then size calculation, a retry count of 10 and keeping
        // date/time are switched on.
        bytes_.fill(0);
        options()[Option::CalculateSize] = 1;
        options()[Option::RetryCount] = 10;
        options()[Option::RetainDateTime] = 1;
    }
    void TearDown() override { fs::remove_all(root_); }

    // Each call wraps the same bytes_, so values copy_files stores are seen by later options()
    // calls.
    loader::OptionTable options() { return loader::OptionTable(bytes_); }
    fs::path src_() const { return root_ / "src"; }
    fs::path dst_() const { return root_ / "dst"; }

    // More than one name marks the selection as tagged; each name is used for both fields of its
    // item.
    HostCopyRequest request(std::vector<std::string> names, bool move = false) const {
        HostCopyRequest r;
        r.move = move;
        r.source_directory = src_().string();
        r.destination_directory = dst_().string();
        r.tagged = names.size() > 1;
        for (const std::string& n : names) {
            r.items.push_back({n, n});
        }
        return r;
    }
    // The dialog accepted as it starts, with an optional change.
    void accept_dialog(std::function<void(HostCopyDialog&)> edit = {}) {
        prompter_.dialog_edits.push_back([edit](HostCopyDialog& d) {
            if (edit) {
                edit(d);
            }
        });
    }
    // Logging to root_/copy.log is switched on before the optional edit, so the edit can still
    // change it.
    void accept_with_log(std::function<void(HostCopyDialog&)> edit = {}) {
        const std::string log = (root_ / "copy.log").string();
        accept_dialog([log, edit](HostCopyDialog& d) {
            d.log = true;
            d.log_path = log;
            if (edit) {
                edit(d);
            }
        });
    }
    std::string log_text() const { return read_text(root_ / "copy.log"); }

    fs::path root_;
    std::array<std::uint8_t, loader::kOptionTableSize> bytes_{};
    ScriptedCopyPrompter prompter_;
};

// Copies a 70000-byte file and a tree of two directories holding a 5-byte file and an empty file:
// 70005 bytes, 3 files, and sub plus deep as 2 directories made.
TEST_F(HostCopyTest, CopiesFilesAndTreesWithModesAndTimes) {
    write_text(src_() / "a.txt", pattern(70000, 1));
    fs::create_directories(src_() / "sub" / "deep");
    write_text(src_() / "sub" / "b.bin", pattern(5, 2));
    write_text(src_() / "sub" / "deep" / "c", "");
    ::chmod((src_() / "a.txt").c_str(), 0640);
    // utimensat takes access time first and modification time second, so 1100000000 is the mtime
    // checked below.
    const struct timespec old_times[2] = {{1000000000, 0}, {1100000000, 0}};
    ::utimensat(AT_FDCWD, (src_() / "a.txt").c_str(), old_times, 0);
    ::utimensat(AT_FDCWD, (src_() / "sub").c_str(), old_times, 0);
    accept_dialog();

    const HostCopyOutcome out = copy_files(request({"a.txt", "sub"}), options(), prompter_);

    EXPECT_EQ(out.end, HostCopyEnd::kDone);
    EXPECT_EQ(out.files_copied, 3u);
    EXPECT_EQ(out.directories_created, 2u);
    EXPECT_EQ(out.bytes_copied, 70005u);
    EXPECT_EQ(read_text(dst_() / "a.txt"), pattern(70000, 1));
    EXPECT_EQ(read_text(dst_() / "sub" / "b.bin"), pattern(5, 2));
    EXPECT_TRUE(fs::is_regular_file(dst_() / "sub" / "deep" / "c"));
    struct stat st {};
    ASSERT_EQ(::stat((dst_() / "a.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(st.st_mtim.tv_sec, 1100000000);
    ASSERT_EQ(::stat((dst_() / "sub").c_str(), &st), 0);
    // The directory's time is kept too, although its contents were written after it was made.
    EXPECT_EQ(st.st_mtim.tv_sec, 1100000000);
    EXPECT_EQ(names_in(dst_()), (std::vector<std::string>{"a.txt", "sub"}));
    // The selection was added up first, and the progress saw all of it.
    ASSERT_EQ(prompter_.work.size(), 1u);
    // With CalculateSize on, the size is added up before copying and a work box is shown once.
    EXPECT_EQ(prompter_.work[0].lines,
              std::vector<std::string>{"\xF7"
                                       "CCalculating size...please wait!"});
    EXPECT_EQ(prompter_.last_progress.bytes_total, 70005u);
    EXPECT_EQ(prompter_.last_progress.files_total, 3u);
    // RetryRead was left at zero in SetUp, so retries read "Not enabled".
    EXPECT_EQ(prompter_.last_progress.retries, "Not enabled");
    EXPECT_TRUE(prompter_.messages.empty());
}

TEST_F(HostCopyTest, TimeStampsStayOnlyWithTheOption) {
    // Runs once without and once with RetainDateTime; each pass uses its own prompter and removes
    // dst/d, so the second pass copies afresh.
    for (const int retain : {0, 1}) {
        SCOPED_TRACE(retain);
        fs::create_directories(src_() / "d");
        write_text(src_() / "d" / "f", "x");
        const struct timespec old_times[2] = {{1000000000, 0}, {1100000000, 0}};
        ::utimensat(AT_FDCWD, (src_() / "d" / "f").c_str(), old_times, 0);
        ::utimensat(AT_FDCWD, (src_() / "d").c_str(), old_times, 0);
        options()[Option::RetainDateTime] = static_cast<std::uint8_t>(retain);
        ScriptedCopyPrompter prompter;
        prompter.dialog_edits.push_back([](HostCopyDialog&) {});
        copy_files(request({"d"}), options(), prompter);
        for (const fs::path& p : {dst_() / "d", dst_() / "d" / "f"}) {
            struct stat st {};
            ASSERT_EQ(::stat(p.c_str(), &st), 0);
            // The old mtime must be kept on both the directory and the file exactly when the
            // option is 1.
            EXPECT_EQ(st.st_mtim.tv_sec == 1100000000, retain == 1) << p;
        }
        fs::remove_all(dst_() / "d");
    }
}

// The dialog opens with values from the options, and its edits are stored back into them
// afterwards.
TEST_F(HostCopyTest, DialogStartsFromOptionsAndStoresThemBack) {
    options()[Option::RetryRead] = 1;
    options()[Option::RetryCount] = 7;
    options()[Option::LogCopyErrors] = 1;
    write_text(src_() / "f", "x");
    accept_dialog([](HostCopyDialog& d) {
        d.calculate_size = false;
        d.retry = false;
        d.retry_limit = 99;
        d.log = false;
    });
    const HostCopyOutcome out = copy_files(request({"f"}), options(), prompter_);
    ASSERT_EQ(prompter_.dialogs.size(), 1u);
    // The recorded dialog is the copy taken before the edit ran, so it shows the starting values.
    const HostCopyDialog& d = prompter_.dialogs[0];
    EXPECT_TRUE(d.calculate_size);
    EXPECT_TRUE(d.retry);
    EXPECT_EQ(d.retry_limit, 7);
    EXPECT_TRUE(d.log);
    // With one item, single_name is that item, and the log path starts as COPYLOG.TXT.
    EXPECT_EQ(d.log_path, "COPYLOG.TXT");
    EXPECT_EQ(d.single_name, "f");
    EXPECT_EQ(d.destination, dst_().string());
    EXPECT_EQ(options()[Option::CalculateSize], 0);
    EXPECT_EQ(options()[Option::RetryRead], 0);
    // The edited limit of 99 is stored as 50.
    EXPECT_EQ(options()[Option::RetryCount], 50);
    EXPECT_EQ(options()[Option::LogCopyErrors], 1);  // the dialog's switch is not stored
    EXPECT_EQ(out.files_copied, 1u);
    // With size calculation turned off there is no work box, and progress never knows a total.
    EXPECT_TRUE(prompter_.work.empty());
    EXPECT_FALSE(prompter_.last_progress.total_known);
}

// No dialog answer is queued, so the dialog returns false and nothing is copied.
TEST_F(HostCopyTest, EscInTheDialogCopiesNothing) {
    write_text(src_() / "f", "x");
    const HostCopyOutcome out = copy_files(request({"f"}), options(), prompter_);
    EXPECT_EQ(out.end, HostCopyEnd::kCancelled);
    EXPECT_TRUE(names_in(dst_()).empty());
}

// A log path in a missing directory brings the message and then the dialog a second time; the
// second, queued answer logs to copy.log.
TEST_F(HostCopyTest, InvalidLogPathBringsTheDialogBack) {
    write_text(src_() / "f", "x");
    const std::string bad = (root_ / "missing" / "log.txt").string();
    accept_dialog([bad](HostCopyDialog& d) {
        d.log = true;
        d.log_path = bad;
    });
    accept_with_log();
    const HostCopyOutcome out = copy_files(request({"f"}), options(), prompter_);
    EXPECT_EQ(prompter_.dialogs.size(), 2u);
    ASSERT_FALSE(prompter_.messages.empty());
    EXPECT_EQ(prompter_.messages[0].lines,
              (std::vector<std::string>{"\xF7"
                                        "CYou have entered an invalid log file/path.",
                                        "Please re-enter a new one."}));
    EXPECT_EQ(prompter_.dialogs[1].log_path, bad);  // the text as typed comes back
    EXPECT_EQ(out.files_copied, 1u);
    // Log lines end in 0x0A followed by 0x0D, and a run without errors writes only this line.
    EXPECT_EQ(log_text(), "No disk errors detected during file copy/move.\x0A\x0D");
}

// A move within one file system leaves both tagged items at the destination and nothing in the
// source.
TEST_F(HostCopyTest, MoveRenamesWithinOneFileSystem) {
    write_text(src_() / "f", "data");
    fs::create_directories(src_() / "d" / "e");
    write_text(src_() / "d" / "e" / "g", "more");
    accept_dialog();
    const HostCopyOutcome out = copy_files(request({"d", "f"}, true), options(), prompter_);
    EXPECT_EQ(out.end, HostCopyEnd::kDone);
    EXPECT_EQ(read_text(dst_() / "f"), "data");
    EXPECT_EQ(read_text(dst_() / "d" / "e" / "g"), "more");
    EXPECT_TRUE(names_in(src_()).empty());
}

// A move to another file system copies, then deletes each source only once
// its copy is whole; a failed copy keeps its source.
TEST_F(HostCopyTest, MoveAcrossFileSystemsDeletesOnlyCopiedSources) {
    // The test is skipped unless /dev/shm exists, is writable and is on another device than the
    // temp root.
    struct stat here {};
    struct stat there {};
    if (::stat(root_.c_str(), &here) != 0 || ::stat("/dev/shm", &there) != 0 ||
        here.st_dev == there.st_dev || ::access("/dev/shm", W_OK) != 0) {
        GTEST_SKIP() << "no second file system to move to";
    }
    const fs::path other = fs::path("/dev/shm") / root_.filename();
    fs::remove_all(other);
    fs::create_directories(other);
    write_text(src_() / "good", pattern(40000, 8));
    write_text(src_() / "bad", pattern(40000, 9));
    fs::create_directories(src_() / "d");
    write_text(src_() / "d" / "inner", "in");
    const std::string to = other.string();
    accept_with_log([to](HostCopyDialog& d) { d.destination = to; });
    HostCopyIo io;
    const std::string bad = (src_() / "bad").string();
    // The read seam looks up each descriptor's path through /proc/self/fd and fails with EIO only
    // for the file "bad"; all other reads go to pread.
    io.read = [bad](int fd, std::uint8_t* out, std::size_t n, off_t offset) -> ssize_t {
        char link[64];
        char target[4096] = {};
        std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
        if (::readlink(link, target, sizeof target - 1) > 0 && bad == target) {
            errno = EIO;
            return -1;
        }
        return ::pread(fd, out, n, offset);
    };
    const HostCopyOutcome out =
        copy_files(request({"bad", "d", "good"}, true), options(), prompter_, io);
    // "bad" fails while d/inner and good are copied, giving 2 files copied and 1 failed.
    EXPECT_EQ(out.files_copied, 2u);
    EXPECT_EQ(out.files_failed, 1u);
    EXPECT_EQ(read_text(other / "good"), pattern(40000, 8));
    EXPECT_EQ(read_text(other / "d" / "inner"), "in");
    EXPECT_FALSE(fs::exists(other / "bad"));
    // Only the failed source is left behind, with its contents whole.
    EXPECT_EQ(names_in(src_()), std::vector<std::string>{"bad"});
    EXPECT_EQ(read_text(src_() / "bad"), pattern(40000, 9));
    // The outcome reports the destination as edited in the dialog.
    EXPECT_EQ(out.destination_directory, to);
    fs::remove_all(other);
}

// The existing destination directory brings one question; ask_answer is true, so the contents are
// merged and the source directory is removed.
TEST_F(HostCopyTest, MoveIntoAnExistingDirectoryMergesAndRemovesTheSource) {
    fs::create_directories(src_() / "d");
    write_text(src_() / "d" / "new", "n");
    fs::create_directories(dst_() / "d");
    write_text(dst_() / "d" / "old", "o");
    accept_dialog();
    const HostCopyOutcome out = copy_files(request({"d"}, true), options(), prompter_);
    ASSERT_EQ(prompter_.questions.size(), 1u);
    EXPECT_EQ(prompter_.questions[0].lines,
              std::vector<std::string>{"\xF7"
                                       "CCan't create directory (already exists): \"" +
                                       (dst_() / "d").string() + "\" ?"});
    EXPECT_EQ(out.errors, 0u);
    EXPECT_EQ(names_in(dst_() / "d"), (std::vector<std::string>{"new", "old"}));
    EXPECT_FALSE(fs::exists(src_() / "d"));
}

// A move of one item to a bare name ends as kRenameInPlace with the name; copy_files itself leaves
// the file where it is.
TEST_F(HostCopyTest, SingleMoveToABareNameIsARenameInPlace) {
    write_text(src_() / "f", "x");
    accept_dialog([](HostCopyDialog& d) { d.destination = "newname"; });
    const HostCopyOutcome out = copy_files(request({"f"}, true), options(), prompter_);
    EXPECT_EQ(out.end, HostCopyEnd::kRenameInPlace);
    EXPECT_EQ(out.rename_to, "newname");
    EXPECT_TRUE(fs::exists(src_() / "f"));  // the caller renames
}

// A single copy whose destination names no existing directory is written under that name.
TEST_F(HostCopyTest, SingleCopyToAPathWithANameTakesThatName) {
    write_text(src_() / "f", "x");
    const std::string target = (dst_() / "g").string();
    accept_dialog([target](HostCopyDialog& d) { d.destination = target; });
    const HostCopyOutcome out = copy_files(request({"f"}), options(), prompter_);
    EXPECT_EQ(out.end, HostCopyEnd::kDone);
    EXPECT_EQ(names_in(dst_()), std::vector<std::string>{"g"});
}

// A destination built from the source directory, the items to move, and the one message line
// expected.
struct RefusalCase {
    const char* label;
    std::function<std::string(const fs::path& src)> destination;
    std::vector<std::string> items;
    std::string text;
};

TEST_F(HostCopyTest, RefusesTheSameDirectoryAndItsOwnTree) {
    // The source directory is reached directly, through "sub/.." with a trailing slash, through a
    // directory link, and, for the item "sub", as a directory inside that item.
    const std::vector<RefusalCase> cases = {
        {"same directory",
         [](const fs::path& s) { return s.string(); },
         {"f"},
         "\xF7"
         "CCan't copy/move into the same directory!"},
        {"same directory spelt otherwise",
         [](const fs::path& s) { return (s / "sub" / "..").string() + "/"; },
         {"f"},
         "\xF7"
         "CCan't copy/move into the same directory!"},
        {"same directory through a link",
         [](const fs::path& s) { return (s / "link").string(); },
         {"f"},
         "\xF7"
         "CCan't copy/move into the same directory!"},
        {"into its own tree",
         [](const fs::path& s) { return (s / "sub" / "deeper").string(); },
         {"f", "sub"},
         "\xF7"
         "CCan't copy/move a directory into itself!"},
    };
    write_text(src_() / "f", "x");
    fs::create_directories(src_() / "sub" / "deeper");
    // "link" points back at the source directory itself.
    fs::create_directory_symlink(src_(), src_() / "link");
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.label);
        ScriptedCopyPrompter prompter;
        const std::string where = c.destination(src_());
        prompter.dialog_edits.push_back([where](HostCopyDialog& d) { d.destination = where; });
        HostCopyRequest r = request(c.items, true);
        const HostCopyOutcome out = copy_files(r, options(), prompter);
        EXPECT_EQ(out.end, HostCopyEnd::kRefused);
        ASSERT_EQ(prompter.messages.size(), 1u);
        EXPECT_EQ(prompter.messages[0].lines, std::vector<std::string>{c.text});
        // Each refused move leaves sub and f where they were.
        EXPECT_EQ(names_in(src_() / "sub"), std::vector<std::string>{"deeper"});
        EXPECT_TRUE(fs::exists(src_() / "f"));
    }
}

// Answers are queued in order; replaced says per file whether the new text ended up at the
// destination.
struct ExistsCase {
    const char* label;
    std::vector<HostExistsAnswer> answers;
    std::vector<bool> replaced;  // per file a, b, c
    std::size_t asked;
    std::uint64_t skipped;
};

TEST_F(HostCopyTest, FileAlreadyExistsAnswers) {
    using A = HostExistsAnswer;
    // E.g. "overwrite all": a is skipped, then kOverwriteAll on b replaces b and c without asking
    // again, so 2 questions and 1 skip; in the last case Esc is declined, a is passed over and
    // counted skipped, b and c are overwritten.
    const std::vector<ExistsCase> cases = {
        {"overwrite then skip",
         {A::kOverwrite, A::kSkip, A::kOverwrite},
         {true, false, true},
         3,
         1},
        {"skip all", {A::kSkipAll}, {false, false, false}, 1, 3},
        {"overwrite all", {A::kSkip, A::kOverwriteAll}, {false, true, true}, 2, 1},
        {"Esc, cancel declined, passes over",
         {A::kCancel, A::kOverwrite, A::kOverwrite},
         {false, true, true},
         3,
         1},
    };
    for (const ExistsCase& c : cases) {
        SCOPED_TRACE(c.label);
        for (const char* n : {"a", "b", "c"}) {
            write_text(src_() / n, std::string("new ") + n);
            write_text(dst_() / n, std::string("old ") + n);
        }
        // Only in the overwrite-all case is c made read-only, and it is replaced anyway.
        if (c.label == std::string("overwrite all")) {
            ::chmod((dst_() / "c").c_str(), 0444);  // overwrite-all clears read-only
        }
        ScriptedCopyPrompter prompter;
        // Declining the cancel question keeps the run going after kCancel.
        prompter.confirm_answer = false;
        prompter.dialog_edits.push_back([](HostCopyDialog&) {});
        prompter.exists_answers.assign(c.answers.begin(), c.answers.end());
        const HostCopyOutcome out = copy_files(request({"a", "b", "c"}), options(), prompter);
        EXPECT_EQ(prompter.exists_asked.size(), c.asked);
        EXPECT_EQ(out.skipped, c.skipped);
        EXPECT_EQ(prompter.last_progress.skipped, c.skipped);
        const char* names[] = {"a", "b", "c"};
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(
                read_text(dst_() / names[i]),
                std::string(c.replaced[static_cast<std::size_t>(i)] ? "new " : "old ") + names[i])
                << names[i];
        }
        // No extra file, such as a leftover temporary, may stay at the destination.
        EXPECT_EQ(names_in(dst_()), (std::vector<std::string>{"a", "b", "c"}));
        fs::remove_all(dst_());
        fs::create_directories(dst_());
    }
}

// A single Overwrite answer on a read-only file fails, keeps the old text, and shows this message
// with the source path.
TEST_F(HostCopyTest, SingleOverwriteOfAReadOnlyFileFailsAndKeepsIt) {
    write_text(src_() / "a", "new");
    write_text(dst_() / "a", "old");
    ::chmod((dst_() / "a").c_str(), 0444);
    accept_dialog();
    prompter_.exists_answers = {HostExistsAnswer::kOverwrite};
    const HostCopyOutcome out = copy_files(request({"a"}), options(), prompter_);
    EXPECT_EQ(out.files_failed, 1u);
    EXPECT_EQ(read_text(dst_() / "a"), "old");
    ASSERT_GE(prompter_.messages.size(), 1u);
    EXPECT_EQ(prompter_.messages[0].lines,
              std::vector<std::string>{"\xF7"
                                       "CUnable to open/write destination file: " +
                                       (src_() / "a").string()});
}

// The first kLog asks for a log name, the second finds logging already on, the third answer skips;
// the log records the skipped destination path.
TEST_F(HostCopyTest, LogSwitchedOnFromTheExistsBox) {
    write_text(src_() / "a", "new");
    write_text(dst_() / "a", "old");
    accept_dialog();
    prompter_.log_name_answer = (root_ / "copy.log").string();
    prompter_.exists_answers = {HostExistsAnswer::kLog, HostExistsAnswer::kLog,
                                HostExistsAnswer::kSkip};
    const HostCopyOutcome out = copy_files(request({"a"}), options(), prompter_);
    ASSERT_EQ(prompter_.names_asked.size(), 1u);
    EXPECT_EQ(prompter_.names_asked[0].title, "Enter Error Log Path ");
    EXPECT_EQ(prompter_.names_asked[0].lines,
              std::vector<std::string>{"Enter new error log path/filename..."});
    ASSERT_EQ(prompter_.messages.size(), 1u);
    EXPECT_EQ(prompter_.messages[0].lines, std::vector<std::string>{"\xF7"
                                                                    "CError logging already "
                                                                    "enabled!"});
    EXPECT_EQ(out.skipped, 1u);
    EXPECT_EQ(log_text(), "Filename already exists (skipped):\x0A\x0D   " +
                              (dst_() / "a").string() +
                              "\x0A\x0D"
                              "No disk errors detected during file copy/move.\x0A\x0D");
}

// Reads fail at the chosen offsets; every read is counted.
struct FailingReads {
    // Shared so every copy of the lambda in the returned io counts into the same total the test
    // reads.
    std::shared_ptr<int> calls = std::make_shared<int>(0);
    off_t fail_offset = 0;
    HostCopyIo io() const {
        HostCopyIo io;
        auto count = calls;
        const off_t at = fail_offset;
        // Every read at fail_offset fails with EIO, so retries at that offset never succeed.
        io.read = [count, at](int fd, std::uint8_t* out, std::size_t n, off_t offset) -> ssize_t {
            ++*count;
            if (offset == at) {
                errno = EIO;
                return -1;
            }
            return ::pread(fd, out, n, offset);
        };
        return io;
    }
};

// reads counts the reads made at the failing offset, first try plus retries.
struct RetryCase {
    const char* label;
    bool retry;
    int limit;
    int reads;  // of the failing file
    std::string suffix;
};

TEST_F(HostCopyTest, RetriesAFailingReadUpToTheLimitAndLogsIt) {
    // E.g. limit 3 makes 1 + 3 = 4 reads of the failing block, plus the good first block, 5 calls;
    // with retry off there is a single attempt.
    const std::vector<RetryCase> cases = {
        {"limit 3", true, 3, 4, " (retried 3 times)"},
        {"limit 1", true, 1, 2, " (retried 1 times)"},
        {"retry off", false, 10, 1, " (no retry)"},
    };
    // Two buffers and 10 bytes, so the second read, at offset kCopyBufferSize, is the one that
    // fails.
    const std::string big = pattern(kCopyBufferSize * 2 + 10, 3);
    for (const RetryCase& c : cases) {
        SCOPED_TRACE(c.label);
        write_text(src_() / "bad", big);
        write_text(dst_() / "bad", "old contents");
        ScriptedCopyPrompter prompter;
        const std::string log = (root_ / "copy.log").string();
        prompter.dialog_edits.push_back([&c, log](HostCopyDialog& d) {
            d.retry = c.retry;
            d.retry_limit = c.limit;
            d.log = true;
            d.log_path = log;
        });
        prompter.exists_answers = {HostExistsAnswer::kOverwrite};
        FailingReads reads;
        reads.fail_offset = static_cast<off_t>(kCopyBufferSize);
        const HostCopyOutcome out = copy_files(request({"bad"}), options(), prompter, reads.io());
        // One good block, then the failing one as often as allowed.
        EXPECT_EQ(*reads.calls, 1 + c.reads);
        EXPECT_EQ(out.files_failed, 1u);
        // The whole file size counts as failed, not only the unread part.
        EXPECT_EQ(out.bytes_failed, big.size());
        EXPECT_EQ(read_text(dst_() / "bad"), "old contents");  // a failed overwrite keeps it
        EXPECT_EQ(names_in(dst_()), std::vector<std::string>{"bad"});
        // A log entry is the source path, two spaces, the size, the reason with its retry suffix,
        // then blank lines and the summary line.
        EXPECT_EQ(log_text(), (src_() / "bad").string() + "  (size=" + std::to_string(big.size()) +
                                  ") - Unable to open/read source file" + c.suffix +
                                  "\x0A\x0D\x0A\x0D\x0A\x0D"
                                  "1 file(s), " +
                                  std::to_string(big.size()) +
                                  " bytes failed to copy/move.\x0A\x0D");
        ASSERT_EQ(prompter.messages.size(), 1u);
        EXPECT_EQ(prompter.messages[0].lines,
                  (std::vector<std::string>{"\xF7"
                                            "CDisk errors occurred during the copy/move.",
                                            "Some files were probably lost!", "",
                                            "\xF7"
                                            "B(1 files, " +
                                                std::to_string(big.size()) +
                                                " bytes)\xF7"
                                                "B"}));
    }
}

// Only the first read call fails; one retry succeeds, the file is whole, and progress shows the
// retry count as "1 ".
TEST_F(HostCopyTest, RetrySucceedsWhenTheBlockReadsOnASecondTry) {
    write_text(src_() / "f", pattern(1000, 4));
    accept_dialog([](HostCopyDialog& d) {
        d.retry = true;
        d.retry_limit = 3;
    });
    HostCopyIo io;
    auto calls = std::make_shared<int>(0);
    io.read = [calls](int fd, std::uint8_t* out, std::size_t n, off_t offset) -> ssize_t {
        if (++*calls == 1) {
            errno = EIO;
            return -1;
        }
        return ::pread(fd, out, n, offset);
    };
    const HostCopyOutcome out = copy_files(request({"f"}), options(), prompter_, io);
    EXPECT_EQ(out.files_failed, 0u);
    EXPECT_EQ(read_text(dst_() / "f"), pattern(1000, 4));
    EXPECT_EQ(prompter_.last_progress.retries, "1 ");
}

// A FIFO has size 0 and fails before any block is read, so its log line has no retry suffix even
// though retry is on.
TEST_F(HostCopyTest, SourceThatCannotBeReadLogsNoRetrySuffixWhenNoneWasMade) {
    ASSERT_EQ(::mkfifo((src_() / "pipe").c_str(), 0644), 0);
    accept_with_log([](HostCopyDialog& d) { d.retry = true; });
    const HostCopyOutcome out = copy_files(request({"pipe"}), options(), prompter_);
    EXPECT_EQ(out.files_failed, 1u);
    EXPECT_EQ(log_text().substr(0, log_text().find('\x0A')),
              (src_() / "pipe").string() + "  (size=0) - Unable to open/read source file");
}

// The second write fails with ENOSPC, inside file a; a's partial copy is removed, and b is still
// copied once the go-on box is answered.
TEST_F(HostCopyTest, DiskFullLeavesNoPartialFileAndAsksToGoOn) {
    write_text(src_() / "a", pattern(kCopyBufferSize * 3, 5));
    write_text(src_() / "b", "small");
    accept_with_log();
    HostCopyIo io;
    auto writes = std::make_shared<int>(0);
    io.write_fault = [writes](std::size_t) { return ++*writes == 2 ? ENOSPC : 0; };
    const HostCopyOutcome out = copy_files(request({"a", "b"}), options(), prompter_, io);
    ASSERT_EQ(prompter_.go_on_boxes.size(), 1u);
    EXPECT_EQ(prompter_.go_on_boxes[0].lines,
              (std::vector<std::string>{"\xF7"
                                        "CDestination disk may have run out of space.",
                                        "(Press ESC to cancel copy/move)"}));
    EXPECT_EQ(names_in(dst_()), std::vector<std::string>{"b"});
    EXPECT_EQ(out.files_failed, 1u);
    // 98304 is a's size, three buffers, so kCopyBufferSize here is 32768.
    EXPECT_NE(log_text().find("  (size=98304) - Copy failed (disk full?)\x0A\x0D"),
              std::string::npos);
}

// Every write fails; answering the go-on box with Esc asks to confirm the cancel, and
// confirm_answer is true, so the run ends before b.
TEST_F(HostCopyTest, EscInTheDiskFullBoxEndsTheRunWhenConfirmed) {
    write_text(src_() / "a", "aaaa");
    write_text(src_() / "b", "bbbb");
    accept_dialog();
    prompter_.go_on_answer = false;
    HostCopyIo io;
    io.write_fault = [](std::size_t) { return ENOSPC; };
    const HostCopyOutcome out = copy_files(request({"a", "b"}), options(), prompter_, io);
    EXPECT_EQ(out.end, HostCopyEnd::kCancelled);
    EXPECT_EQ(prompter_.go_on_boxes.size(), 1u);
    EXPECT_EQ(prompter_.cancel_questions, 1);
    EXPECT_TRUE(names_in(dst_()).empty());
}

TEST_F(HostCopyTest, CancelMidFileLeavesNoPartialFile) {
    // The Esc test comes before each item and every 16 buffers: the second
    // one is before the 17th buffer.
    write_text(src_() / "big", pattern(kCopyBufferSize * 20, 6));
    write_text(dst_() / "other", "keep");
    accept_dialog([](HostCopyDialog& d) { d.calculate_size = false; });
    prompter_.cancel_at_poll = 2;
    const HostCopyOutcome out = copy_files(request({"big"}), options(), prompter_);
    EXPECT_EQ(out.end, HostCopyEnd::kCancelled);
    EXPECT_EQ(prompter_.cancel_questions, 1);
    EXPECT_EQ(prompter_.last_progress.file_done, kCopyBufferSize * 16);
    // The cancelled file is removed; the unrelated file stays.
    EXPECT_EQ(names_in(dst_()), std::vector<std::string>{"other"});
}

// With the cancel declined at buffer 17 the copy finishes, and the file is whole.
TEST_F(HostCopyTest, DeclinedCancelGoesOn) {
    write_text(src_() / "big", pattern(kCopyBufferSize * 17, 6));
    accept_dialog([](HostCopyDialog& d) { d.calculate_size = false; });
    prompter_.cancel_at_poll = 2;
    prompter_.confirm_answer = false;
    const HostCopyOutcome out = copy_files(request({"big"}), options(), prompter_);
    EXPECT_EQ(out.end, HostCopyEnd::kDone);
    EXPECT_EQ(read_text(dst_() / "big"), pattern(kCopyBufferSize * 17, 6));
}

// can_allocate accepts sizes up to largest; from 32768, halving reaches 4096 and 1024; with at
// most 1000 allowed, 512 is never tried, so the smallest size tried is 1024 and the result is
// kCopyNoMemory, with no read made and no file left.
TEST_F(HostCopyTest, CopyBufferIsHalvedWhenItCannotBeHad) {
    write_text(src_() / "f", pattern(10000, 7));
    struct Case {
        std::size_t largest;
        int result;
        std::size_t read_size;
    };
    for (const Case c :
         {Case{4096, kCopyOk, 4096}, Case{1024, kCopyOk, 1024}, Case{1000, kCopyNoMemory, 0}}) {
        SCOPED_TRACE(c.largest);
        HostCopyIo io;
        io.can_allocate = [c](std::size_t size) { return size <= c.largest; };
        auto seen = std::make_shared<std::size_t>(0);
        io.read = [seen](int fd, std::uint8_t* out, std::size_t n, off_t offset) -> ssize_t {
            *seen = n;
            return ::pread(fd, out, n, offset);
        };
        const std::string to = (dst_() / "f").string();
        fs::remove(to);
        const FileCopyResult r =
            copy_one_file((src_() / "f").string(), to, FileCopySettings{}, FileCopyHooks{}, io);
        EXPECT_EQ(r.result, c.result);
        EXPECT_EQ(*seen, c.read_size);
        EXPECT_EQ(fs::exists(to), c.result == kCopyOk);
        if (c.result == kCopyOk) {
            EXPECT_EQ(read_text(to), pattern(10000, 7));
        }
    }
}

// A file link and a directory link are both recreated as links; the directory link is not entered,
// so d holds only "up".
TEST_F(HostCopyTest, LinksAreCopiedAsLinksNeverFollowed) {
    write_text(root_ / "outside", "secret");
    fs::create_symlink(root_ / "outside", src_() / "ln");
    fs::create_directories(src_() / "d");
    fs::create_directory_symlink(root_, src_() / "d" / "up");
    accept_dialog();
    const HostCopyOutcome out = copy_files(request({"ln", "d"}), options(), prompter_);
    EXPECT_EQ(out.errors, 0u);
    EXPECT_TRUE(fs::is_symlink(dst_() / "ln"));
    EXPECT_EQ(fs::read_symlink(dst_() / "ln"), root_ / "outside");
    EXPECT_TRUE(fs::is_symlink(dst_() / "d" / "up"));
    EXPECT_EQ(names_in(dst_() / "d"), std::vector<std::string>{"up"});
}

// The destination link is replaced by a plain file, and the file it pointed to keeps its text.
TEST_F(HostCopyTest, OverwritingALinkReplacesTheLinkNotItsTarget) {
    write_text(root_ / "outside", "secret");
    fs::create_symlink(root_ / "outside", dst_() / "f");
    write_text(src_() / "f", "plain");
    accept_dialog();
    prompter_.exists_answers = {HostExistsAnswer::kOverwrite};
    copy_files(request({"f"}), options(), prompter_);
    EXPECT_FALSE(fs::is_symlink(dst_() / "f"));
    EXPECT_EQ(read_text(dst_() / "f"), "plain");
    EXPECT_EQ(read_text(root_ / "outside"), "secret");
}

TEST_F(HostCopyTest, TooDeepATreeIsLoggedAsTooManySubdirectories) {
    // The chain under t holds kMaxCopyDepth + 1 levels named d.
    fs::path p = src_() / "t";
    for (int i = 0; i <= kMaxCopyDepth; ++i) {
        p /= "d";
    }
    fs::create_directories(p);
    accept_with_log();
    const HostCopyOutcome out = copy_files(request({"t"}), options(), prompter_);
    EXPECT_EQ(out.files_failed, 1u);
    // The failure is logged against the parent of the deepest directory.
    EXPECT_EQ(log_text().substr(0, log_text().find('\x0A')),
              p.parent_path().string() + "  (size=0) - Too many subdirectories");
    // Everything above the limit was made.
    fs::path made = dst_() / "t";
    for (int i = 1; i < kMaxCopyDepth; ++i) {
        made /= "d";
    }
    EXPECT_TRUE(fs::is_directory(made));
    EXPECT_FALSE(fs::exists(made / "d"));
}

TEST(CopyResultText, Texts) {
    // Code 0 and an unknown code such as 10 both give empty text.
    EXPECT_EQ(copy_result_text(0), "");
    EXPECT_EQ(copy_result_text(1), "Unable to open/read source file");
    EXPECT_EQ(copy_result_text(2), "Unable to open/write destination file");
    EXPECT_EQ(copy_result_text(3), "Can't allocate memory for copy buffers");
    EXPECT_EQ(copy_result_text(4), "Copy failed (disk full?)");
    EXPECT_EQ(copy_result_text(5), "Too many subdirectories");
    EXPECT_EQ(copy_result_text(6), "Can't change to directory");
    EXPECT_EQ(copy_result_text(10), "");
}

TEST(TimeEstimate, Texts) {
    struct Case {
        std::uint64_t done, total;
        std::int64_t ms;
        const char* text;
    };
    for (const Case c : {Case{0, 100, 1000, "??:??:??"}, Case{50, 100, 0, "??:??:??"},
                         Case{50, 100, 3000, "00:00:03"}, Case{1, 3601, 1000, "01:00:00"},
                         Case{100, 100, 5000, "00:00:00"}, Case{1, 1000000, 1000000, "99:59:59"}}) {
        EXPECT_EQ(time_estimate_text(c.done, c.total, c.ms), c.text);
    }
}

// directory_inside(a, b) holds when a is b or lies below it; the alias, a link to src/a/b, counts
// as inside src.
TEST_F(HostCopyTest, DirectoryInsideFollowsParentsByInode) {
    fs::create_directories(src_() / "a" / "b");
    fs::create_directory_symlink(src_() / "a" / "b", root_ / "alias");
    EXPECT_TRUE(directory_inside((src_() / "a" / "b").string(), (src_() / "a").string()));
    EXPECT_TRUE(directory_inside((root_ / "alias").string(), src_().string()));
    EXPECT_TRUE(directory_inside(src_().string(), src_().string()));
    EXPECT_FALSE(directory_inside(src_().string(), (src_() / "a").string()));
    EXPECT_FALSE(directory_inside(dst_().string(), src_().string()));
}

}  // namespace
}  // namespace vellum::ops
