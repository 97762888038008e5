// vellum-cli under the faults a real disk and a real user bring: a
// file-size limit, a kill at a random moment, two writers at once, a file the
// user may not write, special files as input, temporaries left by a killed run.
// Every archive must afterwards be either exactly as it was or exactly as a
// complete run leaves it.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/temp_dir.h"
#include "tests/support/tools.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

Bytes pattern(std::size_t n, std::uint32_t seed) {
    Bytes out(n);
    std::uint32_t x = seed * 2654435761u + 7;
    for (auto& b : out) {
        x = x * 1103515245u + 12345u;
        b = static_cast<std::uint8_t>(x >> 16);
    }
    if (n >= 2) {
        out[0] = 0x01;
        out[1] = 0x08;
    }
    return out;
}

struct CliRun {
    int status = -1;  // exit code, or -signal
    std::string err;
};

// How a child run is set up beyond its arguments.
struct RunOptions {
    rlim_t file_size_limit = RLIM_INFINITY;
    uid_t as_user = 0;  // 0: as we are
    gid_t as_group = 0;
    int kill_after_us = -1;
    int timeout_s = 20;
};

class CliSafety : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.valid());
        ::chmod(dir_.path().c_str(), 0777);
    }

    std::string path(const std::string& name) const { return dir_ / name; }

    void put(const std::string& name, const Bytes& bytes) {
        std::ofstream out(path(name), std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
    }
    Bytes get(const std::string& name) const {
        std::ifstream in(path(name), std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), {});
    }

    // vellum-cli with `args` in the scratch directory; standard error kept
    // (through a pipe, which no file-size limit cuts short).
    CliRun cli(const std::vector<std::string>& args, const RunOptions& options = {}) {
        int err_pipe[2];
        if (::pipe2(err_pipe, O_CLOEXEC) != 0) {
            return {};
        }
        const pid_t pid = ::fork();
        if (pid == 0) {
            if (::chdir(dir_.path().c_str()) != 0) {
                ::_exit(126);
            }
            ::dup2(err_pipe[1], STDERR_FILENO);
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, STDOUT_FILENO);
            if (options.file_size_limit != RLIM_INFINITY) {
                const rlimit limit{options.file_size_limit, options.file_size_limit};
                ::setrlimit(RLIMIT_FSIZE, &limit);
            }
            if (options.as_user != 0 &&
                (::setgroups(0, nullptr) != 0 || ::setgid(options.as_group) != 0 ||
                 ::setuid(options.as_user) != 0)) {
                ::_exit(125);
            }
            ::alarm(static_cast<unsigned>(options.timeout_s));
            std::vector<char*> argv;
            std::string program = VELLUM_BIN_DIR "/vellum-cli";
            argv.push_back(program.data());
            std::vector<std::string> copy = args;
            for (std::string& a : copy) {
                argv.push_back(a.data());
            }
            argv.push_back(nullptr);
            ::execv(program.c_str(), argv.data());
            ::_exit(127);
        }
        ::close(err_pipe[1]);
        if (options.kill_after_us >= 0) {
            std::this_thread::sleep_for(std::chrono::microseconds(options.kill_after_us));
            ::kill(pid, SIGKILL);
        }
        CliRun r;
        char chunk[4096];
        for (ssize_t n; (n = ::read(err_pipe[0], chunk, sizeof chunk)) > 0;) {
            r.err.append(chunk, static_cast<std::size_t>(n));
        }
        ::close(err_pipe[0]);
        int status = 0;
        ::waitpid(pid, &status, 0);
        r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
        return r;
    }

    // The names in the scratch directory, temporaries included.
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(dir_.path())) {
            out.push_back(e.path().filename().string());
        }
        std::sort(out.begin(), out.end());
        return out;
    }

    vellum::testing::TempDir dir_;
};

// An archive with three members and a big file to add to it.
struct Scene {
    std::string archive;
    std::vector<std::string> create;
    std::vector<std::string> add;
};

