#pragma once

#include <array>
#include <cstddef>
#include <initializer_list>
#include <string_view>

// The row the tool writes, defined once: the table of the clinic's DROVANTE database that
// holds the doctors, its three columns, the speciality every row gets, the longest value
// a row carries, and how the table is emptied. The load script's lines and the database
// load both read it.
namespace schema {

inline constexpr std::string_view Table = "MEDICOS";
inline constexpr std::string_view CrmColumn = "CRM";
inline constexpr std::string_view NameColumn = "NOME";
inline constexpr std::string_view SpecialityColumn = "ESPECIALIDADE";
// The columns in the order a row's values are given.
inline constexpr std::string_view Columns = "CRM, NOME, ESPECIALIDADE";
// Every row's speciality.
inline constexpr std::string_view Speciality = "Medicina";
// The most bytes a row's register number or name holds: the register's field limit.
inline constexpr std::size_t ValueLimit = 200;

// A doctor as a row of MEDICOS carries them: the register number (CRM) and the name
// (NOME), Windows-1252 bytes of at most ValueLimit each. The speciality is every new
// row's own (Speciality) and, once the row exists, the clinic's.
struct DoctorRow {
  std::string_view crm;
  std::string_view name;
  bool operator==(const DoctorRow&) const = default;
};

// Text joined from pieces when the program is compiled, so that a statement is written
// from the names above and still costs nothing to use.
template <std::size_t Capacity>
struct JoinedText {
  std::array<char, Capacity> bytes{};
  std::size_t size = 0;
  constexpr JoinedText(std::initializer_list<std::string_view> pieces) {
    for (const std::string_view piece : pieces)
      for (const char byte : piece) bytes[size++] = byte;
  }
  constexpr std::string_view View() const { return {bytes.data(), size}; }
};

// What begins every row's insert, up to its first value: "Insert into MEDICOS (CRM, NOME,
// ESPECIALIDADE) values (".
inline constexpr JoinedText<64> InsertStart{"Insert into ", Table, " (", Columns, ") values ("};
// The statement that empties the table: "Delete from MEDICOS".
inline constexpr JoinedText<32> EmptyTable{"Delete from ", Table};

static_assert(Columns == "CRM, NOME, ESPECIALIDADE");

}  // namespace schema
