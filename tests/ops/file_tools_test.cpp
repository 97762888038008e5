// The file tools without a screen: names from files, compare, split and
// combine with their refusals, the WAV squarer, the hex dump lines, the DOS
// file verdicts and the find walk's guards.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "files/buffered_file.h"
#include "formats/image_io.h"
#include "formats/prompter.h"
#include "ops/check_dos_files.h"
#include "ops/clean_wav.h"
#include "ops/compare_files.h"
#include "ops/find_files.h"
#include "ops/print_files.h"
#include "ops/split_combine.h"
#include "ops/tool_output.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace vellum::ops;
using vellum::formats::MemoryImage;
using vellum::testing::read_file;
using vellum::testing::TempDir;
using Bytes = std::vector<std::uint8_t>;

// Makes size bytes where byte i is i*3 + i/256 cut to 8 bits: i=1 gives 3, and i=256 gives 769,
// which is 1. The i/256 term shifts each 256-byte block by one from the block before, so a part or
// buffer that is off by a whole 256 bytes does not match.
Bytes counting(std::size_t size) {
    Bytes b(size);
    for (std::size_t i = 0; i < size; ++i) {
        b[i] = static_cast<std::uint8_t>(i * 3 + i / 256);
    }
    return b;
}

// A prompter that keeps what it is shown and asked, so a test can check the questions after a
// call. Every overwrite question gets back whatever answer holds.
class Recorder final : public vellum::formats::QuietOf<vellum::formats::Prompter> {
  public:
    // Only the lines are kept and the title is dropped; all messages run together in one list.
    void message(std::string_view, const std::vector<std::string>& lines) override {
        messages.insert(messages.end(), lines.begin(), lines.end());
    }
    vellum::formats::OverwriteAnswer ask_file_exists(std::string_view name) override {
        asked.emplace_back(name);
        return answer;
    }
    std::vector<std::string> messages;
    std::vector<std::string> asked;
    // Cancel by default: a split that meets an existing part stops unless a test sets another
    // answer.
    vellum::formats::OverwriteAnswer answer = vellum::formats::OverwriteAnswer::kCancel;
};

// The expected name is the last part after either kind of slash, with leading dashes and tabs
// dropped. Whatever ends up empty, ".", ".." or "-" becomes "decoded", and a trailing space stays.
TEST(FileToolNames, NamesTakenFromFiles) {
    const std::pair<const char*, const char*> cases[] = {
        {"game.prg", "game.prg"},
        {"../x", "x"},
        {"/etc/passwd", "passwd"},
        {"a\\b\\c.txt", "c.txt"},
        {"", "decoded"},
        {".", "decoded"},
        {"..", "decoded"},
        {"dir/", "decoded"},
        {"--rf", "rf"},
        {"-", "decoded"},
        {"tab\there", "tabhere"},
        {"name ", "name "},
    };
    for (const auto& [in, out] : cases) {
        EXPECT_EQ(name_from_file(in), out) << in;
    }
}

