// The clock and date in the top-right corner of the screen.
#pragma once

#include <string>

namespace vellum::ui {

struct Ui;

// "12:30p", " 9:05a"; in 24-hour form a blank in front (" 9:05", " 13:30").
std::string clock_time_text(int hour, int minute, bool twenty_four_hour);
// "Jan 5  ": month name and day; at most 9 characters.
std::string clock_date_text(int month, int day);

// Draws clock and date (when the clock is on).
void draw_clock(Ui& ui);
// Draws only when the minute differs from the last one drawn.
void draw_clock_if_changed(Ui& ui);
void clock_on(Ui& ui);
void clock_off(Ui& ui);

}  // namespace vellum::ui
