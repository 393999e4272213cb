#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace window {

// Memo1's text as the Windows face keeps it: lines ending in CR LF (as the system's edit
// control keeps them), where each line wraps into rows at the box's width, which rows
// are in view, and the caret and selection. Rows are found only for the lines that are
// looked at, never for the whole text, so that a list of hundreds of thousands of lines
// is taken at once. Written without the Windows API, so that it is tested anywhere.
//
// Offsets count UTF-16 units from the text's start, CR and LF included, as the edit
// control counts them; the caret and the selection's ends never fall inside a CR LF.
class MemoModel {
 public:
  // The width in pixels of one character; a TAB instead moves on to the next tab stop.
  using CharWidth = std::function<int(char16_t)>;

  // A row of the text: its line and its place among that line's rows.
  struct RowPlace {
    std::size_t line = 0;
    std::size_t row = 0;
    friend bool operator==(const RowPlace&, const RowPlace&) = default;
    friend auto operator<=>(const RowPlace&, const RowPlace&) = default;
  };
  // A row in view: the characters [start, end) it shows.
  struct ShownRow {
    std::size_t start;
    std::size_t end;
  };

  // Where words may start in a line of the text (without its CR LF): for each of its
  // characters, whether a word may start before it.
  using WordStarts = std::function<std::vector<bool>(std::u16string_view line)>;

  // WordLeft and WordRight go by the rows shown, as Ctrl with an arrow does in the system's
  // box: to the previous or next place a word may start, but no further than the row's
  // end; from a row's start or end over to the previous row's end or the next row's start.
  enum class Move {
    Left,
    Right,
    WordLeft,
    WordRight,
    Up,
    Down,
    RowStart,
    RowEnd,
    TextStart,
    TextEnd,
    PageUp,
    PageDown
  };

  MemoModel();

  // The box's measures: character widths, the distance between tab stops, the width rows
  // wrap at, and how many rows it shows.
  void SetMeasures(CharWidth charWidth, int tabWidth, int rowWidth, int visibleRows);
  // Where words start: after a space or a TAB unless set (the Windows face sets the
  // system's line-breaking rules). A line's first character always starts one.
  void SetWordStarts(WordStarts find);

  // Replaces the text (any line breaks: CR LF, CR or LF), puts the caret at its start and
  // forgets the edit that could be undone.
  void SetText(std::u16string_view text);
  const std::u16string& Text() const { return text_; }
  // How many edits the text has had: changes when the text does, for a box that tells
  // whether it was edited.
  std::size_t EditCount() const { return edits_; }

  // Lines are the text's own, ended by CR LF; a wrapped line is still one line.
  std::size_t LineCount() const { return lineStarts_.size(); }
  std::size_t LineOf(std::size_t offset) const;
  std::size_t LineStart(std::size_t line) const { return lineStarts_[line]; }
  // Where the line's characters end, before its CR LF.
  std::size_t LineEnd(std::size_t line) const;

  std::size_t Caret() const { return caret_; }
  std::size_t Anchor() const { return anchor_; }
  std::size_t SelectionStart() const { return std::min(anchor_, caret_); }
  std::size_t SelectionEnd() const { return std::max(anchor_, caret_); }
  // Selects from `anchor` to `caret` (equal: no selection), each kept within the text.
  void Select(std::size_t anchor, std::size_t caret);
  void SelectAll() { Select(0, text_.size()); }
  // A double click's word: the word about `offset` with the spaces after it, within its
  // row, as the system's box selects it.
  void SelectWordAt(std::size_t offset);
  std::u16string SelectedText() const;

  // Typing, pasting, Enter: the text replaces the selection (its line breaks become CR LF).
  // The edit can be undone, together with the typing just before it that it continues.
  void ReplaceSelection(std::u16string_view text);
  // Backspace and Delete: the selection, or the character (a whole CR LF) before or after the caret.
  void DeleteBackward();
  void DeleteForward();
  // Ctrl with Backspace: the selection, or what WordLeft passes over.
  void DeleteWordBackward();
  // Ctrl with Delete: the selection, or the rest of the caret's row with the spaces it
  // wraps after, as in the system's box.
  void DeleteToRowEnd();

  // One level of undo, as the system's box has: the last edit is taken back and what it
  // had removed comes back selected; undoing again takes the undo back.
  bool CanUndo() const { return undo_.has_value(); }
  bool Undo();
  void ForgetUndo() { undo_.reset(); }
  // Moves the caret; `extend` keeps the anchor, as Shift does. Up and Down keep to the
  // column the caret had before, as do PageUp and PageDown, which go as many rows as the
  // box shows; the view then follows the caret only as far as it must.
  void MoveCaret(Move move, bool extend);

