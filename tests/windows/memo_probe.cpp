// Memo1 asked from another process, as a screen reader or an automation tool asks it,
// beside a system multi-line EDIT holding the same text, with the same size and font:
// every answer must be the EDIT's. Run under Wine by the tests.
//
// memo_probe.exe            the host: makes both boxes, starts the probe and waits for it
// memo_probe.exe MEMO EDIT  the probe: asks both, prints each query and exits with the
//                           number of answers that differ
#include <windows.h>
// after windows.h
#include <oleacc.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/code_page.h"
#include "window/form1_layout.h"
#include "window/win32/memo_control.h"

namespace {

// The text both boxes hold: short and long lines, a line of 57 characters, one of 399,
// lines that wrap, an empty line, TABs, and "->" as the progress lines have it.
std::wstring ProbeText() {
  std::wstring text = L"00001 -> CRM: 301   Nome: Jose Carlos S. Santos\r\n";
  text += L"00002 -> CRM: 303   Nome: Maria de Lourdes Pereira Lima\r\n";  // 57 characters
  text += std::wstring(L"") + L"a line of many words that the box wraps at its width, " +
          L"again and again, until it has said all it has to say about the doctors of the council " +
          L"and their names, which go on and on and on in this line that never seems to end, " +
          L"though it does, at last, after three hundred and ninety-nine characters of words and " +
          L"spaces and a few more words to make it so......................\r\n";
  text += L"\r\n\tTAB\tstops\there\r\n";
  for (int line = 0; line < 40; ++line)
    text += L"line " + std::to_wstring(line) + L" -> CRM: " + std::to_wstring(line) + L"\r\n";
  text += L"the last line";
  return text;
}

// The name the form gives Memo1, which screen readers read.
const std::wstring MemoName = platform::WideFromWindows1252(window::layout::Memo1.accessibleName);

// ---------------------------------------------------------------- answers compared

int differences = 0;

void Compare(const char* query, const std::wstring& memo, const std::wstring& edit) {
  const bool same = memo == edit;
  if (!same) ++differences;
  if (same) {
    std::printf("same    %s: %ls\n", query, memo.c_str());
  } else {
    std::printf("DIFFERS %s: Memo1 %ls, EDIT %ls\n", query, memo.c_str(), edit.c_str());
  }
}

// Where Windows documents an answer that Wine's EDIT does not give, or the form decides
// it, Memo1 must give `expected`; the EDIT's answer is shown beside it.
void Expect(const char* query, const std::wstring& memo, const std::wstring& edit, const std::wstring& expected,
            const char* why) {
  const bool right = memo == expected;
  if (!right) ++differences;
  std::printf("%s %s: Memo1 %ls, EDIT %ls (%s)\n", right ? "as it should be:" : "WRONG", query, memo.c_str(),
              edit.c_str(), why);
}

std::wstring Number(LRESULT value) { return std::to_wstring(static_cast<long long>(value)); }

// The answers of one question asked at many places: the first few that differ are shown,
// and one line says how it went.
class Tally {
 public:
  explicit Tally(std::string question) : question_(std::move(question)) {}
  void Count(const std::string& place, const std::wstring& memo, const std::wstring& edit) {
    if (memo == edit) {
      ++same_;
      return;
    }
    ++differences;
    if (++differing_ <= 3) {
      std::printf("DIFFERS %s %s: Memo1 %ls, EDIT %ls\n", question_.c_str(), place.c_str(), memo.c_str(), edit.c_str());
    }
  }
  void Report(const std::string& places) const {
    if (differing_ == 0) {
      std::printf("same    %s %s\n", question_.c_str(), places.c_str());
    } else {
      std::printf("DIFFERS %s at %d of %d\n", question_.c_str(), differing_, same_ + differing_);
    }
  }
  int Same() const { return same_; }

