#include "window/memo_model.h"

#include <algorithm>

namespace window {

namespace {

constexpr char16_t Cr = u'\r';
constexpr char16_t Lf = u'\n';
constexpr char16_t Tab = u'\t';
constexpr char16_t Space = u' ';
constexpr std::size_t None = static_cast<std::size_t>(-1);

bool IsWordBreak(char16_t c) { return c == Space || c == Tab || c == Cr || c == Lf; }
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
    at = mark + (text[mark] == Cr && mark + 1 < text.size() && text[mark + 1] == Lf ? 2 : 1);
  }
  return out;
}

}  // namespace

MemoModel::MemoModel() : lineStarts_{0}, charWidth_([](char16_t) { return 8; }) {}

void MemoModel::SetMeasures(CharWidth charWidth, int tabWidth, int rowWidth, int visibleRows) {
  charWidth_ = std::move(charWidth);
  tabWidth_ = std::max(tabWidth, 1);
  rowWidth_ = std::max(rowWidth, 1);
  visibleRows_ = std::max(visibleRows, 1);
  KeepTopInText();
}

void MemoModel::SetText(std::u16string_view text) {
  text_ = WithCrLf(text);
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
  return line + 1 < lineStarts_.size() ? lineStarts_[line + 1] - 2 : text_.size();
}

int MemoModel::Advance(char16_t c, int x) const {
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
    if (c != Space && next > rowWidth_ && i > rows.back()) {
      const std::size_t wrap = wrapAfterSpace != None ? wrapAfterSpace : i;
      rows.push_back(wrap);
      wrapAfterSpace = None;
      x = 0;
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
  return {rows[place.row], place.row + 1 < rows.size() ? rows[place.row + 1] : LineEnd(place.line)};
}

MemoModel::RowPlace MemoModel::RowOf(std::size_t offset) const {
  const std::size_t line = LineOf(offset);
  const std::vector<std::size_t> rows = RowStarts(line);
  return {line, static_cast<std::size_t>(std::upper_bound(rows.begin(), rows.end(), offset) - rows.begin()) - 1};
}

MemoModel::RowPlace MemoModel::Stepped(RowPlace place, long rows) const {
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
      place.row = RowCount(place.line) - 1;
      ++rows;
    } else {
      break;
    }
  }
  return place;
}

void MemoModel::KeepTopInText() {
  if (top_.line >= LineCount()) top_ = {LineCount() - 1, 0};
  top_.row = std::min(top_.row, RowCount(top_.line) - 1);
}

// ---------------------------------------------------------------- view

void MemoModel::ScrollRows(long rows) { top_ = Stepped(top_, rows); }

void MemoModel::ScrollToCaret() {
  const RowPlace caret = RowOf(caret_);
  if (caret < top_) {
    top_ = caret;
    return;
  }
  RowPlace place = top_;
  for (int shown = 1; shown < visibleRows_ && !(place == caret); ++shown) {
    const RowPlace next = Stepped(place, 1);
    if (next == place) break;
    place = next;
  }
  if (!(place == caret)) top_ = Stepped(caret, -(visibleRows_ - 1));
}

std::vector<MemoModel::ShownRow> MemoModel::ShownRows() const {
  std::vector<ShownRow> shown;
  const auto wanted = static_cast<std::size_t>(visibleRows_);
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
  const RowPlace caret = RowOf(caret_);
  const int x = XOf(RowRange(caret).start, caret_);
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
  for (std::size_t i = rowStart; i < offset; ++i) x = Advance(text_[i], x);
  return x;
}

// A row that wraps ends before its last character (the space it wrapped after), so that
// the caret stays on it.
std::size_t MemoModel::OffsetInRow(RowPlace place, int x) const {
  const ShownRow range = RowRange(place);
  const bool lastOfLine = place.row + 1 == RowCount(place.line);
  const std::size_t limit = lastOfLine || range.end == range.start ? range.end : range.end - 1;
  int left = 0;
  for (std::size_t i = range.start; i < limit; ++i) {
    const int right = Advance(text_[i], left);
    if (x < (left + right) / 2) return i;
    left = right;
  }
  return limit;
}

std::size_t MemoModel::OffsetAt(long rowFromTop, int x) const { return OffsetInRow(Stepped(top_, rowFromTop), x); }

// ---------------------------------------------------------------- caret and selection

std::size_t MemoModel::Snapped(std::size_t offset) const {
  offset = std::min(offset, text_.size());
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
  preferredX_ = -1;
}

std::u16string MemoModel::SelectedText() const {
  return text_.substr(SelectionStart(), SelectionEnd() - SelectionStart());
}

