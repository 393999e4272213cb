// The Windows window as a user meets it, driven through window messages: typed file
// names, clicks and keys, and what it then shows. Runs under Wine without a display.
#include <windows.h>
// after windows.h
#include <oleacc.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cwchar>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "loading/register_load.h"
#include "platform/code_page.h"
#include "platform/credential_store.h"
#include "platform/secret.h"
#include "tests/support/fake_firebird.h"
#include "tests/support/test_support.h"
#include "window/application_title.h"
#include "window/form1_layout.h"
#include "window/instruction_text.h"
#include "window/win32/memo_menu.h"
#include "window/win32/win32_form1.h"

namespace {

using testing_support::TempFolder;
using testing_support::WorkedRegister;
using testing_support::WriteFile;
using window::win32::Win32Form1;
namespace layout = window::layout;

// A copy taken at the moment of the call, since the memo may have changed by the time a test
// looks.
struct ShownBox {
  std::wstring kind;
  std::wstring title;
  std::wstring text;
  std::wstring memoText;  // what Memo1 showed while the box was up
};

// The length leaves out the closing NUL, so one more character is reserved for it. The system may
// also report more than there is; the second resize cuts the string to the count really copied,
// which is 0 for an empty control.
std::wstring TextOf(HWND control) {
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(control)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(GetWindowTextW(control, text.data(), static_cast<int>(text.size()))));
  return text;
}

// The form whose Memo1 a recorded box reads.
Win32Form1* shownForm = nullptr;

// Message boxes that are recorded instead of shown.
class RecordedBoxes : public window::win32::MessageBoxes {
 public:
  explicit RecordedBoxes(std::vector<ShownBox>& shown) : shown_(shown) {}
  void ShowCompletion(HWND owner, const std::wstring& title, const std::wstring& text) override {
    EXPECT_EQ(owner, shownForm->Handle());
    shown_.push_back({L"completion", title, text, TextOf(shownForm->Control(layout::Memo1))});
  }
  void ShowError(HWND owner, const std::wstring& title, const std::wstring& text) override {
    EXPECT_EQ(owner, shownForm->Handle());
    shown_.push_back({L"error", title, text, TextOf(shownForm->Control(layout::Memo1))});
  }
  void ShowInformation(HWND owner, const std::wstring& title, const std::wstring& text) override {
    EXPECT_EQ(owner, shownForm->Handle());
    shown_.push_back({L"information", title, text, TextOf(shownForm->Control(layout::Memo1))});
  }

 private:
  std::vector<ShownBox>& shown_;
};

// A file dialog that answers with the next of its prepared answers.
class ScriptedOpenDialog : public window::win32::OpenDialog {
 public:
  // Execute takes the front answer unchecked, so a test prepares one for each opening. An empty
  // optional is a cancel.
  std::vector<std::optional<std::wstring>> answers;
  std::vector<std::wstring> initialFiles;

  std::optional<std::wstring> Execute(HWND, const std::wstring& fileName) override {
    initialFiles.push_back(fileName);
    std::optional<std::wstring> answer = answers.front();
    answers.erase(answers.begin());
    return answer;
  }
};

std::wstring Wide(std::string_view windows1252) { return platform::WideFromWindows1252(windows1252); }

// The instruction text as the window shows it: lines separated by CR LF.
std::wstring InstructionText() {
  // The shared text has bare line feeds, while a Windows text box separates lines with CR LF, so
  // "a\nb" becomes "a\r\nb".
  std::wstring text;
  for (const wchar_t c : Wide(window::InstructionText())) {
    if (c == L'\n') text += L'\r';
    text += c;
  }
  return text;
}

// Hands the window the messages waiting for it, with the keyboard of the program's loop.
void Pump(Win32Form1& form) {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (form.IsForm1Message(message)) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

// A key pressed and released on the control that has the focus.
void PressKey(Win32Form1& form, WPARAM key) {
  const HWND focus = GetFocus();
  PostMessageW(focus, WM_KEYDOWN, key, 1);
  PostMessageW(focus, WM_KEYUP, key, static_cast<LPARAM>(0xC0000001u));
  Pump(form);
}

// A key pressed with Ctrl held.
void PressWithControl(Win32Form1& form, WPARAM key) {
  BYTE keys[256] = {};
  GetKeyboardState(keys);
  keys[VK_CONTROL] = 0x80;
  SetKeyboardState(keys);
  PressKey(form, key);
  keys[VK_CONTROL] = 0;
  SetKeyboardState(keys);
}

// A place as the layout writes it: "left,top widthxheight".
std::string Place(const RECT& r) {
  // Text and not four numbers, so that a failed comparison prints both places readably: left 17,
  // top 74, right 457, bottom 107 gives "17,74 440x33".
  return std::to_string(r.left) + "," + std::to_string(r.top) + " " + std::to_string(r.right - r.left) + "x" +
         std::to_string(r.bottom - r.top);
}
std::string Place(const layout::Bounds& b) { return Place(RECT{b.left, b.top, b.left + b.width, b.top + b.height}); }

std::string PlaceInForm(HWND form, HWND control) {
  // The system gives the rectangle in screen coordinates, so it is moved into the form's client
  // area, where the layout's numbers apply. A RECT is laid out as two points, hence the count of
  // 2.
  RECT place{};
  GetWindowRect(control, &place);
  MapWindowPoints(nullptr, form, reinterpret_cast<POINT*>(&place), 2);
  return Place(place);
}

// An environment variable set for as long as the object lives, and then put back.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) saved_ = old;
    _putenv_s(name, value.c_str());
  }
  ~ScopedVariable() { _putenv_s(name_.c_str(), saved_.c_str()); }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  std::string name_;
  std::string saved_;
};

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto dialog = std::make_unique<ScriptedOpenDialog>();
    openDialog = dialog.get();
    form = std::make_unique<Win32Form1>(folder.File("MedicosAtivos.sql"), std::move(dialog),
                                        std::make_unique<RecordedBoxes>(shown));
    shownForm = form.get();
    ShowWindow(form->Handle(), SW_SHOW);
    SetForegroundWindow(form->Handle());
    SetActiveWindow(form->Handle());
    Pump(*form);
  }
  HWND Label1() const { return form->Control(layout::Label1); }
  HWND Edit1() const { return form->Control(layout::Edit1); }
  HWND SpeedButton1() const { return form->Control(layout::SpeedButton1); }
  HWND BitBtn1() const { return form->Control(layout::BitBtn1); }
  HWND Memo1() const { return form->Control(layout::Memo1); }
  void Run(const std::string& registerPath) {
    SetWindowTextW(Edit1(), platform::WideFromFileName(registerPath).c_str());
    SendMessageW(BitBtn1(), BM_CLICK, 0, 0);
    Pump(*form);
  }

  TempFolder folder;
  // The clinic's settings are the test's: none name a database unless a test writes them.
  ScopedVariable machineSettings{"MIGRAR_SYSTEM_SETTINGS", folder.File("maquina.ini")};
  ScopedVariable userSettings{"APPDATA", folder.Path()};
  std::vector<ShownBox> shown;
  ScriptedOpenDialog* openDialog = nullptr;
  std::unique_ptr<Win32Form1> form;
};

TEST_F(WindowTest, ComponentsSitWhereTheLayoutPutsThem) {
  RECT frame{};
  GetWindowRect(form->Handle(), &frame);
  EXPECT_EQ(Place(frame), Place(layout::Form1Bounds));
  EXPECT_EQ(TextOf(form->Handle()), L"  Migrar m\u00e9dicos do CRM para o DROVANTE");
  const std::pair<HWND, const layout::Component*> components[] = {
      {Label1(), &layout::Label1},   {Edit1(), &layout::Edit1}, {SpeedButton1(), &layout::SpeedButton1},
      {BitBtn1(), &layout::BitBtn1}, {Memo1(), &layout::Memo1},
  };
  for (const auto& [control, component] : components) {
    EXPECT_EQ(PlaceInForm(form->Handle(), control), Place(component->bounds)) << component->name;
  }
  EXPECT_EQ(TextOf(BitBtn1()), L"Migrar m\u00e9dicos");
  EXPECT_EQ(TextOf(Label1()), L"Arquivo texto do Conselho Regional de Medicina a ser migrado");
  EXPECT_EQ(TextOf(SpeedButton1()), L"");
  EXPECT_EQ(TextOf(Memo1()), InstructionText());
}

// Every window of the form answers with its own class's procedure from its creation on:
// none is swapped afterwards. Memo1 says what it is as the system's multi-line box does,
// and wraps as the layout says.
TEST_F(WindowTest, EachWindowKeepsTheProcedureOfItsClass) {
  for (const HWND window : {form->Handle(), form->ApplicationWindow(), SpeedButton1(), Memo1()}) {
    EXPECT_EQ(GetWindowLongPtrW(window, GWLP_WNDPROC), static_cast<LONG_PTR>(GetClassLongPtrW(window, GCLP_WNDPROC)));
    // Each keeps what it holds in its class's window bytes: a window's user data is its
    // program's, as for the system's own controls.
    EXPECT_EQ(GetWindowLongPtrW(window, GWLP_USERDATA), 0);
  }
  const LONG memoStyle = GetWindowLongW(Memo1(), GWL_STYLE);
  EXPECT_NE(memoStyle & ES_MULTILINE, 0);
  EXPECT_EQ((memoStyle & ES_AUTOHSCROLL) == 0, layout::Memo1.behaviour.wraps);
}

