#include "platform/settings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/code_page.h"
#include "platform/file_error.h"
#include "tests/support/test_support.h"

namespace {

using platform::DatabaseSettings;
using platform::SettingsError;
using Problem = SettingsError::Problem;
using testing_support::TempFolder;
using testing_support::WriteFile;

// An environment variable set (or removed, for nullptr) while the object lives.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) saved_ = old;
    Set(value);
  }
  ~ScopedVariable() { Set(saved_ ? saved_->c_str() : nullptr); }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  void Set(const char* value) {
#if defined(_WIN32)
    _putenv_s(name_.c_str(), value != nullptr ? value : "");
#else
    if (value != nullptr) ::setenv(name_.c_str(), value, 1);
    else ::unsetenv(name_.c_str());
#endif
  }

  std::string name_;
  std::optional<std::string> saved_;
};

// What the settings hold, written out for one-line comparisons (the names in UTF-8).
std::string Shown(const DatabaseSettings& settings) {
  const auto utf8 = [](const std::optional<std::string>& name) {
    return platform::Utf8FromFileName(name.value_or("-"));
  };
  return "name=" + utf8(settings.name) + " user=" + utf8(settings.user) +
         " wait=" + (settings.waitSeconds ? std::to_string(*settings.waitSeconds) : "-") +
         " trusted=" + (settings.trusted ? "yes" : "no");
}

std::string ShownText(std::string_view text) {
  DatabaseSettings settings;
  platform::ApplySettingsText(text, "migrar-medicos.conf", settings);
  return Shown(settings);
}

struct TextCase {
  const char* name;
  const char* text;
  const char* settings;
};

class SettingsTextTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(SettingsTextTest, ReadsTheDatabaseSection) { EXPECT_EQ(ShownText(GetParam().text), GetParam().settings); }

INSTANTIATE_TEST_SUITE_P(
    Texts, SettingsTextTest,
    ::testing::Values(
        TextCase{"Everything",
                 "[database]\nname = servidor:/dados/DROVANTE.FDB\nuser = SYSDBA\nwait = 30\ntrusted = false\n",
                 "name=servidor:/dados/DROVANTE.FDB user=SYSDBA wait=30 trusted=no"},
        TextCase{"Nothing", "", "name=- user=- wait=- trusted=no"},
        TextCase{"Comments", "; o banco da clinica\n# outro\n[database]\n; name = antigo\n  # user = x\nname=a\n",
                 "name=a user=- wait=- trusted=no"},
        TextCase{"BlanksAround", "  [ database ]  \n\tname\t=\t  a b  \t\n", "name=a b user=- wait=- trusted=no"},
        TextCase{"CarriageReturnLineFeed", "[database]\r\nname=a\r\nuser=b\r\n\r\n", "name=a user=b wait=- trusted=no"},
        TextCase{"NoLastLineBreak", "[database]\nuser=b", "name=- user=b wait=- trusted=no"},
        TextCase{"CaseOfKeysAndSection", "[DataBase]\nNAME=a\nUser=b\nWAIT=5\nTrusted=TRUE\n",
                 "name=a user=b wait=5 trusted=yes"},
        TextCase{"Quoted", "[database]\nname=\"C:\\Dados\\DROVANTE.FDB\"\nuser=\" SYSDBA \"\n",
                 "name=C:\\Dados\\DROVANTE.FDB user= SYSDBA  wait=- trusted=no"},
        TextCase{"OneQuoteIsKept", "[database]\nname=\"a\n", "name=\"a user=- wait=- trusted=no"},
        TextCase{"SignsInAValue", "[database]\nname=host/3050:C:\\a;b#c=d\n",
                 "name=host/3050:C:\\a;b#c=d user=- wait=- trusted=no"},
        TextCase{"OtherSectionsAndKeysPassedOver",
                 "name=antes\n[janela]\nname=x\nqualquer coisa\n[database]\ncor=azul\nname=a\n[outra]\nuser=z\n",
                 "name=a user=- wait=- trusted=no"},
        TextCase{"TheLastOneWins", "[database]\nname=a\nwait=1\n[database]\nname=b\n",
                 "name=b user=- wait=1 trusted=no"},
        TextCase{"EmptyValuesUndo",
                 "[database]\nname=a\nuser=b\nwait=5\ntrusted=yes\nname=\nuser=\"\"\nwait=\ntrusted=\n",
                 "name=- user=- wait=- trusted=no"},
        TextCase{"WaitBounds", "[database]\nwait=0\n", "name=- user=- wait=0 trusted=no"},
        TextCase{"WaitLongest", "[database]\nwait=86400\n", "name=- user=- wait=86400 trusted=no"},
        TextCase{"TrustedYes", "[database]\ntrusted=yes\n", "name=- user=- wait=- trusted=yes"},
        TextCase{"TrustedOn", "[database]\ntrusted=On\n", "name=- user=- wait=- trusted=yes"},
        TextCase{"TrustedOne", "[database]\ntrusted=1\n", "name=- user=- wait=- trusted=yes"},
        TextCase{"TrustedNo", "[database]\ntrusted=yes\ntrusted=NO\n", "name=- user=- wait=- trusted=no"},
        TextCase{"TrustedOff", "[database]\ntrusted=1\ntrusted=off\n", "name=- user=- wait=- trusted=no"},
        TextCase{"TrustedZero", "[database]\ntrusted=1\ntrusted=0\n", "name=- user=- wait=- trusted=no"},
        TextCase{"Accents", "[database]\nname=/dados/Clínica São José.fdb\n",
                 "name=/dados/Clínica São José.fdb user=- wait=- trusted=no"}),
    [](const ::testing::TestParamInfo<TextCase>& text) { return std::string(text.param.name); });

