// Every option of the 275-byte option table by name, and the one accessor that
// reads it. An option that exists once per panel ("pair") holds the left
// panel's byte at its index and the right panel's at index + 1. Quoted texts
// are the option's label in the configuration dialogs.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace vellum::loader {

inline constexpr std::size_t kOptionTableSize = 275;

// Values of the editor's save format (option 103).
inline constexpr std::uint8_t kSaveFormatDos = 0;
inline constexpr std::uint8_t kSaveFormatMac = 1;
inline constexpr std::uint8_t kSaveFormatUnix = 2;

enum class Option : std::uint16_t {
    PutFilesOnDirTrack = 0,    // "Put files on dir trk" ("Include directory tracks as file space")
    ConfirmOnExit = 1,         // "Confirm on exit": F10 asks " Quit? "
    IncludeHiddenInTag = 2,    // pair: "Include H/S files in +/- tag"
    ShowHidden = 4,            // pair: "Show hidden/system"
    LogCheckFindings = 6,      // "Log findings to file" (image check)
    IncludeDirsInTag = 7,      // pair: "Include DIR's in +/- tag"
    WelcomeBox = 9,            // Show "Welcome to..." box on startup
    T64DirectorySize = 10,     // "T64 directory size:": with 11 one 16-bit value, low byte first
    ScreenRows = 12,           // screen height wanted: 0 no change, 25, 43 or 50 lines
    ConvertDefaultType = 13,   // default destination format of a conversion, "D64" 1 to "D81" 9
    AutoConvertNames = 14,     // "Auto-convert filenames"
    SaveOnExit = 15,           // "Auto-save settings on exit"
    LogCopyErrors = 16,        // "Log DOS copy/move disk errors"
    PauseOnReturn = 17,        // "Pause on return from shell"
    ExternalTextEditor = 18,   // "Use external Text editor:"
    ExternalHexEditor = 19,    // "Use external HEX editor :"
    ExternalViewer = 20,       // "Use external File viewer:"
    ColourMode = 21,           // "Color" 0, "Mono/Laptop" 1
    TallCursor = 22,           // "Tall cursor"
    TabSize = 23,              // "Tab size:"
    SortOrder = 24,            // pair: 0 name, 1 extension, 2 date and time, 3 size, 4 unsorted
    ReverseSort = 26,          // pair: 1 descending
    KeyBar = 28,               // "Fkey bar": the function-key bar is shown
    UniqueNames = 29,          // "Auto-create unique names"
    WipeFile = 30,             // "WipeFile" files before deleting
    CaseSensitiveSearch = 31,  // "Case-sensitive search/replace"
    BlockFormatWidth = 32,     // "Block fmt line width:"
    PanelShown = 33,           // pair: the panel is on the screen
    FullScreen = 35,           // "Full Screen (100%)"; off: option 85 gives the height
    FileInfoLine = 36,         // pair: "Show file info status line"
    PathPrompt = 38,           // "Path prompt": the prompt shows the directory
    ShowVideoMode = 39,        // "Show mode": the screen-size text on the top row
    InterleaveD64 = 40,        // sector interleave "D64/X64:"
    AltLayoutHost = 42,        // pair: alternate layout of host directory panels
    AltLayoutDisk = 44,        // pair: alternate layout of disk image panels
    AltLayoutTape = 46,        // pair: alternate layout of tape image panels
    DiskFreeLine = 48,         // pair: "Show "Disk Free" status line"
    CheckRepair = 50,          // image check: "Scan only" 0, "Scan/repair" 1
    PanelVisibleOnStart = 52,  // pair: "Panel visible on startup"
    FortyTrackImages = 54,     // "Make 40 track images"
    DefaultExtendedDos = 55,   // "Speed DOS" 0, "Dolphin DOS" 1, "Prologic DOS" 2
    AppendErrorBlock = 56,     // "Append error block"
    WipeDeletedFiles = 57,     // "Wipe deleted files" (disk images)
    RetryRead = 58,            // "Retry read on error, times max."
    ClearSlackSpace = 59,      // "Clear file slack space"
    CheckCrossLinks = 60,      // "Xlinked with directory"
    FindDeletedFiles = 61,     // "Find deleted files"
    FindLostChains = 62,       // "Find lost chains"
    ZeroUnusedSectors = 63,    // "Zero unused sectors"
    CompressDirectory = 64,    // "Compress directory"
    ExtraDiskChecks = 65,      // "Do extra disk checks"
    Pattern4B01 = 66,          // 1541 "4B 01" pattern
    IncludeSepsInTag = 67,     // pair: "Include SEP's in +/- tag"
    RetryCount = 69,           // the "times max." count of option 58
    ShowAllFiles = 70,         // pair: "Show all files"
    AltLayoutOther = 72,       // pair: alternate layout of other container panels
    LongFileNames = 74,        // "Use Windows long file names"
    AutoIndent = 75,           // "Auto-indent line"
    RetainDateTime = 76,       // "Retain date & time on file copies"
    EscTogglesPanels = 77,     // "ESC toggles panels on/off"
    CursorDownOnInsert = 78,   // "Cursor down on INSERT tag" (one for both panels)
    LongNameOnly = 79,         // pair: "Display long filename only"
    SeparateFiles = 81,        // "Convert to separate files"
    AltLayoutCompressed = 83,  // pair: alternate layout of compressed archive panels
    PanelHeight = 85,          // panel height in percent of the screen
    NortonEditorKeys = 86,     // "Use Norton Editor keys"
    LongDestNames = 87,        // "Use long C64 dest. names"
    ScrollSize = 88,           // "X scroll size:"
    KeepDosCase = 89,          // "Keep DOS filename case"
    CursorNavigation = 90,     // "Use CRSR-LEFT/RIGHT navigation"
    WipeMethod = 91,           // "Linear" 0, "Random" 1
    ScrollBar = 92,            // pair: "Show scroll bar"
    JustifyParagraph = 94,     // Justify paragraph on "block format"
    AutoExpandT64 = 95,        // "Auto-expand T64 dir."
    ShowLowercase = 96,        // "Show C64 names in lowercase"
    InterleaveD71 = 97,        // sector interleave "D71:"
    BamUsedCharacter = 98,     // BAM editor: the character shown for a used block
    BamFreeCharacter = 99,     // BAM editor: the character shown for a free block
    SeparatorKind = 100,       // directory editor: the separator kind inserted
    SeparatorGroup = 102,      // directory editor: the current separator group
    SaveFormat = 103,          // editor "Save format:": "PC/DOS" 0, "Mac" 1, "Unix" 2
    DisassemblyFormat = 104,   // "Text" 0, "C64 SEQ (text)" 1, "C64 PRG" 2
    DisassemblyStartLine = 105,  // "Start Line#:" of PRG output
    DisassemblyIncrement = 106,  // "Increment:" of PRG output
    DisassemblyOrigin = 107,     // Use "ORG=" 0, Use "*=" 1
    DisassemblyText = 108,       // Use ".asc" 0, Use ".text" 1
    SaveActivePath = 109,        // "Save active panel path on exit"
    SaveInactivePath = 110,      // "Save inactive panel path on exit"
    CalculateSize = 111,         // "Calculate size of selected files"
    CheckContinuous = 112,       // image check: "Continuous"
    AssignRomLabels = 113,       // "Auto-assign ROM & I/O addresses"
    RomLabelStyle = 114,         // predefined names 0, shorter labels ("_d012") 1
    WrapOnCursorLeft = 115,      // "Auto-wraparound on cursor left"
    AddTypeToName = 116,         // "Add C64 type to name"
    FileFilterOn = 117,          // pair: the file filter is in force
    ShowExecutables = 119,       // pair: "Show executables"
    ShowDirectories = 121,       // pair: "Show directories"
    ShowImages = 123,            // pair: "Show images"
    ShowOthers = 125,            // pair: "Show all others"
    DirectoryFilterOn = 127,     // pair: the directory filter is in force
    AutoConvertUnicode = 129,    // "Auto-convert Unicode format"
    AutoDetectDos = 130,         // "Auto-detect DOS type" 1, "Always ask the user" 0
    OverwriteLogs = 131,         // "Overwrite old log files"
    SyncBits = 132,              // "SYNC size (bits)"
    DisassemblyLineEnd = 133,    // "DOS" 0, "Mac" 1, "Unix" 2
    DisassemblyStyle = 134,      // "No formatting" 0 to "Just like it is on screen" 3
    ExternalWhenTooLarge = 136,  // "Use external when file too large"

