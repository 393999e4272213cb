#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace cli {

// Windows-1252 text shown on a UTF-8 terminal. Collects what it is given and writes
// it converted in large pieces; a stream that stops accepting output (a closed pipe)
// is simply no longer written to.
class Utf8Output {
 public:
  explicit Utf8Output(std::FILE* stream);
  ~Utf8Output();
  Utf8Output(const Utf8Output&) = delete;
  Utf8Output& operator=(const Utf8Output&) = delete;

  void Write(std::string_view windows1252);
  void Flush();

 private:
  std::FILE* stream_;
  std::string pending_;
  bool broken_ = false;
};

// The Windows-1252 bytes as UTF-8.
std::string Utf8FromWindows1252(std::string_view windows1252);
// A file name, in the file system's encoding, as UTF-8.
std::string Utf8FromFileName(std::string_view fileName);

}  // namespace cli
