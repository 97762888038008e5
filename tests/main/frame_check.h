// Boxes on a snapshot that nothing has drawn over: every top-left corner of
// the given line kind has its two sides and its bottom line whole.
#pragma once

#include <string>
#include <vector>

#include "session_fixture.h"

namespace vellum::testing {

struct FrameChars {
    const char* top_left;
    const char* top_right;
    const char* bottom_left;
    const char* bottom_right;
    const char* side;
    const char* line;
    const char* left_tee;   // a separator meeting the left side
    const char* right_tee;  // and the right side
};

inline constexpr FrameChars kSingleFrame = {"\u250c", "\u2510", "\u2514", "\u2518",
                                            "\u2502", "\u2500", "\u251c", "\u2524"};
inline constexpr FrameChars kDoubleFrame = {"\u2554", "\u2557", "\u255a", "\u255d",
                                            "\u2551", "\u2550", "\u255f", "\u2562"};

// Empty when every box of that kind is whole; otherwise where the first
// broken one starts and what is wrong.
inline std::string broken_frame(const std::string& snap, const FrameChars& f) {
    std::vector<std::vector<std::string>> grid;
    for (size_t at = 0; at < snap.size();) {
        const size_t end = snap.find('\n', at);
        grid.push_back(cells_of(snap.substr(at, end == std::string::npos ? end : end - at)));
        if (end == std::string::npos)
            break;
        at = end + 1;
    }
    const auto cell = [&](size_t r, size_t c) -> std::string {
        return r < grid.size() && c < grid[r].size() ? grid[r][c] : " ";
    };
    for (size_t r = 0; r < grid.size(); ++r) {
        for (size_t c = 0; c < grid[r].size(); ++c) {
            if (grid[r][c] != f.top_left)
                continue;
            const std::string where =
                "box at row " + std::to_string(r) + ", column " + std::to_string(c) + ": ";
            size_t right = c + 1;
            while (right < grid[r].size() && grid[r][right] != f.top_right)
                ++right;
            if (right >= grid[r].size())
                return where + "no top right corner";
            size_t bottom = r + 1;
            for (; bottom < grid.size(); ++bottom) {
                const std::string left = cell(bottom, c);
                if (left == f.bottom_left)
                    break;
                if (left != f.side && left != f.left_tee)
                    return where + "left side broken at row " + std::to_string(bottom);
                const std::string side = cell(bottom, right);
                if (side != f.side && side != f.right_tee)
                    return where + "right side broken at row " + std::to_string(bottom) + " by \"" +
                           side + "\"";
                if (left == f.left_tee) {
                    // A separator runs whole from side to side.
                    for (size_t k = c + 1; k < right; ++k) {
                        if (cell(bottom, k) != f.line)
                            return where + "separator at row " + std::to_string(bottom) +
                                   " broken at column " + std::to_string(k);
                    }
                }
            }
            if (bottom >= grid.size())
                return where + "no bottom";
            for (size_t k = c + 1; k < right; ++k) {
                if (cell(bottom, k) != f.line)
                    return where + "bottom line broken at column " + std::to_string(k);
            }
            if (cell(bottom, right) != f.bottom_right)
                return where + "no bottom right corner";
        }
    }
    return "";
}

}  // namespace vellum::testing
