/*
 * Lists a tokenised BASIC program. BasicLister reads the two-byte load address, then walks the
 * file line by line through ProgramReader, which serves bytes from a 64 KiB buffer. Each line is a
 * link word, a number word and bytes up to a zero. Text reaches the ListingOutput in chunks
 * through flush_line, with the number sent only with the first chunk. The output decides whether
 * to go past a zero link, sees progress, and can cancel or stop. TextListing gathers everything
 * into the one string that list_basic_program returns.
 */
#include "editors/basic_listing.h"

#include "editors/basic_tokens.h"

namespace vellum::editors {

namespace {

constexpr std::size_t kReadBlock = 64 * 1024;

}  // namespace

ProgramReader::ProgramReader(formats::ImageIo& source)
    : source_(source), length_(source.size()), buffer_(kReadBlock) {}

// Reloads the buffer starting at the current position, so later bytes are found relative to
// buffer_start_; false once position_ has reached length_.
bool ProgramReader::fill() {
    if (position_ >= length_) {
        return false;
    }
    buffer_start_ = position_;
    buffer_count_ = source_.read_at(position_, std::span<std::uint8_t>(buffer_));
    if (buffer_count_ == 0) {
        // A source that fails before its end ends there.
        length_ = position_;
        return false;
    }
    return true;
}

std::uint8_t ProgramReader::byte() {
    // Bytes come from the buffer until position_ passes its last one, and only then is a refill
    // tried.
    if (position_ >= buffer_start_ + buffer_count_ && !fill()) {
        end_reached_ = true;
        return 0;
    }
    const std::uint8_t b = buffer_[static_cast<std::size_t>(position_ - buffer_start_)];
    ++position_;
    return b;
}

std::uint16_t ProgramReader::word() {
    const std::uint8_t low = byte();
    const std::uint8_t high = byte();
    // Low byte first: bytes 0x01 0x08 give 0x0801.
    return static_cast<std::uint16_t>(low | high << 8);
}

BasicLister::BasicLister(formats::ImageIo& source) : reader_(source) {
    // Takes the file's first two bytes, so run starts at the first line's link.
    load_address_ = reader_.word();
}

// number_pending_ drops only after a write succeeds, so the later chunks of the same line go out
// without the number.
bool BasicLister::flush_line(ListingOutput& out) {
    const ListingChunk chunk{number_, number_pending_, text_};
    if (!out.write_chunk(chunk)) {
        return false;
    }
    number_pending_ = false;
    return true;
}

void BasicLister::step(ListingOutput& out, bool& cancelled) {
    out.progress(count_, reader_.length());
    if (count_ % kListingCancelInterval == 0 && out.cancel_requested()) {
        cancelled = true;
    }
}

ListingEnd BasicLister::run(ListingOutput& out) {
    bool decode_rest = false;
    bool cancelled = false;
    while (!reader_.end_reached()) {
        bool in_quotes = false;
        const std::uint16_t link = reader_.word();
        // A header cut by the end of the file holds no line.
        if (reader_.end_reached()) {
            break;
        }
        // A zero link normally ends the program. The listing goes on only when at least two bytes
        // remain and the output asks for it, and from then on zero links are no longer questioned.
        if (link == 0 && !decode_rest) {
            if (reader_.length() - reader_.position() < 2 || !out.decode_rest()) {
                break;
            }
            decode_rest = true;
        }
        const std::uint16_t number = reader_.word();
        if (reader_.end_reached()) {
            break;
        }
        number_ = std::to_string(number);
        number_pending_ = true;
        text_.clear();
        // The link and number words count as four bytes of progress.
        count_ += 4;
        step(out, cancelled);
        while (!cancelled) {
            const std::uint8_t b = reader_.byte();
            ++count_;
            // Flushes at the line's zero, when the text passes the threshold, or at the file's
            // end. byte() gives 0 at the end, so a cut line is still closed with end_line. After a
            // threshold flush, the byte that caused it starts the next chunk.
            if (b == 0 || text_.size() > kListingChunkThreshold || reader_.end_reached()) {
                if (!flush_line(out)) {
                    return ListingEnd::kStopped;
                }
                if (b == 0) {
                    out.end_line();
                    break;
                }
                text_.clear();
            }
            // Flipped before appending, so an opening quote is appended with in_quotes true and a
            // closing one with false.
            if (b == kQuoteByte) {
                in_quotes = !in_quotes;
            }
            append_basic_byte(text_, b, in_quotes);
            step(out, cancelled);
        }
        // The partial line is written and closed, and the result stays kFinished.
        if (cancelled) {
            if (!flush_line(out)) {
                return ListingEnd::kStopped;
            }
            out.end_line();
            break;
        }
    }
    return ListingEnd::kFinished;
}

namespace {

// Builds the text in memory. write_chunk never refuses, and cancel_requested keeps its default, so
// the listing ends only at the program's or the file's end.
class TextListing final : public ListingOutput {
  public:
    explicit TextListing(bool decode_rest) : decode_rest_(decode_rest) {}
    bool write_chunk(const ListingChunk& chunk) override {
        if (chunk.with_number) {
            text += chunk.number;
            text += ' ';
        }
        text += chunk.text;
        return true;
    }
    void end_line() override { text += "\r\n"; }
    bool decode_rest() override { return decode_rest_; }

    std::string text;

  private:
    bool decode_rest_;
};

}  // namespace

std::string list_basic_program(formats::ImageIo& source, bool decode_rest) {
    BasicLister lister(source);
    TextListing out(decode_rest);
    lister.run(out);
    return std::move(out.text);
}

}  // namespace vellum::editors
