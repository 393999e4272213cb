#include "database/detail/status.h"

namespace database::detail {

bool Status::Holds(ISC_STATUS code) const {
  // The vector is a list of tagged arguments: a gds code, strings, numbers, ended by isc_arg_end.
  for (std::size_t i = 0; i + 1 < vector_.size() && vector_[i] != isc_arg_end;) {
    const ISC_STATUS tag = vector_[i];
    if (tag == isc_arg_gds && vector_[i + 1] == code) return true;
    // A counted string takes three entries (tag, length, address), the other arguments two; a
    // wrong step would take a value for a tag.
    i += tag == isc_arg_cstring ? 3 : 2;
  }
  return false;
}

bool Status::LostTheConnection() const {
  for (const ISC_STATUS code : {isc_network_error, isc_net_read_err, isc_net_write_err, isc_lost_db_connection,
                                isc_shutdown, isc_att_shutdown, isc_conn_lost}) {
    if (Holds(code)) return true;
  }
  return false;
}

bool Status::Busy() const {
  return Holds(isc_lock_conflict) || Holds(isc_lock_timeout) || Holds(isc_deadlock) || Holds(isc_update_conflict);
}

LoadFailure Status::Classified() const {
  if (LostTheConnection()) return LoadFailure::ConnectionLost;
  if (Holds(isc_no_priv)) return LoadFailure::NoRights;
  if (Busy()) return LoadFailure::TableBusy;
  return LoadFailure::TableUnusable;
}

LoadError::Account Status::Account() const {
  LoadError::Account account;
  account.gdsCode = GdsCode();
  char part[1024];
  const ISC_STATUS* cursor = vector_.data();
  // Each call writes one part and moves the cursor past it, until 0 tells that none is left.
  while (Client().interpret(part, sizeof part, &cursor) > 0) {
    if (!account.message.empty()) account.message += '\n';
    account.message += part;
  }
  char state[6] = {};
  Client().sqlState(state, vector_.data());
  account.sqlState = state;
  return account;
}

void FailAsClassified(const Status& status) { throw LoadError(status.Classified(), status.Account()); }

}  // namespace database::detail