    // Settings kept in variables of their own and mirrored here before a
    // save or a shell exit.
    RepeatDelay = 200,         // keyboard repeat delay, 0 to 3
    RepeatRate = 201,          // keyboard repeat rate, 0 to 31
    AltOpensMenu = 202,        // "ALT-key drops main menus"
    MouseSpeed = 203,          // 0 to 3
    SwapMouseButtons = 204,    // "Left-handed mouse"
    SaverOn = 205,             // the screen saver runs
    SaverDelay = 206,          // minutes before the screen saver starts
    MouseEndsSaver = 207,      // mouse movement ends the screen saver
    SaverModuleMinutes = 208,  // minutes each screen saver module runs
    SaverModuleChoice = 209,   // a single module or modules at random
    SaverModules = 210,        // 7 bytes: one selection flag per screen saver module
    // The screen saver modules' parameters (limits and labels: ui/saver_modules).
    SaverStarCount = 220,       // Star field: stars on the screen
    SaverStarSpeed = 221,       // Star field: speed, 1 to 9
    SaverWormCount = 222,       // Worms: how many
    SaverWormLength = 223,      // Worms: cells in each worm
    SaverWormSpeed = 224,       // Worms: speed, 1 to 9
    SaverPetsciiDensity = 225,  // Falling PETSCII: falling columns in percent
    SaverPetsciiSpeed = 226,    // Falling PETSCII: speed, 1 to 9
    SaverPetsciiTrail = 227,    // Falling PETSCII: length of the trails
    SaverClockSpeed = 228,      // Bouncing clock: speed, 1 to 9
    SaverClockDate = 229,       // Bouncing clock: the date below the time
    SaverReadyBlink = 230,      // READY prompt: the cursor blinks
    SaverReadyColours = 231,    // READY prompt: in the C64's blue colours
    SaverLifeDensity = 232,     // Life: cells alive at the start, in percent
    SaverLifeSpeed = 233,       // Life: generations a second
    SaverLifeReseed = 234,      // Life: generations before a new start
    SaverLifeWrap = 235,        // Life: the edges wrap round
    ClockShown = 237,           // "Display time"
    Clock24Hour = 238,          // "24 hour time"
    DateShown = 239,            // "Include date"
    SoundOn = 240,              // "Beep on errors"
};

