// Replays every saved input of one fuzz target through the target's own entry
// point. Each input runs in a child process, so an abort, a trap or a
// sanitizer report fails that input by name and the others still run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

namespace fs = std::filesystem;

std::vector<fs::path> saved_inputs() {
    std::vector<fs::path> out;
    for (const fs::directory_entry& entry : fs::directory_iterator(VELLUM_REGRESSION_DIR)) {
        if (entry.is_regular_file()) {
            out.push_back(entry.path());
        }
    }
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<std::uint8_t> read_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in),
                                     std::istreambuf_iterator<char>());
}

// The input's run, ending the child process with the target's status.
[[noreturn]] void replay(const std::vector<std::uint8_t>& bytes) {
    std::exit(LLVMFuzzerTestOneInput(bytes.data(), bytes.size()));
}

TEST(FuzzRegressions, EverySavedInputRunsClean) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::vector<fs::path> inputs = saved_inputs();
    ASSERT_FALSE(inputs.empty()) << "no saved inputs in " << VELLUM_REGRESSION_DIR;
    for (const fs::path& path : inputs) {
        const std::vector<std::uint8_t> bytes = read_bytes(path);
        EXPECT_EXIT(replay(bytes), ::testing::ExitedWithCode(0), "")
            << VELLUM_FUZZ_TARGET << ": " << path.filename().string();
    }
}

}  // namespace