TEST(FileToolCompare, FirstDifferenceAndCount) {
    struct Case {
        const char* what;
        Bytes a;
        Bytes b;
        bool identical;
        std::uint64_t first;
        std::uint64_t differing;
    };
    // 200000 bytes with one bit flipped at 70000 and one at 150000. The first difference must be
    // 70000, and the count must carry on past that flip to reach 2.
    Bytes big = counting(200000);
    Bytes changed = big;
    changed[70000] ^= 1;
    changed[150000] ^= 1;
    // These cases fix the rules for unequal sizes. {1,2,3} against {1,2} is not identical, its
    // first difference is 2 (the shorter size) and its count is 0, so differing counts only
    // offsets both files have. An empty file against one byte gives first 0 and count 0.
    const std::vector<Case> cases = {
        {"same", big, big, true, 0, 0},
        {"two bytes across buffers", big, changed, false, 70000, 2},
        {"prefix", Bytes{1, 2, 3}, Bytes{1, 2}, false, 2, 0},
        {"both empty", {}, {}, true, 0, 0},
        {"one empty", {}, Bytes{9}, false, 0, 0},
        {"all differ", Bytes{1, 2}, Bytes{3, 4}, false, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MemoryImage a(c.a, false);
        MemoryImage b(c.b, false);
        const CompareResult r = compare_images(a, b);
        EXPECT_EQ(r.identical, c.identical);
        EXPECT_EQ(r.size_a, c.a.size());
        EXPECT_EQ(r.size_b, c.b.size());
        // first_difference is only checked when the files differ.
        if (!c.identical) {
            EXPECT_EQ(r.first_difference, c.first);
        }
        EXPECT_EQ(r.differing, c.differing);
    }
    MemoryImage a(big, false);
    MemoryImage b(changed, false);
    // A progress callback that returns true stops the compare, and the result then says cancelled.
    EXPECT_TRUE(compare_images(a, b, [](std::uint64_t, std::uint64_t) { return true; }).cancelled);
}

TEST(FileToolSplit, PartsAndTheirLimits) {
    TempDir dir;
    Recorder prompter;
    const Bytes data = counting(1000);
    MemoryImage source(data, false);
    SplitRequest request;
    request.directory = dir.path();
    request.base = "f.bin";
    request.part_size = 300;
    // 1000 bytes in 300-byte parts gives 300, 300, 300 and 100, so count is 4 and the last part,
    // f.bin.004, holds 100 bytes. Joined in order, the parts give the source back.
    ToolOutcome outcome = split_file(source, request, prompter);
    EXPECT_EQ(outcome.end, ToolEnd::kDone);
    EXPECT_EQ(outcome.count, 4);
    std::string joined;
    for (int n = 1; n <= 4; ++n) {
        joined += read_file(dir / part_name("f.bin", n));
    }
    EXPECT_EQ(joined, std::string(data.begin(), data.end()));
    EXPECT_EQ(read_file(dir / "f.bin.004").size(), 100u);
    // More than 999 parts: refused, nothing written.
    request.base = "g.bin";
    // A part size of 1 would need 1000 parts, one more than the 999 that a three-digit suffix
    // allows, so the split is refused before any part is made.
    request.part_size = 1;
    outcome = split_file(source, request, prompter);
    EXPECT_EQ(outcome.end, ToolEnd::kRefused);
    EXPECT_FALSE(std::ifstream(dir / "g.bin.001").good());
    // An existing part and Cancel at the question: none of the parts is written.
    request.base = "f.bin";
    // 500-byte parts would write f.bin.001 again. The Recorder answers Cancel, so the split asks
    // once, for that first name only, and the old 300-byte part stays.
    request.part_size = 500;
    outcome = split_file(source, request, prompter);
    EXPECT_EQ(outcome.end, ToolEnd::kCancelled);
    EXPECT_EQ(read_file(dir / "f.bin.001").size(), 300u);
    EXPECT_EQ(prompter.asked, std::vector<std::string>{"f.bin.001"});
    // A part that is the source itself is refused.
    std::ofstream(dir / "h.001") << "x";
    request.base = "h";
    // sources names h.001, the first part this split would make, so the split is refused and the
    // one-byte file keeps its x.
    request.sources = {dir / "h.001"};
    outcome = split_file(source, request, prompter);
    EXPECT_EQ(outcome.end, ToolEnd::kRefused);
    EXPECT_EQ(read_file(dir / "h.001"), "x");
}

TEST(FileToolSplit, AFailedWriteLeavesNoPart) {
    TempDir dir;
    Recorder prompter;
    MemoryImage source(counting(1000), false);
    SplitRequest request;
    // The second part cannot be made: the first one must not stay either.
    request.directory = dir.path();
    request.base = "p";
    request.part_size = 400;
    // p.002 is made a directory, so the second of the three parts (400, 400, 200) cannot be
    // written. With Yes as the answer, the split gets past the overwrite question to the write
    // itself. Neither p.001 nor p.003 may be left afterwards.
    mkdir((dir / "p.002").c_str(), 0755);
    prompter.answer = vellum::formats::OverwriteAnswer::kYes;
    const ToolOutcome outcome = split_file(source, request, prompter);
    EXPECT_EQ(outcome.end, ToolEnd::kFailed);
    EXPECT_NE(outcome.error, 0);
    EXPECT_FALSE(std::ifstream(dir / "p.001").good());
    EXPECT_FALSE(std::ifstream(dir / "p.003").good());
    // A directory that is not there.
    request.directory = dir / "missing";
    EXPECT_EQ(split_file(source, request, prompter).end, ToolEnd::kFailed);
}

TEST(FileToolCombine, InOrderAndNeverOverAPart) {
    TempDir dir;
    Recorder prompter;
    MemoryImage one(Bytes{'a', 'b'}, false);
    MemoryImage two(Bytes{}, false);
    MemoryImage three(Bytes{'c'}, false);
    std::vector<vellum::formats::ImageIo*> sources = {&one, &two, &three};
    std::vector<std::string> paths = {dir / "one", dir / "two", dir / "three"};
    // The empty middle source still counts, so count is 3 and the output is "abc".
    ToolOutcome outcome = combine_files(sources, dir / "all", paths, prompter);
    EXPECT_EQ(outcome.end, ToolEnd::kDone);
    EXPECT_EQ(outcome.count, 3);
    EXPECT_EQ(read_file(dir / "all"), "abc");
    // The output path is the second source's own path, so combining is refused.
    outcome = combine_files(sources, dir / "two", paths, prompter);
    EXPECT_EQ(outcome.end, ToolEnd::kRefused);
    // combined_name drops a numeric ending such as .001. A name without one, or with a suffix that
    // is not all digits like .0a1, gets .all added.
    EXPECT_EQ(combined_name("game.d64.001"), "game.d64");
    EXPECT_EQ(combined_name("game"), "game.all");
    EXPECT_EQ(combined_name("x.0a1"), "x.0a1.all");
}

TEST(FileToolWav, SchmittTriggerPulses) {
    // 10 periods of a square of 20 samples between 0.3 and 0.9 (DC 0.6), with a
    // small ripple that the threshold must ignore.
    std::vector<float> wave;
    // 10 periods of 20 samples each: 10 at 0.9, then 10 at 0.3, each with plus or minus 0.02
    // alternating, 200 samples in all.
    for (int period = 0; period < 10; ++period) {
        for (int i = 0; i < 20; ++i) {
            const float ripple = (i % 2 == 0 ? 0.02f : -0.02f);
            wave.push_back((i < 10 ? 0.9f : 0.3f) + ripple);
        }
    }
    const SquaredWave squared = square_wave(wave, 10, false);
    // One pulse per period and one output byte per input sample. Sample 0 sits in a high half and
    // sample 10 in a low half, so they come out 0xFF and 0x00. Inverting swaps them without
    // changing the pulse count.
    EXPECT_EQ(squared.pulses, 10u);
    EXPECT_EQ(squared.samples.size(), wave.size());
    EXPECT_EQ(squared.samples[0], 0xFF);
    EXPECT_EQ(squared.samples[10], 0x00);
    const SquaredWave inverted = square_wave(wave, 10, true);
    EXPECT_EQ(inverted.samples[0], 0x00);
    EXPECT_EQ(inverted.samples[10], 0xFF);
    EXPECT_EQ(inverted.pulses, 10u);
    // A threshold above the ripple's but the square's half: the ripple alone never flips.
    EXPECT_EQ(square_wave(std::vector<float>(50, 0.5f), 10, false).pulses, 0u);
    // The WAV is a 44-byte header starting with RIFF, then one byte for each of the 200 samples.
    const Bytes file = wav_file_bytes(squared.samples, 8000);
    EXPECT_EQ(std::string(file.begin(), file.begin() + 4), "RIFF");
    EXPECT_EQ(file.size(), 44u + 200u);
    // The name drops a .wav ending, if there is one, and adds _clean.wav.
    EXPECT_EQ(clean_wav_name("tape.wav"), "tape_clean.wav");
    EXPECT_EQ(clean_wav_name("tape"), "tape_clean.wav");
}

TEST(FileToolPrint, HexDumpLines) {
    std::string out;
    const Bytes bytes = {'h', 'e', 'l', 'l', 'o', '\n'};
    // The line is an 8-digit hex offset, the bytes in lowercase hex, padding so the text column
    // lines up, then the bytes as text with the newline shown as a dot. A last line gives the end
    // offset, 6.
    append_hex_dump(out, bytes.data(), bytes.size(), 0, true);
    EXPECT_EQ(out,
              "00000000  68 65 6c 6c 6f 0a                                 |hello.|\n"
              "00000006\n");
    out.clear();
    // No bytes give no output at all, not even the end-offset line.
    append_hex_dump(out, nullptr, 0, 0, true);
    EXPECT_EQ(out, "");
    MemoryImage io(counting(70), false);
    PrintOptions options;
    options.page_headers = true;
    const std::string text = print_text(io, "n", options);
    // rfind at position 0 checks that the text starts with the name and the page-1 header.
    EXPECT_EQ(text.rfind("n    Page 1\n\n", 0), 0u);
    // The failure message carries the exit status it was given.
    EXPECT_EQ(print_failed_text(2),
              "\xF7"
              "CThe print command failed (exit 2).");
}

TEST(FileToolDosCheck, Verdicts) {
    // Two 26-byte heads: the PC64 magic with its NUL and 18 zero bytes, and the 20-character tape
    // magic with 6 zeros. The size is passed apart from the head, so a 100-byte file can show just
    // its first 26 bytes.
    const std::string pc64 = std::string("C64File\0", 8) + std::string(18, '\0');
    const std::string tape = "C64S tape image file" + std::string(6, '\0');
    struct Case {
        const char* name;
        std::string head;
        std::uint64_t size;
        const char* verdict;
        const char* better;
    };
    // With no head, the size decides for a .d64: 174848 is OK, 175000 only non-standard, 100 not
    // valid and 0 empty. Contents of another kind name that kind and give a better name with its
    // extension (.p00 for PC64, .t64 for tape). A missing extension shows as .(none) and gains
    // .t64.
    const std::vector<Case> cases = {
        {"a.d64", "", 174848, "OK", ""},
        {"a.d64", "", 175000, "non-standard size", ""},
        {"a.d64", "", 100, "not a valid .d64 file", ""},
        {"a.d64", "", 0, "empty", ""},
        {"a.prg", pc64, 100, "contents are PC64, extension .prg", "a.p00"},
        {"a.d64", tape, 100, "contents are T64, extension .d64", "a.t64"},
        {"noext", tape, 100, "contents are T64, extension .(none)", "noext.t64"},
        {"a.txt", "plain", 5, "OK", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.verdict);
        const DosFileCheck check = check_dos_file(
            c.name, std::span(reinterpret_cast<const std::uint8_t*>(c.head.data()), c.head.size()),
            c.size);
        EXPECT_EQ(check.verdict, c.verdict);
        EXPECT_EQ(check.better_name, c.better);
    }
    // An empty string means the name is fine for FAT. A colon, a trailing dot or space, or a
    // control byte each give a problem text.
    EXPECT_EQ(fat_name_problem("ok name.txt"), "");
    EXPECT_NE(fat_name_problem("a:b"), "");
    EXPECT_NE(fat_name_problem("trailing."), "");
    EXPECT_NE(fat_name_problem("trailing "), "");
    EXPECT_NE(fat_name_problem("ctl\x01"), "");
}

TEST(FileToolFind, LoopsLinksAndFifosAreSafe) {
    TempDir dir;
    const std::string root = dir.path();
    // a/loop points to the parent and a/back to the root by absolute path, so following either
    // would walk the tree again. f.prg is a FIFO, and opening one for reading waits until a writer
    // comes.
    mkdir((root + "/a").c_str(), 0755);
    std::ofstream(root + "/a/x.prg") << "x";
    symlink("..", (root + "/a/loop").c_str());
    symlink(root.c_str(), (root + "/a/back").c_str());
    mkfifo((root + "/f.prg").c_str(), 0644);
    vellum::files::FileTable table;
    FindRequest request;
    request.start = root;
    request.matches_host = [](std::string_view name) {
        return name.size() > 4 && name.substr(name.size() - 4) == ".prg";
    };
    request.inside_images = true;
    FindOutcome outcome = find_files(table, request);
    // Exactly two finds: x.prg appears once and not again through either link, and the FIFO is
    // listed as a match with the walk still finishing.
    ASSERT_EQ(outcome.found.size(), 2u);
    // A directory's own files first, then its sub-directories.
    EXPECT_EQ(outcome.found[0].shown, root + "/f.prg");
    EXPECT_EQ(outcome.found[1].shown, root + "/a/x.prg");
    // A limit of 1 stops after one find and sets more.
    request.limit = 1;
    outcome = find_files(table, request);
    EXPECT_EQ(outcome.found.size(), 1u);
    EXPECT_TRUE(outcome.more);
    request.limit = kMaxFoundFiles;
    // Without sub-directories, only the root's f.prg is found.
    request.subdirectories = false;
    outcome = find_files(table, request);
    EXPECT_EQ(outcome.found.size(), 1u);
    // /proc counts as a pseudo file system and the temp directory does not.
    EXPECT_TRUE(is_pseudo_file_system("/proc"));
    EXPECT_FALSE(is_pseudo_file_system(root));
}

}  // namespace
