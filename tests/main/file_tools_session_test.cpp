// The file tools on the screen, each checked against the host's own tool:
// compare against cmp, split against split, combine against cat, decode
// against uuencode and binhex.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "session_fixture.h"
#include "tests/formats/interop_tools.h"

namespace {

using vellum::testing::read_file;

using vellum::formats::test::have_tool;

// Returns the text the command printed; the tests read an empty result from cmp as "files equal"
// and count lines in other results, so a command's output, not its exit status, is what the
// assertions see.
std::string shell(const std::string& command) {
    return vellum::formats::test::run(command);
}

// Builds a repeatable byte pattern from its seed: with seed 1, byte 0 is 13 and byte 1 is 20. The
// i / 251 term adds one more every 251 bytes, so bytes 256 apart always differ by 1 or 2. A part
// that is shifted or swapped when files are split or combined therefore cannot match by chance.
std::string bytes_of(std::size_t size, unsigned seed) {
    std::string b(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        b[i] = static_cast<char>((i * 7 + seed * 13 + i / 251) & 0xFF);
    }
    return b;
}

// Substring test used on snapshots and on tool output.
bool has(const std::string& text, const std::string& what) {
    return text.find(what) != std::string::npos;
}

// Helpers that read and write files by names relative to the fixture's work_ directory, so each
// test sets up its files and checks them without writing full paths.
class FileToolsSession : public vellum::testing::SessionTest {
  protected:
    // Writes the bytes in binary mode and replaces any earlier file of that name. A name with a
    // directory part, such as "z/a.bin", needs that directory to exist already.
    void put(const std::string& name, const std::string& bytes) {
        std::ofstream(work_ + "/" + name, std::ios::binary) << bytes;
    }
    std::string file(const std::string& name) const { return read_file(work_ + "/" + name); }
    // lstat does not follow links, so a name counts as present even when it is a symlink whose
    // target is gone.
    bool exists(const std::string& name) const {
        struct stat st {};
        return ::lstat((work_ + "/" + name).c_str(), &st) == 0;
    }
    // The right panel into sub-directory "z" (listed first), the left active again.
    static std::string right_into_z() { return "key Tab\nkey Down\nkey Enter\nkey Tab\n"; }
};

// The left panel holds x.bin and the right panel holds y.bin. The first Ctrl-F5 compares two
// different files, and the second compares x.bin with itself after the cursor moves back.
TEST_F(FileToolsSession, CompareOnePairAgainstCmp) {
    put("x.bin", bytes_of(5000, 1));
    std::string other = bytes_of(5000, 1);
    // XOR with 0x55 always changes the byte. The three 0-based offsets include 4999, the last
    // byte, so a difference at the very end must be counted too.
    for (const std::size_t at : {1234u, 1300u, 4999u}) {
        other[at] = static_cast<char>(other[at] ^ 0x55);
    }
    put("y.bin", other);
    // Left cursor on x.bin, right cursor on y.bin.
    ASSERT_EQ(run("key Ctrl-Y\nkey Down\nkey Tab\nkey Down\nkey Down\nkey Tab\nkey Ctrl-F5\n"
                  "snap differ\nkey Enter\nkey Tab\nkey Up\nkey Ctrl-F5\nsnap same\nkey Enter\n",
                  "/q"),
              0)
        << err_;
    // Read after the run because snapshots are files written by the session.
    const std::string differ = snapshot("differ");
    if (have_tool("cmp")) {
        // "x.bin y.bin differ: byte 1235, line 1" (cmp counts from 1).
        const std::string said = shell("cd '" + work_ + "' && cmp x.bin y.bin");
        EXPECT_TRUE(has(said, "byte 1235")) << said;
        // cmp -l prints one line per differing byte, so the line count must equal the three
        // flipped offsets.
        const std::string lines = shell("cd '" + work_ + "' && cmp -l x.bin y.bin | wc -l");
        EXPECT_EQ(std::stoi(lines), 3);
    }
    // The tool reports offsets from 0: 1234 is $4D2 in hex, and cmp's "byte 1235" is the same byte
    // counted from 1.
    EXPECT_TRUE(has(differ, "First difference at offset 1234 ($4D2).")) << differ;
    EXPECT_TRUE(has(differ, "Sizes: 5,000 and 5,000 bytes.")) << differ;
    EXPECT_TRUE(has(differ, "3 bytes differ.")) << differ;
    const std::string same = snapshot("same");
    EXPECT_TRUE(has(same, "The files are identical.")) << same;
}

// The left panel's tagged files are each compared with the file of the same name in the other
// panel.
TEST_F(FileToolsSession, CompareTaggedWithTheirNamesakes) {
    mkdir((work_ + "/z").c_str(), 0755);
    put("a.bin", "same");
    put("z/a.bin", "same");
    // "longer file" (11 bytes) starts with "longer" (6 bytes). The first difference is therefore
    // at offset 6, the end of the shorter file, and 0 bytes differ within the shared length.
    put("b.bin", "longer file");
    put("z/b.bin", "longer");
    // Has no namesake in z, so its row reports the file as missing there.
    put("c.bin", "alone");
    ASSERT_EQ(run("key Ctrl-Y\n" + right_into_z() +
                      "key Down\nkey Down\nkey Insert\nkey Insert\nkey Insert\nkey Ctrl-F5\n"
                      "snap report\n"
                      "key Enter\nsnap after\n",
                  "/q"),
              0)
        << err_;
    const std::string report = snapshot("report");
    EXPECT_TRUE(has(report, " Compare ")) << report;
    EXPECT_TRUE(has(report, "a.bin: identical")) << report;
    EXPECT_TRUE(has(report, "b.bin: differs at 6 ($6), 0 of 11/6 bytes")) << report;
    EXPECT_TRUE(has(report, "c.bin: not in the other panel")) << report;
    // Only a.bin matches. Untagging it leaves b.bin (11 bytes) plus c.bin (5 bytes), which is the
    // 16 bytes the later snapshot shows.
    EXPECT_TRUE(has(report, "1 of 3 identical.")) << report;
    // The identical one is untagged: two tagged files are left.
    EXPECT_TRUE(has(snapshot("after"), "16 bytes in 2 files")) << snapshot("after");
}

// Splits a file into D64-sized parts with the tool and checks them against split. It then combines
// the parts with the tool and checks the result against cat.
TEST_F(FileToolsSession, SplitLikeSplitAndCombineLikeCat) {
    if (!have_tool("split") || !have_tool("cmp")) {
        GTEST_SKIP() << "split or cmp is missing";
    }
    mkdir((work_ + "/z").c_str(), 0755);
    // 400000 bytes at 168656 per part gives 168656 + 168656 + 62688, so there are exactly three
    // parts and no fourth.
    put("big.bin", bytes_of(400000, 3));
    ASSERT_EQ(run("key Ctrl-Y\n" + right_into_z() +
                      "key Down\nkey Down\nkey Ctrl-F8\nsnap dialog\n"
                      "key Enter\nsnap done\nkey Enter\n",
                  "/q"),
              0)
        << err_;
    EXPECT_TRUE(has(snapshot("dialog"), " Split File ")) << snapshot("dialog");
    // Accepting the dialog with Enter must use this size, because the parts are then checked
    // against split -b 168656.
    EXPECT_TRUE(has(snapshot("dialog"), "D64 (168,656 bytes)"));
    EXPECT_TRUE(has(snapshot("done"), "3 parts written.")) << snapshot("done");
    // -a 3 with --numeric-suffixes=1 names the reference parts .001, .002 and .003, the same names
    // the tool uses in z.
    shell("cd '" + work_ +
          "' && mkdir o && split -b 168656 -a 3 --numeric-suffixes=1 big.bin o/big.bin.");
    for (const char* part : {"big.bin.001", "big.bin.002", "big.bin.003"}) {
        EXPECT_EQ(shell("cd '" + work_ + "' && cmp z/" + part + " o/" + part), "") << part;
        struct stat st {};
        ASSERT_EQ(::stat((work_ + "/z/" + part).c_str(), &st), 0);
        // Each part is expected with mode 0644 exactly.
        EXPECT_EQ(st.st_mode & 0777, 0644u);
    }
    EXPECT_FALSE(exists("z/big.bin.004"));
    // The parts tagged in the right panel, combined into the left panel's directory.
    shell("rm -f '" + work_ + "/big.bin'");
    // The original big.bin was removed first, so the big.bin checked afterwards can only be the
    // one the combine step wrote. Home and Down put the right panel's cursor on the first part
    // before the three tags.
    ASSERT_EQ(
        run("key Ctrl-Y\n" + right_into_z() +
                "key Tab\nkey Home\nkey Down\nkey Insert\nkey Insert\nkey Insert\nkey Ctrl-F7\n"
                "snap name\nkey Enter\nsnap done\nkey Enter\n",
            "/q"),
        0)
        << err_;
    EXPECT_TRUE(has(snapshot("name"), " Combine Files ")) << snapshot("name");
    EXPECT_TRUE(has(snapshot("name"), "big.bin")) << snapshot("name");
    EXPECT_TRUE(has(snapshot("done"), "3 files combined.")) << snapshot("done");
    // Builds the reference from split's own parts, so the combined file is checked against cat of
    // them.
    shell("cd '" + work_ + "' && cat o/big.bin.001 o/big.bin.002 o/big.bin.003 > o/cat.bin");
    EXPECT_EQ(shell("cd '" + work_ + "' && cmp big.bin o/cat.bin"), "");
}

// Choosing a first part's name as the output must be refused, and that part must stay intact.
TEST_F(FileToolsSession, CombineRefusesToWriteOverAPart) {
    put("p.001", "one");
    put("p.002", "two");
    // The offered name "p" replaced by the first part's own name.
    ASSERT_EQ(run("key Ctrl-Y\nkey Down\nkey Insert\nkey Insert\nkey Ctrl-F7\nkey End\n"
                  "type .001\nkey Enter\nsnap refused\nkey Enter\n",
                  "/q"),
              0)
        << err_;
    EXPECT_TRUE(has(snapshot("refused"), "The combined file can't be one of its parts."))
        << snapshot("refused");
    // The part still holds its first content, so nothing was written to it before the refusal.
    EXPECT_EQ(file("p.001"), "one");
}

TEST_F(FileToolsSession, DecodeWhatUuencodeAndBinhexWrote) {
    // The test is skipped when any of the three tools is missing.
    for (const char* tool : {"uuencode", "binhex", "cmp"}) {
        if (!have_tool(tool)) {
            GTEST_SKIP() << tool << " is missing";
        }
    }
    // z is the target, the right panel, and zz holds the originals the encoders read.
    mkdir((work_ + "/z").c_str(), 0755);
    mkdir((work_ + "/zz").c_str(), 0755);
    std::ofstream(work_ + "/zz/one.prg", std::ios::binary) << bytes_of(3000, 5);
    std::ofstream(work_ + "/zz/two.seq", std::ios::binary) << bytes_of(700, 6);
    std::ofstream(work_ + "/zz/three", std::ios::binary) << bytes_of(12345, 7);
    // a.uu names its output "../../one.prg", a path that climbs out of the target. b.b64 is base64
    // from uuencode -m, and c.hqx comes from binhex. d.uu has a begin line and one data line with
    // no end line, so its decoded output is incomplete.
    shell("cd '" + work_ +
          "/zz' && uuencode one.prg ../../one.prg > ../a.uu && "
          "uuencode -m two.seq -two.seq > ../b.b64 && binhex -d three > ../c.hqx && "
          "printf 'begin 644 cut.prg\\n#86)C\\n' > ../d.uu");
    // Listed: z, zz, then a.uu b.b64 c.hqx d.uu; the four files tagged.
    ASSERT_EQ(run("key Ctrl-Y\n" + right_into_z() +
                      "key Down\nkey Down\nkey Down\nkey Insert\nkey Insert\nkey Insert\n"
                      "key Insert\nkey Alt-F10\nsnap dialog\nkey Enter\nsnap damaged\n"
                      "key N\nsnap done\nkey Enter\n",
                  "/q"),
              0)
        << err_;
    // The dialog offers to save a resource fork, the part of a file that BinHex can carry.
    EXPECT_TRUE(has(snapshot("dialog"), "Save resource fork")) << snapshot("dialog");
    // Answering N to this prompt is why cut.prg is absent later and only three files count as
    // decoded.
    EXPECT_TRUE(has(snapshot("damaged"), "The decoded file \"cut.prg\" is damaged. Keep it?"))
        << snapshot("damaged");
    EXPECT_TRUE(has(snapshot("done"), "3 files decoded.")) << snapshot("done");
    // cmp prints nothing for identical files, so each decoded file must match the original byte
    // for byte.
    EXPECT_EQ(shell("cd '" + work_ + "' && cmp z/one.prg zz/one.prg"), "");
    EXPECT_EQ(shell("cd '" + work_ + "' && cmp z/two.seq zz/two.seq"), "");
    EXPECT_EQ(shell("cd '" + work_ + "' && cmp z/three zz/three"), "");
    EXPECT_FALSE(exists("z/cut.prg"));
    // Nothing written outside the target.
    EXPECT_FALSE(exists("one.prg"));
    // Both "one.prg" and "../one.prg" are checked relative to work_. The second is where
    // "../../one.prg", resolved from z, would land, which is outside the work tree.
    EXPECT_FALSE(exists("../one.prg"));
}

}  // namespace

