#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Takes the numbers of the standard handles that the program was started without, so
// that no file opened later is mistaken for one of them. Using such a handle then fails
// as using a closed one would: reading with error code 6, writing likewise.
void ParkStandardHandles();

// Makes the standard input unusable, as it is for a program started from the desktop:
// reading an unnamed register then fails with error code 6.
void DetachStandardInput();

// A write that cannot go on (its reader gone, a file size limit reached) fails with its
// error code instead of ending the program, so that a run can report it and leave the
// script as it was.
void ReportStoppedWritesAsErrors();

// Whether the standard output is shown to a person (a terminal, a console) rather than
// kept in a file or read by another program.
bool StandardOutputIsTerminal();

// Asks a console that shows the standard output to read it as UTF-8, where the system
// lets a program choose, until the program ends; a terminal elsewhere already reads the
// user's encoding.
void ShowUtf8OnConsole();

// How a line of the program's text ends on the standard output or error when a file or
// another program takes it: CR LF on Windows, as its programs read lines; LF elsewhere.
#if defined(_WIN32)
inline constexpr std::string_view TextLineEnd = "\r\n";
#else
inline constexpr std::string_view TextLineEnd = "\n";
#endif

enum class StandardStream { Output, Error };

// Whether the stream is a Windows console, which takes text as wide characters.
bool IsConsole(StandardStream stream);

// Writes UTF-8 text, its lines ended by LF, to the standard output or error: to a Windows
// console as wide characters, so that every character shows whatever the console's code
// page; elsewhere as the bytes, each line ended by TextLineEnd. Returns the error code
// of a write that failed, or 0.
int WriteText(StandardStream stream, std::string_view utf8);

}  // namespace platform
