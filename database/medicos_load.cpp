#include "database/medicos_load.h"

#include <array>
#include <cstring>
#include <vector>

#include "database/detail/firebird_client.h"

namespace database {

LoadError::LoadError(const std::string& what, std::string firebirdMessage)
    : std::runtime_error(what), firebirdMessage_(std::move(firebirdMessage)) {}

LoadError::LoadError(std::uint64_t registerLine, std::string crm, std::string firebirdMessage)
    : std::runtime_error("the database refused the doctor on line " + std::to_string(registerLine) +
                         " of the register"),
      firebirdMessage_(std::move(firebirdMessage)),
      registerLine_(registerLine),
      crm_(std::move(crm)) {}

namespace {

using detail::Client;

// A value travels as a VARCHAR parameter: its length in two bytes, then its bytes.
constexpr std::size_t SlotSize = sizeof(ISC_SHORT) + MaxValueLength;
constexpr std::size_t SlotsPerRow = 2;  // CRM, NOME

// Firebird's result of a call, and its account of a failure.
class Status {
 public:
  ISC_STATUS* Vector() { return vector_.data(); }
  bool Failed() const { return vector_[0] == 1 && vector_[1] != 0; }
  // One line per part of Firebird's message.
  std::string Message() const {
    std::string message;
    char part[1024];
    const ISC_STATUS* cursor = vector_.data();
    while (Client().interpret(part, sizeof part, &cursor) > 0) {
      if (!message.empty()) message += '\n';
      message += part;
    }
    return message;
  }
  // A failure of the connection rather than of the data sent.
  bool LostTheConnection() const {
    switch (vector_[1]) {
      case isc_network_error:
      case isc_net_read_err:
      case isc_net_write_err:
      case isc_lost_db_connection:
      case isc_shutdown:
      case isc_att_shutdown: return true;
      default: return false;
    }
  }

 private:
  std::array<ISC_STATUS, ISC_STATUS_LENGTH> vector_{};
};

// The statement that inserts `rows` doctors at once: an EXECUTE BLOCK whose parameters
// are the doctors' values, so that no value is ever part of the SQL text.
std::string BlockStatementText(std::size_t rows) {
  std::string parameters, inserts;
  for (std::size_t row = 0; row < rows; ++row) {
    const std::string n = std::to_string(row);
    if (row > 0) parameters += ", ";
    parameters +=
        "C" + n + " VARCHAR(200) CHARACTER SET WIN1252 = ?, N" + n + " VARCHAR(200) CHARACTER SET WIN1252 = ?";
    inserts += "INSERT INTO MEDICOS (CRM, NOME, ESPECIALIDADE) VALUES (:C" + n + ", :N" + n + ", 'Medicina');\n";
  }
  return "EXECUTE BLOCK (" + parameters + ") AS BEGIN\n" + inserts + "END";
}
static_assert(MaxValueLength == 200, "the block's parameters are VARCHAR(200)");

// A prepared block of a fixed number of doctors, whose parameters read their values
// from slots laid out row after row.
class Block {
 public:
  Block() = default;
  Block(const Block&) = delete;
  Block& operator=(const Block&) = delete;
  ~Block() {
    if (statement_ == 0) return;
    Status ignored;
    Client().freeStatement(ignored.Vector(), &statement_, DSQL_drop);
  }

  bool Prepared() const { return statement_ != 0; }
  std::size_t Rows() const { return rows_; }

  // False, with `status` telling why, when the database cannot take the statement.
  bool Prepare(isc_db_handle* database, isc_tr_handle* transaction, std::size_t rows, Status& status) {
    rows_ = rows;
    const std::string text = BlockStatementText(rows);
    if (Client().allocateStatement(status.Vector(), database, &statement_) != 0) return false;
    if (Client().prepare(status.Vector(), transaction, &statement_, 0, text.c_str(), SQL_DIALECT_V6, nullptr) != 0) {
      return false;
    }
    const std::size_t count = rows * SlotsPerRow;
    storage_ = std::make_unique<char[]>(XSQLDA_LENGTH(count));
    parameters_ = reinterpret_cast<XSQLDA*>(storage_.get());
    parameters_->version = SQLDA_VERSION1;
    parameters_->sqln = static_cast<ISC_SHORT>(count);
    if (Client().describeBind(status.Vector(), &statement_, SQLDA_VERSION1, parameters_) != 0) return false;
    for (std::size_t i = 0; i < count; ++i) {
      XSQLVAR& parameter = parameters_->sqlvar[i];
      parameter.sqltype = SQL_VARYING + 1;
      parameter.sqllen = static_cast<ISC_SHORT>(MaxValueLength);
      parameter.sqlind = &notNull_;
    }
    return true;
  }

  // Points the parameters at the values of `rows_` doctors from `slots` on.
  void ReadFrom(char* slots) {
    for (std::size_t i = 0; i < rows_ * SlotsPerRow; ++i) parameters_->sqlvar[i].sqldata = slots + i * SlotSize;
  }

  bool Execute(isc_tr_handle* transaction, Status& status) {
    return Client().execute(status.Vector(), transaction, &statement_, SQL_DIALECT_V6, parameters_) == 0;
  }

