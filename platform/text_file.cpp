#include "platform/text_file.h"

#include <algorithm>
#include <optional>

#include "platform/detail/utf8_reading.h"
#include "platform/detail/zip_reading.h"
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
  archive_.reset();
  if (open_ && ownsFile_) native::CloseQuietly(file_);
}

void InputTextFile::Open(const std::string& path) {
  reading_ = Reading::AsItIs;
  startSeen_ = false;
  archive_.reset();
  converter_.reset();
  heldBack_.clear();
  linesPassed_ = 0;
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
  if (reading_ == Reading::AsItIs) {
    AboutFile(name_, [&] { end_ = ReadSource(buffer_.get(), ReadSize); });
    atPhysicalEnd_ = end_ == 0;
    return;
  }
  AboutFile(name_, [&] { ReadDecoded(); });
}

// The file's own bytes, or its archive's entry's.
std::size_t InputTextFile::ReadSource(char* into, std::size_t size) {
  return archive_ ? archive_->Read(into, size) : native::Read(file_, into, size);
}

// A read of a register that may be an archive, or UTF-16 or UTF-8. Its first bytes tell
// an archive and a byte-order mark. While it has shown only ASCII, the readings are the
// same and its bytes pass as they are (their lines counted, for a failure to name its
// line); its first other byte decides, from the bytes that follow it in the read (more
// are read when too few to tell, or held back to the next read at the buffer's end). Once
// it is UTF-16 or UTF-8, each read is turned into Windows-1252, a character cut by its end
// carried. A read that gives nothing yet (part of a character, a byte-order mark) goes on.
void InputTextFile::ReadDecoded() {
  std::size_t read = 0;
  do {
    begin_ = 0;
    std::size_t carried = 0;
    if (converter_) {
      carried = converter_->PutCarried(buffer_.get());
    } else {
      std::memcpy(buffer_.get(), heldBack_.data(), heldBack_.size());
      carried = heldBack_.size();
      heldBack_.clear();
    }
    read = ReadSource(buffer_.get() + carried, ReadSize - carried);
    end_ = carried + read;
    atPhysicalEnd_ = end_ == 0;
    if (reading_ == Reading::Undecided) DecideReading(read == 0);
    if (reading_ == Reading::Converted) {
      end_ = static_cast<std::size_t>(converter_->Convert(buffer_.get() + begin_, buffer_.get() + end_, read == 0) -
                                      buffer_.get());
    }
  } while (begin_ == end_ && read != 0);
}

void InputTextFile::DecideReading(bool last) {
  if (!startSeen_) {
    last = ReadAtLeast(4, last);
    startSeen_ = true;
    if (DecideFromStart({buffer_.get(), end_})) return;
  }
  std::string_view bytes(buffer_.get(), end_);
  const std::size_t first = static_cast<std::size_t>(
      std::find_if(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; }) -
      bytes.begin());
  if (first < bytes.size() && bytes.size() - first < 4) {
    last = ReadAtLeast(first + 4, last);
    bytes = {buffer_.get(), end_};
  }
  const std::string_view rest = bytes.substr(first);
  if (!rest.empty() && (last || rest.size() >= 4)) {
    if (detail::KindOfFirstRead(rest, false) == detail::FirstRead::Windows1252) {
      reading_ = Reading::AsItIs;
    } else {
      // The conversion counts this read's lines itself.
      reading_ = Reading::Converted;
      converter_ = std::make_unique<detail::Utf8ToWindows1252>(1 + linesPassed_);
    }
    return;
  }
  linesPassed_ += LinesIn(bytes.substr(0, first)) - 1;
  // Too few bytes after the first that is not ASCII, at the buffer's end: told next time.
  if (!rest.empty()) HoldBack(first);
}

// Too few bytes to tell what the file is are followed by more, where the buffer has room,
// so that the first read a caller sees holds them; true when the file ended.
bool InputTextFile::ReadAtLeast(std::size_t size, bool last) {
  while (!last && end_ < size && end_ < ReadSize) {
    const std::size_t read = ReadSource(buffer_.get() + end_, ReadSize - end_);
    last = read == 0;
    end_ += read;
  }
  return last;
}

// An archive, or a byte-order mark, at the very start; true when it decides the reading.
bool InputTextFile::DecideFromStart(std::string_view bytes) {
  if (!archive_ && detail::BeginsAsZipArchive(bytes)) {
    OpenArchive();
    // The entry's own first bytes are looked at next, as a plain file's.
    startSeen_ = false;
    end_ = 0;
    return true;
  }
  const auto startsWith = [&](std::string_view mark) { return bytes.substr(0, mark.size()) == mark; };
  if (startsWith(detail::Utf16LittleEndianMark) || startsWith(detail::Utf16BigEndianMark)) {
    converter_ = std::make_unique<detail::Utf16ToWindows1252>(startsWith(detail::Utf16BigEndianMark));
    begin_ = detail::Utf16LittleEndianMark.size();
  } else if (startsWith(detail::ByteOrderMark)) {
    converter_ = std::make_unique<detail::Utf8ToWindows1252>();
    begin_ = detail::ByteOrderMark.size();
  } else {
    return false;
  }
  reading_ = Reading::Converted;
  return true;
}

void InputTextFile::HoldBack(std::size_t from) {
  heldBack_.assign(buffer_.get() + from, end_ - from);
  end_ = from;
}

// The archive is read where it lies, through the handle held: never opened again by name.
void InputTextFile::OpenArchive() {
  const std::optional<std::uint64_t> size = native::SizeOnDisk(file_);
  if (!size) throw FileError::Archive(ArchiveProblem::ThroughPipe);
  const native::File file = file_;
  archive_ = std::make_unique<detail::ZipEntryReading>(
      [file](std::uint64_t offset, char* into, std::size_t wanted) {
        return native::ReadAt(file, offset, into, wanted);
      },
      *size);
}

void InputTextFile::Close() {
  if (!open_) return;
  open_ = false;
  archive_.reset();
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
