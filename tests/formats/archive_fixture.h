#pragma once
// T64 and LNX files built byte by byte from their layouts, for the tape and
// archive tests.
#include <cstdint>
#include <string>
#include <vector>

#include "disk_fixture.h"
#include "formats/lnx.h"
#include "formats/t64.h"

namespace vellum::formats::test {

struct TapeSlot {
    std::uint8_t entry_type = 1;
    std::uint8_t file_type = 0x82;
    std::uint16_t start = 0x0801;
    std::uint16_t end = 0;
    std::uint32_t offset = 0;
    std::string name;
};

// A header with `slots` slots and `used` as the used count, the given slots in
// order from slot 0, then `data` appended.
inline std::vector<std::uint8_t> tape_bytes(int slots, int used, const std::vector<TapeSlot>& list,
                                            const std::vector<std::uint8_t>& data,
                                            const std::string& description = "C64S tape file") {
    std::vector<std::uint8_t> b(t64::kHeaderSize + static_cast<std::size_t>(slots) * 32, 0);
    std::copy(description.begin(), description.end(), b.begin());
    b[0x20] = 0;
    b[0x21] = 1;
    b[0x22] = static_cast<std::uint8_t>(slots & 0xFF);
    b[0x23] = static_cast<std::uint8_t>(slots >> 8);
    b[0x24] = static_cast<std::uint8_t>(used & 0xFF);
    b[0x25] = static_cast<std::uint8_t>(used >> 8);
    const std::string tape = "TEST TAPE";
    for (std::size_t i = 0; i < 24; ++i) {
        b[0x28 + i] = i < tape.size() ? static_cast<std::uint8_t>(tape[i]) : 0x20;
    }
    for (std::size_t s = 0; s < list.size(); ++s) {
        std::uint8_t* e = b.data() + 0x40 + s * 32;
        const TapeSlot& t = list[s];
        if (t.entry_type == 0 && t.name.empty()) {
            continue;  // a free slot: all zeros
        }
        e[0] = t.entry_type;
        e[1] = t.file_type;
        e[2] = static_cast<std::uint8_t>(t.start & 0xFF);
        e[3] = static_cast<std::uint8_t>(t.start >> 8);
        e[4] = static_cast<std::uint8_t>(t.end & 0xFF);
        e[5] = static_cast<std::uint8_t>(t.end >> 8);
        for (int k = 0; k < 4; ++k) {
            e[8 + k] = static_cast<std::uint8_t>(t.offset >> (8 * k));
        }
        for (std::size_t i = 0; i < 16; ++i) {
            e[0x10 + i] = i < t.name.size() ? static_cast<std::uint8_t>(t.name[i]) : 0x20;
        }
    }
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

// An LNX file from raw parts: the BASIC program when wanted, then the text.
inline std::vector<std::uint8_t> lnx_bytes(const std::string& text, bool basic = true) {
    std::vector<std::uint8_t> b;
    if (basic) {
        b.assign(lnx::kBasicProgram.begin(), lnx::kBasicProgram.end());
    }
    b.insert(b.end(), text.begin(), text.end());
    return b;
}

// One directory entry as writers lay it out.
inline std::string lnx_entry(const std::string& name, int blocks, char type, int last,
                             int record_length = -1) {
    std::string e = name;
    e.resize(16, '\xA0');
    e += "\r " + std::to_string(blocks) + " \r" + type + "\r";
    if (record_length >= 0) {
        e += " " + std::to_string(record_length) + " \r";
    }
    e += " " + std::to_string(last) + " \r";
    return e;
}

inline std::string lnx_header(int blocks, int files,
                              const std::string& signature = "*LYNX-VELLUM VERSION 3.0") {
    std::string pad = std::to_string(blocks);
    pad.resize(2, ' ');
    return "\r " + pad + " " + signature + "\r " + std::to_string(files) + " \r";
}

// Pads the directory area to `blocks` blocks and appends the data.
inline void lnx_finish(std::vector<std::uint8_t>& b, int blocks,
                       const std::vector<std::uint8_t>& data) {
    b.resize(static_cast<std::size_t>(blocks) * 254, 0);
    b.insert(b.end(), data.begin(), data.end());
}

}  // namespace vellum::formats::test