namespace {

// Names of the tagged rows of the left panel in a snapshot (the tag shows
// as the row's colour, which the text does not keep): the summary line says
// how many; the test compares counts and the file names grep gives.
class FileToolsOracle : public FileToolsSession {};

// The search counts must match the number of files grep -l lists, first ignoring case and then
// matching case exactly.
TEST_F(FileToolsOracle, StringSearchFindsWhatGrepFinds) {
    if (!have_tool("grep")) {
        GTEST_SKIP() << "grep is missing";
    }
    // The word spans the 16 KiB read buffer's end in big.bin.
    std::string big(40000, 'x');
    // Writes "Needle" at offsets 16381 to 16386. "Nee" ends at byte 16383 and "dle" starts at
    // 16384, so a search that misses matches across the buffer edge finds nothing in big.bin.
    big.replace(16384 - 3, 6, "Needle");
    put("big.bin", big);
    put("lower.txt", "a needle in here");
    put("none.txt", "nothing");
    put("upper.txt", "NEEDLE");
    // grep -l prints each matching file name on its own line, so counting newlines gives the
    // number of files. -F matches a fixed string and -i ignores case. With "iF" the count is 3
    // (big, lower, upper); with "F" it is 1 (big only).
    const auto count_of = [this](const std::string& flags) {
        const std::string out = shell("cd '" + work_ + "' && grep -l" + flags +
                                      " Needle big.bin lower.txt none.txt upper.txt");
        return static_cast<int>(std::count(out.begin(), out.end(), '\n'));
    };
    // The first search tags its hits. The second search, over those three files, turns on case
    // matching before Enter.
    ASSERT_EQ(run("key Ctrl-Y\nkey Ctrl-F9\nsnap dialog\ntype Needle\nkey Enter\nsnap any_case\n"
                  "key Enter\nkey Ctrl-F9\nkey Tab\nkey Space\nkey Enter\nsnap exact\nkey Enter\n"
                  "snap after\n",
                  "/q"),
              0)
        << err_;
    EXPECT_TRUE(has(snapshot("dialog"), " String Search ")) << snapshot("dialog");
    EXPECT_TRUE(has(snapshot("dialog"), "HEX string"));
    EXPECT_TRUE(
        has(snapshot("any_case"), "Found in " + std::to_string(count_of("iF")) + " of 4 files."))
        << snapshot("any_case");
    // The second run searches the tagged hits only, now case sensitive.
    EXPECT_TRUE(
        has(snapshot("exact"), "Found in " + std::to_string(count_of("F")) + " of 3 files."))
        << snapshot("exact");
    // Only big.bin, 40000 bytes, stays tagged after the case-sensitive search.
    EXPECT_TRUE(has(snapshot("after"), "40,000 bytes in 1 file")) << snapshot("after");
}

TEST_F(FileToolsOracle, StringSearchHexPatternRules) {
    // The bytes 01 02 A9 00, so "A9 00" matches at offset 2.
    put("a.bin", std::string("\x01\x02\xA9\x00", 4));
    // "4G" fails on the G. After deleting it, "A9 0" leaves a one-digit group. Appending "0" gives
    // "A9 00", which is valid and found.
    ASSERT_EQ(
        run("key Ctrl-Y\nkey Ctrl-F9\ntype 4G\nkey Tab\nkey Tab\nkey Space\nkey Enter\n"
            "snap illegal\nkey Enter\nkey End\nkey Backspace\nkey Backspace\ntype A9 0\n"
            "key Enter\nsnap odd\nkey Enter\nkey End\ntype 0\nkey Enter\nsnap found\nkey Enter\n",
            "/q"),
        0)
        << err_;
    EXPECT_TRUE(has(snapshot("illegal"), "Input HEX search string contains illegal characters!"))
        << snapshot("illegal");
    EXPECT_TRUE(has(snapshot("odd"), "HEX characters in groups of two!")) << snapshot("odd");
    EXPECT_TRUE(has(snapshot("found"), "Found in 1 of 1 files.")) << snapshot("found");
}

TEST_F(FileToolsOracle, PrintHexDumpThroughAFakeLprAndToAFile) {
    if (!have_tool("hexdump")) {
        GTEST_SKIP() << "hexdump is missing";
    }
    put("data.bin", bytes_of(1000, 9));
    // A fake lpr first in PATH copies what it receives on stdin into root_/printed, so the printed
    // text can be compared.
    mkdir((root_ + "/bin").c_str(), 0755);
    std::ofstream(root_ + "/bin/lpr") << "#!/bin/sh\ncat > '" + root_ + "/printed'\n";
    chmod((root_ + "/bin/lpr").c_str(), 0755);
    const std::string path = "PATH='" + root_ + "/bin':\"$PATH\"";
    // Hex dump to the printer; then text with page headers to a file.
    const std::string script =
        "key Ctrl-Y\nkey Down\nkey Ctrl-F3\nkey Right\nkey Space\nsnap dialog\nkey Enter\n"
        "key Ctrl-F3\nkey Left\nkey Space\nkey Tab\nkey Space\nkey Tab\nkey Right\nkey Space\n"
        "key Enter\nsnap after\n";
    std::ofstream(dir_ + "/script") << script;
    // Runs the program directly rather than through run() so the PATH override reaches it. TZ is
    // fixed and all output is dropped, so only the exit status and snapshots are checked.
    const std::string line = "cd '" + work_ + "' && " + path + " TZ=UTC VELLUM='" + dir_ +
                             "/home' VELLUM_SCRIPT='" + dir_ + "/script' VELLUM_SNAPSHOT='" + dir_ +
                             "/snap' VELLUM_TIME=2026-12-12T10:30:00 '" VELLUM_BIN_DIR
                             "/vellum' /q > /dev/null 2>&1";
    ASSERT_EQ(std::system(line.c_str()), 0);
    EXPECT_TRUE(has(snapshot("dialog"), "Printer (lpr)")) << snapshot("dialog");
    // -v prints repeated lines instead of squeezing them to "*", and the tool's printed dump must
    // match it exactly.
    const std::string expected = shell("hexdump -v -C '" + work_ + "/data.bin'");
    EXPECT_EQ(read_file(root_ + "/printed"), expected);
    const std::string prn = file("data.bin.prn");
    // The header "data.bin" plus four spaces, "Page 1" and two newlines is 8 + 4 + 6 + 2 = 20
    // characters, which is why the body starts at substr(20).
    EXPECT_EQ(prn.rfind("data.bin    Page 1\n\n", 0), 0u) << prn.substr(0, 40);
    // After the header comes the file's bytes unchanged, then one newline.
    EXPECT_EQ(prn.substr(20), file("data.bin") + "\n");
}

// Printing from the viewer must print the viewed file and not the panel's tagged files.
TEST_F(FileToolsOracle, PrintFromTheViewerPrintsTheViewedFileOnly) {
    put("a.txt", "the viewed file\n");
    put("b.txt", "the tagged file\n");
    mkdir((root_ + "/bin").c_str(), 0755);
    std::ofstream(root_ + "/bin/lpr") << "#!/bin/sh\ncat > '" + root_ + "/printed'\n";
    chmod((root_ + "/bin/lpr").c_str(), 0755);
    // b.txt tagged, the cursor back on a.txt, F3 views it, Alt-F3 prints.
    std::ofstream(dir_ + "/script") << "key Ctrl-Y\nkey Down\nkey Down\nkey Insert\nkey Up\n"
                                       "key F3\nkey Alt-F3\nsnap dialog\nkey Enter\nsnap after\n";
    const std::string line = "cd '" + work_ + "' && PATH='" + root_ + "/bin':\"$PATH\" VELLUM='" +
                             dir_ + "/home' VELLUM_SCRIPT='" + dir_ + "/script' VELLUM_SNAPSHOT='" +
                             dir_ + "/snap' '" VELLUM_BIN_DIR "/vellum' /q > /dev/null 2>&1";
    ASSERT_EQ(std::system(line.c_str()), 0);
    // The print dialog must name the viewed file.
    EXPECT_TRUE(has(snapshot("dialog"), "a.txt")) << snapshot("dialog");
    const std::string printed = read_file(root_ + "/printed");
    EXPECT_NE(printed.find("the viewed file"), std::string::npos) << printed;
    EXPECT_EQ(printed.find("the tagged file"), std::string::npos) << printed;
}

TEST_F(FileToolsOracle, PrintCommandThatFails) {
    put("t.txt", "text\n");
    mkdir((root_ + "/bin").c_str(), 0755);
    // This lpr reads all its input and then exits with status 4.
    std::ofstream(root_ + "/bin/lpr") << "#!/bin/sh\ncat > /dev/null\nexit 4\n";
    chmod((root_ + "/bin/lpr").c_str(), 0755);
    std::ofstream(dir_ + "/script")
        << "key Ctrl-Y\nkey Down\nkey Ctrl-F3\nkey Enter\nsnap failed\n";
    const std::string line = "cd '" + work_ + "' && PATH='" + root_ + "/bin':\"$PATH\" VELLUM='" +
                             dir_ + "/home' VELLUM_SCRIPT='" + dir_ + "/script' VELLUM_SNAPSHOT='" +
                             dir_ + "/snap' '" VELLUM_BIN_DIR "/vellum' /q > /dev/null 2>&1";
    // The session itself still ends with status 0; the failure shows only in the message, which
    // carries the exit code.
    ASSERT_EQ(std::system(line.c_str()), 0);
    EXPECT_TRUE(has(snapshot("failed"), "The print command failed (exit 4)."))
        << snapshot("failed");
}

}  // namespace