// Bytes an option takes: 2 for a pair and for the 16-bit T64 directory size,
// 7 for the screen saver module flags, else 1; 0 for a value that
// names no option. An option without its case here does not compile, nor
// does a second name for an index (a duplicate case).
#pragma GCC diagnostic push
#pragma GCC diagnostic error "-Wswitch"
constexpr std::size_t option_width(Option option) {
    switch (option) {
        case Option::IncludeHiddenInTag:
        case Option::ShowHidden:
        case Option::IncludeDirsInTag:
        case Option::T64DirectorySize:
        case Option::SortOrder:
        case Option::ReverseSort:
        case Option::PanelShown:
        case Option::FileInfoLine:
        case Option::AltLayoutHost:
        case Option::AltLayoutDisk:
        case Option::AltLayoutTape:
        case Option::DiskFreeLine:
        case Option::PanelVisibleOnStart:
        case Option::IncludeSepsInTag:
        case Option::ShowAllFiles:
        case Option::AltLayoutOther:
        case Option::LongNameOnly:
        case Option::AltLayoutCompressed:
        case Option::ScrollBar:
        case Option::FileFilterOn:
        case Option::ShowExecutables:
        case Option::ShowDirectories:
        case Option::ShowImages:
        case Option::ShowOthers:
        case Option::DirectoryFilterOn:
            return 2;
        case Option::SaverModules:
            return 7;
        case Option::PutFilesOnDirTrack:
        case Option::ConfirmOnExit:
        case Option::LogCheckFindings:
        case Option::WelcomeBox:
        case Option::ScreenRows:
        case Option::ConvertDefaultType:
        case Option::AutoConvertNames:
        case Option::SaveOnExit:
        case Option::LogCopyErrors:
        case Option::PauseOnReturn:
        case Option::ExternalTextEditor:
        case Option::ExternalHexEditor:
        case Option::ExternalViewer:
        case Option::ColourMode:
        case Option::TallCursor:
        case Option::TabSize:
        case Option::KeyBar:
        case Option::UniqueNames:
        case Option::WipeFile:
        case Option::CaseSensitiveSearch:
        case Option::BlockFormatWidth:
        case Option::FullScreen:
        case Option::PathPrompt:
        case Option::ShowVideoMode:
        case Option::InterleaveD64:
        case Option::CheckRepair:
        case Option::FortyTrackImages:
        case Option::DefaultExtendedDos:
        case Option::AppendErrorBlock:
        case Option::WipeDeletedFiles:
        case Option::RetryRead:
        case Option::ClearSlackSpace:
        case Option::CheckCrossLinks:
        case Option::FindDeletedFiles:
        case Option::FindLostChains:
        case Option::ZeroUnusedSectors:
        case Option::CompressDirectory:
        case Option::ExtraDiskChecks:
        case Option::Pattern4B01:
        case Option::RetryCount:
        case Option::LongFileNames:
        case Option::AutoIndent:
        case Option::RetainDateTime:
        case Option::EscTogglesPanels:
        case Option::CursorDownOnInsert:
        case Option::SeparateFiles:
        case Option::PanelHeight:
        case Option::NortonEditorKeys:
        case Option::LongDestNames:
        case Option::ScrollSize:
        case Option::KeepDosCase:
        case Option::CursorNavigation:
        case Option::WipeMethod:
        case Option::JustifyParagraph:
        case Option::AutoExpandT64:
        case Option::ShowLowercase:
        case Option::InterleaveD71:
        case Option::BamUsedCharacter:
        case Option::BamFreeCharacter:
        case Option::SeparatorKind:
        case Option::SeparatorGroup:
        case Option::SaveFormat:
        case Option::DisassemblyFormat:
        case Option::DisassemblyStartLine:
        case Option::DisassemblyIncrement:
        case Option::DisassemblyOrigin:
        case Option::DisassemblyText:
        case Option::SaveActivePath:
        case Option::SaveInactivePath:
        case Option::CalculateSize:
        case Option::CheckContinuous:
        case Option::AssignRomLabels:
        case Option::RomLabelStyle:
        case Option::WrapOnCursorLeft:
        case Option::AddTypeToName:
        case Option::AutoConvertUnicode:
        case Option::AutoDetectDos:
        case Option::OverwriteLogs:
        case Option::SyncBits:
        case Option::DisassemblyLineEnd:
        case Option::DisassemblyStyle:
        case Option::ExternalWhenTooLarge:
        case Option::RepeatDelay:
        case Option::RepeatRate:
        case Option::AltOpensMenu:
        case Option::MouseSpeed:
        case Option::SwapMouseButtons:
        case Option::SaverOn:
        case Option::SaverDelay:
        case Option::MouseEndsSaver:
        case Option::SaverModuleMinutes:
        case Option::SaverModuleChoice:
        case Option::SaverStarCount:
        case Option::SaverStarSpeed:
        case Option::SaverWormCount:
        case Option::SaverWormLength:
        case Option::SaverWormSpeed:
        case Option::SaverPetsciiDensity:
        case Option::SaverPetsciiSpeed:
        case Option::SaverPetsciiTrail:
        case Option::SaverClockSpeed:
        case Option::SaverClockDate:
        case Option::SaverReadyBlink:
        case Option::SaverReadyColours:
        case Option::SaverLifeDensity:
        case Option::SaverLifeSpeed:
        case Option::SaverLifeReseed:
        case Option::SaverLifeWrap:
        case Option::ClockShown:
        case Option::Clock24Hour:
        case Option::DateShown:
        case Option::SoundOn:
            return 1;
    }
    return 0;
}
#pragma GCC diagnostic pop