// The task bar's button shows the application title while Form1's caption shows in its
// title bar: the button belongs to the application's window, which owns Form1.
TEST_F(WindowTest, TheTaskBarShowsTheApplicationTitle) {
  const HWND application = form->ApplicationWindow();
  EXPECT_EQ(GetWindow(form->Handle(), GW_OWNER), application);
  EXPECT_EQ(GetWindow(application, GW_OWNER), nullptr);
  EXPECT_EQ(TextOf(application), window::win32::ApplicationTitle());
  EXPECT_TRUE(IsWindowVisible(application));
  EXPECT_EQ(GetWindowLongW(application, GWL_EXSTYLE) & WS_EX_TOOLWINDOW, 0);
  RECT place{};
  GetWindowRect(application, &place);
  EXPECT_EQ(place.right - place.left, 0);  // never seen itself

  SendMessageW(form->Handle(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
  Pump(*form);
  EXPECT_TRUE(IsIconic(application));
  EXPECT_FALSE(IsWindowVisible(form->Handle()));
  SendMessageW(application, WM_SYSCOMMAND, SC_RESTORE, 0);
  Pump(*form);
  EXPECT_FALSE(IsIconic(application));
  EXPECT_TRUE(IsWindowVisible(form->Handle()));
}

TEST_F(WindowTest, ComponentsStayPutWhenTheWindowGrows) {
  SetWindowPos(form->Handle(), nullptr, 0, 0, 900, 700, SWP_NOMOVE | SWP_NOZORDER);
  Pump(*form);
  EXPECT_EQ(PlaceInForm(form->Handle(), BitBtn1()), Place(layout::BitBtn1.bounds));
  EXPECT_EQ(PlaceInForm(form->Handle(), Memo1()), Place(layout::Memo1.bounds));
}

// The fonts actually used, not only the ones asked for: a missing font falls back silently.
TEST_F(WindowTest, TheDesktopsDialogFontIsUsedAtItsSizes) {
  const std::pair<HWND, int> controls[] = {
      {Label1(), 13}, {Edit1(), 13}, {BitBtn1(), 13}, {Memo1(), 11}, {SpeedButton1(), 11}};
  for (const auto& [control, height] : controls) {
    const HDC dc = GetDC(control);
    const auto font = reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0));
    const HGDIOBJ previous = SelectObject(dc, font);
    wchar_t face[LF_FACESIZE] = {};
    GetTextFaceW(dc, LF_FACESIZE, face);
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    SelectObject(dc, previous);
    ReleaseDC(control, dc);
    EXPECT_STREQ(face, L"MS Sans Serif");
    EXPECT_EQ(metrics.tmHeight - metrics.tmInternalLeading, height);
  }
}

TEST_F(WindowTest, FocusStartsOnTheButtonAndTabFollowsTheOrder) {
  EXPECT_EQ(GetFocus(), BitBtn1());
  PressKey(*form, VK_TAB);
  EXPECT_EQ(GetFocus(), Edit1());
  PressKey(*form, VK_TAB);
  EXPECT_EQ(GetFocus(), Memo1());
  PressKey(*form, VK_TAB);
  EXPECT_EQ(GetFocus(), BitBtn1());
  EXPECT_EQ(GetWindowLongW(SpeedButton1(), GWL_STYLE) & WS_TABSTOP, 0);
}

TEST_F(WindowTest, TheSpeedButtonOpensTheDialogWithoutTakingTheFocus) {
  openDialog->answers = {std::nullopt};
  SetFocus(Edit1());
  SendMessageW(SpeedButton1(), BM_CLICK, 0, 0);
  Pump(*form);
  EXPECT_EQ(openDialog->initialFiles.size(), 1u);
  EXPECT_EQ(GetFocus(), Edit1());
}

// Ctrl+O presses SpeedButton1 from the keyboard, wherever the focus is, and the focus stays.
TEST_F(WindowTest, CtrlOOpensTheFileDialogAndTheFocusStays) {
  for (const HWND focus : {Edit1(), BitBtn1(), Memo1()}) {
    openDialog->answers = {std::nullopt};
    SetFocus(focus);
    PressWithControl(*form, 'O');
    EXPECT_TRUE(openDialog->answers.empty()) << "from the control with id " << GetDlgCtrlID(focus);
    EXPECT_EQ(GetFocus(), focus);
  }
  EXPECT_EQ(openDialog->initialFiles.size(), 3u);
}

TEST_F(WindowTest, MemoHasNoScrollBarsNorLimitAndTakesEnter) {
  // No scroll bar takes room: only the sunken edge lies between the box and its text.
  RECT outer{}, client{};
  GetWindowRect(Memo1(), &outer);
  GetClientRect(Memo1(), &client);
  EXPECT_EQ((outer.right - outer.left) - client.right, 2 * GetSystemMetrics(SM_CXEDGE));
  EXPECT_EQ((outer.bottom - outer.top) - client.bottom, 2 * GetSystemMetrics(SM_CYEDGE));
  // Typing goes on past the 30,000 characters the system's box stops at by default.
  SetFocus(Memo1());
  SetWindowTextW(Memo1(), std::wstring(40000, L'a').c_str());
  SendMessageW(Memo1(), EM_SETSEL, 40000, 40000);
  SendMessageW(Memo1(), WM_CHAR, L'b', 1);
  EXPECT_EQ(GetWindowTextLengthW(Memo1()), 40001);
  SendMessageW(Memo1(), EM_SETSEL, 0, 0);
  const LRESULT lines = SendMessageW(Memo1(), EM_GETLINECOUNT, 0, 0);
  PressKey(*form, VK_RETURN);
  EXPECT_EQ(SendMessageW(Memo1(), EM_GETLINECOUNT, 0, 0), lines + 1);
  EXPECT_TRUE(shown.empty());
}

TEST_F(WindowTest, ARunFillsMemoAndShowsTheCompletionMessage) {
  WriteFile(folder.File("MEDICOS.TXT"), WorkedRegister());
  Run(folder.File("MEDICOS.TXT"));
  const std::wstring lines =
      L"00001 -> CRM: 301   Nome: Jose Carlos S. Santos\r\n"
      L"00002 -> CRM: 303   Nome: Maria de Lourdes Pereira";
  EXPECT_EQ(TextOf(Memo1()), lines);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].kind, L"completion");
  EXPECT_EQ(shown[0].memoText, lines);
  EXPECT_EQ(shown[0].title, window::win32::ApplicationTitle());
  EXPECT_EQ(shown[0].text, L"Foi criado o arquivo \"" + platform::WideFromFileName(folder.File("MedicosAtivos.sql")) +
                               L"\"\ncontendo o script a ser executado no IBExpert para\n"
                               L"carregar o cadastro de m\u00e9dicos do DROVANTE.");
  EXPECT_EQ(testing_support::ReadFile(folder.File("MedicosAtivos.sql")), testing_support::WorkedScript());
}

// The texts read right whatever the machine's ANSI code page: they are converted from
// Windows-1252 explicitly. A NUL byte does not cut the list short: it shows as "^@", as
// on the command line.
TEST_F(WindowTest, ProgressLinesShowTheirAccentedBytesAndEveryLine) {
  WriteFile(folder.File("MEDICOS.TXT"),
            std::string("9\xE9\txJOS\xE9 ANT\xF4NIO\tATIVO\t\r\n1\0\txANA\tATIVO\t\r\n", 39));
  Run(folder.File("MEDICOS.TXT"));
  EXPECT_EQ(TextOf(Memo1()), L"00001 -> CRM: 9\u00e9   Nome: Jos\u00e9 Ant\u00f4nio\r\n00002 -> CRM: 1^@   Nome: Ana");
}

