#include "text_file.h"

#include "file_error.h"
#include "native_file.h"

namespace platform {

namespace {

void RefuseOverlongPath(const std::string& path) {
  if (path.size() > MaxPathLength) ThrowFileError(code::PathNotFound);
}

}  // namespace

// ---------------------------------------------------------------- input

InputTextFile::InputTextFile() = default;

InputTextFile::~InputTextFile() {
  if (open_ && ownsFile_) native::CloseQuietly(file_);
}

void InputTextFile::Open(const std::string& path) {
  if (path.empty()) {
    file_ = native::StandardInput();
    ownsFile_ = false;
  } else {
    RefuseOverlongPath(path);
    file_ = native::OpenForReading(path);
    ownsFile_ = true;
  }
  open_ = true;
  atPhysicalEnd_ = false;
  begin_ = end_ = 0;
  if (!buffer_) buffer_ = std::make_unique_for_overwrite<char[]>(ReadSize);
}

void InputTextFile::ReadMore() {
  begin_ = 0;
  end_ = native::Read(file_, buffer_.get(), ReadSize);
  atPhysicalEnd_ = end_ == 0;
}

void InputTextFile::Close() {
  if (!open_) return;
  open_ = false;
  if (ownsFile_) native::Close(file_);
}

// ---------------------------------------------------------------- output

OutputTextFile::OutputTextFile() = default;

OutputTextFile::~OutputTextFile() {
  if (!open_) return;
  try {
    Flush();
  } catch (const FileError&) {
    // Closing quietly: the failure that ended the run is the one the user reads.
  }
  native::CloseQuietly(file_);
}

void OutputTextFile::Create(const std::string& path) {
  RefuseOverlongPath(path);
  file_ = native::CreateForWriting(path);
  open_ = true;
  used_ = 0;
  if (!buffer_) buffer_ = std::make_unique_for_overwrite<char[]>(BufferSize);
}

void OutputTextFile::WriteThroughFullBuffer(std::string_view bytes) {
  Flush();
  if (bytes.size() >= BufferSize) {
    native::WriteAll(file_, bytes.data(), bytes.size());
  } else {
    std::memcpy(buffer_.get(), bytes.data(), bytes.size());
    used_ = bytes.size();
  }
}

void OutputTextFile::Flush() {
  if (used_ == 0) return;
  // What could not be written is dropped, so that closing after a full disk does not try again.
  const std::size_t pending = used_;
  used_ = 0;
  native::WriteAll(file_, buffer_.get(), pending);
}

void OutputTextFile::Close() {
  if (!open_) return;
  open_ = false;
  try {
    Flush();
  } catch (...) {
    native::CloseQuietly(file_);
    throw;
  }
  native::Close(file_);
}

}  // namespace platform
