#pragma once

#include <string>
#include <string_view>

#include "migration/doctor_record.h"

namespace migration {

// What a file handed over as the council's register looks like, for a load that must not
// empty or double a table on a file given by mistake: a PDF, an office document, a
// compressed file, an empty file, a comma-separated export. The council's ZIP is looked at
// by its register: the file layer reads the register's entry from it.
enum class RegisterLook {
  Register,        // lines of the register's shape, and at least one active doctor
  Empty,           // no byte at all
  Zip,             // a ZIP archive inside the register's place (an archive in the archive)
  Compressed,      // another compressed file (gzip, bzip2, 7-Zip, RAR)
  Pdf,             // a PDF document
  OfficeDocument,  // a Word or Excel document, old or new
  Binary,          // full of NUL bytes: no text at all
  NotARegister,    // text, but none of its lines has the register's columns
  NoActiveDoctor,  // a register without one active doctor
};

// How much of the file's start its kind is told from.
inline constexpr std::size_t LookedAtBytes = 64 * 1024;

// What the kind of file its first bytes show says of it, whatever their number: Register
// for text, whether or not its lines have the register's shape; Empty, Zip, Compressed,
// Pdf, OfficeDocument or Binary. For a register read through a pipe, whose first read
// may hold only part of its first line.
RegisterLook KindOfFile(std::string_view firstBytes);

// Whether a line is of the register's shape: a register number, and a status (of any
// text) after the name, two TABs on. Lines of another shape (headings, notes) may stand
// among a register's.
bool HasTheRegistersShape(const DoctorRecord& record);

// The look at a register taken as its lines are read: its first read tells the kind of
// file, then each line is seen until the look is decided (a file that is not text, or a
// register's first active doctor); a run can keep one beside its own reading.
class RegisterLookout {
 public:
  // `firstBytes`: the register's first read, as its reader gives it.
  explicit RegisterLookout(std::string_view firstBytes) : look_(KindOfFile(firstBytes)) {}
  bool Decided() const { return look_ != RegisterLook::Register || activeDoctorSeen_; }
  void See(const DoctorRecord& record) {
    const bool shaped = HasTheRegistersShape(record);
    activeDoctorSeen_ = activeDoctorSeen_ || (shaped && record.Status == ActiveStatus);
    shapeSeen_ = shapeSeen_ || shaped;
  }
  // What the lines seen say: once every line is seen, what the file looks like.
  RegisterLook Look() const;

 private:
  RegisterLook look_;
  bool activeDoctorSeen_ = false;
  bool shapeSeen_ = false;
};

// What the file at `path` looks like: read as a run reads it up to its first active doctor
// (the whole file only when it has none). A file that cannot be read, an archive that
// cannot give its register included, raises platform::FileError.
RegisterLook LookAtRegister(const std::string& path);

}  // namespace migration
