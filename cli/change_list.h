#pragma once

#include <string>
#include <string_view>

#include "database/medicos_load.h"
#include "platform/text_file.h"

namespace cli {

// The list of what a load changed, for the clinic's records: one line a doctor, the sign
// (+ added, - removed), the register number and the name, separated by TABs and ended by
// CR LF, in Windows-1252, as the council's register is written. The file is taken when
// the list is made and replaced whole when the load went in; a load that did not go in
// leaves it as it was.
class ChangeList : public database::ChangeObserver {
 public:
  explicit ChangeList(const std::string& path);

  void Added(std::string_view crm, std::string_view name) override { Line('+', crm, name); }
  void Removed(std::string_view crm, std::string_view name) override { Line('-', crm, name); }
  // Puts the list in place, once the load is in.
  void Close() { file_.Close(); }

 private:
  void Line(char sign, std::string_view crm, std::string_view name);

  platform::OutputTextFile file_;
};

}  // namespace cli
