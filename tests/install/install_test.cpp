// The build tree installed into a scratch root (cmake --install with
// DESTDIR) and packaged as a .deb unpacked into one: the programs run from
// there with nothing but the root's usr/bin on PATH and a fresh HOME, find
// each other and their help file, and keep settings in ~/.config/vellum.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/install/install_fixture.h"

namespace vellum::testing {
namespace {

namespace fs = std::filesystem;

class InstalledTree : public ScratchTest {
  protected:
    // What a user finds under the root; `runnable` files have execute bits.
    void expect_layout(const std::string& root) {
        struct Entry {
            const char* path;
            bool runnable;
        };
        const Entry entries[] = {
            {"usr/bin/vellum", true},
            {"usr/bin/vellum-cli", true},
            {"usr/libexec/vellum/brante", true},
            {"usr/libexec/vellum/morlaken", true},
            {"usr/share/vellum/VELLUM.HLP", false},
            {"usr/share/man/man1/vellum.1.gz", false},
            {"usr/share/man/man1/vellum-cli.1.gz", false},
            {"usr/share/man/man1/morlaken.1.gz", false},
            {"usr/share/doc/vellum/README.md", false},
            {"usr/share/doc/vellum/formats.md", false},
            {"usr/share/doc/vellum/ops.md", false},
            {"usr/share/doc/vellum/copyright", false},
            {"usr/share/doc/vellum/changelog.gz", false},
        };
        for (const Entry& e : entries) {
            struct stat st = {};
            const std::string path = root + "/" + e.path;
            ASSERT_EQ(stat(path.c_str(), &st), 0) << e.path;
            EXPECT_TRUE(S_ISREG(st.st_mode)) << e.path;
            EXPECT_EQ((st.st_mode & 0111) != 0, e.runnable) << e.path;
        }
        // Only the programs a user starts are on PATH.
        std::vector<std::string> on_path;
        for (const auto& f : fs::directory_iterator(root + "/usr/bin"))
            on_path.push_back(f.path().filename().string());
        std::sort(on_path.begin(), on_path.end());
        EXPECT_EQ(on_path, (std::vector<std::string>{"vellum", "vellum-cli"}));
    }

    // The programs under `root` with a clean environment: PATH the root's
    // usr/bin alone, HOME a fresh directory, no VELLUM.
    std::string clean_env(const std::string& root, const std::string& home) {
        return "env -i PATH=" + shell_word(root + "/usr/bin") + " HOME=" + shell_word(home) +
               " TZ=UTC ";
    }

