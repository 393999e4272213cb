// Memo1 measured and drawn: its font and size, the rows in view, the caret and the focus.
#include <oleacc.h>
#include <windowsx.h>

#include <algorithm>
#include <limits>

#include "window/win32/memo_state.h"

namespace window::win32 {

void Memo::Measure() {
  SelectObject(measuring_, font_ != nullptr ? font_ : GetStockObject(DEFAULT_GUI_FONT));
  TEXTMETRICW metrics{};
  GetTextMetricsW(measuring_, &metrics);
  lineHeight_ = std::max<int>(metrics.tmHeight, 1);
  widths_.assign(0x10000, -1);
  RECT client{};
  GetClientRect(window_, &client);
  // Lines wrap at the box's width, unless the box was made to scroll sideways instead
  // (ES_AUTOHSCROLL, as the system's box is told).
  const bool wraps = (GetWindowLongW(window_, GWL_STYLE) & ES_AUTOHSCROLL) == 0;
  const int rowWidth = wraps ? client.right - 2 * Margin : std::numeric_limits<int>::max() / 4;
  // Tab stops every 32 dialog units, as in the system's box: eight of the font's average
  // letters.
  model_.SetMeasures([this](char16_t c) { return CharWidth(c); }, 8 * AverageLetterWidth(), rowWidth, VisibleRows());
}

// The font's average letter, as dialog units measure it (not the font's own average,
// which is narrower for the desktop's dialog font).
int Memo::AverageLetterWidth() const {
  constexpr wchar_t Letters[] = L"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
  SIZE size{};
  GetTextExtentPoint32W(measuring_, Letters, 52, &size);
  return std::max<int>((size.cx / 26 + 1) / 2, 1);
}

int Memo::CharWidth(char16_t c) {
  int& width = widths_[c];
  if (width < 0) {
    INT measured = 0;
    GetCharWidth32W(measuring_, c, c, &measured);
    width = measured;
  }
  return width;
}

int Memo::VisibleRows() const {
  RECT client{};
  GetClientRect(window_, &client);
  return std::max<int>((client.bottom - 2 * TopMargin) / lineHeight_, 1);
}

// The rectangle holds whole rows, as the system's box's does.
RECT Memo::FormattingRect() const {
  RECT client{};
  GetClientRect(window_, &client);
  return {Margin, TopMargin, std::max<LONG>(client.right - Margin, Margin), TopMargin + VisibleRows() * lineHeight_};
}

// The row under `y`, counted from the top of the view (negative above it).
long Memo::RowAt(int y) const {
  y -= TopMargin;
  return static_cast<long>(y >= 0 ? y / lineHeight_ : y / lineHeight_ - 1);
}

std::size_t Memo::OffsetAt(LPARAM point) const {
  return model_.OffsetAt(RowAt(GET_Y_LPARAM(point)), GET_X_LPARAM(point) - Margin);
}

void Memo::PlaceCaretAt(LPARAM point, bool extend) {
  model_.PlaceCaretAt(RowAt(GET_Y_LPARAM(point)), GET_X_LPARAM(point) - Margin, extend);
}

// The system's caret where the model's is, out of sight when its row is; screen readers
// are told where it went.
void Memo::PlaceCaret() {
  if (!focused_) return;
  const auto [row, x] = model_.CaretPoint();
  RECT client{};
  GetClientRect(window_, &client);
  const int y = TopMargin + static_cast<int>(row) * lineHeight_;
  const bool inView = row >= 0 && y + lineHeight_ <= client.bottom;
  const POINT at = inView ? POINT{Margin + x, y} : POINT{-100, -100};
  SetCaretPos(at.x, at.y);
  if (at.x == caretShown_.x && at.y == caretShown_.y) return;
  caretShown_ = at;
  Announce(EVENT_OBJECT_LOCATIONCHANGE, OBJID_CARET);
}

LRESULT Memo::SetFont(WPARAM font, LPARAM redraw) {
  font_ = reinterpret_cast<HFONT>(font);
  Measure();
  if (LOWORD(redraw)) Changed();
  return 0;
}

LRESULT Memo::Font() const { return reinterpret_cast<LRESULT>(font_); }

LRESULT Memo::Resized() {
  Measure();
  Changed();
  return 0;
}

LRESULT Memo::FocusGained() {
  focused_ = true;
  CreateCaret(window_, nullptr, 1, lineHeight_);
  ShowCaret(window_);
  caretShown_ = {-1, -1};
  Changed();
  return 0;
}

LRESULT Memo::FocusLost() {
  focused_ = false;
  DestroyCaret();
  Changed();
  return 0;
}

LRESULT Memo::Paint() {
  PAINTSTRUCT paint;
  const HDC dc = BeginPaint(window_, &paint);
  RECT client{};
  GetClientRect(window_, &client);
  FillRect(dc, &client, GetSysColorBrush(COLOR_WINDOW));
  SelectObject(dc, font_ != nullptr ? font_ : GetStockObject(DEFAULT_GUI_FONT));
  // The selection shows while the box has the focus, as in the system's box.
  const std::size_t start = focused_ ? model_.SelectionStart() : 0;
  const std::size_t end = focused_ ? model_.SelectionEnd() : 0;
  int y = TopMargin;
  for (const MemoModel::ShownRow& row : model_.ShownRows()) {
    PaintRow(dc, row, y, start, end);
    y += lineHeight_;
  }
  EndPaint(window_, &paint);
  return 0;
}

// The row in runs of characters drawn alike (selected or not), placed at the widths the
// rows were laid out with; a TAB is the gap to its stop.
void Memo::PaintRow(HDC dc, const MemoModel::ShownRow& row, int y, std::size_t selectionStart,
                    std::size_t selectionEnd) {
  const std::u16string& text = model_.Text();
  std::vector<INT> advances;
  int x = 0;
  for (std::size_t at = row.start; at < row.end;) {
    const bool selected = at >= selectionStart && at < selectionEnd;
    SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    SetBkColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    if (text[at] == u'\t') {
      const int stop = model_.XOf(row.start, at + 1);
      const RECT gap{Margin + x, y, Margin + stop, y + lineHeight_};
      ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &gap, nullptr, 0, nullptr);
      x = stop;
      ++at;
      continue;
    }
    std::size_t runEnd = at;
    advances.clear();
    int width = 0;
    while (runEnd < row.end && text[runEnd] != u'\t' &&
           (runEnd >= selectionStart && runEnd < selectionEnd) == selected) {
      advances.push_back(CharWidth(text[runEnd]));
      width += advances.back();
      ++runEnd;
    }
    const RECT box{Margin + x, y, Margin + x + width, y + lineHeight_};
    ExtTextOutW(dc, Margin + x, y, ETO_OPAQUE, &box, reinterpret_cast<const wchar_t*>(text.data() + at),
                static_cast<UINT>(runEnd - at), advances.data());
    x += width;
    at = runEnd;
  }
}

}  // namespace window::win32
