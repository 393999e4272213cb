#include "dialogs.h"

#include <QFileDialog>
#include <QMessageBox>

namespace window {

namespace {

// Modal for the whole program, with one OK button that Enter and Esc press.
void ShowUntilClosed(QMessageBox& box) {
  box.setWindowModality(Qt::ApplicationModal);
  box.setDefaultButton(QMessageBox::Ok);
  box.setEscapeButton(QMessageBox::Ok);
  box.exec();
}

}  // namespace

std::optional<QString> OpenDialog::Execute(QWidget* parent) {
  std::optional<QString> chosen = AskForFile(parent, fileName_);
  if (chosen) fileName_ = *chosen;
  return chosen;
}

std::optional<QString> OpenDialog::AskForFile(QWidget* parent, const QString& initialFile) {
  const QString chosen = QFileDialog::getOpenFileName(parent, QString(), initialFile);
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

}  // namespace window