// The failure ApplySettingsText raises for `text`.
SettingsError FailureOf(std::string_view text) {
  DatabaseSettings settings;
  try {
    platform::ApplySettingsText(text, "/etc/migrar-medicos.conf", settings);
  } catch (const SettingsError& failure) {
    return failure;
  }
  ADD_FAILURE() << "no failure for: " << text;
  return {};
}

struct BadCase {
  const char* name;
  const char* text;
  Problem problem;
  std::uint64_t line;
  const char* key;
  const char* value;
};

class SettingsFailureTest : public ::testing::TestWithParam<BadCase> {};

TEST_P(SettingsFailureTest, NamesTheFileTheLineAndTheKey) {
  const BadCase& c = GetParam();
  const SettingsError failure = FailureOf(c.text);
  EXPECT_EQ(failure.problem, c.problem);
  EXPECT_EQ(failure.file, "/etc/migrar-medicos.conf");
  EXPECT_EQ(failure.line, c.line);
  EXPECT_EQ(failure.key, c.key);
  EXPECT_EQ(failure.value, c.value);
}

INSTANTIATE_TEST_SUITE_P(
    Failures, SettingsFailureTest,
    ::testing::Values(BadCase{"WaitTooLong", "[database]\nwait = 86401\n", Problem::NotSeconds, 2, "wait", "86401"},
                      BadCase{"WaitNegative", "[database]\nwait=-1\n", Problem::NotSeconds, 2, "wait", "-1"},
                      BadCase{"WaitWithUnit", "[database]\nWait=30s\n", Problem::NotSeconds, 2, "Wait", "30s"},
                      BadCase{"WaitInTwo", "[database]\nwait=1 0\n", Problem::NotSeconds, 2, "wait", "1 0"},
                      BadCase{"WaitHuge", "[database]\nwait=99999999999999999999\n", Problem::NotSeconds, 2, "wait",
                              "99999999999999999999"},
                      BadCase{"TrustedMaybe", "[database]\ntrusted = talvez\n", Problem::NotTrueOrFalse, 2, "trusted",
                              "talvez"},
                      BadCase{"KeyAlone", "[database]\nname\n", Problem::NotAKeyAndValue, 2, "name", ""},
                      BadCase{"ValueAlone", "[database]\n = a\n", Problem::NotAKeyAndValue, 2, "= a", ""},
                      BadCase{"SectionNotClosed", "[database\nname=a\n", Problem::NotAKeyAndValue, 1, "[database", ""},
                      BadCase{"LinesCountedThroughCommentsAndCrLf", "; a\r\n\r\n[database]\r\nname=a\r\nwait=x\r\n",
                              Problem::NotSeconds, 5, "wait", "x"}),
    [](const ::testing::TestParamInfo<BadCase>& bad) { return std::string(bad.param.name); });

// The failure ReadDatabaseSettings raises for `files`.
std::optional<SettingsError> FailureReading(const std::vector<std::string>& files) {
  try {
    platform::ReadDatabaseSettings(files);
  } catch (const SettingsError& failure) {
    return failure;
  }
  return std::nullopt;
}

