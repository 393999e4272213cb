#pragma once

#include <functional>
#include <string>

#include "loading/change_set.h"

namespace loading {

// The reconcile's own statements, as a script for a database tool (isql, IBExpert): each
// renamed row's new name, each departed doctor's row deleted, each new doctor inserted,
// then "Commit work;". Windows-1252 with CR LF, as the load script. Each statement names
// its row by register number and name and touches one row at most, and each is guarded
// by how many rows with those values MEDICOS is to hold (`rowsAfterWith`), so that the
// script never doubles the table nor empties it: run once, it makes the reconcile's
// changes; run twice, or after the load itself, it changes nothing; a statement refused
// (a row that gained records since) leaves only its own rows as they were. Where other
// rows keep a departed doctor's values (listed twice, kept for records), a block picks
// the rows to delete as the reload does, passing over those another table refers to.
std::string ReconcileScript(const ChangeSet& changes,
                            const std::function<std::uint64_t(schema::DoctorRow)>& rowsAfterWith);

}  // namespace loading
