// Memo1's window procedure, and its answers to the program's messages: the text, the
// selection, undo, the lines, scrolling and places.
#include "window/win32/memo_control.h"

#include <oleacc.h>
#include <usp10.h>
#include <windowsx.h>

#include <algorithm>
#include <utility>

#include "window/win32/accessible_object.h"
#include "window/win32/memo_state.h"

namespace window::win32 {

namespace {

constexpr wchar_t ClassName[] = L"TMemo";
// Where in the window's bytes the box's state is kept.
constexpr int StateOffset = 0;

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

// Copies `text` into a caller's buffer of `room` characters; a NUL follows where it fits.
LRESULT CopyOut(std::u16string_view text, wchar_t* out, std::size_t room) {
  if (out == nullptr || room == 0) return 0;
  const std::size_t count = std::min(room, text.size());
  std::copy_n(text.data(), count, out);
  if (count < room) out[count] = L'\0';
  return static_cast<LRESULT>(count);
}

Memo* StateOf(HWND window) { return reinterpret_cast<Memo*>(GetWindowLongPtrW(window, StateOffset)); }

// CreateWindowEx's last argument may name the box for screen readers (memo_control.h).
LRESULT Create(HWND window, LPARAM creation) {
  const auto* name = static_cast<const wchar_t*>(reinterpret_cast<const CREATESTRUCTW*>(creation)->lpCreateParams);
  SetWindowLongPtrW(window, StateOffset, reinterpret_cast<LONG_PTR>(new Memo(window, name != nullptr ? name : L"")));
  return DefWindowProcW(window, WM_NCCREATE, 0, creation);
}

LRESULT Destroy(HWND window, Memo* memo, WPARAM wParam, LPARAM lParam) {
  SetWindowLongPtrW(window, StateOffset, 0);
  delete memo;
  return DefWindowProcW(window, WM_NCDESTROY, wParam, lParam);
}

LRESULT CALLBACK MemoProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  Memo* const memo = StateOf(window);
  if (memo == nullptr) {
    return message == WM_NCCREATE ? Create(window, lParam) : DefWindowProcW(window, message, wParam, lParam);
  }
  switch (message) {
    case WM_NCDESTROY: return Destroy(window, memo, wParam, lParam);
    case WM_SETTEXT: return memo->SetText(lParam);
    case WM_GETTEXTLENGTH: return memo->TextLength();
    case WM_GETTEXT: return memo->GetText(wParam, lParam);
    case EM_SETSEL: return memo->SetSelection(wParam, lParam);
    case EM_GETSEL: return memo->GetSelection(wParam, lParam);
    case EM_REPLACESEL: return memo->ReplaceSelection(wParam, lParam);
    case EM_UNDO:
    case WM_UNDO: return memo->Undo();
    case EM_CANUNDO: return memo->CanUndo();
    case EM_EMPTYUNDOBUFFER: return memo->EmptyUndoBuffer();
    case EM_GETMODIFY: return memo->Modified();
    case EM_SETMODIFY: return memo->SetModified(wParam);
    case EM_SETREADONLY: return memo->SetReadOnly(wParam);
    case EM_GETLIMITTEXT: return 0x7FFFFFFE;  // no limit
    case EM_SETLIMITTEXT: return 0;
    case WM_GETOBJECT: return memo->AccessibleObject(wParam, lParam);
    case EM_GETLINECOUNT: return memo->LineCount();
    case EM_LINEINDEX: return memo->LineIndex(wParam);
    case EM_LINEFROMCHAR: return memo->LineFromChar(wParam);
    case EM_LINELENGTH: return memo->LineLength(wParam);
    case EM_GETLINE: return memo->GetLine(wParam, lParam);
    case EM_GETFIRSTVISIBLELINE: return memo->FirstVisibleLine();
    case EM_LINESCROLL: return memo->LineScroll(lParam);
    case EM_SCROLL: return memo->Scroll(wParam);
    case EM_SCROLLCARET: return memo->ScrollCaret();
    case WM_VSCROLL: return memo->VerticalScroll(wParam);
    case EM_POSFROMCHAR: return memo->PositionOfChar(wParam);
    case EM_CHARFROMPOS: return memo->CharAtPosition(lParam);
    case EM_GETRECT: return memo->GetRect(lParam);
    case WM_GETDLGCODE: return memo->DialogCode(lParam);
    case WM_KEYDOWN: return memo->KeyDown(wParam);
    case WM_SYSKEYDOWN:
      return wParam == VK_BACK ? memo->AltBackspace() : DefWindowProcW(window, message, wParam, lParam);
    case WM_CHAR: return memo->Char(wParam);
    case WM_LBUTTONDOWN: return memo->ButtonDown(lParam);
    case WM_LBUTTONDBLCLK: return memo->DoubleClick();
    case WM_MOUSEMOVE: return memo->MouseMove(lParam);
    case WM_LBUTTONUP: return memo->ButtonUp();
    case WM_CAPTURECHANGED: return memo->CaptureChanged();
    case WM_MOUSEWHEEL: return memo->Wheel(wParam);
    case WM_CONTEXTMENU: return memo->ContextMenu(lParam);
    case WM_COPY: return memo->Copy();
    case WM_CUT: return memo->Cut();
    case WM_PASTE: return memo->Paste();
    case WM_CLEAR: return memo->Clear();
    case WM_SETFONT: return memo->SetFont(wParam, lParam);
    case WM_GETFONT: return memo->Font();
    case WM_SIZE: return memo->Resized();
    case WM_SETFOCUS: return memo->FocusGained();
    case WM_KILLFOCUS: return memo->FocusLost();
    case WM_ERASEBKGND: return 1;  // painted whole in WM_PAINT
    case WM_PAINT: return memo->Paint();
    default: return DefWindowProcW(window, message, wParam, lParam);
  }
}

}  // namespace