TEST_F(WindowTest, ALongListIsShownWholeWithItsEndInView) {
  std::string content;
  for (int i = 0; i < 2000; ++i) content += std::to_string(1000 + i) + "\txANA SOUZA\tATIVO\tBH\r\n";
  WriteFile(folder.File("MEDICOS.TXT"), content);
  Run(folder.File("MEDICOS.TXT"));
  EXPECT_GT(GetWindowTextLengthW(Memo1()), 32767);  // beyond the edit control's own limit
  EXPECT_EQ(SendMessageW(Memo1(), EM_GETLINECOUNT, 0, 0), 2000 + 0);
  DWORD start = 0, end = 0;
  SendMessageW(Memo1(), EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  EXPECT_EQ(end, static_cast<DWORD>(GetWindowTextLengthW(Memo1())));
}

// The list is the user's to select, copy and edit, as in any text box.
TEST_F(WindowTest, TheListIsSelectableCopyableAndEditable) {
  WriteFile(folder.File("MEDICOS.TXT"), WorkedRegister());
  Run(folder.File("MEDICOS.TXT"));
  // A drag over the first line's first characters, with the mouse.
  SendMessageW(Memo1(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 5));
  SendMessageW(Memo1(), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(40, 5));
  SendMessageW(Memo1(), WM_LBUTTONUP, 0, MAKELPARAM(40, 5));
  DWORD start = 0, end = 0;
  SendMessageW(Memo1(), EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  EXPECT_EQ(start, 0u);
  EXPECT_GT(end, 3u);
  EXPECT_EQ(GetFocus(), Memo1());

  SendMessageW(Memo1(), EM_SETSEL, 0, -1);
  SendMessageW(Memo1(), WM_COPY, 0, 0);
  ASSERT_TRUE(OpenClipboard(form->Handle()));
  const auto* copied = static_cast<const wchar_t*>(GlobalLock(GetClipboardData(CF_UNICODETEXT)));
  ASSERT_NE(copied, nullptr);
  EXPECT_EQ(std::wstring(copied), TextOf(Memo1()));
  GlobalUnlock(GetClipboardData(CF_UNICODETEXT));
  CloseClipboard();

  SendMessageW(Memo1(), WM_CHAR, L'x', 1);
  SendMessageW(Memo1(), WM_CHAR, L'\r', 1);
  SendMessageW(Memo1(), WM_CHAR, L'y', 1);
  SendMessageW(Memo1(), WM_CHAR, L'\b', 1);
  EXPECT_EQ(TextOf(Memo1()), L"x\r\n");
}

// Memo1 answers keys and programs as the system's text box does.
TEST_F(WindowTest, MemoUndoesWithCtrlZAndTheUndoMessages) {
  SetFocus(Memo1());
  SetWindowTextW(Memo1(), L"Ana");
  EXPECT_FALSE(SendMessageW(Memo1(), EM_CANUNDO, 0, 0));  // new text has nothing to undo
  SendMessageW(Memo1(), EM_SETSEL, 3, 3);
  SendMessageW(Memo1(), WM_CHAR, L' ', 1);
  SendMessageW(Memo1(), WM_CHAR, L'S', 1);
  EXPECT_TRUE(SendMessageW(Memo1(), EM_CANUNDO, 0, 0));
  PressWithControl(*form, 'Z');
  EXPECT_EQ(TextOf(Memo1()), L"Ana");
  EXPECT_TRUE(SendMessageW(Memo1(), EM_UNDO, 0, 0));  // undoing the undo
  EXPECT_EQ(TextOf(Memo1()), L"Ana S");
  EXPECT_TRUE(SendMessageW(Memo1(), WM_UNDO, 0, 0));
  EXPECT_EQ(TextOf(Memo1()), L"Ana");
  SendMessageW(Memo1(), EM_EMPTYUNDOBUFFER, 0, 0);
  EXPECT_FALSE(SendMessageW(Memo1(), EM_CANUNDO, 0, 0));
  EXPECT_FALSE(SendMessageW(Memo1(), EM_UNDO, 0, 0));
  SendMessageW(Memo1(), EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(L"x"));
  EXPECT_FALSE(SendMessageW(Memo1(), EM_CANUNDO, 0, 0));
  SendMessageW(Memo1(), EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(L"y"));
  EXPECT_TRUE(SendMessageW(Memo1(), EM_CANUNDO, 0, 0));
}

TEST_F(WindowTest, MemoMovesAndDeletesByWordsWithCtrl) {
  SetFocus(Memo1());
  SetWindowTextW(Memo1(), L"Nome: Ana Silva");
  const auto caret = [this] {
    DWORD start = 0, end = 0;
    SendMessageW(Memo1(), EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    return end;
  };
  SendMessageW(Memo1(), EM_SETSEL, 15, 15);
  PressWithControl(*form, VK_LEFT);
  EXPECT_EQ(caret(), 10u);
  PressWithControl(*form, VK_LEFT);
  EXPECT_EQ(caret(), 6u);
  PressWithControl(*form, VK_RIGHT);
  EXPECT_EQ(caret(), 10u);
  PressWithControl(*form, VK_BACK);
  EXPECT_EQ(TextOf(Memo1()), L"Nome: Silva");
  PressWithControl(*form, VK_DELETE);
  EXPECT_EQ(TextOf(Memo1()), L"Nome: ");
}

// Lines are the rows shown: a line the box wraps is counted by its rows.
TEST_F(WindowTest, MemoAnswersTheLineQueries) {
  SetWindowTextW(Memo1(), L"00001 -> CRM: 301\r\n\r\nlast line");
  const auto ask = [this](UINT message, WPARAM wParam, LPARAM lParam = 0) {
    return SendMessageW(Memo1(), message, wParam, lParam);
  };
  EXPECT_EQ(ask(EM_LINEINDEX, 0), 0);
  EXPECT_EQ(ask(EM_LINEINDEX, 1), 19);
  EXPECT_EQ(ask(EM_LINEINDEX, 2), 21);
  EXPECT_EQ(ask(EM_LINEINDEX, 3), -1);
  EXPECT_EQ(ask(EM_LINEFROMCHAR, 20), 1);
  EXPECT_EQ(ask(EM_LINEFROMCHAR, 25), 2);
  EXPECT_EQ(ask(EM_LINELENGTH, 3), 17);
  EXPECT_EQ(ask(EM_LINELENGTH, 19), 0);
  EXPECT_EQ(ask(EM_LINELENGTH, 22), 9);
  wchar_t line[16] = {};
  line[0] = 15;  // the buffer's room, as EM_GETLINE takes it
  EXPECT_EQ(ask(EM_GETLINE, 2, reinterpret_cast<LPARAM>(line)), 9);
  EXPECT_EQ(std::wstring(line, 9), L"last line");
  line[0] = 4;
  EXPECT_EQ(ask(EM_GETLINE, 0, reinterpret_cast<LPARAM>(line)), 4);
  EXPECT_EQ(std::wstring(line, 4), L"0000");
  EXPECT_EQ(ask(EM_GETLINE, 7, reinterpret_cast<LPARAM>(line)), 0);
  SendMessageW(Memo1(), EM_SETSEL, 22, 22);
  EXPECT_EQ(ask(EM_LINEINDEX, static_cast<WPARAM>(-1)), 21);  // the caret's line

  const std::wstring wrapped(200, L'x');  // cut into rows at the box's width
  SetWindowTextW(Memo1(), (wrapped + L"\r\nend").c_str());
  const LRESULT rows = ask(EM_GETLINECOUNT, 0);
  EXPECT_GT(rows, 2);
  EXPECT_EQ(ask(EM_LINEINDEX, static_cast<WPARAM>(rows - 1)), 202);
  const auto rowOf150 = static_cast<WPARAM>(ask(EM_LINEFROMCHAR, 150));
  EXPECT_GT(rowOf150, 0u);
  EXPECT_EQ(ask(EM_LINEFROMCHAR, static_cast<WPARAM>(ask(EM_LINEINDEX, rowOf150))), static_cast<LRESULT>(rowOf150));
  EXPECT_LT(ask(EM_LINELENGTH, 0), 200);

  std::wstring many;
  for (int row = 0; row < 60; ++row) many += L"row\r\n";
  SetWindowTextW(Memo1(), many.c_str());
  EXPECT_EQ(ask(EM_GETFIRSTVISIBLELINE, 0), 0);
  EXPECT_TRUE(ask(EM_LINESCROLL, 0, 2));
  EXPECT_EQ(ask(EM_GETFIRSTVISIBLELINE, 0), 2);
}

// What a screen reader says of each control: Edit1 is named by Label1 before it, as the
// system names a box by its label; SpeedButton1, which has no caption, and Memo1, which
// has no label, are named by the form, and SpeedButton1 tells its key.
TEST_F(WindowTest, AScreenReaderNamesEveryControl) {
  ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
  const auto ask = [](HWND control, HRESULT (STDMETHODCALLTYPE IAccessible::*property)(VARIANT, BSTR*)) {
    IAccessible* accessible = nullptr;
    if (AccessibleObjectFromWindow(control, static_cast<DWORD>(OBJID_CLIENT), __uuidof(IAccessible),
                                   reinterpret_cast<void**>(&accessible)) != S_OK) {
      return std::wstring(L"no object");
    }
    VARIANT self{};
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    BSTR text = nullptr;
    (accessible->*property)(self, &text);
    std::wstring answer = text != nullptr ? std::wstring(text, SysStringLen(text)) : L"none";
    SysFreeString(text);
    accessible->Release();
    return answer;
  };
  EXPECT_EQ(ask(Edit1(), &IAccessible::get_accName), L"Arquivo texto do Conselho Regional de Medicina a ser migrado");
  EXPECT_EQ(ask(SpeedButton1(), &IAccessible::get_accName), L"Procurar o arquivo");
  EXPECT_EQ(ask(SpeedButton1(), &IAccessible::get_accKeyboardShortcut), L"Ctrl+O");
  EXPECT_EQ(ask(BitBtn1(), &IAccessible::get_accName), L"Migrar m\u00e9dicos");
  EXPECT_EQ(ask(Memo1(), &IAccessible::get_accName), L"Instru\u00e7\u00f5es e m\u00e9dicos migrados");
  CoUninitialize();
}

// The events a screen reader follows Memo1 by, as they come for one of the box's changes.
std::vector<std::pair<DWORD, LONG>> memoEvents;
HWND watchedMemo = nullptr;

void CALLBACK RecordMemoEvent(HWINEVENTHOOK, DWORD event, HWND window, LONG object, LONG, DWORD, DWORD) {
  if (window == watchedMemo) memoEvents.emplace_back(event, object);
}

struct MemoChange {
  const char* label;
  std::function<void(Win32Form1&, HWND)> make;
  bool value;      // EVENT_OBJECT_VALUECHANGE
  bool selection;  // EVENT_OBJECT_TEXTSELECTIONCHANGED
  bool caret;      // EVENT_OBJECT_LOCATIONCHANGE of the caret
};

TEST_F(WindowTest, MemoTellsScreenReadersWhatChanged) {
  const MemoChange changes[] = {
      {"typing", [](Win32Form1&, HWND memo) { SendMessageW(memo, WM_CHAR, L'x', 1); }, true, true, true},
      {"a selection", [](Win32Form1&, HWND memo) { SendMessageW(memo, EM_SETSEL, 0, 2); }, false, true, true},
      {"an arrow", [](Win32Form1& window, HWND) { PressKey(window, VK_HOME); }, false, true, true},
      {"a program's text", [](Win32Form1&, HWND memo) { SetWindowTextW(memo, L"new"); }, true, false, false},
      {"scrolling", [](Win32Form1&, HWND memo) { SendMessageW(memo, WM_VSCROLL, SB_LINEDOWN, 0); }, false, false,
       false},
  };
  watchedMemo = Memo1();
  const HWINEVENTHOOK hook = SetWinEventHook(EVENT_OBJECT_LOCATIONCHANGE, EVENT_OBJECT_TEXTSELECTIONCHANGED, nullptr,
                                             &RecordMemoEvent, GetCurrentProcessId(), 0, WINEVENT_OUTOFCONTEXT);
  ASSERT_NE(hook, nullptr);
  SetFocus(Memo1());
  SetWindowTextW(Memo1(), L"Ana Silva\r\nJos\u00e9");
  SendMessageW(Memo1(), EM_SETSEL, 4, 4);
  for (const MemoChange& change : changes) {
    Pump(*form);
    memoEvents.clear();
    change.make(*form, Memo1());
    Pump(*form);
    const auto told = [](DWORD event, LONG object) {
      return std::find(memoEvents.begin(), memoEvents.end(), std::pair{event, object}) != memoEvents.end();
    };
    EXPECT_EQ(told(EVENT_OBJECT_VALUECHANGE, OBJID_CLIENT), change.value) << change.label;
    EXPECT_EQ(told(EVENT_OBJECT_TEXTSELECTIONCHANGED, OBJID_CLIENT), change.selection) << change.label;
    EXPECT_EQ(told(EVENT_OBJECT_LOCATIONCHANGE, OBJID_CARET), change.caret) << change.label;
  }
  UnhookWinEvent(hook);
}

// A screen reader finds an editable text named by the form, whose value is the list; it
// is read-only while the box is.
TEST_F(WindowTest, AScreenReaderReadsMemoAsEditableText) {
  SetWindowTextW(Memo1(), L"00001 -> CRM: 301   Nome: Ana");
  ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));  // as a screen reader's thread is
  IAccessible* accessible = nullptr;
  ASSERT_EQ(AccessibleObjectFromWindow(Memo1(), static_cast<DWORD>(OBJID_CLIENT), __uuidof(IAccessible),
                                       reinterpret_cast<void**>(&accessible)),
            S_OK);
  VARIANT self{};
  self.vt = VT_I4;
  self.lVal = CHILDID_SELF;
  VARIANT role{};
  EXPECT_EQ(accessible->get_accRole(self, &role), S_OK);
  EXPECT_EQ(role.vt, VT_I4);
  EXPECT_EQ(role.lVal, ROLE_SYSTEM_TEXT);
  BSTR value = nullptr;
  EXPECT_EQ(accessible->get_accValue(self, &value), S_OK);
  EXPECT_EQ(std::wstring(value != nullptr ? value : L""), L"00001 -> CRM: 301   Nome: Ana");
  SysFreeString(value);
  BSTR name = nullptr;
  EXPECT_EQ(accessible->get_accName(self, &name), S_OK);
  EXPECT_EQ(std::wstring(name != nullptr ? name : L""), L"Instru\u00e7\u00f5es e m\u00e9dicos migrados");
  SysFreeString(name);
  const auto readOnly = [&] {
    VARIANT state{};
    accessible->get_accState(self, &state);
    return (state.lVal & STATE_SYSTEM_READONLY) != 0;
  };
  BSTR typed = SysAllocString(L"typed");
  EXPECT_FALSE(readOnly());
  SendMessageW(Memo1(), EM_SETREADONLY, TRUE, 0);
  EXPECT_TRUE(readOnly());
  EXPECT_EQ(accessible->put_accValue(self, typed), E_ACCESSDENIED);
  EXPECT_EQ(TextOf(Memo1()), L"00001 -> CRM: 301   Nome: Ana");
  SendMessageW(Memo1(), EM_SETREADONLY, FALSE, 0);
  EXPECT_EQ(accessible->put_accValue(self, typed), S_OK);
  EXPECT_EQ(TextOf(Memo1()), L"typed");
  SysFreeString(typed);
  accessible->Release();
  CoUninitialize();
}

// The menu speaks the desktop's language as the system's box does: this Wine desktop's is English.
TEST(MemoMenuTest, SpeaksTheSystemTextBoxsWords) {
  // An entry is known by the message it stands for, with EM_SETSEL for selecting everything. The
  // ampersand marks the letter that picks the entry in the open menu.
  const std::pair<UINT, const wchar_t*> items[] = {{WM_UNDO, L"&Undo"},    {WM_CUT, L"Cu&t"},
                                                   {WM_COPY, L"&Copy"},    {WM_PASTE, L"&Paste"},
                                                   {WM_CLEAR, L"&Delete"}, {EM_SETSEL, L"Select &All"}};
  for (const auto& [command, text] : items) EXPECT_EQ(window::win32::EditMenuText(command), text) << command;
}

TEST_F(WindowTest, EnterOnTheButtonOrInTheFileNameStartsARun) {
  WriteFile(folder.File("MEDICOS.TXT"), WorkedRegister());
  SetWindowTextW(Edit1(), platform::WideFromFileName(folder.File("MEDICOS.TXT")).c_str());
  SetFocus(BitBtn1());
  PressKey(*form, VK_RETURN);
  EXPECT_EQ(shown.size(), 1u);
  SetFocus(Edit1());
  PressKey(*form, VK_RETURN);
  EXPECT_EQ(shown.size(), 2u);
  for (const ShownBox& box : shown) EXPECT_EQ(box.kind, L"completion");
}

TEST_F(WindowTest, AFailedRunShowsItsTextWithAFullStopAndTheWindowGoesOn) {
  Run(folder.File("missing.txt"));
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].kind, L"error");
  // The form's text, then the file it is about.
  EXPECT_EQ(shown[0].text, L"File not found.\n" + platform::WideFromFileName(folder.File("missing.txt")));
  EXPECT_EQ(shown[0].title, window::win32::ApplicationTitle());
  EXPECT_EQ(TextOf(Memo1()), InstructionText());
  EXPECT_TRUE(IsWindowEnabled(form->Handle()));

  WriteFile(folder.File("MEDICOS.TXT"), WorkedRegister());
  Run(folder.File("MEDICOS.TXT"));
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[1].kind, L"completion");
}

