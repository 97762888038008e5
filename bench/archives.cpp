// Listing and reading every member of a 255-file ARK and of a crunched ARC
// through host files, and writing a 255-file ARK. With ARCHIVE_BENCH_DIR set
// the two archives are also left there (bench.ark, bench.arc) so that other
// tools can be timed on the same bytes.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "files/buffered_file.h"
#include "formats/archives.h"
#include "formats/ark_writer.h"
#include "formats/container_type.h"
#include "formats/image_file.h"
#include "tests/formats/archive_builders.h"

namespace {

using namespace vellum::formats;
namespace ft = vellum::formats::test;
namespace fs = std::filesystem;

// Names run FILE0 to FILE254 in the ARK and FILE0 to FILE99 in the ARC, so within an archive the
// names differ only by their index.
std::string name_of(int i) {
    return "FILE" + std::to_string(i);
}

// 255 files of 300-5300 bytes, PRG and SEQ, one REL.
struct ArkInput {
    ArkFileInfo info;
    std::vector<std::uint8_t> data;
};
// Built once on first call and shared by every later call, so each write_ark call writes the same
// 255 entries.
const std::vector<ArkInput>& ark_inputs() {
    static const std::vector<ArkInput> inputs = [] {
        std::vector<ArkInput> out;
        for (int i = 0; i < 255; ++i) {
            // Index 100 alone gets 0x84 with a third field of 64; the others alternate, 0x82 at
            // even and 0x81 at odd indexes.
            const std::uint8_t type = i == 100 ? 0x84 : (i % 2 == 0 ? 0x82 : 0x81);
            // Sizes step by 500 with i % 11, from 300 bytes (i = 0, 11, ...) to 5300 (i = 10, 21,
            // ...); the index is also the seed, so each entry's bytes differ.
            out.push_back({{name_of(i), type, static_cast<std::uint8_t>(type == 0x84 ? 64 : 0)},
                           ft::mixed_bytes(300 + static_cast<std::size_t>(i % 11) * 500,
                                           static_cast<std::uint32_t>(i))});
        }
        return out;
    }();
    return inputs;
}

// Entries are numbered from 1 in finish_ark_entry, in the order of ark_inputs; the count given to
// create matches the entries written, and close comes before the bytes are taken.
std::vector<std::uint8_t> write_ark() {
    MemoryImage io({}, true);
    ArkWriter w(io);
    w.create(static_cast<int>(ark_inputs().size()));
    int n = 1;
    for (const ArkInput& f : ark_inputs()) {
        w.begin_file(f.info);
        w.write(f.data);
        w.finish_ark_entry(n++, false);
    }
    w.close();
    return io.bytes();
}

// 100 crunched members of 2000-11000 bytes, methods 3 and 5.
std::vector<std::uint8_t> crunched_arc() {
    std::vector<ft::ArcMember> members;
    for (int i = 0; i < 100; ++i) {
        ft::ArcMember m{.name = name_of(i), .method = i % 2 == 0 ? 3 : 5};
        // Sizes run from 2000 to 11000 with i % 10; seeds start at 1000, so the bytes differ from
        // those of the ARK input with the same index.
        m.data = ft::mixed_bytes(2000 + static_cast<std::size_t>(i % 10) * 1000,
                                 static_cast<std::uint32_t>(i + 1000));
        members.push_back(m);
    }
    return ft::arc_file(members);
}

// Writes the bytes to a host file on construction; without ARCHIVE_BENCH_DIR the file sits in a
// per-process directory under the temporary path, which the destructor removes whole.
class HostArchive {
  public:
    HostArchive(const std::string& name, const std::vector<std::uint8_t>& bytes) {
        const char* keep = std::getenv("ARCHIVE_BENCH_DIR");
        path_ = (keep != nullptr
                     ? fs::path(keep)
                     : fs::temp_directory_path() / ("vellum_bench_" + std::to_string(::getpid()))) /
                name;
        // The directory may not exist yet, whether it is the kept one or the per-process one.
        fs::create_directories(path_.parent_path());
        std::ofstream(path_, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        // When a directory is named, it and the archive in it are left in place after the
        // benchmark ends.
        remove_ = keep == nullptr;
    }
    ~HostArchive() {
        if (remove_) {
            // Removes the parent directory, not just the file, so every archive written to that
            // per-process directory goes with it.
            fs::remove_all(path_.parent_path());
        }
    }
    std::string path() const { return path_.string(); }

  private:
    fs::path path_;
    bool remove_ = true;
};

// Lists the file and reads every member; the bytes read are counted.
void list_and_read(benchmark::State& state, const std::string& path, std::uint8_t kind) {
    // Reset at the start of each iteration, so after the loop it holds one pass's count, and the
    // throughput is the iteration count times that.
    std::size_t total = 0;
    for (auto _ : state) {
        // The table, listing and open file are built anew in each iteration, so the timing covers
        // listing the archive as well as reading it.
        vellum::files::FileTable table;
        ArchiveListing listing;
        QuietPrompter quiet;
        read_archive_file(table, path.c_str(), kind, listing, quiet);
        OpenFile file(table, path.c_str(), "RB");
        FileImage io(table, file.handle(), false);
        std::vector<std::uint8_t> out;
        total = 0;
        // Starts at row 1: row 0 of the listing is not read as a member.
        for (std::size_t i = 1; i < listing.rows.size(); ++i) {
            auto reader = open_archive_member(io, kind, listing.rows[i]);
            if (read_member(*reader, out) != ReadStatus::kOk) {
                state.SkipWithError("a member did not read back");
                // Returning here ends the benchmark at the first member that fails.
                return;
            }
            total += out.size();
        }
        benchmark::DoNotOptimize(total);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * total));
}

void BM_ArkListAndRead255(benchmark::State& state) {
    const HostArchive ark("bench.ark", write_ark());
    list_and_read(state, ark.path(), kContainerArk);
}
BENCHMARK(BM_ArkListAndRead255)->Unit(benchmark::kMillisecond);

void BM_ArcListAndReadCrunched(benchmark::State& state) {
    const HostArchive arc("bench.arc", crunched_arc());
    list_and_read(state, arc.path(), kContainerArc);
}
BENCHMARK(BM_ArcListAndReadCrunched)->Unit(benchmark::kMillisecond);

// Written in memory, then to a host file as the copy engine leaves it.
void BM_ArkWrite255(benchmark::State& state) {
    // Created empty only to fix the path and its removal; each iteration truncates the file and
    // writes it again.
    const HostArchive target("written.ark", {});
    for (auto _ : state) {
        // The ARK is rebuilt in memory in every iteration, so the time covers writing all 255
        // entries as well as the host write.
        const std::vector<std::uint8_t> bytes = write_ark();
        std::ofstream(target.path(), std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
    }
}
BENCHMARK(BM_ArkWrite255)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