    void expect_runs_alone(const std::string& root) {
        const std::string home = dir_ + "/h";
        const std::string work = dir_ + "/w";
        ASSERT_EQ(mkdir(home.c_str(), 0755), 0);
        ASSERT_EQ(mkdir(work.c_str(), 0755), 0);
        const std::string env = clean_env(root, home);

        const Outcome version = sh(env + "vellum-cli --version");
        EXPECT_EQ(version.status, 0) << version.err;
        EXPECT_EQ(version.out, "vellum-cli (VELLUM) " VELLUM_VERSION "\n");

        // A disk image made by cc1541, listed by the installed vellum-cli.
        std::ofstream(dir_ + "/a.prg") << std::string("\x01\x08\x60", 3);
        const Outcome made =
            sh("cc1541 -q -n disk -i 01 -f hello -w a.prg -f world -w a.prg d.d64", dir_);
        ASSERT_EQ(made.status, 0) << made.out << made.err;
        const Outcome list = sh(env + "vellum-cli d.d64 list", dir_);
        EXPECT_EQ(list.status, 0) << list.err;
        EXPECT_NE(list.out.find("\"HELLO\" PRG"), std::string::npos) << list.out;
        EXPECT_NE(list.out.find("\"WORLD\" PRG"), std::string::npos) << list.out;

        // vellum in script mode: help on F1 from share/vellum, the
        // disassembler on Shift-F4 from libexec/vellum, then quit.
        std::ofstream(work + "/p.prg") << std::string("\x00\xc0\xa9\x00\x8d\x20\xd0\x60", 8);
        std::ofstream(dir_ + "/s") << "key Home\nkey Down\nkey F1\nsnap help\nkey Esc\n"
                                      "key Shift-F4\nkey Enter\nkey Enter\nsnap listing\n"
                                      "key Esc\nkey N\nkey F10\nkey Y\n";
        const Outcome session =
            sh(env + "VELLUM_SCRIPT=" + shell_word(dir_ + "/s") +
                   " VELLUM_SNAPSHOT=" + shell_word(dir_ + "/o") + " vellum /q /log",
               work);
        EXPECT_EQ(session.status, 0) << session.out << session.err;
        const std::string snaps = read_file(dir_ + "/o");
        const size_t listing = snaps.find("--- snap listing");
        ASSERT_NE(listing, std::string::npos) << snaps;
        const std::string help = snaps.substr(0, listing);
        EXPECT_NE(help.find("Main Index"), std::string::npos) << help;
        EXPECT_NE(snaps.find("lda #$00", listing), std::string::npos) << snaps.substr(listing);

        // Settings, trace and nothing else in ~/.config/vellum, private.
        const std::string settings = home + "/.config/vellum";
        struct stat st = {};
        ASSERT_EQ(stat(settings.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        for (const char* name : {"VELLUM.INI", "VELLUM.dbg"})
            EXPECT_EQ(stat((settings + "/" + name).c_str(), &st), 0) << name;
        for (const char* beside : {"usr/bin/VELLUM.INI", "usr/libexec/vellum/VELLUM.INI"})
            EXPECT_NE(stat((root + "/" + beside).c_str(), &st), 0) << beside;
    }
};

// cmake --install into DESTDIR: the layout, a run from there, and the
// uninstall that takes every file away again.
TEST_F(InstalledTree, InstallRunsAloneAndUninstalls) {
    const std::string root = dir_ + "/r";
    const Outcome install = sh("DESTDIR=" + shell_word(root) + " " + shell_word(VELLUM_CMAKE) +
                               " --install " + shell_word(VELLUM_BUILD_DIR) + " --prefix /usr");
    ASSERT_EQ(install.status, 0) << install.out << install.err;
    expect_layout(root);
    expect_runs_alone(root);

    // The manifest names the files without DESTDIR: the same DESTDIR again.
    const Outcome uninstall =
        sh("DESTDIR=" + shell_word(root) + " " + shell_word(VELLUM_CMAKE) + " --build " +
           shell_word(VELLUM_BUILD_DIR) + " --target uninstall");
    EXPECT_EQ(uninstall.status, 0) << uninstall.out << uninstall.err;
    std::vector<std::string> left;
    for (const auto& f : fs::recursive_directory_iterator(root))
        if (!f.is_directory())
            left.push_back(f.path().string());
    EXPECT_EQ(left, std::vector<std::string>{});
    for (const char* gone : {"usr/libexec/vellum", "usr/share/vellum", "usr/share/doc/vellum"})
        EXPECT_FALSE(fs::exists(root + "/" + gone)) << gone;
}

// The Debian package of the same tree: its name and version, the run-time
// dependencies worked out, the layout unpacked with dpkg -x, a run from
// there, and no lintian errors where lintian is installed.
TEST_F(InstalledTree, DebianPackageUnpacksAndRuns) {
    const Outcome pack =
        sh(shell_word(VELLUM_CPACK) + " -G DEB --config " +
           shell_word(VELLUM_BUILD_DIR "/CPackConfig.cmake") + " -B " + shell_word(dir_ + "/p"));
    ASSERT_EQ(pack.status, 0) << pack.out << pack.err;
    std::string deb;
    for (const auto& f : fs::directory_iterator(dir_ + "/p"))
        if (f.path().extension() == ".deb")
            deb = f.path().string();
    ASSERT_NE(deb, "") << pack.out;

    const Outcome fields = sh("dpkg-deb -f " + shell_word(deb) + " Package Version Depends");
    ASSERT_EQ(fields.status, 0) << fields.err;
    EXPECT_NE(fields.out.find("Package: vellum\n"), std::string::npos) << fields.out;
    EXPECT_NE(fields.out.find("Version: " VELLUM_PACKAGE_VERSION "\n"), std::string::npos)
        << fields.out;
    for (const char* library : {"libtinfo6", "libsndfile1", "libc6"})
        EXPECT_NE(fields.out.find(library), std::string::npos) << fields.out;

    const std::string root = dir_ + "/r";
    const Outcome unpack = sh("dpkg -x " + shell_word(deb) + " " + shell_word(root));
    ASSERT_EQ(unpack.status, 0) << unpack.err;
    expect_layout(root);
    expect_runs_alone(root);

    if (sh("command -v lintian").status != 0)
        GTEST_SKIP() << "lintian is not installed; the package was not linted";
    const Outcome lint = sh("lintian --no-cfg " + shell_word(deb));
    std::string errors;
    for (size_t at = 0; at < lint.out.size();) {
        const size_t end = lint.out.find('\n', at);
        const std::string line = lint.out.substr(at, end - at);
        if (line.rfind("E: ", 0) == 0)
            errors += line + "\n";
        at = end == std::string::npos ? lint.out.size() : end + 1;
    }
    EXPECT_EQ(errors, "") << lint.err;
}

}  // namespace
}  // namespace vellum::testing