constexpr std::size_t option_index(Option option) {
    return static_cast<std::size_t>(option);
}

// That every named option lies inside the table with all of its bytes, and
// that no two share a byte, is checked at compile time in option_index.cpp.

// The table as the program state owns it; every read goes through a name, so
// no index can fall outside the table.
class OptionTable {
  public:
    explicit OptionTable(std::span<std::uint8_t, kOptionTableSize> bytes) : bytes_(bytes) {}

    std::uint8_t& operator[](Option option) const { return bytes_[option_index(option)]; }
    // A per-panel option: side 0 left, 1 right. An option held once answers
    // its own byte for either side.
    std::uint8_t& at(Option option, int side) const {
        const bool pair = option_width(option) == 2 && option != Option::T64DirectorySize;
        return bytes_[option_index(option) + (pair && side == 1 ? 1 : 0)];
    }
    // The one 16-bit option (the T64 directory size), low byte first.
    std::uint16_t word(Option option) const {
        const std::size_t at = option_index(option);
        return static_cast<std::uint16_t>(bytes_[at] | bytes_[at + 1] << 8);
    }
    void set_word(Option option, std::uint16_t value) const {
        const std::size_t at = option_index(option);
        bytes_[at] = static_cast<std::uint8_t>(value & 0xFF);
        bytes_[at + 1] = static_cast<std::uint8_t>(value >> 8);
    }
    // The whole table, for the settings file and for the disk formats.
    std::span<std::uint8_t, kOptionTableSize> bytes() const { return bytes_; }

  private:
    std::span<std::uint8_t, kOptionTableSize> bytes_;
};

}  // namespace vellum::loader
