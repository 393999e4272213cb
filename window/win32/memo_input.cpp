// Memo1's answers to a person: the keyboard, the mouse, the clipboard and the menu. A
// read-only box refuses each edit here, as the system's box does.
#include <windowsx.h>

#include <algorithm>

#include "window/win32/memo_menu.h"
#include "window/win32/memo_state.h"

namespace window::win32 {

namespace {

using Move = MemoModel::Move;

bool IsHeld(int key) { return GetKeyState(key) < 0; }

}  // namespace

// A multi-line box wants every key, as the system's does; Enter starts a new line here,
// while TAB moves the focus on.
LRESULT Memo::DialogCode(LPARAM message) const {
  LRESULT code = DLGC_WANTCHARS | DLGC_WANTARROWS | DLGC_HASSETSEL | DLGC_WANTALLKEYS;
  const auto* key = reinterpret_cast<const MSG*>(message);
  if (key != nullptr && key->message == WM_KEYDOWN && key->wParam == VK_RETURN) code |= DLGC_WANTMESSAGE;
  if (key != nullptr && key->message == WM_KEYDOWN && key->wParam == VK_TAB) code &= ~DLGC_WANTALLKEYS;
  return code;
}

LRESULT Memo::KeyDown(WPARAM key) {
  const bool shift = IsHeld(VK_SHIFT);
  const bool control = IsHeld(VK_CONTROL);
  switch (key) {
    case VK_LEFT: model_.MoveCaret(control ? Move::WordLeft : Move::Left, shift); break;
    case VK_RIGHT: model_.MoveCaret(control ? Move::WordRight : Move::Right, shift); break;
    case VK_UP: model_.MoveCaret(Move::Up, shift); break;
    case VK_DOWN: model_.MoveCaret(Move::Down, shift); break;
    case VK_PRIOR: model_.MoveCaret(Move::PageUp, shift); break;
    case VK_NEXT: model_.MoveCaret(Move::PageDown, shift); break;
    case VK_HOME: model_.MoveCaret(control ? Move::TextStart : Move::RowStart, shift); break;
    case VK_END: model_.MoveCaret(control ? Move::TextEnd : Move::RowEnd, shift); break;
    case VK_BACK:  // a plain Backspace comes as a character
      if (control && !ReadOnly()) model_.DeleteWordBackward();
      break;
    case VK_DELETE: DeletePressed(control, shift); break;
    case VK_INSERT:
      if (control) Copy();
      if (shift && !ReadOnly()) PasteText();
      break;
    default:
      if (control) ControlLetterPressed(key);
      break;
  }
  Changed();
  return 0;
}

// As in the system's box: Shift cuts the selection or, with none, takes the character
// before the caret; Ctrl takes the rest of the row; both together do nothing.
void Memo::DeletePressed(bool control, bool shift) {
  if (ReadOnly() || (control && shift)) return;
  if (shift && model_.SelectionStart() != model_.SelectionEnd()) {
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

void Memo::ControlLetterPressed(WPARAM key) {
  switch (key) {
    case 'A': model_.SelectAll(); break;
    case 'C': Copy(); break;
    case 'X':
      if (ReadOnly()) break;
      Copy();
      model_.ReplaceSelection(u"");
      break;
    case 'V':
      if (!ReadOnly()) PasteText();
      break;
    case 'Z':
      if (!ReadOnly()) model_.Undo();
      break;
    default: break;
  }
}

// The older key for undo.
LRESULT Memo::AltBackspace() {
  if (!ReadOnly()) model_.Undo();
  Changed();
  return 0;
}

// In a read-only box Enter goes to the next row's start, as in the system's box.
LRESULT Memo::Char(WPARAM character) {
  const auto c = static_cast<wchar_t>(character);
  if (c == L'\r' && ReadOnly()) {
    model_.MoveCaret(Move::RowStart, false);
    model_.MoveCaret(Move::Down, false);
  } else if (ReadOnly()) {
    return 0;
  } else if (c == L'\r') {
    model_.ReplaceSelection(u"\r\n");
  } else if (c == L'\b') {
    model_.DeleteBackward();
  } else if (c >= 0x20 && c != 0x7F) {
    const char16_t typed = static_cast<char16_t>(c);
    model_.ReplaceSelection(std::u16string_view(&typed, 1));
  } else {
    return 0;  // Ctrl with a letter, handled as a key
  }
  Changed();
  return 0;
}

LRESULT Memo::ButtonDown(LPARAM point) {
  SetFocus(window_);
  SetCapture(window_);
  selecting_ = true;
  PlaceCaretAt(point, IsHeld(VK_SHIFT));
  Changed();
  return 0;
}

// The word at the caret the first click placed, with the spaces after it; dragging on
// goes on from the word's start, as in the system's box.
LRESULT Memo::DoubleClick() {
  SetCapture(window_);
  selecting_ = true;
  model_.SelectWordAt(model_.Caret());
  model_.ScrollToCaret();
  Changed();
  return 0;
}

LRESULT Memo::MouseMove(LPARAM point) {
  if (!selecting_) return 0;
  DragTo(point);
  Changed();
  return 0;
}

// Dragging past the top or the bottom scrolls the text under the mouse.
void Memo::DragTo(LPARAM point) {
  RECT client{};
  GetClientRect(window_, &client);
  if (GET_Y_LPARAM(point) < 0) model_.ScrollRows(-1);
  if (GET_Y_LPARAM(point) >= client.bottom) model_.ScrollRows(1);
  PlaceCaretAt(point, true);
}

LRESULT Memo::ButtonUp() {
  if (selecting_) ReleaseCapture();
  return 0;
}

LRESULT Memo::CaptureChanged() {
  selecting_ = false;
  return 0;
}

LRESULT Memo::Wheel(WPARAM turn) {
  wheelRest_ += GET_WHEEL_DELTA_WPARAM(turn);
  model_.ScrollRows(-3L * (wheelRest_ / WHEEL_DELTA));
  wheelRest_ %= WHEEL_DELTA;
  Changed();
  return 0;
}

LRESULT Memo::ContextMenu(LPARAM point) {
  SetFocus(window_);
  ShowMenu(point);
  return 0;
}

// The text box's menu, as the system's box has one, with the words of the system's own
// box in the desktop's language; its items send their messages to the box.
void Memo::ShowMenu(LPARAM point) {
  const bool selection = model_.SelectionStart() != model_.SelectionEnd();
  const bool editable = !ReadOnly();
  const HMENU menu = CreatePopupMenu();
  const auto add = [menu](bool enabled, UINT command) {
    AppendMenuW(menu, enabled ? MF_STRING : MF_GRAYED, command, EditMenuText(command).c_str());
  };
  add(editable && model_.CanUndo(), WM_UNDO);
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  add(editable && selection, WM_CUT);
  add(selection, WM_COPY);
  add(editable && IsClipboardFormatAvailable(CF_UNICODETEXT), WM_PASTE);
  add(editable && selection, WM_CLEAR);
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  add(true, EM_SETSEL);
  POINT at{GET_X_LPARAM(point), GET_Y_LPARAM(point)};
  if (at.x == -1 && at.y == -1) {  // from the keyboard: at the box's corner
    at = {0, 0};
    ClientToScreen(window_, &at);
  }
  const auto command =
      static_cast<UINT>(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, at.x, at.y, 0, window_, nullptr));
  DestroyMenu(menu);
  if (command != 0) SendMessageW(window_, command, 0, command == EM_SETSEL ? -1 : 0);
}

// ---------------------------------------------------------------- the clipboard

LRESULT Memo::Copy() const {
  const std::u16string selected = model_.SelectedText();
  if (selected.empty() || !OpenClipboard(window_)) return 0;
  EmptyClipboard();
  if (const HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, (selected.size() + 1) * sizeof(char16_t))) {
    auto* copy = static_cast<char16_t*>(GlobalLock(memory));
    std::copy(selected.begin(), selected.end(), copy);
    copy[selected.size()] = u'\0';
    GlobalUnlock(memory);
    if (SetClipboardData(CF_UNICODETEXT, memory) == nullptr) GlobalFree(memory);
  }
  CloseClipboard();
  return 0;
}

// A read-only box copies and takes nothing away.
LRESULT Memo::Cut() {
  Copy();
  return Clear();
}

LRESULT Memo::Paste() {
  if (ReadOnly()) return 0;
  PasteText();
  Changed();
  return 0;
}

LRESULT Memo::Clear() {
  if (ReadOnly()) return 0;
  model_.ReplaceSelection(u"");
  Changed();
  return 0;
}

void Memo::PasteText() {
  if (!OpenClipboard(window_)) return;
  if (const HANDLE memory = GetClipboardData(CF_UNICODETEXT)) {
    if (const auto* text = static_cast<const wchar_t*>(GlobalLock(memory))) {
      model_.ReplaceSelection(Utf16(text));
      GlobalUnlock(memory);
    }
  }
  CloseClipboard();
}

}  // namespace window::win32
