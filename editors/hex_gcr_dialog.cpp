// " GCR Conversion ": the header or data block at the cursor decoded, its
// fields edited and the block encoded back over the same bytes.
#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "editors/hex_editor_ui.h"
#include "platform/key_codes.h"
#include "ui/controls.h"
#include "ui/dialog.h"
#include "ui/dialog_builder.h"
#include "ui/message_boxes.h"
#include "ui/printer.h"
#include "ui/ui.h"
#include "ui/window.h"

namespace vellum::editors {

namespace {

// One editable byte of the box. `label` is drawn at (col, row) inside the window, and its
// two-digit hex field starts 11 columns to the right.
struct GcrField {
    const char* label;
    std::size_t at;  // in the decoded block
    int col;
    int row;
};

// The header box has two columns of four fields. The FormatID1 label edits kId2 and FormatID2
// edits kId1; the two Off Byte fields are kPad and the byte after it.
constexpr std::array<GcrField, 8> kHeaderFields = {{
    {"Header ID:$", formats::gcr_header::kMarkAt, 0, 2},
    {" Checksum:$", formats::gcr_header::kChecksum, 0, 3},
    {"   Sector:$", formats::gcr_header::kSector, 0, 4},
    {"    Track:$", formats::gcr_header::kTrack, 0, 5},
    {"FormatID1:$", formats::gcr_header::kId2, 20, 2},
    {"FormatID2:$", formats::gcr_header::kId1, 20, 3},
    {"Off Byte1:$", formats::gcr_header::kPad, 20, 4},
    {"Off Byte2:$", formats::gcr_header::kPad + 1, 20, 5},
}};

// The data box has one column at 10 with only the mark, checksum and two pad bytes. The data bytes
// themselves are not offered here.
constexpr std::array<GcrField, 4> kDataFields = {{
    {"  Data ID:$", formats::gcr_data::kMarkAt, 10, 2},
    {" Checksum:$", formats::gcr_data::kChecksum, 10, 3},
    {"Off Byte1:$", formats::gcr_data::kPad, 10, 4},
    {"Off Byte2:$", formats::gcr_data::kPad + 1, 10, 5},
}};

// Runs the box over the fields; false on Esc.
bool edit_fields(ui::Ui& ui, GcrFields& fields, std::span<const GcrField> layout,
                 const char* prompt) {
    // A zero handle means the window could not open, and this is treated like a cancel.
    const int h = ui::open_window_centred(ui, " GCR Conversion ", 40, 11, ui::kKindInfo);
    if (h == 0) {
        return false;
    }
    ui::print_text(ui, h, prompt);
    // The fields edit these copies. `fields` changes only when the box ends with something other
    // than Esc, so a cancel leaves the decoded block as it was.
    std::vector<std::uint8_t> values;
    values.reserve(layout.size());
    for (const GcrField& f : layout) {
        values.push_back(fields.bytes[f.at]);
    }
    ui::DialogBuilder b(ui, h);
    for (std::size_t i = 0; i < layout.size(); ++i) {
        const GcrField& f = layout[i];
        b.text(f.col, f.row, f.label);
        // Two digits for a byte, and a cell for the cursor behind them, so
        // that the field being edited never scrolls its first digit away.
        b.hex(f.col + 11, f.row, values[i], 3, 0, 255, 0);
    }
    b.buttons({"Ok", "Cancel"}, 0);
    // Any answer other than Esc is taken as accepting the values.
    const std::uint16_t answer = b.run_until({platform::kKeyEnter, platform::kKeyEsc, 'O'});
    ui::close_window(ui, h);
    if (answer == platform::kKeyEsc) {
        return false;
    }
    for (std::size_t i = 0; i < layout.size(); ++i) {
        fields.bytes[layout[i].at] = values[i];
    }
    return true;
}

}  // namespace

void gcr_conversion(HexRun& run, GcrBlock kind) {
    ui::Ui& ui = run.ui;
    HexSession& s = run.s;
    // In view-only mode the command does nothing, with no message.
    if (s.view_only) {
        return;
    }
    const std::size_t size = gcr_encoded_size(kind);
    // The whole encoded block must lie inside the file. For example, a block starting at the
    // cursor needs cursor + gcr_encoded_size(kind) <= length().
    if (s.cursor + size > s.length()) {
        ui::attention_box(ui, hex_text("The GCR block reaches past the end of the file!"));
        return;
    }
    // Every byte of the block must be in the window before at() reads it and set() writes it.
    if (!bring_into_window(run, s.cursor, size)) {
        return;
    }
    std::vector<std::uint8_t> gcr(size);
    for (std::size_t i = 0; i < size; ++i) {
        gcr[i] = s.window.at(s.cursor + i);
    }
    GcrFields fields = decode_gcr_block(kind, gcr);
    // An invalid group is reported but does not stop the edit. Its byte is group * 5 / 8 past the
    // cursor because each group is 5 bits wide: group 3 starts at bit 15, which is byte 1.
    if (fields.first_invalid >= 0) {
        char buffer[120];
        std::snprintf(buffer, sizeof buffer,
                      "Invalid GCR code in group %d (byte $%llX); it decodes as 0.",
                      fields.first_invalid,
                      static_cast<unsigned long long>(s.cursor + fields.first_invalid * 5 / 8));
        ui::attention_box(ui, hex_text(buffer));
    }
    const bool header = kind == GcrBlock::kHeader;
    const bool ok =
        header ? edit_fields(ui, fields, kHeaderFields, "Enter new values for the header...")
               : edit_fields(ui, fields, kDataFields, "Enter new values for the data block");
    if (!ok) {
        return;
    }
    // Only the bytes whose encoding differs from the original are set back into the window.
    std::vector<std::uint8_t> encoded(size);
    encode_gcr_block(fields, encoded);
    for (std::size_t i = 0; i < size; ++i) {
        if (encoded[i] != gcr[i]) {
            s.window.set(s.cursor + i, encoded[i]);
        }
    }
    if (!s.window.modified()) {
        // Encoded back unchanged: still counts as an edit of the block.
        s.window.set(s.cursor, encoded[0]);
    }
}

}  // namespace vellum::editors
