#pragma once

#include <QString>

namespace window {

// What Memo1 tells the user until the first run: where to get the council's file and how to prepare it.
QString InstructionText();

}  // namespace window