 private:
  isc_stmt_handle statement_ = 0;
  std::size_t rows_ = 0;
  std::unique_ptr<char[]> storage_;
  XSQLDA* parameters_ = nullptr;
  ISC_SHORT notNull_ = 0;
};

// The parameter block of a connection: user, password and character set.
std::string ConnectionParameters(const ConnectionSettings& settings) {
  std::string parameters(1, static_cast<char>(isc_dpb_version1));
  auto add = [&parameters](char tag, const std::string& value) {
    if (value.size() > 255) throw LoadError("a user name or password is longer than Firebird takes (255 bytes)", "");
    parameters += tag;
    parameters += static_cast<char>(value.size());
    parameters += value;
  };
  if (!settings.user.empty()) add(isc_dpb_user_name, settings.user);
  if (!settings.password.empty()) add(isc_dpb_password, settings.password);
  add(isc_dpb_lc_ctype, "WIN1252");
  return parameters;
}

}  // namespace

struct MedicosLoad::Session {
  isc_db_handle database = 0;
  isc_tr_handle transaction = 0;
  std::vector<char> slots = std::vector<char>(RowsPerBlock * SlotsPerRow * SlotSize);
  std::array<std::uint64_t, RowsPerBlock> lines{};
  std::size_t pending = 0;
  std::uint64_t added = 0;
  Block full;
  Block single;  // finds which doctor of a refused block the database refuses
  Block tail;    // the doctors after the last full block

  ~Session() {
    Status ignored;
    if (transaction != 0) Client().rollbackTransaction(ignored.Vector(), &transaction);
    if (database != 0) Client().detachDatabase(ignored.Vector(), &database);
  }

  char* SlotsOf(std::size_t row) { return slots.data() + row * SlotsPerRow * SlotSize; }

  void Prepare(Block& block, std::size_t rows) {
    Status status;
    if (!block.Prepare(&database, &transaction, rows, status)) {
      throw LoadError("the database cannot take the doctors: MEDICOS (CRM, NOME, ESPECIALIDADE) is needed",
                      status.Message());
    }
  }

  void Send(Block& block) {
    block.ReadFrom(SlotsOf(0));
    Status status;
    if (!block.Execute(&transaction, status)) FindTheRefusedDoctor(status);
    added += pending;
    pending = 0;
  }

  // A refused block says only that one of its doctors was refused: they are sent again
  // one by one until the database names the one it refuses. The load then ends.
  [[noreturn]] void FindTheRefusedDoctor(const Status& blockStatus) {
    if (blockStatus.LostTheConnection())
      throw LoadError("the connection to the database was lost", blockStatus.Message());
    if (!single.Prepared()) Prepare(single, 1);
    for (std::size_t row = 0; row < pending; ++row) {
      char* const values = SlotsOf(row);
      single.ReadFrom(values);
      Status status;
      if (!single.Execute(&transaction, status)) {
        ISC_SHORT length = 0;
        std::memcpy(&length, values, sizeof length);
        throw LoadError(lines[row], std::string(values + sizeof length, static_cast<std::size_t>(length)),
                        status.Message());
      }
    }
    throw LoadError("the database stopped the load", blockStatus.Message());
  }
};

MedicosLoad::MedicosLoad(const ConnectionSettings& settings) : session_(std::make_unique<Session>()) {
  const std::string parameters = ConnectionParameters(settings);
  Status status;
  if (Client().attachDatabase(status.Vector(), 0, settings.database.c_str(), &session_->database,
                              static_cast<short>(parameters.size()), parameters.data()) != 0) {
    throw LoadError("cannot connect to the database " + settings.database, status.Message());
  }
  static const char transactionParameters[] = {isc_tpb_version3, isc_tpb_write, isc_tpb_concurrency, isc_tpb_wait};
  if (Client().startTransaction(status.Vector(), &session_->transaction, 1, &session_->database,
                                static_cast<int>(sizeof transactionParameters), transactionParameters) != 0) {
    throw LoadError("cannot start a transaction in the database " + settings.database, status.Message());
  }
  session_->Prepare(session_->full, RowsPerBlock);
}

MedicosLoad::~MedicosLoad() = default;

void MedicosLoad::DeleteEveryRow() {
  Status status;
  if (Client().executeImmediate(status.Vector(), &session_->database, &session_->transaction, 0, "DELETE FROM MEDICOS",
                                SQL_DIALECT_V6, nullptr) != 0) {
    throw LoadError("the rows already in MEDICOS cannot be deleted", status.Message());
  }
}

void MedicosLoad::Add(std::uint64_t registerLine, std::string_view crm, std::string_view name) {
  Session& s = *session_;
  char* slot = s.SlotsOf(s.pending);
  for (const std::string_view value : {crm, name}) {
    const auto length = static_cast<ISC_SHORT>(value.size());
    std::memcpy(slot, &length, sizeof length);
    if (!value.empty()) std::memcpy(slot + sizeof length, value.data(), value.size());
    slot += SlotSize;
  }
  s.lines[s.pending++] = registerLine;
  if (s.pending == RowsPerBlock) s.Send(s.full);
}

void MedicosLoad::Commit() {
  Session& s = *session_;
  if (s.pending > 0) {
    s.Prepare(s.tail, s.pending);
    s.Send(s.tail);
  }
  Status status;
  if (Client().commitTransaction(status.Vector(), &s.transaction) != 0) {
    throw LoadError("the database could not keep the load", status.Message());
  }
  s.transaction = 0;
}

std::uint64_t MedicosLoad::RowsAdded() const { return session_->added + session_->pending; }

}  // namespace database
