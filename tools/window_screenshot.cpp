// Saves pictures of the window: with its instructions, after a run over a register, and
// the completion box of that run.
// Usage: window_screenshot REGISTER SCRIPT BEFORE.png AFTER.png BOX.png
#include <QApplication>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QTimer>
#include <cstdio>

#include "window/qt/qt_form1.h"

namespace {

// Takes the window's picture when the run's completion message appears, then the box's.
class PictureAtCompletion : public window::qt::MessageBoxes {
 public:
  PictureAtCompletion(QString path, QString boxPath) : path_(std::move(path)), boxPath_(std::move(boxPath)) {}
  void ShowCompletion(QWidget* parent, const QString& title, const QString& text) override {
    Save(parent);
    QTimer::singleShot(300, [this] {
      QWidget* box = QApplication::activeModalWidget();
      boxSaved = box != nullptr && box->grab().save(boxPath_);
      if (box != nullptr) box->close();
    });
    window::qt::MessageBoxes::ShowCompletion(parent, title, text);
  }
  void ShowError(QWidget* parent, const QString&, const QString& text) override {
    std::fprintf(stderr, "the run failed: %s\n", qPrintable(text));
    Save(parent);
  }
  bool saved = false;
  bool boxSaved = false;

 private:
  void Save(QWidget* form) { saved = form->grab().save(path_); }
  QString path_;
  QString boxPath_;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  if (argc != 6) {
    std::fprintf(stderr, "usage: window_screenshot REGISTER SCRIPT BEFORE.png AFTER.png BOX.png\n");
    return 2;
  }
  window::qt::SetApplicationTitle();
  auto boxes = std::make_unique<PictureAtCompletion>(QString::fromLocal8Bit(argv[4]), QString::fromLocal8Bit(argv[5]));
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
  return before && pictures->saved && pictures->boxSaved ? 0 : 1;
}
