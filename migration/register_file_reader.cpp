#include "register_file_reader.h"

#include <algorithm>
#include <bit>
#include <cstdint>

#include "byte_search.h"

namespace migration {

namespace {

constexpr char Tab = '\t';
constexpr char Lf = '\n';
constexpr char Cr = '\r';
constexpr char EndOfFileMark = '\x1A';  // Ctrl-Z, the old end-of-text mark

// The field [begin, end) of `line`, cut to FieldLimit bytes; empty when it would begin at
// or after its end. Its end lies within the line whenever its beginning lies before it.
inline std::string_view Field(std::string_view line, std::size_t begin, std::size_t end) {
  if (begin >= end) return {};
  return CutToFieldLimit({line.data() + begin, end - begin});
}

std::size_t FindLineMark(std::string_view bytes) { return FindFirstOf(bytes, Lf, Cr, EndOfFileMark); }

// A line's TABs or its other control bytes, bit i for the line's byte i, over its first 128 bytes.
__extension__ using LineMask = unsigned __int128;
constexpr std::size_t LookSize = 2 * WindowSize;

// Position of the lowest bit set; LookSize when none is.
std::size_t LowestBit(LineMask mask) {
  const auto low = static_cast<std::uint64_t>(mask);
  if (low != 0) return static_cast<std::size_t>(std::countr_zero(low));
  return WindowSize + static_cast<std::size_t>(std::countr_zero(static_cast<std::uint64_t>(mask >> WindowSize)));
}

// The record of `line` from the positions of its TABs, as SplitRegisterLine cuts it.
// The line is shorter than LookSize.
DoctorRecord RecordFromTabs(std::string_view line, LineMask tabs) {
  const std::size_t size = line.size();
  const std::size_t crmEnd = std::min(LowestBit(tabs), size);
  const std::size_t nameBegin = crmEnd + 2;
  tabs &= ~((LineMask{1} << std::min(nameBegin, LookSize - 1)) - 1);  // the skipped byte may be a TAB
  const std::size_t nameEnd = std::min(LowestBit(tabs), std::max(nameBegin, size));
  tabs &= tabs - 1;
  const std::size_t statusBegin = nameEnd + 1;
  const std::size_t statusEnd = std::min(LowestBit(tabs), std::max(statusBegin, size));
  return {Field(line, 0, crmEnd), Field(line, nameBegin, nameEnd), Field(line, statusBegin, statusEnd)};
}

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

DoctorRecord RegisterFileReader::ReadRecord() {
  if (const std::optional<DoctorRecord> record = PlainRecordInBuffer()) return *record;
  return SplitRegisterLine(ReadLine());
}

// A plain line (see below) of up to 127 bytes that lies whole in the buffer is cut into
// its record in the same look that finds its end: its TABs and other control bytes are
// found sixty-four bytes at a time.
std::optional<DoctorRecord> RegisterFileReader::PlainRecordInBuffer() {
  const std::string_view ahead = file_.Buffered();
  if (ahead.size() < LookSize) return std::nullopt;
  WindowMatches window = MatchTabsAndControlsInWindow(ahead.data());
  LineMask tabs = window.tabs;
  LineMask controls = window.controls;
  if (controls == 0) {
    window = MatchTabsAndControlsInWindow(ahead.data() + WindowSize);
    tabs |= LineMask{window.tabs} << WindowSize;
    controls = LineMask{window.controls} << WindowSize;
    if (controls == 0) return std::nullopt;
  }
  // The first control byte other than a TAB must be the line's end; a line with any
  // other before it (a NUL, a lone CR, a Ctrl-Z) is left to ReadLine.
  const std::size_t mark = LowestBit(controls);
  if (!ConsumeThroughPlainBreak(ahead, mark)) return std::nullopt;
  return RecordFromTabs(ahead.substr(0, mark), tabs & ((LineMask{1} << mark) - 1));
}

// Most lines lie whole in the buffer and end in LF or CR LF with no other CR and no
// Ctrl-Z: those are handed out where they lie, without a copy.
std::optional<std::string_view> RegisterFileReader::PlainLineInBuffer() {
  const std::string_view ahead = file_.Buffered();
  const std::size_t mark = FindLineMark(ahead);
  if (!ConsumeThroughPlainBreak(ahead, mark)) return std::nullopt;
  return ahead.substr(0, mark);
}

// Where the byte at `mark` of the buffered bytes `ahead` is an LF, or a CR before an LF,
// consumes the line through that break and returns true.
bool RegisterFileReader::ConsumeThroughPlainBreak(std::string_view ahead, std::size_t mark) {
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
