#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "database/medicos_load.h"

namespace loading {

// What one load changed in MEDICOS, doctor by doctor, in the order the load told it:
// doctors added, rows renamed (the old name and the new), rows removed, and rows of
// doctors who left the register that stay for their records. Values in Windows-1252. Kept
// in memory, about 16 bytes a change and its values, for the list of the changes, the
// load's record and a preview to be compared with the load that follows it.
class ChangeSet : public database::ChangeObserver {
 public:
  enum class Kind : char { Added = '+', Renamed = '~', Removed = '-', Kept = '=' };
  struct Change {
    Kind kind;
    std::string_view crm;
    std::string_view name;     // the name the row carries after the load
    std::string_view oldName;  // renamed: the name it carried before; empty otherwise
  };

  void Added(schema::DoctorRow doctor) override { Note(Kind::Added, doctor.crm, doctor.name, {}); }
  void Renamed(schema::DoctorRow before, std::string_view newName) override {
    Note(Kind::Renamed, before.crm, newName, before.name);
  }
  void Removed(schema::DoctorRow doctor) override { Note(Kind::Removed, doctor.crm, doctor.name, {}); }
  void Kept(schema::DoctorRow doctor) override { Note(Kind::Kept, doctor.crm, doctor.name, {}); }

  std::size_t Size() const { return entries_.size(); }
  Change operator[](std::size_t index) const;
  // The changes of one kind, in order.
  template <typename Visit>
  void ForEach(Kind kind, Visit visit) const {
    for (std::size_t i = 0; i < entries_.size(); ++i)
      if (entries_[i].kind == kind) visit((*this)[i]);
  }
  // Whether a load changed anything (a row kept for its records changes nothing).
  bool ChangesTheTable() const;
  bool operator==(const ChangeSet& other) const;

 private:
  void Note(Kind kind, std::string_view crm, std::string_view name, std::string_view oldName);

  struct Entry {
    Kind kind;
    std::uint8_t crmSize;
    std::uint8_t nameSize;
    std::uint8_t oldNameSize;
    std::uint32_t values;  // where its values begin in values_
  };
  std::vector<Entry> entries_;
  std::string values_;
};

}  // namespace loading
