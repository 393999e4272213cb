#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <type_traits>

#include "window/Unit1.h"
#include "window/form1_face.h"
#include "window/form1_layout.h"
#include "window/win32/dialogs.h"

namespace window::win32 {

// The Windows face of Form1, the clinic's window: the system's standard controls, made
// from the layout's table when the window is created, its texts shown through the
// wide-character API whatever the machine's code page, and each press handed to TForm1.
// One window procedure answers Form1, with a handler for each message it takes.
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
  // The control made for a component of the layout.
  HWND Control(const layout::Component& component) const;

  // Takes a message of the program's loop before it is dispatched, as a dialog's keyboard
  // does: a component's shortcut key (Ctrl+O), TAB in the focus order, Enter pressing the
  // default button. Whether it was taken.
  bool IsForm1Message(MSG& message);

 private:
  struct FontDeleter {
    void operator()(HFONT font) const { DeleteObject(font); }
  };
  using Font = std::unique_ptr<std::remove_pointer_t<HFONT>, FontDeleter>;
  struct AcceleratorsDeleter {
    void operator()(HACCEL accelerators) const { DestroyAcceleratorTable(accelerators); }
  };
  using Accelerators = std::unique_ptr<std::remove_pointer_t<HACCEL>, AcceleratorsDeleter>;

  static void RegisterWindowClasses();
  static LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  static LRESULT CALLBACK ApplicationProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

  // Form1's messages.
  LRESULT Created();
  LRESULT CommandChosen(WPARAM command);
  LRESULT Activated(WPARAM state);
  LRESULT FocusGained();
  LRESULT Shown(WPARAM shown, LPARAM reason);
  LRESULT SystemCommand(WPARAM command, LPARAM point);
  LRESULT Destroyed();
  // The application window's messages.
  LRESULT ApplicationActivated(WPARAM state);
  LRESULT ApplicationResized(WPARAM how);
  LRESULT ApplicationClosed();
  LRESULT ApplicationDestroyed();

  void CreateApplicationWindow();
  void CreateControl(const layout::Component& component);
  void RestoreFocus();

  std::string Edit1Text() const override;
  void SetEdit1Text(const std::string& path) override;
  void SetMemo1Lines(std::string_view lines) override;
  std::optional<std::string> ExecuteOpenDialog(const std::string& fileName) override;
  void ShowCompletionMessage(const migration::CompletionMessage& message) override;
  void ShowErrorMessage(std::string_view text, std::string_view more) override;
  void ShowInformation(std::string_view words, std::string_view more) override;
  std::optional<PasswordAnswer> AskPassword(const PasswordQuestion& question) override;
  bool ConfirmUpdate(const UpdatePreview& preview) override;
  void SetBusy(bool busy) override;

  std::unique_ptr<OpenDialog> openDialog_;
  std::unique_ptr<MessageBoxes> messageBoxes_;
  Font smallFont_;
  Font largeFont_;
  Accelerators accelerators_;
  std::wstring title_;
  HWND application_ = nullptr;
  bool minimised_ = false;  // Form1 hidden behind the task bar's button
  HWND window_ = nullptr;
  HWND focus_ = nullptr;  // the control that had the focus when the window was last left
  TForm1 form_;
};

// Runs the program's message loop until the window is closed, with Form1's keyboard.
int RunMessageLoop(Win32Form1& form);

// The title of the program's message boxes, formed from its executable's name.
std::wstring ApplicationTitle();

}  // namespace window::win32
