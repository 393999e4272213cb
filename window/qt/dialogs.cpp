#include "window/qt/dialogs.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QListWidget>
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

void MessageBoxes::ShowInformation(QWidget* parent, const QString& title, const QString& text) {
  QMessageBox box(QMessageBox::Information, title, text, QMessageBox::Ok, parent);
  ShowUntilClosed(box);
}

std::optional<MessageBoxes::PasswordReply> MessageBoxes::AskPassword(QWidget* parent, const QString& title,
                                                                     const QString& question, const QString& remember,
                                                                     bool canRemember) {
  QDialog box(parent);
  box.setWindowTitle(title);
  box.setWindowModality(Qt::ApplicationModal);
  auto* label = new QLabel(question, &box);
  label->setTextFormat(Qt::PlainText);
  auto* password = new QLineEdit(&box);
  password->setObjectName(QStringLiteral("password"));
  password->setEchoMode(QLineEdit::Password);
  label->setBuddy(password);
  auto* keep = new QCheckBox(remember, &box);
  keep->setObjectName(QStringLiteral("remember"));
  keep->setVisible(canRemember);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &box);
  buttons->button(QDialogButtonBox::Ok)->setDefault(true);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &box, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &box, &QDialog::reject);
  auto* layout = new QVBoxLayout(&box);
  layout->addWidget(label);
  layout->addWidget(password);
  layout->addWidget(keep);
  layout->addWidget(buttons);
  password->setFocus();
  if (box.exec() != QDialog::Accepted) return std::nullopt;
  PasswordReply reply{password->text(), canRemember && keep->isChecked()};
  password->clear();
  return reply;
}

bool MessageBoxes::ConfirmUpdate(QWidget* parent, const QString& title, const Preview& preview) {
  QDialog box(parent);
  box.setWindowTitle(title);
  box.setWindowModality(Qt::ApplicationModal);
  auto* heading = new QLabel(preview.heading, &box);
  auto* counts = new QLabel(preview.counts, &box);
  counts->setObjectName(QStringLiteral("counts"));
  counts->setWordWrap(true);
  auto* doctors = new QListWidget(&box);
  doctors->setObjectName(QStringLiteral("doctors"));
  doctors->setUniformItemSizes(true);  // a first load lists tens of thousands
  doctors->addItems(preview.doctors);
  doctors->setAccessibleName(preview.heading);
  auto* question = new QLabel(preview.question, &box);
  auto* buttons = new QDialogButtonBox(&box);
  QPushButton* update = buttons->addButton(preview.update, QDialogButtonBox::AcceptRole);
  buttons->addButton(preview.cancel, QDialogButtonBox::RejectRole);
  update->setDefault(true);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &box, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &box, &QDialog::reject);
  auto* layout = new QVBoxLayout(&box);
  for (QLabel* text : {heading, counts, question}) text->setTextFormat(Qt::PlainText);
  layout->addWidget(heading);
  layout->addWidget(counts);
  layout->addWidget(doctors, 1);
  layout->addWidget(question);
  layout->addWidget(buttons);
  box.resize(640, 480);
  doctors->setFocus();
  return box.exec() == QDialog::Accepted;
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
