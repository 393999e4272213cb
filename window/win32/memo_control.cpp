/*
 * Implements a multi-line text box as a window class of its own, answering the messages a program
 * would send to the system's edit box. MemoProcedure ties one Memo object to each window and
 * passes messages to Memo::Handle, which refuses edits while the box is read-only, notes whether
 * the text was edited, and lets Dispatch offer the message to one group of handlers after another.
 * The text, caret, selection, wrapping and undo sit in a MemoModel, while the code here supplies
 * character widths, draws the rows and translates between pixels, offsets and messages. Measure
 * has to run again whenever the font or the size changes, since the model lays out its rows from
 * those numbers. After the model changes, Changed must follow, so that the window is redrawn and
 * the caret moved.
 */
#include "window/win32/memo_control.h"

#include <usp10.h>
#include <windowsx.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "window/memo_model.h"
#include "window/win32/memo_accessible.h"
#include "window/win32/memo_menu.h"

namespace window::win32 {

namespace {

constexpr wchar_t ClassName[] = L"TMemo";
// Between the box's edge and its text, and its first row's top: the system's multi-line
// box's formatting rectangle (Wine's EDIT: one pixel in from the client area).
constexpr int Margin = 1;
constexpr int TopMargin = 1;

using Move = MemoModel::Move;

// Views the text without copying it, which works because wchar_t is 16 bits wide on Windows. The
// pointer must not be null, the text must end with a NUL, and the view lasts only as long as the
// caller's buffer.
std::u16string_view Utf16(const wchar_t* text) {
  return {reinterpret_cast<const char16_t*>(text), std::char_traits<wchar_t>::length(text)};
}

// GetKeyState sets the top bit of its short for a key that is down, so the value is negative. It
// tells the state as of the message being handled, not of the keyboard at this instant.
bool KeyDown(int key) { return GetKeyState(key) < 0; }

// Where a word may start, as the system's box finds it: wherever the system's
// line-breaking rules allow a break (inside "->" among them).
std::vector<bool> SystemWordStarts(std::u16string_view line) {
  // One flag for each UTF-16 unit. An empty line or a failed ScriptBreak leaves them all false, so
  // the line then has no word starts.
  std::vector<bool> starts(line.size(), false);
  if (line.empty()) return starts;
  SCRIPT_ANALYSIS analysis{};
  analysis.eScript = SCRIPT_UNDEFINED;
  std::vector<SCRIPT_LOGATTR> attributes(line.size());
  const auto* characters = reinterpret_cast<const wchar_t*>(line.data());
  if (FAILED(ScriptBreak(characters, static_cast<int>(line.size()), &analysis, attributes.data()))) return starts;
  for (std::size_t i = 0; i < line.size(); ++i) starts[i] = attributes[i].fSoftBreak != 0;
  return starts;
}

// One object lives as long as its window: MemoProcedure makes it on WM_NCCREATE and deletes it on
// WM_NCDESTROY.
class Memo {
 public:
  // Measure comes first so that the model has widths and a row height before any message reaches
  // it. The window may not have its final size yet; WM_SIZE measures again.
  Memo(HWND window, std::wstring name)
      : window_(window), name_(std::move(name)), measuring_(CreateCompatibleDC(nullptr)) {
    Measure();
    model_.SetWordStarts(&SystemWordStarts);
  }
  // Only the measuring DC is owned here. The font belongs to whoever sent WM_SETFONT and is not
  // deleted.
  ~Memo() { DeleteDC(measuring_); }
  // A copy would delete the same DC twice, and the width callback given to the model holds this
  // object's address.
  Memo(const Memo&) = delete;
  Memo& operator=(const Memo&) = delete;

  LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);

