// The Linux window as a receptionist meets it when the clinic named its database: the
// real dialogs, driven by keys as a person presses them. Run by
// tests/database/window_update_test.py, which starts the Firebird server, names the
// database in the settings, and looks at the table afterwards.
//
// Usage: window_update_driver REGISTER PLAN SCRIPT
// PLAN: what the person does at each box, in order, one word each, comma-separated:
//   password=WORD[+remember]   type WORD into the password dialog (and keep it), Enter
//   cancel-password            Esc in the password dialog
//   update                     Enter in the preview
//   cancel                     Esc in the preview
//   ok                         Enter in a message box
// Prints each box it met, one a line: its kind (password, password-again, preview,
// completion, information, error) and its text (the preview: its counts and doctors).
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/translation.h"
#include "window/qt/dialogs.h"
#include "window/qt/qt_form1.h"

namespace {

std::vector<QString> Steps(const QString& plan) {
  const QStringList steps = plan.split(QLatin1Char(','), Qt::SkipEmptyParts);
  return {steps.begin(), steps.end()};
}

void Say(const QString& kind, const QString& text) {
  const QString oneLine = QString(text).replace(QLatin1Char('\n'), QLatin1String(" | "));
  std::printf("%s: %s\n", kind.toUtf8().constData(), oneLine.toUtf8().constData());
  std::fflush(stdout);
}

// Answers the box in front, as the plan's next step says; false when none is up yet.
bool Answer(std::vector<QString>& steps) {
  QWidget* box = QApplication::activeModalWidget();
  if (box == nullptr) return false;
  const QString step = steps.empty() ? QStringLiteral("ok") : steps.front();
  if (!steps.empty()) steps.erase(steps.begin());
  if (auto* password = box->findChild<QLineEdit*>(QStringLiteral("password"))) {
    const QString question = box->findChild<QLabel*>()->text();
    Say(question.startsWith(QStringLiteral("A senha n")) ? QStringLiteral("password-again")
                                                         : QStringLiteral("password"),
        question);
    if (step == QStringLiteral("cancel-password")) {
      QTest::keyClick(box, Qt::Key_Escape);
      return true;
    }
    QString word = step.section(QLatin1Char('='), 1);
    const bool remember = word.endsWith(QStringLiteral("+remember"));
    if (remember) word.chop(int(sizeof("+remember") - 1));
    QTest::keyClicks(password, word);
    if (remember) box->findChild<QCheckBox*>(QStringLiteral("remember"))->setChecked(true);
    QTest::keyClick(password, Qt::Key_Return);
    return true;
  }
  if (auto* doctors = box->findChild<QListWidget*>(QStringLiteral("doctors"))) {
    QString text = box->findChild<QLabel*>(QStringLiteral("counts"))->text();
    for (int i = 0; i < doctors->count(); ++i) text += QLatin1Char('\n') + doctors->item(i)->text();
    Say(QStringLiteral("preview"), text);
    QTest::keyClick(doctors, step == QStringLiteral("cancel") ? Qt::Key_Escape : Qt::Key_Return);
    return true;
  }
  if (auto* message = qobject_cast<QMessageBox*>(box)) {
    Say(message->icon() == QMessageBox::Critical ? QStringLiteral("error") : QStringLiteral("information"),
        message->text());
  } else if (auto* label = box->findChild<QLabel*>(QStringLiteral("text"))) {
    Say(QStringLiteral("completion"), label->text());
  }
  QTest::keyClick(box, Qt::Key_Return);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fputs("usage: window_update_driver REGISTER PLAN SCRIPT\n", stderr);
    return 2;
  }
  QApplication application(argc, argv);
  platform::UseTheUsersLanguage("migrar-medicos");
  window::qt::QtForm1 form(argv[3]);
  form.show();
  std::vector<QString> steps = Steps(QString::fromUtf8(argv[2]));
  QTimer answering;
  QObject::connect(&answering, &QTimer::timeout, [&steps] { Answer(steps); });
  answering.start(50);
  form.Edit1->setText(QString::fromLocal8Bit(argv[1]));
  QTest::mouseClick(form.BitBtn1, Qt::LeftButton);
  return 0;
}
