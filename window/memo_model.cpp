#include "window/memo_model.h"

#include <algorithm>

namespace window {

namespace {

constexpr char16_t Cr = u'\r';
constexpr char16_t Lf = u'\n';
constexpr char16_t Tab = u'\t';
constexpr char16_t Space = u' ';
constexpr std::size_t None = static_cast<std::size_t>(-1);

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c < 0xDC00; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c < 0xE000; }

// The text with every line break (CR LF, CR or LF) written CR LF; the lines between are
// copied whole.
std::u16string WithCrLf(std::u16string_view text) {
  std::u16string out;
  out.reserve(text.size() + text.size() / 16);
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t mark = std::min(text.find_first_of(u"\r\n", at), text.size());
    out.append(text, at, mark - at);
    if (mark == text.size()) break;
    out += u"\r\n";
    // A CR directly followed by LF is one break and is passed over whole; LF followed by CR counts
    // as two breaks.
    at = mark + (text[mark] == Cr && mark + 1 < text.size() && text[mark + 1] == Lf ? 2 : 1);
  }
  return out;
}

// Before a character that follows a space or a TAB.
std::vector<bool> WordsAfterBlanks(std::u16string_view line) {
  std::vector<bool> starts(line.size(), false);
  // The first character stays false, since WordMayStartAt answers for a line's start itself. In "a
  // b" only index 3 is marked, not the second blank.
  for (std::size_t i = 1; i < line.size(); ++i) {
    const bool blank = line[i] == Space || line[i] == Tab;
    const bool afterBlank = line[i - 1] == Space || line[i - 1] == Tab;
    starts[i] = afterBlank && !blank;
  }
  return starts;
}

}  // namespace

// The list of line starts begins with 0 and keeps it, so even an empty text has one line and
// LineOf can subtract 1.
MemoModel::MemoModel() : lineStarts_{0}, findWordStarts_(&WordsAfterBlanks), charWidth_([](char16_t) { return 8; }) {}

void MemoModel::SetWordStarts(WordStarts find) {
  findWordStarts_ = std::move(find);
  wordStarts_.reset();
}

void MemoModel::SetMeasures(CharWidth charWidth, int tabWidth, int rowWidth, int visibleRows) {
  charWidth_ = std::move(charWidth);
  // At least 1, because Advance divides by it.
  tabWidth_ = std::max(tabWidth, 1);
  rowWidth_ = std::max(rowWidth, 1);
  visibleRows_ = std::max(visibleRows, 1);
  ForgetWrappedRows();
  // New measures can leave the top line with fewer rows than the row the view began at.
  KeepTopInText();
}

void MemoModel::SetText(std::u16string_view text) {
  text_ = WithCrLf(text);
  ForgetWrappedRows();
  wordStarts_.reset();
  lineStarts_.assign(1, 0);
  for (std::size_t i = 0; i < text_.size(); ++i) {
    if (text_[i] == Lf) lineStarts_.push_back(i + 1);
  }
  anchor_ = caret_ = 0;
  preferredX_ = -1;
  top_ = {};
  undo_.reset();
}

// ---------------------------------------------------------------- lines and rows

std::size_t MemoModel::LineOf(std::size_t offset) const {
  return static_cast<std::size_t>(std::upper_bound(lineStarts_.begin(), lineStarts_.end(), offset) -
                                  lineStarts_.begin()) -
         1;
}

std::size_t MemoModel::LineEnd(std::size_t line) const {
  // Subtracting 2 relies on each break being CR LF, which WithCrLf ensures before text is stored.
  return line + 1 < lineStarts_.size() ? lineStarts_[line + 1] - 2 : text_.size();
}

int MemoModel::Advance(char16_t c, int x) const {
  // A TAB goes to the next stop even from a stop: with stops 32 apart, x 40 gives 64 and x 32
  // gives 64 too.
  return c == Tab ? (x / tabWidth_ + 1) * tabWidth_ : x + charWidth_(c);
}