const wchar_t* MemoClass() {
  static const ATOM registered = [] {
    WNDCLASSEXW memoClass{};
    memoClass.cbSize = sizeof memoClass;
    memoClass.style = CS_DBLCLKS;
    memoClass.lpfnWndProc = &MemoProcedure;
    memoClass.cbWndExtra = sizeof(Memo*);
    memoClass.hInstance = GetModuleHandleW(nullptr);
    memoClass.hCursor = LoadCursorW(nullptr, IDC_IBEAM);
    memoClass.lpszClassName = ClassName;
    return RegisterClassExW(&memoClass);
  }();
  (void)registered;
  return ClassName;
}

Memo::Memo(HWND window, std::wstring accessibleName)
    : window_(window), accessibleName_(std::move(accessibleName)), measuring_(CreateCompatibleDC(nullptr)) {
  Measure();
  model_.SetWordStarts(&SystemWordStarts);
}

Memo::~Memo() { DeleteDC(measuring_); }

void Memo::Changed() {
  if (model_.EditCount() != announced_.edits) {
    modified_ = true;
    Announce(EVENT_OBJECT_VALUECHANGE, OBJID_CLIENT);
  }
  if (model_.Anchor() != announced_.anchor || model_.Caret() != announced_.caret) {
    Announce(EVENT_OBJECT_TEXTSELECTIONCHANGED, OBJID_CLIENT);
  }
  announced_ = {model_.EditCount(), model_.Anchor(), model_.Caret()};
  InvalidateRect(window_, nullptr, FALSE);
  PlaceCaret();
}

void Memo::Announce(DWORD event, LONG object) const { NotifyWinEvent(event, window_, object, CHILDID_SELF); }

// ---------------------------------------------------------------- the text and the selection

// Set whole, the text is new, not an edit: nothing to undo and not modified.
LRESULT Memo::SetText(LPARAM text) {
  model_.SetText(Utf16(reinterpret_cast<const wchar_t*>(text)));
  modified_ = false;
  announced_.edits = model_.EditCount();
  Announce(EVENT_OBJECT_VALUECHANGE, OBJID_CLIENT);
  Changed();
  return TRUE;
}

LRESULT Memo::TextLength() const { return static_cast<LRESULT>(model_.Text().size()); }

LRESULT Memo::GetText(WPARAM room, LPARAM out) const {
  if (room == 0) return 0;
  return CopyOut(std::u16string_view(model_.Text()).substr(0, room - 1), reinterpret_cast<wchar_t*>(out), room);
}

// A start of -1 takes the selection away, an end of -1 selects to the text's end; the
// view follows the caret, as in Wine's box.
LRESULT Memo::SetSelection(WPARAM start, LPARAM end) {
  const auto from = static_cast<INT_PTR>(start);
  const auto to = static_cast<INT_PTR>(end);
  if (from < 0) {
    model_.Select(model_.Caret(), model_.Caret());
  } else {
    model_.Select(static_cast<std::size_t>(from), to < 0 ? model_.Text().size() : static_cast<std::size_t>(to));
  }
  model_.ScrollToCaret();
  Changed();
  return TRUE;  // as Wine's box answers; Windows documents no value
}