 private:
  LRESULT Dispatch(UINT message, WPARAM wParam, LPARAM lParam);
  void Measure();
  int CharWidth(char16_t c);
  void Changed();
  void ShowCaret();
  void Paint();
  void PaintRow(HDC dc, const MemoModel::ShownRow& row, int y, std::size_t selectionStart, std::size_t selectionEnd);
  // Counts from the first row in view, so a point above the text gives a negative row. Division
  // rounds towards zero, hence the extra -1: with rows 13 pixels high, y = 14 gives 13 / 13 = row
  // 1, while y = 0 gives -1 / 13 = 0, less 1, row -1.
  long RowAt(int y) const {
    y -= TopMargin;
    return static_cast<long>(y >= 0 ? y / lineHeight_ : y / lineHeight_ - 1);
  }
  // The coordinates are taken as signed, because while the mouse is captured it can be left of or
  // above the window.
  std::size_t OffsetAt(LPARAM point) const {
    return model_.OffsetAt(RowAt(GET_Y_LPARAM(point)), GET_X_LPARAM(point) - Margin);
  }
  void PlaceCaretAt(LPARAM point, bool extend) {
    model_.PlaceCaretAt(RowAt(GET_Y_LPARAM(point)), GET_X_LPARAM(point) - Margin, extend);
  }
  // Each of these handlers returns nullopt for a message that is not its own, and Dispatch then
  // tries the next. A result of 0 still counts as an answer.
  std::optional<LRESULT> TextMessage(UINT message, WPARAM wParam, LPARAM lParam);
  std::optional<LRESULT> LineMessage(UINT message, WPARAM wParam, LPARAM lParam);
  std::optional<LRESULT> EditMessage(UINT message, WPARAM wParam, LPARAM lParam);
  std::optional<LRESULT> InputMessage(UINT message, WPARAM wParam, LPARAM lParam);
  std::optional<LRESULT> ViewMessage(UINT message, WPARAM wParam, LPARAM lParam);
  std::optional<LRESULT> PlaceMessage(UINT message, WPARAM wParam, LPARAM lParam);
  std::optional<LRESULT> StateMessage(UINT message, WPARAM wParam, LPARAM lParam);
  // The window's style is the only place this is kept, so there is no second flag to hold in step
  // with it.
  bool ReadOnly() const { return (GetWindowLongW(window_, GWL_STYLE) & ES_READONLY) != 0; }
  RECT FormattingRect() const;
  // Whole rows only, and at least one even in a tiny window, so that a page is never zero rows. A
  // client height of 100 with rows of 13 gives 98 / 13 = 7.
  int VisibleRows() const {
    RECT client{};
    GetClientRect(window_, &client);
    return std::max<int>((client.bottom - 2 * TopMargin) / lineHeight_, 1);
  }
  // Counted over the wrapped rows of the whole text, unlike RowAt, which counts from the top of
  // the view.
  long FirstVisibleRow() const { return static_cast<long>(model_.WrappedRowOf(model_.Top())); }
  void ScrollToRow(long row);
  std::size_t LineLength(INT_PTR offset) const;
  static LRESULT CopyOut(std::u16string_view text, wchar_t* out, std::size_t room, bool endWithNul);
  void KeyPressed(WPARAM key);
  void DeletePressed(bool control, bool shift);
  void ControlLetterPressed(WPARAM key);
  void CharTyped(wchar_t c);
  void DragTo(LPARAM point);
  void SelectWordAt(std::size_t offset);
  void Copy();
  void Paste();
  void ShowMenu(LPARAM point);

