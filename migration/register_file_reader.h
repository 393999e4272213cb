#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "field_limit.h"
#include "text_file.h"

namespace migration {

// One line of the council's register. The fields are views into that line.
struct DoctorRecord {
  std::string_view Crm;     // register number
  std::string_view Name;    // the name as written in the file
  std::string_view Status;  // registration status; "ATIVO" for an active doctor
};

// Position (from 0) of the first TAB at or after `start`; the line's length when there is none.
std::size_t FindTab(std::string_view line, std::size_t start);

// Cuts a register line into its record: register number up to the first TAB, one
// byte skipped, the name up to the next TAB, the status up to the next; the rest is
// ignored. Malformed lines give empty or shortened fields, never an error.
DoctorRecord SplitRegisterLine(std::string_view line);

// Reads the register line by line. A line ends at LF or CR LF; a CR alone is
// dropped; byte 26 (Ctrl-Z) ends a line, and at the start of a line ends the file.
// Every failure of the file raises platform::FileError.
class RegisterFileReader {
 public:
  // Opens the register for reading; an empty path reads the process's standard input.
  void Open(const std::string& path);
  bool AtEnd();
  // The next line without its line break; valid until the next call of AtEnd or ReadLine.
  std::string_view ReadLine();
  // The next line cut into its record, as SplitRegisterLine(ReadLine()) gives it; valid
  // until the next call of AtEnd, ReadLine or ReadRecord.
  DoctorRecord ReadRecord();
  void Close();

 private:
  std::optional<DoctorRecord> PlainRecordInBuffer();
  std::optional<std::string_view> PlainLineInBuffer();
  bool ConsumeThroughPlainBreak(std::string_view ahead, std::size_t mark);
  void CollectContent();
  void SkipRestOfLine();

  platform::InputTextFile file_;
  std::string line_;
};

}  // namespace migration
