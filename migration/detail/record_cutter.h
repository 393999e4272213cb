#pragma once

#include <array>
#include <string_view>

#include "migration/doctor_record.h"
#include "migration/field_limit.h"

namespace migration::detail {

// Cuts a register line into its record: the register number up to the first TAB, one
// byte skipped, the name up to the next TAB, the status up to the next TAB or the line's
// end; the rest of the line is ignored. Each field keeps its first FieldLimit bytes.
// Malformed lines give empty or shortened fields.
//
// A line's content may arrive in pieces (a line longer than one read, a CR dropped from
// its middle); the cutter keeps no more of it than the fields hold, so a line of any
// length takes the same memory.
class RecordCutter {
 public:
  // A new line begins.
  void Start();
  // The next bytes of the line's content.
  void Add(std::string_view bytes);
  // Copies what the fields hold so far, so that the bytes given to Add may go.
  void Keep();
  // The record of the line. Its fields are views into the bytes given to Add since the
  // last Keep, or into the cutter: valid until those bytes go, or the next Start.
  DoctorRecord Finish() const { return {fields_[0].bytes, fields_[1].bytes, fields_[2].bytes}; }
  // How many of the TABs that end the three fields the line held so far (0 to 3).
  int TabsSeen() const { return step_ == InCrm ? 0 : step_ <= InName ? 1 : step_ - 1; }

 private:
  enum Step { InCrm, AtSkippedByte, InName, InStatus, Done };
  struct Field {
    std::string_view bytes;  // where the bytes given to Add lie, or in `copy` once kept
    std::array<char, FieldLimit> copy;
  };
  Field& FieldOf(Step step) { return fields_[step == InCrm ? 0 : static_cast<std::size_t>(step) - 1]; }
  void Extend(Field& field, std::string_view bytes);
  static void KeepField(Field& field);

  std::array<Field, 3> fields_;
  Step step_ = InCrm;
};

}  // namespace migration::detail