// A line wraps after the last space that fits on a row; a word wider than the row is cut
// where the row ends. Spaces never wrap: they hang past the edge, as in the system's box.
std::vector<std::size_t> MemoModel::RowStarts(std::size_t line) const {
  std::vector<std::size_t> rows{LineStart(line)};
  const std::size_t end = LineEnd(line);
  std::size_t wrapAfterSpace = None;
  int x = 0;
  for (std::size_t i = rows.back(); i < end;) {
    const char16_t c = text_[i];
    const int next = Advance(c, x);
    // The last condition leaves at least one character on a row, even one wider than the box;
    // without it the loop would wrap at the same place forever.
    if (c != Space && next > rowWidth_ && i > rows.back()) {
      const std::size_t wrap = wrapAfterSpace != None ? wrapAfterSpace : i;
      rows.push_back(wrap);
      wrapAfterSpace = None;
      x = 0;
      // Goes back to the wrap, so that the characters carried over are measured again from x 0.
      // With 8-pixel characters and a 40-pixel row, "ab cde" overflows at e and wraps at offset 3,
      // before c.
      i = wrap;
      continue;
    }
    if (c == Space) wrapAfterSpace = i + 1;
    x = next;
    ++i;
  }
  return rows;
}

MemoModel::ShownRow MemoModel::RowRange(RowPlace place) const {
  const std::vector<std::size_t> rows = RowStarts(place.line);
  // The row must exist in its line. A wrapped row's end is the same offset as the next row's
  // start.
  return {rows[place.row], place.row + 1 < rows.size() ? rows[place.row + 1] : LineEnd(place.line)};
}

MemoModel::RowPlace MemoModel::RowOf(std::size_t offset) const {
  const std::size_t line = LineOf(offset);
  const std::vector<std::size_t> rows = RowStarts(line);
  // An offset where a row starts counts as that row's, never the one before; CaretRow makes the
  // exception for a caret after a wrap.
  return {line, static_cast<std::size_t>(std::upper_bound(rows.begin(), rows.end(), offset) - rows.begin()) - 1};
}

MemoModel::RowPlace MemoModel::Stepped(RowPlace place, long rows) const {
  // Walks line by line and lays out only the lines it passes. It stops at the text's first or last
  // row, so callers learn that no step was possible by comparing the result with where they began.
  // From the second of three rows, 4 down takes 1 within the line, 1 to enter the next line and
  // leaves 2.
  while (rows > 0) {
    const std::size_t left = RowCount(place.line) - 1 - place.row;
    if (left > 0) {
      const std::size_t step = std::min(left, static_cast<std::size_t>(rows));
      place.row += step;
      rows -= static_cast<long>(step);
    } else if (place.line + 1 < LineCount()) {
      place = {place.line + 1, 0};
      --rows;
    } else {
      break;
    }
  }
  while (rows < 0) {
    if (place.row > 0) {
      const std::size_t step = std::min(place.row, static_cast<std::size_t>(-rows));
      place.row -= step;
      rows += static_cast<long>(step);
    } else if (place.line > 0) {
      --place.line;
      // Going up enters a line at its last row.
      place.row = RowCount(place.line) - 1;
      ++rows;
    } else {
      break;
    }
  }
  return place;
}

const MemoModel::WrappedRows& MemoModel::Wrapped() const {
  if (!wrapped_) {
    WrappedRows rows;
    rows.firstOfLine.reserve(LineCount());
    rows.starts.reserve(LineCount());
    for (std::size_t line = 0; line < LineCount(); ++line) {
      // Taken before the line's rows are added, so it is the index of its first one: lines of 2, 1
      // and 3 rows give 0, 2 and 3.
      rows.firstOfLine.push_back(rows.starts.size());
      const std::vector<std::size_t> starts = RowStarts(line);
      rows.starts.insert(rows.starts.end(), starts.begin(), starts.end());
    }
    wrapped_ = std::move(rows);
  }
  return *wrapped_;
}

std::size_t MemoModel::WrappedRowCount() const { return Wrapped().starts.size(); }

std::size_t MemoModel::WrappedRowStart(std::size_t row) const { return Wrapped().starts[row]; }

