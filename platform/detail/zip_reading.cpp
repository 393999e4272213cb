#include "platform/detail/zip_reading.h"

#include <zlib.h>

#include <algorithm>
#include <new>
#include <vector>

#include "platform/detail/utf8_reading.h"
#include "platform/file_error.h"

namespace platform::detail {

namespace {

// The records of the archive's format, as PKWARE's APPNOTE describes them.
constexpr std::uint32_t LocalHeaderSignature = 0x04034B50;
constexpr std::uint32_t CentralHeaderSignature = 0x02014B50;
constexpr std::uint32_t EndSignature = 0x06054B50;
constexpr std::uint32_t Zip64EndSignature = 0x06064B50;
constexpr std::uint32_t Zip64LocatorSignature = 0x07064B50;
constexpr std::size_t LocalHeaderSize = 30;
constexpr std::size_t CentralHeaderSize = 46;
constexpr std::size_t EndSize = 22;
constexpr std::size_t Zip64LocatorSize = 20;
constexpr std::size_t Zip64EndSize = 56;
constexpr std::size_t LongestComment = 0xFFFF;
constexpr std::uint16_t Zip64ExtraField = 0x0001;
constexpr std::uint32_t InZip64Field = 0xFFFFFFFF;
constexpr std::uint16_t Stored = 0;
constexpr std::uint16_t Deflated = 8;
constexpr std::uint16_t EncryptedFlags = 0x0001 | 0x0040;  // traditional or strong encryption
// Compressed bytes are taken from the archive this many at a time.
constexpr std::size_t CompressedPiece = 64 * 1024;

std::uint16_t Le16(const char* at) {
  const auto* b = reinterpret_cast<const unsigned char*>(at);
  return static_cast<std::uint16_t>(b[0] | b[1] << 8);
}
std::uint32_t Le32(const char* at) { return Le16(at) | static_cast<std::uint32_t>(Le16(at + 2)) << 16; }
std::uint64_t Le64(const char* at) { return Le32(at) | static_cast<std::uint64_t>(Le32(at + 4)) << 32; }

[[noreturn]] void Refuse(ArchiveProblem problem, std::vector<std::string> entries = {}, std::uint64_t count = 0,
                         unsigned method = 0) {
  throw FileError::Archive(problem, std::move(entries), count, method);
}

// Reads `size` bytes at `offset`; fewer refuse the archive as `problem` says.
void ReadWhole(const ArchiveReader& readAt, std::uint64_t offset, char* buffer, std::size_t size,
               ArchiveProblem problem) {
  while (size > 0) {
    const std::size_t read = readAt(offset, buffer, size);
    if (read == 0) Refuse(problem);
    offset += read;
    buffer += read;
    size -= read;
  }
}

// A name as a message shows it: UTF-8, as most archivers of today write names; another
// code page's letters and control bytes shown as '?'.
std::string NameForMessages(std::string name) {
  const bool utf8 = IsWholeUtf8(name);
  for (char& c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F || (byte >= 0x80 && !utf8)) c = '?';
  }
  return name;
}

bool SameLetters(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           const auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
           return upper(x) == upper(y);
         });
}

// The name without its folders (archivers on Windows may separate them with '\').
std::string_view BaseName(std::string_view name) {
  const std::size_t slash = name.find_last_of("/\\");
  return slash == std::string_view::npos ? name : name.substr(slash + 1);
}

bool IsTheRegister(std::string_view name) { return SameLetters(BaseName(name), "MEDICOS.TXT"); }
bool IsText(std::string_view name) { return name.size() >= 4 && SameLetters(name.substr(name.size() - 4), ".TXT"); }
bool IsFolder(std::string_view name) { return !name.empty() && (name.back() == '/' || name.back() == '\\'); }

// Where the central directory lies.
struct Directory {
  std::uint64_t offset = 0;
  std::uint64_t size = 0;
  std::uint64_t end = 0;  // where the records after it begin
};

