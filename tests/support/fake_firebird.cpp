#include "tests/support/fake_firebird.h"

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace testing_support {

// The client's functions are plain function pointers with no place for an object, so they find
// their state here. It is null when no fake is alive, and then none of them may be called.
FakeFirebird* FakeFirebird::current = nullptr;

namespace {

// Fills the vector as the client does: a marker, the code, an end. The code is also the return
// value, so callers may test either.
ISC_STATUS Fail(ISC_STATUS* status, long code) {
  status[0] = isc_arg_gds;
  status[1] = code;
  status[2] = isc_arg_end;
  return code;
}

ISC_STATUS Succeed(ISC_STATUS* status) {
  status[0] = isc_arg_gds;
  status[1] = 0;
  status[2] = isc_arg_end;
  return 0;
}

bool StartsWithIgnoringCase(std::string_view text, std::string_view start) {
  return text.size() >= start.size() && std::equal(start.begin(), start.end(), text.begin(), [](char a, char b) {
           return std::toupper(static_cast<unsigned char>(a)) == std::toupper(static_cast<unsigned char>(b));
         });
}

// A varying value is a two-byte length followed by its bytes with no NUL at the end, so the length
// alone says where it stops.
std::string VaryingValue(const XSQLVAR& parameter) {
  ISC_SHORT length = 0;
  std::memcpy(&length, parameter.sqldata, sizeof length);
  return {parameter.sqldata + sizeof length, static_cast<std::size_t>(length)};
}

}  // namespace

// The client's functions, each a static member so that it may reach the fake's state.
struct FakeCalls {
  static FakeFirebird& Fake() { return *FakeFirebird::current; }

  // A call after the connection went fails as it would.
  static bool Lost(ISC_STATUS* status) {
    // Once set, `lost_` fails each call that asks here. Detach, Rollback and Free do not ask, so
    // cleaning up still succeeds after a loss.
    if (!Fake().lost_) return false;
    Fail(status, isc_network_error);
    return true;
  }

  static ISC_STATUS Attach(ISC_STATUS* status, short, const ISC_SCHAR*, isc_db_handle* database, short length,
                           const ISC_SCHAR* parameters) {
    FakeFirebird& f = Fake();
    f.calls.push_back("attach");
    f.connectionParameters.assign(parameters, static_cast<std::size_t>(length));
    if (f.attachFailure != 0 && f.attachFailures != 0) {
      if (f.attachFailures > 0) --f.attachFailures;
      return Fail(status, f.attachFailure);
    }
    *database = 1;
    return Succeed(status);
  }

  static ISC_STATUS Detach(ISC_STATUS* status, isc_db_handle* database) {
    Fake().calls.push_back("detach");
    *database = 0;
    return Succeed(status);
  }

  static ISC_STATUS Start(ISC_STATUS* status, isc_tr_handle* transaction, short count, ...) {
    FakeFirebird& f = Fake();
    std::va_list arguments;
    va_start(arguments, count);
    va_arg(arguments, isc_db_handle*);
    const int length = va_arg(arguments, int);
    const char* parameters = va_arg(arguments, const char*);
    va_end(arguments);
    f.calls.push_back("start");
    f.transactionParameters.assign(parameters, static_cast<std::size_t>(length));
    if (f.startFailure != 0 && f.startFailures != 0) {
      if (f.startFailures > 0) --f.startFailures;
      return Fail(status, f.startFailure);
    }
    f.GiveKeys();
    f.visible_ = f.table;
    *transaction = 1;
    return Succeed(status);
  }

  static ISC_STATUS Commit(ISC_STATUS* status, isc_tr_handle* transaction) {
    FakeFirebird& f = Fake();
    f.calls.push_back("commit");
    // Runs before the outcome is read, so a change it makes to `commit` counts for this very
    // commit.
    if (f.duringCommit) f.duringCommit();
    if (Lost(status)) return status[1];
    switch (f.commit) {
      case FakeFirebird::Commit::Kept: break;
      // The caller gets the same network error whether the work was kept or not; only `table`
      // shows the difference.
      case FakeFirebird::Commit::LostAfterKeeping:
        f.table = f.visible_;
        f.lost_ = true;
        return Fail(status, isc_network_error);
      case FakeFirebird::Commit::LostBeforeKeeping: f.lost_ = true; return Fail(status, isc_network_error);
      // The connection stays and the transaction handle is not cleared, so a rollback can follow.
      case FakeFirebird::Commit::Refused: return Fail(status, isc_deadlock);
    }
    f.table = f.visible_;
    *transaction = 0;
    return Succeed(status);
  }

  // `table` was never touched, so nothing has to be undone; the next Start overwrites what is left
  // in `visible_`.
  static ISC_STATUS Rollback(ISC_STATUS* status, isc_tr_handle* transaction) {
    Fake().calls.push_back("rollback");
    *transaction = 0;
    return Succeed(status);
  }

  static ISC_STATUS Allocate(ISC_STATUS* status, isc_db_handle*, isc_stmt_handle* statement) {
    if (Lost(status)) return status[1];
    FakeFirebird& f = Fake();
    *statement = f.nextStatement_++;
    f.statements_[*statement] = {};
    return Succeed(status);
  }

  static ISC_STATUS Prepare(ISC_STATUS* status, isc_tr_handle*, isc_stmt_handle* statement, unsigned short,
                            const ISC_SCHAR* text, unsigned short, XSQLDA*) {
    if (Lost(status)) return status[1];
    FakeFirebird& f = Fake();
    f.calls.push_back(std::string("prepare ") + text);
    // Only statements naming MEDICOS fail, so others can still be prepared while this failure is
    // set.
    if (f.prepareFailure != 0 && std::strstr(text, "MEDICOS") != nullptr) return Fail(status, f.prepareFailure);
    f.statements_[*statement].text = text;
    return Succeed(status);
  }

  static ISC_STATUS DescribeBind(ISC_STATUS* status, isc_stmt_handle* statement, unsigned short, XSQLDA* parameters) {
    const std::string& text = Fake().statements_[*statement].text;
    // Counts every question mark in the text, one inside a quoted literal included.
    parameters->sqld = static_cast<ISC_SHORT>(std::count(text.begin(), text.end(), '?'));
    return Succeed(status);
  }

  static ISC_STATUS Describe(ISC_STATUS* status, isc_stmt_handle* statement, unsigned short, XSQLDA* columns) {
    const std::string& text = Fake().statements_[*statement].text;
    if (!IsReading(text)) {
      columns->sqld = 1;
      return Succeed(status);
    }
    columns->sqld = 3;
    const bool chars = Fake().charColumns && !IsReadingCarefully(text);
    const short types[] = {SQL_TEXT, static_cast<short>(chars ? SQL_TEXT : SQL_VARYING),
                           static_cast<short>(chars ? SQL_TEXT : SQL_VARYING)};
    const short lengths[] = {8, 200, 200};
    for (int i = 0; i < 3; ++i) {
      columns->sqlvar[i].sqltype = static_cast<short>(types[i] + 1);
      columns->sqlvar[i].sqllen = lengths[i];
    }
    return Succeed(status);
  }

  static bool IsReadingCarefully(const std::string& text) {
    return text.rfind("EXECUTE BLOCK RETURNS (ROW_KEY", 0) == 0;
  }
  static bool IsReading(const std::string& text) {
    return IsReadingCarefully(text) || StartsWithIgnoringCase(text, "SELECT RDB$DB_KEY");
  }
  static bool IsRenamingBlock(const std::string& text) {
    return text.rfind("EXECUTE BLOCK (K0", 0) == 0 && text.find("UPDATE") != std::string::npos;
  }
  static bool IsDeletingBlock(const std::string& text) {
    return text.rfind("EXECUTE BLOCK (K0", 0) == 0 && text.find("DELETE") != std::string::npos;
  }
  static bool IsDeletingOne(const std::string& text) {
    return StartsWithIgnoringCase(text, "DELETE FROM MEDICOS WHERE");
  }

  static std::uint64_t KeyOf(const XSQLVAR& parameter) {
    std::uint64_t key = 0;
    std::memcpy(&key, parameter.sqldata, sizeof key);
    return key;
  }

  static bool Referenced(const FakeFirebird& f, const FakeFirebird::Row& row) {
    return std::find(f.referencedCrms.begin(), f.referencedCrms.end(), row.crm) != f.referencedCrms.end() ||
           std::find(f.referencedKeys.begin(), f.referencedKeys.end(), row.key) != f.referencedKeys.end();
  }

  // Deletes the row of `key`; false when another table refers to it.
  static bool DeleteRow(FakeFirebird& f, std::uint64_t key) {
    const auto row = std::find_if(f.visible_.begin(), f.visible_.end(), [key](const auto& r) { return r.key == key; });
    // A row already gone counts as deleted, as a DELETE that matches nothing is no error in SQL.
    if (row == f.visible_.end()) return true;
    if (Referenced(f, *row)) return false;
    f.visible_.erase(row);
    return true;
  }

  // Writes two length bytes and then the value, so the column's buffer must have room for both.
  static void PutVarying(const XSQLVAR& column, const std::string& value) {
    const auto length = static_cast<ISC_SHORT>(value.size());
    std::memcpy(column.sqldata, &length, sizeof length);
    std::memcpy(column.sqldata + sizeof length, value.data(), value.size());
    *column.sqlind = 0;
  }

  static ISC_STATUS Execute(ISC_STATUS* status, isc_tr_handle*, isc_stmt_handle* statement, unsigned short,
                            const XSQLDA* parameters) {
    FakeFirebird& f = Fake();
    if (f.executesBeforeLoss == f.executes_++) f.lost_ = true;
    if (Lost(status)) return status[1];
    FakeFirebird::Statement& s = f.statements_[*statement];
    if (IsReading(s.text)) {
      f.calls.push_back(IsReadingCarefully(s.text) ? "execute reading carefully" : "execute reading");
      s.rowsToGive = f.visible_;
      s.given = 0;
      return Succeed(status);
    }
    if (s.text.rfind("EXECUTE BLOCK (", 0) == 0 && f.busyBlocks > 0) {
      --f.busyBlocks;
      f.calls.push_back("execute busy");
      return Fail(status, isc_lock_conflict);
    }
    if (IsRenamingBlock(s.text)) {
      f.calls.push_back("execute renaming");
      for (short place = 0; place + 1 < parameters->sqld; place += 2) {
        const std::uint64_t key = KeyOf(parameters->sqlvar[place]);
        for (FakeFirebird::Row& row : f.visible_)
          if (row.key == key) row.name = VaryingValue(parameters->sqlvar[place + 1]);
      }
      return Succeed(status);
    }
    if (IsDeletingBlock(s.text)) {
      f.calls.push_back("execute deleting");
      s.placesToGive.clear();
      s.given = 0;
      for (short place = 0; place < parameters->sqld; ++place) {
        if (!DeleteRow(f, KeyOf(parameters->sqlvar[place]))) s.placesToGive.push_back(place);
      }
      return Succeed(status);
    }
    if (IsDeletingOne(s.text)) {
      f.calls.push_back("execute deleting one");
      return DeleteRow(f, KeyOf(parameters->sqlvar[0])) ? Succeed(status) : Fail(status, isc_foreign_key);
    }
    if (s.text.rfind("EXECUTE BLOCK", 0) != 0) {
      f.calls.push_back("execute");
      s.fetched = false;
      return Succeed(status);
    }
    const int rows = parameters->sqld / 2;
    f.calls.push_back("execute " + std::to_string(rows));
    std::vector<FakeFirebird::Row> block;
    for (int row = 0; row < rows; ++row) {
      block.push_back(
          {VaryingValue(parameters->sqlvar[2 * row]), VaryingValue(parameters->sqlvar[2 * row + 1]), "Medicina"});
      // A statement that fails leaves nothing of itself behind.
      if (block.back().crm == f.refusedCrm) return Fail(status, isc_string_truncation);
    }
    for (FakeFirebird::Row& row : block) row.key = f.nextKey_++;
    f.visible_.insert(f.visible_.end(), block.begin(), block.end());
    return Succeed(status);
  }

  static ISC_STATUS Fetch(ISC_STATUS* status, isc_stmt_handle* statement, unsigned short, const XSQLDA* columns) {
    if (Lost(status)) return status[1];
    FakeFirebird& f = Fake();
    FakeFirebird::Statement& s = f.statements_[*statement];
    if (IsReading(s.text)) {
      if (s.given == s.rowsToGive.size()) return 100;
      const bool careful = IsReadingCarefully(s.text);
      const bool untranslatable = static_cast<int>(s.given) == f.untranslatableRow;
      if (untranslatable && !careful) return Fail(status, isc_transliteration_failed);
      const FakeFirebird::Row& row = s.rowsToGive[s.given++];
      std::memcpy(columns->sqlvar[0].sqldata, &row.key, sizeof row.key);
      auto padded = [&f, careful](const std::string& value) {
        return f.charColumns && !careful ? value + std::string(200 - value.size(), ' ') : value;
      };
      PutVarying(columns->sqlvar[1], padded(row.crm));
      if (untranslatable) {
        *columns->sqlvar[2].sqlind = -1;
      } else {
        PutVarying(columns->sqlvar[2], padded(row.name));
      }
      return Succeed(status);
    }
    if (IsDeletingBlock(s.text)) {
      if (s.given == s.placesToGive.size()) return 100;
      const short place = s.placesToGive[s.given++];
      std::memcpy(columns->sqlvar[0].sqldata, &place, sizeof place);
      *columns->sqlvar[0].sqlind = 0;
      return Succeed(status);
    }
    if (s.fetched) return 100;  // no more rows
    s.fetched = true;
    if (s.text.find("MON$DATABASE") != std::string::npos) {
      PutVarying(columns->sqlvar[0], f.file);
      PutVarying(columns->sqlvar[1], f.created);
      return Succeed(status);
    }
    const ISC_INT64 count = static_cast<ISC_INT64>(f.visible_.size());
    std::memcpy(columns->sqlvar[0].sqldata, &count, sizeof count);
    return Succeed(status);
  }

  static ISC_STATUS Immediate(ISC_STATUS* status, isc_db_handle*, isc_tr_handle*, unsigned short, const ISC_SCHAR* text,
                              unsigned short, const XSQLDA*) {
    if (Lost(status)) return status[1];
    FakeFirebird& f = Fake();
    f.calls.push_back(std::string("immediate ") + text);
    // Empties the transaction's copy whatever follows in the text; the rows stay in `table` until
    // a commit.
    if (StartsWithIgnoringCase(text, "DELETE FROM MEDICOS")) {
      if (f.deleteFailure != 0) return Fail(status, f.deleteFailure);
      f.visible_.clear();
    }
    return Succeed(status);
  }

  static ISC_STATUS Free(ISC_STATUS* status, isc_stmt_handle* statement, unsigned short option) {
    FakeFirebird& f = Fake();
    if (option == DSQL_close) return Succeed(status);  // a cursor closed, the statement kept
    f.calls.push_back("free");
    // The handle is the key of the statement's entry, so it is cleared only after the entry is
    // erased.
    f.statements_.erase(*statement);
    *statement = 0;
    return Succeed(status);
  }

  // Firebird's account of a failure: one part, naming its code.
  static ISC_LONG Interpret(ISC_SCHAR* buffer, unsigned int size, const ISC_STATUS** cursor) {
    // Moving the cursor on by two leaves it at the end marker, so the next call returns 0 and a
    // caller's loop ends.
    if ((*cursor)[0] != isc_arg_gds || (*cursor)[1] == 0) return 0;
    const std::string text = "fake failure " + std::to_string((*cursor)[1]);
    std::snprintf(buffer, size, "%s", text.c_str());
    *cursor += 2;
    return static_cast<ISC_LONG>(text.size());
  }

  static void SqlState(ISC_SCHAR* state, const ISC_STATUS*) { std::memcpy(state, "HY000", 6); }
};

FakeFirebird::FakeFirebird() : previous_(current) {
  current = this;
  // The order is that of the client table's members, which are filled by position.
  client_ = {&FakeCalls::Attach,   &FakeCalls::Detach,    &FakeCalls::Start,   &FakeCalls::Commit,
             &FakeCalls::Rollback, &FakeCalls::Allocate,  &FakeCalls::Prepare, &FakeCalls::DescribeBind,
             &FakeCalls::Describe, &FakeCalls::Execute,   &FakeCalls::Fetch,   &FakeCalls::Immediate,
             &FakeCalls::Free,     &FakeCalls::Interpret, &FakeCalls::SqlState};
  inForce_ = std::make_unique<database::detail::ScopedFirebirdClient>(client_);
}

FakeFirebird::~FakeFirebird() {
  // The table goes out of force before `current` changes, so no call can reach the wrong fake.
  // Nested fakes must end in the reverse of the order they began.
  inForce_.reset();
  current = previous_;
}

void FakeFirebird::GiveKeys() {
  // Key 0 means none yet; a row that has a key keeps it through later transactions.
  for (Row& row : table) {
    if (row.key == 0) row.key = nextKey_++;
  }
}

// A prefix may take in more than one kind of call: "execute deleting" also counts "execute
// deleting one".
int FakeFirebird::CallsStartingWith(const std::string& prefix) const {
  return static_cast<int>(
      std::count_if(calls.begin(), calls.end(), [&](const std::string& call) { return call.rfind(prefix, 0) == 0; }));
}

}  // namespace testing_support