// Below the form's text, what the failure is about and what to do: here the folder of
// the script, which the program does not make.
TEST_F(WindowTest, AFailureSaysWhatItIsAboutAndWhatToDo) {
  const std::string script = folder.File("Drovante/MedicosAtivos.sql");
  const std::wstring scriptFolder = platform::WideFromFileName(folder.File("Drovante"));
  Win32Form1 elsewhere(script, nullptr, std::make_unique<RecordedBoxes>(shown));
  shownForm = &elsewhere;
  WriteFile(folder.File("MEDICOS.TXT"), WorkedRegister());
  SetWindowTextW(elsewhere.Control(layout::Edit1), platform::WideFromFileName(folder.File("MEDICOS.TXT")).c_str());
  SendMessageW(elsewhere.Control(layout::BitBtn1), BM_CLICK, 0, 0);
  shownForm = form.get();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].kind, L"error");
  EXPECT_EQ(shown[0].text,
            L"Invalid filename.\n" + platform::WideFromFileName(script) + L"\nThe folder " + scriptFolder +
                L" must exist, and the program does not make it: make it once with mkdir \"" + scriptFolder + L"\".");
}

TEST_F(WindowTest, AnEmptyFileNameMeetsTheMissingStandardInput) {
  testing_support::WithoutStandardInput([this] { Run(""); });
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text, L"I/O error 6.\nstandard input");
}

