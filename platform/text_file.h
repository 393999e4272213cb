#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace platform {

// Longest path a file record holds on the clinic's desktops; a longer one is
// refused with "Invalid filename" rather than cut short.
inline constexpr std::size_t MaxPathLength = 259;

// A file read as bytes through a buffer. Opened for reading while other programs
// may read it too but not write it. Every failure raises FileError.
class InputTextFile {
 public:
  InputTextFile();
  ~InputTextFile();  // releases the file quietly
  InputTextFile(const InputTextFile&) = delete;
  InputTextFile& operator=(const InputTextFile&) = delete;

  // Opens an existing file; an empty path is the process's standard input.
  void Open(const std::string& path);
  // The bytes read but not yet consumed, reading more when none are left;
  // empty only at the physical end of the file.
  std::string_view Buffered();
  void Consume(std::size_t count);
  void Close();
  bool IsOpen() const;

 private:
  struct Handle;
  std::unique_ptr<Handle> handle_;
};

// A file written as bytes through a buffer. Created afresh for writing while
// other programs may read it. Every failure raises FileError.
class OutputTextFile {
 public:
  OutputTextFile();
  ~OutputTextFile();  // writes out what is buffered and releases the file, quietly
  OutputTextFile(const OutputTextFile&) = delete;
  OutputTextFile& operator=(const OutputTextFile&) = delete;

  // Creates the file, replacing any file of that name.
  void Create(const std::string& path);
  void Write(std::string_view bytes);
  void Flush();
  void Close();
  bool IsOpen() const;

 private:
  struct Handle;
  std::unique_ptr<Handle> handle_;
};

// Makes the process's standard input unusable, as it is for a program started
// from the desktop: reading an unnamed file then fails with error code 6.
void DetachStandardInput();

// Replaces a leading "~/" by the user's home folder (HOME, else the password database).
std::string ExpandHomeFolder(const std::string& path);

}  // namespace platform
