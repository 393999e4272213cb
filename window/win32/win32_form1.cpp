#include "window/win32/win32_form1.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/code_page.h"
#include "window/application_title.h"
#include "window/instruction_text.h"
#include "window/win32/memo_control.h"

namespace window::win32 {

namespace {

constexpr wchar_t ClassName[] = L"TForm1";
constexpr wchar_t ApplicationClassName[] = L"TApplication";

enum ComponentId : int { Label1Id = 101, Edit1Id, SpeedButton1Id, BitBtn1Id, Memo1Id };

constexpr wchar_t SpeedButtonClassName[] = L"TSpeedButton";

// The system's kind of control for each component, as the layout describes it; Memo1 is
// a box of our own, and a button that never takes the focus a button of our own kind.
struct ControlKind {
  const wchar_t* className;
  DWORD style;
  DWORD extendedStyle;
};

ControlKind KindOf(const layout::Component& component) {
  if (&component == &layout::Label1) return {L"STATIC", SS_LEFT | SS_NOPREFIX, 0};
  if (&component == &layout::Edit1) return {L"EDIT", ES_AUTOHSCROLL, WS_EX_CLIENTEDGE};
  if (&component == &layout::Memo1) {
    // A box that does not wrap keeps each line on one row, as the system's box does.
    return {MemoClass(),
            static_cast<DWORD>(ES_MULTILINE | ES_AUTOVSCROLL | (component.behaviour.wraps ? 0 : ES_AUTOHSCROLL)),
            WS_EX_CLIENTEDGE};
  }
  if (!component.behaviour.takesFocus) return {SpeedButtonClassName, BS_PUSHBUTTON, 0};
  return {L"BUTTON", BS_PUSHBUTTON, 0};
}

int IdOf(const layout::Component& component) {
  if (&component == &layout::Label1) return Label1Id;
  if (&component == &layout::Edit1) return Edit1Id;
  if (&component == &layout::SpeedButton1) return SpeedButton1Id;
  if (&component == &layout::BitBtn1) return BitBtn1Id;
  return Memo1Id;
}

// Text for a control: Windows-1252 lines, a byte with no picture of its own (a NUL byte,
// which would end the control's text, an escape) shown as the command line shows it.
std::wstring ControlText(std::string_view lines) {
  return platform::WideFromUtf8(platform::Utf8Table::For(platform::Utf8Table::Controls::Visible).Convert(lines));
}

HFONT DialogFont(int pixels) {
  const std::wstring family = platform::WideFromWindows1252(layout::FontFamily);
  return CreateFontW(-pixels, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                     CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS, family.c_str());
}

// The system's own button procedure, which the speed button's class builds on.
WNDPROC systemButtonProcedure = nullptr;

LRESULT CallSystemButton(HWND button, UINT message, WPARAM wParam, LPARAM lParam) {
  return CallWindowProcW(systemButtonProcedure, button, message, wParam, lParam);
}

// A button that never takes the focus (SpeedButton1) is pressed with the mouse: it
// presses itself instead of letting the button take the focus first.
LRESULT CALLBACK SpeedButtonProcedure(HWND button, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      SetCapture(button);
      SendMessageW(button, BM_SETSTATE, TRUE, 0);
      return 0;
    case WM_LBUTTONUP: {
      if (GetCapture() != button) return 0;
      ReleaseCapture();
      SendMessageW(button, BM_SETSTATE, FALSE, 0);
      RECT client{};
      GetClientRect(button, &client);
      const POINT at{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
      if (PtInRect(&client, at)) {
        SendMessageW(GetParent(button), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(button), BN_CLICKED),
                     reinterpret_cast<LPARAM>(button));
      }
      return 0;
    }
    case WM_GETDLGCODE: return DLGC_STATIC;
    default: return CallSystemButton(button, message, wParam, lParam);
  }
}

ATOM RegisterClassOf(const wchar_t* name, WNDPROC procedure) {
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = procedure;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.hIcon = LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(1));
  windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  windowClass.lpszClassName = name;
  return RegisterClassExW(&windowClass);
}

