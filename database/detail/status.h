#pragma once

#include <array>
#include <string>

#include "database/detail/firebird_client.h"
#include "database/load_error.h"

namespace database::detail {

// Firebird's result of a call, and its account of a failure.
class Status {
 public:
  ISC_STATUS* Vector() { return vector_.data(); }
  bool Failed() const { return vector_[0] == isc_arg_gds && vector_[1] != 0; }
  // The first error code: what failed, in Firebird's numbering.
  long GdsCode() const { return Failed() ? static_cast<long>(vector_[1]) : 0; }
  // Whether `code` is any of the error codes the account holds (a lock time-out, say,
  // comes after the lock conflict it ended).
  bool Holds(ISC_STATUS code) const;
  // A failure of the connection rather than of what was sent on it.
  bool LostTheConnection() const;
  // Another transaction holds what was asked for (the table, a row): asking again later may succeed.
  bool Busy() const;
  // What a refusal of a statement on MEDICOS is: the connection lost, the rights missing,
  // the table busy, or else the table unusable for a load.
  LoadFailure Classified() const;
  // Firebird's message (one line per part), its first code and its SQLSTATE.
  LoadError::Account Account() const;

 private:
  std::array<ISC_STATUS, ISC_STATUS_LENGTH> vector_{};
};

// Raises the LoadError of a statement's refusal, as Status::Classified tells it.
[[noreturn]] void FailAsClassified(const Status& status);

}  // namespace database::detail
