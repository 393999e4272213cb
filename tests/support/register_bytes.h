#pragma once

#include <string>
#include <string_view>

#include "platform/text_file.h"

namespace testing_support {

// The bytes a run reads of the register at `path`: an archive's entry, a UTF-16 or UTF-8
// file as Windows-1252.
inline std::string RegisterBytes(const std::string& path) {
  platform::InputTextFile file;
  file.Open(path);
  file.ReadAsRegister();
  std::string read;
  for (std::string_view ahead = file.Buffered(); !ahead.empty(); ahead = file.Buffered()) {
    read += ahead;
    file.Consume(ahead.size());
  }
  file.Close();
  return read;
}

}  // namespace testing_support
