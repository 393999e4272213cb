#include "window/qt/qt_form1.h"

#include <QApplication>
#include <QFile>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QStringDecoder>
#include <QTimer>
#include <QToolButton>

#include "platform/code_page.h"
#include "window/application_title.h"
#include "window/form1_layout.h"
#include "window/instruction_text.h"
#include "window/update_words.h"

namespace window::qt {

namespace {

// The desktop's own dialog font first, then fonts of the same width, so that the texts
// fit their places where the desktop's font is missing.
QFont DialogFont(int pixels) {
  QFont font;
  font.setFamilies({FromWindows1252(layout::FontFamily), QStringLiteral("Microsoft Sans Serif"),
                    QStringLiteral("Liberation Sans"), QStringLiteral("Arial")});
  font.setPixelSize(pixels);
  font.setStyleHint(QFont::SansSerif);
  return font;
}

// What the layout says a component does, given to the widget that draws it.
void GiveBehaviour(QWidget* widget, const layout::Behaviour& behaviour) {
  if (!behaviour.takesFocus) widget->setFocusPolicy(Qt::NoFocus);
  // The default button: Enter presses it, as Space does.
  if (auto* button = qobject_cast<QPushButton*>(widget)) button->setAutoDefault(behaviour.defaultButton);
  if (auto* text = qobject_cast<QPlainTextEdit*>(widget)) {
    text->setLineWrapMode(behaviour.wraps ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    const Qt::ScrollBarPolicy scrollBars = behaviour.wraps ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded;
    text->setHorizontalScrollBarPolicy(scrollBars);
    text->setVerticalScrollBarPolicy(scrollBars);
  }
}

void Placed(QWidget* widget, const layout::Component& component) {
  widget->setObjectName(FromWindows1252(component.name));
  const layout::Bounds& bounds = component.bounds;
  widget->setGeometry(bounds.left, bounds.top, bounds.width, bounds.height);
  widget->setFont(DialogFont(component.fontHeight));
  GiveBehaviour(widget, component.behaviour);
}

// Memo1 holds the lines in paragraphs of a few dozen lines each, joined inside a
// paragraph by line separators: they show, wrap, copy and read back (toPlainText) as
// lines of their own, while the text box builds one paragraph where it would build
// dozens, which is what makes a national register's list quick to show.
void GroupIntoParagraphs(QString& lines) {
  constexpr int LinesPerParagraph = 64;
  int lineInParagraph = 0;
  for (QChar& c : lines) {
    if (c != QLatin1Char('\n')) continue;
    if (++lineInParagraph < LinesPerParagraph) {
      c = QChar::LineSeparator;
    } else {
      lineInParagraph = 0;
    }
  }
}

// The lines as Qt's text. A byte with no picture of its own (a NUL byte, an escape) shows
// as the command line shows it. The UTF-8 on the way goes before the text box takes the
// text, so that a national register's list is not held three times at once.
QString ShownText(std::string_view lines) {
  const std::string shown = platform::Utf8Table::For(platform::Utf8Table::Controls::Visible).Convert(lines);
  return QString::fromUtf8(shown.data(), static_cast<qsizetype>(shown.size()));
}

// Eats the clicks and keys it sees.
class InputDropper : public QObject {
 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    switch (event->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::KeyPress:
      case QEvent::KeyRelease:
      case QEvent::Shortcut: return true;
      default: return false;
    }
  }
};

}  // namespace

QString FromWindows1252(std::string_view bytes) {
  QStringDecoder decoder("windows-1252");
  return decoder.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

void SetApplicationTitle() {
  const std::u16string executable = QCoreApplication::applicationFilePath().toStdU16String();
  const std::u16string title = ApplicationTitle(executable, [](const std::u16string& text) {
    return QString::fromStdU16String(text).toLower().toStdU16String();
  });
  QCoreApplication::setApplicationName(QString::fromStdU16String(title));
}

QtForm1::QtForm1(std::string scriptPath, std::unique_ptr<OpenDialog> openDialog,
                 std::unique_ptr<MessageBoxes> messageBoxes, QWidget* parent)
    : QWidget(parent),
      openDialog_(openDialog ? std::move(openDialog) : std::make_unique<OpenDialog>()),
      messageBoxes_(messageBoxes ? std::move(messageBoxes) : std::make_unique<MessageBoxes>()),
      form_(*this, std::move(scriptPath)) {
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(FromWindows1252(layout::Form1Caption));
  setFont(DialogFont(layout::Form1FontHeight));
  setBackgroundRole(QPalette::Button);
  setAutoFillBackground(true);
  const layout::Bounds& frame = layout::Form1Bounds;
  setGeometry(frame.left, frame.top, frame.width, frame.height);
  CreateComponents();
  ConnectHandlers();
}

QtForm1::~QtForm1() = default;

void QtForm1::CreateComponents() {
  for (const layout::Component* component : layout::Components) Placed(CreateWidget(*component), *component);
  Label1 = Child<QLabel>(layout::Label1);
  Edit1 = Child<QLineEdit>(layout::Edit1);
  SpeedButton1 = Child<QToolButton>(layout::SpeedButton1);
  BitBtn1 = Child<QPushButton>(layout::BitBtn1);
  Memo1 = Child<QPlainTextEdit>(layout::Memo1);
  Memo1->setTabChangesFocus(true);
  // What a screen reader calls the components that no caption or label names, as the
  // Windows face does.
  for (const layout::Component* component : layout::Components) {
    if (!component->accessibleName.empty())
      Child<QWidget>(*component)->setAccessibleName(FromWindows1252(component->accessibleName));
  }
  Label1->setBuddy(Edit1);
  Memo1->setPlainText(FromWindows1252(InstructionText()));

  QWidget* previous = nullptr;
  for (const layout::Component* component : layout::FocusOrder) {
    auto* widget = Child<QWidget>(*component);
    if (previous != nullptr) setTabOrder(previous, widget);
    previous = widget;
  }
  Child<QWidget>(*layout::FocusOrder.front())->setFocus();
}

// The toolkit's widget for the component's kind.
QWidget* QtForm1::CreateWidget(const layout::Component& component) {
  switch (component.kind) {
    case layout::Kind::Label: return new QLabel(FromWindows1252(component.caption), this);
    case layout::Kind::Edit: return new QLineEdit(this);
    case layout::Kind::Button: return new QPushButton(FromWindows1252(component.caption), this);
    case layout::Kind::SpeedButton: return new QToolButton(this);
    case layout::Kind::Memo: return new QPlainTextEdit(this);
  }
  return nullptr;
}

template <typename Widget>
Widget* QtForm1::Child(const layout::Component& component) const {
  return findChild<Widget*>(FromWindows1252(component.name), Qt::FindDirectChildrenOnly);
}

void QtForm1::ConnectHandlers() {
  connect(SpeedButton1, &QToolButton::clicked, this, [this] { form_.SpeedButton1Click(); });
  connect(BitBtn1, &QPushButton::clicked, this, [this] { form_.BitBtn1Click(); });
  // Enter after typing a file name starts the run, as a press of the button would.
  connect(Edit1, &QLineEdit::returnPressed, BitBtn1, &QPushButton::click);
  // A component's key with Ctrl presses it wherever the focus is (SpeedButton1: Ctrl+O),
  // though it takes no focus itself.
  for (const layout::Component* component : layout::Components) {
    if (component->controlKey == 0) continue;
    auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL | static_cast<Qt::Key>(component->controlKey)), this);
    auto* button = Child<QAbstractButton>(*component);
    connect(shortcut, &QShortcut::activated, button, &QAbstractButton::click);
  }
}

