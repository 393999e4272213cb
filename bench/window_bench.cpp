// The window's run on a register, from the button press to the completion message, with
// the progress list shown in Memo1; RUNS runs in a row in the same window. Prints, for
// each run, the seconds it took, the lines in Memo1 and the process's resident and peak
// memory in MiB afterwards. Usage: window_bench REGISTER SCRIPT [RUNS]
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <cstdio>
#include <fstream>
#include <string>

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

// A figure of /proc/self/status, in MiB.
double MemoryMiB(const char* field) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind(field, 0) == 0) return std::stod(line.substr(std::string(field).size())) / 1024.0;
  }
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  if (argc < 3) {
    std::fprintf(stderr, "usage: window_bench REGISTER SCRIPT [RUNS]\n");
    return 2;
  }
  const int runs = argc > 3 ? std::stoi(argv[3]) : 1;
  QElapsedTimer timer;
  auto boxes = std::make_unique<StopwatchAtCompletion>(timer);
  StopwatchAtCompletion* stopwatch = boxes.get();
  window::qt::QtForm1 form(argv[2], nullptr, std::move(boxes));
  form.show();
  QApplication::processEvents();
  form.Edit1->setText(QString::fromLocal8Bit(argv[1]));
  for (int run = 1; run <= runs; ++run) {
    stopwatch->elapsed = -1;
    timer.start();
    form.BitBtn1->click();
    QApplication::processEvents();
    if (stopwatch->elapsed < 0) return 1;
    std::printf("%.3f %d %.1f %.1f\n", static_cast<double>(stopwatch->elapsed) / 1e9, form.Memo1->blockCount(),
                MemoryMiB("VmRSS:"), MemoryMiB("VmHWM:"));
    std::fflush(stdout);
  }
  return 0;
}