  HWND window_;
  std::wstring name_;  // what screen readers call the box
  // A memory DC that keeps the current font selected, so widths can be measured outside WM_PAINT.
  HDC measuring_;
  // Null stands for the system's default GUI font, both when measuring and when painting.
  HFONT font_ = nullptr;
  int lineHeight_ = 13;
  std::vector<int> widths_;  // each character's width once measured, -1 before
  MemoModel model_;
  bool focused_ = false;
  // True from a button press until the capture is gone; mouse moves extend the selection only
  // meanwhile.
  bool selecting_ = false;
  bool modified_ = false;  // the text was edited since it was set, as EM_GETMODIFY tells
  // Wheel movement too small to make a full notch, kept with its sign for the next wheel message.
  int wheelRest_ = 0;
};

// Takes the row height, tab stops, wrap width and visible rows from the current font and client
// area and hands them to the model. The font must be selected and the old widths dropped before
// SetMeasures, as the model gets its widths through CharWidth.
void Memo::Measure() {
  SelectObject(measuring_, font_ != nullptr ? font_ : GetStockObject(DEFAULT_GUI_FONT));
  TEXTMETRICW metrics{};
  GetTextMetricsW(measuring_, &metrics);
  lineHeight_ = std::max<int>(metrics.tmHeight, 1);
  // There is an entry for each of the 65536 values of a char16_t, so CharWidth can index without a
  // range check.
  widths_.assign(0x10000, -1);
  RECT client{};
  GetClientRect(window_, &client);
  // Lines wrap at the box's width, unless the box was made to scroll sideways instead
  // (ES_AUTOHSCROLL, as the system's box is told).
  const bool wraps = (GetWindowLongW(window_, GWL_STYLE) & ES_AUTOHSCROLL) == 0;
  // The unwrapped width is only a quarter of the largest int, which leaves room to add to it
  // without overflow.
  const int rowWidth = wraps ? client.right - 2 * Margin : std::numeric_limits<int>::max() / 4;
  // Tab stops every eight average characters, as in the system's box.
  model_.SetMeasures([this](char16_t c) { return CharWidth(c); }, 8 * std::max<int>(metrics.tmAveCharWidth, 1),
                     rowWidth, std::max<int>((client.bottom - 2 * TopMargin) / lineHeight_, 1));
}

// Measures a character the first time it is asked for and remembers the width until the next
// Measure. If the measurement fails, the width is 0 and that is remembered too. Each half of a
// surrogate pair is measured by itself.
int Memo::CharWidth(char16_t c) {
  int& width = widths_[c];
  if (width < 0) {
    INT measured = 0;
    GetCharWidth32W(measuring_, c, c, &measured);
    width = measured;
  }
  return width;
}

// No erase is asked for, because Paint fills the whole background itself.
void Memo::Changed() {
  InvalidateRect(window_, nullptr, FALSE);
  ShowCaret();
}

// Only moves the caret to where the model has it; the system's function of the same name is called
// as ::ShowCaret. The caret is shared by the thread's windows, so a box without the focus must
// leave it alone.
void Memo::ShowCaret() {
  if (!focused_) return;
  const auto [row, x] = model_.CaretPoint();
  RECT client{};
  GetClientRect(window_, &client);
  const int y = TopMargin + static_cast<int>(row) * lineHeight_;
  // A row that is above the view or does not fit whole above the bottom edge sends the caret to
  // -100, out of sight. With rows of 13 pixels, row 2 starts at 1 + 26 = 27 and needs a client
  // height of at least 40.
  const bool inView = row >= 0 && y + lineHeight_ <= client.bottom;
  SetCaretPos(inView ? Margin + x : -100, inView ? y : -100);
}

void Memo::Paint() {
  PAINTSTRUCT paint;
  const HDC dc = BeginPaint(window_, &paint);
  RECT client{};
  GetClientRect(window_, &client);
  // WM_ERASEBKGND erases nothing, so what was drawn before has to be covered here.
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
}

// The row in runs of characters drawn alike (selected or not), placed at the widths the
// rows were laid out with; a TAB is the gap to its stop.
void Memo::PaintRow(HDC dc, const MemoModel::ShownRow& row, int y, std::size_t selectionStart,
                    std::size_t selectionEnd) {
  const std::u16string& text = model_.Text();
  std::vector<INT> advances;
  int x = 0;
  // Each pass draws one TAB or one run and moves `at` past it. In a row "abcdef" with offsets 2 to
  // 4 selected, the runs are "ab", "cd" and "ef".
  for (std::size_t at = row.start; at < row.end;) {
    const bool selected = at >= selectionStart && at < selectionEnd;
    SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    SetBkColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    if (text[at] == u'\t') {
      // The position just after the TAB is the stop it reaches, counted from the start of the row,
      // as the width of a TAB depends on what precedes it.
      const int stop = model_.XOf(row.start, at + 1);
      const RECT gap{Margin + x, y, Margin + stop, y + lineHeight_};
      // With no text and ETO_OPAQUE this only fills the gap with the background colour, so a
      // selected TAB is highlighted like other characters.
      ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &gap, nullptr, 0, nullptr);
      x = stop;
      ++at;
      continue;
    }
    std::size_t runEnd = at;
    advances.clear();
    int width = 0;
    // The character at `at` always passes this test, having set `selected` itself and not being a
    // TAB, so a run is never empty and the outer loop moves on.
    while (runEnd < row.end && text[runEnd] != u'\t' &&
           (runEnd >= selectionStart && runEnd < selectionEnd) == selected) {
      // Giving ExtTextOutW the model's own widths keeps the drawn characters where the caret and
      // the mouse expect them, whatever spacing the font would choose.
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

// Cases that break end in Changed. Those that return either did nothing or, like the Ctrl letters,
// call Changed themselves.
void Memo::KeyPressed(WPARAM key) {
  const bool shift = KeyDown(VK_SHIFT);
  const bool control = KeyDown(VK_CONTROL);
  switch (key) {
    case VK_LEFT: model_.MoveCaret(control ? Move::WordLeft : Move::Left, shift); break;
    case VK_RIGHT: model_.MoveCaret(control ? Move::WordRight : Move::Right, shift); break;
    case VK_UP: model_.MoveCaret(Move::Up, shift); break;
    case VK_DOWN: model_.MoveCaret(Move::Down, shift); break;
    case VK_PRIOR: model_.MoveCaret(Move::PageUp, shift); break;
    case VK_NEXT: model_.MoveCaret(Move::PageDown, shift); break;
    case VK_HOME: model_.MoveCaret(control ? Move::TextStart : Move::RowStart, shift); break;
    case VK_END: model_.MoveCaret(control ? Move::TextEnd : Move::RowEnd, shift); break;
    case VK_BACK:
      if (!control) return;  // a plain Backspace comes as a character
      model_.DeleteWordBackward();
      break;
    case VK_DELETE: DeletePressed(control, shift); break;
    case VK_INSERT:
      if (control) Copy();
      if (shift) Paste();
      break;
    default:
      if (control) ControlLetterPressed(key);
      return;
  }
  Changed();
}

// As in the system's box: Shift cuts the selection or, with none, takes the character
// before the caret; Ctrl takes the rest of the row; both together do nothing.
void Memo::DeletePressed(bool control, bool shift) {
  if (control && shift) return;
  if (shift && model_.SelectionStart() != model_.SelectionEnd()) {
    // The copy has to come first, since replacing the selection leaves nothing selected to copy.
    Copy();
    model_.ReplaceSelection(u"");
  } else if (shift) {
    model_.DeleteBackward();
  } else if (control) {
    model_.DeleteToRowEnd();
  } else {
    model_.DeleteForward();
  }
}

// The virtual key code of a letter is its capital, whether or not Shift is down. The control
// character that follows as WM_CHAR, such as 0x16 for Ctrl+V, is dropped by CharTyped, so the key
// acts once.
void Memo::ControlLetterPressed(WPARAM key) {
  switch (key) {
    case 'A': model_.SelectAll(); break;
    case 'C': Copy(); break;
    case 'X':
      Copy();
      model_.ReplaceSelection(u"");
      break;
    case 'V': Paste(); break;
    case 'Z': model_.Undo(); break;
    default: return;
  }
  Changed();
}

// Enter is stored as the pair CR LF. Other control characters are ignored, TAB among them, and so
// is 0x7F, which Ctrl+Backspace sends after KeyPressed has already deleted the word. A character
// outside the basic plane arrives as two messages, one for each half.
void Memo::CharTyped(wchar_t c) {
  if (c == L'\r') {
    model_.ReplaceSelection(u"\r\n");
  } else if (c == L'\b') {
    model_.DeleteBackward();
  } else if (c >= 0x20 && c != 0x7F) {
    const char16_t typed = static_cast<char16_t>(c);
    model_.ReplaceSelection(std::u16string_view(&typed, 1));
  } else {
    return;  // Ctrl with a letter, handled as a key
  }
  Changed();
}

// Words here end only at blanks, TABs and line breaks, not at the system's break points. In "ab
// cd", offset 4 selects 3 to 5; offset 2, the blank, selects "ab", because the word touching it on
// the left counts. Between two blanks the selection is empty.
void Memo::SelectWordAt(std::size_t offset) {
  const std::u16string& text = model_.Text();
  const auto inWord = [&text](std::size_t at) {
    return at < text.size() && text[at] != u' ' && text[at] != u'\t' && text[at] != u'\r' && text[at] != u'\n';
  };
  std::size_t start = offset, end = offset;
  while (start > 0 && inWord(start - 1)) --start;
  while (inWord(end)) ++end;
  model_.Select(start, end);
}

void Memo::Copy() {
  const std::u16string selected = model_.SelectedText();
  // With nothing selected the clipboard keeps what it had.
  if (selected.empty() || !OpenClipboard(window_)) return;
  EmptyClipboard();
  // The clipboard takes movable global memory, and CF_UNICODETEXT needs the ending NUL, hence one
  // character more.
  if (const HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, (selected.size() + 1) * sizeof(char16_t))) {
    auto* copy = static_cast<char16_t*>(GlobalLock(memory));
    std::copy(selected.begin(), selected.end(), copy);
    copy[selected.size()] = u'\0';
    GlobalUnlock(memory);
    // Once SetClipboardData succeeds the system owns the memory, so it is freed here only on
    // failure.
    if (SetClipboardData(CF_UNICODETEXT, memory) == nullptr) GlobalFree(memory);
  }
  CloseClipboard();
}

void Memo::Paste() {
  if (!OpenClipboard(window_)) return;
  if (const HANDLE memory = GetClipboardData(CF_UNICODETEXT)) {
    // The memory stays the clipboard's: it is read while locked and before the clipboard is
    // closed, and never freed here.
    if (const auto* text = static_cast<const wchar_t*>(GlobalLock(memory))) {
      model_.ReplaceSelection(Utf16(text));
      GlobalUnlock(memory);
    }
  }
  CloseClipboard();
}

// The text box's menu, as the system's box has one, with the words of the system's own
// box in the desktop's language.
void Memo::ShowMenu(LPARAM point) {
  const bool selection = model_.SelectionStart() != model_.SelectionEnd();
  const HMENU menu = CreatePopupMenu();
  // Each item's command is the number of the message that carries it out, so the choice can go
  // straight to Handle.
  const auto add = [menu](bool enabled, UINT command) {
    AppendMenuW(menu, enabled ? MF_STRING : MF_GRAYED, command, EditMenuText(command).c_str());
  };
  add(model_.CanUndo(), WM_UNDO);
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  add(selection, WM_CUT);
  add(selection, WM_COPY);
  add(IsClipboardFormatAvailable(CF_UNICODETEXT), WM_PASTE);
  add(selection, WM_CLEAR);
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  add(true, EM_SETSEL);
  POINT at{GET_X_LPARAM(point), GET_Y_LPARAM(point)};
  if (at.x == -1 && at.y == -1) {  // from the keyboard: at the box's corner
    at = {0, 0};
    ClientToScreen(window_, &at);
  }
  // TPM_RETURNCMD makes the call return the chosen command instead of sending WM_COMMAND; 0 means
  // that nothing was chosen.
  const auto command =
      static_cast<UINT>(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, at.x, at.y, 0, window_, nullptr));
  DestroyMenu(menu);
  if (command == EM_SETSEL) {
    // 0 and -1 select the whole text. The choice goes through Handle, not to the model directly,
    // so that the read-only check and the modified mark apply to it as well.
    Handle(EM_SETSEL, 0, -1);
  } else if (command != 0) {
    Handle(command, 0, 0);
  }
}

// What changes the text, which a read-only box refuses, as the system's box does: typing,
// the editing keys, the clipboard's edits, undo, and replacing the selection.
bool ChangesTheText(UINT message, WPARAM wParam) {
  // WM_SETTEXT is not among these, so a program can still set a read-only box's text. Ctrl+C,
  // Ctrl+A and Ctrl+Insert pass too, as they change nothing.
  switch (message) {
    case WM_CHAR:
    case WM_CUT:
    case WM_PASTE:
    case WM_CLEAR:
    case WM_UNDO:
    case EM_UNDO:
    case EM_REPLACESEL: return true;
    case WM_SYSKEYDOWN: return wParam == VK_BACK;
    case WM_KEYDOWN:
      return wParam == VK_BACK || wParam == VK_DELETE ||
             (KeyDown(VK_CONTROL) && (wParam == 'X' || wParam == 'V' || wParam == 'Z')) ||
             (KeyDown(VK_SHIFT) && wParam == VK_INSERT);
    default: return false;
  }
}

LRESULT Memo::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
  if (ReadOnly() && ChangesTheText(message, wParam)) return message == EM_UNDO || message == WM_UNDO ? FALSE : 0;
  // Comparing the model's edit count before and after catches an edit by whatever path it came,
  // key, menu or message. WM_SETTEXT is left out because it has just cleared the mark.
  const std::size_t edits = model_.EditCount();
  const LRESULT result = Dispatch(message, wParam, lParam);
  if (message != WM_SETTEXT && model_.EditCount() != edits) modified_ = true;
  return result;
}

