#include "tests/support/zip_archives.h"

#include <zlib.h>

#include <stdexcept>

namespace testing_support {

namespace {

void Put16(std::string& out, std::uint64_t value) {
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>(value >> 8 & 0xFF);
}
void Put32(std::string& out, std::uint64_t value) {
  Put16(out, value & 0xFFFF);
  Put16(out, value >> 16 & 0xFFFF);
}
void Put64(std::string& out, std::uint64_t value) {
  Put32(out, value & 0xFFFFFFFF);
  Put32(out, value >> 32);
}

constexpr std::uint32_t InZip64 = 0xFFFFFFFF;

struct Written {
  std::uint16_t flags, method;
  std::uint32_t crc;
  std::uint64_t compressedSize, size, offset;
};

// The ZIP64 extra field with the sizes and, in the directory, the offset.
std::string Zip64Extra(const Written& entry, bool withOffset) {
  std::string values;
  Put64(values, entry.size);
  Put64(values, entry.compressedSize);
  if (withOffset) Put64(values, entry.offset);
  std::string extra;
  Put16(extra, 1);
  Put16(extra, values.size());
  return extra + values;
}

}  // namespace

std::string Deflated(const std::string& bytes) {
  z_stream stream{};
  if (deflateInit2(&stream, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    throw std::runtime_error("deflate");
  std::string out(deflateBound(&stream, static_cast<uLong>(bytes.size())), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  stream.avail_in = static_cast<uInt>(bytes.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  if (deflate(&stream, Z_FINISH) != Z_STREAM_END) throw std::runtime_error("deflate");
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

std::string ZipArchive(const std::vector<ZipEntry>& entries) {
  std::string archive, directory;
  bool zip64 = false;
  for (const ZipEntry& entry : entries) {
    const std::string data = !entry.compressed.empty() ? entry.compressed
                             : entry.deflated          ? Deflated(entry.content)
                                                       : entry.content;
    Written w{};
    w.flags = static_cast<std::uint16_t>(entry.flags | (entry.dataDescriptor ? 0x0008 : 0));
    w.method = entry.method.value_or(entry.deflated ? 8 : 0);
    w.crc = entry.crc.value_or(static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(entry.content.data()), static_cast<uInt>(entry.content.size()))));
    w.compressedSize = data.size();
    w.size = entry.size.value_or(entry.content.size());
    w.offset = archive.size();
    zip64 = zip64 || entry.zip64;

    std::string local;
    Put32(local, 0x04034B50);
    Put16(local, entry.zip64 ? 45 : 20);
    Put16(local, w.flags);
    Put16(local, w.method);
    Put32(local, 0);  // time and date
    const bool later = entry.dataDescriptor;
    Put32(local, later ? 0 : w.crc);
    Put32(local, later ? 0 : entry.zip64 ? InZip64 : w.compressedSize);
    Put32(local, later ? 0 : entry.zip64 ? InZip64 : w.size);
    const std::string localExtra = entry.zip64 ? Zip64Extra(w, false) : "";
    Put16(local, entry.name.size());
    Put16(local, localExtra.size());
    archive += local + entry.name + localExtra + data;
    if (entry.dataDescriptor) {
      Put32(archive, 0x08074B50);
      Put32(archive, w.crc);
      if (entry.zip64) {
        Put64(archive, w.compressedSize);
        Put64(archive, w.size);
      } else {
        Put32(archive, w.compressedSize);
        Put32(archive, w.size);
      }
    }

    const std::string extra = entry.zip64 ? Zip64Extra(w, true) : "";
    Put32(directory, 0x02014B50);
    Put16(directory, entry.zip64 ? 45 : 20);  // made by
    Put16(directory, entry.zip64 ? 45 : 20);  // needed
    Put16(directory, w.flags);
    Put16(directory, w.method);
    Put32(directory, 0);
    Put32(directory, w.crc);
    Put32(directory, entry.zip64 ? InZip64 : w.compressedSize);
    Put32(directory, entry.zip64 ? InZip64 : w.size);
    Put16(directory, entry.name.size());
    Put16(directory, extra.size());
    Put16(directory, 0);  // comment
    Put16(directory, 0);  // disk
    Put16(directory, 0);  // internal attributes
    Put32(directory, 0);  // external attributes
    Put32(directory, entry.zip64 ? InZip64 : w.offset);
    directory += entry.name + extra;
  }
  const std::uint64_t directoryAt = archive.size();
  archive += directory;
  if (zip64) {
    const std::uint64_t recordAt = archive.size();
    Put32(archive, 0x06064B50);
    Put64(archive, 44);
    Put16(archive, 45);
    Put16(archive, 45);
    Put32(archive, 0);
    Put32(archive, 0);
    Put64(archive, entries.size());
    Put64(archive, entries.size());
    Put64(archive, directory.size());
    Put64(archive, directoryAt);
    Put32(archive, 0x07064B50);
    Put32(archive, 0);
    Put64(archive, recordAt);
    Put32(archive, 1);
  }
  Put32(archive, 0x06054B50);
  Put16(archive, 0);
  Put16(archive, 0);
  Put16(archive, zip64 ? 0xFFFF : entries.size());
  Put16(archive, zip64 ? 0xFFFF : entries.size());
  Put32(archive, zip64 ? InZip64 : directory.size());
  Put32(archive, zip64 ? InZip64 : directoryAt);
  Put16(archive, 0);
  return archive;
}

}  // namespace testing_support
