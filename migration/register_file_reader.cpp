#include "register_file_reader.h"

#include <algorithm>

#include "byte_search.h"

namespace migration {

namespace {

constexpr char Tab = '\t';
constexpr char Lf = '\n';
constexpr char Cr = '\r';
constexpr char EndOfFileMark = '\x1A';  // Ctrl-Z, the old end-of-text mark

std::string_view Field(std::string_view line, std::size_t begin, std::size_t end) {
  if (begin >= end) return {};
  return CutToFieldLimit(line.substr(begin, end - begin));
}

std::size_t FindLineMark(std::string_view bytes) { return FindFirstOf(bytes, Lf, Cr, EndOfFileMark); }

}  // namespace

std::size_t FindTab(std::string_view line, std::size_t start) {
  if (start >= line.size()) return std::max(start, line.size());
  return start + FindFirstOf(line.substr(start), Tab, Tab, Tab);
}

DoctorRecord SplitRegisterLine(std::string_view line) {
  DoctorRecord record;
  const std::size_t crmEnd = FindTab(line, 0);
  record.Crm = Field(line, 0, crmEnd);
  // The council's export puts one byte between the first TAB and the name.
  const std::size_t nameBegin = crmEnd + 2;
  const std::size_t nameEnd = FindTab(line, nameBegin);
  record.Name = Field(line, nameBegin, nameEnd);
  const std::size_t statusBegin = nameEnd + 1;
  record.Status = Field(line, statusBegin, FindTab(line, statusBegin));
  return record;
}

void RegisterFileReader::Open(const std::string& path) { file_.Open(path); }

bool RegisterFileReader::AtEnd() {
  const std::string_view ahead = file_.Buffered();
  return ahead.empty() || ahead.front() == EndOfFileMark;
}

std::string_view RegisterFileReader::ReadLine() {
  if (const std::optional<std::string_view> line = PlainLineInBuffer()) return *line;
  line_.clear();
  CollectContent();
  SkipRestOfLine();
  return line_;
}

// Most lines lie whole in the buffer and end in LF or CR LF with no other CR and no
// Ctrl-Z: those are handed out where they lie, without a copy.
std::optional<std::string_view> RegisterFileReader::PlainLineInBuffer() {
  const std::string_view ahead = file_.Buffered();
  const std::size_t mark = FindLineMark(ahead);
  if (mark < ahead.size() && ahead[mark] == Lf) {
    file_.Consume(mark + 1);
    return ahead.substr(0, mark);
  }
  if (mark + 1 < ahead.size() && ahead[mark] == Cr && ahead[mark + 1] == Lf) {
    file_.Consume(mark + 2);
    return ahead.substr(0, mark);
  }
  return std::nullopt;
}

// Takes the line's bytes up to its break, leaving an LF (with the CR before it) unread.
void RegisterFileReader::CollectContent() {
  for (;;) {
    const std::string_view ahead = file_.Buffered();
    if (ahead.empty()) return;
    const std::size_t mark = FindLineMark(ahead);
    line_.append(ahead.data(), mark);
    file_.Consume(mark);
    if (mark == ahead.size()) continue;
    const char c = ahead[mark];
    if (c == Lf) return;
    file_.Consume(1);
    if (c == EndOfFileMark) return;
    // A CR ends the line only before an LF; anywhere else it is dropped.
    const std::string_view next = file_.Buffered();
    if (!next.empty() && next.front() == Lf) return;
  }
}

// Reads on through the next LF. A Ctrl-Z is left unread, so the end test sees it.
void RegisterFileReader::SkipRestOfLine() {
  for (;;) {
    const std::string_view ahead = file_.Buffered();
    if (ahead.empty()) return;
    const std::size_t mark = FindFirstOf(ahead, Lf, EndOfFileMark, Lf);
    if (mark == ahead.size()) {
      file_.Consume(mark);
      continue;
    }
    file_.Consume(ahead[mark] == Lf ? mark + 1 : mark);
    return;
  }
}

void RegisterFileReader::Close() { file_.Close(); }

}  // namespace migration
