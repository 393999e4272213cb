// The program's start on Linux: the application object, the one window, the event loop.
#include <QApplication>

#include "migration/migration_run.h"
#include "platform/process.h"
#include "platform/stops.h"
#include "platform/translation.h"
#include "window/qt/dialogs.h"
#include "window/qt/qt_form1.h"

int main(int argc, char** argv) {
  // A program started from the desktop has no standard input; an empty file name
  // must not leave the window waiting on a terminal.
  platform::ParkStandardHandles();
  platform::DetachStandardInput();
  platform::ReportStoppedWritesAsErrors();
  platform::EndAtOnceWhenStopped();
  QApplication application(argc, argv);
  // What the window adds to the form's texts (what a failure is about, what to do) in
  // the user's language; the form's own texts are never looked up and stay as they are.
  platform::UseTheUsersLanguage("migrar-medicos");
  window::qt::LoadToolkitTranslations(application);
  window::qt::SetApplicationTitle();
  window::qt::QtForm1 Form1(migration::ScriptPath());
  Form1.show();
  return QApplication::exec();
}