 private:
  std::string question_;
  int same_ = 0;
  int differing_ = 0;
};

std::wstring Hresult(HRESULT result) {
  wchar_t hex[16];
  std::swprintf(hex, 16, L"0x%08lX", static_cast<unsigned long>(result));
  return hex;
}

void CompareMessage(HWND memo, HWND edit, const char* query, UINT message, WPARAM wParam, LPARAM lParam) {
  Compare(query, Number(SendMessageW(memo, message, wParam, lParam)),
          Number(SendMessageW(edit, message, wParam, lParam)));
}

// A line as EM_GETLINE gives it into a buffer of `room` characters, with what it returns.
std::wstring LineOf(HWND box, WPARAM line, WORD room) {
  std::vector<wchar_t> buffer(room + 1, L'#');
  *reinterpret_cast<WORD*>(buffer.data()) = room;
  const LRESULT count = SendMessageW(box, EM_GETLINE, line, reinterpret_cast<LPARAM>(buffer.data()));
  const std::size_t shown = std::min<std::size_t>(static_cast<std::size_t>(count < 0 ? 0 : count), room);
  return Number(count) + L":" + std::wstring(buffer.data(), shown);
}

// The rows both boxes give EM_GETLINE in the process that holds them: Wine carries the
// message's buffer between processes wrongly, for the system's EDIT as for Memo1, so
// the probe's own answers cannot show what a screen reader on Windows gets.
const std::vector<WPARAM> AskedRows = {0, 1, 2, static_cast<WPARAM>(-1)};
const std::vector<WORD> AskedRooms = {10, 80, 600};

std::string LineQuery(WPARAM row, WORD room) {
  return "EM_GETLINE " + std::to_string(static_cast<INT_PTR>(row)) + " into " + std::to_string(room);
}

void CompareLinesInProcess(HWND memo, HWND edit) {
  for (const WPARAM row : AskedRows) {
    for (const WORD room : AskedRooms) {
      const std::string query = LineQuery(row, room) + ", in the boxes' process";
      Compare(query.c_str(), LineOf(memo, row, room), LineOf(edit, row, room));
    }
  }
}

// ---------------------------------------------------------------- word keys

// Word keys are a person's, pressed in the boxes' own thread: Ctrl and Shift are held in
// its keyboard state, and Backspace's character comes as the message loop makes it.
struct Keys {
  WPARAM key;
  bool control;
  bool shift;
  const char* name;
};

void Press(HWND box, const Keys& keys) {
  BYTE state[256] = {};
  GetKeyboardState(state);
  state[VK_CONTROL] = keys.control ? 0x80 : 0;
  state[VK_SHIFT] = keys.shift ? 0x80 : 0;
  SetKeyboardState(state);
  PostMessageW(box, WM_KEYDOWN, keys.key, 1);
  PostMessageW(box, WM_KEYUP, keys.key, static_cast<LPARAM>(0xC0000001u));
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  state[VK_CONTROL] = 0;
  state[VK_SHIFT] = 0;
  SetKeyboardState(state);
}

std::wstring TextOf(HWND box) {
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(box)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(GetWindowTextW(box, text.data(), static_cast<int>(text.size()))));
  return text;
}

