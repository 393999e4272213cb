#pragma once

#include <string>

namespace window {

// What Memo1 tells the user until the first run: where to get the council's file and
// how to prepare it. Nineteen lines separated by LF, in Windows-1252.
std::string InstructionText();

}  // namespace window
