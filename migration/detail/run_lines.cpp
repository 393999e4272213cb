#include "migration/detail/run_lines.h"

#include <charconv>
#include <cstring>

#include "migration/detail/byte_search.h"
#include "schema/medicos_row.h"

namespace migration::detail {

namespace {

constexpr schema::JoinedText<96> StatementStartText{schema::InsertStart.View(), "'"};
constexpr std::string_view StatementStart = StatementStartText.View();
constexpr schema::JoinedText<32> StatementEndText{"','", schema::Speciality, "');\r\n"};
constexpr std::string_view StatementEnd = StatementEndText.View();
static_assert(StatementStart == "Insert into MEDICOS (CRM, NOME, ESPECIALIDADE) values ('");
static_assert(StatementEnd == "','Medicina');\r\n");

static_assert(StatementStart.size() + 2 * FieldLimit + 3 + FieldLimit + StatementEnd.size() <= StatementLineRoom);

// Copies `bytes` to `out` and returns the end of the copy. An empty field may have no
// bytes to point at, so it is not handed to memcpy.
char* Put(std::string_view bytes, char* out) {
  if (!bytes.empty()) std::memcpy(out, bytes.data(), bytes.size());
  return out + bytes.size();
}

// A NUL byte would end the statement's line for the SQL tool, leave its literal open
// and let the next register number be read as SQL, so it never reaches the script.
// A quote is doubled so that the value stays one SQL string literal.
char* PutSqlStringContent(std::string_view value, char* out) {
  for (;;) {
    const std::size_t special = FindFirstOf(value, '\'', '\0', '\'');
    out = Put(value.substr(0, special), out);
    if (special == value.size()) return out;
    if (value[special] == '\'') out = Put("''", out);
    value.remove_prefix(special + 1);
  }
}

}  // namespace

char* PutStatementLine(std::string_view crm, std::string_view name, char* out) {
  out = Put(StatementStart, out);
  out = PutSqlStringContent(CutToFieldLimit(crm), out);
  out = Put("','", out);
  out = PutSqlStringContent(CutToFieldLimit(name), out);
  return Put(StatementEnd, out);
}

std::string_view StatementValues::WithoutNulBytes(std::string_view value, std::array<char, FieldLimit>& copy) {
  value = CutToFieldLimit(value);
  if (value.find('\0') == std::string_view::npos) return value;
  char* out = copy.data();
  for (const char byte : value) {
    if (byte != '\0') *out++ = byte;
  }
  return {copy.data(), static_cast<std::size_t>(out - copy.data())};
}

std::string_view ProgressLine::Build(std::uint64_t number, std::string_view crm, std::string_view name) {
  char digits[24];
  const auto length =
      static_cast<std::size_t>(std::to_chars(std::begin(digits), std::end(digits), number).ptr - digits);
  char* out = bytes_.data();
  for (std::size_t pad = length; pad < 5; ++pad) *out++ = '0';
  out = Put({digits, length}, out);
  out = Put(" -> CRM: ", out);
  out = Put(CutToFieldLimit(crm), out);
  out = Put("   Nome: ", out);
  out = Put(CutToFieldLimit(name), out);
  return {bytes_.data(), static_cast<std::size_t>(out - bytes_.data())};
}

}  // namespace migration::detail