// The ZIP64 end record's account of the directory, which the locator before the end record
// points to.
void ReadZip64Directory(const ArchiveReader& readAt, std::uint64_t locatorAt, Directory& directory) {
  char locator[Zip64LocatorSize];
  ReadWhole(readAt, locatorAt, locator, sizeof locator, ArchiveProblem::Damaged);
  const std::uint64_t recordAt = Le64(locator + 8);
  if (recordAt > locatorAt || locatorAt - recordAt < Zip64EndSize) Refuse(ArchiveProblem::Damaged);
  char record[Zip64EndSize];
  ReadWhole(readAt, recordAt, record, sizeof record, ArchiveProblem::Damaged);
  if (Le32(record) != Zip64EndSignature) Refuse(ArchiveProblem::Damaged);
  directory.size = Le64(record + 40);
  directory.offset = Le64(record + 48);
  directory.end = recordAt;
}

// The end record is the archive's last: found backwards, its comment reaching the archive's
// end exactly. An archive without one was cut short.
Directory FindDirectory(const ArchiveReader& readAt, std::uint64_t archiveSize) {
  if (archiveSize < EndSize) Refuse(ArchiveProblem::Cut);
  const std::size_t tailSize = static_cast<std::size_t>(std::min<std::uint64_t>(archiveSize, EndSize + LongestComment));
  std::string tail(tailSize, '\0');
  ReadWhole(readAt, archiveSize - tailSize, tail.data(), tailSize, ArchiveProblem::Cut);
  for (std::size_t at = tailSize - EndSize + 1; at-- > 0;) {
    if (Le32(&tail[at]) != EndSignature || at + EndSize + Le16(&tail[at + 20]) != tailSize) continue;
    Directory directory{Le32(&tail[at + 16]), Le32(&tail[at + 12]), archiveSize - tailSize + at};
    const std::uint64_t locatorAt = directory.end >= Zip64LocatorSize ? directory.end - Zip64LocatorSize : 0;
    char signature[4] = {};
    if (directory.end >= Zip64LocatorSize) ReadWhole(readAt, locatorAt, signature, 4, ArchiveProblem::Damaged);
    if (directory.end >= Zip64LocatorSize && Le32(signature) == Zip64LocatorSignature) {
      ReadZip64Directory(readAt, locatorAt, directory);
    }
    if (directory.offset > directory.end || directory.size > directory.end - directory.offset) {
      Refuse(ArchiveProblem::Damaged);
    }
    return directory;
  }
  Refuse(ArchiveProblem::Cut);
}

// The central directory read in order, through a buffer of its own.
class DirectoryReading {
 public:
  DirectoryReading(const ArchiveReader& readAt, const Directory& directory)
      : readAt_(readAt), next_(directory.offset), end_(directory.offset + directory.size) {}

  bool AtEnd() const { return taken_ == buffered_.size() && next_ == end_; }
  // The next `size` bytes of the directory; valid until the next call.
  const char* Take(std::size_t size) {
    if (buffered_.size() - taken_ < size) Fill(size);
    const char* bytes = buffered_.data() + taken_;
    taken_ += size;
    return bytes;
  }

 private:
  void Fill(std::size_t size) {
    buffered_.erase(0, taken_);
    taken_ = 0;
    const std::size_t kept = buffered_.size();
    const std::uint64_t wanted = std::max<std::uint64_t>(size - kept, CompressedPiece);
    const auto more = static_cast<std::size_t>(std::min<std::uint64_t>(wanted, end_ - next_));
    if (kept + more < size) Refuse(ArchiveProblem::Damaged);
    buffered_.resize(kept + more);
    ReadWhole(readAt_, next_, buffered_.data() + kept, more, ArchiveProblem::Damaged);
    next_ += more;
  }

  const ArchiveReader& readAt_;
  std::uint64_t next_;
  std::uint64_t end_;
  std::string buffered_;
  std::size_t taken_ = 0;
};

// The sizes and the offset that did not fit in 32 bits, from the ZIP64 extra field, in its order.
void TakeZip64Values(ZipEntryReading::Entry& entry, std::string_view extra) {
  while (extra.size() >= 4) {
    const std::uint16_t id = Le16(extra.data());
    const std::size_t length = std::min<std::size_t>(Le16(extra.data() + 2), extra.size() - 4);
    std::string_view values = extra.substr(4, length);
    extra.remove_prefix(4 + length);
    if (id != Zip64ExtraField) continue;
    for (std::uint64_t* value : {&entry.size, &entry.compressedSize, &entry.localHeader}) {
      if (*value != InZip64Field) continue;
      if (values.size() < 8) Refuse(ArchiveProblem::Damaged);
      *value = Le64(values.data());
      values.remove_prefix(8);
    }
  }
}