  // The text's rows, counted as a program asking the box's lines counts them when lines
  // wrap (the system's box counts rows): found for the whole text on the first asking, and
  // kept until the text or the box's measures change. Nothing the box itself does needs
  // them, so a run that fills the box never lays the whole list out.
  std::size_t WrappedRowCount() const;
  std::size_t WrappedRowStart(std::size_t row) const;
  // Where the row's characters end: before its CR LF, or where the next row starts, so a
  // row that wraps keeps the spaces it wraps after, as the system's box counts them.
  std::size_t WrappedRowEnd(std::size_t row) const;
  std::size_t WrappedRowOf(std::size_t offset) const;
  std::size_t WrappedRowOf(RowPlace place) const;
  RowPlace PlaceOfWrappedRow(std::size_t row) const;

  // The first row in view.
  RowPlace Top() const { return top_; }
  // The line of the first row in view.
  std::size_t FirstVisibleLine() const { return top_.line; }
  // Scrolls by `rows` (up when negative), without moving the caret.
  void ScrollRows(long rows);
  // Scrolls as little as puts the caret's row in view.
  void ScrollToCaret();
  // The rows in view, from the top.
  std::vector<ShownRow> ShownRows() const;
  // The caret's row counted from the top of the view (negative above it) and its x.
  std::pair<long, int> CaretPoint() const;
  // The offset nearest to `x` on the row `rowFromTop` rows below the top (negative: above).
  std::size_t OffsetAt(long rowFromTop, int x) const;
  // A click (or, with `extend`, a Shift+click or a drag) on that place: past the end of a
  // row that wraps, the caret stands at the end of that row, as in the system's box, though
  // its offset is the next row's start.
  void PlaceCaretAt(long rowFromTop, int x, bool extend);
  // The x of `offset` on the row that starts at `rowStart`.
  int XOf(std::size_t rowStart, std::size_t offset) const;

 private:
  // An edit as undo takes it back: at `at`, `insertedLength` characters replaced `removed`.
  struct Edit {
    std::size_t at = 0;
    std::u16string removed;
    std::size_t insertedLength = 0;
  };

  std::vector<std::size_t> RowStarts(std::size_t line) const;
  std::size_t RowCount(std::size_t line) const { return RowStarts(line).size(); }
  ShownRow RowRange(RowPlace place) const;
  RowPlace RowOf(std::size_t offset) const;
  RowPlace Stepped(RowPlace place, long rows) const;
  long RowsBetween(RowPlace from, RowPlace to) const;
  int Advance(char16_t c, int x) const;
  std::size_t OffsetInRow(RowPlace place, int x) const;
  bool WrapsAt(RowPlace place, std::size_t offset) const;
  // The caret's row: the row its offset starts, or the row before when it stands after a wrap.
  RowPlace CaretRow() const;
  std::size_t Snapped(std::size_t offset) const;
  bool WordMayStartAt(std::size_t offset) const;
  std::size_t WordLeftOf(std::size_t offset) const;
  std::size_t WordRightOf(std::size_t offset) const;
  void RememberEdit(std::size_t from, std::size_t to, std::size_t insertedLength);
  void Replace(std::size_t from, std::size_t to, std::u16string_view with);
  void KeepTopInText();

  // The whole text's rows (their starts, and each line's first row), found on asking.
  struct WrappedRows {
    std::vector<std::size_t> starts;
    std::vector<std::size_t> firstOfLine;
  };
  const WrappedRows& Wrapped() const;
  void ForgetWrappedRows() { wrapped_.reset(); }

  // Where words start in one line, found on asking and kept until the text changes.
  struct LineWordStarts {
    std::size_t line = 0;
    std::vector<bool> starts;
  };

  std::u16string text_;
  std::vector<std::size_t> lineStarts_;
  mutable std::optional<WrappedRows> wrapped_;
  WordStarts findWordStarts_;
  mutable std::optional<LineWordStarts> wordStarts_;
  std::size_t edits_ = 0;
  CharWidth charWidth_;
  int tabWidth_ = 32;
  int rowWidth_ = 1;
  int visibleRows_ = 1;
  std::size_t anchor_ = 0;
  std::size_t caret_ = 0;
  bool caretAfterWrap_ = false;  // at the end of a wrapped row, not the next row's start
  int preferredX_ = -1;          // the column Up and Down keep to; none until they are used
  RowPlace top_;
  std::optional<Edit> undo_;
};

}  // namespace window
