#pragma once

#include <string>
#include <string_view>

#include "migration/detail/record_cutter.h"
#include "migration/doctor_record.h"
#include "platform/text_file.h"

namespace migration {

// The record of a whole line: views into `line`. For tests and benchmarks only: a run
// reads its lines through RegisterFileReader.
DoctorRecord SplitRegisterLine(std::string_view line);

// Reads the register line by line. A line ends at LF or CR LF; a CR alone is dropped;
// byte 26 (Ctrl-Z) ends a line, and at the start of a line ends the file. Memory stays
// the same whatever the lines' length. Every failure of the file raises platform::FileError.
class RegisterFileReader {
 public:
  // Opens the register for reading; an empty path reads the process's standard input.
  void Open(const std::string& path);
  bool AtEnd();
  // The bytes read and not yet taken: at the start, the register's first read.
  std::string_view Ahead() { return file_.Buffered(); }
  // Tells `watcher` of every byte of the register, as read; call it before the first read.
  void Watch(platform::ByteWatcher* watcher) { file_.Watch(watcher); }
  // The next line cut into its record; valid until the next call of AtEnd or ReadRecord.
  DoctorRecord ReadRecord();
  // Whether the line read last is cut short, as an interrupted download leaves a file:
  // the file ends inside it (no line break after it) and it lacks fields that an earlier
  // line has. A complete last line needs no line break.
  bool LastLineCutShort() const { return !lastLineEnded_ && lastLineTabs_ < mostTabsBefore_; }
  void Close();

 private:
  bool ReadLineIntoCutter();
  bool ConsumedThroughBreak(std::string_view ahead, std::size_t mark);
  void SkipRestOfLine();

  platform::InputTextFile file_;
  detail::RecordCutter cutter_;
  bool lastLineEnded_ = true;
  int lastLineTabs_ = 0;
  int mostTabsBefore_ = 0;  // of the lines before the last one read
};

}  // namespace migration
