#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "database/detail/connection.h"

namespace database::detail {

// What a block's parameter carries: a doctor's value (VARCHAR(200) in Windows-1252) or a
// row's own identity (RDB$DB_KEY, eight bytes).
enum class Carries { Value, RowKey };

// A prepared EXECUTE BLOCK whose parameters are the values of a fixed number of rows,
// so that no value is ever part of the SQL text: the same few columns for each row, row
// after row. The block keeps the values itself, laid out as Firebird reads them.
class RowBlock {
 public:
  // `text` takes rows × columns parameters, in that order.
  RowBlock(std::size_t rows, std::vector<Carries> columns);
  RowBlock(const RowBlock&) = delete;
  RowBlock& operator=(const RowBlock&) = delete;

  void Prepare(Connection& connection, const std::string& text);
  bool Prepared() const { return statement_.Prepared(); }
  std::size_t Rows() const { return rows_; }

  // The value of `column` for `row`: at most 200 bytes, or a key's 8.
  void Set(std::size_t row, std::size_t column, std::string_view bytes);
  std::string_view Get(std::size_t row, std::size_t column) const;
  // Copies `row` of `from`, a block of the same columns, into `row` here.
  void CopyRow(std::size_t row, const RowBlock& from, std::size_t fromRow);

  detail::Statement& Handle() { return statement_; }
  Variables& Parameters() { return parameters_; }
  void Free() { statement_.Free(); }

 private:
  std::size_t SlotOf(std::size_t row, std::size_t column) const { return (row * columns_.size() + column) * slotSize_; }

  std::size_t rows_;
  std::vector<Carries> columns_;
  std::size_t slotSize_;
  std::vector<char> slots_;
  detail::Statement statement_;
  Variables parameters_;
  ISC_SHORT notNull_ = 0;
};

// The texts of the blocks a load sends, for `rows` rows each. Inserting: two values a row
// (CRM, NOME), the speciality every new row gets written in. Renaming: a key and the new
// NOME. Deleting: a key, and the places of the rows another table still refers to are
// returned (STAYED), which stay.
std::string InsertingText(std::size_t rows);
std::string RenamingText(std::size_t rows);
std::string DeletingText(std::size_t rows);

}  // namespace database::detail
