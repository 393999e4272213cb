#include "database/detail/table_rows.h"

#include <algorithm>
#include <functional>

namespace database::detail {

static_assert(schema::ValueLimit <= 255, "a value's size is kept in one byte");

std::string_view WithoutPadding(std::string_view value) {
  const std::size_t end = value.find_last_not_of(' ');
  return value.substr(0, end == std::string_view::npos ? 0 : end + 1);
}

void TableRows::Add(const Key& key, std::optional<std::string_view> crm, std::optional<std::string_view> name) {
  const std::string_view crmValue = crm ? WithoutPadding(*crm) : std::string_view();
  const std::string_view nameValue = name ? WithoutPadding(*name) : std::string_view();
  Row row{key,
          static_cast<std::uint32_t>(values_.size()),
          static_cast<std::uint8_t>(crmValue.size()),
          static_cast<std::uint8_t>(nameValue.size()),
          crm.has_value(),
          name.has_value()};
  values_.append(crmValue);
  values_.append(nameValue);
  rows_.push_back(row);
}

std::size_t TableRows::BucketOf(std::string_view crm, std::string_view name) const {
  const std::size_t hash = std::hash<std::string_view>{}(crm)*31 + std::hash<std::string_view>{}(name);
  // The mask works as a remainder only because Index makes the bucket count a power of two.
  return hash & (buckets_.size() - 1);
}

void TableRows::Index() {
  std::size_t buckets = 16;
  while (buckets < 2 * rows_.size()) buckets *= 2;
  buckets_.assign(buckets, None);
  // Rows go in at the head of their bucket in reverse order, so that the first read is
  // the first taken.
  for (std::size_t i = rows_.size(); i-- > 0;) {
    Row& row = rows_[i];
    if (!row.hasCrm || !row.hasName) continue;
    RowIndex& head = buckets_[BucketOf(Crm(row), Name(row))];
    row.next = head;
    head = static_cast<RowIndex>(i);
  }
  values_.shrink_to_fit();
}

bool TableRows::Claim(schema::DoctorRow doctor) {
  if (buckets_.empty()) return false;
  const std::string_view crm = WithoutPadding(doctor.crm), name = WithoutPadding(doctor.name);
  for (RowIndex i = buckets_[BucketOf(crm, name)]; i != None; i = rows_[i].next) {
    Row& row = rows_[i];
    if (row.taken || Crm(row) != crm || Name(row) != name) continue;
    Take(i);
    row.claimed = true;
    return true;
  }
  return false;
}

std::size_t TableRows::Counted(schema::DoctorRow doctor, bool claimedOnly) const {
  if (buckets_.empty()) return 0;
  const std::string_view crm = WithoutPadding(doctor.crm), name = WithoutPadding(doctor.name);
  std::size_t count = 0;
  for (RowIndex i = buckets_[BucketOf(crm, name)]; i != None; i = rows_[i].next) {
    const Row& row = rows_[i];
    if (Crm(row) == crm && Name(row) == name && (!claimedOnly || row.claimed)) ++count;
  }
  return count;
}

void TableRows::Take(RowIndex row) {
  rows_[row].taken = true;
  ++taken_;
}

TableRows::LeftOver TableRows::RowsLeftOver() {
  std::vector<RowIndex> withCrm;
  ForEachLeftOver([&](RowIndex i) {
    if (rows_[i].hasCrm) withCrm.push_back(i);
  });
  // Sorted by register number, the table's order kept within each.
  std::stable_sort(withCrm.begin(), withCrm.end(),
                   [this](RowIndex a, RowIndex b) { return Crm(rows_[a]) < Crm(rows_[b]); });
  LeftOver leftOver;
  for (const RowIndex i : withCrm) {
    if (leftOver.runs_.empty() || leftOver.runs_.back().crm != Crm(rows_[i]))
      leftOver.runs_.push_back({Crm(rows_[i]), {}});
    leftOver.runs_.back().rows.push_back(i);
  }
  return leftOver;
}

std::optional<TableRows::RowIndex> TableRows::LeftOver::Next(std::string_view crm) {
  crm = WithoutPadding(crm);
  const auto run =
      std::lower_bound(runs_.begin(), runs_.end(), crm, [](const Run& r, std::string_view c) { return r.crm < c; });
  if (run == runs_.end() || run->crm != crm || run->given == run->rows.size()) return std::nullopt;
  return run->rows[run->given++];
}

}  // namespace database::detail