TEST(SettingsFilesTest, MissingFilesAreNoSettings) {
  const TempFolder folder;
  EXPECT_EQ(Shown(platform::ReadDatabaseSettings({folder.File("nenhum.conf"), folder.File("nada/nenhum.conf")})),
            "name=- user=- wait=- trusted=no");
}

TEST(SettingsFilesTest, TheUsersFileWinsKeyByKey) {
  const TempFolder folder;
  WriteFile(folder.File("maquina.conf"), "[database]\nname=servidor:/dados/DROVANTE.FDB\nuser=SYSDBA\nwait=10\n");
  WriteFile(folder.File("usuario.conf"), "[database]\nuser=RECEPCAO\ntrusted=true\n");
  EXPECT_EQ(Shown(platform::ReadDatabaseSettings({folder.File("maquina.conf"), folder.File("usuario.conf")})),
            "name=servidor:/dados/DROVANTE.FDB user=RECEPCAO wait=10 trusted=yes");
  EXPECT_EQ(Shown(platform::ReadDatabaseSettings({folder.File("maquina.conf"), folder.File("nenhum.conf")})),
            "name=servidor:/dados/DROVANTE.FDB user=SYSDBA wait=10 trusted=no");
}

// The name a file gives as UTF-8, whatever the file system's encoding.
std::string NameAsUtf8(const std::string& path) {
  return platform::Utf8FromFileName(platform::ReadDatabaseSettings({path}).name.value_or("-"));
}

TEST(SettingsFilesTest, ReadsUtf8WithOrWithoutItsMarkAndUtf16WithItsMark) {
  const TempFolder folder;
  WriteFile(folder.File("marca.conf"), "\xEF\xBB\xBF[database]\r\nname=Clínica\r\n");
  EXPECT_EQ(NameAsUtf8(folder.File("marca.conf")), "Clínica");
  WriteFile(folder.File("sem-marca.conf"), "[database]\nname=Clínica\n");
  EXPECT_EQ(NameAsUtf8(folder.File("sem-marca.conf")), "Clínica");
  // "[database]\r\nname=Clínica 𝄞\r\n" as Windows' INI functions write it: UTF-16, low byte first.
  const std::u16string wide = u"[database]\r\nname=Clínica \U0001D11E\r\n";
  std::string utf16 = "\xFF\xFE";
  for (const char16_t unit : wide) utf16 += {static_cast<char>(unit & 0xFF), static_cast<char>(unit >> 8)};
  WriteFile(folder.File("utf16.ini"), utf16);
#if defined(_WIN32)
  // The ANSI code page cannot hold the clef.
  const std::optional<SettingsError> failure = FailureReading({folder.File("utf16.ini")});
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->problem, Problem::NotInCodePage);
  EXPECT_EQ(failure->line, 2u);
  EXPECT_EQ(failure->key, "name");
#else
  EXPECT_EQ(NameAsUtf8(folder.File("utf16.ini")), "Clínica \U0001D11E");
#endif
}

TEST(SettingsFilesTest, AFileThatIsNotTextIsRefused) {
  const TempFolder folder;
  const char nul[] = "[database]\nname=a\0b\n";
  // Not "nul.conf": Windows takes that name for its null device.
  WriteFile(folder.File("zero.conf"), std::string(nul, sizeof nul - 1));
  const char cut[] = "\xFF\xFE[\0d";
  WriteFile(folder.File("utf16-cortado.ini"), std::string(cut, sizeof cut - 1));
  for (const char* name : {"zero.conf", "utf16-cortado.ini"}) {
    const std::optional<SettingsError> failure = FailureReading({folder.File(name)});
    ASSERT_TRUE(failure) << name;
    EXPECT_EQ(failure->problem, Problem::NotText) << name;
    EXPECT_EQ(failure->file, folder.File(name));
  }
}

TEST(SettingsFilesTest, BytesThatAreNotUtf8ReadAsTheAnsiCodePageOnWindowsOnly) {
  const TempFolder folder;
  WriteFile(folder.File("ansi.ini"), "[database]\r\nname=Cl\xEDnica\r\n");
#if defined(_WIN32)
  EXPECT_EQ(platform::ReadDatabaseSettings({folder.File("ansi.ini")}).name, "Cl\xEDnica");
#else
  const std::optional<SettingsError> failure = FailureReading({folder.File("ansi.ini")});
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->problem, Problem::NotText);
#endif
}