// The packed selection EM_GETSEL answers, and its ends.
std::wstring Selection(HWND box) {
  DWORD start = 0;
  DWORD end = 0;
  const LRESULT packed = SendMessageW(box, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  return Number(packed) + L" (" + Number(start) + L" to " + Number(end) + L")";
}

// CR and LF shown, so that each answer stays on one line.
std::wstring Shown(const std::wstring& text) {
  std::wstring shown;
  for (const wchar_t c : text) shown += c == L'\r' ? L"\\r" : c == L'\n' ? L"\\n" : std::wstring(1, c);
  return shown;
}

struct AfterKeys {
  DWORD caret;
  POINT shown;  // where the caret is drawn
  std::wstring text;
  std::wstring Said() const {
    return Number(caret) + L" at " + Number(shown.x) + L"," + Number(shown.y) + L" \"" + Shown(text) + L"\"";
  }
};

// Where the caret is and what the text has become after the keys, pressed with `from`
// to `caret` selected in `text`.
AfterKeys Pressed(HWND box, const std::wstring& text, std::size_t from, std::size_t caret, const Keys& keys) {
  SetWindowTextW(box, text.c_str());
  SetFocus(box);
  SendMessageW(box, EM_SETSEL, from, static_cast<LPARAM>(caret));
  Press(box, keys);
  DWORD start = 0;
  DWORD end = 0;
  SendMessageW(box, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  POINT shown{};
  GetCaretPos(&shown);
  return {end, shown, TextOf(box)};
}

AfterKeys Pressed(HWND box, const std::wstring& text, std::size_t caret, const Keys& keys) {
  return Pressed(box, text, caret, caret, keys);
}

// Texts with "->", punctuation, runs of spaces, empty lines, and a line the boxes wrap.
const std::vector<std::wstring> TypedTexts = {
    L"00001 -> CRM: 301   Nome: Ana Silva", L"ab  cd\r\n  ef, g.h\r\n\r\nend  ",
    L"00002 -> CRM: 303   Nome: Maria de Lourdes Pereira Lima Figueiredo Albuquerque Vasconcelos"};

// Places a caret can be put by keys: never between a CR and its LF.
bool CaretCanBeAt(const std::wstring& text, std::size_t caret) {
  return caret == 0 || caret == text.size() || !(text[caret - 1] == L'\r' && text[caret] == L'\n');
}

// Each key from every place in the texts, and with a few characters selected; the first
// few differences are shown.
void CompareWordKeys(HWND memo, HWND edit) {
  const Keys compared[] = {{VK_RIGHT, true, false, "Ctrl+Right"},
                           {VK_LEFT, true, false, "Ctrl+Left"},
                           {VK_RIGHT, true, true, "Ctrl+Shift+Right"},
                           {VK_END, false, false, "End"},
                           {VK_HOME, false, false, "Home"},
                           {VK_DOWN, false, false, "Down"},
                           {VK_UP, false, false, "Up"},
                           {VK_DELETE, false, false, "Delete"},
                           {VK_DELETE, true, false, "Ctrl+Delete"},
                           {VK_DELETE, false, true, "Shift+Delete"},
                           {VK_DELETE, true, true, "Ctrl+Shift+Delete"}};
  for (const Keys& keys : compared) {
    Tally tally(keys.name);
    for (const std::wstring& text : TypedTexts) {
      for (std::size_t caret = 0; caret <= text.size(); ++caret) {
        if (!CaretCanBeAt(text, caret)) continue;
        const std::size_t from = caret >= 3 && CaretCanBeAt(text, caret - 3) ? caret - 3 : caret;
        for (const std::size_t anchor : {caret, from}) {
          tally.Count("from " + std::to_string(anchor) + " to " + std::to_string(caret),
                      Pressed(memo, text, anchor, caret, keys).Said(), Pressed(edit, text, anchor, caret, keys).Said());
        }
      }
    }
    tally.Report("from " + std::to_string(tally.Same()) + " places and selections");
  }
}

// A click at `point` in the box's client area, or a double click, with the message
// loop's handling: where the caret goes, and the selection's start as its text.
AfterKeys Clicked(HWND box, const std::wstring& text, POINT point, bool twice = false) {
  SetWindowTextW(box, text.c_str());
  SetFocus(box);
  SendMessageW(box, EM_SETSEL, 0, 0);
  const LPARAM at = MAKELPARAM(point.x, point.y);
  PostMessageW(box, WM_LBUTTONDOWN, MK_LBUTTON, at);
  PostMessageW(box, WM_LBUTTONUP, 0, at);
  if (twice) {
    PostMessageW(box, WM_LBUTTONDBLCLK, MK_LBUTTON, at);
    PostMessageW(box, WM_LBUTTONUP, 0, at);
  }
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
  DWORD start = 0;
  DWORD end = 0;
  SendMessageW(box, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  POINT shown{};
  GetCaretPos(&shown);
  return {end, shown, L"from " + Number(start)};
}

// Clicks on each row the texts fill, left, inside and past their ends. Below the text,
// Wine's EDIT answers from the layout it last drew, which a box never shown lacks, so
// clicks there are not compared.
void CompareClicks(HWND memo, HWND edit) {
  int same = 0;
  for (const std::wstring& text : TypedTexts) {
    SetWindowTextW(edit, text.c_str());
    const LRESULT rows = SendMessageW(edit, EM_GETLINECOUNT, 0, 0);
    const int rowHeight =
        HIWORD(SendMessageW(edit, EM_POSFROMCHAR, static_cast<WPARAM>(SendMessageW(edit, EM_LINEINDEX, 1, 0)), 0)) -
        HIWORD(SendMessageW(edit, EM_POSFROMCHAR, 0, 0));
    for (const int y : {3, 16, 29, 42, 55}) {
      if (rows < 2 || y >= 1 + rows * rowHeight) continue;
      for (const int x : {0, 3, 40, 150, 300, 398, 420, 436}) {
        for (const bool twice : {false, true}) {
          const std::wstring memoAnswer = Clicked(memo, text, {x, y}, twice).Said();
          const std::wstring editAnswer = Clicked(edit, text, {x, y}, twice).Said();
          if (memoAnswer == editAnswer) {
            ++same;
            continue;
          }
          const std::string query =
              (twice ? "double click at " : "click at ") + std::to_string(x) + "," + std::to_string(y);
          Compare(query.c_str(), memoAnswer, editAnswer);
        }
      }
    }
  }
  std::printf("same    clicks and double clicks at %d places\n", same);
}

// A double click on every place of the texts, as the first click puts the caret there:
// the word with the spaces after it.
void CompareDoubleClicks(HWND memo, HWND edit) {
  Tally tally("double clicks");
  for (const std::wstring& text : TypedTexts) {
    for (std::size_t caret = 0; caret <= text.size(); ++caret) {
      if (!CaretCanBeAt(text, caret)) continue;
      const auto selected = [&](HWND box) {
        SetWindowTextW(box, text.c_str());
        SetFocus(box);
        SendMessageW(box, EM_SETSEL, caret, static_cast<LPARAM>(caret));
        SendMessageW(box, WM_LBUTTONDBLCLK, MK_LBUTTON, 0);
        SendMessageW(box, WM_LBUTTONUP, 0, 0);
        return Selection(box);
      };
      tally.Count("at " + std::to_string(caret), selected(memo), selected(edit));
    }
  }
  tally.Report("at " + std::to_string(tally.Same()) + " places");
}

// Page Up and Page Down from places all over a text of many rows, with and without Shift,
// wherever the page stays within the text. A page past the text's end or start ends on
// its last or first row: Wine's EDIT then stands at that row's start when it never drew
// the row, Memo1 in the caret's column, as on any other row; those are not compared.
void ComparePageKeys(HWND memo, HWND edit, const std::wstring& text) {
  const Keys compared[] = {{VK_NEXT, false, false, "Page Down"},
                           {VK_PRIOR, false, false, "Page Up"},
                           {VK_NEXT, false, true, "Shift+Page Down"}};
  SetWindowTextW(edit, text.c_str());
  const auto rows = static_cast<long>(SendMessageW(edit, EM_GETLINECOUNT, 0, 0));
  RECT shown{};
  SendMessageW(edit, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&shown));
  const long page = (shown.bottom - shown.top) / window::layout::SmallFont;
  for (const Keys& keys : compared) {
    Tally tally(keys.name);
    int pastTheText = 0;
    for (std::size_t caret = 0; caret <= text.size(); caret += 11) {
      if (!CaretCanBeAt(text, caret)) continue;
      const long row =
          static_cast<long>(SendMessageW(edit, EM_LINEFROMCHAR, caret, 0)) + (keys.key == VK_NEXT ? page : -page);
      if (row < 0 || row >= rows) {
        ++pastTheText;
        continue;
      }
      // The text stays as it was; where the caret goes, and where it is drawn, are compared.
      const auto moved = [&](HWND box) {
        AfterKeys after = Pressed(box, text, caret, keys);
        after.text = TextOf(box) == text ? L"" : L"changed";
        return after.Said();
      };
      tally.Count("from " + std::to_string(caret), moved(memo), moved(edit));
    }
    tally.Report("from " + std::to_string(tally.Same()) + " places (" + std::to_string(pastTheText) +
                 " more would page past the text)");
  }
}

// A read-only box refuses a person's edits, and takes a program's replacement of the
// selection; its keys only move.
void CompareReadOnly(HWND memo, HWND edit) {
  const std::wstring text = L"ab cd\r\nef gh";
  const Keys compared[] = {{VK_RETURN, false, false, "Enter"},
                           {VK_BACK, false, false, "Backspace"},
                           {VK_DELETE, false, false, "Delete"},
                           {'X', false, false, "x"},
                           {'X', true, false, "Ctrl+X"},
                           {'V', true, false, "Ctrl+V"},
                           {'Z', true, false, "Ctrl+Z"},
                           {VK_DELETE, false, true, "Shift+Delete"},
                           {VK_DELETE, true, false, "Ctrl+Delete"},
                           {VK_INSERT, false, true, "Shift+Insert"},
                           {VK_BACK, true, false, "Ctrl+Backspace"},
                           {VK_RIGHT, true, false, "Ctrl+Right"}};
  if (OpenClipboard(nullptr)) {
    EmptyClipboard();
    if (const HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, 6 * sizeof(wchar_t))) {
      std::wcscpy(static_cast<wchar_t*>(GlobalLock(memory)), L"PASTE");
      GlobalUnlock(memory);
      SetClipboardData(CF_UNICODETEXT, memory);
    }
    CloseClipboard();
  }
  for (const HWND box : {memo, edit}) SendMessageW(box, EM_SETREADONLY, TRUE, 0);
  for (const Keys& keys : compared) {
    int same = 0;
    for (const std::size_t caret : {std::size_t{1}, std::size_t{4}, std::size_t{7}, std::size_t{12}}) {
      for (const std::size_t anchor : {caret, caret - 1}) {
        const std::wstring memoAnswer = Pressed(memo, text, anchor, caret, keys).Said();
        const std::wstring editAnswer = Pressed(edit, text, anchor, caret, keys).Said();
        if (memoAnswer == editAnswer) {
          ++same;
          continue;
        }
        const std::string query = std::string(keys.name) + " in a read-only box, from " + std::to_string(anchor) +
                                  " to " + std::to_string(caret);
        Compare(query.c_str(), memoAnswer, editAnswer);
      }
    }
    std::printf("same    %s in a read-only box from %d places and selections\n", keys.name, same);
  }
  const auto after = [](HWND box, UINT message, WPARAM wParam, LPARAM lParam) {
    SetWindowTextW(box, L"ab cd");
    SendMessageW(box, EM_SETSEL, 1, 3);
    const LRESULT answer = SendMessageW(box, message, wParam, lParam);
    return Number(answer) + L" \"" + TextOf(box) + L"\"";
  };
  const std::tuple<const char*, UINT, WPARAM, LPARAM> messages[] = {
      {"EM_REPLACESEL", EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(L"XY")},
      {"WM_CUT", WM_CUT, 0, 0},
      {"WM_PASTE", WM_PASTE, 0, 0},
      {"WM_CLEAR", WM_CLEAR, 0, 0},
      {"EM_UNDO", EM_UNDO, 0, 0},
      {"WM_SETTEXT", WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"new")}};
  for (const auto& [name, message, wParam, lParam] : messages) {
    const std::string query = std::string(name) + " to a read-only box, in its process";
    Compare(query.c_str(), after(memo, message, wParam, lParam), after(edit, message, wParam, lParam));
  }
  for (const HWND box : {memo, edit}) SendMessageW(box, EM_SETREADONLY, FALSE, 0);
}

