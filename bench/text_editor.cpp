// The text editor's work on its largest inputs: loading 64,000 bytes with
// tabs and CR LF line ends, formatting a 60,000-byte paragraph at width 66
// with justify, and saving the buffer through the temporary-file save; and
// the file information of a 2 GB sparse MP3. Compare with `fmt -w 66` on the
// paragraph file (its path is printed).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "editors/file_information.h"
#include "editors/text_editor.h"
#include "editors/text_editor_buffer.h"

namespace {

namespace fs = std::filesystem;
using namespace vellum;

const fs::path kDir = fs::temp_directory_path() / "vellum_bench_text_editor";

// Builds `size` bytes of pseudo-random lowercase words. Each word is followed by a space or, when
// tabs_and_lines is set and (x >> 8) % 11 is zero, by CR LF and a tab.
std::string words(std::size_t size, bool tabs_and_lines) {
    std::string out;
    std::uint32_t x = 2024;
    while (out.size() < size) {
        x = x * 1103515245u + 12345u;
        // Word lengths run from 1 + 0 = 1 to 1 + 8 = 9 letters.
        const std::size_t length = 1 + (x >> 16) % 9;
        for (std::size_t i = 0; i < length; ++i) {
            // Each letter comes from x shifted by i % 16, so letters within one word differ.
            out.push_back(static_cast<char>('a' + (x >> (i % 16)) % 26));
        }
        if (tabs_and_lines && (x >> 8) % 11 == 0) {
            out += "\r\n\t";
        } else {
            out.push_back(' ');
        }
    }
    // The cut to the exact size can split the last word, or split a "\r\n\t" group.
    out.resize(size);
    return out;
}

void BM_Load64000(benchmark::State& state) {
    const std::string text = words(64000, true);
    const std::vector<std::uint8_t> bytes(text.begin(), text.end());
    for (auto _ : state) {
        editors::LoadRequest request;
        request.bytes = bytes;
        benchmark::DoNotOptimize(editors::load_text(request));
    }
}
BENCHMARK(BM_Load64000);

void BM_FormatParagraph60000(benchmark::State& state) {
    const std::string text = words(60000, false);
    fs::create_directories(kDir);
    // The same text, with a final newline, goes to a file so that `fmt -w 66` can be run on it for
    // comparison.
    std::ofstream(kDir / "paragraph.txt", std::ios::binary) << text << "\n";
    std::fprintf(stderr, "paragraph: %s\n", (kDir / "paragraph.txt").c_str());
    std::vector<std::string> lines;
    // Cutting into 900-byte lines gives 67 lines for 60,000 bytes: 66 full ones and a last one of
    // 600 bytes. A cut can fall inside a word.
    for (std::size_t at = 0; at < text.size(); at += 900) {
        lines.push_back(text.substr(at, 900));
    }
    for (auto _ : state) {
        // A new model each iteration makes every pass format the same unbroken lines, not text
        // already formatted.
        editors::TextEditModel model(editors::kEditBufferSize);
        model.set_lines(lines);
        // Width 66 with justify set, as the file's header describes.
        benchmark::DoNotOptimize(model.format(66, true));
    }
}
BENCHMARK(BM_FormatParagraph60000);

void BM_Save64000(benchmark::State& state) {
    const std::string text = words(64000, true);
    const std::vector<std::uint8_t> bytes(text.begin(), text.end());
    editors::LoadRequest request;
    request.bytes = bytes;
    // The text is loaded once, so each iteration times only turning the lines into text and
    // writing the file.
    const editors::LoadResult loaded = editors::load_text(request);
    fs::create_directories(kDir);
    const std::string path = (kDir / "saved.txt").string();
    // An existing file is created first, so every timed save replaces a file that is already
    // there.
    std::ofstream(path) << "old";
    for (auto _ : state) {
        const std::string out = editors::save_text(loaded.lines, editors::kLineEndDos);
        benchmark::DoNotOptimize(editors::write_text_file(path, out, false, nullptr));
    }
}
BENCHMARK(BM_Save64000);

void BM_FileInfoSparseMp3(benchmark::State& state) {
    fs::create_directories(kDir);
    const std::string path = (kDir / "sparse.mp3").string();
    { std::ofstream(path, std::ios::binary) << "\xFF\xFB\x90\x64"; }
    // 2ull << 30 is 2,147,483,648 bytes. Extending with truncate() leaves everything after the
    // first four bytes as a hole.
    if (::truncate(path.c_str(), static_cast<off_t>(2ull << 30)) != 0) {
        state.SkipWithError("cannot make the sparse file");
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(editors::describe_mp3_file(path, "sparse.mp3"));
    }
}
BENCHMARK(BM_FileInfoSparseMp3);

}  // namespace

BENCHMARK_MAIN();
