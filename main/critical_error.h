// The critical-error record: a failed device call leaves its code and drive
// here, and the operation that sees the failure reports it.
#pragma once

#include <cstdint>
#include <string>

namespace vellum::ui {
struct Ui;
}

namespace vellum::main {

// Records a failed call on a drive (index in the drive list, C: = 0) when
// `error_number` is a device error; answers true when it was recorded.
bool record_critical_error(uint8_t& record, int error_number, bool writing, int drive_index);

// The report text for a record: the error's name and the drive letter.
std::string critical_error_text(uint8_t record);

// Shows the pending error in an attention box and clears the record;
// answers 1 when there was one to show.
int report_critical_error(ui::Ui& ui, uint8_t& record);

}  // namespace vellum::main
