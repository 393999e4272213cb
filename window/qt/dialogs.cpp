#include "window/qt/dialogs.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTranslator>
#include <QVBoxLayout>
#include <algorithm>

namespace window::qt {

namespace {

// Modal for the whole program, with one OK button that Enter and Esc press.
void ShowUntilClosed(QMessageBox& box) {
  box.setWindowModality(Qt::ApplicationModal);
  box.setDefaultButton(QMessageBox::Ok);
  box.setEscapeButton(QMessageBox::Ok);
  box.exec();
}

}  // namespace

std::optional<QString> OpenDialog::Execute(QWidget* parent, const QString& fileName) {
  const QString chosen = QFileDialog::getOpenFileName(parent, QString(), fileName);
  if (chosen.isEmpty()) return std::nullopt;
  return chosen;
}

// The widest line of `text`, no wider than half the screen: where the box wraps.
int WrapWidth(const QFont& font, const QString& text) {
  const QFontMetrics metrics(font);
  int widest = 0;
  for (const QString& line : text.split(QLatin1Char('\n'))) widest = std::max(widest, metrics.horizontalAdvance(line));
  return std::min(widest, QGuiApplication::primaryScreen()->geometry().width() / 2);
}

void MessageBoxes::ShowCompletion(QWidget*, const QString& title, const QString& text) {
  // Centred on the screen rather than on the window, as the desktop's simple message dialog is.
  QDialog box;
  box.setWindowTitle(title);
  box.setWindowModality(Qt::ApplicationModal);
  auto* label = new QLabel(text, &box);
  label->setObjectName(QStringLiteral("text"));
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  label->setFixedWidth(WrapWidth(label->font(), text));
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &box);
  buttons->setCenterButtons(true);
  buttons->button(QDialogButtonBox::Ok)->setDefault(true);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &box, &QDialog::accept);
  auto* layout = new QVBoxLayout(&box);
  layout->addWidget(label);
  layout->addWidget(buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize);
  box.exec();  // Esc closes it as OK does
}

void MessageBoxes::ShowError(QWidget* parent, const QString& title, const QString& text) {
  QMessageBox box(QMessageBox::Critical, title, text, QMessageBox::Ok, parent);
  ShowUntilClosed(box);
}

bool LoadToolkitTranslations(QCoreApplication& application) {
  auto* translator = new QTranslator(&application);
  if (!translator->load(QLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    delete translator;
    return false;
  }
  QCoreApplication::installTranslator(translator);
  return true;
}

}  // namespace window::qt
