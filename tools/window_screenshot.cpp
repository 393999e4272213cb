// Saves pictures of the window: with its instructions, and after a run over a register.
// Usage: window_screenshot REGISTER SCRIPT BEFORE.png AFTER.png
#include <QApplication>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QTimer>
#include <cstdio>

#include "window/qt/qt_form1.h"

namespace {

// Takes the picture when the run's completion message would appear.
class PictureAtCompletion : public window::qt::MessageBoxes {
 public:
  explicit PictureAtCompletion(QString path) : path_(std::move(path)) {}
  void ShowCompletion(QWidget* parent, const QString&, const QString&) override { Save(parent); }
  void ShowError(QWidget* parent, const QString&, const QString& text) override {
    std::fprintf(stderr, "the run failed: %s\n", qPrintable(text));
    Save(parent);
  }
  bool saved = false;

 private:
  void Save(QWidget* form) { saved = form->grab().save(path_); }
  QString path_;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  if (argc != 5) {
    std::fprintf(stderr, "usage: window_screenshot REGISTER SCRIPT BEFORE.png AFTER.png\n");
    return 2;
  }
  window::qt::SetApplicationTitle();
  auto boxes = std::make_unique<PictureAtCompletion>(QString::fromLocal8Bit(argv[4]));
  PictureAtCompletion* pictures = boxes.get();
  window::qt::QtForm1 form(argv[2], nullptr, std::move(boxes));
  form.show();
  bool before = false;
  QTimer::singleShot(500, &form, [&] {
    before = form.grab().save(QString::fromLocal8Bit(argv[3]));
    form.Edit1->setText(QString::fromLocal8Bit(argv[1]));
    form.BitBtn1->click();
    QApplication::quit();
  });
  QApplication::exec();
  return before && pictures->saved ? 0 : 1;
}
