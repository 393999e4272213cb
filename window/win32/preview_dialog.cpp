// The preview of an update of DROVANTE, in a dialog of the program's own drawn as the
// system's: what the update changes, the doctors concerned, and the question.
#include <algorithm>
#include <new>

#include "window/win32/dialog_parts.h"
#include "window/win32/dialogs.h"

namespace window::win32 {

namespace {

constexpr int SummaryText = 100;
constexpr int DoctorsList = 101;
constexpr int QuestionText = 102;

// In dialog units.
using namespace dialog_units;
constexpr int ButtonPadding = 16;  // around a button's words, which may be longer than a button
constexpr SIZE FirstSize{320, 240};
constexpr SIZE LeastSize{220, 160};

struct PreviewDialog {
  const std::wstring* title;
  const MessageBoxes::Preview* preview;
  // The heading and the counts, one text: the label just before the list, which names it
  // for a screen reader, so that the list is heard with what it lists.
  std::wstring summary;
  bool outOfMemory = false;  // the list could not take every doctor: the dialog is not shown
};

PreviewDialog* PreviewOf(HWND dialog) { return reinterpret_cast<PreviewDialog*>(GetWindowLongPtrW(dialog, DWLP_USER)); }

// Fills the list in one piece: its room taken at once, drawn once at the end. A first
// load lists a council's every doctor: 45,000 take 20 ms so under Wine (bench/
// preview_win32_bench). The list keeps their texts, where one without data of its own
// (LBS_NODATA) would be quicker still but give a screen reader no doctor to read.
// False when the list could not take them all, which a preview must never hide.
bool FillList(HWND list, const std::vector<std::wstring>& doctors) {
  std::size_t characters = 0;
  for (const std::wstring& doctor : doctors) characters += doctor.size() + 1;
  SendMessageW(list, WM_SETREDRAW, FALSE, 0);
  SendMessageW(list, LB_INITSTORAGE, doctors.size(), static_cast<LPARAM>(characters * sizeof(wchar_t)));
  bool taken = true;
  for (const std::wstring& doctor : doctors) {
    const LRESULT added = SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(doctor.c_str()));
    if (added == LB_ERR || added == LB_ERRSPACE) {
      taken = false;
      break;
    }
  }
  SendMessageW(list, WM_SETREDRAW, TRUE, 0);
  if (!doctors.empty()) SendMessageW(list, LB_SETCURSEL, 0, 0);
  return taken;
}

int UpdateButtonWidth(HWND dialog, const std::wstring& words) {
  const int padded = WrappedTextSize(DialogFontOf(dialog), words, 10000).cx + DialogPixels(dialog, ButtonPadding, 0).cx;
  return std::max<int>(padded, DialogPixels(dialog, ButtonWidth, 0).cx);
}

// The summary on top and the question at the foot, each wrapped at the dialog's width,
// the buttons under them at the right, and the list taking the height that is left.
void PlaceControls(HWND dialog, const PreviewDialog& shown, int width, int height) {
  const HFONT font = DialogFontOf(dialog);
  const SIZE margin = DialogPixels(dialog, Margin, Margin);
  const SIZE related = DialogPixels(dialog, Related, Related);
  const SIZE button = DialogPixels(dialog, ButtonWidth, ButtonHeight);
  const int inner = std::max<int>(width - 2 * margin.cx, 1);
  const SIZE summary = WrappedTextSize(font, shown.summary, inner);
  const SIZE question = WrappedTextSize(font, shown.preview->question, inner);
  const int buttonsTop = height - margin.cy - button.cy;
  const int questionTop = buttonsTop - margin.cy - question.cy;
  const int listTop = margin.cy + summary.cy + related.cy;
  const int listHeight = std::max<int>(questionTop - related.cy - listTop, 0);
  const int cancelLeft = width - margin.cx - button.cx;
  const int updateWidth = UpdateButtonWidth(dialog, shown.preview->update);
  const int updateLeft = cancelLeft - related.cx - updateWidth;
  const auto place = [dialog](int id, int left, int top, int w, int h) {
    SetWindowPos(GetDlgItem(dialog, id), nullptr, left, top, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
  };
  place(SummaryText, margin.cx, margin.cy, inner, summary.cy);
  place(DoctorsList, margin.cx, listTop, inner, listHeight);
  place(QuestionText, margin.cx, questionTop, inner, question.cy);
  place(IDOK, updateLeft, buttonsTop, updateWidth, button.cy);
  place(IDCANCEL, cancelLeft, buttonsTop, button.cx, button.cy);
  InvalidateRect(dialog, nullptr, TRUE);
}

// The controls in the order TAB and a screen reader meet them, the list filled, the
// dialog sized for the screen and centred on it, the focus in the list. False when the
// list could not be filled.
bool MakePreviewDialog(HWND dialog, PreviewDialog& shown) {
  const MessageBoxes::Preview& preview = *shown.preview;
  SetWindowTextW(dialog, shown.title->c_str());
  const HFONT font = DialogFontOf(dialog);
  constexpr RECT Later{0, 0, 0, 0};  // placed by PlaceControls
  AddDialogControl(dialog, L"STATIC", shown.summary, SS_LEFT | SS_NOPREFIX, SummaryText, Later, font);
  // The list's own text is its label's too, for the screen readers that name a list by
  // its text rather than by the label before it (Wine's); it shows nowhere.
  const HWND list = AddDialogControl(dialog, L"LISTBOX", shown.summary,
                                     WS_TABSTOP | WS_VSCROLL | LBS_NOINTEGRALHEIGHT | LBS_HASSTRINGS, DoctorsList,
                                     Later, font, WS_EX_CLIENTEDGE);
  if (!FillList(list, preview.doctors)) return false;
  AddDialogControl(dialog, L"STATIC", preview.question, SS_LEFT | SS_NOPREFIX, QuestionText, Later, font);
  AddDialogControl(dialog, L"BUTTON", preview.update, WS_TABSTOP | BS_DEFPUSHBUTTON, IDOK, Later, font);
  AddDialogControl(dialog, L"BUTTON", preview.cancel, WS_TABSTOP | BS_PUSHBUTTON, IDCANCEL, Later, font);
  const RECT around = WorkArea(GetWindow(dialog, GW_OWNER));
  const SIZE first = OuterSize(dialog, DialogPixels(dialog, FirstSize.cx, FirstSize.cy));
  CentreOnScreen(dialog, std::min<int>(first.cx, around.right - around.left),
                 std::min<int>(first.cy, around.bottom - around.top));
  RECT client{};
  GetClientRect(dialog, &client);
  PlaceControls(dialog, shown, client.right, client.bottom);
  SetFocus(list);
  return true;
}

void KeepLeastSize(HWND dialog, MINMAXINFO& limits) {
  const SIZE least = OuterSize(dialog, DialogPixels(dialog, LeastSize.cx, LeastSize.cy));
  limits.ptMinTrackSize = {least.cx, least.cy};
}

INT_PTR CALLBACK PreviewDialogProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  PreviewDialog* shown = PreviewOf(dialog);
  switch (message) {
    case WM_INITDIALOG:
      SetWindowLongPtrW(dialog, DWLP_USER, lParam);
      if (!MakePreviewDialog(dialog, *reinterpret_cast<PreviewDialog*>(lParam))) {
        reinterpret_cast<PreviewDialog*>(lParam)->outOfMemory = true;
        EndDialog(dialog, IDABORT);
      }
      return FALSE;  // the focus is in the list
    case WM_SIZE:
      if (shown != nullptr && wParam != SIZE_MINIMIZED) PlaceControls(dialog, *shown, LOWORD(lParam), HIWORD(lParam));
      return TRUE;
    case WM_GETMINMAXINFO:
      if (shown != nullptr) KeepLeastSize(dialog, *reinterpret_cast<MINMAXINFO*>(lParam));
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) != IDOK && LOWORD(wParam) != IDCANCEL) return FALSE;
      EndDialog(dialog, LOWORD(wParam));
      return TRUE;
    default: return FALSE;
  }
}

}  // namespace

bool MessageBoxes::ConfirmUpdate(HWND owner, const std::wstring& title, const Preview& preview) {
  PreviewDialog shown{&title, &preview, preview.heading + L"\n" + preview.counts};
  const INT_PTR answer = ShowDialogInSystemFont(owner, WS_THICKFRAME, &PreviewDialogProcedure, &shown);
  if (shown.outOfMemory) throw std::bad_alloc();
  return answer == IDOK;
}

}  // namespace window::win32
