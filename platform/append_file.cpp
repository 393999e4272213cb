#include "platform/append_file.h"

#include <utility>

#include "platform/file_error.h"

namespace platform {

namespace {

// Runs `action`, naming `name` as the file its failure is about.
template <typename Action>
auto NamingTheFile(const std::string& name, Action&& action) {
  try {
    return std::forward<Action>(action)();
  } catch (FileError& failure) {
    failure.About(name);
    throw;
  }
}

}  // namespace

AppendFile::AppendFile() = default;

AppendFile::~AppendFile() {
  if (open_) native::CloseQuietly(file_);
}

void AppendFile::Open(const std::string& path) {
  file_ = NamingTheFile(path, [&] {
    if (open_) ThrowFileError(code::InvalidHandle);
    return OpenNative(path);
  });
  name_ = path;
  open_ = true;
}

std::string AppendFile::ReadAll() {
  return NamingTheFile(name_, [&] { return ReadAllNative(HeldFile()); });
}

void AppendFile::Append(std::string_view bytes) {
  NamingTheFile(name_, [&] { AppendNative(HeldFile(), bytes); });
}

void AppendFile::Close() {
  if (!open_) return;
  open_ = false;
  NamingTheFile(name_, [&] { native::Close(file_); });
}

// A file never opened, or closed already, has no handle: as the system says of one.
native::File AppendFile::HeldFile() const {
  if (!open_) throw FileError(code::InvalidHandle);
  return file_;
}

}  // namespace platform
