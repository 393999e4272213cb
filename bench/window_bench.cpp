// The window's run on a register, from the button press to the completion message,
// with the progress list shown in Memo1. Prints the seconds it took.
// Usage: window_bench REGISTER SCRIPT
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <cstdio>

#include "window/qt/qt_form1.h"

namespace {

class StopwatchAtCompletion : public window::qt::MessageBoxes {
 public:
  explicit StopwatchAtCompletion(QElapsedTimer& timer) : timer_(timer) {}
  void ShowCompletion(QWidget*, const QString&, const QString&) override { elapsed = timer_.nsecsElapsed(); }
  void ShowError(QWidget*, const QString&, const QString& text) override {
    std::fprintf(stderr, "the run failed: %s\n", qPrintable(text));
  }
  qint64 elapsed = -1;

 private:
  QElapsedTimer& timer_;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  if (argc != 3) {
    std::fprintf(stderr, "usage: window_bench REGISTER SCRIPT\n");
    return 2;
  }
  QElapsedTimer timer;
  auto boxes = std::make_unique<StopwatchAtCompletion>(timer);
  StopwatchAtCompletion* stopwatch = boxes.get();
  window::qt::QtForm1 form(argv[2], nullptr, std::move(boxes));
  form.show();
  QApplication::processEvents();
  form.Edit1->setText(QString::fromLocal8Bit(argv[1]));
  timer.start();
  form.BitBtn1->click();
  QApplication::processEvents();
  const qint64 shown = timer.nsecsElapsed();
  if (stopwatch->elapsed < 0) return 1;
  std::printf("%.3f %.3f %d\n", static_cast<double>(stopwatch->elapsed) / 1e9, static_cast<double>(shown) / 1e9,
              form.Memo1->blockCount());
  return 0;
}
