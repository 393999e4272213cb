#include "text_file.h"

#include <vector>

#include "file_error.h"
#include "native_file.h"

namespace platform {

namespace {

constexpr std::size_t BufferSize = 64 * 1024;

void RefuseOverlongPath(const std::string& path) {
  if (path.size() > MaxPathLength) ThrowFileError(code::PathNotFound);
}

}  // namespace

// ---------------------------------------------------------------- input

struct InputTextFile::Handle {
  native::File file = 0;
  bool ownsFile = false;
  bool atPhysicalEnd = false;
  std::vector<char> buffer = std::vector<char>(BufferSize);
  std::size_t begin = 0;
  std::size_t end = 0;
};

InputTextFile::InputTextFile() = default;

InputTextFile::~InputTextFile() {
  if (handle_ && handle_->ownsFile) native::CloseQuietly(handle_->file);
}

void InputTextFile::Open(const std::string& path) {
  auto handle = std::make_unique<Handle>();
  if (path.empty()) {
    handle->file = native::StandardInput();
  } else {
    RefuseOverlongPath(path);
    handle->file = native::OpenForReading(path);
    handle->ownsFile = true;
  }
  handle_ = std::move(handle);
}

std::string_view InputTextFile::Buffered() {
  Handle& h = *handle_;
  if (h.begin == h.end && !h.atPhysicalEnd) {
    h.begin = 0;
    h.end = native::Read(h.file, h.buffer.data(), h.buffer.size());
    h.atPhysicalEnd = h.end == 0;
  }
  return {h.buffer.data() + h.begin, h.end - h.begin};
}

void InputTextFile::Consume(std::size_t count) { handle_->begin += count; }

void InputTextFile::Close() {
  std::unique_ptr<Handle> handle = std::move(handle_);
  if (handle && handle->ownsFile) native::Close(handle->file);
}

bool InputTextFile::IsOpen() const { return handle_ != nullptr; }

// ---------------------------------------------------------------- output

struct OutputTextFile::Handle {
  native::File file = 0;
  std::string buffer;
};

OutputTextFile::OutputTextFile() = default;

OutputTextFile::~OutputTextFile() {
  if (!handle_) return;
  try {
    Flush();
  } catch (const FileError&) {
    // Closing quietly: the failure that ended the run is the one the user reads.
  }
  native::CloseQuietly(handle_->file);
}

void OutputTextFile::Create(const std::string& path) {
  RefuseOverlongPath(path);
  const native::File file = native::CreateForWriting(path);
  handle_ = std::make_unique<Handle>();
  handle_->file = file;
  handle_->buffer.reserve(BufferSize);
}

void OutputTextFile::Write(std::string_view bytes) {
  std::string& buffer = handle_->buffer;
  if (buffer.size() + bytes.size() > BufferSize) {
    Flush();
    if (bytes.size() >= BufferSize) {
      native::WriteAll(handle_->file, bytes.data(), bytes.size());
      return;
    }
  }
  buffer.append(bytes);
}

void OutputTextFile::Flush() {
  std::string& buffer = handle_->buffer;
  if (buffer.empty()) return;
  // What could not be written is dropped, so that closing after a full disk does not try again.
  struct ClearOnExit {
    std::string& bytes;
    ~ClearOnExit() { bytes.clear(); }
  } clearOnExit{buffer};
  native::WriteAll(handle_->file, buffer.data(), buffer.size());
}

void OutputTextFile::Close() {
  if (!handle_) return;
  const native::File file = handle_->file;
  try {
    Flush();
  } catch (...) {
    handle_.reset();
    native::CloseQuietly(file);
    throw;
  }
  handle_.reset();
  native::Close(file);
}

bool OutputTextFile::IsOpen() const { return handle_ != nullptr; }

}  // namespace platform
