/*
 * Keeps the rows in one vector and their text in one string, with a hash table of row numbers over
 * them. The order is Add for each row, then Index, then Claim; before Index, Claim finds nothing.
 */
#include "database/detail/table_rows.h"

#include <functional>

#include "schema/medicos_row.h"

namespace database::detail {

static_assert(schema::ValueLimit <= 255, "a value's size is kept in one byte");

void TableRows::Add(const Key& key, std::string_view crm, std::string_view name, bool doctor) {
  // A row keeps an offset, not a pointer, since values_ moves as it grows. After a first row with
  // "123" and "ANA", the second starts at 6.
  Row row{key, static_cast<std::uint32_t>(values_.size()), static_cast<std::uint8_t>(crm.size()),
          static_cast<std::uint8_t>(name.size()), doctor};
  values_.append(crm);
  values_.append(name);
  rows_.push_back(row);
}

std::size_t TableRows::BucketOf(std::string_view crm, std::string_view name) const {
  const std::size_t hash = std::hash<std::string_view>{}(crm)*31 + std::hash<std::string_view>{}(name);
  // The mask works as a remainder only because Index makes the bucket count a power of two.
  return hash & (buckets_.size() - 1);
}

void TableRows::Index() {
  // At least two buckets a row: 100 rows take 256.
  std::size_t buckets = 16;
  while (buckets < 2 * rows_.size()) buckets *= 2;
  buckets_.assign(buckets, None);
  // Rows go in at the head of their bucket in reverse order, so that the first read is
  // the first claimed.
  for (std::size_t i = rows_.size(); i-- > 0;) {
    Row& row = rows_[i];
    if (!row.doctor) continue;
    std::uint32_t& head = buckets_[BucketOf(Crm(row), Name(row))];
    row.next = head;
    head = static_cast<std::uint32_t>(i);
  }
  values_.shrink_to_fit();
}

bool TableRows::Claim(std::string_view crm, std::string_view name) {
  if (buckets_.empty()) return false;
  for (std::uint32_t i = buckets_[BucketOf(crm, name)]; i != None; i = rows_[i].next) {
    Row& row = rows_[i];
    // Claimed rows stay in the chain and are skipped, so two equal rows satisfy two claims and a
    // third gets false.
    if (row.claimed || Crm(row) != crm || Name(row) != name) continue;
    row.claimed = true;
    ++claimed_;
    return true;
  }
  return false;
}

}  // namespace database::detail