const Scene kScenes[] = {
    {"tape.t64",
     {"tape.t64", "create", "t64", "--slots", "4"},
     {"tape.t64", "add", "PRG", "NEW", "big.prg"}},
    {"arch.lnx",
     {"arch.lnx", "create", "lnx", "--blocks", "1"},
     {"arch.lnx", "add", "PRG", "NEW", "big.prg"}},
    {"disk.d81", {"disk.d81", "create", "d81"}, {"disk.d81", "add", "PRG", "NEW", "big.prg"}},
};

class CliScenes : public CliSafety {
  protected:
    // The archive with its three members; `finished` the same after a
    // complete add, made in a twin directory.
    void build(const Scene& s) {
        put("m1.prg", pattern(2302, 1));
        put("m2.prg", pattern(700, 2));
        put("m3.prg", pattern(40, 3));
        put("big.prg", pattern(60000, 4));
        ASSERT_EQ(cli(s.create).status, 0);
        const CliRun added = cli({s.archive, "add", "PRG", "ONE", "m1.prg", "PRG", "TWO", "m2.prg",
                                  "PRG", "THREE", "m3.prg"});
        ASSERT_EQ(added.status, 0) << added.err;
        before_ = get(s.archive);
        const CliRun complete = cli(s.add);
        ASSERT_EQ(complete.status, 0) << complete.err;
        finished_ = get(s.archive);
        ASSERT_NE(finished_, before_);
        put(s.archive, before_);
        listing_ = names();
    }

    Bytes before_;
    Bytes finished_;
    std::vector<std::string> listing_;
};

// A file-size limit below the grown archive: the add fails with a message and
// the archive is exactly as it was (no half member at its end).
TEST_F(CliScenes, FileSizeLimitLeavesTheArchiveAsItWas) {
    for (const Scene& s : kScenes) {
        SCOPED_TRACE(s.archive);
        build(s);
        // The write that fails is the first, an early or a late one: past
        // the old size where the archive grows, inside it where it does not
        // (a disk image).
        for (const std::size_t cut :
             {std::size_t{0}, std::size_t{1000}, finished_.size() / 2, finished_.size() - 1}) {
            RunOptions limited;
            limited.file_size_limit = cut;
            const CliRun r = cli(s.add, limited);
            EXPECT_EQ(r.status, 1) << cut << ": " << r.err;  // not killed by SIGXFSZ
            EXPECT_FALSE(r.err.empty()) << cut;
            EXPECT_EQ(get(s.archive), before_) << cut;
            EXPECT_EQ(names(), listing_) << cut;
        }
        for (const auto& e : fs::directory_iterator(dir_.path())) {
            fs::remove_all(e.path());
        }
    }
}

// Killed at many moments: the archive is always the old one or the finished
// one, and nothing else is left in the directory.
TEST_F(CliScenes, KillAtAnyMomentLeavesOldOrNew) {
    for (const Scene& s : kScenes) {
        SCOPED_TRACE(s.archive);
        build(s);
        for (int delay : {0, 500, 1000, 2000, 3000, 5000, 8000, 12000, 20000, 30000, 45000, 60000,
                          80000, 120000, 200000}) {
            put(s.archive, before_);
            RunOptions kill;
            kill.kill_after_us = delay;
            cli(s.add, kill);
            const Bytes after = get(s.archive);
            EXPECT_TRUE(after == before_ || after == finished_)
                << "killed after " << delay << " us";
            EXPECT_EQ(names(), listing_) << "killed after " << delay << " us";
        }
        for (const auto& e : fs::directory_iterator(dir_.path())) {
            fs::remove_all(e.path());
        }
    }
}