// Past 65,535 the packed answer is -1, as Windows documents; the ends are given whole.
LRESULT Memo::GetSelection(WPARAM start, LPARAM end) const {
  const std::size_t from = model_.SelectionStart();
  const std::size_t to = model_.SelectionEnd();
  if (start != 0) *reinterpret_cast<DWORD*>(start) = static_cast<DWORD>(from);
  if (end != 0) *reinterpret_cast<DWORD*>(end) = static_cast<DWORD>(to);
  if (from > 0xFFFF || to > 0xFFFF) return -1;
  return MAKELRESULT(from, to);
}

// A program's edit, which a read-only box takes too, as the system's does.
LRESULT Memo::ReplaceSelection(WPARAM canUndo, LPARAM text) {
  model_.ReplaceSelection(Utf16(reinterpret_cast<const wchar_t*>(text)));
  if (canUndo == FALSE) model_.ForgetUndo();
  Changed();
  return TRUE;  // as Wine's box answers; Windows documents no value
}

LRESULT Memo::Undo() {
  if (ReadOnly()) return FALSE;
  const bool undone = model_.Undo();
  Changed();
  return undone ? TRUE : FALSE;
}

LRESULT Memo::CanUndo() const { return model_.CanUndo() ? TRUE : FALSE; }

LRESULT Memo::EmptyUndoBuffer() {
  model_.ForgetUndo();
  return 0;
}

LRESULT Memo::Modified() const { return modified_ ? TRUE : FALSE; }

LRESULT Memo::SetModified(WPARAM modified) {
  modified_ = modified != FALSE;
  return 0;
}

LRESULT Memo::SetReadOnly(WPARAM readOnly) {
  const LONG style = GetWindowLongW(window_, GWL_STYLE);
  SetWindowLongW(window_, GWL_STYLE, readOnly != FALSE ? style | ES_READONLY : style & ~ES_READONLY);
  Changed();
  return TRUE;
}

LRESULT Memo::AccessibleObject(WPARAM flags, LPARAM objectId) {
  return AnswerAccessibilityQuery(window_, flags, objectId, {accessibleName_, L"", true});
}

// ---------------------------------------------------------------- lines and scrolling
//
// Lines as a program counts them: the rows shown, a long line wrapping into several, as
// the system's box counts them when it wraps; -1 names the caret's line. The rows of the
// whole text are found on the first of these questions (MemoModel::WrappedRowCount).

LRESULT Memo::LineCount() const { return static_cast<LRESULT>(model_.WrappedRowCount()); }

LRESULT Memo::LineIndex(WPARAM line) const {
  const auto row = static_cast<INT_PTR>(line);
  if (row >= static_cast<INT_PTR>(model_.WrappedRowCount())) return -1;
  return static_cast<LRESULT>(
      model_.WrappedRowStart(row < 0 ? model_.WrappedRowOf(model_.Caret()) : static_cast<std::size_t>(row)));
}

LRESULT Memo::LineFromChar(WPARAM offset) const {
  const auto at = static_cast<INT_PTR>(offset);
  return static_cast<LRESULT>(model_.WrappedRowOf(at < 0 ? model_.SelectionStart() : static_cast<std::size_t>(at)));
}

// For an offset, the length of its row; for -1, the characters of the selection's rows
// that are not selected.
LRESULT Memo::LineLength(WPARAM offset) const {
  const auto at = static_cast<INT_PTR>(offset);
  if (at >= 0) {
    const std::size_t row = model_.WrappedRowOf(static_cast<std::size_t>(at));
    return static_cast<LRESULT>(model_.WrappedRowEnd(row) - model_.WrappedRowStart(row));
  }
  const std::size_t first = model_.WrappedRowOf(model_.SelectionStart());
  const std::size_t last = model_.WrappedRowOf(model_.SelectionEnd());
  return static_cast<LRESULT>(
      (model_.SelectionStart() - model_.WrappedRowStart(first)) +
      (model_.WrappedRowEnd(last) - std::min(model_.SelectionEnd(), model_.WrappedRowEnd(last))));
}

// The row into a buffer whose room is its first word, as the system's box copies it.
LRESULT Memo::GetLine(WPARAM line, LPARAM out) const {
  const auto asked = static_cast<INT_PTR>(line);
  if (asked >= static_cast<INT_PTR>(model_.WrappedRowCount()) || out == 0) return 0;
  const std::size_t row = asked < 0 ? model_.WrappedRowOf(model_.Caret()) : static_cast<std::size_t>(asked);
  auto* buffer = reinterpret_cast<wchar_t*>(out);
  const std::size_t room = *reinterpret_cast<const WORD*>(buffer);
  const std::size_t start = model_.WrappedRowStart(row);
  return CopyOut(std::u16string_view(model_.Text()).substr(start, model_.WrappedRowEnd(row) - start), buffer, room);
}