TEST_F(WindowTest, TheFileDialogFillsTheFileNameAndACancelLeavesIt) {
  openDialog->answers = {L"C:\\dados\\MEDICOS.TXT", std::nullopt, std::nullopt};
  SendMessageW(SpeedButton1(), BM_CLICK, 0, 0);
  EXPECT_EQ(TextOf(Edit1()), L"C:\\dados\\MEDICOS.TXT");

  SetWindowTextW(Edit1(), L"typed by hand.txt");
  SendMessageW(SpeedButton1(), BM_CLICK, 0, 0);
  EXPECT_EQ(TextOf(Edit1()), L"typed by hand.txt");
  EXPECT_EQ(openDialog->initialFiles, (std::vector<std::wstring>{L"", L"C:\\dados\\MEDICOS.TXT"}));

  SetWindowTextW(Edit1(), L"");
  SendMessageW(SpeedButton1(), BM_CLICK, 0, 0);
  EXPECT_EQ(TextOf(Edit1()), L"");
}

// The real boxes, read and closed as they appear.
struct SeenBox {
  std::wstring title;
  std::wstring text;
  RECT place{};        // on the screen
  SIZE textSize{};     // the text's place in the box, in pixels
  int lineHeight = 0;  // of the text's font
  bool icon = false;
  HICON iconShown = nullptr;
  int buttons = 0;
  bool ownerDisabled = false;
};
// A hook procedure gets no pointer of the caller's, so the result and the two settings are passed
// through these variables. A test sets them before the box opens.
SeenBox seenBox;
WPARAM closingKey = VK_RETURN;
HWND boxOwner = nullptr;

BOOL CALLBACK ReadBoxControl(HWND control, LPARAM) {
  wchar_t kind[32] = {};
  GetClassNameW(control, kind, 32);
  const LONG style = GetWindowLongW(control, GWL_STYLE);
  if (std::wcscmp(kind, L"Button") == 0 || std::wcscmp(kind, L"BUTTON") == 0) {
    ++seenBox.buttons;
  } else if ((style & SS_TYPEMASK) == SS_ICON) {
    const auto icon = reinterpret_cast<HICON>(SendMessageW(control, STM_GETICON, 0, 0));
    if ((style & WS_VISIBLE) != 0 && icon != nullptr) {
      seenBox.icon = true;
      seenBox.iconShown = icon;
    }
  } else if (GetWindowTextLengthW(control) > 0) {
    seenBox.text = TextOf(control);
    RECT place{};
    GetClientRect(control, &place);
    seenBox.textSize = {place.right, place.bottom};
    const HDC dc = GetDC(control);
    const HGDIOBJ previous = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)));
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    seenBox.lineHeight = metrics.tmHeight;
    SelectObject(dc, previous);
    ReleaseDC(control, dc);
  }
  return TRUE;
}

