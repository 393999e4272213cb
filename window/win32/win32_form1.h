#pragma once

#include <windows.h>

#include <memory>
#include <optional>
#include <string>

#include "window/Unit1.h"
#include "window/form1_face.h"
#include "window/form1_layout.h"
#include "window/win32/dialogs.h"

namespace window::win32 {

// The Windows face of Form1, the clinic's window: the system's standard controls, placed
// as the layout says, its texts shown through the wide-character API whatever the
// machine's code page, and each press handed to TForm1.
class Win32Form1 : private Form1Face {
 public:
  // `scriptPath` is where runs write the load script; the dialogs can be replaced by tests.
  explicit Win32Form1(std::string scriptPath, std::unique_ptr<OpenDialog> openDialog = nullptr,
                      std::unique_ptr<MessageBoxes> messageBoxes = nullptr);
  ~Win32Form1();
  Win32Form1(const Win32Form1&) = delete;
  Win32Form1& operator=(const Win32Form1&) = delete;

  HWND Handle() const { return window_; }
  // The application's window: never seen itself, it owns Form1 and is what the task bar
  // shows, with the application title, as the desktop's programs of this kind do.
  HWND ApplicationWindow() const { return application_; }

  HWND Label1 = nullptr;
  HWND Edit1 = nullptr;
  HWND SpeedButton1 = nullptr;
  HWND BitBtn1 = nullptr;
  HWND Memo1 = nullptr;

 private:
  struct FontDeleter {
    void operator()(HFONT font) const { DeleteObject(font); }
  };
  using Font = std::unique_ptr<std::remove_pointer_t<HFONT>, FontDeleter>;

  static void RegisterWindowClasses();
  static LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
  std::optional<LRESULT> CommandMessage(UINT message, WPARAM wParam, LPARAM lParam);
  std::optional<LRESULT> FocusMessage(UINT message, WPARAM wParam, LPARAM lParam);
  std::optional<LRESULT> FrameMessage(UINT message, WPARAM wParam, LPARAM lParam);
  static LRESULT CALLBACK ApplicationProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT HandleApplicationMessage(UINT message, WPARAM wParam, LPARAM lParam);
  void CreateApplicationWindow();
  void CreateComponents();
  HWND CreateComponent(const layout::Component& component);
  HWND& HandleOf(const layout::Component& component);
  void Command(int component);
  void RestoreFocus();

  std::string Edit1Text() const override;
  void SetEdit1Text(const std::string& path) override;
  void SetMemo1Lines(std::string_view lines) override;
  std::optional<std::string> ExecuteOpenDialog(const std::string& fileName) override;
  void ShowCompletionMessage(const migration::CompletionMessage& message) override;
  void ShowErrorMessage(std::string_view text) override;
  void SetBusy(bool busy) override;

  std::unique_ptr<OpenDialog> openDialog_;
  std::unique_ptr<MessageBoxes> messageBoxes_;
  Font smallFont_;
  Font largeFont_;
  std::wstring title_;
  HWND application_ = nullptr;
  bool minimised_ = false;  // Form1 hidden behind the task bar's button
  HWND window_ = nullptr;
  HWND focus_ = nullptr;  // the control that had the focus when the window was last left
  TForm1 form_;
};

// Runs the program's message loop until the window is closed, with the keyboard of a
// dialog: TAB moves the focus in order, Enter presses the default button.
int RunMessageLoop(HWND window);

// The title of the program's message boxes, formed from its executable's name.
std::wstring ApplicationTitle();

}  // namespace window::win32
