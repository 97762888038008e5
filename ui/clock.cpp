/*
 * Builds the text of the top-right clock and date and draws it from the console's local time.
 * draw_clock writes both strings and stores hour * 100 + minute in ui.clock.last_drawn.
 * draw_clock_if_changed redraws only when that number moves. clock_on and clock_off set it to -1,
 * which no real time produces, so the next check always draws.
 */
#include "ui/clock.h"

#include <array>
#include <cstdio>

#include "ui/ui.h"

namespace vellum::ui {

namespace {

constexpr std::array<const char*, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

}  // namespace

std::string clock_time_text(int hour, int minute, bool twenty_four_hour) {
    char buf[16];
    if (twenty_four_hour) {
        std::snprintf(buf, sizeof buf, " %d:%02d", hour, minute);
        return buf;
    }
    // Midnight and noon map to 12: hour 0 gives "12:MMa", hour 12 gives "12:MMp", and hour 13
    // gives "1:MMp".
    const char suffix = hour >= 12 ? 'p' : 'a';
    int h = hour % 12;
    if (h == 0) {
        h = 12;
    }
    std::snprintf(buf, sizeof buf, "%d:%02d%c", h, minute, suffix);
    std::string text = buf;
    // A one-digit hour such as "1:05p" is 5 characters; the leading blank makes it 6 so the text
    // lines up with "12:30p".
    if (text.size() == 5) {
        text.insert(text.begin(), ' ');
    }
    return text;
}

std::string clock_date_text(int month, int day) {
    char buf[32];
    const char* name = month >= 1 && month <= 12 ? kMonths[static_cast<size_t>(month - 1)] : "???";
    // The month name is cut to 3 characters and followed by the day and two blanks. Month 1, day 5
    // gives "Jan 5  " (7 characters), and month 12, day 25 gives "Dec 25  " (8).
    std::snprintf(buf, sizeof buf, "%3.3s %-d  ", name, day);
    std::string text = buf;
    if (text.size() > 9) {
        text.resize(9);
    }
    return text;
}

void draw_clock(Ui& ui) {
    if (ui.settings.clock_shown == 0) {
        return;
    }
    trace(ui, -1, "Updating clock value, redrawing it as well", "Clock");
    const std::tm t = ui.console.local_time();
    const int cols = screen(ui).cols();
    const uint8_t attr = colour(ui, kClockColour);
    std::string date =
        ui.settings.date_shown != 0 ? clock_date_text(t.tm_mon + 1, t.tm_mday) : std::string();
    // Padding to 9 blanks also covers the case where the date is hidden, so a date drawn earlier
    // is wiped.
    date.resize(9, ' ');
    // The date spans cols-14 to cols-6 and the six-column time spans cols-6 to cols-1. The time is
    // drawn second, so it takes the shared column.
    put_string_at(ui, 0, cols - 14, date, attr);
    std::string time = clock_time_text(t.tm_hour, t.tm_min, ui.settings.clock_24_hour != 0);
    // The 24-hour " 9:05" is 5 characters; one more blank right-aligns it in the same 6 columns.
    if (time.size() < 6) {
        time.insert(0, 6 - time.size(), ' ');
    }
    put_string_at(ui, 0, cols - static_cast<int>(time.size()), time, attr);
    ui.clock.last_drawn = t.tm_hour * 100 + t.tm_min;
}

void draw_clock_if_changed(Ui& ui) {
    if (ui.settings.clock_shown == 0) {
        return;
    }
    const std::tm t = ui.console.local_time();
    if (t.tm_hour * 100 + t.tm_min != ui.clock.last_drawn) {
        draw_clock(ui);
    }
}

void clock_on(Ui& ui) {
    trace(ui, -1, "Turning clock on", "Clock");
    ui.settings.clock_shown = 1;
    ui.clock.last_drawn = -1;
    draw_clock(ui);
}

void clock_off(Ui& ui) {
    trace(ui, -1, "Turning clock off", "Clock");
    ui.settings.clock_shown = 0;
    ui.clock.last_drawn = -1;
}

}  // namespace vellum::ui
