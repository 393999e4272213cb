#include "window/win32/memo_control.h"

#include <windowsx.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "window/win32/memo_model.h"

namespace window::win32 {

namespace {

constexpr wchar_t ClassName[] = L"TMemo";
constexpr int Margin = 2;  // between the box's edge and its text, as in the system's box

using Move = MemoModel::Move;

std::u16string_view Utf16(const wchar_t* text) {
  return {reinterpret_cast<const char16_t*>(text), std::char_traits<wchar_t>::length(text)};
}

bool KeyDown(int key) { return GetKeyState(key) < 0; }

class Memo {
 public:
  explicit Memo(HWND window) : window_(window), measuring_(CreateCompatibleDC(nullptr)) { Measure(); }
  ~Memo() { DeleteDC(measuring_); }
  Memo(const Memo&) = delete;
  Memo& operator=(const Memo&) = delete;

  LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);

 private:
  void Measure();
  int CharWidth(char16_t c);
  void Changed();
  void ShowCaret();
  void Paint();
  void PaintRow(HDC dc, const MemoModel::ShownRow& row, int y, std::size_t selectionStart, std::size_t selectionEnd);
  long RowAt(int y) const { return static_cast<long>(y >= 0 ? y / lineHeight_ : y / lineHeight_ - 1); }
  std::size_t OffsetAt(LPARAM point) const {
    return model_.OffsetAt(RowAt(GET_Y_LPARAM(point)), GET_X_LPARAM(point) - Margin);
  }
  void KeyPressed(WPARAM key);
  void CharTyped(wchar_t c);
  void SelectWordAt(std::size_t offset);
  void Copy();
  void Paste();
  void ShowMenu(LPARAM point);

