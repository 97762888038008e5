#pragma once
// Indices of the option-table bytes the panels read. Paired options hold the
// left panel's byte at the index and the right panel's at index + 1.
#include <cstddef>

namespace vellum::panels {

inline constexpr std::size_t kOptIncludeHiddenInTag = 2;  // pair
inline constexpr std::size_t kOptShowHidden = 4;          // pair
inline constexpr std::size_t kOptIncludeDirsInTag = 7;    // pair
inline constexpr std::size_t kOptTallCursor = 22;
inline constexpr std::size_t kOptSortOrder = 24;    // pair, 0..4
inline constexpr std::size_t kOptReverseSort = 26;  // pair
inline constexpr std::size_t kOptFkeyBar = 28;
inline constexpr std::size_t kOptPanelShown = 33;  // pair
inline constexpr std::size_t kOptFullScreen = 35;
inline constexpr std::size_t kOptFileInfoLine = 36;         // pair
inline constexpr std::size_t kOptAltLayoutHost = 42;        // pair
inline constexpr std::size_t kOptAltLayoutDisk = 44;        // pair
inline constexpr std::size_t kOptAltLayoutTape = 46;        // pair
inline constexpr std::size_t kOptDiskFreeLine = 48;         // pair
inline constexpr std::size_t kOptPanelVisibleOnStart = 52;  // pair
inline constexpr std::size_t kOptIncludeSepsInTag = 67;     // pair
inline constexpr std::size_t kOptShowAllFiles = 70;         // pair
inline constexpr std::size_t kOptAltLayoutOther = 72;       // pair
inline constexpr std::size_t kOptCursorDownOnInsert = 78;   // one for both panels
inline constexpr std::size_t kOptLongNameOnly = 79;         // pair
inline constexpr std::size_t kOptAltLayoutCompressed = 83;  // pair
inline constexpr std::size_t kOptPanelHeight = 85;          // percent of the screen
inline constexpr std::size_t kOptScrollBar = 92;            // pair
inline constexpr std::size_t kOptShowLowercase = 96;
inline constexpr std::size_t kOptFileFilterOn = 117;       // pair
inline constexpr std::size_t kOptShowExecutables = 119;    // pair
inline constexpr std::size_t kOptShowDirectories = 121;    // pair
inline constexpr std::size_t kOptShowImages = 123;         // pair
inline constexpr std::size_t kOptShowOthers = 125;         // pair
inline constexpr std::size_t kOptDirectoryFilterOn = 127;  // pair

}  // namespace vellum::panels
