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
  // Firebird's message (one line per part), its first code and its SQLSTATE.
  LoadError::Account Account() const;

 private:
  std::array<ISC_STATUS, ISC_STATUS_LENGTH> vector_{};
};

}  // namespace database::detail