  HWND window_;
  HDC measuring_;
  HFONT font_ = nullptr;
  int lineHeight_ = 13;
  std::vector<int> widths_;  // each character's width once measured, -1 before
  MemoModel model_;
  bool focused_ = false;
  bool selecting_ = false;
  int wheelRest_ = 0;
};

void Memo::Measure() {
  SelectObject(measuring_, font_ != nullptr ? font_ : GetStockObject(DEFAULT_GUI_FONT));
  TEXTMETRICW metrics{};
  GetTextMetricsW(measuring_, &metrics);
  lineHeight_ = std::max<int>(metrics.tmHeight, 1);
  widths_.assign(0x10000, -1);
  RECT client{};
  GetClientRect(window_, &client);
  // Tab stops every eight average characters, as in the system's box.
  model_.SetMeasures([this](char16_t c) { return CharWidth(c); }, 8 * std::max<int>(metrics.tmAveCharWidth, 1),
                     client.right - 2 * Margin, std::max<int>((client.bottom - 2) / lineHeight_, 1));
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

void Memo::Changed() {
  InvalidateRect(window_, nullptr, FALSE);
  ShowCaret();
}

void Memo::ShowCaret() {
  if (!focused_) return;
  const auto [row, x] = model_.CaretPoint();
  RECT client{};
  GetClientRect(window_, &client);
  const int y = 1 + static_cast<int>(row) * lineHeight_;
  const bool inView = row >= 0 && y + lineHeight_ <= client.bottom;
  SetCaretPos(inView ? Margin + x : -100, inView ? y : -100);
}

void Memo::Paint() {
  PAINTSTRUCT paint;
  const HDC dc = BeginPaint(window_, &paint);
  RECT client{};
  GetClientRect(window_, &client);
  FillRect(dc, &client, GetSysColorBrush(COLOR_WINDOW));
  SelectObject(dc, font_ != nullptr ? font_ : GetStockObject(DEFAULT_GUI_FONT));
  // The selection shows while the box has the focus, as in the system's box.
  const std::size_t start = focused_ ? model_.SelectionStart() : 0;
  const std::size_t end = focused_ ? model_.SelectionEnd() : 0;
  int y = 1;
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

void Memo::KeyPressed(WPARAM key) {
  const bool shift = KeyDown(VK_SHIFT);
  const bool control = KeyDown(VK_CONTROL);
  switch (key) {
    case VK_LEFT: model_.MoveCaret(Move::Left, shift); break;
    case VK_RIGHT: model_.MoveCaret(Move::Right, shift); break;
    case VK_UP: model_.MoveCaret(Move::Up, shift); break;
    case VK_DOWN: model_.MoveCaret(Move::Down, shift); break;
    case VK_PRIOR: model_.MoveCaret(Move::PageUp, shift); break;
    case VK_NEXT: model_.MoveCaret(Move::PageDown, shift); break;
    case VK_HOME: model_.MoveCaret(control ? Move::TextStart : Move::RowStart, shift); break;
    case VK_END: model_.MoveCaret(control ? Move::TextEnd : Move::RowEnd, shift); break;
    case VK_DELETE:
      if (shift) Copy();
      if (shift || !control) model_.DeleteForward();
      break;
    case VK_INSERT:
      if (control) Copy();
      if (shift) Paste();
      break;
    case 'A':
      if (control) model_.SelectAll();
      break;
    case 'C':
      if (control) Copy();
      break;
    case 'X':
      if (control) {
        Copy();
        model_.ReplaceSelection(u"");
      }
      break;
    case 'V':
      if (control) Paste();
      break;
    default: return;
  }
  Changed();
}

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
  if (selected.empty() || !OpenClipboard(window_)) return;
  EmptyClipboard();
  if (const HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, (selected.size() + 1) * sizeof(char16_t))) {
    auto* copy = static_cast<char16_t*>(GlobalLock(memory));
    std::copy(selected.begin(), selected.end(), copy);
    copy[selected.size()] = u'\0';
    GlobalUnlock(memory);
    if (SetClipboardData(CF_UNICODETEXT, memory) == nullptr) GlobalFree(memory);
  }
  CloseClipboard();
}

void Memo::Paste() {
  if (!OpenClipboard(window_)) return;
  if (const HANDLE memory = GetClipboardData(CF_UNICODETEXT)) {
    if (const auto* text = static_cast<const wchar_t*>(GlobalLock(memory))) {
      model_.ReplaceSelection(Utf16(text));
      GlobalUnlock(memory);
    }
  }
  CloseClipboard();
}

// The text box's menu, as the system's box has one; in the product's language.
void Memo::ShowMenu(LPARAM point) {
  enum Command : UINT { CutCommand = 1, CopyCommand, PasteCommand, DeleteCommand, SelectAllCommand };
  const bool selection = model_.SelectionStart() != model_.SelectionEnd();
  const HMENU menu = CreatePopupMenu();
  AppendMenuW(menu, selection ? MF_STRING : MF_GRAYED, CutCommand, L"Recor&tar");
  AppendMenuW(menu, selection ? MF_STRING : MF_GRAYED, CopyCommand, L"&Copiar");
  AppendMenuW(menu, IsClipboardFormatAvailable(CF_UNICODETEXT) ? MF_STRING : MF_GRAYED, PasteCommand, L"C&olar");
  AppendMenuW(menu, selection ? MF_STRING : MF_GRAYED, DeleteCommand, L"&Excluir");
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuW(menu, MF_STRING, SelectAllCommand, L"Selecionar &tudo");
  POINT at{GET_X_LPARAM(point), GET_Y_LPARAM(point)};
  if (at.x == -1 && at.y == -1) {  // from the keyboard: at the box's corner
    at = {0, 0};
    ClientToScreen(window_, &at);
  }
  const auto command =
      static_cast<UINT>(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, at.x, at.y, 0, window_, nullptr));
  DestroyMenu(menu);
  switch (command) {
    case CutCommand: Handle(WM_CUT, 0, 0); break;
    case CopyCommand: Copy(); break;
    case PasteCommand: Handle(WM_PASTE, 0, 0); break;
    case DeleteCommand: Handle(WM_CLEAR, 0, 0); break;
    case SelectAllCommand:
      model_.SelectAll();
      Changed();
      break;
    default: break;
  }
}