TEST(SettingsFilesTest, AFileTooLargeOrUnreadableIsRefused) {
  const TempFolder folder;
  WriteFile(folder.File("grande.conf"), "[database]\n" + std::string(platform::MaxSettingsFileSize, ';'));
  std::optional<SettingsError> failure = FailureReading({folder.File("grande.conf")});
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->problem, Problem::TooLarge);
  std::filesystem::create_directory(folder.File("pasta.conf"));
  failure = FailureReading({folder.File("pasta.conf")});
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->problem, Problem::Unreadable);
  EXPECT_EQ(failure->errorCode, platform::code::AccessDenied);
  EXPECT_EQ(failure->file, folder.File("pasta.conf"));
}

TEST(SettingsFilesTest, AFailureInTheSecondFileNamesIt) {
  const TempFolder folder;
  WriteFile(folder.File("maquina.conf"), "[database]\nwait=10\n");
  WriteFile(folder.File("usuario.conf"), "\xEF\xBB\xBF[database]\n\ntrusted=sim\n");
  const std::optional<SettingsError> failure =
      FailureReading({folder.File("maquina.conf"), folder.File("usuario.conf")});
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->file, folder.File("usuario.conf"));
  EXPECT_EQ(failure->line, 3u);
  EXPECT_EQ(failure->key, "trusted");
  EXPECT_EQ(failure->value, "sim");
}

#if defined(_WIN32)
TEST(SettingsFilesTest, TheMachinesFileAndThenTheUsers) {
  const ScopedVariable machine("MIGRAR_SYSTEM_SETTINGS", nullptr);
  const ScopedVariable programData("ProgramData", "C:\\ProgramData");
  const ScopedVariable appData("APPDATA", "C:\\Users\\recepcao\\AppData\\Roaming");
  EXPECT_EQ(platform::SettingsFiles(),
            (std::vector<std::string>{"C:\\ProgramData\\MigrarMedicos\\migrar-medicos.ini",
                                      "C:\\Users\\recepcao\\AppData\\Roaming\\MigrarMedicos\\migrar-medicos.ini"}));
  const ScopedVariable noAppData("APPDATA", nullptr);
  EXPECT_EQ(platform::SettingsFiles(),
            (std::vector<std::string>{"C:\\ProgramData\\MigrarMedicos\\migrar-medicos.ini"}));
}
#else
TEST(SettingsFilesTest, TheMachinesFileAndThenTheUsers) {
  const ScopedVariable machine("MIGRAR_SYSTEM_SETTINGS", nullptr);
  const ScopedVariable home("HOME", "/home/recepcao");
  {
    const ScopedVariable config("XDG_CONFIG_HOME", "/srv/config");
    EXPECT_EQ(platform::SettingsFiles(),
              (std::vector<std::string>{"/etc/migrar-medicos.conf", "/srv/config/migrar-medicos/migrar-medicos.conf"}));
  }
  for (const char* config : {static_cast<const char*>(nullptr), "", "relativa"}) {
    const ScopedVariable unusable("XDG_CONFIG_HOME", config);
    EXPECT_EQ(platform::SettingsFiles(),
              (std::vector<std::string>{"/etc/migrar-medicos.conf",
                                        "/home/recepcao/.config/migrar-medicos/migrar-medicos.conf"}));
  }
}
#endif

TEST(SettingsFilesTest, TheEnvironmentPointsAtOtherFiles) {
  const TempFolder folder;
  std::filesystem::create_directories(folder.File("MigrarMedicos"));
  std::filesystem::create_directories(folder.File("migrar-medicos"));
  WriteFile(folder.File("maquina.conf"), "[database]\nname=servidor:DROVANTE\nwait=45\n");
#if defined(_WIN32)
  WriteFile(folder.File("MigrarMedicos/migrar-medicos.ini"), "[database]\r\nuser=RECEPCAO\r\n");
  const ScopedVariable user("APPDATA", folder.Path().c_str());
#else
  WriteFile(folder.File("migrar-medicos/migrar-medicos.conf"), "[database]\nuser=RECEPCAO\n");
  const ScopedVariable user("XDG_CONFIG_HOME", folder.Path().c_str());
#endif
  const ScopedVariable machine("MIGRAR_SYSTEM_SETTINGS", folder.File("maquina.conf").c_str());
  EXPECT_EQ(Shown(platform::ReadDatabaseSettings()), "name=servidor:DROVANTE user=RECEPCAO wait=45 trusted=no");
}

}  // namespace