// Another writer holds the lock: the run waits, then says so, and changes nothing.
TEST_F(CliScenes, LockedByAnotherWriterFailsWithTheMessage) {
    for (const Scene& s : kScenes) {
        SCOPED_TRACE(s.archive);
        build(s);
        const int fd = ::open(path(s.archive).c_str(), O_RDWR);
        ASSERT_GE(fd, 0);
        struct flock lock {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        ASSERT_EQ(::fcntl(fd, F_OFD_SETLK, &lock), 0);
        const CliRun r = cli(s.add);
        ::close(fd);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("is being changed by another program"), std::string::npos) << r.err;
        EXPECT_EQ(get(s.archive), before_);
        // Once the lock is gone, the same run goes through.
        EXPECT_EQ(cli(s.add).status, 0);
        EXPECT_EQ(get(s.archive), finished_);
        for (const auto& e : fs::directory_iterator(dir_.path())) {
            fs::remove_all(e.path());
        }
    }
}

// CheckDisk takes the same lock: a repair found while another writer holds the
// image is not written, and says why; the same repair goes through later.
TEST_F(CliSafety, CheckDiskRepairWaitsForTheLock) {
    ASSERT_EQ(cli({"disk.d64", "create", "d64"}).status, 0);
    Bytes damaged = get("disk.d64");
    constexpr std::size_t kBamOffset = 357 * 256;  // track 18 sector 0
    constexpr std::size_t kTrackOneFreeCount = kBamOffset + 4;
    damaged[kTrackOneFreeCount] = 5;  // the bitmap says 21
    put("disk.d64", damaged);
    const int fd = ::open(path("disk.d64").c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    ASSERT_EQ(::fcntl(fd, F_OFD_SETLK, &lock), 0);
    const CliRun held = cli({"disk.d64", "check", "--repair"});
    ::close(fd);
    EXPECT_EQ(get("disk.d64"), damaged);
    EXPECT_NE(held.err.find("another program"), std::string::npos) << held.err;
    EXPECT_EQ(cli({"disk.d64", "check", "--repair"}).status, 1);
    EXPECT_NE(get("disk.d64"), damaged);
    EXPECT_EQ(cli({"disk.d64", "check"}).status, 0);
}

// Two runs adding to one D64 at the same moment: both files end up in it
// (the second waits for the first), or one says why and nothing is lost.
TEST_F(CliSafety, TwoWritersAtOnceLoseNothing) {
    ASSERT_EQ(cli({"disk.d64", "create", "d64"}).status, 0);
    put("a.prg", pattern(3000, 5));
    put("b.prg", pattern(3000, 6));
    for (int round = 0; round < 5; ++round) {
        const std::string a = "A" + std::to_string(round);
        const std::string b = "B" + std::to_string(round);
        CliRun ra;
        CliRun rb;
        std::thread first([&] { ra = cli({"disk.d64", "add", "PRG", a, "a.prg"}); });
        rb = cli({"disk.d64", "add", "PRG", b, "b.prg"});
        first.join();
        for (const CliRun* run : {&ra, &rb}) {
            if (run->status != 0) {
                EXPECT_NE(run->err.find("another program"), std::string::npos) << run->err;
            }
        }
        // Each successful run's file is in the image, whole.
        fs::remove_all(path("out"));
        fs::create_directory(path("out"));
        ASSERT_EQ(cli({"disk.d64", "copy", "--format", "bin", "out"}).status, 0);
        for (const auto& [run, name, file] : {std::tuple{&ra, a, "a.prg"}, {&rb, b, "b.prg"}}) {
            if (run->status == 0) {
                EXPECT_EQ(get("out/" + name), get(file)) << name;
            }
        }
    }
}

// Inputs that are no regular files are refused at once, never read forever.
TEST_F(CliSafety, SpecialFilesAsInputAreRefused) {
    ASSERT_EQ(cli({"tape.t64", "create", "t64"}).status, 0);
    ASSERT_EQ(cli({"disk.d64", "create", "d64"}).status, 0);
    ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0600), 0);
    const Bytes tape = get("tape.t64");
    const Bytes disk = get("disk.d64");
    RunOptions bounded;
    bounded.timeout_s = 10;  // a hang ends as SIGALRM, a failure of its own
    const std::vector<std::vector<std::string>> cases = {
        {"tape.t64", "add", "PRG", "X", "fifo"},
        {"tape.t64", "add", "PRG", "X", "/dev/zero"},
        {"disk.d64", "add", "fifo"},
        {"disk.d64", "add", "/dev/zero"},
        {"disk.d64", "add", "PRG", "X", "/dev/zero"},
        {"pc64", ".", "PRG", "X", "fifo"},
        {"pc64", ".", "PRG", "X", "/dev/zero"},
        {"new.ark", "add", "PRG", "X", "fifo"},
    };
    for (const auto& args : cases) {
        const CliRun r = cli(args, bounded);
        EXPECT_EQ(r.status, 1) << args[0] << " " << args.back() << ": " << r.err;
        EXPECT_NE(r.err.find("not a regular file"), std::string::npos) << r.err;
    }
    EXPECT_EQ(get("tape.t64"), tape);
    EXPECT_EQ(get("disk.d64"), disk);
    EXPECT_EQ(names(), (std::vector<std::string>{"disk.d64", "fifo", "tape.t64"}));
}

