#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "schema/medicos_row.h"

// The rows MEDICOS held when a reload began, kept as matching them with the register
// needs: each row's own identity in the transaction (RDB$DB_KEY), its register number
// and name as Firebird compares them (without the blanks that pad a CHAR column), and
// whether a doctor of the register has taken it. Memory grows with the table: about 20
// bytes a row and its two values.
namespace database::detail {

class TableRows {
 public:
  using Key = std::array<char, 8>;
  using RowIndex = std::uint32_t;

  // A row as read: its key, and its register number and name where the table's values
  // can be given in Windows-1252 in at most 200 bytes (nothing otherwise).
  void Add(const Key& key, std::optional<std::string_view> crm, std::optional<std::string_view> name);
  // Readies the rows for Claim, once every row is in.
  void Index();

  // Takes a row holding exactly this doctor's register number and name that no doctor
  // has taken yet; false when none is left. A multiset: the register repeats doctors.
  bool Claim(schema::DoctorRow doctor);
  // The rows holding exactly these values: all of them, or those a doctor claimed.
  std::size_t Holding(schema::DoctorRow doctor) const { return Counted(doctor, false); }
  std::size_t ClaimedHolding(schema::DoctorRow doctor) const { return Counted(doctor, true); }
  // Rows that no doctor took, by register number, in the table's order: for pairing the
  // doctors left over within one register number (a renamed doctor keeps their row).
  class LeftOver;
  LeftOver RowsLeftOver();

  std::size_t Size() const { return rows_.size(); }
  std::size_t Taken() const { return taken_; }
  const Key& KeyOf(RowIndex row) const { return rows_[row].key; }
  // The row's values as read, empty where the table could not give one.
  schema::DoctorRow DoctorOf(RowIndex row) const { return {Crm(rows_[row]), Name(rows_[row])}; }

  // Calls `visit(index)` for every row no doctor took, in the order read.
  template <typename Visit>
  void ForEachLeftOver(Visit visit) const {
    for (std::size_t i = 0; i < rows_.size(); ++i) {
      if (!rows_[i].taken) visit(static_cast<RowIndex>(i));
    }
  }
  // Takes a row for a doctor of the same register number and another name.
  void Take(RowIndex row);

 private:
  std::size_t Counted(schema::DoctorRow doctor, bool claimedOnly) const;
  static constexpr RowIndex None = ~RowIndex{0};
  struct Row {
    Key key;
    std::uint32_t values;  // where its values begin in values_
    std::uint8_t crmSize;
    std::uint8_t nameSize;
    bool hasCrm;
    bool hasName;
    bool taken = false;
    bool claimed = false;  // taken by a doctor of the same values
    RowIndex next = None;  // the next row in the same bucket
  };

  std::string_view Crm(const Row& row) const { return {values_.data() + row.values, row.crmSize}; }
  std::string_view Name(const Row& row) const { return {values_.data() + row.values + row.crmSize, row.nameSize}; }
  std::size_t BucketOf(std::string_view crm, std::string_view name) const;

  std::vector<Row> rows_;
  std::string values_;
  std::vector<RowIndex> buckets_;
  std::size_t taken_ = 0;
};

// The rows left over with a register number, in the table's order, each register
// number's rows given out one at a time.
class TableRows::LeftOver {
 public:
  // The next row left over with `crm` (compared as Firebird compares it), or nothing.
  std::optional<RowIndex> Next(std::string_view crm);

 private:
  friend class TableRows;
  struct Run {
    std::string_view crm;
    std::vector<RowIndex> rows;
    std::size_t given = 0;
  };
  std::vector<Run> runs_;  // one a register number, sorted by it
};

// A value as Firebird compares it: the blanks at its end do not count.
std::string_view WithoutPadding(std::string_view value);

}  // namespace database::detail
