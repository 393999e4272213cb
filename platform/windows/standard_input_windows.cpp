/*
 * Empties the process's standard input slot without closing the old handle.
 */
#include <windows.h>

#include "text_file.h"

namespace platform {

void DetachStandardInput() { SetStdHandle(STD_INPUT_HANDLE, nullptr); }

}  // namespace platform
