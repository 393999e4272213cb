#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The operating system's files beneath the buffered text files: one backend for POSIX
// systems, one for Windows. Every failure raises FileError with the Windows code.
namespace platform::native {

// A descriptor on POSIX systems, a HANDLE on Windows.
using File = std::intptr_t;

// Opens an existing file for reading; others may read it too but not write it.
File OpenForReading(const std::string& path);
// The process's standard input.
File StandardInput();
// Creates or replaces a file for writing; others may only read it.
File CreateForWriting(const std::string& path);
// Reads up to `size` bytes; 0 at the end of the file, or when its writer went away.
std::size_t Read(File file, char* buffer, std::size_t size);
void WriteAll(File file, const char* bytes, std::size_t size);
void Close(File file);
void CloseQuietly(File file);

}  // namespace platform::native
