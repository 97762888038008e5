// Command codes: what a menu item, a bar cell or a mouse action reports when
// it is not a key. They share the 16-bit event code with the keys
// (platform/key_codes.h) and start at 1000; a command has its own code here
// even where a key also runs it, so that the code names the command, not the key.
#pragma once

#include <cstdint>

#include "platform/key_codes.h"

namespace vellum::ui {

// The main screen's switches and settings.
inline constexpr uint16_t kCmdKeyBar = 1000;  // Ctrl-B arrives as this
inline constexpr uint16_t kCmdPathPrompt = 1001;
inline constexpr uint16_t kCmdClock = 1002;
inline constexpr uint16_t kCmdSaveSettings = 1003;
inline constexpr uint16_t kCmdTallCursor = 1004;
inline constexpr uint16_t kCmdSeparator = 1005;  // a menu separator; never chosen
inline constexpr uint16_t kCmdVideoModeText = 1006;
inline constexpr uint16_t kCmdLayOutPanels = 1007;

// Sort orders of the left panel (name, extension, time, size, unsorted;
// ascending, descending); the right panel's are kRightPanelOffset higher.
inline constexpr uint16_t kCmdLeftSortName = 1010;
inline constexpr uint16_t kCmdLeftSortExtension = 1011;
inline constexpr uint16_t kCmdLeftSortTime = 1012;
inline constexpr uint16_t kCmdLeftSortSize = 1013;
inline constexpr uint16_t kCmdLeftUnsorted = 1014;
inline constexpr uint16_t kCmdLeftAscending = 1017;
inline constexpr uint16_t kCmdLeftDescending = 1018;
inline constexpr uint16_t kCmdRightSortName = 1020;
inline constexpr uint16_t kCmdRightSortExtension = 1021;
inline constexpr uint16_t kCmdRightSortTime = 1022;
inline constexpr uint16_t kCmdRightSortSize = 1023;
inline constexpr uint16_t kCmdRightUnsorted = 1024;
inline constexpr uint16_t kCmdRightAscending = 1027;
inline constexpr uint16_t kCmdRightDescending = 1028;
inline constexpr uint16_t kRightPanelOffset = kCmdRightSortName - kCmdLeftSortName;

// Per-panel commands: left, right.
inline constexpr uint16_t kCmdLeftDriveInformation = 1030;
inline constexpr uint16_t kCmdRightDriveInformation = 1031;
inline constexpr uint16_t kCmdLeftFilter = 1040;
inline constexpr uint16_t kCmdRightFilter = 1041;
inline constexpr uint16_t kCmdLeftPanelSetup = 1042;
inline constexpr uint16_t kCmdRightPanelSetup = 1043;
inline constexpr uint16_t kCmdLeftReread = 1063;
inline constexpr uint16_t kCmdRightReread = 1064;

inline constexpr uint16_t kCmdFullScreen = 1045;
inline constexpr uint16_t kCmdPanelLayoutEditor = 1047;
inline constexpr uint16_t kCmdMouse = platform::kEventMouse;  // 1048
inline constexpr uint16_t kCmdOpenEntry = 1050;               // Enter from a double click or a menu
inline constexpr uint16_t kCmdHexEdit = 1051;
inline constexpr uint16_t kCmdDiskHexEdit = 1052;
inline constexpr uint16_t kCmdMenuRequest = platform::kEventMenuRequest;  // 1053
inline constexpr uint16_t kCmdMiniStatus = 1058;
inline constexpr uint16_t kCmdAltShift = platform::kEventAltShift;  // 1059
inline constexpr uint16_t kCmdOpenNamedFile = 1060;  // a file named on the command line
inline constexpr uint16_t kCmdGeosInformation = 1062;
inline constexpr uint16_t kCmdProgramTrace = 1067;

// The text editor's commands without a key of their own.
inline constexpr uint16_t kCmdDeleteBlock = 1065;
inline constexpr uint16_t kCmdBlockOff = 1066;
inline constexpr uint16_t kCmdNewFile = 1072;
inline constexpr uint16_t kCmdUndoLastChange = 1074;
inline constexpr uint16_t kCmdRedoUndoneChange = 1075;

}  // namespace vellum::ui