std::size_t MemoModel::WrappedRowEnd(std::size_t row) const {
  const WrappedRows& rows = Wrapped();
  const std::size_t line = LineOf(rows.starts[row]);
  // A line's last row must not end at the next row's start, which lies beyond the CR LF.
  const bool lastOfLine =
      line + 1 < LineCount() ? row + 1 == rows.firstOfLine[line + 1] : row + 1 == rows.starts.size();
  return lastOfLine ? LineEnd(line) : rows.starts[row + 1];
}

std::size_t MemoModel::WrappedRowOf(std::size_t offset) const {
  const std::vector<std::size_t>& starts = Wrapped().starts;
  return static_cast<std::size_t>(std::upper_bound(starts.begin(), starts.end(), offset) - starts.begin()) - 1;
}

std::size_t MemoModel::WrappedRowOf(RowPlace place) const { return Wrapped().firstOfLine[place.line] + place.row; }

MemoModel::RowPlace MemoModel::PlaceOfWrappedRow(std::size_t row) const {
  const WrappedRows& rows = Wrapped();
  // A row past the end is taken as the last one; there is always one, as an empty line has a row
  // too.
  row = std::min(row, rows.starts.size() - 1);
  const std::size_t line = LineOf(rows.starts[row]);
  return {line, row - rows.firstOfLine[line]};
}

void MemoModel::KeepTopInText() {
  if (top_.line >= LineCount()) top_ = {LineCount() - 1, 0};
  top_.row = std::min(top_.row, RowCount(top_.line) - 1);
}

// ---------------------------------------------------------------- view

void MemoModel::ScrollRows(long rows) { top_ = Stepped(top_, rows); }

void MemoModel::ScrollToCaret() {
  const RowPlace caret = CaretRow();
  if (caret < top_) {
    top_ = caret;
    return;
  }
  RowPlace place = top_;
  // Looks no further than the view's height, so the cost does not grow with the caret's distance.
  for (int shown = 1; shown < visibleRows_ && !(place == caret); ++shown) {
    const RowPlace next = Stepped(place, 1);
    if (next == place) break;
    place = next;
  }
  // The caret was below the view and becomes its last row: with 10 rows shown, the top goes 9 rows
  // above it.
  if (!(place == caret)) top_ = Stepped(caret, -(visibleRows_ - 1));
}

std::vector<MemoModel::ShownRow> MemoModel::ShownRows() const {
  std::vector<ShownRow> shown;
  const auto wanted = static_cast<std::size_t>(visibleRows_);
  // Only the top line may begin at a later row; the lines after it begin at row 0. Near the text's
  // end fewer rows than the view holds come back.
  for (RowPlace place = top_; shown.size() < wanted && place.line < LineCount(); place = {place.line + 1, 0}) {
    const std::vector<std::size_t> rows = RowStarts(place.line);
    const std::size_t end = LineEnd(place.line);
    for (std::size_t row = place.row; row < rows.size() && shown.size() < wanted; ++row) {
      shown.push_back({rows[row], row + 1 < rows.size() ? rows[row + 1] : end});
    }
  }
  return shown;
}

std::pair<long, int> MemoModel::CaretPoint() const {
  const RowPlace caret = CaretRow();
  const int x = XOf(RowRange(caret).start, caret_);
  // Above the view the answer is -1 at any distance; below it, likewise, a fixed visibleRows_ + 1.
  if (caret < top_) return {-1, x};
  RowPlace place = top_;
  for (long row = 0; row <= visibleRows_; ++row) {
    if (place == caret) return {row, x};
    const RowPlace next = Stepped(place, 1);
    if (next == place) break;
    place = next;
  }
  return {visibleRows_ + 1, x};
}

int MemoModel::XOf(std::size_t rowStart, std::size_t offset) const {
  int x = 0;
  // Has to start from the row's start, since a TAB's width depends on the x it begins at.
  for (std::size_t i = rowStart; i < offset; ++i) x = Advance(text_[i], x);
  return x;
}