// No message is answered by two of the groups, so their order does not matter. What none of them
// takes goes to the system's default.
LRESULT Memo::Dispatch(UINT message, WPARAM wParam, LPARAM lParam) {
  if (const std::optional<LRESULT> result = TextMessage(message, wParam, lParam)) return *result;
  if (const std::optional<LRESULT> result = LineMessage(message, wParam, lParam)) return *result;
  if (const std::optional<LRESULT> result = PlaceMessage(message, wParam, lParam)) return *result;
  if (const std::optional<LRESULT> result = StateMessage(message, wParam, lParam)) return *result;
  if (const std::optional<LRESULT> result = EditMessage(message, wParam, lParam)) return *result;
  if (const std::optional<LRESULT> result = InputMessage(message, wParam, lParam)) return *result;
  if (const std::optional<LRESULT> result = ViewMessage(message, wParam, lParam)) return *result;
  return DefWindowProcW(window_, message, wParam, lParam);
}

// The whole text and the selection.
std::optional<LRESULT> Memo::TextMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SETTEXT:
      // A null pointer sets an empty text.
      model_.SetText(lParam != 0 ? Utf16(reinterpret_cast<const wchar_t*>(lParam)) : std::u16string_view());
      modified_ = false;
      Changed();
      return TRUE;
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(model_.Text().size());
    // wParam counts the ending NUL as part of the buffer, while the returned length does not.
    case WM_GETTEXT: return CopyOut(model_.Text(), reinterpret_cast<wchar_t*>(lParam), wParam, true);
    case EM_SETSEL: {
      const auto start = static_cast<INT_PTR>(wParam);
      const auto end = static_cast<INT_PTR>(lParam);
      // A negative start drops the selection and leaves the caret where it is; a negative end
      // means the end of the text, so 0 and -1 select everything.
      if (start < 0) {
        model_.Select(model_.Caret(), model_.Caret());
      } else {
        model_.Select(static_cast<std::size_t>(start), end < 0 ? model_.Text().size() : static_cast<std::size_t>(end));
      }
      Changed();
      return TRUE;  // as Wine's box answers; Windows documents no value
    }
    case EM_GETSEL: {
      const auto start = static_cast<DWORD>(model_.SelectionStart());
      const auto end = static_cast<DWORD>(model_.SelectionEnd());
      if (wParam != 0) *reinterpret_cast<DWORD*>(wParam) = start;
      if (lParam != 0) *reinterpret_cast<DWORD*>(lParam) = end;
      // The result has only 16 bits for each end, so larger offsets are capped: 70000 comes back
      // as 65535 here, but whole through the pointers.
      return MAKELRESULT(std::min<DWORD>(start, 0xFFFF), std::min<DWORD>(end, 0xFFFF));
    }
    case EM_GETLIMITTEXT: return 0x7FFFFFFE;  // no limit
    case EM_SETLIMITTEXT: return 0;
    case WM_GETOBJECT: return AnswerAccessibilityQuery(window_, name_, wParam, lParam);
    default: return std::nullopt;
  }
}