// A PC64 file cut off by a file-size limit is not left behind under its name.
TEST_F(CliSafety, Pc64CutOffLeavesNoFile) {
    put("big.prg", pattern(60000, 7));
    RunOptions limited;
    limited.file_size_limit = 16 * 1024;
    const CliRun r = cli({"pc64", ".", "PRG", "HELLO", "big.prg"}, limited);
    EXPECT_EQ(r.status, 1);
    EXPECT_FALSE(r.err.empty());
    EXPECT_EQ(names(), (std::vector<std::string>{"big.prg"}));
}

// Named temporaries a killed run left beside a container go when it is next
// written, one left a moment ago too; other files of that form are not ours
// to remove.
TEST_F(CliSafety, StaleTemporariesGoOnTheNextWrite) {
    ASSERT_EQ(cli({"tape.t64", "create", "t64"}).status, 0);
    put("a.prg", pattern(100, 8));
    put(".tape.t64.vellum-abc123", pattern(5000, 9));
    put(".tape.t64.vellum-xyz789", pattern(10, 9));  // this very second
    put(".tape.t64.vellum-too-long-to-be-ours", {1});
    put(".other.t64.vellum-abc123", {1});
    const struct timespec old_times[2] = {{1000000000, 0}, {1000000000, 0}};
    for (const char* name : {".tape.t64.vellum-abc123", ".tape.t64.vellum-too-long-to-be-ours",
                             ".other.t64.vellum-abc123"}) {
        ::utimensat(AT_FDCWD, path(name).c_str(), old_times, 0);
    }
    ASSERT_EQ(cli({"tape.t64", "add", "PRG", "A", "a.prg"}).status, 0);
    EXPECT_EQ(names(), (std::vector<std::string>{".other.t64.vellum-abc123",
                                                 ".tape.t64.vellum-too-long-to-be-ours", "a.prg",
                                                 "tape.t64"}));
}

// A file without its write bit is write-protected for every kind, even for
// root, and nothing clears the bit around an update.
TEST_F(CliSafety, ReadOnlyContainersAreWriteProtected) {
    put("a.prg", pattern(300, 10));
    ASSERT_EQ(cli({"tape.t64", "create", "t64"}).status, 0);
    ASSERT_EQ(cli({"arch.lnx", "create", "lnx"}).status, 0);
    ASSERT_EQ(cli({"disk.d64", "create", "d64"}).status, 0);
    const std::vector<std::vector<std::string>> cases = {
        {"tape.t64", "add", "PRG", "A", "a.prg"},
        {"arch.lnx", "add", "PRG", "A", "a.prg"},
        {"disk.d64", "add", "PRG", "A", "a.prg"},
        {"tape.t64", "format"},
        {"disk.d64", "format"},
    };
    for (const auto& args : cases) {
        ::chmod(path(args[0]).c_str(), 0444);
        const Bytes before = get(args[0]);
        const CliRun r = cli(args);
        EXPECT_EQ(r.status, 1) << args[0] << " " << args[1];
        EXPECT_EQ(get(args[0]), before) << args[0] << " " << args[1];
        struct stat st {};
        ::stat(path(args[0]).c_str(), &st);
        EXPECT_EQ(st.st_mode & 0777, 0444u);
    }
}

