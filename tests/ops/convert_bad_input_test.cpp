// Damaged sources, refusing destinations and failing writers, in one table:
// each shows its text, leaves nothing half-written or outside the
// destination, keeps every image's BAM in step with its directory and the
// source as it was.
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <set>

#include "convert_recorder.h"
#include "formats/bam.h"
#include "formats/container_type.h"

namespace vellum::ops::test {
namespace {

using formats::test::DiskBuilder;
using formats::test::read_host_file;
using formats::test::write_host_file;

// Every block a file chain or the directory reaches is used, and no other.
void expect_bam_agrees(const std::string& path) {
    // Reads the image as a convert source and its BAM from a memory copy, follows every listed
    // file's block chain, then checks that each block off the directory track is marked used
    // exactly when some chain reached it.
    SCOPED_TRACE(path);
    files::FileTable table;
    ConvertRecorder quiet;
    ConvertSide s;
    ConvertSettings settings;
    ASSERT_EQ(read_container_side(table, path, settings, quiet, s), 0);
    formats::MemoryImage io(read_host_file(path), false);
    formats::read_bam(io, s.image, formats::DiskOptions{});
    std::set<std::pair<int, int>> used;
    // Row 0 is "..", so listing rows start at 1.
    for (std::size_t i = 1; i < s.rows.size(); ++i) {
        const formats::PanelEntry& e = s.rows[i].entry;
        // A file of zero blocks has no chain to follow.
        if (e.size == 0) {
            continue;
        }
        formats::ChainReader chain(io, s.image, {e.track, e.sector});
        // The starting block counts as used even when the chain ends right there.
        used.insert({e.track, e.sector});
        while (!chain.done()) {
            chain.next_block();
            // A block is recorded only when next_block leaves the chain not done, so the step that
            // ends the chain adds nothing.
            if (!chain.done()) {
                used.insert({chain.position().track, chain.position().sector});
            }
        }
    }
    for (int t = 1; t <= s.image.tracks; ++t) {
        // Directory track blocks hold the directory, not file data, so the chain walk cannot
        // account for them.
        if (t == s.image.directory_track) {
            continue;
        }
        for (int sec = 0; sec < s.image.sectors_per_track[t]; ++sec) {
            // A used block has is_block_free equal to 0. A block marked free must appear in no
            // chain, and a block marked used must appear in one.
            EXPECT_EQ(formats::is_block_free(s.image, t, sec) == 0, used.count({t, sec}) == 1)
                << t << "/" << sec;
        }
    }
}

struct Scene {
    std::string source;
    std::string destination;
    std::uint16_t code = kConvertCopy;
    int format = kFormatBin;
    // The adjust hook runs after both sides are read and before settings are copied in. Changes
    // made there hit a listing that is already built.
    std::function<void(ConvertRequest&)> adjust;  // tags, rows
};

struct BadCase {
    const char* name;
    // Builds the files under `root` (src/, dst/, outside/) and says what to run.
    std::function<Scene(const fs::path& root, ConvertRecorder& prompter,
                        std::function<bool()>& write_allowed)>
        build;
    const char* text;  // shown, or "" for no message
    // Files the outcome reports as converted.
    int files_done;
    // Sorted names of the top-level entries in dst/ after the run.
    std::vector<std::string> destination_files;  // what dst/ holds afterwards
    // The case is skipped when running as root.
    bool needs_non_root = false;
};

Bytes image_with(const std::function<void(DiskBuilder&)>& change) {
    // Every such source holds GOOD, 600 bytes, before the change adds its damage.
    DiskBuilder b(formats::kContainerD64);
    b.add_file("GOOD", 0x82, pattern(600, 1));
    change(b);
    return b.bytes();
}

// A file whose second block links as `link` says.
void add_broken(DiskBuilder& b, const char* name, formats::BlockPos link) {
    const formats::BlockPos start = b.add_file(name, 0x82, pattern(600, 2));
    // Bytes 0 and 1 of the starting sector are the track/sector link to the next block.
    auto sector = b.sector(start.track, start.sector);
    sector[0] = link.track;
    sector[1] = link.sector;
}

std::string p(const fs::path& root, const char* rel) {
    return (root / rel).string();
}

Scene scene_of(std::string source, std::string destination) {
    Scene scene;
    scene.source = std::move(source);
    scene.destination = std::move(destination);
    return scene;
}

int k_th_write_fails(int k) {
    // Returns k unchanged. The writer hooks compare a running count with it, so only write number
    // k fails. With k = 3, writes 1 and 2 pass, 3 fails and 4 would pass again.
    return k;
}

const std::vector<BadCase> kCases = {
    {"ChainLoop",
     [](const fs::path& r, ConvertRecorder&, std::function<bool()>&) {
         write_host_file(r / "src/a.d64", image_with([](DiskBuilder& b) {
                             const formats::BlockPos start =
                                 b.add_file("LOOP", 0x82, pattern(600, 2));
                             auto s = b.sector(start.track, start.sector);
                             // The first block links to itself, so reading the file loops back to
                             // its own start.
                             s[0] = start.track;
                             s[1] = start.sector;
                         }));
         return scene_of(p(r, "src/a.d64"), p(r, "dst"));
     },
     "Crosslinked file",
     1,
     {"GOOD"},
     false},
    {"LinkOutsideTheGeometry",
     [](const fs::path& r, ConvertRecorder&, std::function<bool()>&) {
         write_host_file(r / "src/a.d64", image_with([](DiskBuilder& b) {
                             // Track 50 lies outside the image's tracks.
                             add_broken(b, "BAD", {50, 0});
                         }));
         return scene_of(p(r, "src/a.d64"), p(r, "dst"));
     },
     "Illegal track/sector (50/0)!",
     1,
     {"GOOD"},
     false},
    {"StartAtTrackZero",
     [](const fs::path& r, ConvertRecorder&, std::function<bool()>&) {
         write_host_file(r / "src/a.d64", image_with([](DiskBuilder& b) {
                             // A directory entry of three blocks starting at track 0, which no
                             // block uses.
                             b.add_entry("ZERO", 0x82, {0, 0}, 3);
                         }));
         return scene_of(p(r, "src/a.d64"), p(r, "dst"));
     },
     "Illegal starting track (0)!",
     1,
     {"GOOD"},
     false},
    {"StartPastTheTrack",
     [](const fs::path& r, ConvertRecorder&, std::function<bool()>&) {
         write_host_file(r / "src/a.d64", image_with([](DiskBuilder& b) {
                             // Track 1 of a D64 has 21 sectors, so sector 25 cannot exist.
                             b.add_entry("PAST", 0x82, {1, 25}, 3);
                         }));
         return scene_of(p(r, "src/a.d64"), p(r, "dst"));
     },
     "Illegal starting sector (25)!",
     1,
     {"GOOD"},
     false},
    {"TruncatedImage",
     [](const fs::path& r, ConvertRecorder&, std::function<bool()>&) {
         Bytes bytes = image_with([](DiskBuilder& b) {
             // A file far out, past where the image is cut.
             for (int i = 0; i < 500; ++i) {
                 // Takes 500 blocks first, so FAR lands far into the image.
                 b.take_block();
             }
             b.add_file("FAR", 0x82, pattern(2000, 3));
         });
         write_host_file(r / "src/a.d64", bytes);
         Scene scene = scene_of(p(r, "src/a.d64"), p(r, "dst"));
         // The image is cut after the panel listed it.
         scene.adjust = [path = scene.source](ConvertRequest&) {
             // Cutting the file after the side was read leaves FAR in the listing but removes its
             // blocks. The source check is skipped because adjust is set.
             fs::resize_file(path, formats::kD64Size - 60000);
         };
         return scene;
     },
     "Convert failure in file",
     1,
     {"GOOD"},
     false},
    {"DamagedDestinationDirectory",
     [](const fs::path& r, ConvertRecorder&, std::function<bool()>&) {
         write_host_file(r / "src/one.prg", pattern(100, 1));
         DiskBuilder b(formats::kContainerD64);
         // Eight entries fill the first directory sector, so the listing must follow its link.
         for (int i = 0; i < 8; ++i) {
             b.add_file("F" + std::to_string(i), 0x82, pattern(10, i));
         }
         auto first = b.sector(18, 1);
         first[0] = 18;  // a full directory sector that links to itself
         first[1] = 1;
         write_host_file(r / "dst/t.d64", b.bytes());
         return scene_of(p(r, "src"), p(r, "dst/t.d64"));
     },
     "The disk directory is damaged!",
     0,
     {"t.d64"},
     false},
    {"FullDirectory",
     [](const fs::path& r, ConvertRecorder&, std::function<bool()>&) {
         write_host_file(r / "src/one.prg", pattern(100, 1));
         DiskBuilder b(formats::kContainerD64);
         for (int i = 0; i < 144; ++i) {
             // 144 entries fill all 18 directory sectors of a D64.
             b.add_file("F" + std::to_string(i), 0x82, pattern(10, i));
         }
         write_host_file(r / "dst/t.d64", b.bytes());
         return scene_of(p(r, "src"), p(r, "dst/t.d64"));
     },
     "The destination disk directory is totally full!",
     0,
     {"t.d64"},
     false},
    {"DiskFullMidFile",
     [](const fs::path& r, ConvertRecorder&, std::function<bool()>&) {
         write_host_file(r / "src/big.prg", pattern(254 * 10, 1));
         DiskBuilder b(formats::kContainerD64);
         // 660 blocks are taken, leaving 4 of a D64's 664 free. The 10-block source cannot fit.
         b.add_file("FILLER", 0x82, pattern(254 * 660, 2));
         write_host_file(r / "dst/t.d64", b.bytes());
         return scene_of(p(r, "src"), p(r, "dst/t.d64"));
     },
     "CONVERT can't continue! There's not enough",
     0,
     {"t.d64"},
     false},
    {"ReadOnlyImage",
     [](const fs::path& r, ConvertRecorder&, std::function<bool()>&) {
         write_host_file(r / "src/one.prg", pattern(100, 1));
         write_host_file(r / "dst/t.d64", DiskBuilder(formats::kContainerD64).bytes());
         ::chmod((r / "dst/t.d64").c_str(), 0444);
         return scene_of(p(r, "src"), p(r, "dst/t.d64"));
     },
     "Can't open the destination file...",
     0,
     {"t.d64"},
     false},
    {"ReadOnlyDirectory",
     [](const fs::path& r, ConvertRecorder&, std::function<bool()>&) {
         write_host_file(r / "src/a.d64", image_with([](DiskBuilder&) {}));
         ::chmod((r / "dst").c_str(), 0555);
         return scene_of(p(r, "src/a.d64"), p(r, "dst"));
     },
     "the destination drive is write-protected!",
     0,
     {},
     true},
    {"NameTakenByALink",
     [](const fs::path& r, ConvertRecorder& prompter, std::function<bool()>&) {
         write_host_file(r / "src/a.d64", image_with([](DiskBuilder&) {}));
         write_host_file(r / "outside/keep", {7, 7});
         // GOOD in dst/ is a link to a file outside. With overwrite answered Yes, the copy must
         // replace the link without writing through it, so outside/keep stays as it was.
         fs::create_symlink(r / "outside/keep", r / "dst/GOOD");
         prompter.overwrite = {formats::OverwriteAnswer::kYes};
         return scene_of(p(r, "src/a.d64"), p(r, "dst"));
     },
     "",
     1,
     {"GOOD"},
     false},
    {"NameTakenByADirectory",
     [](const fs::path& r, ConvertRecorder& prompter, std::function<bool()>&) {
         write_host_file(r / "src/a.d64", image_with([](DiskBuilder&) {}));
         // A directory named GOOD cannot be overwritten even when the answer is Yes.
         fs::create_directories(r / "dst/GOOD");
         prompter.overwrite = {formats::OverwriteAnswer::kYes};
         return scene_of(p(r, "src/a.d64"), p(r, "dst"));
     },
     "Can't create the destination BINARY file...",
     0,
     {"GOOD"},
     false},
    {"SameImageBothSides",
     [](const fs::path& r, ConvertRecorder& prompter, std::function<bool()>&) {
         write_host_file(r / "dst/a.d64", image_with([](DiskBuilder&) {}));
         // The name prompt supplies a new name, so the copy goes into the same image beside GOOD.
         // The source check is skipped because the source is in dst/.
         prompter.names = {"GOOD COPY"};
         return scene_of(p(r, "dst/a.d64"), p(r, "dst/a.d64"));
     },
     "",
     1,
     {"a.d64"},
     false},
    {"OnlyDirectoriesTagged",
     [](const fs::path& r, ConvertRecorder&, std::function<bool()>&) {
         fs::create_directories(r / "src/sub");
         write_host_file(r / "dst/t.d64", DiskBuilder(formats::kContainerD64).bytes());
         Scene scene = scene_of(p(r, "src"), p(r, "dst/t.d64"));
         // Adds a tagged directory row that the source listing did not have, so the only tagged
         // item is a directory.
         scene.adjust = [](ConvertRequest& request) {
             ConvertRow row;
             formats::set_field(row.entry.name, "sub");
             row.entry.attributes = formats::kDirectoryMark;
             row.host_name = "sub";
             row.tagged = true;
             request.source.rows.push_back(row);
         };
         return scene;
     },
     "They have been untagged.",
     0,
     {"t.d64"},
     false},
    {"NonUtf8HostName",
     [](const fs::path& r, ConvertRecorder&, std::function<bool()>&) {
         // The host name's bytes are not valid UTF-8.
         write_host_file(r / "src/\xff\xfe.prg", pattern(300, 1));
         write_host_file(r / "dst/t.d64", DiskBuilder(formats::kContainerD64).bytes());
         return scene_of(p(r, "src"), p(r, "dst/t.d64"));
     },
     "",
     1,
     {"t.d64"},
     false},
    {"WriterFailsAtItsThirdWrite",
     [](const fs::path& r, ConvertRecorder&, std::function<bool()>& write_allowed) {
         write_host_file(r / "src/big.prg", pattern(254 * 10, 1));
         auto count = std::make_shared<int>(0);
         // The shared counter survives copies of the hook. Write 3 fails while making a new D64 in
         // dst/, and no image may be left behind.
         write_allowed = [count] { return ++*count != k_th_write_fails(3); };
         Scene scene = scene_of(p(r, "src"), p(r, "dst"));
         scene.format = kFormatD64;
         return scene;
     },
     "Can't write to the destination file...",
     0,
     {},
     false},
    {"BinWriterFailsMidFile",
     [](const fs::path& r, ConvertRecorder&, std::function<bool()>& write_allowed) {
         write_host_file(r / "src/a.d64", image_with([](DiskBuilder&) {}));
         auto count = std::make_shared<int>(0);
         // The second write of the binary output fails, and the partial file must be gone
         // afterwards.
         write_allowed = [count] { return ++*count != k_th_write_fails(2); };
         return scene_of(p(r, "src/a.d64"), p(r, "dst"));
     },
     "Can't write to the destination file...",
     0,
     {},
     false},
    {"MoveWithFailingCommitKeepsTheSource",
     [](const fs::path& r, ConvertRecorder&, std::function<bool()>& write_allowed) {
         write_host_file(r / "src/one.prg", pattern(300, 1));
         write_host_file(r / "dst/t.d64", DiskBuilder(formats::kContainerD64).bytes());
         // Two block writes go through; the image's commit fails.
         auto count = std::make_shared<int>(0);
         // After two writes every later write fails. For a move, the source must then stay, and
         // the snapshot check proves it.
         write_allowed = [count] { return ++*count <= 2; };
         Scene scene = scene_of(p(r, "src"), p(r, "dst/t.d64"));
         scene.code = kConvertMove;
         return scene;
     },
     "Can't write to the destination file...",
     0,
     {"t.d64"},
     false},
};

class BadInputTest : public ConvertEngineTest, public ::testing::WithParamInterface<BadCase> {};

std::map<std::string, Bytes> snapshot(const fs::path& dir) {
    std::map<std::string, Bytes> out;
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
        // is_regular_file follows links, so links are excluded explicitly and only real files are
        // compared, keyed by full path.
        if (e.is_regular_file() && !e.is_symlink()) {
            out[e.path().string()] = read_host_file(e.path());
        }
    }
    return out;
}

TEST_P(BadInputTest, ShowsItsTextAndLeavesNothingHalfWritten) {
    const BadCase& c = GetParam();
    // Root can write into a read-only directory, so that case would not fail as expected.
    if (c.needs_non_root && ::geteuid() == 0) {
        GTEST_SKIP() << "root writes into read-only directories";
    }
    fs::create_directories(dir_ / "outside");
    // Snapshots are taken after build, so they hold the files the case prepared.
    const Scene scene = c.build(dir_, prompter_, write_allowed_);
    const auto source_before = snapshot(dir_ / "src");
    const auto outside_before = snapshot(dir_ / "outside");
    const auto destination_before = snapshot(dir_ / "dst");
    prompter_.format = scene.format;
    ConvertRequest request;
    request.code = scene.code;
    request.source = side(scene.source);
    request.destination = side(scene.destination);
    if (scene.adjust) {
        scene.adjust(request);
    }
    request.settings = settings_;
    ConvertEnv e = env();
    const ConvertOutcome out = convert_files(e, request);
    // Gives dst/ write access back so it can be checked and the fixture can remove it.
    fs::permissions(dir_ / "dst", fs::perms::owner_all, fs::perm_options::add);

    if (*c.text != '\0') {
        EXPECT_TRUE(prompter_.said(c.text))
            << (prompter_.messages.empty() ? std::string("no message")
                                           : prompter_.messages.front());
    } else {
        // An empty text means the run must show no message at all.
        EXPECT_TRUE(prompter_.messages.empty()) << prompter_.messages.front();
    }
    EXPECT_EQ(out.files_done, c.files_done);
    // Nothing else in the destination: no temporaries, no partial files.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_ / "dst")) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, c.destination_files);
    // Nothing outside changed; the source is as it was unless it was also
    // the destination.
    EXPECT_EQ(snapshot(dir_ / "outside"), outside_before);
    // The source must be untouched unless it lies in dst/ or adjust changed it on purpose.
    if (scene.source.find("/dst") == std::string::npos && !scene.adjust) {
        EXPECT_EQ(snapshot(dir_ / "src"), source_before);
    }
    // An image that took no file is unchanged; every image's BAM agrees.
    for (const auto& [path, bytes] : destination_before) {
        // Only images present before the run are checked. An image is unchanged when no file was
        // converted, and its BAM must match its directory in every case.
        if (path.size() > 4 && path.substr(path.size() - 4) == ".d64") {
            if (out.files_done == 0) {
                EXPECT_EQ(read_host_file(path), bytes) << path;
            }
            expect_bam_agrees(path);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Table, BadInputTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vellum::ops::test
