#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "database/detail/connection.h"
#include "database/detail/row_block.h"
#include "database/detail/table_rows.h"
#include "database/detail/wait_budget.h"
#include "schema/medicos_row.h"

// The changes a load makes to MEDICOS, sent in blocks: new doctors inserted, renamed
// doctors' rows given their new name, and the rows of doctors who left deleted.
namespace database::detail {

// Rows sent through one kind of block, RowsPerBlock at a time, the rest in a block of
// their own. A block refused because another program holds what it touches is sent again
// while the load's wait budget lasts. A block without results that the database refuses
// for a row's sake is sent again row by row, to name the doctor refused.
class BlockWriter {
 public:
  using Text = std::string (*)(std::size_t rows);
  // After each block has run: the block and how many of its rows were sent.
  using AfterSend = std::function<void(RowBlock& block, std::size_t rows)>;

  BlockWriter(Connection& connection, WaitBudget& budget, Text text, std::vector<Carries> columns,
              AfterSend afterSend = {});

  // The next row: its register line (0 when it is a row of the table alone), its
  // register number (to name it if refused) and its values, one a column.
  void Put(std::uint64_t line, std::string_view crm, std::initializer_list<std::string_view> values);
  // Sends the rows still waiting and lets the statements go.
  void Finish();

  static constexpr std::size_t RowsPerBlock = 100;

 private:
  void Send(RowBlock& block);
  [[noreturn]] void NameTheRefusedRow(const Status& blockStatus, RowBlock& block);

  Connection& connection_;
  WaitBudget& budget_;
  Text text_;
  std::vector<Carries> columns_;
  AfterSend afterSend_;
  RowBlock full_;
  std::unique_ptr<RowBlock> tail_;
  std::unique_ptr<RowBlock> single_;
  std::array<std::uint64_t, RowsPerBlock> lines_{};
  std::vector<std::string> crms_;
  std::size_t pending_ = 0;
};

// Deletes rows by their keys. A row another table refers to stays and is told to
// `stayed` (by its place among the rows given, from 0); every other refusal raises
// LoadError.
class RowDeleter {
 public:
  RowDeleter(Connection& connection, WaitBudget& budget, std::function<void(std::size_t place)> stayed);
  void Delete(const TableRows::Key& key);
  void Finish();

 private:
  void Fetch(RowBlock& block, std::size_t rows);

  std::function<void(std::size_t)> stayed_;
  std::size_t sent_ = 0;  // rows given before the block being sent
  Variables stayedColumn_;
  ISC_SHORT stayedPlace_ = 0;
  ISC_SHORT stayedNull_ = 0;
  BlockWriter writer_;
};

}  // namespace database::detail
