// The title of the program's message boxes, formed from its executable's name.
#include "window/application_title.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>

namespace window {
namespace {

std::string LowerCase(std::string text) {
  // The lambda takes an unsigned char because tolower is undefined for negative values, which
  // accented bytes can be where char is signed.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

TEST(ApplicationTitleTest, IsTheExecutablesNameWithoutFolderOrExtensionCapitalisedOnce) {
  struct Case {
    std::string path, title;
  };
  // Both slash kinds end a folder, and the name is cut at its first dot: Migrar.Medicos.exe gives
  // Migrar. An empty path gives an empty title.
  const Case cases[] = {
      {"C:\\Drovante\\MigrarMedicos.exe", "Migrarmedicos"},
      {"/usr/bin/MigrarMedicos", "Migrarmedicos"},
      {"MigrarMedicos.exe", "Migrarmedicos"},
      {"C:\\Program Files\\Migrar.Medicos.exe", "Migrar"},
      {"x", "x"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(ApplicationTitle(c.path, LowerCase), c.title) << c.path;
}

}  // namespace
}  // namespace window