namespace {

class CleanWavSession : public FileToolsSession {};

TEST_F(CleanWavSession, NoisySquareOfSoxBecomesHundredPulses) {
    if (!have_tool("sox")) {
        GTEST_SKIP() << "sox is missing";
    }
    // Each case either builds in.wav with sox commands or writes the raw bytes, and it states
    // whether a cleaned file should result.
    struct Case {
        const char* what;
        std::string make;  // writes in.wav in the work directory; empty: written below
        std::string raw;   // the file's bytes when `make` is empty
        bool cleaned;
    };
    // A 2 kHz square of 0.05 s with noise and a DC offset, in several encodings.
    const std::string square =
        "sox -n -r 44100 -b 16 sq.wav synth 0.05 square 2000 vol 0.7 && "
        "sox -n -r 44100 -b 16 no.wav synth 0.05 whitenoise vol 0.05 && "
        "sox -m sq.wav no.wav mixed.wav dcshift 0.1 && rm sq.wav no.wav && ";
    // 0.05 s at 44100 Hz is 2205 samples, and 2000 Hz over 0.05 s is 100 periods, which is the
    // "2205 samples, 100 pulses" expected for every encoding. The broken header and the empty file
    // must both be rejected.
    const std::vector<Case> cases = {
        {"16-bit", square + "mv mixed.wav in.wav", "", true},
        {"24-bit", square + "sox mixed.wav -b 24 in.wav && rm mixed.wav", "", true},
        {"float", square + "sox mixed.wav -e floating-point -b 32 in.wav && rm mixed.wav", "",
         true},
        {"stereo", square + "sox mixed.wav -c 2 in.wav && rm mixed.wav", "", true},
        {"broken", "", "RIFF\x10\x00\x00\x00WAVEfmt junk", false},
        {"empty", "", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the work directory so one case's in_clean.wav cannot satisfy the next.
        shell("rm -f '" + work_ + "'/*");
        if (c.make.empty()) {
            put("in.wav", c.raw);
        } else {
            shell("cd '" + work_ + "' && " + c.make);
        }
        ASSERT_EQ(run("key Ctrl-Y\nkey Down\nkey Ctrl-F11\nsnap dialog\nkey Enter\nsnap done\n"
                      "key Enter\n",
                      "/q"),
                  0)
            << err_;
        if (!c.cleaned) {
            EXPECT_TRUE(has(snapshot("dialog"), "This is not a WAV file VELLUM can read."))
                << snapshot("dialog");
            // A rejected input must leave no output file behind.
            EXPECT_FALSE(exists("in_clean.wav"));
            continue;
        }
        EXPECT_TRUE(has(snapshot("dialog"), "Threshold (% of peak)")) << snapshot("dialog");
        EXPECT_TRUE(has(snapshot("done"), "2205 samples, 100 pulses.")) << snapshot("done");
        const std::string info = shell("sox --i '" + work_ + "/in_clean.wav'");
        EXPECT_TRUE(has(info, "Channels       : 1")) << info;
        EXPECT_TRUE(has(info, "Sample Rate    : 44100")) << info;
        EXPECT_TRUE(has(info, "Precision      : 8-bit")) << info;
        // Two sample values only (the pad byte after an odd count is no sample).
        const std::string wav = file("in_clean.wav");
        // The samples are read after a 44-byte header, one byte each, as the 8-bit mono format
        // checked above implies.
        ASSERT_GE(wav.size(), 44u + 2205u);
        int low = 0;
        int high = 0;
        // 8-bit WAV samples are unsigned, so 0x00 and 0xFF are the two extremes of the cleaned
        // square.
        for (std::size_t i = 44; i < 44 + 2205; ++i) {
            low += wav[i] == '\x00' ? 1 : 0;
            high += wav[i] == '\xFF' ? 1 : 0;
        }
        EXPECT_EQ(low + high, 2205);
        // More than 900 of each value out of 2205 means both halves of the square survive, not
        // just one level.
        EXPECT_GT(low, 900);
        EXPECT_GT(high, 900);
    }
}

TEST_F(CleanWavSession, InsideAnImageOnlyTheDosBox) {
    // An empty D64: the cursor on its ".." row inside it.
    std::string d64(174848, '\0');
    put("e.d64", d64);
    ASSERT_EQ(run("key Ctrl-Y\nkey Down\nkey Enter\nkey Ctrl-F11\nsnap box\nkey Enter\n", "/q"), 0)
        << err_;
    EXPECT_TRUE(has(snapshot("box"), "Clean WAV can only work on DOS binary files!"))
        << snapshot("box");
}

}  // namespace

namespace {

class CheckDosSession : public FileToolsSession {};

TEST_F(CheckDosSession, KindsNamesAndTheExtensionsFixed) {
    // The file starts with a header the report names PC64 while the extension is .prg, so the fix
    // step renames it to .p00.
    put("game.prg", std::string("C64File\0PROG", 12) + std::string(14, '\0') + "\x01\x08");
    put("Readme.txt", "x");
    // Two names that differ only in case; each must be reported against the other.
    put("README.TXT", "y");
    put("empty.d64", "");
    put("small.d64", "abc");
    put("ok.d64", std::string(174848, '\0'));
    // One byte over the standard D64 size, which gives "non-standard size" rather than "not
    // valid".
    put("odd.d64", std::string(174849, '\0'));
    put("tape.t64", "not a tape");
    put("bad?.txt", "z");
    put("dot.", "d");
    ASSERT_EQ(run("key Ctrl-Y\nkey Alt-F12\nsnap report\nkey Enter\nsnap fix\nkey Y\nsnap done\n"
                  "key Enter\n",
                  "/q", "vellum", "", "80x40"),
              0)
        << err_;
    const std::string report = snapshot("report");
    for (const char* line :
         {"bad?.txt: OK", "FAT refuses it: the character ? in the name", "dot.: OK",
          "FAT refuses it: the name ends with a dot", "empty.d64: empty",
          "game.prg: contents are PC64, extension .prg", "ok.d64 (D64): OK",
          "odd.d64 (D64): non-standard size", "differs only by case from README.TXT",
          "differs only by case from Readme.txt", "small.d64 (D64): not a valid .d64 file",
          "tape.t64 (T64): not a valid .t64 file", "10 files checked."}) {
        EXPECT_TRUE(has(report, line)) << line << "\n" << report;
    }
    EXPECT_TRUE(has(snapshot("fix"), " Fix Extensions ")) << snapshot("fix");
    EXPECT_TRUE(has(snapshot("fix"), "game.prg -> game.p00")) << snapshot("fix");
    EXPECT_TRUE(has(snapshot("done"), "1 file renamed.")) << snapshot("done");
    EXPECT_TRUE(exists("game.p00"));
    EXPECT_FALSE(exists("game.prg"));
    // The invalid image is reported but neither renamed nor removed by the fix.
    EXPECT_TRUE(exists("small.d64"));
}

}  // namespace

namespace {

class FindFileSession : public FileToolsSession {};

TEST_F(FindFileSession, FoundLikeFindAndThePanelPutOnTheHit) {
    if (!have_tool("find") || !have_tool("cc1541")) {
        GTEST_SKIP() << "find or cc1541 is missing";
    }
    for (const char* dir : {"a", "a/deep", "b"}) {
        mkdir((work_ + "/" + dir).c_str(), 0755);
    }
    // "*.prg" ignoring case matches one.prg, TWO.PRG and three.prg, but not four.seq or x.txt.
    for (const char* name : {"one.prg", "a/TWO.PRG", "a/deep/three.prg", "b/four.seq", "b/x.txt"}) {
        put(name, "data");
    }
    // A link loop, a link to a file, a FIFO and an unreadable directory.
    symlink("..", (work_ + "/a/deep/up").c_str());
    symlink("../one.prg", (work_ + "/b/link.prg").c_str());
    // The FIFO and the link to a file both match "*.prg" by name, and both must appear in the
    // list.
    mkfifo((work_ + "/b/pipe.prg").c_str(), 0644);
    mkdir((work_ + "/closed").c_str(), 0755);
    put("closed/hidden.prg", "x");
    // With mode 0, a non-root user cannot list hidden.prg, so find's count and the tool's list
    // both leave it out.
    chmod((work_ + "/closed").c_str(), 0);
    shell("cd '" + work_ +
          "' && echo data > in.prg && cc1541 -q -n disk -f game -w in.prg g.d64 && rm in.prg");
    // find's errors about the closed directory are dropped, and only the count of matching paths
    // is kept.
    const std::string found =
        shell("cd '" + work_ + "' && find . -iname '*.prg' 2>/dev/null | wc -l");
    // find also lists what the closed directory hides when run as root.
    const bool root = ::geteuid() == 0;
    // End selects the last found row, and Enter moves the active panel to that row's directory.
    ASSERT_EQ(run("key Ctrl-Y\nkey Alt-F7\nsnap dialog\ntype *.prg\nkey Enter\nsnap list\n"
                  "key End\nkey Enter\nsnap hit\n",
                  "/q", "vellum", "", "80x40"),
              0)
        << err_;
    // Restores access so the directory can be removed afterwards.
    chmod((work_ + "/closed").c_str(), 0755);
    EXPECT_TRUE(has(snapshot("dialog"), " Find File ")) << snapshot("dialog");
    EXPECT_TRUE(has(snapshot("dialog"), "Look inside disk images"));
    const std::string list = snapshot("list");
    EXPECT_TRUE(has(list, " Found Files ")) << list;
    int rows = 0;
    // Each found path contains "/w/", while the panel titles have "/w" with no slash after it, so
    // this counts list rows only.
    for (std::size_t at = list.find("/w/"); at != std::string::npos;
         at = list.find("/w/", at + 1)) {
        ++rows;
    }
    // The list shows the found paths; the panel titles hold "/w" without a slash after it.
    EXPECT_EQ(rows, std::stoi(found)) << list;
    for (const char* name :
         {"/w/one.prg", "/w/a/TWO.PRG", "/w/a/deep/three.prg", "/w/b/link.prg", "/w/b/pipe.prg"}) {
        EXPECT_TRUE(has(list, name)) << name << "\n" << list;
    }
    EXPECT_EQ(has(list, "hidden.prg"), root) << list;
    // The last one chosen: the active panel lists its directory with the cursor on it.
    const std::string hit = snapshot("hit");
    // (the closed directory's file comes last when it can be read)
    EXPECT_TRUE(has(hit, root ? "/tmp/ve-XXXXXX/w/closed " : "/tmp/ve-XXXXXX/w/b ")) << hit;
    // Inside images: the file in g.d64 found and opened.
    ASSERT_EQ(run("key Ctrl-Y\nkey Alt-F7\ntype game\nkey Tab\nkey Tab\nkey Space\nkey Enter\n"
                  "snap list\nkey Enter\nsnap hit\n",
                  "/q", "vellum", "", "80x40"),
              0)
        << err_;
    EXPECT_TRUE(has(snapshot("list"), "g.d64 : GAME")) << snapshot("list");
    // The opened image shows its header, named "disk" by cc1541 -n, as a quoted upper-case name.
    EXPECT_TRUE(has(snapshot("hit"), "\"DISK")) << snapshot("hit");
}

}  // namespace