// The speed button is the system's button with a procedure of its own in front, from
// its creation on: a class built on the system's.
ATOM RegisterSpeedButtonClass() {
  WNDCLASSEXW buttonClass{};
  buttonClass.cbSize = sizeof buttonClass;
  if (!GetClassInfoExW(nullptr, L"BUTTON", &buttonClass)) return 0;
  systemButtonProcedure = buttonClass.lpfnWndProc;
  buttonClass.lpfnWndProc = &SpeedButtonProcedure;
  buttonClass.hInstance = GetModuleHandleW(nullptr);
  buttonClass.lpszClassName = SpeedButtonClassName;
  return RegisterClassExW(&buttonClass);
}

// The object a window of ours stands for, handed over at its creation and kept with it.
template <typename Object>
Object* ObjectOf(HWND window, UINT message, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    const auto* creation = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(creation->lpCreateParams));
  }
  return reinterpret_cast<Object*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

}  // namespace

std::wstring ApplicationTitle() {
  std::vector<wchar_t> path(32768);
  const DWORD size = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
  return window::ApplicationTitle(std::wstring(path.data(), size), [](std::wstring text) {
    if (!text.empty()) CharLowerBuffW(text.data(), static_cast<DWORD>(text.size()));
    return text;
  });
}

Win32Form1::Win32Form1(std::string scriptPath, std::unique_ptr<OpenDialog> openDialog,
                       std::unique_ptr<MessageBoxes> messageBoxes)
    : openDialog_(openDialog ? std::move(openDialog) : std::make_unique<OpenDialog>()),
      messageBoxes_(messageBoxes ? std::move(messageBoxes) : std::make_unique<MessageBoxes>()),
      smallFont_(DialogFont(layout::SmallFont)),
      largeFont_(DialogFont(layout::LargeFont)),
      title_(ApplicationTitle()),
      form_(*this, std::move(scriptPath)) {
  RegisterWindowClasses();
  CreateApplicationWindow();
  const layout::Bounds& frame = layout::Form1Bounds;
  CreateWindowExW(0, ClassName, platform::WideFromWindows1252(layout::Form1Caption).c_str(), WS_OVERLAPPEDWINDOW,
                  frame.left, frame.top, frame.width, frame.height, application_, nullptr, GetModuleHandleW(nullptr),
                  this);
  CreateComponents();
}

void Win32Form1::RegisterWindowClasses() {
  static const bool registered = RegisterClassOf(ClassName, &WindowProcedure) != 0 &&
                                 RegisterClassOf(ApplicationClassName, &ApplicationProcedure) != 0 &&
                                 RegisterSpeedButtonClass() != 0;
  (void)registered;
}

// A window of no size, in the middle of the screen, titled with the application title:
// the task bar's button for the program. It is shown, minimised and restored with Form1.
void Win32Form1::CreateApplicationWindow() {
  CreateWindowExW(0, ApplicationClassName, title_.c_str(),
                  WS_POPUP | WS_CAPTION | WS_CLIPSIBLINGS | WS_SYSMENU | WS_MINIMIZEBOX,
                  GetSystemMetrics(SM_CXSCREEN) / 2, GetSystemMetrics(SM_CYSCREEN) / 2, 0, 0, nullptr, nullptr,
                  GetModuleHandleW(nullptr), this);
}

Win32Form1::~Win32Form1() {
  if (window_ != nullptr) DestroyWindow(window_);
  if (application_ != nullptr) DestroyWindow(application_);
}

// The controls are made in the layout's order, which puts those that take the focus
// first, in the order TAB visits them: a child window's place among its siblings is the
// order TAB follows.
void Win32Form1::CreateComponents() {
  for (const layout::Component* component : layout::Components) HandleOf(*component) = CreateComponent(*component);
  SetWindowTextW(Memo1, ControlText(InstructionText()).c_str());
  focus_ = HandleOf(*layout::FocusOrder.front());
}