// Lines as a program counts them: the rows shown, a long line wrapping into several, as
// the system's box counts them when it wraps; -1 names the caret's line. The rows of the
// whole text are found on the first of these questions (MemoModel::WrappedRowCount).
std::optional<LRESULT> Memo::LineMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  const auto line = static_cast<INT_PTR>(wParam);
  const auto rows = [this] { return static_cast<INT_PTR>(model_.WrappedRowCount()); };
  const auto caretRow = [this] { return static_cast<INT_PTR>(model_.WrappedRowOf(model_.Caret())); };
  switch (message) {
    case EM_GETLINECOUNT: return static_cast<LRESULT>(rows());
    case EM_LINEINDEX:
      // A row past the last one has no start, and -1 says so.
      if (line >= rows()) return -1;
      return static_cast<LRESULT>(model_.WrappedRowStart(static_cast<std::size_t>(line < 0 ? caretRow() : line)));
    // Here -1 means the row where the selection starts, not the caret's, which may be at the other
    // end.
    case EM_LINEFROMCHAR:
      return static_cast<LRESULT>(
          model_.WrappedRowOf(line < 0 ? model_.SelectionStart() : static_cast<std::size_t>(line)));
    case EM_LINELENGTH: return static_cast<LRESULT>(LineLength(line));
    case EM_GETLINE: {
      const INT_PTR row = line < 0 ? caretRow() : line;
      if (row >= rows() || lParam == 0) return 0;
      const std::u16string_view text(model_.Text());
      const auto out = reinterpret_cast<wchar_t*>(lParam);
      const std::size_t room = *reinterpret_cast<const WORD*>(out);  // the buffer's size, in its first word
      const std::size_t start = model_.WrappedRowStart(static_cast<std::size_t>(row));
      // EM_GETLINE's text gets no ending NUL. The buffer's size was read above because this copy
      // overwrites the word that holds it.
      return CopyOut(text.substr(start, model_.WrappedRowEnd(static_cast<std::size_t>(row)) - start), out, room, false);
    }
    case EM_GETFIRSTVISIBLELINE: return static_cast<LRESULT>(FirstVisibleRow());
    // Only the vertical amount in lParam is used; the horizontal one in wParam is ignored.
    case EM_LINESCROLL: ScrollToRow(FirstVisibleRow() + static_cast<long>(lParam)); return TRUE;
    case EM_SCROLLCARET:
      model_.ScrollToCaret();
      Changed();
      return TRUE;  // as Wine's box answers; Windows documents no value
    case WM_VSCROLL: {
      const long page = std::max<long>(1, VisibleRows());
      switch (LOWORD(wParam)) {
        case SB_TOP: ScrollToRow(0); break;
        // The row count lies past the last possible top row, and ScrollToRow brings it back into
        // range.
        case SB_BOTTOM: ScrollToRow(static_cast<long>(rows())); break;
        case SB_LINEUP: ScrollToRow(FirstVisibleRow() - 1); break;
        case SB_LINEDOWN: ScrollToRow(FirstVisibleRow() + 1); break;
        case SB_PAGEUP: ScrollToRow(FirstVisibleRow() - page); break;
        case SB_PAGEDOWN: ScrollToRow(FirstVisibleRow() + page); break;
        default: break;
      }
      return 0;
    }
    default: return std::nullopt;
  }
}

