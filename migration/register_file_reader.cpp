#include "migration/register_file_reader.h"

#include <algorithm>
#include <cstring>

#include "migration/detail/byte_search.h"

namespace migration {

namespace {

constexpr char Lf = '\n';
constexpr char Cr = '\r';
constexpr char EndOfFileMark = '\x1A';  // Ctrl-Z, the old end-of-text mark

// The first byte that may end a line's content: LF, CR or Ctrl-Z.
std::size_t FindLineMark(std::string_view bytes) { return detail::FindFirstOf(bytes, Lf, Cr, EndOfFileMark); }

}  // namespace

DoctorRecord SplitRegisterLine(std::string_view line) {
  detail::RecordCutter cutter;
  cutter.Start();
  cutter.Add(line);
  return cutter.Finish();
}

// ---------------------------------------------------------------- reader

// A register that an editor saved as UTF-8 reads as the council's Windows-1252 file would.
void RegisterFileReader::Open(const std::string& path) {
  file_.Open(path);
  file_.ReadAsRegister();
  lastLineEnded_ = true;
  lastLineTabs_ = mostTabsBefore_ = 0;
}

bool RegisterFileReader::AtEnd() {
  const std::string_view ahead = file_.Buffered();
  return ahead.empty() || ahead.front() == EndOfFileMark;
}

DoctorRecord RegisterFileReader::ReadRecord() {
  mostTabsBefore_ = std::max(mostTabsBefore_, lastLineTabs_);
  lastLineEnded_ = ReadLineIntoCutter();
  lastLineTabs_ = cutter_.TabsSeen();
  return cutter_.Finish();
}

// Gives the next line's content to the cutter; false when the file ended inside it. Most
// lines lie whole in what was read and end in LF or CR LF: their content goes to the
// cutter in one piece, where it lies.
bool RegisterFileReader::ReadLineIntoCutter() {
  cutter_.Start();
  for (;;) {
    const std::string_view ahead = file_.Buffered();
    if (ahead.empty()) return false;  // a last line needs no line break
    const std::size_t mark = FindLineMark(ahead);
    cutter_.Add({ahead.data(), mark});
    if (ConsumedThroughBreak(ahead, mark)) return true;
    file_.Consume(std::min(mark + 1, ahead.size()));
    cutter_.Keep();  // the next read may go over the bytes added
    if (mark == ahead.size()) continue;
    if (ahead[mark] == EndOfFileMark) {
      SkipRestOfLine();
      return true;
    }
    // A CR ends the line only before an LF; anywhere else it is dropped.
    const std::string_view next = file_.Buffered();
    if (!next.empty() && next.front() == Lf) {
      file_.Consume(1);
      return true;
    }
  }
}

// Where the byte at `mark` of the bytes read, `ahead`, is an LF, or a CR before an LF,
// consumes the line through that break and returns true.
bool RegisterFileReader::ConsumedThroughBreak(std::string_view ahead, std::size_t mark) {
  if (mark < ahead.size() && ahead[mark] == Lf) {
    file_.Consume(mark + 1);
    return true;
  }
  if (mark + 1 < ahead.size() && ahead[mark] == Cr && ahead[mark + 1] == Lf) {
    file_.Consume(mark + 2);
    return true;
  }
  return false;
}

// Reads on through the next LF. A Ctrl-Z is left unread, so that the end test sees it.
void RegisterFileReader::SkipRestOfLine() {
  for (;;) {
    const std::string_view ahead = file_.Buffered();
    if (ahead.empty()) return;
    const std::size_t mark = FindLineMark(ahead);
    if (mark < ahead.size() && ahead[mark] == EndOfFileMark) {
      file_.Consume(mark);
      return;
    }
    file_.Consume(std::min(mark + 1, ahead.size()));
    if (mark < ahead.size() && ahead[mark] == Lf) return;
  }
}

void RegisterFileReader::Close() { file_.Close(); }

}  // namespace migration
