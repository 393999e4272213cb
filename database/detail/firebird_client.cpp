#include "database/detail/firebird_client.h"

#include <string>
#include <vector>

#include "database/detail/firebird_client_search.h"
#include "database/load_error.h"
#include "platform/shared_library.h"

namespace database::detail {

namespace {

// While this is set, Client() returns it and does not touch the library.
const FirebirdClient* standIn = nullptr;

std::string Joined(const std::vector<std::string>& names) {
  std::string joined;
  // The separator goes before every name but the first: "a" and "b" give "a, b", and an empty list
  // gives an empty text.
  for (const std::string& name : names) joined += (joined.empty() ? "" : ", ") + name;
  return joined;
}

// Looks `name` up in `library`; false when it has none.
template <typename Function>
bool Find(const platform::SharedLibrary& library, const char* name, Function& function) {
  void* const found = library.Find(name);
  function = reinterpret_cast<Function>(found);
  return found != nullptr;
}

FirebirdClient LoadClient() {
  const std::vector<std::string> candidates = FirebirdClientCandidates();
  const std::optional<platform::SharedLibrary> library = platform::SharedLibrary::LoadFirstOf(candidates);
  if (!library) throw LoadError(LoadFailure::ClientMissing, {Joined(candidates), 0, ""});
  FirebirdClient client{};
  // Every Firebird client, and nothing else, has the call that opens a database.
  if (!Find(*library, "isc_attach_database", client.attachDatabase)) {
    throw LoadError(LoadFailure::ClientNotFirebird, {library->Name(), 0, ""});
  }
  const bool complete =
      Find(*library, "isc_detach_database", client.detachDatabase) &&
      Find(*library, "isc_start_transaction", client.startTransaction) &&
      Find(*library, "isc_commit_transaction", client.commitTransaction) &&
      Find(*library, "isc_rollback_transaction", client.rollbackTransaction) &&
      Find(*library, "isc_dsql_allocate_statement", client.allocateStatement) &&
      Find(*library, "isc_dsql_prepare", client.prepare) &&
      Find(*library, "isc_dsql_describe_bind", client.describeBind) &&
      Find(*library, "isc_dsql_describe", client.describe) && Find(*library, "isc_dsql_execute", client.execute) &&
      Find(*library, "isc_dsql_fetch", client.fetch) &&
      Find(*library, "isc_dsql_execute_immediate", client.executeImmediate) &&
      Find(*library, "isc_dsql_free_statement", client.freeStatement) &&
      Find(*library, "fb_interpret", client.interpret) && Find(*library, "fb_sqlstate", client.sqlState);
  if (!complete) throw LoadError(LoadFailure::ClientTooOld, {library->Name(), 0, ""});
  return client;
}

}  // namespace

const FirebirdClient& Client() {
  if (standIn != nullptr) return *standIn;
  // If LoadClient throws, the static stays uninitialised and the next call tries the load again.
  static const FirebirdClient client = LoadClient();
  return client;
}

// Only the address is kept, so `client` must outlive this object. Saving the previous pointer lets
// scopes nest, provided they end in reverse order.
ScopedFirebirdClient::ScopedFirebirdClient(const FirebirdClient& client) : saved_(standIn) { standIn = &client; }

ScopedFirebirdClient::~ScopedFirebirdClient() { standIn = saved_; }

}  // namespace database::detail
