#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <string>

#include "platform/posix/system_calls.h"

namespace fuzzing {

// Files held in memory behind the file layer's system-call seam, for as long as the object
// lives, so that a whole run reads and writes without touching the disk. Paths are plain
// names under the folder "/memory"; nothing else exists.
class MemoryFiles {
 public:
  MemoryFiles();
  ~MemoryFiles();
  MemoryFiles(const MemoryFiles&) = delete;
  MemoryFiles& operator=(const MemoryFiles&) = delete;

  static constexpr const char* Folder = "/memory";

  void Put(const std::string& path, std::string bytes);
  // The file's bytes; nothing when there is no such file.
  const std::string* Find(const std::string& path) const;
  // Every read gives at most `piece` bytes, so that lines meet the ends of reads anywhere.
  void SetReadPiece(std::size_t piece);
  std::size_t OpenDescriptors() const;

 private:
  platform::posix::ScopedSystemCalls restore_;
};

}  // namespace fuzzing
