#pragma once
// Change label: the " Change Disk Label " dialog and the label bytes written
// into the directory track's sector 0 where the panel reads them from. The
// tape name of a T64 is edited through the same dialog without its "ID:".
#include <string>
#include <string_view>

#include "formats/disk_directory.h"
#include "formats/disk_image.h"
#include "formats/image_io.h"

namespace vellum::ui {
struct Ui;
}

namespace vellum::ops {

inline constexpr int kDiskLabelHelpTopic = 22;

// The identifier field as the user edits it: its shifted spaces (0xA0, the
// fill between identifier and DOS type) shown as blanks; and back.
std::string identifier_for_editing(std::string_view petscii);
std::string identifier_from_editing(std::string_view typed);

// The dialog: "Name:" with up to `name_length` characters and, when `id` is
// given, "ID:" with up to 5. The fields hold the text as typed (the caller
// swaps the case). False on Esc or Cancel.
bool ask_disk_label(ui::Ui& ui, std::string& name, std::string* id, int name_length);

// Reads the directory track's sector 0, puts both fields in and writes it
// back through `io`. 0 done; 1 the sector could not be read or written.
int write_disk_label(formats::ImageIo& io, const formats::DiskImage& image,
                     const formats::DiskLabelFields& fields);
// The label fields as they stand; false when the sector cannot be read.
bool read_disk_label(formats::ImageIo& io, const formats::DiskImage& image,
                     formats::DiskLabelFields& fields);

}  // namespace vellum::ops
