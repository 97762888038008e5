// Screen-wide services: colour tables, cursor type and visibility, screen
// height, beep, delay and its PAUSE calibration, free memory.
#pragma once

#include <cstdint>

namespace vellum::ui {

struct Ui;

// Fills both colour sets with the built-in defaults.
void load_default_colours(Ui& ui);
// Copies the selected set into the active table.
void update_all_window_colours(Ui& ui);
// Re-reads the screen size after the console changed it.
void sync_screen_size(Ui& ui);

// Cursor shape from the cursor type and the video mode.
void pick_cursor_shape(Ui& ui);
void set_cursor_type(Ui& ui, int type);
void show_cursor(Ui& ui);
void hide_cursor(Ui& ui);
// Moves the hardware cursor; answers the attribute under it.
int set_text_cursor_position(Ui& ui, int col, int row);

// 25, 43 or 50 rows; 0 when the terminal does not follow.
int change_screen_height(Ui& ui, int rows);

void beep(Ui& ui);
void delay(Ui& ui, int milliseconds);
// Waits a number of BIOS clock ticks.
void wait_ticks(Ui& ui, uint32_t ticks);
void calibrate_pause_value(Ui& ui);
uint64_t measure_free_memory(Ui& ui);

}  // namespace vellum::ui