LRESULT CALLBACK WatchBoxes(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HCBT_ACTIVATE) {
    const auto box = reinterpret_cast<HWND>(wParam);
    wchar_t kind[32] = {};
    GetClassNameW(box, kind, 32);
    if (std::wcscmp(kind, L"#32770") == 0) {
      seenBox.title = TextOf(box);
      GetWindowRect(box, &seenBox.place);
      seenBox.ownerDisabled = !IsWindowEnabled(boxOwner);
      EnumChildWindows(box, &ReadBoxControl, 0);
      PostMessageW(box, WM_KEYDOWN, closingKey, 1);
      PostMessageW(box, WM_KEYUP, closingKey, static_cast<LPARAM>(0xC0000001u));
    }
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

enum class Box { Completion, Error, Information };

struct BoxCase {
  Box box;
  WPARAM key;
};

class RealBoxesTest : public WindowTest, public ::testing::WithParamInterface<BoxCase> {};

TEST_P(RealBoxesTest, HaveTheirIconsAndCloseWithEnterOrEsc) {
  seenBox = {};
  closingKey = GetParam().key;
  boxOwner = form->Handle();
  const HHOOK hook = SetWindowsHookExW(WH_CBT, &WatchBoxes, nullptr, GetCurrentThreadId());
  window::win32::MessageBoxes boxes;
  const std::wstring text = GetParam().box == Box::Completion ? L"um\ndois\ntr\u00eas" : L"File not found.";
  switch (GetParam().box) {
    case Box::Completion: boxes.ShowCompletion(form->Handle(), L"Migrarmedicos", text); break;
    case Box::Error: boxes.ShowError(form->Handle(), L"Migrarmedicos", text); break;
    case Box::Information: boxes.ShowInformation(form->Handle(), L"Migrarmedicos", text); break;
  }
  UnhookWindowsHookEx(hook);
  EXPECT_EQ(seenBox.title, L"Migrarmedicos");
  EXPECT_EQ(seenBox.text, text);
  EXPECT_EQ(seenBox.icon, GetParam().box != Box::Completion);
  if (GetParam().box != Box::Completion) {
    EXPECT_EQ(seenBox.iconShown, LoadIconW(nullptr, GetParam().box == Box::Error ? IDI_ERROR : IDI_INFORMATION));
  }
  EXPECT_EQ(seenBox.buttons, 1);
  EXPECT_TRUE(seenBox.ownerDisabled);
  EXPECT_TRUE(IsWindowEnabled(form->Handle()));
}

INSTANTIATE_TEST_SUITE_P(Boxes, RealBoxesTest,
                         ::testing::Values(BoxCase{Box::Completion, VK_RETURN}, BoxCase{Box::Completion, VK_ESCAPE},
                                           BoxCase{Box::Error, VK_RETURN}, BoxCase{Box::Error, VK_ESCAPE},
                                           BoxCase{Box::Information, VK_RETURN}, BoxCase{Box::Information, VK_ESCAPE}));

// The completion box wraps its text at half the screen's width: the script's path stays
// on its line, and a text too long for that wraps no wider.
TEST_F(WindowTest, TheCompletionBoxWrapsAtHalfTheScreensWidth) {
  const int half = GetSystemMetrics(SM_CXSCREEN) / 2;
  const auto show = [this](const std::wstring& text) {
    // `show` runs twice in this test, so the first box's size and count are cleared before the
    // second.
    seenBox = {};
    closingKey = VK_RETURN;
    boxOwner = form->Handle();
    const HHOOK hook = SetWindowsHookExW(WH_CBT, &WatchBoxes, nullptr, GetCurrentThreadId());
    window::win32::MessageBoxes().ShowCompletion(form->Handle(), L"Migrarmedicos", text);
    UnhookWindowsHookEx(hook);
  };
  show(
      L"Foi criado o arquivo \"C:\\Drovante\\MedicosAtivos.sql\"\ncontendo o script a ser executado no "
      L"IBExpert para\ncarregar o cadastro de m\u00e9dicos do DROVANTE.");
  // If the hook had read no box, the height check below would compare 0 with 3 * 0 and pass, so
  // the test stops here.
  ASSERT_GT(seenBox.lineHeight, 0);
  EXPECT_EQ(seenBox.textSize.cy, 3 * seenBox.lineHeight);  // its three lines, none broken
  EXPECT_LE(seenBox.textSize.cx, half);

  std::wstring longLine;
  for (int word = 0; word < 200; ++word) longLine += L"palavra ";
  show(longLine);
  EXPECT_LE(seenBox.textSize.cx, half);
  // The text has to use the room it gets: with half a screen of 512 pixels it must be wider than
  // 384.
  EXPECT_GT(seenBox.textSize.cx, half * 3 / 4);
  EXPECT_GT(seenBox.textSize.cy, 3 * seenBox.lineHeight);
}

// The completion box opens in the middle of the screen, wherever Form1 is: on a small
// screen, or with Form1 dragged half off it, the box is still seen.
TEST_F(WindowTest, TheCompletionBoxIsCentredOnTheScreen) {
  SetWindowPos(form->Handle(), nullptr, -300, -250, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  seenBox = {};
  closingKey = VK_RETURN;
  boxOwner = form->Handle();
  const HHOOK hook = SetWindowsHookExW(WH_CBT, &WatchBoxes, nullptr, GetCurrentThreadId());
  window::win32::MessageBoxes().ShowCompletion(form->Handle(), L"Migrarmedicos", L"um\ndois\ntr\u00eas");
  UnhookWindowsHookEx(hook);
  RECT screen{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &screen, 0);
  const RECT& box = seenBox.place;
  ASSERT_GT(box.right - box.left, 0);
  EXPECT_LE(std::abs((box.left + box.right) - (screen.left + screen.right)), 1);
  EXPECT_LE(std::abs((box.top + box.bottom) - (screen.top + screen.bottom)), 1);
}

// The system's own file dialog: no filter, the default title, the file chosen last filled
// in; a cancel gives nothing.
struct SeenDialog {
  std::wstring title;
  std::wstring fileName;
  bool seen = false;
};
SeenDialog seenDialog;

BOOL CALLBACK ReadFileNameBox(HWND control, LPARAM) {
  wchar_t kind[32] = {};
  GetClassNameW(control, kind, 32);
  // The first box of either class with some text gives the name; later ones are passed over. The
  // comparison ignores case, as class names do.
  if ((lstrcmpiW(kind, L"Edit") == 0 || lstrcmpiW(kind, L"ComboBox") == 0) && seenDialog.fileName.empty()) {
    seenDialog.fileName = TextOf(control);
  }
  return TRUE;
}

LRESULT CALLBACK WatchDialog(int code, WPARAM wParam, LPARAM lParam) {
  // Just the first window activated is taken for the dialog. Without the flag, the form's
  // activation as the dialog closes would overwrite the title.
  if (code == HCBT_ACTIVATE && !seenDialog.seen) {
    const auto dialog = reinterpret_cast<HWND>(wParam);
    seenDialog.seen = true;
    seenDialog.title = TextOf(dialog);
    EnumChildWindows(dialog, &ReadFileNameBox, 0);
    // Posted like a press of Cancel, so the dialog finishes opening before it handles it and
    // Execute can return.
    PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

TEST_F(WindowTest, TheRealFileDialogOpensWithTheFileChosenLastAndCancels) {
  // Clears `seen` too, without which the hook would ignore the dialog and nobody would close it.
  seenDialog = {};
  const HHOOK hook = SetWindowsHookExW(WH_CBT, &WatchDialog, nullptr, GetCurrentThreadId());
  window::win32::OpenDialog dialog;
  const std::optional<std::wstring> chosen = dialog.Execute(form->Handle(), L"MEDICOS.TXT");
  UnhookWindowsHookEx(hook);
  EXPECT_TRUE(seenDialog.seen);
  EXPECT_FALSE(seenDialog.title.empty());
  EXPECT_EQ(seenDialog.fileName, L"MEDICOS.TXT");
  EXPECT_FALSE(chosen.has_value());
}

TEST(ApplicationTitleTest, ComesFromTheExecutableName) {
  const std::pair<std::wstring, std::wstring> cases[] = {
      {L"C:\\Drovante\\MIGRAR.EXE", L"Migrar"},
      {L"C:\\Drovante\\MigrarMedicos.v2.exe", L"Migrarmedicos"},
      {L"Z:\\usr\\bin\\MigrarMedicos.exe", L"Migrarmedicos"},
      {L"migrar-medicos", L"migrar-medicos"},
      {L"C:\\x\\M\u00c9DICOS.exe", L"M\u00e9dicos"},
  };
  // Takes its own copy, as the system call changes the letters in place. The length is passed, so
  // no closing NUL is needed.
  const auto lower = [](std::wstring text) {
    CharLowerBuffW(text.data(), static_cast<DWORD>(text.size()));
    return text;
  };
  // The folder goes, the name ends at its first full stop, and letters after the first are
  // lowered: "MigrarMedicos.v2.exe" gives "Migrarmedicos".
  for (const auto& [path, title] : cases) EXPECT_EQ(window::ApplicationTitle(path, lower), title);
}

// ---------------------------------------------------------------- the password and the preview

// A key a person presses: a key of the keyboard, a character typed, or a look at the
// dialog as it is by then.
struct Key {
  WPARAM key = 0;
  wchar_t character = 0;
  std::function<void()> look;
};
Key Pressing(WPARAM pressed) {
  Key key;
  key.key = pressed;
  return key;
}
const Key Tab = Pressing(VK_TAB), Space = Pressing(VK_SPACE), Enter = Pressing(VK_RETURN), Escape = Pressing(VK_ESCAPE),
          Down = Pressing(VK_DOWN);

Key Looking(std::function<void()> look) {
  Key key;
  key.look = std::move(look);
  return key;
}

std::vector<Key> Typing(std::wstring_view text, std::vector<Key> then) {
  std::vector<Key> keys;
  for (const wchar_t c : text) {
    Key key;
    key.character = c;
    keys.push_back(key);
  }
  keys.insert(keys.end(), then.begin(), then.end());
  return keys;
}

// What a person does in one dialog: reads it as it opens, then presses keys, one at a
// time, each to the control that has the focus then.
struct Turn {
  std::function<void(HWND)> look;
  std::vector<Key> keys;
};

// The person at the keyboard while it lives: a turn for each dialog that opens, in
// order. A dialog it has no turn for, or that stays up once its keys are pressed, fails
// the test and is cancelled.
class Person {
 public:
  explicit Person(std::vector<Turn> turns) : turns_(std::move(turns)) {
    current = this;
    hook_ = SetWindowsHookExW(WH_CBT, &Watch, nullptr, GetCurrentThreadId());
    timer_ = SetTimer(nullptr, 0, 15, &Tick);
  }
  ~Person() {
    KillTimer(nullptr, timer_);
    UnhookWindowsHookEx(hook_);
    current = nullptr;
    EXPECT_EQ(turn_, turns_.size()) << "dialogs that never opened";
  }
  Person(const Person&) = delete;
  Person& operator=(const Person&) = delete;

  std::vector<std::wstring> dialogsMet;  // their titles
  // What each password box held as it went.
  std::vector<int> passwordBoxLengthsAtTheEnd;

 private:
  static LRESULT CALLBACK Watch(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_ACTIVATE) {
      const auto window = reinterpret_cast<HWND>(wParam);
      wchar_t kind[32] = {};
      GetClassNameW(window, kind, 32);
      if (std::wcscmp(kind, L"#32770") == 0) current->Opened(window);
    }
    if (code == HCBT_DESTROYWND) EnumChildWindows(reinterpret_cast<HWND>(wParam), &NotePasswordBox, 0);
    return CallNextHookEx(nullptr, code, wParam, lParam);
  }
  // What the dialog's password box holds as the dialog goes.
  static BOOL CALLBACK NotePasswordBox(HWND control, LPARAM) {
    wchar_t kind[32] = {};
    GetClassNameW(control, kind, 32);
    if (lstrcmpiW(kind, L"Edit") == 0 && (GetWindowLongW(control, GWL_STYLE) & ES_PASSWORD) != 0) {
      current->passwordBoxLengthsAtTheEnd.push_back(GetWindowTextLengthW(control));
    }
    return TRUE;
  }
  static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) { current->Act(); }

  void Opened(HWND dialog) {
    if (dialog == dialog_) return;
    dialog_ = dialog;
    dialogsMet.push_back(TextOf(dialog));
    if (turn_ == turns_.size()) {
      ADD_FAILURE() << "a dialog nobody expected: "
                    << platform::Utf8FromFileName(platform::FileNameFromWide(TextOf(dialog)));
      PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
      dialog_ = nullptr;
      return;
    }
    playing_ = &turns_[turn_++];
    looked_ = false;
    next_ = 0;
    waited_ = 0;
  }

  void Act() {
    if (playing_ == nullptr || !IsWindow(dialog_)) return;
    if (!looked_) {
      looked_ = true;
      if (playing_->look) playing_->look(dialog_);
    } else if (next_ < playing_->keys.size()) {
      Press(playing_->keys[next_++]);
    } else if (++waited_ == 100) {
      ADD_FAILURE() << "the dialog stayed up once its keys were pressed";
      PostMessageW(dialog_, WM_COMMAND, IDCANCEL, 0);
    }
  }

  static void Press(const Key& key) {
    const HWND focus = GetFocus();
    if (key.look) {
      key.look();
    } else if (key.character != 0) {
      PostMessageW(focus, WM_CHAR, key.character, 1);
    } else {
      PostMessageW(focus, WM_KEYDOWN, key.key, 1);
      PostMessageW(focus, WM_KEYUP, key.key, static_cast<LPARAM>(0xC0000001u));
    }
  }

  static Person* current;
  std::vector<Turn> turns_;
  std::size_t turn_ = 0;
  const Turn* playing_ = nullptr;
  HWND dialog_ = nullptr;
  bool looked_ = false;
  std::size_t next_ = 0;
  int waited_ = 0;
  HHOOK hook_ = nullptr;
  UINT_PTR timer_ = 0;
};
Person* Person::current = nullptr;

// A dialog's controls as the system keeps them, in the order TAB and a screen reader meet them.
struct SeenControl {
  std::wstring kind;
  std::wstring text;
  LONG style = 0;
  RECT place{};           // in the dialog's client area
  HWND handle = nullptr;  // while the dialog is up
  int id = 0;
};

std::vector<SeenControl> ControlsOf(HWND dialog) {
  std::vector<SeenControl> controls;
  for (HWND child = GetWindow(dialog, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
    wchar_t kind[32] = {};
    GetClassNameW(child, kind, 32);
    SeenControl control{kind, TextOf(child), GetWindowLongW(child, GWL_STYLE), {}, child, GetDlgCtrlID(child)};
    CharLowerBuffW(control.kind.data(), static_cast<DWORD>(control.kind.size()));
    GetWindowRect(child, &control.place);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&control.place), 2);
    controls.push_back(std::move(control));
  }
  return controls;
}

// What a screen reader calls a control.
std::wstring AccessibleName(HWND control) {
  IAccessible* accessible = nullptr;
  if (AccessibleObjectFromWindow(control, static_cast<DWORD>(OBJID_CLIENT), __uuidof(IAccessible),
                                 reinterpret_cast<void**>(&accessible)) != S_OK) {
    return L"no object";
  }
  VARIANT self{};
  self.vt = VT_I4;
  self.lVal = CHILDID_SELF;
  BSTR name = nullptr;
  accessible->get_accName(self, &name);
  std::wstring answer = name != nullptr ? std::wstring(name, SysStringLen(name)) : L"none";
  SysFreeString(name);
  accessible->Release();
  return answer;
}

// How far the middle of `window` is from the middle of the screen's work area, in pixels.
int DistanceFromTheScreensMiddle(HWND window) {
  RECT screen{}, place{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &screen, 0);
  GetWindowRect(window, &place);
  return std::max(std::abs((place.left + place.right) - (screen.left + screen.right)),
                  std::abs((place.top + place.bottom) - (screen.top + screen.bottom))) /
         2;
}

const std::wstring PasswordTitle = L"Senha do banco de dados";
const std::wstring PreviewTitle = L"Pr\u00e9via da atualiza\u00e7\u00e3o do DROVANTE";

window::win32::MessageBoxes::PasswordQuestion AskedPassword(bool canRemember) {
  return {PasswordTitle, L"Digite a senha do banco de dados do DROVANTE:\nservidor:C:\\Dados\\DROVANTE.FDB (RECEPCAO)",
          L"Lembrar neste computador", canRemember};
}

// The dialog as it opens: its question, the box whose typing is not shown, the check box
// when the password can be kept, and OK and Cancel in the system's words (Wine's English,
// or its Portuguese on a Portuguese desktop), in the middle of the screen, the focus in
// the box, the box named by the question.
TEST_F(WindowTest, ThePasswordDialogIsDrawnAsTheSystemsDialogs) {
  ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
  for (const bool canRemember : {true, false}) {
    std::vector<SeenControl> controls;
    std::wstring focus, boxName;
    int offCentre = -1;
    bool ownerDisabled = false;
    {
      Person person({{[&](HWND dialog) {
                        controls = ControlsOf(dialog);
                        focus = TextOf(GetParent(GetFocus())) + L"/" + std::to_wstring(GetDlgCtrlID(GetFocus()));
                        offCentre = DistanceFromTheScreensMiddle(dialog);
                        ownerDisabled = !IsWindowEnabled(form->Handle());
                        boxName = AccessibleName(GetFocus());
                      },
                      {Escape}}});
      window::win32::MessageBoxes().AskPassword(form->Handle(), AskedPassword(canRemember));
      EXPECT_EQ(person.dialogsMet, std::vector<std::wstring>{PasswordTitle});
    }
    ASSERT_EQ(controls.size(), canRemember ? 5u : 4u);
    EXPECT_EQ(controls[0].kind, L"static");
    EXPECT_EQ(controls[0].text, AskedPassword(canRemember).question);
    EXPECT_EQ(controls[1].kind, L"edit");
    EXPECT_NE(controls[1].style & ES_PASSWORD, 0);
    EXPECT_EQ(focus, PasswordTitle + L"/" + std::to_wstring(controls[1].id));
    EXPECT_EQ(boxName, AskedPassword(canRemember).question);
    if (canRemember) {
      EXPECT_EQ(controls[2].text, L"Lembrar neste computador");
      EXPECT_EQ(controls[2].style & BS_TYPEMASK, BS_AUTOCHECKBOX);
    }
    const SeenControl& ok = controls[controls.size() - 2];
    const SeenControl& cancel = controls.back();
    EXPECT_EQ(ok.text, L"OK");
    EXPECT_EQ(ok.id, IDOK);
    EXPECT_EQ(ok.style & BS_TYPEMASK, BS_DEFPUSHBUTTON);
    EXPECT_EQ(cancel.text, PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_PORTUGUESE ? L"Cancelar" : L"Cancel");
    EXPECT_EQ(cancel.id, IDCANCEL);
    EXPECT_LT(ok.place.right, cancel.place.left);
    EXPECT_LE(offCentre, 1);
    EXPECT_TRUE(ownerDisabled);
  }
  CoUninitialize();
}

struct PasswordCase {
  const char* label;
  bool canRemember;
  std::vector<Key> keys;
  std::optional<std::string> password;  // UTF-8
  bool remember;
};

// What is typed comes back in UTF-8, with the check box as it was left; Esc gives
// nothing; the box holds nothing as it goes.
TEST_F(WindowTest, ThePasswordDialogGivesWhatWasTypedOnlyOnOk) {
  const PasswordCase cases[] = {
      {"typed, Enter", true, Typing(L"segredo", {Enter}), "segredo", false},
      {"typed, ticked, OK", true, Typing(L"s\u00e9nha \u00e7", {Tab, Space, Tab, Space}), "s\xC3\xA9nha \xC3\xA7",
       true},
      {"nothing typed", true, {Enter}, "", false},
      {"no check box to tick", false, Typing(L"abc", {Tab, Space}), "abc", false},
      {"typed, Esc", true, Typing(L"segredo", {Escape}), std::nullopt, false},
      {"typed, Cancel", true, Typing(L"segredo", {Tab, Tab, Tab, Space}), std::nullopt, false},
  };
  for (const PasswordCase& c : cases) {
    std::optional<window::win32::MessageBoxes::PasswordReply> reply;
    std::vector<int> lengthsAtTheEnd;
    {
      Person person({{nullptr, c.keys}});
      reply = window::win32::MessageBoxes().AskPassword(form->Handle(), AskedPassword(c.canRemember));
      lengthsAtTheEnd = person.passwordBoxLengthsAtTheEnd;
    }
    ASSERT_EQ(reply.has_value(), c.password.has_value()) << c.label;
    if (reply) {
      EXPECT_EQ(reply->password.View(), *c.password) << c.label;
      EXPECT_EQ(reply->remember, c.remember) << c.label;
    }
    EXPECT_EQ(lengthsAtTheEnd, std::vector<int>{0}) << c.label;
  }
}

window::win32::MessageBoxes::Preview PreviewOf(std::size_t doctors) {
  window::win32::MessageBoxes::Preview preview;
  preview.heading = L"Pr\u00e9via da atualiza\u00e7\u00e3o do DROVANTE: nada foi mudado ainda.";
  preview.counts = L"A tabela MEDICOS ficaria com " + std::to_wstring(doctors) + L" m\u00e9dicos.";
  for (std::size_t i = 0; i < doctors; ++i) {
    preview.doctors.push_back(L"Inclu\u00eddo:  CRM " + std::to_wstring(100000 + i) + L"  Maria de Lourdes Pereira");
  }
  preview.question = L"Enter atualiza o DROVANTE; Esc cancela, sem mudar nada.";
  preview.update = L"&Atualizar o DROVANTE";
  preview.cancel = L"Cancelar";
  return preview;
}

// The preview as it opens: what the update changes, the doctors of a first load in a
// list that scrolls, named by what it lists, the question, the update button (the
// default) and Cancel, in the middle of the screen, the focus in the list. TAB goes to
// the buttons and back; the list grows with the dialog.
TEST_F(WindowTest, ThePreviewListsTheDoctorsAndIsUsedWithTheKeyboard) {
  ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
  const window::win32::MessageBoxes::Preview preview = PreviewOf(50000);
  std::vector<SeenControl> controls;
  std::vector<std::wstring> focus;
  std::wstring listName, selectedAfterDown;
  LRESULT listed = 0;
  int offCentre = -1;
  RECT listBefore{}, listAfter{}, cancelAfter{}, client{};
  HWND dialogShown = nullptr;
  const auto focused = [&focus] { focus.push_back(TextOf(GetFocus())); };
  const auto listPlace = [&dialogShown] {
    RECT place{};
    GetWindowRect(GetWindow(GetWindow(dialogShown, GW_CHILD), GW_HWNDNEXT), &place);
    return place;
  };
  bool confirmed = false;
  {
    Person person({{[&](HWND dialog) {
                      dialogShown = dialog;
                      controls = ControlsOf(dialog);
                      listed = SendMessageW(controls.at(1).handle, LB_GETCOUNT, 0, 0);
                      listName = AccessibleName(controls.at(1).handle);
                      offCentre = DistanceFromTheScreensMiddle(dialog);
                      focused();
                    },
                    {Down, Looking([&] {
                       const HWND list = GetFocus();
                       const auto at = static_cast<WPARAM>(SendMessageW(list, LB_GETCURSEL, 0, 0));
                       std::wstring text(static_cast<std::size_t>(SendMessageW(list, LB_GETTEXTLEN, at, 0)), L'\0');
                       SendMessageW(list, LB_GETTEXT, at, reinterpret_cast<LPARAM>(text.data()));
                       selectedAfterDown = text;
                     }),
                     Tab, Looking(focused), Tab, Looking(focused), Tab, Looking(focused), Looking([&] {
                       listBefore = listPlace();
                       SetWindowPos(dialogShown, nullptr, 0, 0, 900, 700, SWP_NOMOVE | SWP_NOZORDER);
                       listAfter = listPlace();
                       GetWindowRect(GetDlgItem(dialogShown, IDCANCEL), &cancelAfter);
                       GetWindowRect(dialogShown, &client);
                     }),
                     Enter}}});
    confirmed = window::win32::MessageBoxes().ConfirmUpdate(form->Handle(), PreviewTitle, preview);
    EXPECT_EQ(person.dialogsMet, std::vector<std::wstring>{PreviewTitle});
  }
  EXPECT_TRUE(confirmed);
  ASSERT_EQ(controls.size(), 5u);
  EXPECT_EQ(controls[0].text, preview.heading + L"\n" + preview.counts);
  EXPECT_EQ(controls[1].kind, L"listbox");
  EXPECT_NE(controls[1].style & WS_VSCROLL, 0);
  EXPECT_EQ(listed, 50000);
  EXPECT_EQ(listName, controls[0].text);
  EXPECT_EQ(controls[1].text, controls[0].text);
  EXPECT_EQ(selectedAfterDown, preview.doctors[1]);
  EXPECT_EQ(controls[2].text, preview.question);
  EXPECT_EQ(controls[3].text, L"&Atualizar o DROVANTE");
  EXPECT_EQ(controls[3].id, IDOK);
  EXPECT_EQ(controls[3].style & BS_TYPEMASK, BS_DEFPUSHBUTTON);
  EXPECT_EQ(controls[4].text, L"Cancelar");
  EXPECT_EQ(controls[4].id, IDCANCEL);
  EXPECT_LE(offCentre, 1);
  EXPECT_EQ(focus,
            (std::vector<std::wstring>{controls[1].text, L"&Atualizar o DROVANTE", L"Cancelar", controls[1].text}));
  EXPECT_GT(listAfter.bottom - listAfter.top, listBefore.bottom - listBefore.top);
  EXPECT_GT(listAfter.right - listAfter.left, listBefore.right - listBefore.left);
  EXPECT_LT(client.right - cancelAfter.right, 30);  // the buttons keep to the bottom right
  EXPECT_LT(client.bottom - cancelAfter.bottom, 30);
  CoUninitialize();
}

// Enter confirms wherever the focus is but on Cancel; Esc and Cancel do not.
TEST_F(WindowTest, ThePreviewIsConfirmedByEnterOnly) {
  const std::pair<std::vector<Key>, bool> cases[] = {
      {{Enter}, true}, {{Tab, Enter}, true}, {{Escape}, false}, {{Tab, Tab, Enter}, false}, {{Tab, Tab, Space}, false}};
  for (const auto& [keys, confirmed] : cases) {
    Person person({{nullptr, keys}});
    EXPECT_EQ(window::win32::MessageBoxes().ConfirmUpdate(form->Handle(), PreviewTitle, PreviewOf(3)), confirmed)
        << keys.size() << " keys";
  }
}

// ---------------------------------------------------------------- a press that updates DROVANTE

// The clinic's table last month, and this month's register (301 stays, 302 leaves, 303 comes).
const std::vector<testing_support::FakeFirebird::Row> LastMonth = {{"301", "Jose Carlos S. Santos", "Medicina"},
                                                                   {"302", "Ana Souza", "Cardiologia"}};
const std::vector<testing_support::FakeFirebird::Row> ThisMonth = {{"301", "Jose Carlos S. Santos", "Medicina"},
                                                                   {"303", "Maria de Lourdes Pereira", "Medicina"}};

// Form1 with the settings naming a database of the test's own, Firebird's client a
// stand-in in this process, Wine's Credential Manager, and the history in C:\Drovante.
class WindowUpdateTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    CreateDirectoryW(L"C:\\Drovante", nullptr);
    const std::string folderName = folder.Path().substr(folder.Path().find_last_of("/\\") + 1);
    database = "servidor:C:\\Dados\\" + folderName + ".FDB";
    WriteFile(folder.File("maquina.ini"), "[database]\r\nname = " + database + "\r\nuser = RECEPCAO\r\nwait = 0\r\n");
    platform::ForgetStoredPassword(database, "RECEPCAO");
    fake.table = LastMonth;
    WriteFile(folder.File("MEDICOS.TXT"), WorkedRegister());
    SetWindowTextW(Edit1(), platform::WideFromFileName(folder.File("MEDICOS.TXT")).c_str());
  }
  void TearDown() override { platform::ForgetStoredPassword(database, "RECEPCAO"); }
  void Press() {
    SendMessageW(BitBtn1(), BM_CLICK, 0, 0);
    Pump(*form);
  }
  std::wstring Question(bool again) const {
    return std::wstring(again ? L"A senha n\u00e3o foi aceita. Digite de novo a senha do banco de dados do DROVANTE:"
                              : L"Digite a senha do banco de dados do DROVANTE:") +
           L"\n" + platform::WideFromFileName(database) + L" (RECEPCAO)";
  }
  std::optional<std::string> Kept() const {
    const std::optional<platform::Secret> kept = platform::StoredPassword(database, "RECEPCAO");
    if (!kept) return std::nullopt;
    return std::string(kept->View());
  }

  testing_support::FakeFirebird fake;
  std::string database;
};

