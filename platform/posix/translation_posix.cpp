#include "platform/translation.h"

#include <libintl.h>
#include <unistd.h>

#include <climits>
#include <clocale>
#include <string>

namespace platform {

namespace {

const char* inUse = nullptr;

// The folder of catalogues beside the program: /usr/share/locale for /usr/bin, the
// build's share/locale for the build's programs.
std::string CatalogueFolder() {
  char program[PATH_MAX];
  const ssize_t length = ::readlink("/proc/self/exe", program, sizeof program - 1);
  if (length <= 0) return "/usr/share/locale";
  std::string path(program, static_cast<std::size_t>(length));
  path.resize(path.find_last_of('/'));
  path.resize(path.find_last_of('/') + 1);
  return path + "share/locale";
}

}  // namespace

void UseTheUsersLanguage(const char* domain) {
  std::setlocale(LC_ALL, "");
  // Numbers and the like stay as the program writes them; only the texts change.
  std::setlocale(LC_NUMERIC, "C");
  ::bindtextdomain(domain, CatalogueFolder().c_str());
  ::bind_textdomain_codeset(domain, "UTF-8");
  inUse = domain;
}

const char* Translated(const char* english) { return inUse != nullptr ? ::dgettext(inUse, english) : english; }

}  // namespace platform
