#include "window/win32/speed_button.h"

#include "window/win32/accessible_object.h"

namespace window::win32 {

namespace {

constexpr wchar_t ClassName[] = L"TSpeedButton";

// The system's own button, which the speed button's class builds on, and where in the
// window's bytes, after the system button's own, the speed button keeps what it tells.
WNDPROC systemButtonProcedure = nullptr;
int factsOffset = 0;

AccessibleFacts* FactsOf(HWND button) {
  return reinterpret_cast<AccessibleFacts*>(GetWindowLongPtrW(button, factsOffset));
}

LRESULT CallSystemButton(HWND button, UINT message, WPARAM wParam, LPARAM lParam) {
  return CallWindowProcW(systemButtonProcedure, button, message, wParam, lParam);
}

LRESULT Created(HWND button, WPARAM wParam, LPARAM lParam) {
  const auto* facts =
      static_cast<const AccessibleFacts*>(reinterpret_cast<const CREATESTRUCTW*>(lParam)->lpCreateParams);
  SetWindowLongPtrW(button, factsOffset,
                    reinterpret_cast<LONG_PTR>(new AccessibleFacts(facts ? *facts : AccessibleFacts{})));
  return CallSystemButton(button, WM_NCCREATE, wParam, lParam);
}

LRESULT Destroyed(HWND button, WPARAM wParam, LPARAM lParam) {
  delete FactsOf(button);
  SetWindowLongPtrW(button, factsOffset, 0);
  return CallSystemButton(button, WM_NCDESTROY, wParam, lParam);
}

// It presses itself instead of letting the button take the focus first.
LRESULT Pressed(HWND button) {
  SetCapture(button);
  SendMessageW(button, BM_SETSTATE, TRUE, 0);
  return 0;
}

LRESULT Released(HWND button, LPARAM point) {
  if (GetCapture() != button) return 0;
  ReleaseCapture();
  SendMessageW(button, BM_SETSTATE, FALSE, 0);
  RECT client{};
  GetClientRect(button, &client);
  const POINT at{static_cast<short>(LOWORD(point)), static_cast<short>(HIWORD(point))};
  if (PtInRect(&client, at)) {
    SendMessageW(GetParent(button), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(button), BN_CLICKED),
                 reinterpret_cast<LPARAM>(button));
  }
  return 0;
}

LRESULT AccessibleObject(HWND button, WPARAM flags, LPARAM objectId) {
  const AccessibleFacts* facts = FactsOf(button);
  if (facts == nullptr) return CallSystemButton(button, WM_GETOBJECT, flags, objectId);
  return AnswerAccessibilityQuery(button, flags, objectId, *facts);
}

LRESULT CALLBACK SpeedButtonProcedure(HWND button, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_NCCREATE: return Created(button, wParam, lParam);
    case WM_NCDESTROY: return Destroyed(button, wParam, lParam);
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: return Pressed(button);
    case WM_LBUTTONUP: return Released(button, lParam);
    case WM_GETDLGCODE: return DLGC_STATIC;
    case WM_GETOBJECT: return AccessibleObject(button, wParam, lParam);
    default: return CallSystemButton(button, message, wParam, lParam);
  }
}

}  // namespace

// The system's button with a procedure of its own in front, from its creation on, and a
// few window bytes more: a class built on the system's.
const wchar_t* SpeedButtonClass() {
  static const ATOM registered = [] {
    WNDCLASSEXW buttonClass{};
    buttonClass.cbSize = sizeof buttonClass;
    if (!GetClassInfoExW(nullptr, L"BUTTON", &buttonClass)) return ATOM{0};
    systemButtonProcedure = buttonClass.lpfnWndProc;
    factsOffset = buttonClass.cbWndExtra;
    buttonClass.cbWndExtra += static_cast<int>(sizeof(AccessibleFacts*));
    buttonClass.lpfnWndProc = &SpeedButtonProcedure;
    buttonClass.hInstance = GetModuleHandleW(nullptr);
    buttonClass.lpszClassName = ClassName;
    return RegisterClassExW(&buttonClass);
  }();
  (void)registered;
  return ClassName;
}

}  // namespace window::win32
