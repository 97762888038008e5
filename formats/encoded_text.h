#pragma once
// Files carried as text: uuencoded items ("begin MODE NAME" ... "end"),
// base64 items ("begin-base64 MODE NAME" ... "===="), and BinHex 4.0 items
// (after "(This file must be converted", ":" ... ":" with 0x90 runs and
// three CRCs). The decoder takes lines one at a time, so an item may run on
// from one file into the next; what lies between items is passed over.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vellum::formats {

enum class EncodedKind { kUu, kBase64, kBinHex };

struct DecodedItem {
    EncodedKind kind = EncodedKind::kUu;
    std::string name;  // as the header gives it; never used as a path as it is
    unsigned mode = 0644;
    std::vector<std::uint8_t> data;
    std::vector<std::uint8_t> resource;  // BinHex resource fork
    // Lines skipped or padded, no end, a bad length or CRC, bytes missing.
    bool damaged = false;
    std::string damage;  // what was wrong first, for the trace
};

// CRC-CCITT as BinHex computes it (polynomial 0x1021, start 0).
std::uint16_t binhex_crc(std::uint16_t crc, const std::uint8_t* bytes, std::size_t count);

class TextDecoder {
  public:
    // One line without its line end (a CR left at its end is dropped).
    void line(std::string_view text);
    // The next line comes from another file: an item in progress may go on
    // there after lines that are not its own (mail headers of the next part).
    void next_file();
    // The input has ended: an item still open is kept as damaged.
    void finish();
    // The items decoded so far, in order; taken out of the decoder.
    std::vector<DecodedItem> take_items();
    bool in_item() const { return state_ != State::kOutside; }

  private:
    enum class State { kOutside, kUu, kBase64, kBinHexWait, kBinHex };
    void start(EncodedKind kind, std::string_view rest);
    void uu_line(std::string_view text);
    void base64_line(std::string_view text);
    void binhex_line(std::string_view text);
    void binhex_end();
    void close(bool damaged, const char* why);
    void mark(const char* why);

    State state_ = State::kOutside;
    DecodedItem item_;
    std::vector<DecodedItem> done_;
    bool between_files_ = false;  // lines of another kind may come before the item goes on
    bool base64_done_ = false;    // padding seen: only the end line may follow
    // BinHex: 6-bit groups and the run-length state.
    std::vector<std::uint8_t> binhex_bytes_;
    std::uint32_t bits_ = 0;
    int bit_count_ = 0;
    bool run_marker_ = false;
    bool have_last_ = false;
    std::uint8_t last_ = 0;
};

// The whole text decoded: the lines of every file in turn.
std::vector<DecodedItem> decode_text(std::string_view text);

}  // namespace vellum::formats
