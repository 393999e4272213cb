#include "window/win32/win32_form1.h"

#include <optional>
#include <string_view>
#include <vector>

#include "platform/code_page.h"
#include "window/application_title.h"
#include "window/instruction_text.h"
#include "window/update_words.h"
#include "window/win32/accessible_object.h"
#include "window/win32/memo_control.h"
#include "window/win32/speed_button.h"

namespace window::win32 {

namespace {

constexpr wchar_t ClassName[] = L"TForm1";
constexpr wchar_t ApplicationClassName[] = L"TApplication";
// Where in a window's bytes the form it stands for is kept.
constexpr int FormOffset = 0;
// The high word of WM_COMMAND's wParam when a shortcut key sends it.
constexpr WORD FromShortcutKey = 1;

// The system's kind of control for a component: a box of our own for the memo, a button
// of our own kind for one that never takes the focus.
struct ControlClass {
  const wchar_t* name;
  DWORD style;
  DWORD extendedStyle;
};

ControlClass ClassOf(const layout::Component& component) {
  switch (component.kind) {
    case layout::Kind::Label: return {L"STATIC", SS_LEFT | SS_NOPREFIX, 0};
    case layout::Kind::Edit: return {L"EDIT", ES_AUTOHSCROLL, WS_EX_CLIENTEDGE};
    case layout::Kind::Button:
      return {L"BUTTON", static_cast<DWORD>(component.behaviour.defaultButton ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON), 0};
    case layout::Kind::SpeedButton: return {SpeedButtonClass(), BS_PUSHBUTTON, 0};
    case layout::Kind::Memo:
      // A box that does not wrap keeps each line on one row, as the system's box does.
      return {MemoClass(),
              static_cast<DWORD>(ES_MULTILINE | ES_AUTOVSCROLL | (component.behaviour.wraps ? 0 : ES_AUTOHSCROLL)),
              WS_EX_CLIENTEDGE};
  }
  return {L"STATIC", 0, 0};
}

// The keys that press a component from anywhere in the form, as a screen reader reads them.
std::wstring ShortcutText(const layout::Component& component) {
  if (component.controlKey == 0) return std::wstring();
  return L"Ctrl+" + std::wstring(1, static_cast<wchar_t>(component.controlKey));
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

// Ctrl with a component's key sends its press to Form1, as a click does.
HACCEL ShortcutKeys() {
  std::vector<ACCEL> keys;
  for (const layout::Component* component : layout::Components) {
    if (component->controlKey == 0) continue;
    keys.push_back({FCONTROL | FVIRTKEY, static_cast<WORD>(component->controlKey), static_cast<WORD>(component->id)});
  }
  return keys.empty() ? nullptr : CreateAcceleratorTableW(keys.data(), static_cast<int>(keys.size()));
}

ATOM RegisterClassOf(const wchar_t* name, WNDPROC procedure) {
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = procedure;
  windowClass.cbWndExtra = sizeof(Win32Form1*);
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.hIcon = LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(1));
  windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  windowClass.lpszClassName = name;
  return RegisterClassExW(&windowClass);
}

// The form a window of ours stands for, handed over at its creation and kept in its bytes.
template <typename Form>
Form* FormOf(HWND window, UINT message, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    const auto* creation = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    SetWindowLongPtrW(window, FormOffset, reinterpret_cast<LONG_PTR>(creation->lpCreateParams));
  }
  return reinterpret_cast<Form*>(GetWindowLongPtrW(window, FormOffset));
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
      accelerators_(ShortcutKeys()),
      title_(ApplicationTitle()),
      form_(*this, std::move(scriptPath)) {
  RegisterWindowClasses();
  CreateApplicationWindow();
  const layout::Bounds& frame = layout::Form1Bounds;
  CreateWindowExW(0, ClassName, platform::WideFromWindows1252(layout::Form1Caption).c_str(), WS_OVERLAPPEDWINDOW,
                  frame.left, frame.top, frame.width, frame.height, application_, nullptr, GetModuleHandleW(nullptr),
                  this);
}

Win32Form1::~Win32Form1() {
  if (window_ != nullptr) DestroyWindow(window_);
  if (application_ != nullptr) DestroyWindow(application_);
}

void Win32Form1::RegisterWindowClasses() {
  static const bool registered = RegisterClassOf(ClassName, &WindowProcedure) != 0 &&
                                 RegisterClassOf(ApplicationClassName, &ApplicationProcedure) != 0;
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

HWND Win32Form1::Control(const layout::Component& component) const { return GetDlgItem(window_, component.id); }

bool Win32Form1::IsForm1Message(MSG& message) {
  if (window_ == nullptr) return false;
  const bool forForm1 = message.hwnd == window_ || IsChild(window_, message.hwnd);
  if (forForm1 && accelerators_ && TranslateAcceleratorW(window_, accelerators_.get(), &message)) return true;
  return IsDialogMessageW(window_, &message) != FALSE;
}

// ---------------------------------------------------------------- Form1's messages

LRESULT CALLBACK Win32Form1::WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* form = FormOf<Win32Form1>(window, message, lParam);
  if (form == nullptr) return DefWindowProcW(window, message, wParam, lParam);
  if (message == WM_NCCREATE) form->window_ = window;
  switch (message) {
    case WM_CREATE: return form->Created();
    case WM_COMMAND: return form->CommandChosen(wParam);
    case DM_GETDEFID: return MAKELRESULT(layout::DefaultButton.id, DC_HASDEFID);
    case WM_ACTIVATE: return form->Activated(wParam);
    case WM_SETFOCUS: return form->FocusGained();
    case WM_SHOWWINDOW: return form->Shown(wParam, lParam);
    case WM_SYSCOMMAND: return form->SystemCommand(wParam, lParam);
    case WM_DESTROY: return form->Destroyed();
    default: return DefWindowProcW(window, message, wParam, lParam);
  }
}

// The controls are made in the layout's order, which is the order the system looks at
// them in: TAB follows it, and a label names the box just after it.
LRESULT Win32Form1::Created() {
  for (const layout::Component* component : layout::Components) CreateControl(*component);
  SetWindowTextW(Control(layout::Memo1), ControlText(InstructionText()).c_str());
  focus_ = Control(*layout::FocusOrder.front());
  return 0;
}

void Win32Form1::CreateControl(const layout::Component& component) {
  const ControlClass kind = ClassOf(component);
  DWORD style = WS_CHILD | WS_VISIBLE | kind.style;
  if (component.behaviour.takesFocus) style |= WS_TABSTOP;
  // A component that no caption and no label names is named for screen readers by the table.
  const AccessibleFacts facts{platform::WideFromWindows1252(component.accessibleName), ShortcutText(component)};
  void* creation = nullptr;
  if (component.kind == layout::Kind::Memo) creation = const_cast<wchar_t*>(facts.name.c_str());
  if (component.kind == layout::Kind::SpeedButton) creation = const_cast<AccessibleFacts*>(&facts);
  const layout::Bounds& bounds = component.bounds;
  const HWND control =
      CreateWindowExW(kind.extendedStyle, kind.name, platform::WideFromWindows1252(component.caption).c_str(), style,
                      bounds.left, bounds.top, bounds.width, bounds.height, window_,
                      reinterpret_cast<HMENU>(static_cast<INT_PTR>(component.id)), GetModuleHandleW(nullptr), creation);
  const HFONT font = component.fontHeight == layout::LargeFont ? largeFont_.get() : smallFont_.get();
  SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
}

// A button's press, from a click, Space, or its shortcut key.
LRESULT Win32Form1::CommandChosen(WPARAM command) {
  if (HIWORD(command) != BN_CLICKED && HIWORD(command) != FromShortcutKey) return 0;
  const int id = LOWORD(command);
  if (id == layout::BitBtn1.id) form_.BitBtn1Click();
  if (id == layout::SpeedButton1.id) form_.SpeedButton1Click();
  return 0;
}

// A plain window keeps its focused control itself, around message boxes and other programs.
LRESULT Win32Form1::Activated(WPARAM state) {
  if (LOWORD(state) == WA_INACTIVE) {
    if (const HWND focus = GetFocus(); focus != nullptr && IsChild(window_, focus)) focus_ = focus;
  } else {
    RestoreFocus();
  }
  return 0;
}

LRESULT Win32Form1::FocusGained() {
  RestoreFocus();
  return 0;
}

// Shown, Form1 brings the task bar's button with it.
LRESULT Win32Form1::Shown(WPARAM shown, LPARAM reason) {
  if (shown != FALSE && !IsWindowVisible(application_)) ShowWindow(application_, SW_SHOWNOACTIVATE);
  return DefWindowProcW(window_, WM_SHOWWINDOW, shown, reason);
}

// Minimised, the program goes to its button on the task bar, as a whole.
LRESULT Win32Form1::SystemCommand(WPARAM command, LPARAM point) {
  if ((command & 0xFFF0) != SC_MINIMIZE) return DefWindowProcW(window_, WM_SYSCOMMAND, command, point);
  ShowWindow(application_, SW_MINIMIZE);
  return 0;
}

LRESULT Win32Form1::Destroyed() {
  window_ = nullptr;
  PostQuitMessage(0);
  return 0;
}

void Win32Form1::RestoreFocus() { SetFocus(focus_ != nullptr ? focus_ : Control(layout::DefaultButton)); }

// ---------------------------------------------------------------- the task bar's button
//
// A click activates Form1 (or the box it shows), minimising hides Form1, restoring shows
// it again, and closing closes Form1.

LRESULT CALLBACK Win32Form1::ApplicationProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* form = FormOf<Win32Form1>(window, message, lParam);
  if (form == nullptr) return DefWindowProcW(window, message, wParam, lParam);
  if (message == WM_NCCREATE) form->application_ = window;
  switch (message) {
    case WM_ACTIVATE: return form->ApplicationActivated(wParam);
    case WM_SIZE: return form->ApplicationResized(wParam);
    case WM_CLOSE: return form->ApplicationClosed();
    case WM_DESTROY: return form->ApplicationDestroyed();
    default: return DefWindowProcW(window, message, wParam, lParam);
  }
}

LRESULT Win32Form1::ApplicationActivated(WPARAM state) {
  if (LOWORD(state) != WA_INACTIVE && window_ != nullptr && IsWindowVisible(window_)) {
    const HWND last = GetLastActivePopup(application_);
    SetActiveWindow(last != application_ ? last : window_);
  }
  return 0;
}

LRESULT Win32Form1::ApplicationResized(WPARAM how) {
  if (window_ != nullptr && how == SIZE_MINIMIZED) {
    minimised_ = true;
    ShowWindow(window_, SW_HIDE);
  } else if (window_ != nullptr && how == SIZE_RESTORED && minimised_) {
    minimised_ = false;
    ShowWindow(window_, SW_SHOW);
    SetForegroundWindow(window_);
  }
  return 0;
}

LRESULT Win32Form1::ApplicationClosed() {
  if (window_ != nullptr) PostMessageW(window_, WM_CLOSE, 0, 0);
  return 0;
}

LRESULT Win32Form1::ApplicationDestroyed() {
  application_ = nullptr;
  return 0;
}

// ---------------------------------------------------------------- what TForm1 asks

std::string Win32Form1::Edit1Text() const {
  const HWND edit = Control(layout::Edit1);
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(edit)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(GetWindowTextW(edit, text.data(), static_cast<int>(text.size()))));
  return platform::FileNameFromWide(text);
}

