// The scan-only cartridge check on arbitrary bytes: it must end and never
// write.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "formats/cartridge.h"

using namespace vellum::formats;

namespace {
class CountingReport final : public CheckReport {
  public:
    bool line(std::string_view) override { return ++lines < 100000; }
    int lines = 0;
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    MemoryImage io(std::vector<std::uint8_t>(data, data + size), true);
    CountingReport report;
    QuietPrompter prompter;
    check_cartridge_file(io, true, report, prompter);
    if (io.write_calls() != 0) {
        __builtin_trap();
    }
    return 0;
}
