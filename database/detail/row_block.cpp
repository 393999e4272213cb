/*
 * Builds, prepares and runs one EXECUTE BLOCK that inserts several rows in a single call. Prepare
 * must come first, then ReadFrom before Execute, because the parameters have no data address until
 * ReadFrom points them at the slots. The prepared block can then be run again with new values.
 */
#include "database/detail/row_block.h"

#include "schema/medicos_row.h"

namespace database::detail {

namespace {

constexpr std::size_t SlotsPerRow = 2;  // CRM, NOME

}  // namespace

std::string RowBlock::Text(std::size_t rows) {
  const std::string value = " VARCHAR(" + std::to_string(schema::ValueLimit) + ") CHARACTER SET WIN1252 = ?";
  const std::string insertStart(schema::InsertStart.View());
  const std::string speciality(schema::Speciality);
  std::string parameters, inserts;
  for (std::size_t row = 0; row < rows; ++row) {
    const std::string n = std::to_string(row);
    if (row > 0) parameters += ", ";
    parameters += "C" + n + value + ", N" + n + value;
    inserts += insertStart + ":C" + n + ", :N" + n + ", '" + speciality + "');\n";
  }
  return "EXECUTE BLOCK (" + parameters + ") AS BEGIN\n" + inserts + "END";
}

bool RowBlock::Prepare(Connection& connection, std::size_t rows, Status& status) {
  rows_ = rows;
  if (!statement_.Prepare(connection, Text(rows), status)) return false;
  const std::size_t count = rows * SlotsPerRow;
  parameters_ = std::make_unique<Variables>(count);
  if (Client().describeBind(status.Vector(), statement_.Handle(), SQLDA_VERSION1, parameters_->Descriptor()) != 0) {
    return false;
  }
  // The parameters share one null indicator that stays 0, so an empty value travels as a VARCHAR
  // of length 0, not as NULL.
  for (std::size_t i = 0; i < count; ++i) parameters_->Bind(i, SQL_VARYING, nullptr, schema::ValueLimit, &notNull_);
  return true;
}

// Only addresses are set, so the slots must stay in place until Execute returns. With a limit of
// 200 a slot takes 202 bytes, and row 1 starts at slot 2, byte 404.
void RowBlock::ReadFrom(char* slots) {
  const std::size_t slotSize = ValueSlot::Size(schema::ValueLimit);
  for (std::size_t i = 0; i < rows_ * SlotsPerRow; ++i) (*parameters_)[i].sqldata = slots + i * slotSize;
}

bool RowBlock::Execute(Connection& connection, Status& status) {
  return Client().execute(status.Vector(), connection.Transaction(), statement_.Handle(), SQL_DIALECT_V6,
                          parameters_->Descriptor()) == 0;
}

}  // namespace database::detail
