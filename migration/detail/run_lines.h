#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "migration/field_limit.h"

// The two lines a run makes for each active doctor: the statement of the load script
// and the line of the progress list.
namespace migration::detail {

// Room for the longest statement line: a register number of FieldLimit quotes, each
// written twice, and a name of FieldLimit bytes.
inline constexpr std::size_t StatementLineRoom = 1024;

// Writes at `out`, which has room for StatementLineRoom bytes, the statement that loads
// the doctor, with its CR LF, and returns its end. Each value keeps its first FieldLimit
// bytes; a quote in a value is written twice and a NUL byte not at all.
char* PutStatementLine(std::string_view crm, std::string_view name, char* out);

// The values a statement carries, for a database load: the register number and the
// name, each cut to FieldLimit bytes and without NUL bytes, as PutStatementLine writes
// them but for the doubled quotes of SQL text. Each is a view of the value itself, or of
// a copy kept until the next call for the same field.
class StatementValues {
 public:
  std::string_view Crm(std::string_view crm) { return WithoutNulBytes(crm, crm_); }
  std::string_view Name(std::string_view name) { return WithoutNulBytes(name, name_); }

 private:
  static std::string_view WithoutNulBytes(std::string_view value, std::array<char, FieldLimit>& copy);

  std::array<char, FieldLimit> crm_;
  std::array<char, FieldLimit> name_;
};

// One line of the progress list, built in a buffer of its own.
class ProgressLine {
 public:
  // The line of the doctor numbered `number`. Each value keeps its first FieldLimit bytes.
  std::string_view Build(std::uint64_t number, std::string_view crm, std::string_view name);

 private:
  std::array<char, 512> bytes_;
};

}  // namespace migration::detail
