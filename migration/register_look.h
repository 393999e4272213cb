#pragma once

#include <string>
#include <string_view>

namespace migration {

// What a file handed over as the council's register looks like, for a load that must not
// empty or double a table on a file given by mistake: the council's zip before
// unpacking, a PDF, an office document, an empty file, a comma-separated export.
enum class RegisterLook {
  Register,        // lines of the register's shape, and at least one active doctor
  Empty,           // no byte at all
  Zip,             // a ZIP archive (the council's download before unpacking)
  Compressed,      // another compressed file (gzip, bzip2, 7-Zip, RAR)
  Pdf,             // a PDF document
  OfficeDocument,  // a Word or Excel document, old or new
  Binary,          // full of NUL bytes: no text at all
  NotARegister,    // text, but none of its first lines has the register's columns
  NoActiveDoctor,  // a register without one active doctor
};

// How much of the file's start is looked at, and how many of its first lines.
inline constexpr std::size_t LookedAtBytes = 64 * 1024;
inline constexpr std::size_t LookedAtLines = 20;

// What the first bytes of a file say of it (all but NoActiveDoctor, which only a reading
// of the register can tell).
RegisterLook LookOfFirstBytes(std::string_view firstBytes);
// What the kind of file its first bytes show says of it, whatever their number: Register
// for text, whether or not its lines have the register's shape; Empty, Zip, Compressed,
// Pdf, OfficeDocument or Binary. For a register read through a pipe, whose first read
// may hold only part of its first line.
RegisterLook KindOfFile(std::string_view firstBytes);

// What the file at `path` looks like: its first bytes, and for what looks like a register
// a reading up to its first active doctor (the whole file only when it has none). A file
// that cannot be read raises platform::FileError.
RegisterLook LookAtRegister(const std::string& path);

}  // namespace migration
