/*
 * Expands a leading "~/" in a path, leaving the path unchanged when no home folder is found.
 */
#include "platform/home_folder.h"

#include <cstdlib>

#if !defined(_WIN32)
#include <pwd.h>
#include <unistd.h>
#endif

namespace platform {

namespace {

std::string HomeFolder() {
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') return home;
#if !defined(_WIN32)
  if (const passwd* entry = getpwuid(getuid()); entry != nullptr && entry->pw_dir != nullptr) {
    return entry->pw_dir;
  }
#endif
  return {};
}

}  // namespace

std::string ExpandHomeFolder(const std::string& path) {
  // A bare "~" or "~name/x" also comes back as given.
  if (path.rfind("~/", 0) != 0) return path;
  std::string home = HomeFolder();
  if (home.empty()) return path;
  // The path keeps its own slash, so "/home/a/" and "~/x" give "/home/a/x", and "/" gives "/x".
  if (home.back() == '/') home.pop_back();
  return home + path.substr(1);
}

}  // namespace platform
