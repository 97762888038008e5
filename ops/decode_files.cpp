/*
 * Decodes text-encoded files found in the given sources and writes each decoded item to the
 * request's directory. The sources' bytes are split into lines and fed to a single `TextDecoder`.
 * It is told when one source ends and the next begins, and it is finished once after the last
 * source. After each 64 KiB read, the items decoded so far are taken out and passed to
 * `ItemWriter`, which writes them through `write_tool_output` and keeps the counts and the end
 * state in the shared `DecodeOutcome`.
 */
#include "ops/decode_files.h"

#include <algorithm>

#include "ops/tool_output.h"

namespace vellum::ops {

namespace {

constexpr std::size_t kReadBuffer = 1 << 16;
// A longer line is no line of an encoded item; its rest is dropped.
constexpr std::size_t kMaxLine = 4096;

// A '/' is added only when the directory lacks one; an empty directory gives the name alone.
std::string joined(const std::string& directory, const std::string& name) {
    return directory.empty() || directory.back() == '/' ? directory + name : directory + "/" + name;
}

class ItemWriter {
  public:
    ItemWriter(const DecodeRequest& request, formats::Prompter& prompter, DecodeOutcome& outcome)
        : request_(request), prompter_(prompter), outcome_(outcome) {}

    // False when the run stops (Cancel, or a failed write).
    bool write(const formats::DecodedItem& item) {
        // `items` counts every item, including damaged ones the user declines, while `decoded`
        // counts only the files written.
        ++outcome_.items;
        const std::string name = decoded_name(item);
        // Declining a damaged item skips it, but the run goes on.
        if (item.damaged && !prompter_.ask("",
                                           {"\xF7"
                                            "CThe decoded file \"" +
                                            name + "\" is damaged. Keep it?"},
                                           false)) {
            return true;
        }
        if (!put(name, item.data)) {
            return false;
        }
        // The resource fork is written beside the data as name plus ".rsrc", only when asked for
        // and only when it is not empty.
        if (request_.save_resource_fork && !item.resource.empty()) {
            return put(name + ".rsrc", item.resource);
        }
        return true;
    }

  private:
    bool put(const std::string& name, const std::vector<std::uint8_t>& bytes) {
        const std::string target = joined(request_.directory, name);
        int error = 0;
        // `replace_all_` lives in the writer for the whole run and is passed to each call, data
        // and resource fork alike.
        switch (
            write_tool_output(target, bytes, prompter_, request_.sources, replace_all_, &error)) {
            case OutputStart::kOpen:
                ++outcome_.decoded;
                return true;
            case OutputStart::kSkipped:
                return true;
            // A write that would replace a source file is refused with a message, and the run
            // continues.
            case OutputStart::kRefused:
                prompter_.message("", {"\xF7"
                                       "CA decoded file would replace its source.",
                                       target});
                return true;
            case OutputStart::kCancelled:
                outcome_.end = ToolEnd::kCancelled;
                return false;
            case OutputStart::kFailed:
                outcome_.end = ToolEnd::kFailed;
                outcome_.error = error;
                outcome_.failed = target;
                return false;
        }
        return false;
    }

    const DecodeRequest& request_;
    formats::Prompter& prompter_;
    DecodeOutcome& outcome_;
    bool replace_all_ = false;
};

}  // namespace

std::string decoded_name(const formats::DecodedItem& item) {
    return name_from_file(item.name);
}

std::string decoded_text(int count) {
    // 1 gives "1 file decoded."; any other count, 0 included, uses "files".
    return "\xF7"
           "C" +
           std::to_string(count) + (count == 1 ? " file" : " files") + " decoded.";
}

DecodeOutcome decode_files(std::span<formats::ImageIo* const> sources, const DecodeRequest& request,
                           formats::Prompter& prompter) {
    DecodeOutcome outcome;
    ItemWriter writer(request, prompter, outcome);
    formats::TextDecoder decoder;
    // The sum of all source sizes is the progress total, against which `done` is reported.
    std::uint64_t total = 0;
    for (formats::ImageIo* io : sources) {
        total += io->size();
    }
    // Gives false as soon as the writer stops the run; the writer has already recorded the reason
    // in `outcome`.
    auto flush = [&]() {
        for (const formats::DecodedItem& item : decoder.take_items()) {
            if (!writer.write(item)) {
                return false;
            }
        }
        return true;
    };
    std::vector<std::uint8_t> buffer(kReadBuffer);
    std::string line;
    std::uint64_t done = 0;
    bool first = true;
    for (formats::ImageIo* io : sources) {
        if (!first) {
            // The decoder learns of each boundary between sources, but not before the first
            // source.
            decoder.next_file();
        }
        first = false;
        line.clear();
        const std::uint64_t size = io->size();
        for (std::uint64_t at = 0; at < size;) {
            // A true result from the progress callback cancels the run before the next read.
            if (request.progress && request.progress(done, total)) {
                outcome.end = ToolEnd::kCancelled;
                return outcome;
            }
            const std::size_t want =
                static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), size - at));
            const std::size_t got = io->read_at(at, std::span(buffer.data(), want));
            // A read that returns nothing ends the current source early.
            if (got == 0) {
                break;
            }
            for (std::size_t i = 0; i < got; ++i) {
                const char c = static_cast<char>(buffer[i]);
                // Only '\n' ends a line, so a '\r' before it stays in the line. Bytes past
                // `kMaxLine` are dropped until the next newline.
                if (c == '\n') {
                    decoder.line(line);
                    line.clear();
                } else if (line.size() < kMaxLine) {
                    line += c;
                }
            }
            at += got;
            done += got;
            // Items are written after each read, as soon as they are decoded, and not only at the
            // end.
            if (!flush()) {
                return outcome;
            }
        }
        // A last line without a newline is still passed to the decoder.
        if (!line.empty()) {
            decoder.line(line);
        }
        if (!flush()) {
            return outcome;
        }
    }
    // `finish` releases whatever is still pending. The result of the last flush is not needed,
    // because the writer records any stop in `outcome`.
    decoder.finish();
    flush();
    return outcome;
}

}  // namespace vellum::ops
