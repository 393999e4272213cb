#include "migration/detail/record_cutter.h"

#include <algorithm>
#include <cstring>

#include "migration/detail/byte_search.h"

namespace migration::detail {

namespace {

constexpr char Tab = '\t';

}  // namespace

void RecordCutter::Start() {
  for (Field& field : fields_) field.bytes = {};
  step_ = InCrm;
}

void RecordCutter::Add(std::string_view bytes) {
  Step step = step_;  // kept in a register while the bytes are cut
  while (!bytes.empty() && step != Done) {
    if (step == AtSkippedByte) {
      // The council's export puts one byte between the first TAB and the name.
      bytes.remove_prefix(1);
      step = InName;
      continue;
    }
    const std::size_t tab = FindFirstOf(bytes, Tab, Tab, Tab);
    Extend(FieldOf(step), {bytes.data(), tab});
    if (tab == bytes.size()) break;
    bytes.remove_prefix(tab + 1);
    step = static_cast<Step>(step + 1);
  }
  step_ = step;
}

void RecordCutter::Extend(Field& field, std::string_view bytes) {
  const std::string_view taken(bytes.data(), std::min(bytes.size(), FieldLimit - field.bytes.size()));
  // An empty field views the bytes where they lie, until Keep.
  if (field.bytes.empty()) {
    field.bytes = taken;
    return;
  }
  if (taken.empty()) return;
  KeepField(field);
  std::memcpy(field.copy.data() + field.bytes.size(), taken.data(), taken.size());
  field.bytes = {field.copy.data(), field.bytes.size() + taken.size()};
}

// A field is kept when its bytes are its own copy; an empty one has nothing to keep.
void RecordCutter::KeepField(Field& field) {
  if (field.bytes.empty() || field.bytes.data() == field.copy.data()) return;
  std::memcpy(field.copy.data(), field.bytes.data(), field.bytes.size());
  field.bytes = {field.copy.data(), field.bytes.size()};
}

void RecordCutter::Keep() {
  for (Field& field : fields_) KeepField(field);
}

}  // namespace migration::detail