std::function<void(HWND)> ReadInto(std::vector<std::wstring>& texts) {
  return [&texts](HWND dialog) { texts.push_back(ControlsOf(dialog).at(0).text); };
}

std::function<void(HWND)> ListInto(std::vector<std::wstring>& doctors) {
  return [&doctors](HWND dialog) {
    const HWND list = ControlsOf(dialog).at(1).handle;
    const auto count = static_cast<WPARAM>(SendMessageW(list, LB_GETCOUNT, 0, 0));
    for (WPARAM i = 0; i < count; ++i) {
      std::wstring text(static_cast<std::size_t>(SendMessageW(list, LB_GETTEXTLEN, i, 0)), L'\0');
      SendMessageW(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text.data()));
      doctors.push_back(text);
    }
  };
}

// The password asked once and kept in Credential Manager when the box is ticked, the
// preview read and confirmed: the table holds this month's doctors, the completion box
// says so, and the load is in the history. The next press takes the kept password
// without asking; Esc in its preview changes nothing.
TEST_F(WindowUpdateTest, APressAsksThePasswordOnceAndUpdatesDrovanteOnEnter) {
  std::vector<std::wstring> questions, doctors;
  {
    Person person({{ReadInto(questions), Typing(L"segredo", {Tab, Space, Enter})}, {ListInto(doctors), {Enter}}});
    Press();
    EXPECT_EQ(person.dialogsMet, (std::vector<std::wstring>{PasswordTitle, PreviewTitle}));
  }
  EXPECT_EQ(questions, std::vector<std::wstring>{Question(false)});
  EXPECT_EQ(doctors, (std::vector<std::wstring>{L"Sai:  CRM 302  Ana Souza",
                                                L"Inclu\u00eddo:  CRM 303  Maria de Lourdes Pereira"}));
  EXPECT_EQ(fake.table, ThisMonth);
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown.back().kind, L"completion");
  // What the update did, then the script, written as ever, which is not to be run.
  EXPECT_EQ(shown.back().text,
            L"O DROVANTE foi atualizado: a tabela MEDICOS tem 2 m\u00e9dicos (1 inclu\u00eddos, 0 renomeados, 1 "
            L"exclu\u00eddos, 0 mantidos por terem registros, 1 sem altera\u00e7\u00e3o).\n\nO script \"" +
                platform::WideFromFileName(folder.File("MedicosAtivos.sql")) +
                L"\" tamb\u00e9m foi gravado, como sempre; ele n\u00e3o deve ser executado no IBExpert: o DROVANTE "
                L"j\u00e1 est\u00e1 atualizado.");
  EXPECT_EQ(Kept(), "segredo");
  EXPECT_NE(testing_support::ReadFile(loading::HistoryPath()).find(database), std::string::npos);
  EXPECT_EQ(testing_support::ReadFile(folder.File("MedicosAtivos.sql")), testing_support::WorkedScript());

  fake.table = LastMonth;
  {
    Person person({{nullptr, {Escape}}});
    Press();
    EXPECT_EQ(person.dialogsMet, std::vector<std::wstring>{PreviewTitle});
  }
  EXPECT_EQ(fake.table, LastMonth);
  EXPECT_EQ(shown.back().kind, L"information");
  EXPECT_EQ(shown.back().text, L"A atualiza\u00e7\u00e3o foi cancelada. Nada foi mudado no DROVANTE.");
}