std::string QtForm1::Edit1Text() const { return QFile::encodeName(Edit1->text()).toStdString(); }

void QtForm1::SetEdit1Text(const std::string& path) {
  Edit1->setText(QFile::decodeName(QByteArray::fromStdString(path)));
}

void QtForm1::SetMemo1Lines(std::string_view lines) {
  QString text = ShownText(lines);
  GroupIntoParagraphs(text);
  Memo1->setPlainText(text);
  Memo1->moveCursor(QTextCursor::End);
  Memo1->ensureCursorVisible();
}

std::optional<std::string> QtForm1::ExecuteOpenDialog(const std::string& fileName) {
  const std::optional<QString> chosen =
      openDialog_->Execute(this, QFile::decodeName(QByteArray::fromStdString(fileName)));
  if (!chosen) return std::nullopt;
  return QFile::encodeName(*chosen).toStdString();
}

void QtForm1::ShowCompletionMessage(const migration::CompletionMessage& message) {
  const QByteArray path(message.scriptPath.data(), static_cast<qsizetype>(message.scriptPath.size()));
  const QString text = FromWindows1252(migration::ShownWords(message.lead)) + QFile::decodeName(path) +
                       FromWindows1252(migration::ShownWords(message.tail));
  messageBoxes_->ShowCompletion(this, QApplication::applicationName(), text);
}