ZipEntryReading::Entry ReadDirectoryRecord(DirectoryReading& directory) {
  const char* header = directory.Take(CentralHeaderSize);
  if (Le32(header) != CentralHeaderSignature) Refuse(ArchiveProblem::Damaged);
  ZipEntryReading::Entry entry;
  entry.flags = Le16(header + 8);
  entry.method = Le16(header + 10);
  entry.crc = Le32(header + 16);
  entry.compressedSize = Le32(header + 20);
  entry.size = Le32(header + 24);
  entry.localHeader = Le32(header + 42);
  const std::uint16_t nameLength = Le16(header + 28), extraLength = Le16(header + 30),
                      commentLength = Le16(header + 32);
  entry.name.assign(directory.Take(nameLength), nameLength);
  TakeZip64Values(entry, {directory.Take(extraLength), extraLength});
  directory.Take(commentLength);
  return entry;
}

// Entries of one kind met in the directory: the first, the first few names, how many.
struct Found {
  ZipEntryReading::Entry first;
  std::vector<std::string> names;
  std::uint64_t count = 0;

  void Add(const ZipEntryReading::Entry& entry) {
    if (count++ == 0) first = entry;
    if (names.size() < FileError::MostEntriesNamed) names.push_back(NameForMessages(entry.name));
  }
};

// The register's entry: MEDICOS.TXT in any folder, or else the one text entry.
ZipEntryReading::Entry ChooseEntry(const ArchiveReader& readAt, const Directory& where) {
  Found registers, texts, files;
  bool document = false;
  DirectoryReading directory(readAt, where);
  while (!directory.AtEnd()) {
    const ZipEntryReading::Entry entry = ReadDirectoryRecord(directory);
    if (IsFolder(entry.name)) continue;
    files.Add(entry);
    if (IsTheRegister(entry.name)) registers.Add(entry);
    if (IsText(entry.name)) texts.Add(entry);
    document = document || entry.name == "[Content_Types].xml";
  }
  for (Found* found : {&registers, &texts}) {
    if (found->count == 1) return found->first;
    if (found->count > 1) Refuse(ArchiveProblem::SeveralRegisters, found->names, found->count);
  }
  if (document) Refuse(ArchiveProblem::Document);
  Refuse(ArchiveProblem::WithoutText, files.names, files.count);
}

}  // namespace

bool BeginsAsZipArchive(std::string_view bytes) {
  for (const std::string_view signature : {"PK\x03\x04", "PK\x05\x06", "PK\x07\x08"}) {
    if (bytes.substr(0, signature.size()) == signature) return true;
  }
  return false;
}

void ZipEntryReading::EndOfZStream::operator()(z_stream_s* stream) const noexcept {
  inflateEnd(stream);
  delete stream;
}

ZipEntryReading::ZipEntryReading(ArchiveReader readAt, std::uint64_t archiveSize) : readAt_(std::move(readAt)) {
  const Directory directory = FindDirectory(readAt_, archiveSize);
  entry_ = ChooseEntry(readAt_, directory);
  const std::vector<std::string> named = {NameForMessages(entry_.name)};
  if ((entry_.flags & EncryptedFlags) != 0) Refuse(ArchiveProblem::Encrypted, named);
  if (entry_.method != Stored && entry_.method != Deflated) {
    Refuse(ArchiveProblem::MethodUnsupported, named, 1, entry_.method);
  }
  char header[LocalHeaderSize];
  ReadWhole(readAt_, entry_.localHeader, header, sizeof header, ArchiveProblem::Damaged);
  if (Le32(header) != LocalHeaderSignature || Le16(header + 8) != entry_.method) Damaged();
  dataStart_ = entry_.localHeader + LocalHeaderSize + Le16(header + 26) + Le16(header + 28);
  // The entry's data lies before the directory; a stored entry's two sizes are one.
  if (dataStart_ > directory.offset || entry_.compressedSize > directory.offset - dataStart_) Damaged();
  if (entry_.method == Stored && entry_.compressedSize != entry_.size) Damaged();
  if (entry_.method == Deflated) {
    inflating_.reset(new z_stream_s{});
    // Raw deflate: a ZIP entry has no zlib header of its own.
    if (inflateInit2(inflating_.get(), -MAX_WBITS) != Z_OK) {
      inflating_.release();
      throw std::bad_alloc();
    }
    compressed_ = std::make_unique_for_overwrite<char[]>(CompressedPiece);
  }
  crc_ = static_cast<std::uint32_t>(crc32(0, nullptr, 0));
}

