/*
 * Writes each doctor a load adds or removes to one output file, field by field, with the bytes
 * unconverted.
 */
#include "cli/change_list.h"

namespace cli {

ChangeList::ChangeList(const std::string& path) { file_.Create(path); }

void ChangeList::Line(char sign, std::string_view crm, std::string_view name) {
  // The length is given because a lone char has no closing NUL.
  file_.Write(std::string_view(&sign, 1));
  file_.Write("\t");
  file_.Write(crm);
  file_.Write("\t");
  file_.Write(name);
  file_.Write("\r\n");
}

}  // namespace cli
