#include "cli/messages.h"

#include "cli/command_line.h"
#include "platform/code_page.h"
#include "platform/file_error.h"
#include "platform/shared_library.h"

namespace cli::messages {

namespace {

using database::LoadFailure;

const std::string Program = "migrar-medicos: ";
constexpr const char* NothingLoaded = "Nothing was loaded: the table MEDICOS is as it was.";

// A file name as the terminal shows it.
std::string Shown(const std::string& fileName) { return platform::Utf8FromFileName(fileName); }

// What to install when Firebird's client is missing.
std::string ClientInstallAdvice() {
#if defined(_WIN32)
  return "install Firebird's client with Firebird's own installer (its client component)";
#else
  return "install Firebird's client (on Debian: apt-get install libfbclient2)";
#endif
}

// Doctors who left the register but whom another table still refers to.
std::string ReferencedDoctors(const database::LoadError& failure) {
  const auto& doctors = failure.Doctors();
  const platform::Utf8Table& shown = platform::Utf8Table::For(platform::Utf8Table::Controls::Visible);
  std::string text = std::to_string(failure.Rows()) +
                     (failure.Rows() == 1 ? " doctor who left the register is" : " doctors who left the register are") +
                     " still referred to by another table, so MEDICOS was not changed:";
  for (const auto& doctor : doctors) text += "\n  CRM " + shown.Convert(doctor.crm) + "  " + shown.Convert(doctor.name);
  if (failure.Rows() > doctors.size()) text += "\n  and " + std::to_string(failure.Rows() - doctors.size()) + " more";
  return text +
         "\nMove those references to other doctors, or remove them, and run the load again. The database's "
         "constraint";
}

// What failed, in words a user can act on.
std::string WhatFailed(const database::LoadError& failure, const LoadContext& context) {
  const std::string& detail = failure.FirebirdMessage();
  switch (failure.Kind()) {
    case LoadFailure::ClientMissing:
      return "Firebird's client library was not found (looked for " + detail + "); " + ClientInstallAdvice() +
             ", or name the library in " + platform::FirebirdClientVariable;
    case LoadFailure::ClientNotFirebird:
      return Shown(detail) + " is not Firebird's client library; name Firebird's client in " +
             platform::FirebirdClientVariable + ", or leave it unset";
    case LoadFailure::ClientTooOld:
      return "the Firebird client library " + Shown(detail) +
             " is too old for a load (Firebird 2.5 or later is needed); " + ClientInstallAdvice();
    case LoadFailure::CannotConnect: return "cannot connect to the database " + Shown(context.database);
    case LoadFailure::LoginRefused:
      return "cannot connect to the database " + Shown(context.database) +
             ": the user name and password were not accepted";
    case LoadFailure::TableUnusable:
      return "the database cannot take the doctors: MEDICOS (CRM, NOME, ESPECIALIDADE) is needed";
    case LoadFailure::NoRights:
      return "the user " + (context.user.empty() ? std::string("given") : context.user) +
             " lacks rights on MEDICOS that a load needs; ask the database's administrator to grant them";
    case LoadFailure::TableBusy:
      return "another program is changing MEDICOS" +
             (context.lockWaitSeconds > 0 ? " (waited " + std::to_string(context.lockWaitSeconds) + " s)"
                                          : std::string()) +
             "; run the load again when it has finished, or wait longer with --wait SECONDS";
    case LoadFailure::TableNotEmpty:
      return "MEDICOS already holds " + std::to_string(failure.Rows()) +
             " rows, and a load would add this register's doctors to them: run it with --replace to make MEDICOS "
             "hold exactly this register's doctors (rows that stay keep their keys), or with --append to add them "
             "anyway";
    case LoadFailure::RowsReferenced: return ReferencedDoctors(failure);
    case LoadFailure::DoctorRefused:
      return "the database refused the doctor on line " + std::to_string(failure.RegisterLine()) +
             " of the register (CRM " +
             platform::Utf8Table::For(platform::Utf8Table::Controls::Visible).Convert(failure.Crm()) + ")";
    case LoadFailure::Stopped: return "the database stopped the load";
    case LoadFailure::ConnectionLost: return "the connection to the database was lost";
    case LoadFailure::NotKept: return "the database could not keep the load";
    case LoadFailure::CommitUnknown: return "the connection to the database was lost while it kept the load";
  }
  return failure.what();
}

// Firebird's own account, where it adds to what failed.
bool ShowsFirebirdsAccount(LoadFailure kind) {
  return kind != LoadFailure::ClientMissing && kind != LoadFailure::ClientNotFirebird &&
         kind != LoadFailure::ClientTooOld && kind != LoadFailure::TableNotEmpty;
}

// What a file handed over as the register looks like, and what to do with it.
std::string LookAndAdvice(migration::RegisterLook look, database::LoadMode mode) {
  using migration::RegisterLook;
  switch (look) {
    case RegisterLook::Register: break;
    case RegisterLook::Empty: return "this file is empty: download the council's register again";
    case RegisterLook::Zip: return "this is a ZIP file: unpack MEDICOS.TXT from it first";
    case RegisterLook::Compressed: return "this is a compressed file: unpack MEDICOS.TXT from it first";
    case RegisterLook::Pdf:
      return "this is a PDF document, not the council's register: download the register's text file "
             "(MEDICOS.TXT) from the council's site";
    case RegisterLook::OfficeDocument:
      return "this is an office document (Word or Excel), not the council's register: use the text file "
             "MEDICOS.TXT that the council publishes";
    case RegisterLook::Binary: return "this is not a text file (it is full of NUL bytes), not the council's register";
    case RegisterLook::NotARegister:
      return "this is not the council's register: none of its first lines has the register's columns (the CRM, "
             "a TAB, the name, a TAB, the status)";
    case RegisterLook::NoActiveDoctor:
      return mode == database::LoadMode::Replace
                 ? "this register has no active doctor (no line with the status ATIVO): replacing would leave "
                   "MEDICOS without doctors"
                 : "this register has no active doctor (no line with the status ATIVO): there is nothing to load";
  }
  return "";
}

}  // namespace

std::string UsageError(const std::string& error) { return Program + error + "\n" + Usage; }

std::string StandardOutputFailure(int errorCode) {
  return Program + "standard output: " + platform::WithClosingFullStop(platform::FileErrorText(errorCode));
}

std::string LoadFailed(const database::LoadError& failure, const LoadContext& context) {
  std::string text = Program + WhatFailed(failure, context);
  if (ShowsFirebirdsAccount(failure.Kind()) && !failure.FirebirdMessage().empty())
    text += ":\n" + failure.FirebirdMessage();
  return text + "\n" + NothingLoaded;
}

std::string RunFailedWhileLoading(const std::string& fileFailure) {
  return platform::WithClosingFullStop(fileFailure) + "\n" + NothingLoaded;
}

std::string LoadStopped() { return Program + "stopped. " + NothingLoaded; }

std::string LoadStoppedDuringCommit() {
  return Program + std::string(
                       "stopped while the database kept the load: whether the doctors are in MEDICOS "
                       "cannot be known here. Running the load again with --replace is safe.\n");
}

std::string LoadOutcomeUnknown(const database::LoadError& failure, std::uint64_t rowsIfIn) {
  std::string text = Program + std::string("the connection to the database was lost while it kept the load");
  if (!failure.FirebirdMessage().empty()) text += ":\n" + failure.FirebirdMessage();
  return text + "\nWhether the doctors are in MEDICOS cannot be known here. If they are, MEDICOS holds " +
         std::to_string(rowsIfIn) +
         " rows. Running the load again with --replace is safe: MEDICOS then holds exactly this register's "
         "doctors either way.";
}

std::string LoadDone(const LoadContext& context, const database::LoadCounts& counts, std::uint64_t rowsAtStart) {
  const std::string database = Shown(context.database);
  if (context.mode == database::LoadMode::Replace) {
    return "A tabela MEDICOS de " + database + " agora tem os " + std::to_string(counts.added + counts.unchanged) +
           " m\u00e9dicos ativos do cadastro: " + std::to_string(counts.added) + " inclu\u00eddos, " +
           std::to_string(counts.removed) + " exclu\u00eddos, " + std::to_string(counts.unchanged) +
           " sem altera\u00e7\u00e3o.";
  }
  std::string text =
      "Foram carregados " + std::to_string(counts.added) + " m\u00e9dicos na tabela MEDICOS de " + database + ".";
  if (rowsAtStart > 0) text += " Ela j\u00e1 tinha " + std::to_string(rowsAtStart) + " linhas, que ficaram.";
  return text;
}

std::string ChangesNotWritten(const std::string& path, const std::string& fileFailure) {
  return Program + "the load went in, but the list of changes could not be written to " + Shown(path) + ": " +
         platform::WithClosingFullStop(fileFailure);
}

std::string RegisterRefused(const std::string& registerPath, migration::RegisterLook look, database::LoadMode mode) {
  return Program + Shown(registerPath) + ": " + LookAndAdvice(look, mode) + ".\n" + NothingLoaded;
}

std::string NoActiveDoctorLoaded() {
  return Program + "the register has no active doctor (no line with the status ATIVO).\n" + NothingLoaded;
}

std::string PasswordPrompt(const std::string& user) {
  return "Password" + (user.empty() ? std::string() : " for " + user) + ": ";
}

std::string PasswordFileUnreadable(const std::string& path, const std::string& fileFailure) {
  return Program + "the password file " + Shown(path) +
         " cannot be read: " + platform::WithClosingFullStop(fileFailure);
}

std::string PasswordFileLineTooLong(const std::string& path, std::size_t limit) {
  return Program + "the first line of the password file " + Shown(path) + " is longer than a password (" +
         std::to_string(limit) + " bytes); put the password alone on its first line";
}

std::string PasswordFileOpenToOthers(const std::string& path) {
  return Program + "warning: other users may read or change the password file " + Shown(path) +
         "; make it yours alone with: chmod 600 " + Shown(path);
}

}  // namespace cli::messages