ZipEntryReading::~ZipEntryReading() = default;

std::size_t ZipEntryReading::Read(char* buffer, std::size_t size) {
  if (ended_ || size == 0) return 0;
  return entry_.method == Stored ? ReadStored(buffer, size) : ReadDeflated(buffer, size);
}

std::size_t ZipEntryReading::ReadStored(char* buffer, std::size_t size) {
  const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(size, entry_.size - produced_));
  std::size_t read = 0;
  if (wanted > 0) {
    read = readAt_(dataStart_ + produced_, buffer, wanted);
    // The archive was shorter than its directory said: it changed under the run.
    if (read == 0) Refuse(ArchiveProblem::Cut);
    crc_ = static_cast<std::uint32_t>(crc32(crc_, reinterpret_cast<const Bytef*>(buffer), static_cast<uInt>(read)));
    produced_ += read;
  }
  if (produced_ == entry_.size) CheckEnd();
  return read;
}

// Never more than one byte past the size the directory gives is inflated: an entry that
// inflates to more (a zip bomb) is refused at once, whatever it would have become.
std::size_t ZipEntryReading::ReadDeflated(char* buffer, std::size_t size) {
  z_stream& stream = *inflating_;
  const auto room = static_cast<uInt>(std::min<std::uint64_t>(size, entry_.size - produced_ + 1));
  stream.next_out = reinterpret_cast<Bytef*>(buffer);
  stream.avail_out = room;
  bool streamEnded = false;
  while (stream.avail_out == room && !streamEnded) {
    if (stream.avail_in == 0) TakeCompressed();
    const int result = inflate(&stream, Z_NO_FLUSH);
    if (result == Z_MEM_ERROR) throw std::bad_alloc();
    streamEnded = result == Z_STREAM_END;
    // The entry's data ends inside its compressed stream, or the stream is broken.
    const bool starved = result == Z_BUF_ERROR && stream.avail_in == 0 && compressedTaken_ == entry_.compressedSize;
    if (starved || (result != Z_OK && result != Z_BUF_ERROR && !streamEnded)) Damaged();
  }
  const std::size_t produced = room - stream.avail_out;
  crc_ = static_cast<std::uint32_t>(crc32(crc_, reinterpret_cast<const Bytef*>(buffer), static_cast<uInt>(produced)));
  produced_ += produced;
  if (produced_ > entry_.size) Damaged();
  if (streamEnded) {
    if (compressedTaken_ - stream.avail_in != entry_.compressedSize) Damaged();
    CheckEnd();
  }
  return produced;
}

void ZipEntryReading::TakeCompressed() {
  const auto wanted =
      static_cast<std::size_t>(std::min<std::uint64_t>(CompressedPiece, entry_.compressedSize - compressedTaken_));
  if (wanted == 0) return;
  const std::size_t read = readAt_(dataStart_ + compressedTaken_, compressed_.get(), wanted);
  if (read == 0) Refuse(ArchiveProblem::Cut);
  compressedTaken_ += read;
  inflating_->next_in = reinterpret_cast<Bytef*>(compressed_.get());
  inflating_->avail_in = static_cast<uInt>(read);
}

void ZipEntryReading::CheckEnd() {
  if (produced_ != entry_.size || crc_ != entry_.crc) Damaged();
  ended_ = true;
}

void ZipEntryReading::Damaged() const { Refuse(ArchiveProblem::Damaged, {NameForMessages(entry_.name)}); }

}  // namespace platform::detail
