#include "cli/messages.h"

#include <filesystem>

#include "platform/code_page.h"

namespace cli::messages {

namespace {

using database::LoadFailure;

constexpr std::string_view Program = "migrar-medicos: ";
// The doctors a message names, at most, before it says how many more there are.
constexpr std::size_t DoctorsNamed = 10;

// Belongs only in messages about a load that surely did not go in. The two texts about an unknown
// outcome leave it out, because there it could be untrue.
std::string NothingLoaded() { return _("Nothing was loaded: the table MEDICOS is as it was."); }

// A file name as the terminal shows it.
std::string Shown(const std::string& fileName) { return platform::Utf8FromFileName(fileName); }
// A register's value (Windows-1252) as the terminal shows it, control bytes made visible.
std::string Value(std::string_view windows1252) {
  return platform::Utf8Table::For(platform::Utf8Table::Controls::Visible).Convert(windows1252);
}

std::string WithProgram(std::string_view text) { return std::string(Program) + std::string(text); }

// What to install when Firebird's client is missing.
std::string ClientInstallAdvice() {
#if defined(_WIN32)
  // Worded without a capital or a full stop, since WhatFailed sets it into the middle or at the
  // end of its own sentences.
  return _("install Firebird's client with Firebird's own installer (choose its client component)");
#else
  return _("install Firebird's client: sudo apt-get install libfbclient2");
#endif
}

using platform::FileErrorText;

std::string ValueTooLong(const database::LoadError& failure) {
  const std::string size = std::to_string(failure.ColumnSize()), length = std::to_string(failure.ValueLength());
  if (failure.RegisterLine() == 0) {
    return Filled(_("the column %s of MEDICOS holds %s characters, and the speciality every row gets, %s, has %s: "
                    "widen the column"),
                  {failure.Column(), size, "Medicina", length});
  }
  // The values go in by position: column, its size, register line, CRM, length of the value. A
  // translated pattern has to keep that order.
  return Filled(_("the column %s of MEDICOS holds %s characters, and the doctor on line %s of the register (CRM %s) "
                  "has %s: widen the column, or correct the register"),
                {failure.Column(), size, std::to_string(failure.RegisterLine()), Value(failure.Crm()), length});
}

// What may be wrong with a refused password that the program can see: an editor's
// byte-order mark or blanks at the end of the password file's line, or a stored one.
std::string PasswordHint(const LoadContext& context) {
  std::string hint;
  if (context.passwordStartsWithMark)
    hint +=
        _("; the password file's line begins with a byte-order mark (an editor's, unseen), which was sent as "
          "part of the password: save the file without it");
  if (context.passwordEndsWithBlanks)
    hint +=
        _("; the password file's line ends in spaces or tabs, which were sent as part of the password: remove "
          "them if they are not the password's");
  if (context.passwordStored)
    hint += _("; the password came from this computer's store of passwords, where the window keeps it");
  return hint;
}

// What failed, in words a user can act on.
std::string WhatFailed(const database::LoadError& failure, const LoadContext& context) {
  const std::string& detail = failure.FirebirdMessage();
  const std::string database = Shown(context.database);
  switch (failure.Kind()) {
    case LoadFailure::ClientMissing:
      return Filled(_("Firebird's client library was not found (looked for %s); %s, or name the library in %s"),
                    {detail, ClientInstallAdvice(), database::FirebirdClientVariable});
    case LoadFailure::ClientNotFirebird:
      return Filled(_("%s is not Firebird's client library; name Firebird's client in %s, or leave it unset"),
                    {Shown(detail), database::FirebirdClientVariable});
    case LoadFailure::ClientTooOld:
      return Filled(_("the Firebird client library %s is too old for a load (Firebird 2.5 or later is needed); %s"),
                    {Shown(detail), ClientInstallAdvice()});
    case LoadFailure::CannotConnect: return Filled(_("cannot connect to the database %s"), {database});
    case LoadFailure::LoginRefused:
      // Firebird tells a wrong password and an unknown user alike; a missing password the
      // program knows itself.
      if (!context.passwordGiven) {
        return Filled(_("cannot connect to the database %s: no password was given (use --password-file, "
                        "ISC_PASSWORD, or run the program on a terminal, where it asks for one)"),
                      {database});
      }
      return Filled(_("cannot connect to the database %s: the user %s and that password were not accepted "
                      "(a wrong password and an unknown user read alike)"),
                    {database, context.user.empty() ? _("given") : context.user}) +
             PasswordHint(context);
    case LoadFailure::DatabaseNameUntranslatable:
      return Filled(_("cannot connect to the database %s: Firebird cannot take its name's accented characters in "
                      "this system's language settings: run the program with a UTF-8 locale (LANG=pt_BR.UTF-8), "
                      "or give the database an alias without accents in Firebird's databases.conf and name the "
                      "alias"),
                    {database});
    case LoadFailure::TableUnusable:
      return _("the database cannot take the doctors: MEDICOS (CRM, NOME, ESPECIALIDADE) is needed");
    case LoadFailure::NoRights:
      return Filled(_("the user %s lacks rights on MEDICOS that a load needs (SELECT and INSERT, and UPDATE and "
                      "DELETE with --replace): ask the database's administrator to grant them"),
                    {context.user.empty() ? _("given") : context.user});
    case LoadFailure::TableBusy:
      return context.lockWaitSeconds > 0
                 ? Filled(_("another program is changing MEDICOS (waited %s s): run the load again when it has "
                            "finished, or wait longer with --wait SECONDS"),
                          {std::to_string(failure.SecondsWaited())})
                 : _("another program is changing MEDICOS: run the load again when it has finished, or let it "
                     "wait with --wait SECONDS");
    case LoadFailure::TableNotEmpty:
      return Filled(_("MEDICOS already holds %s rows, and a load would add this register's doctors to them: run it "
                      "with --replace to make MEDICOS hold exactly this register's doctors (rows that stay keep "
                      "their keys), or with --append to add them anyway"),
                    {std::to_string(failure.Rows())});
    case LoadFailure::ValueTooLong: return ValueTooLong(failure);
    case LoadFailure::TooManyLeaving:
      return Filled(_("this register lacks %s of the %s doctors MEDICOS holds, more than one reload takes away "
                      "(%s): it may be cut short or another council's. Look at the file; if those doctors did "
                      "leave, run the reload again with --max-removals %s"),
                    {std::to_string(failure.Leaving()), std::to_string(failure.Rows()), std::to_string(failure.Bound()),
                     std::to_string(failure.Leaving())});
    case LoadFailure::CredentialTooLong:
      return Filled(_("the user name or the password is longer than Firebird takes (%s bytes)"),
                    {std::to_string(failure.ColumnSize())});
    case LoadFailure::DoctorRefused:
      return Filled(_("the database refused the doctor on line %s of the register (CRM %s)"),
                    {std::to_string(failure.RegisterLine()), Value(failure.Crm())});
    case LoadFailure::Stopped: return _("the database stopped the load");
    case LoadFailure::ConnectionLost: return _("the connection to the database was lost");
    case LoadFailure::NotKept: return _("the database could not keep the load");
    case LoadFailure::CommitUnknown: return _("the connection to the database was lost while it kept the load");
  }
  return failure.what();
}

// Firebird's own account, where it adds to what failed.
bool ShowsFirebirdsAccount(LoadFailure kind) {
  return kind != LoadFailure::ClientMissing && kind != LoadFailure::ClientNotFirebird &&
         kind != LoadFailure::ClientTooOld && kind != LoadFailure::TableNotEmpty && kind != LoadFailure::ValueTooLong &&
         kind != LoadFailure::TooManyLeaving && kind != LoadFailure::CredentialTooLong;
}

// What a file handed over as the register looks like, and what to do with it.
std::string LookAndAdvice(migration::RegisterLook look, database::LoadMode mode) {
  using migration::RegisterLook;
  switch (look) {
    case RegisterLook::Register: break;
    case RegisterLook::Empty: return _("this file is empty: download the council's register again");
    case RegisterLook::Zip: return _("this is a ZIP file without the council's register");
    case RegisterLook::Compressed: return _("this is a compressed file: unpack MEDICOS.TXT from it first");
    case RegisterLook::Pdf:
      return _(
          "this is a PDF document, not the council's register: download the register's text file "
          "(MEDICOS.TXT) from the council's site");
    case RegisterLook::OfficeDocument:
      return _(
          "this is an office document (Word or Excel), not the council's register: use the text file "
          "MEDICOS.TXT that the council publishes");
    case RegisterLook::Binary:
      return _("this is not a text file (it is full of NUL bytes), not the council's register");
    case RegisterLook::NotARegister:
      return _(
          "this is not the council's register: none of its first lines has the register's columns (the CRM, "
          "a TAB, the name, a TAB, the status)");
    case RegisterLook::NoActiveDoctor:
      return mode == database::LoadMode::Replace
                 ? _("this register has no active doctor (no line with the status ATIVO): replacing would leave "
                     "MEDICOS without doctors")
                 : _("this register has no active doctor (no line with the status ATIVO): there is nothing to load");
  }
  return "";
}

}  // namespace

// Puts the values in place of the %s marks from left to right. The result is a copy, so the views
// may point to temporaries of the calling expression. Inserted text is not searched again: a file
// name that contains %s stays as it is.
std::string Filled(std::string_view pattern, std::initializer_list<std::string_view> values) {
  std::string text;
  auto value = values.begin();
  for (std::size_t at = 0; at < pattern.size(); ++at) {
    // Near the end compare looks at fewer characters, so a single % in last place is merely
    // copied. A mark left over when the values have run out stays in the text, and surplus values
    // are ignored.
    if (pattern.compare(at, 2, "%s") == 0 && value != values.end()) {
      text += *value++;
      // Steps onto the s, and the loop then steps past it. In "a %s b" the mark is at 2, so
      // copying goes on at 4.
      ++at;
    } else {
      text += pattern[at];
    }
  }
  return text;
}

// The error comes first, on its own line, and the whole help follows. No line end is added,
// because the help brings its own.
std::string UsageError(const std::string& error) { return WithProgram(error) + "\n" + Help(); }

std::string SettingsRefused(const platform::SettingsError& failure) {
  using Problem = platform::SettingsError::Problem;
  const std::string file = Shown(failure.file), line = std::to_string(failure.line);
  switch (failure.problem) {
    case Problem::Unreadable:
      return WithProgram(file + ": " + platform::WithClosingFullStop(FileErrorText(failure.errorCode)));
    case Problem::TooLarge:
      return WithProgram(Filled(_("%s: the settings file is larger than %s bytes: it is not the program's settings"),
                                {file, std::to_string(platform::MaxSettingsFileSize)}));
    case Problem::NotText:
      return WithProgram(Filled(_("%s: the settings file is not text (UTF-8, or UTF-16 with its mark)"), {file}));
    case Problem::NotAKeyAndValue:
      return WithProgram(Filled(_("%s, line %s: \"%s\" is not a setting (name = value)"), {file, line, failure.key}));
    case Problem::NotSeconds:
      return WithProgram(
          Filled(_("%s, line %s: %s takes a number of seconds from 0 to %s, not \"%s\""),
                 {file, line, failure.key, std::to_string(platform::MaxSettingsWaitSeconds), failure.value}));
    case Problem::NotTrueOrFalse:
      return WithProgram(
          Filled(_("%s, line %s: %s takes true or false, not \"%s\""), {file, line, failure.key, failure.value}));
    case Problem::NotInCodePage:
      return WithProgram(
          Filled(_("%s, line %s: %s holds characters this computer's code page lacks"), {file, line, failure.key}));
  }
  return WithProgram(file);
}

std::string NoDatabaseNamed(const std::vector<std::string>& settingsFiles) {
  std::string files;
  for (const std::string& file : settingsFiles) files += (files.empty() ? "" : ", ") + Shown(file);
  return Filled(_("a load needs a database: name it with --database, or once for this computer as name = ... in "
                  "the [database] section of %s"),
                {files});
}

std::string Help() {
  // One text an option, so that a change to one option leaves the others' translations be.
  const std::string lines[] = {
      _("Usage: migrar-medicos [-q] [-o SCRIPT] [REGISTER]"),
      _("       migrar-medicos --database DATABASE [--user NAME] [--password-file FILE]"),
      _("                      [--wait SECONDS] [--replace [--dry-run] [--max-removals N|N%]"),
      _("                      [--allow-old-register] | --append] [--changes FILE]"),
      _("                      [-q] [-o SCRIPT] [REGISTER]"),
      _("Writes the load script of the active doctors of a council register (MEDICOS.TXT,\n"
        "or the council's ZIP as it comes), or loads them straight into the MEDICOS table\n"
        "of a Firebird database."),
      "",
      _("  REGISTER             the council's register file or ZIP; none, or -, reads\n"
        "                       standard input"),
      _("  -o, --output FILE    write the script to FILE instead of the built-in path; with\n"
        "                       --replace, the reconcile's own statements"),
      _("  -q, --quiet          show neither the progress lines nor the completion message"),
      _("      --database DB    load the doctors into MEDICOS of the Firebird database DB\n"
        "                       (a file, host:path, host/port:path or inet://host:port/path)\n"
        "                       in one transaction: all of it, or none if anything fails;\n"
        "                       no script is written unless -o is given too"),
      _("      --user NAME      the database user (default: the settings, then ISC_USER)"),
      _("      --password-file FILE\n"
        "                       read the password from the first line of FILE (default:\n"
        "                       ISC_PASSWORD; on a terminal, the program asks for it)"),
      _("      --wait SECONDS   wait at most SECONDS in all (default 30) for other programs\n"
        "                       that hold MEDICOS; 0: do not wait"),
      _("      --replace        reconcile MEDICOS with the register: rows a doctor still has\n"
        "                       stay as they are, a renamed doctor's row takes the new name,\n"
        "                       rows of doctors who left go unless another table refers to\n"
        "                       them, new doctors come in; every other column is the clinic's"),
      _("      --dry-run        with --replace: reconcile, say what would change and list\n"
        "                       it, then change nothing"),
      _("      --max-removals N|N%\n"
        "                       with --replace: take away at most N doctors (or N% of the\n"
        "                       rows) at once; by default 2%, and at least 10"),
      _("      --allow-old-register\n"
        "                       with --replace: load a register that the history shows\n"
        "                       loaded before the last load (a database restored, say)"),
      _("      --append         add the doctors to a MEDICOS that already holds rows (a\n"
        "                       load into a table with rows is refused without it)"),
      _("      --changes FILE   list what the load changed in FILE, one doctor a line: the\n"
        "                       sign (+ added, ~ renamed, - removed, = kept for its records),\n"
        "                       the CRM and the name (and the old name), TAB-separated, in\n"
        "                       Windows-1252 with CR LF, after a first line that says when\n"
        "                       and in what state"),
      _("      --help           show this help and exit"),
      _("      --version        show the version and exit"),
      "",
      _("Progress lines go to standard output in UTF-8; the completion message, what a load\n"
        "changed and failures go to standard error. Every load is recorded in\n"
        "MedicosHistorico.txt beside the built-in script. Exit status: 0 done, 1 the run\n"
        "failed, 2 bad usage, 3 the connection went while the database kept the load\n"
        "(whether it is in cannot be known), 130, 143 or 129 stopped by Ctrl+C, a kill or\n"
        "a closed terminal."),
  };
  std::string help;
  for (const std::string& line : lines) help += line + "\n";
  return help;
}

std::string FileFailed(const platform::FileError& failure, bool inTheScriptsFolder) {
  std::string text = std::string(Program);
  if (!failure.Subject().empty()) text += platform::FailureSubject(failure) + ": ";
  const std::string advice = platform::FailureAdvice(failure, inTheScriptsFolder);
  // A character the code page lacks, or an archive that cannot give its register: the
  // advice says all.
  if (failure.Line() > 0 || failure.Problem() != platform::ArchiveProblem::None)
    return platform::WithClosingFullStop(text + advice);
  text += FileErrorText(failure.Code());
  if (!failure.InTheWay().empty()) text += ": " + Shown(failure.InTheWay());
  if (!failure.Owner().empty()) text += " " + platform::LeftByText(failure.Owner());
  text = platform::WithClosingFullStop(text);
  return advice.empty() ? text : text + " " + advice;
}

std::string OutOfMemory() { return WithProgram(_("Out of memory.")); }

std::string StandardOutputFailure(int errorCode) {
  // Laid out as FileFailed does it, but from a bare error code, with the stream as the fixed
  // subject.
  return WithProgram(_("standard output") + std::string(": ") +
                     platform::WithClosingFullStop(FileErrorText(errorCode)));
}

std::string LoadFailed(const database::LoadError& failure, const LoadContext& context) {
  std::string text = WithProgram(WhatFailed(failure, context));
  // The colon is added together with Firebird's message, so a failure without one does not end in
  // a colon that announces nothing.
  if (ShowsFirebirdsAccount(failure.Kind()) && !failure.FirebirdMessage().empty())
    text += ":\n" + failure.FirebirdMessage();
  return text + "\n" + NothingLoaded();
}

// The text handed in already begins with the program's name, as FileFailed and OutOfMemory put it
// there, so it is not added again.
std::string RunFailedWhileLoading(const std::string& fileFailure) { return fileFailure + "\n" + NothingLoaded(); }

// Has no line end of its own: RunIntoDatabase adds one for the stop notice, but passes the bare
// text to Say.
std::string LoadStopped() { return WithProgram(_("stopped.") + std::string(" ") + NothingLoaded()); }

std::string AskingWhetherKept() {
  return WithProgram(
      _("stopping: the database is being asked whether it kept the load; press Ctrl+C again to "
        "stop without its answer."));
}

std::string LoadStoppedDuringCommit(std::uint64_t rowsIfIn) {
  return WithProgram(Filled(_("stopped while the database kept the load: whether the doctors are in MEDICOS cannot "
                              "be known here. If they are, MEDICOS holds %s rows. The next load tells which, from "
                              "the record in MedicosHistorico.txt; running the load again with --replace is safe."),
                            {std::to_string(rowsIfIn)}));
}

std::string CommitUnanswered(int seconds, std::uint64_t rowsIfIn) {
  return WithProgram(Filled(_("the database did not answer the commit within %s s: whether the doctors are in "
                              "MEDICOS cannot be known here. If they are, MEDICOS holds %s rows. The next load "
                              "tells which, from the record in MedicosHistorico.txt; running the load again with "
                              "--replace is safe."),
                            {std::to_string(seconds), std::to_string(rowsIfIn)}));
}

std::string WritingDownTheOutcome(loading::LoadState outcome) {
  if (outcome == loading::LoadState::Confirmed)
    return WithProgram(
        _("stopping: the database kept the load, and its record is being written to MedicosHistorico.txt; press "
          "Ctrl+C again to stop before it is."));
  if (outcome == loading::LoadState::NotKept)
    return WithProgram(
        _("stopping: the database refused the load, and its record is being written to MedicosHistorico.txt; "
          "press Ctrl+C again to stop before it is."));
  return WithProgram(
      _("stopping: the connection was lost while the database kept the load, and its record is being written to "
        "MedicosHistorico.txt; press Ctrl+C again to stop before it is."));
}

std::string StoppedBeforeTheAnswerWasWritten(bool kept, std::uint64_t rows) {
  if (!kept)
    return WithProgram(
        _("stopped after the database refused the load: nothing of it is in MEDICOS. Its record in "
          "MedicosHistorico.txt was left unconfirmed; the next load tells that it did not go in."));
  return WithProgram(Filled(_("stopped after the database kept the load: the doctors are in MEDICOS, which holds %s "
                              "rows. Its record in MedicosHistorico.txt and the list of changes were left "
                              "unconfirmed; the next load confirms the record."),
                            {std::to_string(rows)}));
}

std::string LoadOutcomeUnknown(std::uint64_t rowsIfIn) {
  return WithProgram(_("the connection to the database was lost while it kept the load")) + "\n" +
         Filled(_("Whether the doctors are in MEDICOS cannot be known here. If they are, MEDICOS holds %s rows. "
                  "The next load tells which, from the record in MedicosHistorico.txt; running the load again "
                  "with --replace is safe: MEDICOS then holds this register's doctors either way."),
                {std::to_string(rowsIfIn)});
}

std::string RegisterRefused(const std::string& registerPath, const migration::RegisterRefused& refusal,
                            database::LoadMode mode) {
  const std::string shown = registerPath.empty() ? _("standard input") : Shown(registerPath);
  const std::string why =
      refusal.cutLine > 0
          ? Filled(_("the register ends inside line %s, which lacks the fields of the lines before it: the "
                     "download was cut short. Download the register again"),
                   {std::to_string(refusal.cutLine)})
          : LookAndAdvice(refusal.look, mode);
  return WithProgram(shown + ": " + why + ".\n" + NothingLoaded());
}

std::string OldRegister(const std::string& registerPath, const loading::OldRegister& old) {
  const std::string shown = registerPath.empty() ? _("standard input") : Shown(registerPath);
  return WithProgram(
      shown + ": " +
      Filled(_("this register was loaded on %s, before the last load: it is an older month's. Download this "
               "month's register from the council's site; to load this one anyway (into a database restored from "
               "a backup, say), add --allow-old-register."),
             {Value(old.loaded.when)}) +
      "\n" + NothingLoaded());
}

std::string LoadDone(const LoadContext& context, const loading::LoadReport& report) {
  const std::string database = Shown(context.database);
  const database::LoadCounts& counts = report.counts;
  if (context.mode != database::LoadMode::Replace) {
    std::string text = Filled(report.outcome == loading::Outcome::Previewed
                                  ? _("Nothing was changed: %s doctors would be loaded into MEDICOS of %s.")
                                  : _("%s doctors were loaded into MEDICOS of %s."),
                              {std::to_string(counts.added), database});
    if (report.rowsAtStart > 0)
      text += " " + Filled(_("It already held %s rows, which stay."), {std::to_string(report.rowsAtStart)});
    return text;
  }
  const std::string numbers[] = {std::to_string(report.rowsAfter), std::to_string(counts.added),
                                 std::to_string(counts.renamed),   std::to_string(counts.removed),
                                 std::to_string(counts.kept),      std::to_string(counts.unchanged)};
  std::string text =
      report.outcome == loading::Outcome::Previewed
          ? Filled(_("Nothing was changed. The reload would leave MEDICOS of %s with %s rows: %s added, %s renamed, "
                     "%s removed, %s kept for their records, %s unchanged."),
                   {database, numbers[0], numbers[1], numbers[2], numbers[3], numbers[4], numbers[5]})
          : Filled(_("MEDICOS of %s now holds %s rows: %s added, %s renamed, %s removed, %s kept for their "
                     "records, %s unchanged."),
                   {database, numbers[0], numbers[1], numbers[2], numbers[3], numbers[4], numbers[5]});
  if (!report.sameAsLastLoad.empty())
    text += " " + Filled(_("This register is the one the last load loaded, on %s."), {Value(report.sameAsLastLoad)});
  if (counts.kept > 0) {
    text += std::string("\n") + _("Kept because other tables refer to them, though they left the register:");
    std::size_t named = 0;
    report.changes.ForEach(loading::ChangeSet::Kind::Kept, [&](const loading::ChangeSet::Change& change) {
      if (named++ < DoctorsNamed) text += "\n  CRM " + Value(change.crm) + "  " + Value(change.name);
    });
    if (counts.kept > DoctorsNamed)
      text += "\n  " + Filled(_("and %s more"), {std::to_string(counts.kept - DoctorsNamed)});
  }
  return text;
}

std::string EarlierLoadSettled(const loading::Settled& earlier) {
  const std::string when = Value(earlier.record.when);
  switch (earlier.state) {
    case loading::LoadState::FoundIn:
      return WithProgram(
          Filled(_("the load of %s, whose outcome was unknown, went in: MEDICOS holds its changes."), {when}));
    case loading::LoadState::FoundNotIn:
      return WithProgram(Filled(_("the load of %s, whose outcome was unknown, did not go in: MEDICOS lacks its "
                                  "changes."),
                                {when}));
    default:
      return WithProgram(Filled(_("whether the load of %s, whose outcome was unknown, went in cannot be told from "
                                  "MEDICOS as it is now."),
                                {when}));
  }
}

std::string ChangesNotWritten(const platform::FileError& failure) {
  // The load is already committed when the list is closed, so the words about an unchanged table
  // must not follow. FileFailed begins with the program's name, which therefore opens both lines.
  return WithProgram(_("the load went in, but the list of changes could not be written:")) + "\n" + FileFailed(failure);
}

std::string HistoryNotWritten(const platform::FileError& failure) {
  return WithProgram(_("the load went in, but its outcome could not be added to its record in the history:")) + "\n" +
         FileFailed(failure);
}

std::string PasswordPrompt(const std::string& user) {
  // The closing space keeps what is typed apart from the prompt, and there is no line end, so
  // typing goes on in the same line.
  return user.empty() ? _("Password: ") : Filled(_("Password for %s: "), {user});
}

std::string PasswordFileUnreadable(const std::string& path, const platform::FileError& failure) {
  const std::string advice = platform::FailureAdvice(failure, false);
  return WithProgram(Filled(_("the password file %s cannot be read: %s"),
                            {Shown(path), platform::WithClosingFullStop(FileErrorText(failure.Code()))}) +
                     (advice.empty() ? "" : " " + advice));
}

std::string PasswordFileLineTooLong(const std::string& path, std::size_t limit) {
  // The limit is counted in bytes and comes from the caller, so the message follows it if it
  // changes.
  return WithProgram(Filled(_("the first line of the password file %s is longer than a password (%s bytes); put "
                              "the password alone on its first line"),
                            {Shown(path), std::to_string(limit)}));
}

std::string PasswordFileOpenToOthers(const std::string& path) {
  // The path goes in twice, once in the warning and once in the command that can be copied.
  return WithProgram(Filled(_("warning: other users may read or change the password file %s; make it yours alone "
                              "with: chmod 600 %s"),
                            {Shown(path), Shown(path)}));
}

}  // namespace cli::messages