LRESULT Memo::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SETTEXT:
      model_.SetText(lParam != 0 ? Utf16(reinterpret_cast<const wchar_t*>(lParam)) : std::u16string_view());
      Changed();
      return TRUE;
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(model_.Text().size());
    case WM_GETTEXT: {
      if (wParam == 0) return 0;
      const std::size_t count = std::min<std::size_t>(wParam - 1, model_.Text().size());
      auto* out = reinterpret_cast<wchar_t*>(lParam);
      std::copy_n(model_.Text().data(), count, out);
      out[count] = L'\0';
      return static_cast<LRESULT>(count);
    }
    case EM_GETLINECOUNT: return static_cast<LRESULT>(model_.LineCount());
    case EM_SETSEL: {
      const auto start = static_cast<INT_PTR>(wParam);
      const auto end = static_cast<INT_PTR>(lParam);
      if (start < 0) {
        model_.Select(model_.Caret(), model_.Caret());
      } else {
        model_.Select(static_cast<std::size_t>(start), end < 0 ? model_.Text().size() : static_cast<std::size_t>(end));
      }
      Changed();
      return 0;
    }
    case EM_GETSEL: {
      const auto start = static_cast<DWORD>(model_.SelectionStart());
      const auto end = static_cast<DWORD>(model_.SelectionEnd());
      if (wParam != 0) *reinterpret_cast<DWORD*>(wParam) = start;
      if (lParam != 0) *reinterpret_cast<DWORD*>(lParam) = end;
      return MAKELRESULT(std::min<DWORD>(start, 0xFFFF), std::min<DWORD>(end, 0xFFFF));
    }
    case EM_REPLACESEL:
      model_.ReplaceSelection(Utf16(reinterpret_cast<const wchar_t*>(lParam)));
      Changed();
      return 0;
    case EM_SCROLLCARET:
      model_.ScrollToCaret();
      Changed();
      return 0;
    case EM_GETLIMITTEXT: return 0x7FFFFFFE;  // no limit
    case EM_SETLIMITTEXT: return 0;
    case WM_SETFONT:
      font_ = reinterpret_cast<HFONT>(wParam);
      Measure();
      if (LOWORD(lParam)) Changed();
      return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(font_);
    case WM_SIZE:
      Measure();
      Changed();
      return 0;
    case WM_GETDLGCODE: {
      LRESULT code = DLGC_WANTCHARS | DLGC_WANTARROWS | DLGC_HASSETSEL;
      // Enter starts a new line here; TAB moves the focus on.
      const auto* key = reinterpret_cast<const MSG*>(lParam);
      if (key != nullptr && key->message == WM_KEYDOWN && key->wParam == VK_RETURN) code |= DLGC_WANTMESSAGE;
      return code;
    }
    case WM_KEYDOWN: KeyPressed(wParam); return 0;
    case WM_CHAR: CharTyped(static_cast<wchar_t>(wParam)); return 0;
    case WM_COPY: Copy(); return 0;
    case WM_CUT:
      Copy();
      model_.ReplaceSelection(u"");
      Changed();
      return 0;
    case WM_PASTE:
      Paste();
      Changed();
      return 0;
    case WM_CLEAR:
      model_.ReplaceSelection(u"");
      Changed();
      return 0;
    case WM_LBUTTONDOWN:
      SetFocus(window_);
      SetCapture(window_);
      selecting_ = true;
      model_.Select(KeyDown(VK_SHIFT) ? model_.Anchor() : OffsetAt(lParam), OffsetAt(lParam));
      Changed();
      return 0;
    case WM_LBUTTONDBLCLK:
      SelectWordAt(OffsetAt(lParam));
      Changed();
      return 0;
    case WM_MOUSEMOVE:
      if (selecting_) {
        RECT client{};
        GetClientRect(window_, &client);
        // Dragging past the top or the bottom scrolls the text under the mouse.
        if (GET_Y_LPARAM(lParam) < 0) model_.ScrollRows(-1);
        if (GET_Y_LPARAM(lParam) >= client.bottom) model_.ScrollRows(1);
        model_.Select(model_.Anchor(), OffsetAt(lParam));
        Changed();
      }
      return 0;
    case WM_LBUTTONUP:
      if (selecting_) ReleaseCapture();
      return 0;
    case WM_CAPTURECHANGED: selecting_ = false; return 0;
    case WM_MOUSEWHEEL:
      wheelRest_ += GET_WHEEL_DELTA_WPARAM(wParam);
      model_.ScrollRows(-3L * (wheelRest_ / WHEEL_DELTA));
      wheelRest_ %= WHEEL_DELTA;
      Changed();
      return 0;
    case WM_SETFOCUS:
      focused_ = true;
      CreateCaret(window_, nullptr, 1, lineHeight_);
      ::ShowCaret(window_);
      Changed();
      return 0;
    case WM_KILLFOCUS:
      focused_ = false;
      DestroyCaret();
      Changed();
      return 0;
    case WM_CONTEXTMENU:
      SetFocus(window_);
      ShowMenu(lParam);
      return 0;
    case WM_ERASEBKGND: return 1;  // painted whole in WM_PAINT
    case WM_PAINT: Paint(); return 0;
    default: return DefWindowProcW(window_, message, wParam, lParam);
  }
}

LRESULT CALLBACK MemoProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(new Memo(window)));
  }
  auto* memo = reinterpret_cast<Memo*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (message == WM_NCDESTROY) {
    SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    delete memo;
    return DefWindowProcW(window, message, wParam, lParam);
  }
  if (memo == nullptr || message == WM_NCCREATE) return DefWindowProcW(window, message, wParam, lParam);
  return memo->Handle(message, wParam, lParam);
}

}  // namespace

const wchar_t* MemoClass() {
  static const ATOM registered = [] {
    WNDCLASSEXW memoClass{};
    memoClass.cbSize = sizeof memoClass;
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