// Scrolls so that the row `row` of the text is the first in view, as far as the text goes.
void Memo::ScrollToRow(long row) {
  // The last top row is the one that still fills the view: 100 rows with 7 visible give 93, so a
  // request for row 200 from row 90 scrolls by 3. A text shorter than the view gives 0.
  const long last = std::max<long>(0, static_cast<long>(model_.WrappedRowCount()) - VisibleRows());
  model_.ScrollRows(std::clamp(row, 0L, last) - FirstVisibleRow());
  Changed();
}

// For an offset, the length of its row; for -1, the characters of the selection's rows
// that are not selected.
std::size_t Memo::LineLength(INT_PTR offset) const {
  if (offset >= 0) {
    const std::size_t row = model_.WrappedRowOf(static_cast<std::size_t>(offset));
    return model_.WrappedRowEnd(row) - model_.WrappedRowStart(row);
  }
  const std::size_t first = model_.WrappedRowOf(model_.SelectionStart());
  const std::size_t last = model_.WrappedRowOf(model_.SelectionEnd());
  // For a selection from 5 to 8 in a row from 0 to 20 this gives 5 + 12 = 17. The selection may
  // end beyond its row's end, and without the min the unsigned subtraction would wrap to a huge
  // number.
  return (model_.SelectionStart() - model_.WrappedRowStart(first)) +
         (model_.WrappedRowEnd(last) - std::min(model_.SelectionEnd(), model_.WrappedRowEnd(last)));
}

RECT Memo::FormattingRect() const {
  RECT client{};
  GetClientRect(window_, &client);
  // The rectangle holds whole rows, as the system's box's does.
  const int rows = std::max<int>(VisibleRows(), 1);
  // A client area of 200 by 100 with rows of 13 gives 1, 1, 199, 92. The right edge is never left
  // of the left one, however narrow the box.
  return {Margin, TopMargin, std::max<LONG>(client.right - Margin, Margin), TopMargin + rows * lineHeight_};
}

