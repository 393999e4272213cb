#pragma once

#include <string>
#include <string_view>

#include "platform/detail/native_file.h"

namespace platform {

// A file that records are added to at its end and never rewritten: a log the clinic
// reads in Notepad (the history of the loads). Opened for reading and adding, created
// when missing; never through a link at its name. Two programs may add to it at once:
// each addition lands whole, after the other's. Every failure raises FileError, naming
// the file.
class AppendFile {
 public:
  AppendFile();
  ~AppendFile();  // releases the file quietly
  AppendFile(const AppendFile&) = delete;
  AppendFile& operator=(const AppendFile&) = delete;

  // Opens the file at `path`, or creates it empty; its folder must exist.
  void Open(const std::string& path);
  // Everything the file holds now, read through the handle held.
  std::string ReadAll();
  // Adds `bytes` at the file's end, in one piece that no other program's addition cuts,
  // and puts them on the disk before returning.
  void Append(std::string_view bytes);
  void Close();

 private:
  native::File file_ = 0;
  std::string name_;
  bool open_ = false;
};

}  // namespace platform
