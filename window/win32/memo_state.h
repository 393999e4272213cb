#pragma once

#include <windows.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "window/memo_model.h"

namespace window::win32 {

// What one Memo1 box holds, kept in its window's bytes from WM_NCCREATE to WM_NCDESTROY,
// and a handler for each message its procedure answers (memo_control.cpp). The handlers
// are grouped by concern: the program's messages (memo_control.cpp), the keyboard, the
// mouse and the clipboard (memo_input.cpp), and painting and measuring (memo_paint.cpp).
class Memo {
 public:
  Memo(HWND window, std::wstring accessibleName);
  ~Memo();
  Memo(const Memo&) = delete;
  Memo& operator=(const Memo&) = delete;

  // The text and the selection.
  LRESULT SetText(LPARAM text);
  LRESULT TextLength() const;
  LRESULT GetText(WPARAM room, LPARAM out) const;
  LRESULT SetSelection(WPARAM start, LPARAM end);
  LRESULT GetSelection(WPARAM start, LPARAM end) const;
  LRESULT ReplaceSelection(WPARAM canUndo, LPARAM text);
  LRESULT Undo();
  LRESULT CanUndo() const;
  LRESULT EmptyUndoBuffer();
  LRESULT Modified() const;
  LRESULT SetModified(WPARAM modified);
  LRESULT SetReadOnly(WPARAM readOnly);
  LRESULT AccessibleObject(WPARAM flags, LPARAM objectId);

  // Lines as a program counts them, and scrolling.
  LRESULT LineCount() const;
  LRESULT LineIndex(WPARAM line) const;
  LRESULT LineFromChar(WPARAM offset) const;
  LRESULT LineLength(WPARAM offset) const;
  LRESULT GetLine(WPARAM line, LPARAM out) const;
  LRESULT FirstVisibleLine() const;
  LRESULT LineScroll(LPARAM lines);
  LRESULT Scroll(WPARAM action);
  LRESULT ScrollCaret();
  LRESULT VerticalScroll(WPARAM request);

  // Places on the screen.
  LRESULT PositionOfChar(WPARAM offset) const;
  LRESULT CharAtPosition(LPARAM point) const;
  LRESULT GetRect(LPARAM rect) const;

  // The keyboard, the mouse and the clipboard (memo_input.cpp).
  LRESULT DialogCode(LPARAM message) const;
  LRESULT KeyDown(WPARAM key);
  LRESULT AltBackspace();
  LRESULT Char(WPARAM character);
  LRESULT ButtonDown(LPARAM point);
  LRESULT DoubleClick();
  LRESULT MouseMove(LPARAM point);
  LRESULT ButtonUp();
  LRESULT CaptureChanged();
  LRESULT Wheel(WPARAM turn);
  LRESULT ContextMenu(LPARAM point);
  LRESULT Copy() const;
  LRESULT Cut();
  LRESULT Paste();
  LRESULT Clear();

  // The font, the size, the focus and painting (memo_paint.cpp).
  LRESULT SetFont(WPARAM font, LPARAM redraw);
  LRESULT Font() const;
  LRESULT Resized();
  LRESULT FocusGained();
  LRESULT FocusLost();
  LRESULT Paint();

 private:
  // Between the box's edge and its text, and its first row's top: the system's multi-line
  // box's formatting rectangle (Wine's EDIT: one pixel in from the client area).
  static constexpr int Margin = 1;
  static constexpr int TopMargin = 1;

  // What a screen reader was last told, to tell it what changed.
  struct Announced {
    std::size_t edits = 0;
    std::size_t anchor = 0;
    std::size_t caret = 0;
  };

  static std::u16string_view Utf16(const wchar_t* text) {
    return text == nullptr
               ? std::u16string_view()
               : std::u16string_view(reinterpret_cast<const char16_t*>(text), std::char_traits<wchar_t>::length(text));
  }
  // A read-only box refuses the user's edits, and a program's but for replacing the
  // selection and the whole text, as the system's box does.
  bool ReadOnly() const { return (GetWindowLongW(window_, GWL_STYLE) & ES_READONLY) != 0; }
  // After anything that may have changed the text, the selection or the view: marks an
  // edit as a modification, tells screen readers, and shows the change.
  void Changed();
  void Announce(DWORD event, LONG object) const;
  void ScrollToRow(long row);
  long FirstVisibleRow() const { return static_cast<long>(model_.WrappedRowOf(model_.Top())); }
  long LastTopRow() const;
  void DeletePressed(bool control, bool shift);
  void ControlLetterPressed(WPARAM key);
  void PasteText();
  void DragTo(LPARAM point);
  void ShowMenu(LPARAM point);

  // Measuring and painting (memo_paint.cpp).
  void Measure();
  int AverageLetterWidth() const;
  int CharWidth(char16_t c);
  int VisibleRows() const;
  RECT FormattingRect() const;
  long RowAt(int y) const;
  std::size_t OffsetAt(LPARAM point) const;
  void PlaceCaretAt(LPARAM point, bool extend);
  void PlaceCaret();
  void PaintRow(HDC dc, const MemoModel::ShownRow& row, int y, std::size_t selectionStart, std::size_t selectionEnd);

  HWND window_;
  std::wstring accessibleName_;  // what screen readers call the box
  HDC measuring_;
  HFONT font_ = nullptr;
  int lineHeight_ = 13;
  std::vector<int> widths_;  // each character's width once measured, -1 before
  MemoModel model_;
  Announced announced_;
  POINT caretShown_{-1, -1};  // where the system's caret was put last
  bool focused_ = false;
  bool selecting_ = false;
  bool modified_ = false;  // the text was edited since it was set, as EM_GETMODIFY tells
  int wheelRest_ = 0;
};

}  // namespace window::win32
