#pragma once
// The program's one clipboard, shared by the hex, sector, directory and text
// editors: the bytes, what kind of bytes they are and where they came from.
#include <cstdint>
#include <vector>

namespace vellum::ui {
struct Ui;
}

namespace vellum::editors {

inline constexpr std::uint8_t kClipboardText = 0;
inline constexpr std::uint8_t kClipboardBytes = 1;
inline constexpr std::uint8_t kClipboardDirectory = 2;
// Its length is kept in 16 bits.
inline constexpr std::size_t kMaxClipboardBytes = 0xFFFF;

struct Clipboard {
    std::vector<std::uint8_t> bytes;  // empty: no buffer
    std::uint8_t format = kClipboardText;
    std::uint32_t source_offset = 0;
    bool utf8 = false;  // text taken from a UTF-8 buffer, else CP437 bytes
    bool empty() const { return bytes.empty(); }
    void reset() {
        bytes.clear();
        bytes.shrink_to_fit();
        format = kClipboardText;
        source_offset = 0;
        utf8 = false;
    }
};

// The one the editors share for the life of the program.
Clipboard& shared_clipboard();

// The clear operation: asks " Clear Clipboard " and clears on Yes. Answers 1
// when it cleared, 0 when there was nothing or the user kept it.
int clear_clipboard(ui::Ui& ui, Clipboard& clipboard);

}  // namespace vellum::editors
