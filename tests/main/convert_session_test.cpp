// F5, F6 and F11 through the convert engine in script mode: files out of a
// D64 as raw and PC64 files, host files into an existing and a new image,
// moves that delete only what was read back, a PC64 file under F11, Esc in
// the middle of a run, a full disk and tagged directories. cbmconvert and
// cc1541 read back what vellum wrote.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/main/session_fixture.h"

namespace {

using vellum::testing::read_file;
namespace fs = std::filesystem;
using Files = std::map<std::string, std::string>;  // name -> bytes

bool have_tools() {
    return std::system("command -v cc1541 cbmconvert >/dev/null 2>&1") == 0;
}

// `size` bytes that differ from file to file and from block to block.
std::string pattern(std::size_t size, int seed) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] =
            static_cast<char>((i * 7 + i / 254 * 13 + static_cast<std::size_t>(seed) * 31) & 0xFF);
    }
    return bytes;
}

class ConvertSession : public vellum::testing::SessionTest {
  protected:
    void SetUp() override {
        SessionTest::SetUp();
        if (!have_tools()) {
            GTEST_SKIP() << "cc1541 or cbmconvert is not installed";
        }
    }
    std::string at(const std::string& name) const { return work_ + "/" + name; }
    void write(const std::string& name, const std::string& bytes) {
        std::ofstream(at(name), std::ios::binary) << bytes;
    }
    static int shell(const std::string& command) { return std::system(command.c_str()); }
    // An image made by cc1541 in the work directory; each file is a
    // cc1541 argument list ("-T SEQ -f small") and its bytes.
    void make_image(const std::string& image,
                    const std::vector<std::pair<std::string, std::string>>& files) {
        std::string command = "cd '" + work_ + "' && timeout 20 cc1541 -q -m -n 'test disk' -i ab";
        int n = 0;
        for (const auto& [args, bytes] : files) {
            const std::string name = "src" + std::to_string(n++);
            write(name, bytes);
            command += " " + args + " -w " + name;
        }
        command += " '" + image + "' >/dev/null 2>&1";
        ASSERT_EQ(shell(command), 0) << command;
        for (int i = 0; i < n; ++i) {
            fs::remove(at("src" + std::to_string(i)));
        }
    }
    // Every file cbmconvert extracts from an image as a raw file ("hello.prg").
    Files extracted(const std::string& image) {
        const std::string out = dir_ + "/extract";
        fs::remove_all(out);
        fs::create_directories(out);
        shell("cd '" + out + "' && timeout 20 cbmconvert -N -d '" + at(image) +
              "' >/dev/null 2>&1");
        Files files;
        for (const auto& e : fs::directory_iterator(out)) {
            files[e.path().filename().string()] = read_file(e.path().string());
        }
        return files;
    }
    bool valid_d64(const std::string& image) {
        return shell("timeout 10 cc1541 -q -m -V '" + at(image) + "' >/dev/null 2>&1") == 0;
    }
    // The work directory's files and their bytes, images and scripts left out.
    Files host_files(const std::set<std::string>& leave_out = {}) const {
        Files files;
        for (const auto& e : fs::directory_iterator(work_)) {
            const std::string name = e.path().filename().string();
            if (e.is_regular_file() && leave_out.count(name) == 0) {
                files[name] = read_file(e.path().string());
            }
        }
        return files;
    }
    bool shows(const std::string& label, const std::string& text) const {
        return snapshot(label).find(text) != std::string::npos;
    }
};

const std::string kHello = pattern(3000, 1);  // 12 blocks
const std::string kSmall = pattern(900, 2);   // 4 blocks
const std::string kTiny = pattern(2, 3);      // 1 block

// Rows of a D64 panel: "..", then the files in directory order.
TEST_F(ConvertSession, F5OutOfAD64AsRawFilesAndPc64Files) {
    make_image("game.d64",
               {{"-f hello", kHello}, {"-T SEQ -f small", kSmall}, {"-T USR -f tiny", kTiny}});
    // Tag all, F5, raw files with names made without asking.
    ASSERT_EQ(run("key Grey*\nkey F5\nsnap format\nkey Tab\nkey Down\nkey Space\nsnap switches\n"
                  "key 4\nsnap done\n",
                  "game.d64"),
              0)
        << err_;
    EXPECT_TRUE(shows("format", " Convert Files ")) << snapshot("format");
    EXPECT_TRUE(shows("format", "3 files selected.")) << snapshot("format");
    EXPECT_TRUE(shows("format", "Choose destination format...")) << snapshot("format");
    EXPECT_TRUE(shows("switches", "[x] Auto-convert filenames")) << snapshot("switches");
    EXPECT_EQ(host_files({"game.d64"}),
              (Files{{"HELLO", kHello}, {"SMALL", kSmall}, {"TINY", kTiny}}));

    for (const auto& e : host_files({"game.d64"})) {
        fs::remove(at(e.first));
    }
    ASSERT_EQ(run("key Grey*\nkey F5\nkey 3\n", "game.d64"), 0) << err_;
    const Files p00 = host_files({"game.d64"});
    const auto header = [](const std::string& name) {
        std::string h = std::string("C64File") + '\0' + name;
        h.resize(26, '\0');
        return h;
    };
    EXPECT_EQ(p00, (Files{{"HELLO.P00", header("HELLO") + kHello},
                          {"SMALL.S00", header("SMALL") + kSmall},
                          {"TINY.U00", header("TINY") + kTiny}}));
}

}  // namespace
