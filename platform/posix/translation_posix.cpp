#include "platform/translation.h"

#include <langinfo.h>
#include <libintl.h>
#include <unistd.h>

#include <climits>
#include <clocale>
#include <cstring>
#include <string>

namespace platform {

namespace {

const char* inUse = nullptr;

// The folder of catalogues beside the program: /usr/share/locale for /usr/bin, the
// build's share/locale for the build's programs (one folder up for the command line's,
// two for the window's, which the build keeps in a folder of its face).
std::string CatalogueFolder() {
  char program[PATH_MAX];
  const ssize_t length = ::readlink("/proc/self/exe", program, sizeof program - 1);
  if (length <= 0) return "/usr/share/locale";
  std::string folder(program, static_cast<std::size_t>(length));
  for (int up = 0; up < 2; ++up) {
    folder.resize(folder.find_last_of('/'));
    const std::string catalogues = folder.substr(0, folder.find_last_of('/') + 1) + "share/locale";
    if (::access(catalogues.c_str(), F_OK) == 0) return catalogues;
  }
  return "/usr/share/locale";
}

}  // namespace

void UseTheUsersLanguage(const char* domain) {
  std::setlocale(LC_ALL, "");
  // File names are UTF-8 here, and a library that converts them (Firebird's client, a
  // path with accents) converts through the locale's characters: a locale of ASCII alone
  // (C, POSIX, cron's) gets UTF-8's.
  if (std::strcmp(::nl_langinfo(CODESET), "ANSI_X3.4-1968") == 0) std::setlocale(LC_CTYPE, "C.UTF-8");
  // Numbers and the like stay as the program writes them; only the texts change.
  std::setlocale(LC_NUMERIC, "C");
  ::bindtextdomain(domain, CatalogueFolder().c_str());
  ::bind_textdomain_codeset(domain, "UTF-8");
  inUse = domain;
}

const char* Translated(const char* english) { return inUse != nullptr ? ::dgettext(inUse, english) : english; }

}  // namespace platform
