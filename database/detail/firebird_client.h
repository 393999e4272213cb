#pragma once

#include <ibase.h>

// The functions of Firebird's client library that a load calls: the classic interface,
// which every client a clinic may have, from Firebird 2.5 to 5, exports.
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
  decltype(&isc_dsql_execute) execute;
  decltype(&isc_dsql_execute_immediate) executeImmediate;
  decltype(&isc_dsql_free_statement) freeStatement;
  decltype(&fb_interpret) interpret;
};

// The client library, found as Firebird's own tools find it and loaded at the first
// call; kept for the program's life. A client that cannot be found or lacks a function
// raises LoadError, with where it was looked for.
const FirebirdClient& Client();

}  // namespace database::detail
