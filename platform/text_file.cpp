#include "platform/text_file.h"

#include <algorithm>

#include "platform/detail/utf8_reading.h"
#include "platform/file_error.h"

namespace platform {

namespace {

void RefuseOverlongPath(const std::string& path) {
  if (path.size() > MaxPathLength) ThrowFileError(code::PathNotFound);
}

// The number of line breaks in `bytes`, plus one: the line a byte after them is on.
std::uint64_t LinesIn(std::string_view bytes) {
  return 1 + static_cast<std::uint64_t>(std::count(bytes.begin(), bytes.end(), '\n'));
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
  utf8_ = Utf8::AsItIs;
  converter_.reset();
  heldBack_.clear();
  bytesPassed_ = 0;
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
  if (utf8_ == Utf8::AsItIs) {
    AboutFile(name_, [&] { end_ = native::Read(file_, buffer_.get(), ReadSize); });
    atPhysicalEnd_ = end_ == 0;
    return;
  }
  AboutFile(name_, [&] { ReadUtf8(); });
}

// A read of a file that may be UTF-8. While it has shown only ASCII, both readings are
// the same and its bytes pass as they are; its first other byte decides, from the bytes
// that follow it in the read (held back to the next read when too few to tell). Once it
// is UTF-8, each read is turned into Windows-1252, a character cut by its end carried.
void InputTextFile::ReadUtf8() {
  begin_ = 0;
  std::size_t carried = 0;
  if (converter_) {
    carried = converter_->PutCarried(buffer_.get());
  } else {
    std::memcpy(buffer_.get(), heldBack_.data(), heldBack_.size());
    carried = heldBack_.size();
    heldBack_.clear();
  }
  const std::size_t read = native::Read(file_, buffer_.get() + carried, ReadSize - carried);
  end_ = carried + read;
  atPhysicalEnd_ = end_ == 0;
  if (utf8_ == Utf8::Undecided) DecideUtf8(read == 0);
  if (utf8_ == Utf8::Converted) {
    end_ = static_cast<std::size_t>(converter_->Convert(buffer_.get() + begin_, buffer_.get() + end_, read == 0) -
                                    buffer_.get());
  }
  // A read that brought only part of a character gives nothing yet: the next read goes on.
  if (begin_ == end_ && read != 0) ReadUtf8();
}

void InputTextFile::DecideUtf8(bool last) {
  const std::string_view bytes(buffer_.get(), end_);
  const std::size_t first = static_cast<std::size_t>(
      std::find_if(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; }) -
      bytes.begin());
  const bool atStart = bytesPassed_ + first == 0;
  bytesPassed_ += first;
  if (first == bytes.size()) return;
  const std::string_view rest = bytes.substr(first);
  if (!last && rest.size() < 4) {
    heldBack_.assign(rest);
    end_ = first;
    return;
  }
  const detail::FirstRead kind = detail::KindOfFirstRead(rest, atStart);
  if (kind == detail::FirstRead::Windows1252) {
    utf8_ = Utf8::AsItIs;
    return;
  }
  utf8_ = Utf8::Converted;
  converter_ = std::make_unique<detail::Utf8ToWindows1252>(LinesIn(bytes.substr(0, first)));
  if (kind == detail::FirstRead::Utf8WithMark) begin_ = detail::ByteOrderMark.size();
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

// Called once a buffer is full (256 KiB): kept out of the callers' loops, so that a
// run's per-line values stay in registers around the rare write (9 instructions a line).
[[gnu::noinline]] void OutputTextFile::Flush() {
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
