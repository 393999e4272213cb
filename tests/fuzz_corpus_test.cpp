// Replays every input the fuzzers keep, so that what once broke a rule stays fixed.
#include <gtest/gtest.h>

#include <filesystem>

#include "fuzz/invariants.h"
#include "tests/support/test_support.h"

namespace {

std::vector<std::filesystem::path> CorpusFiles(const char* target) {
  std::vector<std::filesystem::path> files;
  for (const auto& entry :
       std::filesystem::directory_iterator(std::string(MIGRAR_TEST_DATA) + "/fuzz-corpus/" + target)) {
    if (entry.is_regular_file()) files.push_back(entry.path());
  }
  return files;
}

#if !defined(_WIN32)
TEST(FuzzCorpusTest, RegisterRunRulesHoldForEveryKeptInput) {
  // register_run-replayed holds inputs too slow to seed the fuzzer with (a register of
  // hundreds of kilobytes, which fills the script's buffer): they are replayed here only.
  auto files = CorpusFiles("register_run");
  const auto replayed = CorpusFiles("register_run-replayed");
  files.insert(files.end(), replayed.begin(), replayed.end());
  ASSERT_FALSE(files.empty());
  for (const auto& file : files) {
    EXPECT_EQ(fuzzing::CheckRegisterRun(testing_support::ReadFile(file.string())), "") << file;
  }
}
#endif

TEST(FuzzCorpusTest, ZipReaderRulesHoldForEveryKeptInput) {
  const auto files = CorpusFiles("zip_reader");
  ASSERT_FALSE(files.empty());
  for (const auto& file : files) {
    EXPECT_EQ(fuzzing::CheckZipReading(testing_support::ReadFile(file.string())), "") << file;
  }
}

TEST(FuzzCorpusTest, NameRulesHoldForEveryKeptInput) {
  const auto files = CorpusFiles("name_normalisation");
  ASSERT_FALSE(files.empty());
  for (const auto& file : files) {
    EXPECT_EQ(fuzzing::CheckNameNormalisation(testing_support::ReadFile(file.string())), "") << file;
  }
}

}  // namespace
