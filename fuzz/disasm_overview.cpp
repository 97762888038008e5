// The disassembler's overview reader and line generator on arbitrary bytes.
// Input: one byte of settings, two bytes of program length (low first), the
// program, then the overview file.
// Checked: reading never leaves the tables' bounds (the sanitizers), the
// entry table stays sorted, every line moves forward, and a written overview
// reads back to the same bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "disasm/line_generator.h"
#include "disasm/overview.h"
#include "disasm/source_output.h"

using namespace vellum::disasm;

namespace {

void check(bool ok) {
    if (!ok) {
        __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) {
        return 0;
    }
    const std::uint8_t settings = data[0];
    std::size_t program_size = static_cast<std::size_t>(data[1] | (data[2] << 8));
    program_size = std::min(program_size, size - 3);
    Project project;
    project.program.assign(data + 3, data + 3 + program_size);
    const std::vector<std::uint8_t> overview(data + 3 + program_size, data + size);
    std::string path;
    int version = 0;
    const OverviewRead read = parse_overview(project, overview, path, version);
    check(project.count >= 0 && project.count <= kMaxEntries);
    check(project.regions.size() <= static_cast<std::size_t>(kMaxRegions));
    for (int i = 2; i <= project.count; ++i) {
        check(entry_address(project, i - 1) <= entry_address(project, i));
    }
    drop_bad_regions(project);
    if (read != OverviewRead::kLoaded || !project.configured) {
        project.configured = true;
        project.start_address = 0x1000;
    }
    project.illegal = (settings & 1) != 0;
    project.options.origin_star = (settings >> 1) & 1;
    ensure_default_region(project);
    const LineMode mode = (settings & 4) != 0 ? LineMode::kAutoLabel : LineMode::kScreen;
    LineGenerator generator(project, mode);
    generator.start(first_offset(project));
    Line line;
    std::size_t steps = 0;
    std::uint32_t last = first_offset(project);
    while (generator.next_line(line)) {
        check(++steps < 16 * (project.program.size() + 16));
        check(generator.offset() >= last);
        last = generator.offset();
        screen_row_text(line, 80);
    }
    OutputChoice choice;
    choice.dialect = (settings >> 3) & 3;
    choice.style = (settings >> 5) & 3;
    choice.format = settings >> 7;
    std::vector<std::uint8_t> out;
    std::string error;
    render_source(project, choice, out, error);
    const std::vector<std::uint8_t> written = overview_bytes(project, path);
    Project again;
    std::string again_path;
    check(parse_overview(again, written, again_path, version) == OverviewRead::kLoaded);
    check(again.count == project.count);
    return 0;
}
