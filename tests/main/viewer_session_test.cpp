// F3 through vellum in script mode: DOS, Unix and Mac text show the same
// screen, raw rows and F12, go to line, F5 twice, an entry of every container
// kind, and a 2 GB sparse file paged to its end in little memory.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "formats/pc64.h"
#include "formats/zipcode.h"
#include "tests/formats/archive_builders.h"
#include "tests/formats/archive_fixture.h"
#include "tests/formats/disk_fixture.h"
#include "tests/main/session_fixture.h"

namespace {

using vellum::testing::kFixtureTime;
using vellum::testing::set_mtime;
namespace ft = vellum::formats::test;
namespace vf = vellum::formats;
using Bytes = std::vector<std::uint8_t>;

// Copies the string's characters into a byte vector, one char per byte.
Bytes text_of(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

// Session tests of the F3 viewer: each one writes files into the work directory, runs a key script
// and inspects the snapshots.
class ViewerSession : public vellum::testing::SessionTest {
  protected:
    void put(const std::string& name, const Bytes& bytes) {
        std::ofstream(work_ + "/" + name, std::ios::binary)
            << std::string(bytes.begin(), bytes.end());
        // A fixed mtime keeps the dates in the listing the same on every run, so snapshots of
        // different files or runs can be compared directly.
        set_mtime(work_ + "/" + name, kFixtureTime);
    }
    // F3 on the last entry of the work directory, then `keys`.
    std::string view(const std::string& keys) {
        // The key script starts with Ctrl-Y, moves to the last entry with End, views it and takes
        // the "view" snapshot before running `keys`.
        EXPECT_EQ(run("key Ctrl-Y\nkey End\nkey F3\nsnap view\n" + keys + "key Esc\n"), 0) << err_;
        return snapshot("view");
    }
    // The snapshot's text rows (3 to 22) without the scroll bar column.
    static std::string body(const std::string& snap) {
        std::string out;
        for (int r = 3; r <= 22; ++r) {
            const auto cells = vellum::testing::cells_of(row_of(snap, r));
            std::string row;
            // Stopping at cell 79 leaves out the scroll bar column, so only the text area is kept.
            for (std::size_t i = 0; i < cells.size() && i < 79; ++i) {
                row += cells[i];
            }
            // Trailing blanks are trimmed. On an all-blank row find_last_not_of returns npos, and
            // npos + 1 wraps to 0, so the whole row is erased.
            row.erase(row.find_last_not_of(' ') + 1);
            out += row + "\n";
        }
        return out;
    }
    // The largest resident size of the program run by `script`, in kB: the
    // run happens in a child whose own children's figures are its alone.
    long peak_kb(const std::string& script) {
        int pipe_fds[2];
        if (pipe(pipe_fds) != 0) {
            return -1;
        }
        const pid_t pid = fork();
        if (pid == 0) {
            close(pipe_fds[0]);
            run(script);
            rusage usage{};
            getrusage(RUSAGE_CHILDREN, &usage);
            // On Linux, ru_maxrss is reported in kilobytes.
            const long kb = usage.ru_maxrss;
            (void)!write(pipe_fds[1], &kb, sizeof kb);
            // _exit ends the child without running the exit handlers and static destructors copied
            // from the test process.
            _exit(0);
        }
        close(pipe_fds[1]);
        long kb = -1;
        if (read(pipe_fds[0], &kb, sizeof kb) != sizeof kb) {
            kb = -1;
        }
        close(pipe_fds[0]);
        int status = 0;
        waitpid(pid, &status, 0);
        return kb;
    }
};

TEST_F(ViewerSession, DosUnixAndMacTextShowTheSameScreen) {
    std::vector<std::string> screens;
    // The same four lines are written with CR LF, LF and CR endings; the three views must be
    // identical.
    for (const std::string eol : {"\r\n", "\n", "\r"}) {
        put("text.txt", text_of("first line" + eol + "\tsecond" + eol + eol + "last" + eol));
        screens.push_back(view(""));
    }
    EXPECT_NE(screens[0].find("View File"), std::string::npos) << screens[0];
    EXPECT_NE(screens[0].find("first line"), std::string::npos) << screens[0];
    EXPECT_NE(screens[0].find("Mode:Text"), std::string::npos) << screens[0];
    EXPECT_EQ(screens[0], screens[1]);
    EXPECT_EQ(screens[1], screens[2]);
}

TEST_F(ViewerSession, BinaryFilesShowRawRowsAndF12Text) {
    // The 0xB0 filler makes the file binary, so it opens in raw mode; 'Z' and the line feed at
    // offset 200 give text mode something to split on.
    Bytes bytes(400, 0xB0);
    bytes[0] = 'Z';
    bytes[200] = '\n';
    put("data.bin", bytes);
    view("key F12\nsnap text\n");
    const std::string raw = snapshot("view");
    const std::string text = snapshot("text");
    EXPECT_NE(raw.find("Mode:Raw"), std::string::npos) << raw;
    // Ceiling of 400 / 79 is 6, because five rows hold only 395 bytes.
    EXPECT_NE(raw.find("1/6"), std::string::npos) << raw;  // 400 bytes in rows of 79
    EXPECT_NE(text.find("Mode:Text"), std::string::npos) << text;
    // 79, 79, then 42 and the line feed; the 199 bytes after it in 79, 79, 41.
    EXPECT_NE(text.find("1/6"), std::string::npos) << text;
    // The third body row is the 42-byte end of the first line: 200 bytes before the line feed give
    // 79, 79 and 42.
    EXPECT_EQ(vellum::testing::cells_of(row_of(body(text), 2)).size(), 42u) << text;
}

TEST_F(ViewerSession, GoToLineAndSearchTwice) {
    std::string text;
    // Every 30th row carries " needle", so the matches are rows 30, 60, 90 and so on.
    for (int i = 1; i <= 200; ++i) {
        text += "row " + std::to_string(i) + (i % 30 == 0 ? " needle" : "") + "\n";
    }
    put("rows.txt", text_of(text));
    // The search types NEEDLE in capitals, yet it finds the lower-case word.
    view(
        "key F9\ntype 120\nkey Enter\nsnap line\nkey Home\nkey F5\ntype NEEDLE\nkey Enter\n"
        "snap first\nkey F5\nsnap second\nkey F9\nsnap preset\nkey Esc\n");
    const std::string line = snapshot("line");
    EXPECT_EQ(row_of(body(line), 0), "row 120 needle") << line;
    EXPECT_NE(line.find("120/200"), std::string::npos) << line;
    // Each match off the screen becomes the top line.
    const std::string first = snapshot("first");
    EXPECT_EQ(row_of(body(first), 0), "row 30 needle") << first;
    const std::string second = snapshot("second");
    EXPECT_EQ(row_of(body(second), 0), "row 60 needle") << second;
    // Go to line is preset with the match's line.
    const std::string preset = snapshot("preset");
    const std::size_t ask = preset.find("Enter line #");
    ASSERT_NE(ask, std::string::npos) << preset;
    // The field is on the line after the prompt. It must show " 60 ", the line number, and not the
    // text "row 60" of the matched line.
    const std::size_t field = preset.find('\n', ask) + 1;
    const std::string field_row = preset.substr(field, preset.find('\n', field) - field);
    EXPECT_NE(field_row.find(" 60 "), std::string::npos) << preset;
    EXPECT_EQ(field_row.find("row 60"), std::string::npos) << preset;
}

// One container of each kind, holding one text member.
struct ContainerCase {
    // A name printed beside failures, and the file name the container is written under.
    const char* label;
    const char* file;
    // Builds the container's bytes around the given member bytes.
    std::function<Bytes(const Bytes& member)> build;
    bool readable;  // false: the kind is refused
};

TEST_F(ViewerSession, F3OnAnEntryOfEveryContainerKind) {
    // The member uses CR LF line ends, and its first line is what each readable case looks for on
    // screen.
    const Bytes member = text_of("HELLO FROM INSIDE\r\nSECOND LINE\r\n");
    const std::vector<ContainerCase> cases = {
        {"D64", "a.d64",
         [](const Bytes& m) {
             ft::DiskBuilder b(vf::kContainerD64);
             b.add_file("TEXT", 0x81, m);
             return b.bytes();
         },
         true},
        {"D81", "a.d81",
         [](const Bytes& m) {
             ft::DiskBuilder b(vf::kContainerD81);
             b.add_file("TEXT", 0x81, m);
             return b.bytes();
         },
         true},
        {"T64", "a.t64",
         [](const Bytes& m) {
             return ft::tape_bytes(1, 1, {{1, 0x82, 0x2020, 0, 0x60, "TEXT"}}, m);
         },
         true},
        {"P00", "a.p00",
         [](const Bytes& m) {
             const auto header = vf::pc64_header("TEXT");
             Bytes b(header.begin(), header.end());
             b.insert(b.end(), m.begin(), m.end());
             return b;
         },
         true},
        {"ARK", "a.ark",
         [](const Bytes& m) {
             return ft::ark_file({{"TEXT", 0x81, m}});
         },
         true},
        {"ARC", "a.arc",
         [](const Bytes& m) {
             ft::ArcMember a{"TEXT"};
             a.method = 2;
             a.data = m;
             return ft::arc_file({a});
         },
         true},
        {"CPK", "a.cpk",
         [](const Bytes& m) {
             return ft::cpk_file({{"TEXT.S", ft::cpk_code(m)}});
         },
         true},
        {"LBR", "a.lbr",
         [](const Bytes& m) {
             return ft::lbr_file({{"TEXT", 'S', m}});
         },
         true},
        {"LHA", "a.lha",
         [](const Bytes& m) {
             ft::LhaMember l;
             l.name = "TEXT";
             l.data = m;
             return ft::lha_file({l});
         },
         false},
    };
    for (const ContainerCase& c : cases) {
        // The directory is emptied before each case, so the container is its only file and End in
        // the listing lands on it.
        std::filesystem::remove_all(work_);
        std::filesystem::create_directories(work_);
        put(c.file, c.build(member));
        // End selects the container, Enter opens it, End selects its last member, and F3 views it.
        ASSERT_EQ(run("key Ctrl-Y\nkey End\nkey Enter\nkey End\nkey F3\nsnap view\nkey Esc\n"), 0)
            << err_;
        const std::string shown = snapshot("view");
        if (c.readable) {
            EXPECT_NE(shown.find("View File"), std::string::npos) << c.label << "\n" << shown;
            EXPECT_NE(shown.find("HELLO FROM INSIDE"), std::string::npos) << c.label << "\n"
                                                                          << shown;
        } else {
            EXPECT_NE(shown.find("Can't extract/convert from this image type!"), std::string::npos)
                << c.label << "\n"
                << shown;
        }
    }
    // A ZipCode disk set, from its first part.
    std::filesystem::remove_all(work_);
    std::filesystem::create_directories(work_);
    ft::DiskBuilder b(vf::kContainerD64);
    b.add_file("TEXT", 0x81, member);
    std::vector<std::vector<std::uint8_t>> parts;
    // The conversion returns 0 on success; the parts are then written as "1!game", "2!game" and so
    // on.
    ASSERT_EQ(vf::image_to_zipcode_parts(b.bytes(), 0, 35, parts), 0);
    for (std::size_t p = 0; p < parts.size(); ++p) {
        put(std::to_string(p + 1) + "!game", parts[p]);
    }
    // Home and Down select the first entry after "..", which the test opens as the disk set.
    ASSERT_EQ(run("key Ctrl-Y\nkey Home\nkey Down\nkey Enter\nkey End\nkey F3\nsnap view\nkey Esc\n"),
              0)
        << err_;
    EXPECT_NE(snapshot("view").find("HELLO FROM INSIDE"), std::string::npos) << snapshots();
}

TEST_F(ViewerSession, SparseTwoGigabytesPagesToItsEndInLittleMemory) {
    // A 4000-byte file gives the baseline peak memory for the same script.
    put("small.bin", Bytes(4000, 0));
    const std::string script = "key Esc\nkey End\nkey F3\nkey End\nsnap end\nkey Esc\n";
    const long small_kb = peak_kb(script);
    const std::string small_end = snapshot("end");
    std::filesystem::remove(work_ + "/small.bin");
    { std::ofstream(work_ + "/sparse.bin"); }
    // resize_file extends the empty file to 2 GiB without writing data, which makes it sparse
    // where the file system supports it.
    std::filesystem::resize_file(work_ + "/sparse.bin", std::uintmax_t{2} << 30);
    const long large_kb = peak_kb(script);
    const std::string end = snapshot("end");
    // The last page: 20 rows of 79 bytes end at the file's end.
    const std::uint64_t rows = ((std::uint64_t{2} << 30) + 78) / 79;
    EXPECT_NE(end.find(std::to_string(rows - 20 + 1) + "/"), std::string::npos) << end;
    EXPECT_NE(end.find("(100%)"), std::string::npos) << end;
    EXPECT_NE(small_end.find("(100%)"), std::string::npos) << small_end;
    // -1 from peak_kb means the measurement failed, so both values must be positive before they
    // are compared.
    ASSERT_GT(small_kb, 0);
    ASSERT_GT(large_kb, 0);
    // The 2 GiB file may add less than 64 MB (64 × 1024 kB) to peak memory, so memory use must not
    // grow with the file's size.
    EXPECT_LT(large_kb - small_kb, 64 * 1024) << small_kb << " kB, then " << large_kb << " kB";
}

}  // namespace
