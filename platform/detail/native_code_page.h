#pragma once

// What the code-page table needs of each system: one backend for POSIX systems (iconv),
// one for Windows.
namespace platform::native {

// The character that the Windows-1252 byte stands for, as the system's converter reads it.
char32_t CharacterOfWindows1252(unsigned char byte);

}  // namespace platform::native