// Past a row that wraps, its end is the next row's start, where the caret is then shown
// at the end of this row (see PlaceCaret).
std::size_t MemoModel::OffsetInRow(RowPlace place, int x) const {
  const ShownRow range = RowRange(place);
  int left = 0;
  for (std::size_t i = range.start; i < range.end; ++i) {
    const int right = Advance(text_[i], left);
    // For a character from 8 to 16, x 11 gives the offset before it and x 12 moves on.
    if (2 * x < left + right) return i;  // nearer its left edge, halves counted exactly
    left = right;
  }
  return range.end;
}

std::size_t MemoModel::OffsetAt(long rowFromTop, int x) const { return OffsetInRow(Stepped(top_, rowFromTop), x); }

bool MemoModel::WrapsAt(RowPlace place, std::size_t offset) const {
  return place.row + 1 < RowCount(place.line) && offset == RowRange(place).end;
}

MemoModel::RowPlace MemoModel::CaretRow() const {
  RowPlace row = RowOf(caret_);
  // The flag counts only while the offset is still a row's start, so it does no harm once new
  // measures wrap the line elsewhere.
  if (caretAfterWrap_ && row.row > 0 && caret_ == RowRange(row).start) --row.row;
  return row;
}

void MemoModel::PlaceCaretAt(long rowFromTop, int x, bool extend) {
  const RowPlace row = Stepped(top_, rowFromTop);
  const std::size_t offset = OffsetInRow(row, x);
  Select(extend ? anchor_ : offset, offset);
  // Set after Select, which clears it, and from caret_, which Select may have moved off the offset
  // asked for.
  caretAfterWrap_ = WrapsAt(row, caret_);
}

// ---------------------------------------------------------------- caret and selection

std::size_t MemoModel::Snapped(std::size_t offset) const {
  offset = std::min(offset, text_.size());
  // An offset between CR and LF, or between the halves of a surrogate pair, moves back before
  // both: in "ab\r\ncd", 3 becomes 2.
  if (offset > 0 && offset < text_.size() &&
      ((text_[offset - 1] == Cr && text_[offset] == Lf) ||
       (IsHighSurrogate(text_[offset - 1]) && IsLowSurrogate(text_[offset])))) {
    --offset;
  }
  return offset;
}

void MemoModel::Select(std::size_t anchor, std::size_t caret) {
  anchor_ = Snapped(anchor);
  caret_ = Snapped(caret);
  // Both are cleared on each selection; a caller that wants either kept sets it again afterwards.
  caretAfterWrap_ = false;
  preferredX_ = -1;
}

std::u16string MemoModel::SelectedText() const {
  return text_.substr(SelectionStart(), SelectionEnd() - SelectionStart());
}

void MemoModel::MoveCaret(Move move, bool extend) {
  const bool selection = anchor_ != caret_;
  std::size_t target = caret_;
  bool afterWrap = false;  // the target is the end of a wrapped row, where Up, Down and End stop
  bool keepsColumn = false;
  switch (move) {
    case Move::Left: target = !extend && selection ? SelectionStart() : Snapped(caret_ == 0 ? 0 : caret_ - 1); break;
    case Move::Right:
      target =
          !extend && selection
              ? SelectionEnd()
              : Snapped(caret_ +
                        (caret_ < text_.size() && (text_[caret_] == Cr || IsHighSurrogate(text_[caret_])) ? 2 : 1));
      break;
    case Move::Up:
    case Move::Down:
    case Move::PageUp:
    case Move::PageDown: {
      // A page is as many rows as the box shows: the caret goes that far, and the view
      // follows it only as far as it must, as in the system's box.
      const RowPlace from = CaretRow();
      if (preferredX_ < 0) preferredX_ = XOf(RowRange(from).start, caret_);
      const long page = visibleRows_;
      const long rows = move == Move::Up ? -1 : move == Move::Down ? 1 : move == Move::PageUp ? -page : page;
      const RowPlace to = Stepped(from, rows);
      if (!(to == from)) target = OffsetInRow(to, preferredX_);
      afterWrap = WrapsAt(to, target);
      keepsColumn = true;
      break;
    }
    case Move::WordLeft: target = WordLeftOf(caret_); break;
    case Move::WordRight: target = WordRightOf(caret_); break;
    case Move::RowStart: target = RowRange(CaretRow()).start; break;
    case Move::RowEnd:
      target = RowRange(CaretRow()).end;
      afterWrap = WrapsAt(CaretRow(), target);
      break;
    case Move::TextStart: target = 0; break;
    case Move::TextEnd: target = text_.size(); break;
  }
  const int column = preferredX_;
  Select(extend ? anchor_ : target, target);
  caretAfterWrap_ = afterWrap;
  if (keepsColumn) preferredX_ = column;
  ScrollToCaret();
}

