#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "database/detail/connection.h"

namespace database::detail {

// A value travels as a VARCHAR parameter: its length in two bytes, then its bytes.
struct ValueSlot {
  static constexpr std::size_t Size(std::size_t maxLength) { return sizeof(ISC_SHORT) + maxLength; }
};

// A prepared statement that inserts a fixed number of doctors at once: an EXECUTE BLOCK
// whose parameters are the doctors' values, so that no value is ever part of the SQL
// text. Its parameters read their values from slots laid out row after row.
class RowBlock {
 public:
  // False, with `status` telling why, when the database cannot take the statement.
  bool Prepare(Connection& connection, std::size_t rows, Status& status);
  bool Prepared() const { return statement_.Prepared(); }
  std::size_t Rows() const { return rows_; }

  // Points the parameters at the values of Rows() doctors from `slots` on.
  void ReadFrom(char* slots);
  bool Execute(Connection& connection, Status& status);
  void Free() { statement_.Free(); }

  // The block's text, for `rows` doctors.
  static std::string Text(std::size_t rows);

 private:
  Statement statement_;
  std::size_t rows_ = 0;
  std::unique_ptr<Variables> parameters_;
  ISC_SHORT notNull_ = 0;
};

}  // namespace database::detail
