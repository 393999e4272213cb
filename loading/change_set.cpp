#include "loading/change_set.h"

#include <algorithm>

namespace loading {

static_assert(schema::ValueLimit <= 255, "a value's size is kept in one byte");

void ChangeSet::Note(Kind kind, std::string_view crm, std::string_view name, std::string_view oldName) {
  entries_.push_back({kind, static_cast<std::uint8_t>(crm.size()), static_cast<std::uint8_t>(name.size()),
                      static_cast<std::uint8_t>(oldName.size()), static_cast<std::uint32_t>(values_.size())});
  values_.append(crm);
  values_.append(name);
  values_.append(oldName);
}

ChangeSet::Change ChangeSet::operator[](std::size_t index) const {
  const Entry& e = entries_[index];
  const std::string_view values(values_.data() + e.values, std::size_t{e.crmSize} + e.nameSize + e.oldNameSize);
  return {e.kind, values.substr(0, e.crmSize), values.substr(e.crmSize, e.nameSize),
          values.substr(std::size_t{e.crmSize} + e.nameSize)};
}

bool ChangeSet::ChangesTheTable() const {
  return std::any_of(entries_.begin(), entries_.end(), [](const Entry& e) { return e.kind != Kind::Kept; });
}

bool ChangeSet::operator==(const ChangeSet& other) const {
  if (entries_.size() != other.entries_.size() || values_ != other.values_) return false;
  return std::equal(entries_.begin(), entries_.end(), other.entries_.begin(), [](const Entry& a, const Entry& b) {
    return a.kind == b.kind && a.crmSize == b.crmSize && a.nameSize == b.nameSize && a.oldNameSize == b.oldNameSize;
  });
}

}  // namespace loading
