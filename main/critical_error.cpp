/*
 * Packs a device error into one byte and turns it back into report text. The low four bits pick
 * the error name, and the high four bits are added to 'A' for the drive letter: 0x23 gives error 3
 * on C. A record of 0 means no error is pending.
 */
#include "main/critical_error.h"

#include "platform/host_files.h"
#include "ui/message_boxes.h"
#include "ui/printer.h"

namespace vellum::main {

bool record_critical_error(uint8_t& record, int error_number, bool writing, int drive_index) {
    if (!platform::is_device_error(error_number))
        return false;
    record = platform::critical_error_from_errno(error_number, writing, drive_index).record();
    return true;
}

std::string critical_error_text(uint8_t record) {
    std::string text(1, ui::kMarkup);
    text += 'C';
    text += platform::critical_error_name(record & 0x0F);
    text += ' ';
    text += static_cast<char>('A' + (record >> 4));
    text += ':';
    return text;
}

int report_critical_error(ui::Ui& ui, uint8_t& record) {
    if (record == 0)
        return 0;
    const std::string text = critical_error_text(record);
    // Cleared before the box is shown, so each error is reported once.
    record = 0;
    ui::attention_box(ui, text);
    return 1;
}

}  // namespace vellum::main
