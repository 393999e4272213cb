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

}  // namespace platform
