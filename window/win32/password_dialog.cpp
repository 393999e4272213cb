// The database password, asked in a dialog of the program's own drawn as the system's.
#include <algorithm>
#include <array>
#include <exception>

#include "window/win32/dialog_parts.h"
#include "window/win32/dialogs.h"

namespace window::win32 {

namespace {

constexpr int QuestionText = 100;
constexpr int PasswordBox = 101;
constexpr int RememberBox = 102;

// The most characters the box takes: a connection carries a password of at most 255 bytes.
constexpr int MostCharacters = 255;

using namespace dialog_units;
constexpr int LeastWidth = 200;
constexpr int BoxHeight = 14;
constexpr int CheckHeight = 10;

struct PasswordDialog {
  const MessageBoxes::PasswordQuestion* question;
  std::optional<MessageBoxes::PasswordReply> reply;
  std::exception_ptr failure;  // raised again once the dialog is gone, never through the system's code
};

// The question on top, its box just after it (so that the system names the box by it),
// the check box when the password can be kept, then OK and Cancel at the right.
void LayOutPasswordDialog(HWND dialog, const MessageBoxes::PasswordQuestion& question) {
  SetWindowTextW(dialog, question.title.c_str());
  const HFONT font = DialogFontOf(dialog);
  const SIZE margin = DialogPixels(dialog, Margin, Margin);
  const SIZE related = DialogPixels(dialog, Related, Related);
  const SIZE button = DialogPixels(dialog, ButtonWidth, ButtonHeight);
  const int least = DialogPixels(dialog, LeastWidth, 0).cx;
  const SIZE text = WrappedTextSize(font, question.question, std::max(least, GetSystemMetrics(SM_CXSCREEN) / 2));
  const int inner = std::max<int>(least, text.cx);
  const int left = margin.cx, right = margin.cx + inner;
  int top = margin.cy;
  AddDialogControl(dialog, L"STATIC", question.question, SS_LEFT | SS_NOPREFIX, QuestionText,
                   {left, top, right, top + text.cy}, font);
  top += text.cy + related.cy;
  const int boxHeight = DialogPixels(dialog, 0, BoxHeight).cy;
  const HWND box = AddDialogControl(dialog, L"EDIT", {}, WS_TABSTOP | ES_PASSWORD | ES_AUTOHSCROLL, PasswordBox,
                                    {left, top, right, top + boxHeight}, font, WS_EX_CLIENTEDGE);
  SendMessageW(box, EM_LIMITTEXT, MostCharacters, 0);
  top += boxHeight;
  if (question.canRemember) {
    top += related.cy;
    const int checkHeight = DialogPixels(dialog, 0, CheckHeight).cy;
    AddDialogControl(dialog, L"BUTTON", question.remember, WS_TABSTOP | BS_AUTOCHECKBOX, RememberBox,
                     {left, top, right, top + checkHeight}, font);
    top += checkHeight;
  }
  top += margin.cy;
  const int cancelLeft = right - button.cx;
  const int okLeft = cancelLeft - related.cx - button.cx;
  AddDialogControl(dialog, L"BUTTON", SystemButtonText(IDOK), WS_TABSTOP | BS_DEFPUSHBUTTON, IDOK,
                   {okLeft, top, okLeft + button.cx, top + button.cy}, font);
  AddDialogControl(dialog, L"BUTTON", SystemButtonText(IDCANCEL), WS_TABSTOP | BS_PUSHBUTTON, IDCANCEL,
                   {cancelLeft, top, right, top + button.cy}, font);
  const SIZE outer = OuterSize(dialog, {right + margin.cx, top + button.cy + margin.cy});
  CentreOnScreen(dialog, outer.cx, outer.cy);
  SetFocus(box);
}

// What the box holds, read into a buffer of the program's that is wiped however the
// reading ends.
struct TypedText {
  std::array<wchar_t, MostCharacters + 1> characters{};
  int length = 0;
  ~TypedText() { platform::WipeMemory(characters.data(), sizeof characters); }
};

// The password as typed, in UTF-8, straight into a secret.
platform::Secret TypedPassword(HWND box) {
  TypedText typed;
  typed.length = GetWindowTextW(box, typed.characters.data(), static_cast<int>(typed.characters.size()));
  const int size = typed.length > 0 ? WideCharToMultiByte(CP_UTF8, 0, typed.characters.data(), typed.length, nullptr, 0,
                                                          nullptr, nullptr)
                                    : 0;
  platform::Secret password(static_cast<std::size_t>(std::max(size, 0)));
  if (size > 0) {
    WideCharToMultiByte(CP_UTF8, 0, typed.characters.data(), typed.length, password.Room(), size, nullptr, nullptr);
    password.Extend(static_cast<std::size_t>(size));
  }
  return password;
}

// The box's own copy of the typing is overwritten where it lies (a text of the same
// length takes the same place), and its undo emptied, before the box goes.
void WipeTypedText(HWND box) {
  const int length = GetWindowTextLengthW(box);
  if (length > 0) SetWindowTextW(box, std::wstring(static_cast<std::size_t>(length), L'*').c_str());
  SendMessageW(box, EM_EMPTYUNDOBUFFER, 0, 0);
  SetWindowTextW(box, L"");
}

INT_PTR Answered(HWND dialog, PasswordDialog& asked, int button) {
  const HWND box = GetDlgItem(dialog, PasswordBox);
  if (button == IDOK) {
    try {
      asked.reply = MessageBoxes::PasswordReply{
          TypedPassword(box), asked.question->canRemember && IsDlgButtonChecked(dialog, RememberBox) == BST_CHECKED};
    } catch (...) {
      asked.failure = std::current_exception();
    }
  }
  WipeTypedText(box);
  EndDialog(dialog, button);
  return TRUE;
}

INT_PTR CALLBACK PasswordDialogProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      SetWindowLongPtrW(dialog, DWLP_USER, lParam);
      LayOutPasswordDialog(dialog, *reinterpret_cast<PasswordDialog*>(lParam)->question);
      return FALSE;  // the focus is in the box
    case WM_COMMAND: {
      const int command = LOWORD(wParam);
      if (command != IDOK && command != IDCANCEL) return FALSE;
      return Answered(dialog, *reinterpret_cast<PasswordDialog*>(GetWindowLongPtrW(dialog, DWLP_USER)), command);
    }
    default: return FALSE;
  }
}

}  // namespace

std::optional<MessageBoxes::PasswordReply> MessageBoxes::AskPassword(HWND owner, const PasswordQuestion& question) {
  PasswordDialog asked{&question, std::nullopt, nullptr};
  ShowDialogInSystemFont(owner, DS_MODALFRAME, &PasswordDialogProcedure, &asked);
  if (asked.failure) std::rethrow_exception(asked.failure);
  return std::move(asked.reply);
}

}  // namespace window::win32
