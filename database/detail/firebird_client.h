#pragma once

#include <ibase.h>

// The functions of Firebird's client library that a load calls: the classic interface,
// which every client a clinic may have, from Firebird 2.5 to 5, exports. Every call goes
// through this table, so that a test can stand in for the client (a refused row, a lost
// connection, a lost commit, a lock time-out) without a server.
namespace database::detail {

struct FirebirdClient {
  decltype(&isc_attach_database) attachDatabase;
  decltype(&isc_detach_database) detachDatabase;
  decltype(&isc_start_transaction) startTransaction;
  decltype(&isc_commit_transaction) commitTransaction;
  decltype(&isc_rollback_transaction) rollbackTransaction;
  decltype(&isc_dsql_allocate_statement) allocateStatement;
  decltype(&isc_dsql_prepare) prepare;
  decltype(&isc_dsql_describe_bind) describeBind;
  decltype(&isc_dsql_describe) describe;
  decltype(&isc_dsql_execute) execute;
  decltype(&isc_dsql_fetch) fetch;
  decltype(&isc_dsql_execute_immediate) executeImmediate;
  decltype(&isc_dsql_free_statement) freeStatement;
  decltype(&fb_interpret) interpret;
  decltype(&fb_sqlstate) sqlState;
};

// The client in force: the library, found where Firebird's own tools find it and loaded
// at the first call (kept for the program's life), unless a test put its own in place.
// A library that cannot be found, is not Firebird's client or lacks a function raises
// LoadError.
const FirebirdClient& Client();

// Puts `client` in force for as long as it lives. For tests only: the program never
// replaces the client.
class ScopedFirebirdClient {
 public:
  explicit ScopedFirebirdClient(const FirebirdClient& client);
  ~ScopedFirebirdClient();
  ScopedFirebirdClient(const ScopedFirebirdClient&) = delete;
  ScopedFirebirdClient& operator=(const ScopedFirebirdClient&) = delete;

 private:
  const FirebirdClient* saved_;
};

}  // namespace database::detail