// Where characters are on the screen, and which character is at a point; lines are rows.
std::optional<LRESULT> Memo::PlaceMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case EM_POSFROMCHAR: {
      // Offsets past the text, and -1 once made unsigned, are answered with the position of the
      // text's end.
      const std::size_t offset = std::min(static_cast<std::size_t>(wParam), model_.Text().size());
      const std::size_t row = model_.WrappedRowOf(offset);
      const int x = Margin + model_.XOf(model_.WrappedRowStart(row), offset);
      // Rows above the view give a negative y, such as 1 - 13 = -12 for the row just above. The
      // casts through short below keep that sign in the 16 bits the caller reads.
      const int y = TopMargin + static_cast<int>(static_cast<long>(row) - FirstVisibleRow()) * lineHeight_;
      return MAKELRESULT(static_cast<WORD>(static_cast<short>(x)), static_cast<WORD>(static_cast<short>(y)));
    }
    case EM_CHARFROMPOS: {
      const int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
      const std::size_t offset = model_.OffsetAt(RowAt(y), x - Margin);
      // RowAt's row counts from the top of the view, while the caller is told the row within the
      // whole text, so it is found again from the offset.
      const std::size_t row = model_.WrappedRowOf(offset);
      return MAKELRESULT(static_cast<WORD>(std::min<std::size_t>(offset, 0xFFFF)),
                         static_cast<WORD>(std::min<std::size_t>(row, 0xFFFF)));
    }
    case EM_GETRECT:
      if (lParam != 0) *reinterpret_cast<RECT*>(lParam) = FormattingRect();
      return 0;
    default: return std::nullopt;
  }
}

// Whether the text was edited, and whether it may be.
std::optional<LRESULT> Memo::StateMessage(UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case EM_GETMODIFY: return modified_ ? TRUE : FALSE;
    case EM_SETMODIFY: modified_ = wParam != FALSE; return 0;
    case EM_SETREADONLY: {
      const LONG style = GetWindowLongW(window_, GWL_STYLE);
      SetWindowLongW(window_, GWL_STYLE, wParam != FALSE ? style | ES_READONLY : style & ~ES_READONLY);
      Changed();
      return TRUE;
    }
    default: return std::nullopt;
  }
}

// Copies `text` into a caller's buffer of `room` characters, ended by a NUL if asked and it fits.
LRESULT Memo::CopyOut(std::u16string_view text, wchar_t* out, std::size_t room, bool endWithNul) {
  // A room of 0 has to stop here, or room - 1 below would wrap round to the largest size.
  if (out == nullptr || room == 0) return 0;
  // With room for 5 and a text of 10, 4 characters and the NUL are written and 4 is returned;
  // without the NUL, 5 characters and 5.
  const std::size_t count = std::min(endWithNul ? room - 1 : room, text.size());
  std::copy_n(text.data(), count, out);
  if (endWithNul) out[count] = L'\0';
  return static_cast<LRESULT>(count);
}

// What changes the text: the clipboard's messages, undo, and replacing the selection.
std::optional<LRESULT> Memo::EditMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case EM_REPLACESEL:
      model_.ReplaceSelection(Utf16(reinterpret_cast<const wchar_t*>(lParam)));
      // A FALSE wParam asks for an edit that cannot be undone. This is the same call that answers
      // EM_EMPTYUNDOBUFFER.
      if (wParam == FALSE) model_.ForgetUndo();
      break;
    case WM_COPY: Copy(); return 0;
    case WM_CUT:
      Copy();
      model_.ReplaceSelection(u"");
      break;
    case WM_PASTE: Paste(); break;
    case WM_CLEAR: model_.ReplaceSelection(u""); break;
    case EM_UNDO:
    case WM_UNDO: {
      const bool undone = model_.Undo();
      Changed();
      return undone;
    }
    case EM_CANUNDO: return model_.CanUndo();
    case EM_EMPTYUNDOBUFFER: model_.ForgetUndo(); return 0;
    default: return std::nullopt;
  }
  Changed();
  return 0;
}