// As the system's box answers a double click: back from the character before the offset
// to where a word may start, and on from the offset to where the next word starts or the
// row ends; so the word comes with the spaces after it. The text's very start is no
// place to stop on the way on: the system's line-breaking rules allow no break before it.
void MemoModel::SelectWordAt(std::size_t offset) {
  offset = Snapped(offset);
  const std::size_t rowEnd = RowRange(RowOf(offset)).end;
  std::size_t start = offset == 0 ? 0 : offset - 1;
  while (start > 0 && !WordMayStartAt(start)) --start;
  std::size_t end = offset;
  while (end < rowEnd && (end == 0 || !WordMayStartAt(end))) ++end;
  Select(start, end);
}

bool MemoModel::WordMayStartAt(std::size_t offset) const {
  const std::size_t line = LineOf(offset);
  const std::size_t start = LineStart(line);
  if (offset == start) return true;
  // Keeps one line's answer, as the word searches ask about neighbouring offsets in turn.
  if (!wordStarts_ || wordStarts_->line != line) {
    wordStarts_ =
        LineWordStarts{line, findWordStarts_(std::u16string_view(text_).substr(start, LineEnd(line) - start))};
  }
  const std::vector<bool>& starts = wordStarts_->starts;
  // The size check answers false at the line's end and for a finder that returns too few entries.
  return offset - start < starts.size() && starts[offset - start];
}

// Within a row, back to where a word may start, which may lie before the row's start when
// a word was wrapped in its middle; at a row's start, to the previous row's end.
std::size_t MemoModel::WordLeftOf(std::size_t offset) const {
  const RowPlace row = RowOf(offset);
  if (offset == RowRange(row).start) return offset == 0 ? 0 : RowRange(Stepped(row, -1)).end;
  // Begins one before the caret, so a caret already at a word's start goes on to the word before:
  // in "one two", 4 gives 0 and 5 gives 4.
  std::size_t at = offset - 1;
  while (at > 0 && !WordMayStartAt(at)) --at;
  return at;
}

// Within a row, on to where a word may start or to the row's end; at a row's end, to the
// next row's start.
std::size_t MemoModel::WordRightOf(std::size_t offset) const {
  const RowPlace row = RowOf(offset);
  const std::size_t end = RowRange(row).end;
  if (offset >= end) {
    const RowPlace next = Stepped(row, 1);
    // On the text's last row there is no next one, and the caret stays.
    return next == row ? offset : RowRange(next).start;
  }
  std::size_t at = offset + 1;
  while (at < end && !WordMayStartAt(at)) ++at;
  return at;
}

// ---------------------------------------------------------------- editing

void MemoModel::Replace(std::size_t from, std::size_t to, std::u16string_view with) {
  text_.replace(from, to - from, with);
  ForgetWrappedRows();
  wordStarts_.reset();
  ++edits_;
  // Lines that began inside the replaced bytes go; the lines the new bytes begin come;
  // the lines after move by the difference.
  const auto first = std::upper_bound(lineStarts_.begin(), lineStarts_.end(), from);
  // Starts after `from` up to and including `to` go. With starts 0, 4 and 8, removing the CR LF at
  // 2 to 4 drops the 4 and moves 8 to 6.
  const auto last = std::upper_bound(first, lineStarts_.end(), to);
  const std::ptrdiff_t moved = static_cast<std::ptrdiff_t>(with.size()) - static_cast<std::ptrdiff_t>(to - from);
  std::vector<std::size_t> added;
  for (std::size_t i = 0; i < with.size(); ++i) {
    // One LF marks one line here only because the new text already has CR LF breaks.
    if (with[i] == Lf) added.push_back(from + i + 1);
  }
  const auto next = lineStarts_.erase(first, last);
  for (auto start = next; start != lineStarts_.end(); ++start) {
    *start = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(*start) + moved);
  }
  lineStarts_.insert(next, added.begin(), added.end());
  // Comes last, since it lays out a line and needs the line starts corrected.
  KeepTopInText();
}