// Wine's EDIT does nothing with Ctrl+Backspace, Windows' types a character of its own;
// Memo1 takes away what Ctrl+Left passes over, as the system's newer boxes do.
void CompareCtrlBackspace(HWND memo, HWND edit) {
  int right = 0;
  for (const std::wstring& text : TypedTexts) {
    for (std::size_t caret = 0; caret <= text.size(); ++caret) {
      if (!CaretCanBeAt(text, caret)) continue;
      const AfterKeys left = Pressed(edit, text, caret, {VK_LEFT, true, false, "Ctrl+Left"});
      // Where the caret is drawn is left out: the shorter text may wrap otherwise.
      const AfterKeys expected{left.caret, {}, text.substr(0, left.caret) + text.substr(caret)};
      AfterKeys memoAnswer = Pressed(memo, text, caret, {VK_BACK, true, false, "Ctrl+Backspace"});
      memoAnswer.shown = {};
      if (memoAnswer.Said() == expected.Said()) {
        ++right;
        continue;
      }
      const std::string query = "Ctrl+Backspace from " + std::to_string(caret);
      Expect(query.c_str(), memoAnswer.Said(), Pressed(edit, text, caret, {VK_BACK, true, false, ""}).Said(),
             expected.Said(), "what the EDIT's Ctrl+Left passes over");
    }
  }
  std::printf("as it should be: Ctrl+Backspace from %d places takes what the EDIT's Ctrl+Left passes over\n", right);
}

