// The program's start: the application object, the one window, the event loop.
#include <QApplication>

#include "Unit1.h"
#include "application_title.h"
#include "migration_run.h"
#include "text_file.h"

int main(int argc, char** argv) {
  // A program started from the desktop has no standard input; an empty file name
  // must not leave the window waiting on a terminal.
  platform::DetachStandardInput();
  QApplication application(argc, argv);
  QApplication::setApplicationName(window::ApplicationTitle(QCoreApplication::applicationFilePath()));
  TForm1 Form1(migration::ScriptPath());
  Form1.show();
  return QApplication::exec();
}
