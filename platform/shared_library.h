#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace platform {

// A library loaded while the program runs, for a feature that works without it until
// it is asked for. Once loaded it stays for the program's life.
class SharedLibrary {
 public:
  // The first of `candidates` (paths, or names for the system's own search) that loads;
  // nothing when none does.
  static std::optional<SharedLibrary> LoadFirstOf(const std::vector<std::string>& candidates);

  // The address of the function `name`, or nullptr when the library has none of that name.
  void* Find(const char* name) const;
  // The candidate that loaded.
  const std::string& Name() const { return name_; }

 private:
  SharedLibrary(void* handle, std::string name) : handle_(handle), name_(std::move(name)) {}

  void* handle_;
  std::string name_;
};

}  // namespace platform