namespace {

// Words of the form's own (Windows-1252), then what follows them (UTF-8) on the lines below.
QString WithMore(std::string_view words, std::string_view more) {
  QString text = FromWindows1252(words);
  if (!more.empty()) text += QLatin1Char('\n') + QString::fromUtf8(more.data(), static_cast<qsizetype>(more.size()));
  return text;
}

}  // namespace

void QtForm1::ShowErrorMessage(std::string_view text, std::string_view more) {
  messageBoxes_->ShowError(this, QApplication::applicationName(), WithMore(text, more));
}

void QtForm1::ShowInformation(std::string_view words, std::string_view more) {
  messageBoxes_->ShowInformation(this, QApplication::applicationName(), WithMore(words, more));
}

std::optional<Form1Face::PasswordAnswer> QtForm1::AskPassword(const PasswordQuestion& question) {
  const update_words::Said asked = update_words::PasswordAsked(question);
  std::optional<MessageBoxes::PasswordReply> reply =
      messageBoxes_->AskPassword(this, FromWindows1252(update_words::PasswordTitle), WithMore(asked.words, asked.more),
                                 FromWindows1252(update_words::RememberPassword), question.canRemember);
  if (!reply) return std::nullopt;
  QByteArray typed = reply->password.toUtf8();
  PasswordAnswer answer{platform::Secret::CopyOf({typed.constData(), static_cast<std::size_t>(typed.size())}),
                        reply->remember};
  platform::WipeMemory(typed.data(), static_cast<std::size_t>(typed.size()));
  reply->password.fill(QLatin1Char('\0'));
  return answer;
}

bool QtForm1::ConfirmUpdate(const UpdatePreview& preview) {
  MessageBoxes::Preview shown;
  shown.heading = FromWindows1252(preview.heading);
  shown.counts = FromWindows1252(preview.counts);
  shown.doctors.reserve(static_cast<qsizetype>(preview.doctors.size()));
  for (const std::string& doctor : preview.doctors) shown.doctors.append(FromWindows1252(doctor));
  shown.question = FromWindows1252(preview.question);
  shown.update = FromWindows1252(update_words::UpdateButton);
  shown.cancel = FromWindows1252(update_words::CancelButton);
  return messageBoxes_->ConfirmUpdate(this, FromWindows1252(update_words::PreviewTitle), shown);
}

void QtForm1::SetBusy(bool busy) {
  if (busy) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    return;
  }
  InputDropper dropper;
  qApp->installEventFilter(&dropper);
  QCoreApplication::processEvents();
  qApp->removeEventFilter(&dropper);
  QApplication::restoreOverrideCursor();
}

void QtForm1::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // A window manager frames the window a moment after it is shown; look a few times.
  if (!framePlaced_) {
    for (int delay : {0, 50, 200, 500, 1000}) QTimer::singleShot(delay, this, &QtForm1::PlaceOuterFrame);
  }
}

// The window's size and place are those of its outer frame. Without a window manager
// there is no frame, and the window already has them.
void QtForm1::PlaceOuterFrame() {
  const QRect frame = frameGeometry();
  const QRect client = geometry();
  if (framePlaced_ || frame == client) return;
  framePlaced_ = true;
  const layout::Bounds& outer = layout::Form1Bounds;
  resize(outer.width - (frame.width() - client.width()), outer.height - (frame.height() - client.height()));
  move(outer.left, outer.top);
}

}  // namespace window::qt
