#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

struct z_stream_s;

// The council's download is a ZIP archive: its register is read straight from it, as it
// comes, and the bytes go on as the unpacked file's would.
namespace platform::detail {

// Whether a file's first bytes (four at least, or the whole file) are a ZIP archive's.
bool BeginsAsZipArchive(std::string_view firstBytes);

// Reads up to `size` bytes of the archive from `offset` on into `buffer`; 0 at its end.
using ArchiveReader = std::function<std::size_t(std::uint64_t offset, char* buffer, std::size_t size)>;

// One entry of the archive, its bytes inflated as they are read (stored and deflated
// entries, ZIP64, data descriptors), from the central directory at the archive's end.
// The entry is the one named MEDICOS.TXT in any letter case and any folder, or else the
// archive's one text entry; memory stays the same whatever the archive holds. Every
// refusal raises FileError::Archive, with its ArchiveProblem.
class ZipEntryReading {
 public:
  // Finds the entry in the archive of `archiveSize` bytes and checks that it can be read.
  ZipEntryReading(ArchiveReader readAt, std::uint64_t archiveSize);
  ~ZipEntryReading();
  ZipEntryReading(const ZipEntryReading&) = delete;
  ZipEntryReading& operator=(const ZipEntryReading&) = delete;

  // Puts up to `size` of the entry's next bytes at `buffer`; 0 at its end. The read that
  // reaches the end checks the CRC-32 and both sizes against the central directory and
  // raises Damaged before it gives the last bytes; an entry that inflates to more than it
  // says is refused as soon as it does.
  std::size_t Read(char* buffer, std::size_t size);
  // The entry's name in the archive, folders included.
  const std::string& EntryName() const { return entry_.name; }

  struct Entry {
    std::string name;
    std::uint16_t flags = 0;
    std::uint16_t method = 0;
    std::uint32_t crc = 0;
    std::uint64_t compressedSize = 0;
    std::uint64_t size = 0;
    std::uint64_t localHeader = 0;
  };

 private:
  std::size_t ReadStored(char* buffer, std::size_t size);
  std::size_t ReadDeflated(char* buffer, std::size_t size);
  void TakeCompressed();
  void CheckEnd();
  [[noreturn]] void Damaged() const;

  struct EndOfZStream {
    void operator()(z_stream_s* stream) const noexcept;
  };

  ArchiveReader readAt_;
  Entry entry_;
  std::uint64_t dataStart_ = 0;
  std::uint64_t compressedTaken_ = 0;  // bytes of the entry's data read from the archive
  std::uint64_t produced_ = 0;         // bytes of the entry given
  std::uint32_t crc_ = 0;
  bool ended_ = false;
  std::unique_ptr<z_stream_s, EndOfZStream> inflating_;
  std::unique_ptr<char[]> compressed_;
};

}  // namespace platform::detail
