// The buffered file layer on arbitrary file contents and arbitrary sequences
// of reads, give-backs, seeks and writes, compared step by step with a plain
// model of the file (a byte vector and a position).
// Input: buffer size, flags (bit 0: opened for writing too), content length
// (2 bytes, little-endian), the content, then operations (one byte each, most
// with one argument byte).
// Checked: every byte, line and block read is the model's, the position and
// the end flag agree after every step, and the file holds exactly the model's
// bytes when it is closed.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "files/buffered_file.h"

using vellum::files::FileTable;

namespace {

void check(bool ok) {
    if (!ok) {
        __builtin_trap();
    }
}

const std::string& file_path() {
    static const std::string path = [] {
        const char* tmp = std::getenv("TMPDIR");
        std::string dir =
            std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/vellum-fuzz-file-XXXXXX";
        check(::mkdtemp(dir.data()) != nullptr);
        return dir + "/data";
    }();
    return path;
}

void write_file(const std::vector<std::uint8_t>& bytes) {
    const int fd = ::open(file_path().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    check(fd >= 0);
    check(::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()));
    ::close(fd);
}

std::vector<std::uint8_t> read_file() {
    const int fd = ::open(file_path().c_str(), O_RDONLY | O_CLOEXEC);
    check(fd >= 0);
    std::vector<std::uint8_t> bytes;
    std::array<std::uint8_t, 4096> chunk{};
    for (;;) {
        const ssize_t n = ::read(fd, chunk.data(), chunk.size());
        check(n >= 0);
        if (n == 0) {
            break;
        }
        bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + n);
    }
    ::close(fd);
    return bytes;
}

// The file as it should be.
struct Model {
    std::vector<std::uint8_t> bytes;
    std::size_t position = 0;

    // Byte read at the position: -1 at or past the end.
    int take() {
        if (position >= bytes.size()) {
            return -1;
        }
        return bytes[position++];
    }
    void put(std::uint8_t byte) {
        if (bytes.size() < position) {
            bytes.resize(position, 0);  // a gap reads as zeros
        }
        if (position < bytes.size()) {
            bytes[position] = byte;
        } else {
            bytes.push_back(byte);
        }
        ++position;
    }
    // The line rules: LF skipped, CR ends the line, a full buffer ends it too
    // (a CR right after it still belongs to it).
    int read_line(std::size_t buffer_length, std::string& line) {
        line.clear();
        bool any = false;
        for (;;) {
            if (line.size() == buffer_length - 1) {
                const int next = take();
                if (next >= 0 && next != 0x0D) {
                    --position;
                }
                break;
            }
            const int byte = take();
            if (byte < 0) {
                break;
            }
            if (byte == 0x0A) {
                continue;
            }
            any = true;
            if (byte == 0x0D) {
                break;
            }
            line.push_back(static_cast<char>(byte));
        }
        return !any && line.empty() ? -1 : static_cast<int>(line.size());
    }
};