void MemoModel::MoveCaret(Move move, bool extend) {
  const bool selection = anchor_ != caret_;
  std::size_t target = caret_;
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
      const RowPlace from = RowOf(caret_);
      if (preferredX_ < 0) preferredX_ = XOf(RowRange(from).start, caret_);
      const long page = std::max(visibleRows_ - 1, 1);
      const long rows = move == Move::Up ? -1 : move == Move::Down ? 1 : move == Move::PageUp ? -page : page;
      const RowPlace to = Stepped(from, rows);
      if (!(to == from)) target = OffsetInRow(to, preferredX_);
      if (move == Move::PageUp || move == Move::PageDown) top_ = Stepped(top_, rows);
      keepsColumn = true;
      break;
    }
    case Move::WordLeft: target = WordLeftOf(caret_); break;
    case Move::WordRight: target = WordRightOf(caret_); break;
    case Move::RowStart: target = RowRange(RowOf(caret_)).start; break;
    case Move::RowEnd: target = OffsetInRow(RowOf(caret_), 1 << 30); break;
    case Move::TextStart: target = 0; break;
    case Move::TextEnd: target = text_.size(); break;
  }
  const int column = preferredX_;
  Select(extend ? anchor_ : target, target);
  if (keepsColumn) preferredX_ = column;
  ScrollToCaret();
}

// A line's start and end are word boundaries of their own: Ctrl with an arrow stops there
// before it crosses the line break.
std::size_t MemoModel::WordLeftOf(std::size_t offset) const {
  const std::size_t line = LineOf(offset);
  if (offset == LineStart(line)) return line == 0 ? 0 : LineEnd(line - 1);
  while (offset > LineStart(line) && IsWordBreak(text_[offset - 1])) --offset;
  while (offset > LineStart(line) && !IsWordBreak(text_[offset - 1])) --offset;
  return offset;
}

std::size_t MemoModel::WordRightOf(std::size_t offset) const {
  const std::size_t line = LineOf(offset);
  const std::size_t end = LineEnd(line);
  if (offset >= end) return line + 1 < LineCount() ? LineStart(line + 1) : text_.size();
  while (offset < end && !IsWordBreak(text_[offset])) ++offset;
  while (offset < end && IsWordBreak(text_[offset])) ++offset;
  return offset;
}

// ---------------------------------------------------------------- editing

void MemoModel::Replace(std::size_t from, std::size_t to, std::u16string_view with) {
  text_.replace(from, to - from, with);
  // Lines that began inside the replaced bytes go; the lines the new bytes begin come;
  // the lines after move by the difference.
  const auto first = std::upper_bound(lineStarts_.begin(), lineStarts_.end(), from);
  const auto last = std::upper_bound(first, lineStarts_.end(), to);
  const std::ptrdiff_t moved = static_cast<std::ptrdiff_t>(with.size()) - static_cast<std::ptrdiff_t>(to - from);
  std::vector<std::size_t> added;
  for (std::size_t i = 0; i < with.size(); ++i) {
    if (with[i] == Lf) added.push_back(from + i + 1);
  }
  const auto next = lineStarts_.erase(first, last);
  for (auto start = next; start != lineStarts_.end(); ++start) {
    *start = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(*start) + moved);
  }
  lineStarts_.insert(next, added.begin(), added.end());
  KeepTopInText();
}

// Typing goes into one edit, as does a run of Backspaces or Deletes: undo takes back the
// whole word typed, not its last letter.
void MemoModel::RememberEdit(std::size_t from, std::size_t to, std::size_t insertedLength) {
  const bool inserts = from == to;
  const bool deletes = insertedLength == 0;
  if (undo_ && inserts && !deletes && undo_->at + undo_->insertedLength == from) {
    undo_->insertedLength += insertedLength;
    return;
  }
  if (undo_ && deletes && !inserts && undo_->insertedLength == 0 && (to == undo_->at || from == undo_->at)) {
    const std::u16string_view removed(text_.data() + from, to - from);
    undo_->removed =
        to == undo_->at ? std::u16string(removed) + undo_->removed : undo_->removed + std::u16string(removed);
    undo_->at = from;
    return;
  }
  if (inserts && deletes) return;
  undo_ = Edit{from, text_.substr(from, to - from), insertedLength};
}

void MemoModel::ReplaceSelection(std::u16string_view text) {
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
    anchor_ = Snapped(caret_ - 1);
  }
  ReplaceSelection(u"");
}

void MemoModel::DeleteWordBackward() {
  if (anchor_ == caret_) anchor_ = WordLeftOf(caret_);
  ReplaceSelection(u"");
}

void MemoModel::DeleteWordForward() {
  if (anchor_ == caret_) anchor_ = WordRightOf(caret_);
  ReplaceSelection(u"");
}

bool MemoModel::Undo() {
  if (!undo_) return false;
  const Edit done = std::move(*undo_);
  const std::size_t end = done.at + done.insertedLength;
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
    anchor_ = std::min(caret_ + (pair ? 2 : 1), text_.size());
  }
  ReplaceSelection(u"");
}

}  // namespace window
