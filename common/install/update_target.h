#pragma once
// The names an update deals with in the installation folder, shared by the
// client (before it hands over) and the updater (before it writes anything):
// the two programs, the variable by which the updater asks a restarted client
// to skip the hand-off, the rule for the name an update may be saved under, and
// how that name travels from the client to the updater.

#include <string>
#include <string_view>

// The programs' names without the platform's executable suffix.
inline constexpr std::string_view client_program_stem = "marvoli";
inline constexpr std::string_view updater_program_stem = "update";
// The uninstaller the Windows installer leaves beside the programs.
inline constexpr std::string_view uninstaller_program_stem = "uninstall";

// Set to "1" in the environment of a client the updater starts after a failed
// update: that client runs without handing over again.
inline constexpr const char* skip_update_variable = "MARVOLI_SKIP_UPDATE";

// True when `stem` (a GBK text, as the app-init answer delivers it) names a
// plain file in the installation folder that an update may replace, the same
// file on every platform, and travels to the updater intact. Refused are:
// - the empty name, ".", and any name with "..";
// - a control byte (below 0x20, or 0x7F), "/", "\\", and the bytes Windows
//   forbids in a file name: < > : " | ? *;
// - a last character "." or " ", which Windows drops from a file name;
// - a device name of Windows (CON, PRN, AUX, NUL, COM0-COM9, LPT0-LPT9, CONIN$,
//   CONOUT$) in any letter case, also with an extension ("nul.txt") and with
//   blanks before the extension or the end ("CON .txt");
// - "~" followed by a digit, the form of Windows' short aliases of long names
//   ("UNINST~1" names "uninstall.exe");
// - the updater, the uninstaller and the settings file in any letter case,
//   since Windows does not tell "UPDATE" from "update";
// - the previous client kept during an update, "marvoli-previous", an undone
//   client's file "marvoli-undone", and any
//   name that starts with "marvoli-update-pending", in any letter case
//   (common/install/update_undo.h);
// - bytes that are no GBK text, which no conversion carries intact, and a byte
//   of 0x80 or above that does not lead a two-byte character.
// A GBK trail byte that happens to be 0x5C or 0x7C belongs to its character.
// Every other name is allowed, so a new client may come under a new name,
// Chinese characters and inner blanks included.
bool is_plain_update_stem(std::string_view stem);

// The parameter text by which the client hands a plain stem (see above) to the
// updater: the stem in double quotes when it holds a blank, else the stem
// itself. Split by the updater's command-line rules, and by the platform's own
// (CommandLineToArgvW and the C run time's), it is one argument equal to the
// stem: a plain stem has no double quote and no backslash, which are the only
// bytes those rules treat specially inside quotes.
std::string update_name_parameter(std::string_view stem);
