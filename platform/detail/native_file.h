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
// The process's standard input and output.
File StandardInput();
File StandardOutput();

// Opens a file that is to be replaced, for writing and without emptying it, or creates it
// empty when it is missing; others may only read it while it is held.
File OpenForReplacing(const std::string& path);
// Whether the file lies on disk, where a new file can take its place; a device, a pipe or
// a console is written directly instead.
bool IsOnDisk(File file);
// The path of the file that `path` names and `file` holds, once links are followed: a
// replacement goes into that file's folder, so that a link at `path` stays a link.
std::string FinalPath(const std::string& path, File file);
// Creates (or empties) the file that collects the bytes of a replacement for `original`,
// with the same access rights; others may only read it.
File CreateReplacement(const std::string& path, File original);
// Returns when everything written to the file is on the disk.
void SyncToDisk(File file);
// Puts the file at `from` in the place of the one at `to`, in one step. Both are closed.
void MoveIntoPlace(const std::string& from, const std::string& to);
void RemoveQuietly(const std::string& path);

// Reads up to `size` bytes; 0 at the end of the file, or when its writer went away.
std::size_t Read(File file, char* buffer, std::size_t size);
void WriteAll(File file, const char* bytes, std::size_t size);
void Close(File file);
void CloseQuietly(File file);

}  // namespace platform::native
