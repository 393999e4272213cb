/*
 * Sets and clears HOME around calls to ExpandHomeFolder: a leading tilde gives way to the home
 * folder, while a tilde further on and a Windows path stay as written.
 */
#include "platform/home_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace platform {
namespace {

#if !defined(_WIN32)
TEST(ExpandHomeFolderTest, ReplacesALeadingTilde) {
  const char* saved = std::getenv("HOME");
  // Copied, because setenv may invalidate the pointer that getenv returned.
  const std::string savedHome = saved ? saved : "";
  setenv("HOME", "/home/clinica/", 1);
  EXPECT_EQ(ExpandHomeFolder("~/Drovante/MedicosAtivos.sql"), "/home/clinica/Drovante/MedicosAtivos.sql");
  EXPECT_EQ(ExpandHomeFolder("/srv/~/x.sql"), "/srv/~/x.sql");
  EXPECT_EQ(ExpandHomeFolder("C:\\Drovante\\MedicosAtivos.sql"), "C:\\Drovante\\MedicosAtivos.sql");
  unsetenv("HOME");
  EXPECT_NE(ExpandHomeFolder("~/x.sql").rfind("/x.sql"), std::string::npos);
  EXPECT_EQ(ExpandHomeFolder("~/x.sql").front(), '/');
  if (saved) setenv("HOME", savedHome.c_str(), 1);
}

#endif  // !defined(_WIN32)

}  // namespace
}  // namespace platform