HWND& Win32Form1::HandleOf(const layout::Component& component) {
  switch (IdOf(component)) {
    case Label1Id: return Label1;
    case Edit1Id: return Edit1;
    case SpeedButton1Id: return SpeedButton1;
    case BitBtn1Id: return BitBtn1;
    default: return Memo1;
  }
}

HWND Win32Form1::CreateComponent(const layout::Component& component) {
  const ControlKind kind = KindOf(component);
  DWORD style = WS_CHILD | WS_VISIBLE | kind.style;
  if (component.behaviour.takesFocus) style |= WS_TABSTOP;
  if (component.behaviour.defaultButton) style |= BS_DEFPUSHBUTTON;
  const layout::Bounds& bounds = component.bounds;
  // Memo1 is named for screen readers and automation tools by its name in the form.
  std::wstring name = platform::WideFromWindows1252(component.name);
  void* creation = &component == &layout::Memo1 ? name.data() : nullptr;
  const HWND control = CreateWindowExW(
      kind.extendedStyle, kind.className, platform::WideFromWindows1252(component.caption).c_str(), style, bounds.left,
      bounds.top, bounds.width, bounds.height, window_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(IdOf(component))),
      GetModuleHandleW(nullptr), creation);
  const HFONT font = component.fontHeight == layout::LargeFont ? largeFont_.get() : smallFont_.get();
  SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  return control;
}

LRESULT CALLBACK Win32Form1::WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* form = ObjectOf<Win32Form1>(window, message, lParam);
  if (form == nullptr) return DefWindowProcW(window, message, wParam, lParam);
  if (message == WM_NCCREATE) form->window_ = window;
  return form->HandleMessage(message, wParam, lParam);
}

LRESULT Win32Form1::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  for (const auto group : {&Win32Form1::CommandMessage, &Win32Form1::FocusMessage, &Win32Form1::FrameMessage}) {
    if (const std::optional<LRESULT> handled = (this->*group)(message, wParam, lParam)) return *handled;
  }
  return DefWindowProcW(window_, message, wParam, lParam);
}

// The buttons' presses, and which button Enter presses.
std::optional<LRESULT> Win32Form1::CommandMessage(UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_COMMAND:
      if (HIWORD(wParam) == BN_CLICKED) Command(LOWORD(wParam));
      return 0;
    case DM_GETDEFID: return MAKELRESULT(IdOf(layout::DefaultButton), DC_HASDEFID);
    default: return std::nullopt;
  }
}

// A plain window keeps its focused control itself, around message boxes and other programs.
std::optional<LRESULT> Win32Form1::FocusMessage(UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_ACTIVATE:
      if (LOWORD(wParam) == WA_INACTIVE) {
        if (const HWND focus = GetFocus(); focus != nullptr && IsChild(window_, focus)) focus_ = focus;
      } else {
        RestoreFocus();
      }
      return 0;
    case WM_SETFOCUS: RestoreFocus(); return 0;
    default: return std::nullopt;
  }
}

// The frame: shown with the task bar's button, minimised to it, and gone.
std::optional<LRESULT> Win32Form1::FrameMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SHOWWINDOW:
      if (wParam != FALSE && !IsWindowVisible(application_)) ShowWindow(application_, SW_SHOWNOACTIVATE);
      return DefWindowProcW(window_, message, wParam, lParam);
    case WM_SYSCOMMAND:
      // Minimised, the program goes to its button on the task bar, as a whole.
      if ((wParam & 0xFFF0) == SC_MINIMIZE) {
        ShowWindow(application_, SW_MINIMIZE);
        return 0;
      }
      return std::nullopt;
    case WM_DESTROY:
      window_ = nullptr;
      PostQuitMessage(0);
      return 0;
    default: return std::nullopt;
  }
}

LRESULT CALLBACK Win32Form1::ApplicationProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* form = ObjectOf<Win32Form1>(window, message, lParam);
  if (form == nullptr) return DefWindowProcW(window, message, wParam, lParam);
  if (message == WM_NCCREATE) form->application_ = window;
  return form->HandleApplicationMessage(message, wParam, lParam);
}