void Win32Form1::SetEdit1Text(const std::string& path) {
  SetWindowTextW(Control(layout::Edit1), platform::WideFromFileName(path).c_str());
}

void Win32Form1::SetMemo1Lines(std::string_view lines) {
  const HWND memo = Control(layout::Memo1);
  SendMessageW(memo, WM_SETREDRAW, FALSE, 0);
  SetWindowTextW(memo, ControlText(lines).c_str());
  const auto end = static_cast<WPARAM>(GetWindowTextLengthW(memo));
  SendMessageW(memo, EM_SETSEL, end, static_cast<LPARAM>(end));
  SendMessageW(memo, WM_SETREDRAW, TRUE, 0);
  SendMessageW(memo, EM_SCROLLCARET, 0, 0);
  InvalidateRect(memo, nullptr, TRUE);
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

namespace {

// Words of the form's own (Windows-1252), then what follows them (UTF-8) on the lines below.
std::wstring WithMore(std::string_view words, std::string_view more) {
  std::wstring text = platform::WideFromWindows1252(words);
  if (!more.empty()) text += L"\n" + platform::WideFromUtf8(more);
  return text;
}

}  // namespace

void Win32Form1::ShowErrorMessage(std::string_view text, std::string_view more) {
  messageBoxes_->ShowError(window_, title_, WithMore(text, more));
}

void Win32Form1::ShowInformation(std::string_view words, std::string_view more) {
  messageBoxes_->ShowInformation(window_, title_, WithMore(words, more));
}

std::optional<Form1Face::PasswordAnswer> Win32Form1::AskPassword(const PasswordQuestion& question) {
  const update_words::Said asked = update_words::PasswordAsked(question);
  MessageBoxes::PasswordQuestion shown{
      platform::WideFromWindows1252(update_words::PasswordTitle), WithMore(asked.words, asked.more),
      platform::WideFromWindows1252(update_words::RememberPassword), question.canRemember};
  std::optional<MessageBoxes::PasswordReply> reply = messageBoxes_->AskPassword(window_, shown);
  if (!reply) return std::nullopt;
  return PasswordAnswer{std::move(reply->password), question.canRemember && reply->remember};
}

bool Win32Form1::ConfirmUpdate(const UpdatePreview& preview) {
  MessageBoxes::Preview shown;
  shown.heading = platform::WideFromWindows1252(preview.heading);
  shown.counts = platform::WideFromWindows1252(preview.counts);
  shown.doctors.reserve(preview.doctors.size());
  // A doctor's name is the register's bytes: one with no picture of its own shows as in Memo1.
  for (const std::string& doctor : preview.doctors) shown.doctors.push_back(ControlText(doctor));
  shown.question = platform::WideFromWindows1252(preview.question);
  shown.update = platform::WideFromWindows1252(update_words::UpdateButton);
  shown.cancel = platform::WideFromWindows1252(update_words::CancelButton);
  return messageBoxes_->ConfirmUpdate(window_, platform::WideFromWindows1252(update_words::PreviewTitle), shown);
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

int RunMessageLoop(Win32Form1& form) {
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    if (form.IsForm1Message(message)) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return static_cast<int>(message.wParam);
}

}  // namespace window::win32
