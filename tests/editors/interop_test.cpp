// Programs and texts made by the assemblers and the C compiler installed
// here, listed and converted; each test skips when its tool is missing.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "editors/basic_listing.h"
#include "editors/petscii_convert.h"
#include "formats/image_io.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tools.h"

namespace {

using vellum::testing::have_tool;
using vellum::testing::read_file;
using vellum::testing::TempDir;

// Runs `command` in `dir`; true when it succeeded.
bool run_in(const TempDir& dir, const std::string& command) {
    // The tool's output is sent to /dev/null and only the exit status counts; zero from system
    // means the shell command succeeded.
    return std::system(("cd '" + dir.path() + "' && " + command + " >/dev/null 2>&1").c_str()) == 0;
}

vellum::formats::MemoryImage image_of(const std::string& path) {
    const std::string bytes = read_file(path);
    return vellum::formats::MemoryImage(std::vector<std::uint8_t>(bytes.begin(), bytes.end()),
                                        false);
}

class Counting final : public vellum::editors::ListingOutput {
  public:
    bool write_chunk(const vellum::editors::ListingChunk& chunk) override {
        // Mirrors a listing line: the line number and a space only for chunks that carry one, then
        // the chunk's text.
        text +=
            (chunk.with_number ? std::string(chunk.number) + " " : "") + std::string(chunk.text);
        return true;
    }
    void end_line() override { text += "\r\n"; }
    // Counts each time the lister asks whether to decode what follows the program, and always
    // declines, so listing stops there.
    bool decode_rest() override {
        ++questions;
        return false;
    }
    std::string text;
    int questions = 0;
};

TEST(BasicInterop, AcmeStubListsItsSysLine) {
    if (!have_tool("acme")) {
        GTEST_SKIP() << "acme is not installed";
    }
    TempDir dir;
    std::ofstream(dir / "stub.a") << "* = $0801\n"
                                     "!word next, 2021\n"
                                     "!byte $9e\n"
                                     "!pet \" 2083:\"\n"
                                     "!byte $8f\n"
                                     "!pet \" this is a comment!\"\n"
                                     "!byte 0\n"
                                     "next !word 0\n"
                                     "rts\n";
    // The cbm format puts the load address in front of the bytes, which load_address is expected
    // to read back as $0801.
    ASSERT_TRUE(run_in(dir, "acme -f cbm -o stub.prg stub.a"));
    auto image = image_of(dir / "stub.prg");
    vellum::editors::BasicLister lister(image);
    Counting out;
    lister.run(out);
    EXPECT_EQ(lister.load_address(), 0x0801);
    // One byte after the zero link: no question.
    EXPECT_EQ(out.text, "2021 SYS 2083:REM THIS IS A COMMENT!\r\n");
    EXPECT_EQ(out.questions, 0);
}

TEST(BasicInterop, Cc65ProgramListsItsStubThenAsks) {
    if (!have_tool("cl65")) {
        GTEST_SKIP() << "cl65 is not installed";
    }
    TempDir dir;
    std::ofstream(dir / "m.c") << "int main(void) { return 0; }\n";
    ASSERT_TRUE(run_in(dir, "cl65 -t c64 -o m.prg m.c"));
    auto image = image_of(dir / "m.prg");
    vellum::editors::BasicLister lister(image);
    Counting out;
    lister.run(out);
    // Only the compiler's start-up line is listed; the machine code after it reaches decode_rest
    // once, and the refusal ends the listing.
    EXPECT_EQ(out.text, "800 SYS2061\r\n");
    EXPECT_EQ(out.questions, 1);
}

TEST(PetsciiInterop, AcmeTextConvertsAsStandardPetscii) {
    if (!have_tool("acme")) {
        GTEST_SKIP() << "acme is not installed";
    }
    TempDir dir;
    std::ofstream(dir / "t.a") << "* = $1000\n!pet \"Hello, World 123! [x]@\", 13\n";
    // The plain format writes the bytes alone, with no load address, so the whole file is the
    // text.
    ASSERT_TRUE(run_in(dir, "acme -f plain -o t.txt t.a"));
    auto image = image_of(dir / "t.txt");
    const std::string bytes = read_file(dir / "t.txt");
    const auto head = std::span<const std::uint8_t>(
        reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    // The whole file serves as the head, and its size as the length.
    EXPECT_EQ(vellum::editors::detect_text_style(head, bytes.size()),
              vellum::editors::TextStyle::kStandardPetscii);
    std::string text;
    vellum::editors::convert_text_stream(
        image, vellum::editors::TextStyle::kStandardPetscii,
        [&text](std::span<const std::uint8_t> piece) { text.append(piece.begin(), piece.end()); },
        [](std::uint64_t, std::uint64_t) {});
    // Case comes back swapped to the source's spelling, and the trailing 13 becomes CR LF.
    EXPECT_EQ(text, "Hello, World 123! [x]@\r\n");
}

}  // namespace
