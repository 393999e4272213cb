#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The rows MEDICOS held when a reload began, kept as matching them with the register
// needs: each row's own identity in the transaction (RDB$DB_KEY), its register number
// and name, whether it could be a doctor's row of the register at all, and whether a
// doctor of the register has claimed it. Memory grows with the table: about 20 bytes a
// row and its two values.
namespace database::detail {

class TableRows {
 public:
  using Key = std::array<char, 8>;

  // A row as read: its key, and its register number and name where the table's values
  // can be given in Windows-1252 in at most 200 bytes (else empty). `doctor`: whether a
  // doctor of the register could have made it (both values given and the speciality is
  // the one every row gets).
  void Add(const Key& key, std::string_view crm, std::string_view name, bool doctor);
  // Readies the rows for Claim, once every row is in.
  void Index();

  // Claims a row with exactly these values that no doctor has claimed yet; false when
  // none is left. Rows are matched by their values, never by the register number alone.
  bool Claim(std::string_view crm, std::string_view name);

  std::size_t Size() const { return rows_.size(); }
  std::size_t Claimed() const { return claimed_; }

  // Calls `visit(key, crm, name)` for every row no doctor claimed, in the order read.
  template <typename Visit>
  void ForEachUnclaimed(Visit visit) const {
    for (const Row& row : rows_) {
      if (!row.claimed) visit(row.key, Crm(row), Name(row));
    }
  }

 private:
  static constexpr std::uint32_t None = ~std::uint32_t{0};
  struct Row {
    Key key;
    std::uint32_t values;  // where its values begin in values_
    std::uint8_t crmSize;
    std::uint8_t nameSize;
    bool doctor;
    bool claimed = false;
    std::uint32_t next = None;  // the next row in the same bucket
  };

  std::string_view Crm(const Row& row) const { return {values_.data() + row.values, row.crmSize}; }
  std::string_view Name(const Row& row) const { return {values_.data() + row.values + row.crmSize, row.nameSize}; }
  std::size_t BucketOf(std::string_view crm, std::string_view name) const;

  std::vector<Row> rows_;
  std::string values_;
  std::vector<std::uint32_t> buckets_;
  std::size_t claimed_ = 0;
};

}  // namespace database::detail
