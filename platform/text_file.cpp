#include "platform/text_file.h"

#include "platform/file_error.h"

namespace platform {

namespace {

void RefuseOverlongPath(const std::string& path) {
  if (path.size() > MaxPathLength) ThrowFileError(code::PathNotFound);
}

// Runs `operation` on the file named `path`; a failure it raises says which file it is about.
template <typename Operation>
void AboutFile(const std::string& path, Operation operation) {
  try {
    operation();
  } catch (FileError& failure) {
    failure.About(path);
    throw;
  }
}

}  // namespace

// ---------------------------------------------------------------- input

InputTextFile::InputTextFile() = default;

InputTextFile::~InputTextFile() {
  if (open_ && ownsFile_) native::CloseQuietly(file_);
}

void InputTextFile::Open(const std::string& path) {
  name_ = path.empty() ? StandardInputName : path;
  AboutFile(name_, [&] {
    if (path.empty()) {
      file_ = native::StandardInput();
      ownsFile_ = false;
    } else {
      RefuseOverlongPath(path);
      file_ = native::OpenForReading(path);
      ownsFile_ = true;
    }
  });
  open_ = true;
  atPhysicalEnd_ = false;
  begin_ = end_ = 0;
  if (!buffer_) buffer_ = std::make_unique_for_overwrite<char[]>(ReadSize);
}

void InputTextFile::ReadMore() {
  begin_ = 0;
  AboutFile(name_, [&] { end_ = native::Read(file_, buffer_.get(), ReadSize); });
  atPhysicalEnd_ = end_ == 0;
}

void InputTextFile::Close() {
  if (!open_) return;
  open_ = false;
  if (ownsFile_) AboutFile(name_, [&] { native::Close(file_); });
}

// ---------------------------------------------------------------- output

OutputTextFile::OutputTextFile() = default;

OutputTextFile::~OutputTextFile() { Abandon(); }

void OutputTextFile::Create(const std::string& path) {
  name_ = path;
  native::ReplacingTarget target;
  AboutFile(name_, [&] {
    RefuseOverlongPath(path);
    target = native::OpenForReplacing(path, ReplacementSuffix);
  });
  replacement_ = std::move(target.replacement);
  file_ = target.direct;
  ownsFile_ = true;
  StartBuffer();
}

void OutputTextFile::OpenStandardOutput() {
  name_ = "standard output";
  file_ = native::StandardOutput();
  ownsFile_ = false;
  StartBuffer();
}

void OutputTextFile::StartBuffer() {
  open_ = true;
  used_ = 0;
  if (!buffer_) buffer_ = std::make_unique_for_overwrite<char[]>(BufferSize);
}

void OutputTextFile::WriteThroughFullBuffer(std::string_view bytes) {
  Flush();
  if (bytes.size() >= BufferSize) {
    WriteOut(bytes.data(), bytes.size());
  } else {
    std::memcpy(buffer_.get(), bytes.data(), bytes.size());
    used_ = bytes.size();
  }
}

void OutputTextFile::Flush() {
  if (used_ == 0) return;
  // What could not be written is dropped, so that a failure is not met twice.
  const std::size_t pending = used_;
  used_ = 0;
  WriteOut(buffer_.get(), pending);
}

void OutputTextFile::WriteOut(const char* bytes, std::size_t size) {
  AboutFile(name_,
            [&] { native::WriteAll(replacement_ ? native::ReplacementFile(*replacement_) : file_, bytes, size); });
}

void OutputTextFile::Close() {
  if (!open_) return;
  try {
    Flush();
  } catch (...) {
    Abandon();
    throw;
  }
  open_ = false;
  AboutFile(name_, [&] {
    if (replacement_) {
      native::CompleteReplacement(std::move(replacement_));
    } else if (ownsFile_) {
      native::Close(file_);
    }
  });
}

void OutputTextFile::Abandon() noexcept {
  if (!open_) return;
  open_ = false;
  used_ = 0;
  if (replacement_) {
    replacement_.reset();
  } else if (ownsFile_) {
    native::CloseQuietly(file_);
  }
}

}  // namespace platform
