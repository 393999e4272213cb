#pragma once

#include <string>
#include <string_view>
#include <vector>

// The rules of the conversion written out as plainly as they read, whole lines and word
// tables and all, with no thought for speed: the yardstick that the product is held to.
namespace reference {

struct ReferenceRecord {
  std::string crm;
  std::string name;
  std::string status;
};

// The records of a register's lines, each line taken whole and cut by byte positions.
std::vector<ReferenceRecord> ReferenceRecords(std::string_view content);

std::string ReferenceFormatDoctorName(std::string_view name);
std::string ReferenceNormaliseDoctorName(std::string_view name);

// What a whole run over `content` writes and shows.
struct ReferenceRun {
  std::string script;
  std::vector<std::string> progressLines;
};
ReferenceRun ReferenceMigration(std::string_view content);

}  // namespace reference
