// Adding and drawing dialog controls: the control template, computed widths,
// label positions, selection, focus and tab stops, button rows with "^" hot
// letters, group numbers and dependent controls.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "ui/control.h"

namespace vellum::ui {

struct Ui;

// Template to its reset values: type 1, height 1, alignment 3, rest 0/empty.
void reset_template(Ui& ui);
// Copies the template into the window's next record; answers its number, or
// -1 when the window is not open or already holds 256 controls.
int add_control(Ui& ui, int handle);
void set_label(Ui& ui, int handle, int number, std::string_view text);
void draw_control(Ui& ui, int handle, int number);
void draw_all_controls(Ui& ui, int handle);
// The lowest group number (1 to 255) that no open window holds; it goes with
// the window on top (or the window its first control is added to) and comes
// free when that window closes. With none left the exit hook runs with 253
// and 0 is answered.
int new_group_number(Ui& ui);
// A row of push buttons on the last text row; `default_button` counts from 0.
// Answers the number of the first button, or -1.
int button_row(Ui& ui, int handle, std::initializer_list<std::string_view> labels,
               int default_button);
// Sets linked controls on or off by their parents and draws the notes again.
void refresh_dependent_controls(Ui& ui, int handle);
// Adds a note to the window's dialog and draws it.
void add_dialog_note(Ui& ui, int handle, DialogNote note);
// Frees the window's controls and the group numbers it holds.
void release_controls(Ui& ui, int handle);

// The text an input field shows for its variable.
std::string input_field_text(const Control& control);
// A field's text as screen cells (CP437 glyphs): a UTF-8 field takes one
// cell per character.
std::string input_field_cells(const Control& control, std::string_view text);
// The cell where byte `offset` of a field's text shows.
std::size_t input_field_cell(const Control& control, std::string_view text, std::size_t offset);

}  // namespace vellum::ui
