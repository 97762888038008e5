/*
 * Edits a disk label. ask_disk_label runs the dialog on copies of the name and identifier and
 * stores them, cut to length, only when the answer is not Esc. read_disk_label and
 * write_disk_label move the label fields to and from sector 0 of the image's directory track
 * through the image I/O. The two identifier helpers swap shifted spaces and blanks on the way into
 * and out of the editor, so the user types plain spaces where the sector holds the pad byte.
 */
#include "ops/disk_label.h"

#include <algorithm>

#include "formats/cbm_layout.h"
#include "platform/key_codes.h"
#include "ui/controls.h"
#include "ui/dialog.h"
#include "ui/dialog_builder.h"
#include "ui/ui.h"
#include "ui/window.h"

namespace vellum::ops {

namespace {

constexpr int kBoxWidth = 40;
constexpr int kBoxHeight = 8;
constexpr int kFieldColumn = 8;
// The same pad byte that fills directory entry names, so identifier padding and name padding are
// treated alike.
constexpr std::uint8_t kShiftedSpace = formats::dir_entry::kNamePad;

}  // namespace

std::string identifier_for_editing(std::string_view petscii) {
    std::string out(petscii);
    // Each pad byte becomes a blank; identifier_from_editing does the exact reverse, so a round
    // trip keeps the bytes.
    std::replace(out.begin(), out.end(), static_cast<char>(kShiftedSpace), ' ');
    return out;
}

std::string identifier_from_editing(std::string_view typed) {
    std::string out(typed);
    std::replace(out.begin(), out.end(), ' ', static_cast<char>(kShiftedSpace));
    return out;
}

bool ask_disk_label(ui::Ui& ui, std::string& name, std::string* id, int name_length) {
    const int h =
        ui::open_window_centred(ui, " Change Disk Label ", kBoxWidth,
                                id != nullptr ? kBoxHeight : kBoxHeight - 1, ui::kKindInfo);
    if (h == 0) {
        return false;
    }
    std::string edited_name = name;
    std::string edited_id = id != nullptr ? *id : std::string();
    ui::DialogBuilder b(ui, h);
    b.text(1, 1, "Name:");
    // The field takes one character more than name_length, but the result is cut back to
    // name_length before it reaches the caller.
    b.field(kFieldColumn, 1, name_length + 1, edited_name, name_length + 1);
    if (id != nullptr) {
        b.text(1, 3, "ID:");
        b.field(kFieldColumn, 3, formats::label::kIdentifierLength + 1, edited_id,
                formats::label::kIdentifierLength + 1);
    }
    b.buttons({"Ok", "Cancel"}, 0);
    // Only an Esc answer returns false; Enter, 'O' or any other answer that ends the run keeps the
    // edited text.
    const std::uint16_t answer = b.run_until({platform::kKeyEnter, platform::kKeyEsc, 'O'});
    ui::close_window(ui, h);
    if (answer == platform::kKeyEsc) {
        return false;
    }
    name = edited_name.substr(0, static_cast<std::size_t>(name_length));
    if (id != nullptr) {
        *id = edited_id.substr(0, formats::label::kIdentifierLength);
    }
    return true;
}

bool read_disk_label(formats::ImageIo& io, const formats::DiskImage& image,
                     formats::DiskLabelFields& fields) {
    formats::SectorBuffer header;
    // Sector 0 is read first so the fields can be taken from the header as it stands; a failed
    // read leaves `fields` untouched.
    if (formats::read_sector(io, image, header, image.directory_track, 0) != 0) {
        return false;
    }
    fields = formats::disk_label_fields(header.data, image);
    return true;
}

// The whole sector is read, patched and written back, so bytes outside the label fields keep their
// values. A failed read returns 1; otherwise the result is whatever write_sector returns.
int write_disk_label(formats::ImageIo& io, const formats::DiskImage& image,
                     const formats::DiskLabelFields& fields) {
    formats::SectorBuffer header;
    if (formats::read_sector(io, image, header, image.directory_track, 0) != 0) {
        return 1;
    }
    formats::set_disk_label_fields(header.data, image, fields);
    return formats::write_sector(io, image, image.directory_track, 0, header.data);
}

}  // namespace vellum::ops
