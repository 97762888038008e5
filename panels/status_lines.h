#pragma once
// The two status lines below a panel list: file information (tagged totals,
// blocks free, the cursor entry) and disk free or the disk label.
#include <cstdint>
#include <string>

#include "panels/columns.h"
#include "panels/panel.h"

namespace vellum::panels {

// The file-info text (not yet centred). `long_name_only` is the panel's
// "Display long filename only" option.
std::string file_info_text(Panel& panel, const Layout& layout, bool long_name_only,
                           const ColumnStyle& style);

// The disk-free text: "Free on C: 1,234 bytes" with the host's free bytes,
// the label of containers that have one, or the no-label text.
std::string disk_free_text(const Panel& panel, std::uint64_t free_bytes, const ColumnStyle& style);

// Centres a text in `width` columns, padded with blanks (cut when longer).
std::string centre(const std::string& text, int width);

}  // namespace vellum::panels