// Keys and the mouse.
std::optional<LRESULT> Memo::InputMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_GETDLGCODE: {
      // A multi-line box wants every key, as the system's does; Enter starts a new line
      // here, while TAB moves the focus on.
      LRESULT code = DLGC_WANTCHARS | DLGC_WANTARROWS | DLGC_HASSETSEL | DLGC_WANTALLKEYS;
      // lParam holds the message being asked about, or null when the question is a general one.
      const auto* key = reinterpret_cast<const MSG*>(lParam);
      if (key != nullptr && key->message == WM_KEYDOWN && key->wParam == VK_RETURN) code |= DLGC_WANTMESSAGE;
      if (key != nullptr && key->message == WM_KEYDOWN && key->wParam == VK_TAB) code &= ~DLGC_WANTALLKEYS;
      return code;
    }
    case WM_KEYDOWN: KeyPressed(wParam); return 0;
    case WM_SYSKEYDOWN:
      // Other Alt keys must reach the system's default, which opens menus and handles Alt+F4.
      if (wParam != VK_BACK) return std::nullopt;
      model_.Undo();  // Alt+Backspace, the older key for undo
      Changed();
      return 0;
    case WM_CHAR: CharTyped(static_cast<wchar_t>(wParam)); return 0;
    case WM_LBUTTONDOWN:
      SetFocus(window_);
      // The capture keeps mouse moves coming while the button is held outside the window, which
      // DragTo needs for scrolling.
      SetCapture(window_);
      selecting_ = true;
      PlaceCaretAt(lParam, KeyDown(VK_SHIFT));
      break;
    // `selecting_` stays false here, so moving the mouse before the button is released does not
    // change the word selected.
    case WM_LBUTTONDBLCLK: SelectWordAt(OffsetAt(lParam)); break;
    case WM_MOUSEMOVE:
      if (!selecting_) return 0;
      DragTo(lParam);
      break;
    case WM_LBUTTONUP:
      // ReleaseCapture brings WM_CAPTURECHANGED, which clears `selecting_`. A capture lost to
      // another window ends the drag by the same path.
      if (selecting_) ReleaseCapture();
      return 0;
    case WM_CAPTURECHANGED: selecting_ = false; return 0;
    case WM_MOUSEWHEEL:
      wheelRest_ += GET_WHEEL_DELTA_WPARAM(wParam);
      // Three rows a notch, upwards for a positive delta. Two messages of 60 scroll nothing and
      // then 3 rows; the division and the remainder both keep the sign, so turning back cancels
      // what was left over.
      model_.ScrollRows(-3L * (wheelRest_ / WHEEL_DELTA));
      wheelRest_ %= WHEEL_DELTA;
      break;
    case WM_CONTEXTMENU:
      SetFocus(window_);
      ShowMenu(lParam);
      return 0;
    default: return std::nullopt;
  }
  Changed();
  return 0;
}

// Dragging past the top or the bottom scrolls the text under the mouse.
void Memo::DragTo(LPARAM point) {
  RECT client{};
  GetClientRect(window_, &client);
  // The view moves one row for each mouse message, before the caret is placed, so the point is
  // matched with the rows as they now stand.
  if (GET_Y_LPARAM(point) < 0) model_.ScrollRows(-1);
  if (GET_Y_LPARAM(point) >= client.bottom) model_.ScrollRows(1);
  PlaceCaretAt(point, true);
}

// The font, the size, the focus and painting.
std::optional<LRESULT> Memo::ViewMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SETFONT:
      font_ = reinterpret_cast<HFONT>(wParam);
      Measure();
      if (LOWORD(lParam)) Changed();
      return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(font_);
    // Both the wrap width and the number of visible rows come from the client area.
    case WM_SIZE:
      Measure();
      Changed();
      return 0;
    case WM_SETFOCUS:
      // Set before Changed, since the member ShowCaret does nothing while this is false. A caret
      // made by CreateCaret starts hidden, hence the call to ::ShowCaret.
      focused_ = true;
      CreateCaret(window_, nullptr, 1, lineHeight_);
      ::ShowCaret(window_);
      Changed();
      return 0;
    case WM_KILLFOCUS:
      // Cleared first, so that Changed repaints without the selection and does not try to move the
      // destroyed caret.
      focused_ = false;
      DestroyCaret();
      Changed();
      return 0;
    case WM_ERASEBKGND: return 1;  // painted whole in WM_PAINT
    case WM_PAINT: Paint(); return 0;
    default: return std::nullopt;
  }
}

LRESULT CALLBACK MemoProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    const auto* creation = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    // The last argument of CreateWindowEx carries the box's name, or null for none. Memo keeps its
    // own copy, so the caller's string need not outlive the creation.
    const auto* name = static_cast<const wchar_t*>(creation->lpCreateParams);
    SetWindowLongPtrW(window, GWLP_USERDATA,
                      reinterpret_cast<LONG_PTR>(new Memo(window, name != nullptr ? name : L"")));
  }
  auto* memo = reinterpret_cast<Memo*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (message == WM_NCDESTROY) {
    // Cleared before the delete, so that a message arriving afterwards finds null and goes to the
    // system's default.
    SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    delete memo;
    return DefWindowProcW(window, message, wParam, lParam);
  }
  // Some messages come before WM_NCCREATE, when there is no object yet. WM_NCCREATE itself needs
  // the default's answer, as a zero result would stop the window's creation.
  if (memo == nullptr || message == WM_NCCREATE) return DefWindowProcW(window, message, wParam, lParam);
  return memo->Handle(message, wParam, lParam);
}

}  // namespace

// Registers the class on the first call only, as the static is initialized once even with several
// threads calling, and returns the name to create windows with.
const wchar_t* MemoClass() {
  static const ATOM registered = [] {
    WNDCLASSEXW memoClass{};
    memoClass.cbSize = sizeof memoClass;
    // Without this style the system sends no WM_LBUTTONDBLCLK, and a double click would not select
    // a word.
    memoClass.style = CS_DBLCLKS;
    memoClass.lpfnWndProc = &MemoProcedure;
    memoClass.hInstance = GetModuleHandleW(nullptr);
    memoClass.hCursor = LoadCursorW(nullptr, IDC_IBEAM);
    memoClass.lpszClassName = ClassName;
    return RegisterClassExW(&memoClass);
  }();
  (void)registered;
  return ClassName;
}

}  // namespace window::win32
