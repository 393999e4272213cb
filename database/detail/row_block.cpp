#include "database/detail/row_block.h"

#include <algorithm>
#include <cstring>

#include "schema/medicos_row.h"

namespace database::detail {

namespace {

constexpr std::size_t KeySize = 8;
// A value travels as a VARCHAR parameter: its length in two bytes, then its bytes.
constexpr std::size_t ValueSlotSize = sizeof(ISC_SHORT) + schema::ValueLimit;

const std::string ValueParameter = " VARCHAR(" + std::to_string(schema::ValueLimit) + ") CHARACTER SET WIN1252 = ?";
const std::string KeyParameter = " CHAR(8) CHARACTER SET OCTETS = ?";

// The block's declaration of its parameters: `names` for each row, numbered.
std::string Parameters(std::size_t rows, std::initializer_list<std::pair<const char*, const std::string&>> names) {
  std::string parameters;
  for (std::size_t row = 0; row < rows; ++row) {
    for (const auto& [name, type] : names) {
      if (!parameters.empty()) parameters += ", ";
      parameters += name + std::to_string(row) + type;
    }
  }
  return parameters;
}

}  // namespace

RowBlock::RowBlock(std::size_t rows, std::vector<Carries> columns)
    : rows_(rows),
      columns_(std::move(columns)),
      slotSize_(std::max(ValueSlotSize, KeySize)),
      slots_(rows * columns_.size() * slotSize_),
      parameters_(rows * columns_.size()) {}

void RowBlock::Prepare(Connection& connection, const std::string& text) {
  statement_.Prepare(connection, text);
  statement_.DescribeParameters(parameters_);
  for (std::size_t row = 0; row < rows_; ++row) {
    for (std::size_t column = 0; column < columns_.size(); ++column) {
      const std::size_t i = row * columns_.size() + column;
      char* const slot = slots_.data() + SlotOf(row, column);
      if (columns_[column] == Carries::RowKey) {
        parameters_.Bind(i, SQL_TEXT, slot, KeySize, &notNull_);
      } else {
        parameters_.Bind(i, SQL_VARYING, slot, schema::ValueLimit, &notNull_);
      }
    }
  }
}

void RowBlock::Set(std::size_t row, std::size_t column, std::string_view bytes) {
  char* const slot = slots_.data() + SlotOf(row, column);
  if (columns_[column] == Carries::RowKey) {
    std::memcpy(slot, bytes.data(), KeySize);
    return;
  }
  const auto length = static_cast<ISC_SHORT>(bytes.size());
  std::memcpy(slot, &length, sizeof length);
  if (!bytes.empty()) std::memcpy(slot + sizeof length, bytes.data(), bytes.size());
}

std::string_view RowBlock::Get(std::size_t row, std::size_t column) const {
  const char* const slot = slots_.data() + SlotOf(row, column);
  if (columns_[column] == Carries::RowKey) return {slot, KeySize};
  ISC_SHORT length = 0;
  std::memcpy(&length, slot, sizeof length);
  return {slot + sizeof length, static_cast<std::size_t>(length)};
}

void RowBlock::CopyRow(std::size_t row, const RowBlock& from, std::size_t fromRow) {
  for (std::size_t column = 0; column < columns_.size(); ++column) Set(row, column, from.Get(fromRow, column));
}

std::string InsertingText(std::size_t rows) {
  const std::string insertStart(schema::InsertStart.View());
  const std::string speciality(schema::Speciality);
  std::string inserts;
  for (std::size_t row = 0; row < rows; ++row) {
    const std::string n = std::to_string(row);
    inserts += insertStart + ":C" + n + ", :N" + n + ", '" + speciality + "');\n";
  }
  return "EXECUTE BLOCK (" + Parameters(rows, {{"C", ValueParameter}, {"N", ValueParameter}}) + ") AS BEGIN\n" +
         inserts + "END";
}

std::string RenamingText(std::size_t rows) {
  const std::string table(schema::Table), name(schema::NameColumn);
  std::string updates;
  for (std::size_t row = 0; row < rows; ++row) {
    const std::string n = std::to_string(row);
    updates += "  UPDATE " + table + " SET " + name + " = :N" + n + " WHERE RDB$DB_KEY = :K" + n + ";\n";
  }
  return "EXECUTE BLOCK (" + Parameters(rows, {{"K", KeyParameter}, {"N", ValueParameter}}) + ") AS BEGIN\n" + updates +
         "END";
}

std::string DeletingText(std::size_t rows) {
  const std::string table(schema::Table);
  std::string deletes;
  for (std::size_t row = 0; row < rows; ++row) {
    const std::string n = std::to_string(row);
    deletes += "  BEGIN DELETE FROM " + table + " WHERE RDB$DB_KEY = :K" + n +
               "; WHEN GDSCODE FOREIGN_KEY DO BEGIN STAYED = " + n + "; SUSPEND; END END\n";
  }
  return "EXECUTE BLOCK (" + Parameters(rows, {{"K", KeyParameter}}) + ") RETURNS (STAYED SMALLINT) AS BEGIN\n" +
         deletes + "END";
}

}  // namespace database::detail
