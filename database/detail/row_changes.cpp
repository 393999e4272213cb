#include "database/detail/row_changes.h"

#include "schema/medicos_row.h"

namespace database::detail {

BlockWriter::BlockWriter(Connection& connection, WaitBudget& budget, Text text, std::vector<Carries> columns,
                         AfterSend afterSend)
    : connection_(connection),
      budget_(budget),
      text_(text),
      columns_(std::move(columns)),
      afterSend_(std::move(afterSend)),
      full_(RowsPerBlock, columns_),
      crms_(RowsPerBlock) {
  full_.Prepare(connection_, text_(RowsPerBlock));
}

void BlockWriter::Put(std::uint64_t line, std::string_view crm, std::initializer_list<std::string_view> values) {
  std::size_t column = 0;
  for (const std::string_view value : values) full_.Set(pending_, column++, value);
  lines_[pending_] = line;
  crms_[pending_].assign(crm);
  if (++pending_ == RowsPerBlock) Send(full_);
}

void BlockWriter::Finish() {
  if (pending_ > 0) {
    tail_ = std::make_unique<RowBlock>(pending_, columns_);
    tail_->Prepare(connection_, text_(pending_));
    for (std::size_t row = 0; row < pending_; ++row) tail_->CopyRow(row, full_, row);
    Send(*tail_);
  }
  full_.Free();
  if (tail_) tail_->Free();
  if (single_) single_->Free();
}

void BlockWriter::Send(RowBlock& block) {
  for (;;) {
    Status status;
    if (block.Handle().TryExecute(&block.Parameters(), status)) break;
    if (status.Busy()) {
      if (budget_.PauseBeforeRetry()) continue;
      throw LoadError::Busy(budget_.SecondsWaited(), status.Account());
    }
    if (status.Classified() != LoadFailure::TableUnusable || afterSend_) FailAsClassified(status);
    NameTheRefusedRow(status, block);
  }
  if (afterSend_) afterSend_(block, pending_);
  pending_ = 0;
}

// A refused block says only that one of its rows was refused: they are sent again one by
// one until the database names the one it refuses. The load then ends.
void BlockWriter::NameTheRefusedRow(const Status& blockStatus, RowBlock& block) {
  if (!single_) {
    single_ = std::make_unique<RowBlock>(1, columns_);
    single_->Prepare(connection_, text_(1));
  }
  for (std::size_t row = 0; row < pending_; ++row) {
    single_->CopyRow(0, block, row);
    Status status;
    if (!single_->Handle().TryExecute(&single_->Parameters(), status)) {
      if (status.Classified() != LoadFailure::TableUnusable) FailAsClassified(status);
      throw LoadError(lines_[row], crms_[row], status.Account());
    }
  }
  throw LoadError(LoadFailure::Stopped, blockStatus.Account());
}

RowDeleter::RowDeleter(Connection& connection, WaitBudget& budget, std::function<void(std::size_t)> stayed)
    : stayed_(std::move(stayed)),
      stayedColumn_(1),
      writer_(connection, budget, &DeletingText, {Carries::RowKey},
              [this](RowBlock& block, std::size_t rows) { Fetch(block, rows); }) {
  stayedColumn_.Bind(0, SQL_SHORT, &stayedPlace_, sizeof stayedPlace_, &stayedNull_);
}

void RowDeleter::Delete(const TableRows::Key& key) { writer_.Put(0, {}, {std::string_view(key.data(), key.size())}); }

void RowDeleter::Finish() { writer_.Finish(); }

// The places of the block's rows that stayed; the block's cursor is then closed, so that
// the next block can be sent.
void RowDeleter::Fetch(RowBlock& block, std::size_t rows) {
  while (block.Handle().Fetch(stayedColumn_)) {
    if (stayedNull_ >= 0 && stayedPlace_ >= 0 && static_cast<std::size_t>(stayedPlace_) < rows)
      stayed_(sent_ + static_cast<std::size_t>(stayedPlace_));
  }
  block.Handle().CloseCursor();
  sent_ += rows;
}

}  // namespace database::detail
