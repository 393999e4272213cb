/*
 * Builds the texts that the command-line program shows: help, usage errors, failures, the outcome
 * of a load and the password prompts. The functions return finished strings and leave the printing
 * to their callers; they keep no state between calls. A pattern is first translated and then
 * filled with its values, file names and register values being turned into UTF-8 on the way in.
 * For a failed load, WhatFailed words the cause, and LoadFailed puts the program's name in front
 * and adds Firebird's account and the state of the table behind.
 */
#include "cli/messages.h"

#include <filesystem>

#include "platform/code_page.h"
#include "platform/shared_library.h"

namespace cli::messages {

namespace {

using database::LoadFailure;

// Stands before failures and warnings; the help, the password prompt and the message of a finished
// load go without it.
constexpr std::string_view Program = "migrar-medicos: ";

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

// The text the clinic's desktops give a file error's code, in the user's language.
std::string FileErrorText(int code) {
  // A code outside these four is shown by its number. None of the texts has a full stop, because
  // callers may still add a path or an owner before closing the sentence.
  switch (code) {
    case platform::code::FileNotFound: return _("File not found");
    case platform::code::PathNotFound: return _("Invalid filename");
    case platform::code::TooManyOpenFiles: return _("Too many open files");
    case platform::code::AccessDenied: return _("File access denied");
    default: return Filled(_("I/O error %s"), {std::to_string(code)});
  }
}

// Doctors who left the register but whom another table still refers to.
std::string ReferencedDoctors(const database::LoadError& failure) {
  std::string text = Filled(_("MEDICOS was not changed: another table still refers to %s of the doctors who left "
                              "the register:"),
                            {std::to_string(failure.Rows())});
  for (const auto& doctor : failure.Doctors()) text += "\n  CRM " + Value(doctor.crm) + "  " + Value(doctor.name);
  // The failure may carry fewer doctors than it counts: 25 rows with 20 doctors listed end in "and
  // 5 more". When the numbers agree the line is left out, and the comparison keeps the subtraction
  // from going below zero.
  if (failure.Rows() > failure.Doctors().size())
    text += "\n  " + Filled(_("and %s more"), {std::to_string(failure.Rows() - failure.Doctors().size())});
  // Ends in the middle of a sentence on purpose: LoadFailed goes on with a colon and Firebird's
  // message, which tells of the constraint. This kind of failure must therefore stay among those
  // that ShowsFirebirdsAccount lets through.
  return text + "\n" +
         _("Move those references to other doctors, or remove them, and run the load again. The database's "
           "constraint");
}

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

// What failed, in words a user can act on.
std::string WhatFailed(const database::LoadError& failure, const LoadContext& context) {
  // For the failures about the client library this holds the library's name or the names looked
  // for, not a message from Firebird, and goes into the sentence itself.
  const std::string& detail = failure.FirebirdMessage();
  const std::string database = Shown(context.database);
  // Each case returns, so only a kind without a case reaches the plain exception text at the end.
  switch (failure.Kind()) {
    case LoadFailure::ClientMissing:
      return Filled(_("Firebird's client library was not found (looked for %s); %s, or name the library in %s"),
                    {detail, ClientInstallAdvice(), platform::FirebirdClientVariable});
    case LoadFailure::ClientNotFirebird:
      return Filled(_("%s is not Firebird's client library; name Firebird's client in %s, or leave it unset"),
                    {Shown(detail), platform::FirebirdClientVariable});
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
      // Without a user name the word "given" takes its place, so that the sentence still reads:
      // "the user given and that password".
      return Filled(_("cannot connect to the database %s: the user %s and that password were not accepted "
                      "(a wrong password and an unknown user read alike)"),
                    {database, context.user.empty() ? _("given") : context.user});
    case LoadFailure::DatabaseNameUntranslatable:
      return Filled(_("cannot connect to the database %s: Firebird cannot take its name's accented characters in "
                      "this system's language settings: run the program with a UTF-8 locale (LANG=pt_BR.UTF-8), "
                      "or give the database an alias without accents in Firebird's databases.conf and name the "
                      "alias"),
                    {database});
    case LoadFailure::TableUnusable:
      return _("the database cannot take the doctors: MEDICOS (CRM, NOME, ESPECIALIDADE) is needed");
    case LoadFailure::NoRights:
      return Filled(_("the user %s lacks rights on MEDICOS that a load needs (SELECT and INSERT, and DELETE with "
                      "--replace): ask the database's administrator to grant them"),
                    {context.user.empty() ? _("given") : context.user});
    case LoadFailure::TableBusy:
      // With a wait of 0 nothing was waited for, so the text names no seconds and proposes --wait
      // instead of a longer one.
      return context.lockWaitSeconds > 0
                 ? Filled(_("another program is changing MEDICOS (waited %s s): run the load again when it has "
                            "finished, or wait longer with --wait SECONDS"),
                          {std::to_string(context.lockWaitSeconds)})
                 : _("another program is changing MEDICOS: run the load again when it has finished, or let it "
                     "wait with --wait SECONDS");
    case LoadFailure::TableNotEmpty:
      // Rows is here the number of rows the table already holds, whereas in ReferencedDoctors it
      // is the number of doctors still referred to.
      return Filled(_("MEDICOS already holds %s rows, and a load would add this register's doctors to them: run it "
                      "with --replace to make MEDICOS hold exactly this register's doctors (rows that stay keep "
                      "their keys), or with --append to add them anyway"),
                    {std::to_string(failure.Rows())});
    case LoadFailure::ValueTooLong: return ValueTooLong(failure);
    case LoadFailure::RowsReferenced: return ReferencedDoctors(failure);
    case LoadFailure::DoctorRefused:
      // The CRM comes from the register in Windows-1252 and goes through Value, unlike names of
      // files, which go through Shown.
      return Filled(_("the database refused the doctor on line %s of the register (CRM %s)"),
                    {std::to_string(failure.RegisterLine()), Value(failure.Crm())});
    case LoadFailure::Stopped: return _("the database stopped the load");
    case LoadFailure::ConnectionLost: return _("the connection to the database was lost");
    case LoadFailure::NotKept: return _("the database could not keep the load");
    // RunIntoDatabase sends this kind to LoadOutcomeUnknown and not to LoadFailed, whose closing
    // words say that nothing was loaded.
    case LoadFailure::CommitUnknown: return _("the connection to the database was lost while it kept the load");
  }
  return failure.what();
}

// Firebird's own account, where it adds to what failed.
bool ShowsFirebirdsAccount(LoadFailure kind) {
  // For the three client failures the sentence already contains the detail, so showing it again
  // would repeat it. A table with rows and a value that is too long are explained by their own
  // figures.
  return kind != LoadFailure::ClientMissing && kind != LoadFailure::ClientNotFirebird &&
         kind != LoadFailure::ClientTooOld && kind != LoadFailure::TableNotEmpty && kind != LoadFailure::ValueTooLong;
}

// What a file handed over as the register looks like, and what to do with it.
std::string LookAndAdvice(migration::RegisterLook look, database::LoadMode mode) {
  using migration::RegisterLook;
  // The texts carry no full stop, as RegisterRefused adds one. A proper register needs no advice
  // and leaves the switch for the empty text at the end.
  switch (look) {
    case RegisterLook::Register: break;
    case RegisterLook::Empty: return _("this file is empty: download the council's register again");
    case RegisterLook::Zip: return _("this is a ZIP file: unpack MEDICOS.TXT from it first");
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
      // Only a replacing load would empty the table with such a register; in the other modes there
      // would simply be nothing to add.
      return mode == database::LoadMode::Replace
                 ? _("this register has no active doctor (no line with the status ATIVO): replacing would leave "
                     "MEDICOS without doctors")
                 : _("this register has no active doctor (no line with the status ATIVO): there is nothing to load");
  }
  return "";
}

// What a failure is about, as the terminal shows it.
std::string SubjectOf(const platform::FileError& failure) {
  // The two standard streams are recognised by their fixed names and translated; any other subject
  // is a file name and is shown as it is.
  if (failure.Subject() == platform::StandardInputName) return _("standard input");
  if (failure.Subject() == "standard output") return _("standard output");
  return Shown(failure.Subject());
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

// One single text for translation, so that a translator can lay out the columns anew. It ends with
// a line end because main writes it with fputs, which adds none.
std::string Help() {
  return _(
      "Usage: migrar-medicos [-q] [-o SCRIPT] [--replace] [REGISTER]\n"
      "       migrar-medicos --database DATABASE [--user NAME] [--password-file FILE]\n"
      "                      [--wait SECONDS] [--replace | --append] [--changes FILE]\n"
      "                      [-q] [-o SCRIPT] [REGISTER]\n"
      "Writes the load script of the active doctors of a council register (MEDICOS.TXT),\n"
      "or loads them straight into the MEDICOS table of a Firebird database.\n"
      "\n"
      "  REGISTER             the council's register file; none, or -, reads standard input\n"
      "  -o, --output FILE    write the script to FILE instead of the built-in path\n"
      "  -q, --quiet          show neither the progress lines nor the completion message\n"
      "      --database DB    load the doctors into MEDICOS of the Firebird database DB\n"
      "                       (a file, host:path, host/port:path or inet://host:port/path)\n"
      "                       in one transaction: all of them, or none if anything fails;\n"
      "                       no script is written unless -o is given too\n"
      "      --user NAME      the database user (default: ISC_USER)\n"
      "      --password-file FILE\n"
      "                       read the password from the first line of FILE (default:\n"
      "                       ISC_PASSWORD; on a terminal, the program asks for it)\n"
      "      --wait SECONDS   wait at most SECONDS (default 30) for another program that\n"
      "                       is changing MEDICOS; 0: do not wait\n"
      "      --replace        make MEDICOS hold exactly this register's active doctors:\n"
      "                       rows a doctor still has stay as they are, the others go,\n"
      "                       new doctors come in; without --database, the script\n"
      "                       begins with \"Delete from MEDICOS;\"\n"
      "      --append         add the doctors to a MEDICOS that already holds rows (a\n"
      "                       load into a table with rows is refused without it)\n"
      "      --changes FILE   list the doctors added (+) and removed (-) in FILE, one a\n"
      "                       line: the sign, the CRM and the name, TAB-separated, in\n"
      "                       Windows-1252 with CR LF, as the council's register\n"
      "      --help           show this help and exit\n"
      "      --version        show the version and exit\n"
      "\n"
      "Progress lines go to standard output in UTF-8; the completion message and\n"
      "failures go to standard error. Exit status: 0 done, 1 the run failed, 2 bad usage,\n"
      "3 the connection went while the database kept the load (whether it is in cannot be\n"
      "known), 130, 143 or 129 stopped by Ctrl+C, a kill or a closed terminal.\n");
}

std::string FileFailed(const platform::FileError& failure, bool isTheScript) {
  std::string text = std::string(Program);
  // A failure without a subject goes straight on to what happened, without a stray colon.
  if (!failure.Subject().empty()) text += SubjectOf(failure) + ": ";
  // A line number means that a character of the register could not be converted. The error code is
  // not used then: the line, the character and the advice make up the whole message.
  if (failure.Line() > 0) {
    return text +
           Filled(_("line %s holds a character that Windows-1252 lacks (%s): the register was saved as "
                    "UTF-8; save it again as Windows-1252 (ANSI), or take the council's file as it came"),
                  {std::to_string(failure.Line()), failure.Character()}) +
           ".";
  }
  text += FileErrorText(failure.Code());
  // What stands in the way is named after the error text, and its owner after that, so both belong
  // to the sentence that is closed below.
  if (!failure.InTheWay().empty()) text += ": " + Shown(failure.InTheWay());
  if (!failure.Owner().empty()) {
    text += " " + Filled(_("(left by the user %s: %s or an administrator must remove it)"),
                         {failure.Owner(), failure.Owner()});
  }
  // Closed only now, when path and owner are in, and before the hint about the folder, which is a
  // sentence of its own.
  text = platform::WithClosingFullStop(text);
  // The hint is for the script alone, since making a folder would not help a register that is not
  // found. When something in the way has been named, that is the cause and the hint is left out.
  if (isTheScript && failure.Code() == platform::code::PathNotFound && failure.InTheWay().empty()) {
    // For out/load.sql the folder is out; a bare load.sql has no folder part, so nothing is added.
    const std::string folder = std::filesystem::path(failure.Subject()).parent_path().string();
    if (!folder.empty()) {
      text += " " + Filled(_("The folder %s must exist, and the program does not make it: make it once with "
                             "mkdir \"%s\"."),
                           {Shown(folder), Shown(folder)});
    }
  }
  return text;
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

std::string LoadStoppedDuringCommit() {
  // Unlike LoadStopped it ends with a line end, since DatabaseLoad hands it to RecordStops as it
  // is. It is recorded just before the commit, from when on nobody could claim that the table is
  // unchanged.
  return WithProgram(_("stopped while the database kept the load: whether the doctors are in MEDICOS cannot be known "
                       "here. Running the load again with --replace is safe.")) +
         "\n";
}

std::string LoadOutcomeUnknown(const database::LoadError& failure, std::uint64_t rowsIfIn) {
  // The caller works out the row count beforehand: rows at the start plus rows added, or unchanged
  // plus added when replacing. With 100 rows at the start and 20 added it is 120; with 90
  // unchanged and 5 added it is 95. Counting MEDICOS afterwards thus lets the user compare.
  std::string text = WithProgram(_("the connection to the database was lost while it kept the load"));
  if (!failure.FirebirdMessage().empty()) text += ":\n" + failure.FirebirdMessage();
  return text + "\n" +
         Filled(_("Whether the doctors are in MEDICOS cannot be known here. If they are, MEDICOS holds %s rows. "
                  "Running the load again with --replace is safe: MEDICOS then holds exactly this register's "
                  "doctors either way."),
                {std::to_string(rowsIfIn)});
}

// The advice completes the line that begins with the file's name. For a register read through a
// pipe the caller passes "standard input" as the name.
std::string RegisterRefused(const std::string& registerPath, migration::RegisterLook look, database::LoadMode mode) {
  return WithProgram(Shown(registerPath) + ": " + LookAndAdvice(look, mode) + ".\n" + NothingLoaded());
}

// For a run that reached its end without a single doctor, as DatabaseLoad finds in Finish; the
// register was then read whole, but no commit was made.
std::string NoActiveDoctorLoaded() {
  return WithProgram(_("the register has no active doctor (no line with the status ATIVO).") + std::string("\n") +
                     NothingLoaded());
}

// These sentences are in Portuguese whatever the user's language, as they do not go through the
// translation.
std::string LoadDone(const LoadContext& context, const database::LoadCounts& counts, std::uint64_t rowsAtStart) {
  const std::string database = Shown(context.database);
  if (context.mode == database::LoadMode::Replace) {
    // The total is what the table holds afterwards, so the removed rows are not in it: 5 added, 3
    // removed and 90 unchanged give 95 doctors.
    return "A tabela MEDICOS de " + database + " agora tem os " + std::to_string(counts.added + counts.unchanged) +
           " m\u00e9dicos ativos do cadastro: " + std::to_string(counts.added) + " inclu\u00eddos, " +
           std::to_string(counts.removed) + " exclu\u00eddos, " + std::to_string(counts.unchanged) +
           " sem altera\u00e7\u00e3o.";
  }
  std::string text =
      "Foram carregados " + std::to_string(counts.added) + " m\u00e9dicos na tabela MEDICOS de " + database + ".";
  // An empty table at the start needs no remark. With 100 rows there before, the reader learns
  // that the number loaded is not the number of rows now in the table.
  if (rowsAtStart > 0) text += " Ela j\u00e1 tinha " + std::to_string(rowsAtStart) + " linhas, que ficaram.";
  return text;
}

std::string ChangesNotWritten(const platform::FileError& failure) {
  // The load is already committed when the list is closed, so the words about an unchanged table
  // must not follow. FileFailed begins with the program's name, which therefore opens both lines.
  return WithProgram(_("the load went in, but the list of changes could not be written:")) + "\n" + FileFailed(failure);
}

std::string PasswordPrompt(const std::string& user) {
  // The closing space keeps what is typed apart from the prompt, and there is no line end, so
  // typing goes on in the same line.
  return user.empty() ? _("Password: ") : Filled(_("Password for %s: "), {user});
}

std::string PasswordFileUnreadable(const std::string& path, const platform::FileError& failure) {
  // The error text brings the full stop, so the pattern ends without one.
  return WithProgram(Filled(_("the password file %s cannot be read: %s"),
                            {Shown(path), platform::WithClosingFullStop(FileErrorText(failure.Code()))}));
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
