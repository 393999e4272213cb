#include "window/qt/dialogs.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QTranslator>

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

void MessageBoxes::ShowCompletion(QWidget*, const QString& title, const QString& text) {
  // Centred on the screen rather than on the window, as the desktop's simple message dialog is.
  QMessageBox box(QMessageBox::NoIcon, title, text, QMessageBox::Ok);
  ShowUntilClosed(box);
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
