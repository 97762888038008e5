#include "editors/text_viewer.h"

namespace vellum::editors {

LineTableEnd build_line_table(formats::ImageIo&, const LineTableRequest&, LineTable& table) {
    table = LineTable{};
    return LineTableEnd::kDone;
}

std::uint64_t raw_line_count(std::uint64_t file_length, int width) {
    return width <= 0 ? 0 : (file_length + static_cast<std::uint64_t>(width) - 1) / width;
}

std::uint16_t text_viewer(ui::Ui&, ViewedFile&, ViewerState&) {
    return 0;
}

}  // namespace vellum::editors