// Typing goes into one edit, as does a run of Backspaces or Deletes: undo takes back the
// whole word typed, not its last letter.
void MemoModel::RememberEdit(std::size_t from, std::size_t to, std::size_t insertedLength) {
  // Has to run before Replace, as the removed characters are read from the text still unchanged.
  const bool inserts = from == to;
  const bool deletes = insertedLength == 0;
  // Joins an insertion that begins where the last one ended: 2 characters put in at 10 are
  // continued at 12.
  if (undo_ && inserts && !deletes && undo_->at + undo_->insertedLength == from) {
    undo_->insertedLength += insertedLength;
    return;
  }
  // A Backspace ends where the last deletion began and goes in front of what was removed; a Delete
  // begins there and goes behind it.
  if (undo_ && deletes && !inserts && undo_->insertedLength == 0 && (to == undo_->at || from == undo_->at)) {
    const std::u16string_view removed(text_.data() + from, to - from);
    undo_->removed =
        to == undo_->at ? std::u16string(removed) + undo_->removed : undo_->removed + std::u16string(removed);
    undo_->at = from;
    return;
  }
  // Nothing removed and nothing put in leaves the earlier undo in place.
  if (inserts && deletes) return;
  undo_ = Edit{from, text_.substr(from, to - from), insertedLength};
}

void MemoModel::ReplaceSelection(std::u16string_view text) {
  // Converted first, so the length remembered for undo counts each break as two characters.
  const std::u16string with = WithCrLf(text);
  const std::size_t start = SelectionStart();
  RememberEdit(start, SelectionEnd(), with.size());
  Replace(start, SelectionEnd(), with);
  Select(start + with.size(), start + with.size());
  ScrollToCaret();
}

void MemoModel::DeleteBackward() {
  if (anchor_ == caret_) {
    if (caret_ == 0) return;
    // Makes the character a selection and leaves the rest to ReplaceSelection; just after a CR LF,
    // the snap takes in both.
    anchor_ = Snapped(caret_ - 1);
  }
  ReplaceSelection(u"");
}

void MemoModel::DeleteWordBackward() {
  if (anchor_ == caret_) anchor_ = WordLeftOf(caret_);
  ReplaceSelection(u"");
}

void MemoModel::DeleteToRowEnd() {
  // For a caret after a wrap this is the caret itself, so the next row is left alone. On a line's
  // last row it stops before the CR LF.
  if (anchor_ == caret_) anchor_ = RowRange(CaretRow()).end;
  ReplaceSelection(u"");
}

bool MemoModel::Undo() {
  if (!undo_) return false;
  const Edit done = std::move(*undo_);
  const std::size_t end = done.at + done.insertedLength;
  // Stores the reverse edit before the text changes. If "ab" replaced "xyz" at 5, this keeps "ab"
  // with length 3, and undoing again puts "ab" back.
  undo_ = Edit{done.at, text_.substr(done.at, done.insertedLength), done.removed.size()};
  Replace(done.at, end, done.removed);
  Select(done.at, done.at + done.removed.size());
  ScrollToCaret();
  return true;
}

void MemoModel::DeleteForward() {
  if (anchor_ == caret_) {
    if (caret_ == text_.size()) return;
    const bool pair = text_[caret_] == Cr || IsHighSurrogate(text_[caret_]);
    // Bounded by the text's size in case a high surrogate is its last character.
    anchor_ = std::min(caret_ + (pair ? 2 : 1), text_.size());
  }
  ReplaceSelection(u"");
}

}  // namespace window
