#pragma once

#include <string>
#include <string_view>

#include "platform/detail/native_file.h"

namespace platform {

// A file that records are added to at its end and never rewritten: a log the clinic
// reads in Notepad (the history of the loads). Opened for reading and adding, created
// when missing; never through a link at its name. Two programs may add to it at once:
// each addition lands whole, after the other's, and a reading sees only whole additions.
// Others (Notepad, another run) may read and write it meanwhile. Every failure raises
// FileError, naming the file (FileError::Subject).
class AppendFile {
 public:
  AppendFile();
  ~AppendFile();  // releases the file quietly
  AppendFile(const AppendFile&) = delete;
  AppendFile& operator=(const AppendFile&) = delete;

  // Opens the file at `path`, or creates it empty (with the user's usual rights); its
  // folder must exist. A link, a folder or a device at the name is refused (code 5),
  // and so is a second Open while one is held (code 6).
  void Open(const std::string& path);
  // Everything the file holds now, from its first byte, read through the handle held;
  // an addition under way in another program is waited for.
  std::string ReadAll();
  // Adds `bytes` at the file's end, in one piece that no other program's addition cuts,
  // and puts them on the disk before returning. A failed addition leaves no part of
  // itself behind where the system allows taking it back (POSIX).
  void Append(std::string_view bytes);
  // Lets the file go, reporting a failure; nothing happens when none is held.
  void Close();

 private:
  // Each system's part (platform/posix/append_file_posix.cpp,
  // platform/windows/append_file_windows.cpp); failures name no file.
  static native::File OpenNative(const std::string& path);
  static std::string ReadAllNative(native::File file);
  static void AppendNative(native::File file, std::string_view bytes);

  native::File HeldFile() const;

  native::File file_ = 0;
  std::string name_;
  bool open_ = false;
};

}  // namespace platform