// A password the database refuses is asked for again, saying so; one not asked to be
// kept is not kept.
TEST_F(WindowUpdateTest, ARefusedPasswordIsAskedForAgain) {
  fake.attachFailure = isc_login;
  fake.attachFailures = 1;
  std::vector<std::wstring> questions;
  {
    Person person({{ReadInto(questions), Typing(L"errada", {Enter})},
                   {ReadInto(questions), Typing(L"certa", {Enter})},
                   {nullptr, {Enter}}});
    Press();
  }
  EXPECT_EQ(questions, (std::vector<std::wstring>{Question(false), Question(true)}));
  EXPECT_EQ(fake.table, ThisMonth);
  EXPECT_EQ(shown.back().kind, L"completion");
  EXPECT_EQ(Kept(), std::nullopt);
}

// A download cut short is refused before anything changes, in plain words, with what to
// do; the kept password is taken, and no dialog opens.
TEST_F(WindowUpdateTest, ACutRegisterIsRefusedInPlainWords) {
  ASSERT_TRUE(platform::StorePassword(database, "RECEPCAO", platform::Secret::CopyOf("segredo")));
  WriteFile(folder.File("MEDICOS.TXT"), WorkedRegister().substr(0, WorkedRegister().size() - 10));
  {
    Person nobody({});
    Press();
  }
  EXPECT_EQ(fake.table, LastMonth);
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown.back().kind, L"error");
  EXPECT_EQ(shown.back().text,
            L"O cadastro termina no meio da linha 3: o download foi interrompido. Baixe o cadastro de novo no site do "
            L"CRM. Nada foi mudado no DROVANTE.");
  EXPECT_TRUE(IsWindowEnabled(form->Handle()));
}

}  // namespace
