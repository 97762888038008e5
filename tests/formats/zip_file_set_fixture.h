#pragma once
// ZipCode file sets built from their layout: the directory file and data
// parts of fill records.
#include <cstdint>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "formats/zipcode.h"

namespace vellum::formats::test {

inline std::vector<std::uint8_t> file_set_directory(
    const std::vector<std::tuple<std::string, char, int>>& files) {
    std::vector<std::uint8_t> dir(zip_file_set::kFirstRecordAt, 0);
    dir[zip_file_set::kCountAt] = static_cast<std::uint8_t>(files.size());
    for (const auto& [name, type, blocks] : files) {
        std::vector<std::uint8_t> rec(zip_file_set::kRecordSize, 0);
        for (std::size_t i = 0; i < 16; ++i) {
            rec[i] = i < name.size() ? static_cast<std::uint8_t>(name[i]) : 0xA0;
        }
        rec[zip_file_set::kType] = static_cast<std::uint8_t>(type);
        rec[zip_file_set::kBlocks] = static_cast<std::uint8_t>(blocks);
        dir.insert(dir.end(), rec.begin(), rec.end());
    }
    return dir;
}

// A data part: load address, count, then fill records standing for blocks
// (link track, link sector).
inline std::vector<std::uint8_t> file_set_part(const std::vector<std::pair<int, int>>& links) {
    std::vector<std::uint8_t> part = {0x00, 0x04, static_cast<std::uint8_t>(links.size())};
    for (const auto& [t, s] : links) {
        part.insert(part.end(),
                    {static_cast<std::uint8_t>(t | 0x40), static_cast<std::uint8_t>(s), 0x11});
    }
    return part;
}

}  // namespace vellum::formats::test