// The task bar's button: a click activates Form1 (or the box it shows), minimising hides
// Form1, restoring shows it again, and closing closes Form1.
LRESULT Win32Form1::HandleApplicationMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_ACTIVATE:
      if (LOWORD(wParam) != WA_INACTIVE && window_ != nullptr && IsWindowVisible(window_)) {
        const HWND last = GetLastActivePopup(application_);
        SetActiveWindow(last != application_ ? last : window_);
      }
      return 0;
    case WM_SIZE:
      if (window_ != nullptr && wParam == SIZE_MINIMIZED) {
        minimised_ = true;
        ShowWindow(window_, SW_HIDE);
      } else if (window_ != nullptr && wParam == SIZE_RESTORED && minimised_) {
        minimised_ = false;
        ShowWindow(window_, SW_SHOW);
        SetForegroundWindow(window_);
      }
      return 0;
    case WM_CLOSE:
      if (window_ != nullptr) PostMessageW(window_, WM_CLOSE, 0, 0);
      return 0;
    case WM_DESTROY: application_ = nullptr; return 0;
    default: return DefWindowProcW(application_, message, wParam, lParam);
  }
}

void Win32Form1::Command(int component) {
  if (component == BitBtn1Id) form_.BitBtn1Click();
  if (component == SpeedButton1Id) form_.SpeedButton1Click();
}

void Win32Form1::RestoreFocus() { SetFocus(focus_ != nullptr ? focus_ : BitBtn1); }

std::string Win32Form1::Edit1Text() const {
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(Edit1)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(GetWindowTextW(Edit1, text.data(), static_cast<int>(text.size()))));
  return platform::FileNameFromWide(text);
}

void Win32Form1::SetEdit1Text(const std::string& path) {
  SetWindowTextW(Edit1, platform::WideFromFileName(path).c_str());
}

void Win32Form1::SetMemo1Lines(std::string_view lines) {
  SendMessageW(Memo1, WM_SETREDRAW, FALSE, 0);
  SetWindowTextW(Memo1, ControlText(lines).c_str());
  const auto end = static_cast<WPARAM>(GetWindowTextLengthW(Memo1));
  SendMessageW(Memo1, EM_SETSEL, end, static_cast<LPARAM>(end));
  SendMessageW(Memo1, WM_SETREDRAW, TRUE, 0);
  SendMessageW(Memo1, EM_SCROLLCARET, 0, 0);
  InvalidateRect(Memo1, nullptr, TRUE);
}

std::optional<std::string> Win32Form1::ExecuteOpenDialog(const std::string& fileName) {
  const std::optional<std::wstring> chosen = openDialog_->Execute(window_, platform::WideFromFileName(fileName));
  if (!chosen) return std::nullopt;
  return platform::FileNameFromWide(*chosen);
}

void Win32Form1::ShowCompletionMessage(const migration::CompletionMessage& message) {
  const std::wstring text = platform::WideFromWindows1252(migration::ShownWords(message.lead)) +
                            platform::WideFromFileName(message.scriptPath) +
                            platform::WideFromWindows1252(migration::ShownWords(message.tail));
  messageBoxes_->ShowCompletion(window_, title_, text);
}

void Win32Form1::ShowErrorMessage(std::string_view text) {
  messageBoxes_->ShowError(window_, title_, platform::WideFromWindows1252(text));
}

void Win32Form1::SetBusy(bool busy) {
  if (busy) {
    SetCursor(LoadCursorW(nullptr, IDC_WAIT));
    return;
  }
  MSG dropped;
  while (PeekMessageW(&dropped, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE)) {
  }
  while (PeekMessageW(&dropped, nullptr, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE)) {
  }
  SetCursor(LoadCursorW(nullptr, IDC_ARROW));
}

int RunMessageLoop(HWND window) {
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    if (IsDialogMessageW(window, &message)) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return static_cast<int>(message.wParam);
}

}  // namespace window::win32
