#include "loading/reconcile_script.h"

#include <map>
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
  changes.ForEach(ChangeSet::Kind::Removed, [&](const ChangeSet::Change& change) {
    const schema::DoctorRow doctor{change.crm, change.name};
    script += "Delete from " + table + " where " + Matching(doctor) + " and " + CountOf(doctor) + " > " +
              std::to_string(rowsAfterWith(doctor)) + " rows 1;\r\n";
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