// ---------------------------------------------------------------- the host

HWND MakeBox(HWND parent, const wchar_t* className, DWORD style, int left, HFONT font, const std::wstring& text,
             void* creation = nullptr) {
  const auto& bounds = window::layout::Memo1.bounds;
  const HWND box = CreateWindowExW(WS_EX_CLIENTEDGE, className, L"", WS_CHILD | WS_VISIBLE | style, left, 8,
                                   bounds.width, bounds.height, parent, nullptr, GetModuleHandleW(nullptr), creation);
  SendMessageW(box, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
  SetWindowTextW(box, text.c_str());
  return box;
}

int Host() {
  const HWND frame = CreateWindowExW(0, L"STATIC", L"Memo1 probe", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 960, 320,
                                     nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  const HFONT font =
      CreateFontW(-window::layout::SmallFont, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                  OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS, L"MS Sans Serif");
  const std::wstring text = ProbeText();
  // Memo1 scrolls to its caret, as a box made with ES_AUTOVSCROLL does.
  std::wstring name = MemoName;
  const HWND memo =
      MakeBox(frame, window::win32::MemoClass(), ES_MULTILINE | ES_AUTOVSCROLL, 8, font, text, name.data());
  const HWND edit = MakeBox(frame, L"EDIT", ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN, 480, font, text);
  CompareLinesInProcess(memo, edit);
  const std::wstring typed = TextOf(memo);
  CompareWordKeys(memo, edit);
  CompareCtrlBackspace(memo, edit);
  CompareClicks(memo, edit);
  CompareDoubleClicks(memo, edit);
  ComparePageKeys(memo, edit, typed);
  CompareReadOnly(memo, edit);
  // The probe asks a new pair, which no key or click has touched.
  DestroyWindow(memo);
  DestroyWindow(edit);
  const HWND askedMemo =
      MakeBox(frame, window::win32::MemoClass(), ES_MULTILINE | ES_AUTOVSCROLL, 8, font, typed, name.data());
  const HWND askedEdit = MakeBox(frame, L"EDIT", ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN, 480, font, typed);
  std::fflush(stdout);
  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring command = L"\"" + std::wstring(self) + L"\" " + std::to_wstring(reinterpret_cast<UINT_PTR>(askedMemo)) +
                         L" " + std::to_wstring(reinterpret_cast<UINT_PTR>(askedEdit));
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION probe{};
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &probe)) {
    std::fprintf(stderr, "the probe could not start\n");
    return 100;
  }
  // Both boxes answer the probe from this process's message loop.
  for (;;) {
    const DWORD woken = MsgWaitForMultipleObjects(1, &probe.hProcess, FALSE, 60000, QS_ALLINPUT);
    if (woken != WAIT_OBJECT_0 + 1) break;
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }
  DWORD probeExit = 101;
  GetExitCodeProcess(probe.hProcess, &probeExit);
  DestroyWindow(frame);
  return differences + static_cast<int>(probeExit);
}

// ---------------------------------------------------------------- the probe

// What EM_GETLINE should give, from the box's text and the line messages, which carry.
// The text is asked with WM_GETTEXT: GetWindowText does not ask another process's box.
std::wstring ExpectedLine(HWND box, WPARAM row, WORD room) {
  std::wstring text(static_cast<std::size_t>(SendMessageW(box, WM_GETTEXTLENGTH, 0, 0)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(
      SendMessageW(box, WM_GETTEXT, static_cast<WPARAM>(text.size()), reinterpret_cast<LPARAM>(text.data()))));
  const auto start = static_cast<std::size_t>(SendMessageW(box, EM_LINEINDEX, row, 0));
  const auto length = static_cast<std::size_t>(SendMessageW(box, EM_LINELENGTH, static_cast<WPARAM>(start), 0));
  const std::size_t copied = std::min<std::size_t>(length, room);
  return Number(static_cast<LRESULT>(copied)) + L":" + text.substr(start, copied);
}

std::wstring PointAt(HWND box, WPARAM offset) {
  const LRESULT point = SendMessageW(box, EM_POSFROMCHAR, offset, 0);
  return point == -1 ? L"-1"
                     : Number(static_cast<short>(LOWORD(point))) + L"," + Number(static_cast<short>(HIWORD(point)));
}

std::wstring Rect(HWND box) {
  RECT rect{};
  SendMessageW(box, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&rect));
  return Number(rect.left) + L"," + Number(rect.top) + L"," + Number(rect.right) + L"," + Number(rect.bottom);
}