LRESULT Memo::FirstVisibleLine() const { return static_cast<LRESULT>(FirstVisibleRow()); }

LRESULT Memo::LineScroll(LPARAM lines) {
  ScrollToRow(FirstVisibleRow() + static_cast<long>(lines));
  return TRUE;
}

// As the system's box answers: the rows it scrolls in the low word, TRUE in the high one;
// FALSE when it does not move, or for a request it does not know.
LRESULT Memo::Scroll(WPARAM action) {
  const long first = FirstVisibleRow();
  const long rows = static_cast<long>(model_.WrappedRowCount());
  const long page = VisibleRows();
  long by = 0;
  switch (action) {
    case SB_LINEUP: by = first > 0 ? -1 : 0; break;
    case SB_LINEDOWN: by = first < rows - 1 ? 1 : 0; break;
    case SB_PAGEUP: by = first > 0 ? -page : 0; break;
    case SB_PAGEDOWN: by = first < rows - 1 ? page : 0; break;
    default: return FALSE;
  }
  by = std::min(by, LastTopRow() - first);
  if (by == 0) return FALSE;
  ScrollToRow(first + by);
  return MAKELRESULT(static_cast<WORD>(static_cast<short>(by)), TRUE);
}

LRESULT Memo::ScrollCaret() {
  model_.ScrollToCaret();
  Changed();
  return TRUE;  // as Wine's box answers; Windows documents no value
}

// A box without scroll bars takes a thumb's position as a percentage of the way down,
// as the system's box does.
LRESULT Memo::VerticalScroll(WPARAM request) {
  const long first = FirstVisibleRow();
  const long page = std::max<long>(1, VisibleRows());
  switch (LOWORD(request)) {
    case SB_TOP: ScrollToRow(0); break;
    case SB_BOTTOM: ScrollToRow(static_cast<long>(model_.WrappedRowCount())); break;
    case SB_LINEUP: ScrollToRow(first - 1); break;
    case SB_LINEDOWN: ScrollToRow(first + 1); break;
    case SB_PAGEUP: ScrollToRow(first - page); break;
    case SB_PAGEDOWN: ScrollToRow(first + page); break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: {
      const int percent = static_cast<short>(HIWORD(request));
      if (percent < 0 || percent > 100) break;
      ScrollToRow(percent * (static_cast<long>(model_.WrappedRowCount()) - VisibleRows()) / 100);
      break;
    }
    default: break;
  }
  return 0;
}

// The row that is first in view when the text's end is at the view's bottom.
long Memo::LastTopRow() const { return std::max<long>(0, static_cast<long>(model_.WrappedRowCount()) - VisibleRows()); }

// Scrolls so that the row `row` of the text is the first in view, as far as the text goes.
void Memo::ScrollToRow(long row) {
  model_.ScrollRows(std::clamp(row, 0L, LastTopRow()) - FirstVisibleRow());
  Changed();
}

// ---------------------------------------------------------------- places

// -1 for the text's end and past it, as the system's box answers.
LRESULT Memo::PositionOfChar(WPARAM offset) const {
  if (static_cast<INT_PTR>(offset) < 0 || offset >= model_.Text().size()) return -1;
  const std::size_t row = model_.WrappedRowOf(offset);
  const int x = Margin + model_.XOf(model_.WrappedRowStart(row), offset);
  const int y = TopMargin + static_cast<int>(static_cast<long>(row) - FirstVisibleRow()) * lineHeight_;
  return MAKELRESULT(static_cast<WORD>(static_cast<short>(x)), static_cast<WORD>(static_cast<short>(y)));
}

// -1 for a point outside the box; otherwise the character's offset and its row, each in
// 16 bits, as the system's box packs them.
LRESULT Memo::CharAtPosition(LPARAM point) const {
  const POINT at{GET_X_LPARAM(point), GET_Y_LPARAM(point)};
  RECT client{};
  GetClientRect(window_, &client);
  if (!PtInRect(&client, at)) return -1;
  const std::size_t offset = model_.OffsetAt(RowAt(at.y), at.x - Margin);
  return MAKELRESULT(static_cast<WORD>(offset), static_cast<WORD>(model_.WrappedRowOf(offset)));
}

LRESULT Memo::GetRect(LPARAM rect) const {
  if (rect != 0) *reinterpret_cast<RECT*>(rect) = FormattingRect();
  return 0;
}

}  // namespace window::win32
