#include "loading/reconcile_script.h"

#include <map>
#include <set>
#include <utility>

#include "schema/medicos_row.h"

namespace loading {

namespace {

// A value as an SQL string literal: its quotes written twice.
std::string Literal(std::string_view value) {
  std::string literal = "'";
  for (const char c : value) {
    literal += c;
    if (c == '\'') literal += '\'';
  }
  return literal + "'";
}

std::string Matching(schema::DoctorRow doctor) {
  return std::string(schema::CrmColumn) + " = " + Literal(doctor.crm) + " and " + std::string(schema::NameColumn) +
         " = " + Literal(doctor.name);
}

// How many rows MEDICOS holds with these values.
std::string CountOf(schema::DoctorRow doctor) {
  return "(select count(*) from " + std::string(schema::Table) + " where " + Matching(doctor) + ")";
}

// Deletes rows with the doctor's values until the table holds `staying` of them, as the
// reload does: a row another table refers to is passed over and stays. Should the rows
// left all be referred to (one gained records since), the last delete is refused, naming
// the reference, and the block leaves the rows of these values as they were.
std::string DeletingDownTo(schema::DoctorRow doctor, std::uint64_t staying) {
  const std::string table(schema::Table), matching = Matching(doctor);
  const std::string tooMany = CountOf(doctor) + " > " + std::to_string(staying);
  std::string block;
  for (const std::string& line : {
           std::string("set term ^ ;"),
           std::string("execute block as"),
           std::string("  declare variable row_key char(8) character set octets;"),
           std::string("begin"),
           "  for select rdb$db_key from " + table + " where " + matching + " into :row_key do",
           std::string("  begin"),
           "    if (not " + tooMany + ") then leave;",
           "    delete from " + table + " where rdb$db_key = :row_key;",
           std::string("    when gdscode foreign_key do begin end"),
           std::string("  end"),
           "  delete from " + table + " where " + matching + " and " + tooMany + " rows 1;",
           std::string("end^"),
           std::string("set term ; ^"),
       })
    block += line + "\r\n";
  return block;
}

}  // namespace

std::string ReconcileScript(const ChangeSet& changes,
                            const std::function<std::uint64_t(schema::DoctorRow)>& rowsAfterWith) {
  const std::string table(schema::Table);
  std::string script;
  changes.ForEach(ChangeSet::Kind::Renamed, [&](const ChangeSet::Change& change) {
    const schema::DoctorRow before{change.crm, change.oldName}, after{change.crm, change.name};
    script += "Update " + table + " set " + std::string(schema::NameColumn) + " = " + Literal(change.name) + " where " +
              Matching(before) + " and " + CountOf(before) + " > " + std::to_string(rowsAfterWith(before)) + " and " +
              CountOf(after) + " < " + std::to_string(rowsAfterWith(after)) + " rows 1;\r\n";
  });
  // A doctor whose values other rows keep (a doctor listed twice, a row kept for its
  // records) has the rows to delete picked among them; the others' one row goes plainly.
  std::set<std::pair<std::string_view, std::string_view>> pickedAmong;
  changes.ForEach(ChangeSet::Kind::Removed, [&](const ChangeSet::Change& change) {
    const schema::DoctorRow doctor{change.crm, change.name};
    const std::uint64_t staying = rowsAfterWith(doctor);
    if (staying == 0) {
      script += "Delete from " + table + " where " + Matching(doctor) + " and " + CountOf(doctor) + " > 0 rows 1;\r\n";
    } else if (pickedAmong.insert({change.crm, change.name}).second) {
      script += DeletingDownTo(doctor, staying);
    }
  });
  // The n-th insert of the same values goes in while fewer rows hold them than the table
  // is to hold, less the inserts after it.
  std::map<std::pair<std::string_view, std::string_view>, std::uint64_t> insertsLeft;
  changes.ForEach(ChangeSet::Kind::Added, [&](const ChangeSet::Change& change) {
    ++insertsLeft[{change.crm, change.name}];
  });
  changes.ForEach(ChangeSet::Kind::Added, [&](const ChangeSet::Change& change) {
    const schema::DoctorRow doctor{change.crm, change.name};
    const std::uint64_t after = --insertsLeft[{change.crm, change.name}];
    script += "Insert into " + table + " (" + std::string(schema::Columns) + ") select " + Literal(doctor.crm) + ", " +
              Literal(doctor.name) + ", " + Literal(schema::Speciality) + " from RDB$DATABASE where " +
              CountOf(doctor) + " < " + std::to_string(rowsAfterWith(doctor) - after) + ";\r\n";
  });
  return script + "Commit work;\r\n";
}

}  // namespace loading
