#pragma once
// Turning a tokenised BASIC V2 program (a PRG with its load address) into
// listing text, front to back. The line links are only tested for zero and
// never followed, so damaged or relocated programs still list. Where the text
// goes, and the questions on the way, belong to the caller's output.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "formats/image_io.h"

namespace vellum::editors {

// A line's text is written out in pieces once it holds more than this many
// characters; the pieces of one line still form one output line.
inline constexpr std::size_t kListingChunkThreshold = 320;
// Bytes between two looks for Esc.
inline constexpr std::uint64_t kListingCancelInterval = 100;

// One piece of a line as it is written.
struct ListingChunk {
    std::string_view number;   // the line number as "%u" (kept for the whole line)
    bool with_number = false;  // the first piece: the number and a blank go first
    std::string_view text;
};

class ListingOutput {
  public:
    virtual ~ListingOutput() = default;
    // False stops the listing at once (nothing more is written).
    virtual bool write_chunk(const ListingChunk& chunk) = 0;
    virtual void end_line() = 0;
    // A zero link with bytes still after it: true to decode them too.
    virtual bool decode_rest() = 0;
    // `count` bytes of `length` taken since the load address.
    virtual void progress(std::uint64_t /*count*/, std::uint64_t /*length*/) {}
    // Asked every kListingCancelInterval bytes: true when the user pressed Esc.
    virtual bool cancel_requested() { return false; }
};

enum class ListingEnd {
    kFinished,  // the program, the file or Esc ended it: the closing follows
    kStopped,   // the output stopped it at once
};

// Reads the source through a buffer; a read at the end gives 0 and marks the
// end as reached (reading the last byte itself does not).
class ProgramReader {
  public:
    explicit ProgramReader(formats::ImageIo& source);
    std::uint8_t byte();
    std::uint16_t word();  // low byte first
    bool end_reached() const { return end_reached_; }
    std::uint64_t position() const { return position_; }
    std::uint64_t length() const { return length_; }

  private:
    bool fill();

    formats::ImageIo& source_;
    std::uint64_t length_;
    std::uint64_t position_ = 0;
    std::vector<std::uint8_t> buffer_;
    std::uint64_t buffer_start_ = 0;
    std::size_t buffer_count_ = 0;
    bool end_reached_ = false;
};

class BasicLister {
  public:
    // Reads the load address.
    explicit BasicLister(formats::ImageIo& source);
    std::uint16_t load_address() const { return load_address_; }
    std::uint64_t length() const { return reader_.length(); }
    ListingEnd run(ListingOutput& out);

  private:
    bool flush_line(ListingOutput& out);
    void step(ListingOutput& out, bool& cancelled);

    ProgramReader reader_;
    std::uint16_t load_address_ = 0;
    std::uint64_t count_ = 0;
    std::string number_;
    bool number_pending_ = false;
    std::string text_;
};

// The whole listing as text (number, blank, text, CR LF per line) with no
// question asked: what a file listing holds when the rest is not decoded.
std::string list_basic_program(formats::ImageIo& source, bool decode_rest = false);

}  // namespace vellum::editors
