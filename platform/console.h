// The one console the programs talk to: a cell screen to draw into, one
// stream of input events, the clocks. Two back ends: the real terminal and
// the headless script player.
#pragma once

#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <string_view>

#include "platform/cell_screen.h"
#include "platform/key_codes.h"

namespace vellum::platform {

enum class InputKind : uint8_t { None, Key, Mouse, Resize, ScriptEnd };

// Raw mouse changes; click and double-click classification is the caller's.
enum class MouseAction : uint8_t { Press, Release, Move, WheelUp, WheelDown };

// Mouse button numbers and the buttons-down bits.
inline constexpr uint8_t kMouseLeft = 1;
inline constexpr uint8_t kMouseRight = 2;
inline constexpr uint8_t kMouseMiddle = 3;
inline constexpr uint8_t kButtonLeftDown = 0x01;
inline constexpr uint8_t kButtonRightDown = 0x02;
inline constexpr uint8_t kButtonMiddleDown = 0x04;

// Modifier bits reported with keys and mouse events.
inline constexpr uint8_t kModShift = 0x01;
inline constexpr uint8_t kModAlt = 0x02;
inline constexpr uint8_t kModCtrl = 0x04;

struct InputEvent {
    InputKind kind = InputKind::None;
    uint16_t code = 0;  // Key: the event code; Mouse: kEventMouse
    MouseAction action = MouseAction::Move;
    uint8_t button = 0;     // Mouse: kMouseLeft/Right/Middle, 0 for a move
    uint8_t buttons = 0;    // Mouse: buttons down after the event (kButton*Down)
    int col = 0;            // Mouse: pointer cell, from 0; Resize: new cols
    int row = 0;            // Mouse: pointer cell, from 0; Resize: new rows
    uint8_t modifiers = 0;  // kMod* bits where the terminal reports them
    // Key: the character typed, as Unicode, when the key is one (0 otherwise);
    // `code` holds its CP437 form, '?' for a character CP437 lacks.
    char32_t text = 0;
};

// BIOS ticks per second (1/18.2065 s per tick).
inline constexpr double kTicksPerSecond = 18.2065;

class Console {
  public:
    virtual ~Console() = default;

    virtual CellScreen& screen() = 0;
    // Shows the screen's changes (cells, cursor).
    virtual void present() = 0;
    // Next input event; blocks up to timeout_ms (negative: no limit, 0: poll).
    // Returns kind None when the time is up. A Resize event has already
    // resized screen() (contents kept at the top left).
    virtual InputEvent wait_input(int timeout_ms) = 0;
    // BIOS-style shift flags (kShift* bits) where known, else 0.
    virtual uint8_t shift_state() = 0;
    virtual uint32_t ticks() = 0;
    virtual int64_t milliseconds() = 0;
    virtual std::tm local_time() = 0;
    virtual void sleep_ms(int ms) = 0;
    virtual bool is_headless() const = 0;
    // The terminal cannot show colours (fewer than 8).
    virtual bool monochrome() const = 0;
    // Asks for a screen of `rows` rows (columns kept); 1 when it took effect.
    virtual int request_rows(int rows) = 0;
    virtual void beep() = 0;
    // Gives the terminal back as a shell expects it (before running a command).
    virtual void suspend() = 0;
    // Takes the terminal again and redraws everything.
    virtual void resume() = 0;
    // After a command: shows the host screen, where the command's output
    // stays, with `text` on a line of its own below it until a key is
    // pressed (the key is used up), then takes the full screen again. False
    // when there is no host screen to show (headless): the caller draws the
    // pause on the cell screen instead.
    virtual bool pause_on_host_screen(std::string_view text) {
        (void)text;
        return false;
    }
};

// Headless when VELLUM_SCRIPT is set, otherwise the terminal on stdin/stdout.
// Null with a message in `error` when neither can be opened.
std::unique_ptr<Console> open_console(std::string& error);

}  // namespace vellum::platform
