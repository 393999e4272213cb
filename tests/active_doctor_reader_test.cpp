/*
 * Checks how active doctors are picked out of a register's tab-separated lines and handed over in
 * batches. A test writes its register to a temporary folder, opens it with a RegisterFileReader
 * and gives that to an ActiveDoctorReader, whose Next is called until it returns null; the failure
 * test uses a missing standard input instead. The file reader is declared before the doctor
 * reader, so it is destroyed after it.
 */
#include "active_doctor_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "file_error.h"
#include "test_support.h"

namespace migration {
namespace {

using testing_support::TempFolder;
using testing_support::WriteFile;

using Doctors = std::vector<std::pair<std::string, std::string>>;

class ActiveDoctorReaderTest : public ::testing::Test {
 protected:
  // Every active doctor of `content`, batch after batch, with the number of batches.
  Doctors ReadAll(const std::string& content, std::size_t* batches = nullptr) {
    WriteFile(path, content);
    RegisterFileReader registerFile;
    registerFile.Open(path);
    ActiveDoctorReader reader(registerFile);
    Doctors doctors;
    std::size_t count = 0;
    while (const ActiveDoctorBatch* batch = reader.Next()) {
      ++count;
      // The fields are copied into strings here, so the result stays valid once the batch and the
      // reader are gone.
      for (std::size_t i = 0; i < batch->Size(); ++i) doctors.emplace_back((*batch)[i].Crm, (*batch)[i].Name);
    }
    if (batches != nullptr) *batches = count;
    return doctors;
  }

  TempFolder folder;
  // Members are initialised in the order they are declared, so folder must stay above path.
  const std::string path = folder.File("MEDICOS.TXT");
};

TEST_F(ActiveDoctorReaderTest, KeepsOnlyActiveDoctorsWithTheirFieldsAsWritten) {
  // The explicit length 3 keeps the NUL in the third CRM, and "\x01" is a literal of its own
  // because the C after it would be read as another hex digit.
  const std::string content = std::string("1\txANA\tATIVO\tBH\r\n") + "2\txBIA\tINATIVO\tBH\r\n" +
                              std::string("3\0\t", 3) + "\x01" "C'ARLA \tATIVO\r\n" + "\tx\tATIVO\n" + "4\txDORA\tATIVOS\r\n";
  // The first byte of the second field is dropped whatever it is, x or \x01. INATIVO and ATIVOS do
  // not match, while a line with an empty CRM and name still counts.
  const Doctors expected = {{"1", "ANA"}, {std::string("3\0", 2), "C'ARLA "}, {"", ""}};
  EXPECT_EQ(ReadAll(content), expected);
}

TEST_F(ActiveDoctorReaderTest, HandsOverALongRegisterInOrderAcrossManyBatches) {
  std::string content;
  Doctors expected;
  for (int i = 0; i < 30'000; ++i) {
    const std::string crm = std::to_string(100'000 + i);
    // Every third doctor is inactive, so 20,000 of the 30,000 are expected.
    const bool active = i % 3 != 0;
    content += crm + "\txNOME " + crm + "\t" + (active ? "ATIVO" : "FALECIDO") + "\tMG\r\n";
    if (active) expected.emplace_back(crm, "NOME " + crm);
  }
  std::size_t batches = 0;
  EXPECT_EQ(ReadAll(content, &batches), expected);
  EXPECT_GT(batches, 4u);  // more batches than the reader holds at once
}

TEST_F(ActiveDoctorReaderTest, EachFieldKeepsItsFirstTwoHundredBytes) {
  const std::string crm(300, 'C'), name(500, 'N');
  EXPECT_EQ(ReadAll(crm + "\tx" + name + "\tATIVO\r\n"), (Doctors{{crm.substr(0, 200), name.substr(0, 200)}}));
}

TEST_F(ActiveDoctorReaderTest, MarksTheDoctorsWhoseBytesNeedCareInTheScript) {
  using namespace std::string_literals;
  // The s suffix keeps the bytes after an embedded NUL, which a plain literal would lose when made
  // a string.
  const std::string content = "1\txANA\tATIVO\r\n"s + "1'2\txANA\tATIVO\r\n"s + "1\0\txANA\tATIVO\r\n"s +
                              "1\txA\0NA\tATIVO\r\n"s + "1\txD'AVILA\tATIVO\r\n"s;
  WriteFile(path, content);
  RegisterFileReader registerFile;
  registerFile.Open(path);
  ActiveDoctorReader reader(registerFile);
  std::vector<bool> marks;
  while (const ActiveDoctorBatch* batch = reader.Next()) {
    for (std::size_t i = 0; i < batch->Size(); ++i) marks.push_back((*batch)[i].QuoteOrNul);
  }
  // A quote in the name does not count: formatting turns it into a grave accent.
  EXPECT_EQ(marks, (std::vector<bool>{false, true, true, true, false}));
}

TEST_F(ActiveDoctorReaderTest, AnEmptyRegisterHasNoDoctors) { EXPECT_TRUE(ReadAll("").empty()); }

TEST_F(ActiveDoctorReaderTest, StoppingBeforeTheEndLeavesNoThreadBehind) {
  std::string content;
  for (int i = 0; i < 100'000; ++i) content += std::to_string(i) + "\txANA SOUZA\tATIVO\tBH\r\n";
  WriteFile(path, content);
  RegisterFileReader registerFile;
  registerFile.Open(path);
  {
    ActiveDoctorReader reader(registerFile);
    // One batch is taken from 100,000 lines, then the reader is destroyed with the rest unread.
    ASSERT_NE(reader.Next(), nullptr);
  }  // the reading thread is waiting for room here; going must stop it, not hang
  SUCCEED();
}

// On Linux the reading thread meets the failure at its first read; on Windows opening
// the missing standard input fails already.
TEST_F(ActiveDoctorReaderTest, AFailureOfTheRegisterReachesTheCaller) {
  testing_support::WithoutStandardInput([] {
    try {
      RegisterFileReader registerFile;
      // Open is inside the try as well, so a failure thrown here or by Next meets the same check.
      registerFile.Open("");
      ActiveDoctorReader reader(registerFile);
      while (reader.Next() != nullptr) {
      }
      FAIL() << "read a missing standard input";
    } catch (const platform::FileError& failure) {
      EXPECT_EQ(failure.Code(), 6);
    }
  });
}

}  // namespace
}  // namespace migration