// As another user: a root-owned image this user may not write is never
// replaced, through a link or directly, though the directory is writable; a
// group-writable one keeps its owner and mode when changed.
TEST_F(CliSafety, FilesOfOthersAreNotReplacedThroughTheirDirectory) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to run a second user";
    }
    const passwd* nobody = ::getpwnam("nobody");
    if (nobody == nullptr) {
        GTEST_SKIP() << "no user nobody";
    }
    RunOptions as_nobody;
    as_nobody.as_user = nobody->pw_uid;
    as_nobody.as_group = nobody->pw_gid;
    put("a.prg", pattern(300, 11));
    ::chmod(path("a.prg").c_str(), 0644);
    ASSERT_EQ(cli({"disk.d64", "create", "d64"}).status, 0);
    ASSERT_EQ(cli({"tape.t64", "create", "t64"}).status, 0);
    ::chmod(path("disk.d64").c_str(), 0644);
    ::chmod(path("tape.t64").c_str(), 0644);
    ASSERT_EQ(::symlink("disk.d64", path("link.d64").c_str()), 0);
    const Bytes disk = get("disk.d64");
    const Bytes tape = get("tape.t64");
    for (const auto& args :
         std::vector<std::vector<std::string>>{{"link.d64", "format"},
                                               {"disk.d64", "format"},
                                               {"link.d64", "add", "PRG", "A", "a.prg"},
                                               {"tape.t64", "add", "PRG", "A", "a.prg"},
                                               {"tape.t64", "format"}}) {
        const CliRun r = cli(args, as_nobody);
        EXPECT_EQ(r.status, 1) << args[0] << " " << args[1] << ": " << r.err;
    }
    EXPECT_EQ(get("disk.d64"), disk);
    EXPECT_EQ(get("tape.t64"), tape);
    struct stat st {};
    ASSERT_EQ(::lstat(path("disk.d64").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 0u);
    ASSERT_EQ(::lstat(path("link.d64").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));

    // Group-writable for nobody's group: the change goes through the link,
    // which stays a link, and the image keeps root as its owner and 0664.
    ::chown(path("disk.d64").c_str(), 0, nobody->pw_gid);
    ::chmod(path("disk.d64").c_str(), 0664);
    const CliRun added = cli({"link.d64", "add", "PRG", "A", "a.prg"}, as_nobody);
    ASSERT_EQ(added.status, 0) << added.err;
    EXPECT_NE(get("disk.d64"), disk);
    ASSERT_EQ(::lstat(path("link.d64").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    ASSERT_EQ(::stat(path("disk.d64").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0664u);
    EXPECT_EQ(st.st_gid, nobody->pw_gid);
}

// Undo without a screen: each kind of change is taken back to the byte and
// put back again; a file another program changed since is left alone; a kill
// in the middle of an undo leaves the old file or the new one.
class CliUndo : public CliSafety {
  protected:
    void SetUp() override {
        CliSafety::SetUp();
        home_ = path("home");
        fs::create_directory(home_);
        ::setenv("VELLUM", home_.c_str(), 1);
    }
    void TearDown() override { ::unsetenv("VELLUM"); }

    std::string home_;
};

struct UndoCase {
    const char* file;
    std::vector<std::vector<std::string>> setup;  // runs that make the file
    std::vector<std::string> change;              // the change taken back
    int change_status;
    int kept_changes;  // undos that go through, the change's own included
};

// The D81 with a wrong free count in its BAM entry of track 1, for a repair.
constexpr std::size_t kD81Track1FreeCount = (39 * 40 + 1) * 256 + 0x10;

TEST_F(CliUndo, EveryKindOfChangeIsTakenBackAndPutBack) {
    put("a.prg", pattern(3000, 21));
    put("b.prg", pattern(800, 22));
    const UndoCase cases[] = {
        {"copy.d64", {{"copy.d64", "create", "d64"}}, {"copy.d64", "add", "a.prg", "b.prg"}, 0, 1},
        {"tape.t64",
         {{"tape.t64", "create", "t64"},
          {"tape.t64", "add", "PRG", "ONE", "a.prg", "PRG", "TWO", "b.prg"}},
         {"tape.t64", "delete", "1"},
         0,
         2},
        {"arch.lnx",
         {{"arch.lnx", "create", "lnx"}, {"arch.lnx", "add", "PRG", "ONE", "a.prg"}},
         {"arch.lnx", "format"},
         0,
         2},
        {"fix.d81",
         {{"fix.d81", "create", "d81"}, {"fix.d81", "add", "a.prg"}},
         {"fix.d81", "check", "--repair"},
         1,
         1},  // the damage, made outside, ends the history before it
    };
    for (const UndoCase& c : cases) {
        SCOPED_TRACE(c.file);
        for (const auto& run : c.setup) {
            const CliRun r = cli(run);
            ASSERT_EQ(r.status, 0) << r.err;
        }
        if (std::string(c.file) == "fix.d81") {
            Bytes bytes = get(c.file);
            bytes[kD81Track1FreeCount] ^= 0x05;
            put(c.file, bytes);
        }
        const Bytes before = get(c.file);
        const CliRun changed = cli(c.change);
        ASSERT_EQ(changed.status, c.change_status) << changed.err;
        const Bytes after = get(c.file);
        ASSERT_NE(after, before);
        const CliRun undone = cli({c.file, "undo"});
        EXPECT_EQ(undone.status, 0) << undone.err;
        EXPECT_EQ(get(c.file), before);
        const CliRun redone = cli({c.file, "redo"});
        EXPECT_EQ(redone.status, 0) << redone.err;
        EXPECT_EQ(get(c.file), after);
        // Back through every kept change; making the file is none.
        int undos = 0;
        while (cli({c.file, "undo"}).status == 0) {
            ++undos;
        }
        EXPECT_EQ(undos, c.kept_changes);
    }
}

TEST_F(CliUndo, AFileChangedByAnotherProgramIsLeftAlone) {
    if (const std::string why = vellum::testing::missing_tools({"cc1541"}); !why.empty()) {
        GTEST_SKIP() << why;
    }
    put("a.prg", pattern(3000, 31));
    ASSERT_EQ(cli({"disk.d64", "create", "d64"}).status, 0);
    ASSERT_EQ(cli({"disk.d64", "add", "a.prg"}).status, 0);
    const std::string add = "cd '" + dir_.path() +
                            "' && timeout 20 cc1541 -q -f OTHER -w a.prg disk.d64 >/dev/null 2>&1";
    ASSERT_EQ(std::system(add.c_str()), 0);
    const Bytes theirs = get("disk.d64");
    const CliRun r = cli({"disk.d64", "undo"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("changed by another program"), std::string::npos) << r.err;
    EXPECT_EQ(get("disk.d64"), theirs);
}

TEST_F(CliUndo, AKillDuringUndoLeavesTheOldFileOrTheNew) {
    put("big.prg", pattern(60000, 41));
    ASSERT_EQ(cli({"disk.d81", "create", "d81"}).status, 0);
    const Bytes before = get("disk.d81");
    for (int delay : {0, 300, 800, 1500, 3000, 5000, 8000, 12000, 20000, 40000}) {
        put("disk.d81", before);
        ASSERT_EQ(cli({"disk.d81", "add", "big.prg"}).status, 0);
        const Bytes after = get("disk.d81");
        RunOptions kill;
        kill.kill_after_us = delay;
        cli({"disk.d81", "undo"}, kill);
        const Bytes now = get("disk.d81");
        EXPECT_TRUE(now == before || now == after) << "killed after " << delay << " us";
        // The history goes on from whichever it is: a done undo can be
        // redone, one not done can be made.
        const bool undone = now == before;
        EXPECT_EQ(cli({"disk.d81", undone ? "redo" : "undo"}).status, 0)
            << "killed after " << delay << " us";
        EXPECT_EQ(get("disk.d81"), undone ? after : before) << "killed after " << delay << " us";
    }
}

}  // namespace