std::wstring Style(HWND box, LONG bits) { return Number(GetWindowLongW(box, GWL_STYLE) & bits); }

// Asks the box's accessible object, got as a screen reader gets it from another process.
// The interface's identifier is taken from the type itself: MinGW's import library gives
// IID_IAccessible as a jump into oleacc, not as the identifier, unless libuuid is linked
// before it, and the system then rightly answers that it has no such interface.
template <typename Ask>
std::wstring AskAccessible(HWND box, Ask ask) {
  IAccessible* object = nullptr;
  const HRESULT found = AccessibleObjectFromWindow(box, static_cast<DWORD>(OBJID_CLIENT), __uuidof(IAccessible),
                                                   reinterpret_cast<void**>(&object));
  if (FAILED(found)) return L"no object (" + Hresult(found) + L")";
  VARIANT self{};
  self.vt = VT_I4;
  self.lVal = CHILDID_SELF;
  std::wstring answer = ask(*object, self);
  object->Release();
  return answer;
}

std::wstring Described(HRESULT read, BSTR text) {
  std::wstring answer = FAILED(read)               ? L"fails (" + Hresult(read) + L")"
                        : text == nullptr          ? L"none"
                        : SysStringLen(text) <= 40 ? L"\"" + std::wstring(text, SysStringLen(text)) + L"\""
                                                   : Number(static_cast<LRESULT>(SysStringLen(text))) + L" characters";
  SysFreeString(text);
  return answer;
}

std::wstring Role(IAccessible& object, VARIANT self) {
  VARIANT role{};
  const HRESULT read = object.get_accRole(self, &role);
  return FAILED(read) ? L"fails" : Number(role.lVal);
}

std::wstring Name(IAccessible& object, VARIANT self) {
  BSTR text = nullptr;
  const HRESULT read = object.get_accName(self, &text);
  return Described(read, text);
}

std::wstring Value(IAccessible& object, VARIANT self) {
  BSTR text = nullptr;
  const HRESULT read = object.get_accValue(self, &text);
  return Described(read, text);
}

// The states a screen reader says of a text box.
std::wstring State(IAccessible& object, VARIANT self) {
  VARIANT state{};
  const HRESULT read = object.get_accState(self, &state);
  return FAILED(read) ? L"fails" : Number(state.lVal & (STATE_SYSTEM_READONLY | STATE_SYSTEM_FOCUSABLE));
}

std::wstring PutValue(IAccessible& object, VARIANT self) {
  BSTR text = SysAllocString(L"put");
  const HRESULT put = object.put_accValue(self, text);
  SysFreeString(text);
  return put == S_OK ? L"done" : L"refused (" + Hresult(put) + L")";
}

// What a scroll request answers, and the first row in view after it.
void CompareScroll(HWND memo, HWND edit, const std::string& query, UINT message, WPARAM wParam) {
  const auto asked = [&](HWND box) {
    const LRESULT answer = SendMessageW(box, message, wParam, 0);
    return Number(answer) + L", then row " + Number(SendMessageW(box, EM_GETFIRSTVISIBLELINE, 0, 0)) + L" on top";
  };
  Compare(query.c_str(), asked(memo), asked(edit));
}

void CompareScrolling(HWND memo, HWND edit) {
  const std::pair<const char*, WPARAM> scrolls[] = {
      {"SB_PAGEDOWN", SB_PAGEDOWN}, {"SB_LINEDOWN", SB_LINEDOWN}, {"SB_PAGEUP", SB_PAGEUP},
      {"SB_LINEUP", SB_LINEUP},     {"SB_LINEUP", SB_LINEUP},     {"SB_PAGEDOWN", SB_PAGEDOWN},
      {"SB_PAGEDOWN", SB_PAGEDOWN}, {"SB_PAGEDOWN", SB_PAGEDOWN}, {"SB_LINEDOWN", SB_LINEDOWN},
      {"SB_PAGEUP", SB_PAGEUP},     {"an unknown request", 99}};
  for (const auto& [name, action] : scrolls)
    CompareScroll(memo, edit, std::string("EM_SCROLL ") + name, EM_SCROLL, action);
  // A box without scroll bars takes the thumb's place as a percentage of the way down.
  for (const int percent : {0, 50, 100, 150, 30}) {
    for (const auto& [name, code] :
         {std::pair{"SB_THUMBPOSITION", SB_THUMBPOSITION}, {"SB_THUMBTRACK", SB_THUMBTRACK}}) {
      const std::string query = std::string("WM_VSCROLL ") + name + " " + std::to_string(percent);
      CompareScroll(memo, edit, query, WM_VSCROLL, MAKEWPARAM(code, percent));
    }
  }
  CompareScroll(memo, edit, "WM_VSCROLL SB_TOP", WM_VSCROLL, SB_TOP);
}

