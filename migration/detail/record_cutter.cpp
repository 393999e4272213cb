#include "migration/detail/record_cutter.h"

#include <algorithm>
#include <cstring>

#include "migration/detail/byte_search.h"

namespace migration::detail {

namespace {

constexpr char Tab = '\t';

}  // namespace

void RecordCutter::Start() {
  for (Field& field : fields_) {
    field.bytes = {};
    field.kept = false;
  }
  step_ = InCrm;
}

void RecordCutter::Add(std::string_view bytes) {
  while (!bytes.empty() && step_ != Done) {
    if (step_ == AtSkippedByte) {
      // The council's export puts one byte between the first TAB and the name.
      bytes.remove_prefix(1);
      step_ = InName;
      continue;
    }
    const std::size_t tab = FindFirstOf(bytes, Tab, Tab, Tab);
    Extend(FieldOf(step_), {bytes.data(), tab});
    if (tab == bytes.size()) return;
    bytes.remove_prefix(tab + 1);
    step_ = static_cast<Step>(step_ + 1);
  }
}

void RecordCutter::Extend(Field& field, std::string_view bytes) {
  const std::string_view taken(bytes.data(), std::min(bytes.size(), FieldLimit - field.bytes.size()));
  if (taken.empty()) return;
  if (!field.kept && field.bytes.empty()) {
    field.bytes = taken;
    return;
  }
  if (!field.kept) KeepField(field);
  std::memcpy(field.copy.data() + field.bytes.size(), taken.data(), taken.size());
  field.bytes = {field.copy.data(), field.bytes.size() + taken.size()};
}

void RecordCutter::KeepField(Field& field) {
  if (!field.bytes.empty()) std::memcpy(field.copy.data(), field.bytes.data(), field.bytes.size());
  field.bytes = {field.copy.data(), field.bytes.size()};
  field.kept = true;
}

void RecordCutter::Keep() {
  for (Field& field : fields_) {
    if (!field.kept) KeepField(field);
  }
}

}  // namespace migration::detail