// Reads input bytes; zeros once they run out.
struct Input {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at = 0;
    bool empty() const { return at >= size; }
    std::uint8_t next() { return at < size ? data[at++] : 0; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Input in{data, size};
    const std::uint8_t size_choice = in.next();
    const auto buffer_size = static_cast<std::uint16_t>(
        size_choice >= 0xF0 ? FileTable::kDefaultBufferSize : 1 + size_choice % 64);
    const bool writable = (in.next() & 1) != 0;
    std::size_t length = in.next();
    length |= static_cast<std::size_t>(in.next()) << 8;
    length = std::min(length, size - std::min(size, in.at));
    Model model;
    model.bytes.assign(data + in.at, data + in.at + length);
    in.at += length;
    write_file(model.bytes);

    FileTable table;
    const int handle =
        table.open_file_sized(file_path().c_str(), writable ? "R+" : "R", buffer_size, 0, 0);
    check(handle >= 0);
    std::array<char, 64> line_buffer{};
    std::vector<std::uint8_t> block;
    std::string expected_line;
    for (int steps = 0; !in.empty() && steps < 2000; ++steps) {
        const std::uint8_t op = in.next();
        switch (op % 11) {
            case 0: {  // read_byte
                const int expected = model.take();
                const int got = table.read_byte(handle);
                check(got == (expected < 0 ? 0 : expected));
                check(table.at_end_of_file(handle) == (expected < 0 ? 1 : 0));
                break;
            }
            case 1: {  // read_line
                const std::size_t buffer_length = 2 + in.next() % (line_buffer.size() - 1);
                const int expected = model.read_line(buffer_length, expected_line);
                const int got = table.read_line(handle, line_buffer.data(), buffer_length);
                check(got == expected);
                // The line may hold NUL bytes of its own; the terminator follows it.
                const std::size_t stored = got < 0 ? 0 : static_cast<std::size_t>(got);
                check(std::string(line_buffer.data(), stored) == expected_line);
                check(line_buffer[stored] == '\0');
                break;
            }
            case 2: {  // unread_byte of the byte before the position
                if (model.position == 0 || model.position > model.bytes.size()) {
                    check(model.position != 0 ||
                          table.unread_byte(handle, model.bytes.empty() ? 0 : model.bytes[0]) == 1);
                    break;
                }
                if (table.unread_byte(handle, model.bytes[model.position - 1]) == 0) {
                    --model.position;
                    check(table.at_end_of_file(handle) == 0);
                }
                break;
            }
            case 3: {  // seek from start, position or end
                const int origin = in.next() % 3;
                const int offset = static_cast<std::int8_t>(in.next());
                const std::int64_t base = origin == 0 ? 0
                                          : origin == 1
                                              ? static_cast<std::int64_t>(model.position)
                                              : static_cast<std::int64_t>(model.bytes.size());
                const std::int64_t target = base + offset;
                const int got = table.seek_file(handle, origin, offset);
                check(got == (target < 0 ? 1 : 0));
                if (target >= 0) {
                    model.position = static_cast<std::size_t>(target);
                }
                break;
            }
            case 4: {  // read_block
                const std::uint32_t count = in.next() * 3u;
                block.assign(count + 1, 0xEE);
                const std::uint32_t got = table.read_block(handle, count, block.data());
                std::uint32_t expected = 0;
                while (expected < count && model.take() >= 0) {
                    ++expected;
                }
                check(got == expected);
                check(got == 0 || std::equal(block.begin(), block.begin() + got,
                                             model.bytes.begin() + (model.position - got)));
                check(block[count] == 0xEE);
                check(table.at_end_of_file(handle) == (got < count ? 1 : 0));
                break;
            }
            case 5:  // file_length
                check(table.file_length(handle) == model.bytes.size());
                break;
            case 6:  // rewind
                check(table.rewind_file(handle) == 0);
                model.position = 0;
                break;
            case 7: {  // write_byte
                const std::uint8_t byte = in.next();
                if (writable) {
                    check(table.write_byte(handle, byte) == 0);
                    model.put(byte);
                }
                break;
            }
            case 8: {  // write_block
                const std::size_t count = std::min<std::size_t>(in.next() % 40, in.size - in.at);
                if (writable) {
                    check(table.write_block(handle, static_cast<std::uint32_t>(count),
                                            data + in.at) == count);
                    for (std::size_t i = 0; i < count; ++i) {
                        model.put(data[in.at + i]);
                    }
                }
                in.at += count;
                break;
            }
            case 9: {  // resize_file
                const std::size_t new_size = in.next() * 2u;
                if (writable) {
                    check(table.resize_file(handle, static_cast<std::uint32_t>(new_size)) == 0);
                    const bool larger = new_size > model.bytes.size();
                    model.bytes.resize(new_size, 0);
                    model.position = larger ? 0 : new_size;
                }
                break;
            }
            default:  // flush_file
                check(table.flush_file(handle) == 0);
                break;
        }
        check(table.tell_file(handle) == model.position);
    }
    check(table.close_file(handle) == 0);
    check(read_file() == model.bytes);
    return 0;
}
