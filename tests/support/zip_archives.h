#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace testing_support {

// One entry of a ZIP archive made for a test, and what is wrong with it, if anything.
struct ZipEntry {
  std::string name;
  std::string content;
  bool deflated = true;
  // The CRC and sizes after the data, zeros in the local header (as a streaming archiver writes).
  bool dataDescriptor = false;
  // The sizes and the offset in a ZIP64 extra field, and the archive's ZIP64 end records.
  bool zip64 = false;
  std::uint16_t flags = 0;  // general-purpose flags to add (1: encrypted)
  std::optional<std::uint16_t> method;
  std::optional<std::uint32_t> crc;   // the directory's CRC, when not the content's
  std::optional<std::uint64_t> size;  // the directory's uncompressed size, when not the content's
  std::string compressed;             // the data stored, when not the content made so
};

// The bytes of a ZIP archive of `entries`, in order, made with zlib.
std::string ZipArchive(const std::vector<ZipEntry>& entries);

// `bytes` deflated as a ZIP entry holds them (raw deflate).
std::string Deflated(const std::string& bytes);

}  // namespace testing_support
