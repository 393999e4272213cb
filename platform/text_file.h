#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "platform/detail/native_file.h"

namespace platform::detail {
class ToWindows1252;
class ZipEntryReading;
}  // namespace platform::detail

namespace platform {

// Longest path a file record holds on the clinic's desktops; a longer one is
// refused with "Invalid filename" rather than cut short.
inline constexpr std::size_t MaxPathLength = 259;

// Told of every byte a file gives its reader, once each, in order, as they come.
class ByteWatcher {
 public:
  virtual ~ByteWatcher() = default;
  virtual void Read(std::string_view bytes) = 0;
};

// A file read as bytes through a buffer. Opened for reading while other programs
// may read it too but not write it. Every failure raises FileError.
class InputTextFile {
 public:
  InputTextFile();
  ~InputTextFile();  // releases the file quietly
  InputTextFile(const InputTextFile&) = delete;
  InputTextFile& operator=(const InputTextFile&) = delete;

  // Opens an existing file; an empty path is the process's standard input.
  void Open(const std::string& path);
  // From the first read on, the register's bytes as the council's Windows-1252 file holds
  // them. A ZIP archive (the council's download) is read as its register's entry, straight
  // from the archive on disk (a refusal raises FileError with its ArchiveProblem; through a
  // pipe it is refused as ThroughPipe). A file, or that entry, saved as UTF-16 with its
  // byte-order mark, or as UTF-8 (a byte-order mark, or a first read of valid UTF-8 holding a
  // character of more than one byte), is read as the Windows-1252 bytes of its characters,
  // without byte-order marks; a character Windows-1252 lacks fails with code 1113, naming
  // its line. Other files are read as they are.
  void ReadAsRegister() { reading_ = Reading::Undecided; }
  // The bytes read but not yet consumed, reading more when none are left;
  // empty only at the physical end of the file.
  std::string_view Buffered() {
    if (begin_ == end_ && !atPhysicalEnd_) {
      ReadMore();
      if (watcher_) watcher_->Read({buffer_.get() + begin_, end_ - begin_});
    }
    return {buffer_.get() + begin_, end_ - begin_};
  }
  // From now on `watcher` is told of every byte read (as Buffered gives them); nullptr: none.
  void Watch(ByteWatcher* watcher) { watcher_ = watcher; }
  void Consume(std::size_t count) { begin_ += count; }
  void Close();

  // The most bytes one read takes from the file.
  static constexpr std::size_t ReadSize = 256 * 1024;

 private:
  void ReadMore();
  std::size_t ReadSource(char* into, std::size_t size);
  void ReadDecoded();
  void DecideReading(bool last);
  bool DecideFromStart(std::string_view bytes);
  bool ReadAtLeast(std::size_t size, bool last);
  void HoldBack(std::size_t from);
  void OpenArchive();

  native::File file_ = 0;
  std::string name_;  // what a failure is about: the path, or the standard input
  bool open_ = false;
  bool ownsFile_ = false;
  bool atPhysicalEnd_ = false;
  std::unique_ptr<char[]> buffer_;
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  ByteWatcher* watcher_ = nullptr;
  enum class Reading { AsItIs, Undecided, Converted } reading_ = Reading::AsItIs;
  bool startSeen_ = false;  // undecided: the first bytes were looked at for a mark or an archive
  std::unique_ptr<detail::ZipEntryReading> archive_;  // the register's entry, for an archive
  std::unique_ptr<detail::ToWindows1252> converter_;
  std::string heldBack_;           // undecided: the bytes from the first that is not ASCII
  std::uint64_t linesPassed_ = 0;  // undecided: the line breaks passed as they are
};

// A file written as bytes through a buffer. A file on disk is replaced whole or not at
// all: it is taken and held from Create to Close, so that no other run of ours can take it
// meanwhile; the bytes go to a new file beside it, named after it with ReplacementSuffix,
// which takes its place only when Close has put every byte on the disk. Every failure
// raises FileError.
class OutputTextFile {
 public:
  OutputTextFile();
  // A file not closed is abandoned: a file on disk keeps what it held before.
  ~OutputTextFile();
  OutputTextFile(const OutputTextFile&) = delete;
  OutputTextFile& operator=(const OutputTextFile&) = delete;

  // Takes the file at `path` for writing and holds it: an existing file is not emptied
  // (so one that is read-only, or in use, is refused before anything is written), a
  // missing one is created empty. A device or a pipe is written directly.
  void Create(const std::string& path);
  // The process's standard output, written directly.
  void OpenStandardOutput();

  void Write(std::string_view bytes) {
    if (bytes.empty()) return;
    if (bytes.size() <= BufferSize - used_) {
      std::memcpy(buffer_.get() + used_, bytes.data(), bytes.size());
      used_ += bytes.size();
    } else {
      WriteThroughFullBuffer(bytes);
    }
  }
  // Room for up to `size` bytes (at most BufferSize), written out by Commit: a caller that
  // builds its bytes here spares itself a copy. What is buffered is written first when
  // there is less room.
  char* Reserve(std::size_t size) {
    if (size > BufferSize - used_) Flush();
    return buffer_.get() + used_;
  }
  // Takes the bytes placed from the last Reserve's start up to `end`.
  void Commit(const char* end) { used_ = static_cast<std::size_t>(end - buffer_.get()); }
  void Flush();
  // Writes out what is buffered and releases the file; a file on disk is replaced here.
  void Close();

  static constexpr std::size_t BufferSize = 256 * 1024;
  // Ends the name of the file that collects a replacement: it does not end in the
  // script's own extension, and the next run over the same file removes a leftover one.
  static constexpr std::string_view ReplacementSuffix = ".incompleto";

 private:
  void StartBuffer();
  void WriteThroughFullBuffer(std::string_view bytes);
  void WriteOut(const char* bytes, std::size_t size);
  void Abandon() noexcept;

  native::File file_ = 0;                // a device or a pipe written directly
  native::ReplacementHold replacement_;  // a file on disk, held until Close replaces it
  std::string name_;                     // what a failure is about
  bool open_ = false;
  bool ownsFile_ = false;
  std::unique_ptr<char[]> buffer_;
  std::size_t used_ = 0;
};

}  // namespace platform