// Places past the text's end, and points outside the box.
void ComparePlacesOutside(HWND memo, HWND edit) {
  const auto length = static_cast<WPARAM>(SendMessageW(edit, WM_GETTEXTLENGTH, 0, 0));
  for (const WPARAM offset : {length - 1, length, length + 1, static_cast<WPARAM>(-1)}) {
    const std::string query = "EM_POSFROMCHAR " + std::to_string(static_cast<INT_PTR>(offset));
    Compare(query.c_str(), PointAt(memo, offset), PointAt(edit, offset));
  }
  RECT client{};
  GetClientRect(edit, &client);
  const POINT points[] = {{-5, 5}, {5, -3}, {client.right + 10, 20}, {50, client.bottom + 20}, {client.right - 1, 5}};
  for (const POINT& point : points) {
    const std::string query = "EM_CHARFROMPOS " + std::to_string(point.x) + "," + std::to_string(point.y);
    CompareMessage(memo, edit, query.c_str(), EM_CHARFROMPOS, 0, MAKELPARAM(point.x, point.y));
  }
}

// A text of more than 65,535 characters: where the packed selection cannot say its ends,
// and whose value a screen reader is handed as the caret's line.
void CompareALongText(HWND memo, HWND edit, const std::wstring& text) {
  std::wstring longText;
  while (longText.size() <= 70100) longText += text + L"\r\n";
  for (const HWND box : {memo, edit}) {
    SendMessageW(box, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(longText.c_str()));
    SendMessageW(box, EM_SETSEL, 70000, 70010);
  }
  Expect("EM_GETSEL past 65,535", Selection(memo), Selection(edit), L"-1 (70000 to 70010)",
         "Windows documents -1 when an end passes 65,535; the ends are given whole");
  // The caret's line found from the line messages, which carry between processes.
  SendMessageW(memo, EM_SETSEL, 100, 100);
  const auto start = static_cast<std::size_t>(SendMessageW(memo, EM_LINEINDEX, static_cast<WPARAM>(-1), 0));
  const auto length = static_cast<std::size_t>(SendMessageW(memo, EM_LINELENGTH, start, 0));
  const auto value = [](IAccessible& object, VARIANT self) {
    BSTR given = nullptr;
    const HRESULT read = object.get_accValue(self, &given);
    std::wstring answer = FAILED(read) ? L"fails" : L"\"" + std::wstring(given, SysStringLen(given)) + L"\"";
    SysFreeString(given);
    return answer.size() > 80 ? Number(static_cast<LRESULT>(answer.size() - 2)) + L" characters" : answer;
  };
  Expect("accessible value of a long text", AskAccessible(memo, value), AskAccessible(edit, value),
         L"\"" + longText.substr(start, length) + L"\"",
         "past 65,535 characters the value is the caret's line, which a screen reader gets at once");
  for (const HWND box : {memo, edit}) SendMessageW(box, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

// EM_GETLINE last: Wine 8 hands the box a room that is not the caller's, and a box that
// fills it writes past the buffer Wine made, which can spoil the answers after it.
void CompareLinesAcross(HWND memo, HWND edit) {
  for (const WPARAM row : AskedRows) {
    for (const WORD room : AskedRooms) {
      const std::string query = LineQuery(row, room);
      const std::wstring memoLine = LineOf(memo, row, room);
      const std::wstring editLine = LineOf(edit, row, room);
      Compare(query.c_str(), memoLine, editLine);
      const std::wstring whole = ExpectedLine(edit, row, room);
      if (editLine != whole)
        std::printf("        Wine carries it wrongly for the EDIT too, which holds %ls\n", whole.c_str());
    }
  }
}

int Probe(HWND memo, HWND edit) {
  CoInitialize(nullptr);
  const auto both = [&](const char* query, UINT message, WPARAM wParam, LPARAM lParam) {
    CompareMessage(memo, edit, query, message, wParam, lParam);
  };
  Compare("style ES_MULTILINE", Style(memo, ES_MULTILINE), Style(edit, ES_MULTILINE));
  both("WM_GETTEXTLENGTH", WM_GETTEXTLENGTH, 0, 0);
  both("EM_GETLINECOUNT (rows shown when lines wrap)", EM_GETLINECOUNT, 0, 0);
  for (const int line : {0, 1, 2, 3, 5, 9, 60}) {
    const std::string query = "EM_LINEINDEX " + std::to_string(line);
    both(query.c_str(), EM_LINEINDEX, static_cast<WPARAM>(line), 0);
  }
  for (const int offset : {0, 10, 60, 120, 484, 485, 500, 700, 847}) {
    const std::string query = "EM_LINELENGTH " + std::to_string(offset);
    const auto at = static_cast<WPARAM>(offset);
    both(query.c_str(), EM_LINELENGTH, at, 0);
    const std::string from = "EM_LINEFROMCHAR " + std::to_string(offset);
    both(from.c_str(), EM_LINEFROMCHAR, at, 0);
    const std::string point = "EM_POSFROMCHAR " + std::to_string(offset);
    Compare(point.c_str(), PointAt(memo, at), PointAt(edit, at));
  }
  for (const LPARAM point : {MAKELPARAM(5, 5), MAKELPARAM(100, 20), MAKELPARAM(300, 40), MAKELPARAM(50, 200)}) {
    const std::string query = "EM_CHARFROMPOS " + std::to_string(LOWORD(point)) + "," + std::to_string(HIWORD(point));
    both(query.c_str(), EM_CHARFROMPOS, 0, point);
  }
  ComparePlacesOutside(memo, edit);
  Compare("EM_GETRECT", Rect(memo), Rect(edit));
  both("WM_GETDLGCODE", WM_GETDLGCODE, 0, 0);
  both("EM_GETMODIFY", EM_GETMODIFY, 0, 0);
  both("EM_SETSEL 3,9", EM_SETSEL, 3, 9);
  both("EM_GETSEL", EM_GETSEL, 0, 0);
  both("EM_SCROLLCARET", EM_SCROLLCARET, 0, 0);
  Expect("EM_UNDO with nothing to undo", Number(SendMessageW(memo, EM_UNDO, 0, 0)),
         Number(SendMessageW(edit, EM_UNDO, 0, 0)), L"0",
         "Windows documents FALSE for an undo that fails; Wine's box answers TRUE");
  both("EM_SETSEL 3,9 again", EM_SETSEL, 3, 9);
  both("EM_CANUNDO", EM_CANUNDO, 0, 0);
  both("EM_SETMODIFY TRUE", EM_SETMODIFY, TRUE, 0);
  both("EM_GETMODIFY after EM_SETMODIFY", EM_GETMODIFY, 0, 0);
  both("WM_VSCROLL SB_PAGEDOWN", WM_VSCROLL, SB_PAGEDOWN, 0);
  both("EM_GETFIRSTVISIBLELINE after SB_PAGEDOWN", EM_GETFIRSTVISIBLELINE, 0, 0);
  both("WM_VSCROLL SB_LINEDOWN", WM_VSCROLL, SB_LINEDOWN, 0);
  both("EM_GETFIRSTVISIBLELINE after SB_LINEDOWN", EM_GETFIRSTVISIBLELINE, 0, 0);
  both("WM_VSCROLL SB_TOP", WM_VSCROLL, SB_TOP, 0);
  both("EM_GETFIRSTVISIBLELINE after SB_TOP", EM_GETFIRSTVISIBLELINE, 0, 0);
  both("EM_LINESCROLL 0,4", EM_LINESCROLL, 0, 4);
  both("EM_GETFIRSTVISIBLELINE after EM_LINESCROLL", EM_GETFIRSTVISIBLELINE, 0, 0);
  CompareScrolling(memo, edit);
  const auto askBoth = [&](const char* query, std::wstring (*ask)(IAccessible&, VARIANT)) {
    Compare(query, AskAccessible(memo, ask), AskAccessible(edit, ask));
  };
  askBoth("accessible role", Role);
  askBoth("accessible value", Value);
  askBoth("accessible state", State);
  Expect("accessible name", AskAccessible(memo, Name), AskAccessible(edit, Name), L"\"" + MemoName + L"\"",
         "Windows names a box by its label; Memo1 has none, so the form gives it a name");
  both("EM_SETREADONLY TRUE", EM_SETREADONLY, TRUE, 0);
  Compare("style ES_READONLY", Style(memo, ES_READONLY), Style(edit, ES_READONLY));
  both("EM_REPLACESEL on a read-only box", EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(L"typed"));
  both("WM_GETTEXTLENGTH after it", WM_GETTEXTLENGTH, 0, 0);
  askBoth("accessible state, read-only", State);
  const LRESULT readOnlyLength = SendMessageW(memo, WM_GETTEXTLENGTH, 0, 0);
  Expect("accessible put_accValue, read-only", AskAccessible(memo, PutValue), AskAccessible(edit, PutValue),
         L"refused (0x80070005)", "a read-only box's text is not replaced");
  Expect("WM_GETTEXTLENGTH after it", Number(SendMessageW(memo, WM_GETTEXTLENGTH, 0, 0)),
         Number(SendMessageW(edit, WM_GETTEXTLENGTH, 0, 0)), Number(readOnlyLength), "the text stays");
  both("EM_SETREADONLY FALSE", EM_SETREADONLY, FALSE, 0);
  const std::wstring text = ProbeText();
  CompareALongText(memo, edit, text);
  const std::wstring put = AskAccessible(memo, PutValue);
  Expect("accessible put_accValue", put, AskAccessible(edit, PutValue), L"done",
         "Windows sets an edit box's text through its value");
  Expect("WM_GETTEXTLENGTH after it", Number(SendMessageW(memo, WM_GETTEXTLENGTH, 0, 0)),
         Number(SendMessageW(edit, WM_GETTEXTLENGTH, 0, 0)), L"3", "the text is the value set");
  for (const HWND box : {memo, edit}) SendMessageW(box, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
  CompareLinesAcross(memo, edit);
  std::printf("%d answers differ\n", differences);
  CoUninitialize();
  return differences;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc == 3) {
    return Probe(reinterpret_cast<HWND>(static_cast<UINT_PTR>(std::wcstoull(argv[1], nullptr, 10))),
                 reinterpret_cast<HWND>(static_cast<UINT_PTR>(std::wcstoull(argv[2], nullptr, 10))));
  }
  return Host();
}
