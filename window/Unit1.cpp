#include "Unit1.h"

#include <QApplication>
#include <QFile>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStringDecoder>
#include <QTimer>
#include <QToolButton>
#include <exception>
#include <new>

#include "file_error.h"
#include "instruction_text.h"
#include "migration_run.h"

namespace {

// The desktop's own dialog font first, then fonts of the same width, so the texts fit their places.
const QStringList FontFamilies = {QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"),
                                  QStringLiteral("Liberation Sans"), QStringLiteral("Arial")};
constexpr int SmallFontPixels = 11;  // 8 point
constexpr int LargeFontPixels = 13;  // 10 point
const QRect OuterFrame(406, 124, 482, 457);

QFont SansSerif(int pixels) {
  QFont font;
  font.setFamilies(FontFamilies);
  font.setPixelSize(pixels);
  font.setStyleHint(QFont::SansSerif);
  return font;
}

QString FromWindows1252(std::string_view bytes) {
  QStringDecoder decoder("windows-1252");
  return decoder.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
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

// A run's services for the window. The progress lines are kept and put into Memo1 in
// one piece, before the completion message or when the run fails, so that a register
// of a million doctors does not repaint the text box a million times.
class WindowRunServices : public migration::RunServices {
 public:
  WindowRunServices(TForm1& form, std::string_view scriptPath) : form_(form), scriptPath_(scriptPath) {}
  ~WindowRunServices() override { ShowProgressList(); }
  WindowRunServices(const WindowRunServices&) = delete;
  WindowRunServices& operator=(const WindowRunServices&) = delete;

  void ClearProgressList() override {
    lines_.clear();
    cleared_ = true;
  }
  void AppendToProgressList(std::string_view line) override {
    // A progress line is never empty, so an empty list has no line yet.
    if (!lines_.empty()) lines_ += '\n';
    lines_ += line;
  }
  void ShowCompletionMessage(std::string_view message) override {
    ShowProgressList();
    QString text = MessageText(message);
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    form_.ShowCompletionMessage(text);
  }

 private:
  void ShowProgressList() {
    if (!cleared_) return;
    cleared_ = false;
    QString text = FromWindows1252(lines_);
    std::string().swap(lines_);
    form_.ShowProgressList(std::move(text));
  }

  QString MessageText(std::string_view message) const {
    const migration::MessageAroundPath parts = migration::CutAtScriptPath(message, scriptPath_);
    const QByteArray path(parts.path.data(), static_cast<qsizetype>(parts.path.size()));
    return FromWindows1252(parts.before) + QFile::decodeName(path) + FromWindows1252(parts.after);
  }

  TForm1& form_;
  std::string_view scriptPath_;
  std::string lines_;
  bool cleared_ = false;
};

}  // namespace

TForm1::TForm1(std::string scriptPath, std::unique_ptr<window::OpenDialog> openDialog,
               std::unique_ptr<window::MessageBoxes> messageBoxes, QWidget* parent)
    : QWidget(parent),
      OpenDialog1(openDialog ? std::move(openDialog) : std::make_unique<window::OpenDialog>()),
      scriptPath_(std::move(scriptPath)),
      messageBoxes_(messageBoxes ? std::move(messageBoxes) : std::make_unique<window::MessageBoxes>()) {
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(QStringLiteral("  Migrar médicos do CRM para o DROVANTE"));
  setFont(SansSerif(SmallFontPixels));
  setBackgroundRole(QPalette::Button);
  setAutoFillBackground(true);
  setGeometry(OuterFrame);
  CreateComponents();
  ConnectHandlers();
}

TForm1::~TForm1() = default;

void TForm1::CreateComponents() {
  Label1 = new QLabel(QStringLiteral("Arquivo texto do Conselho Regional de Medicina a ser migrado"), this);
  Label1->setObjectName(QStringLiteral("Label1"));
  Label1->setGeometry(17, 16, 377, 16);
  Label1->setFont(SansSerif(LargeFontPixels));

  Edit1 = new QLineEdit(this);
  Edit1->setObjectName(QStringLiteral("Edit1"));
  Edit1->setGeometry(17, 40, 406, 24);
  Edit1->setFont(SansSerif(LargeFontPixels));

  SpeedButton1 = new QToolButton(this);
  SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
  SpeedButton1->setGeometry(434, 40, 23, 22);
  SpeedButton1->setFocusPolicy(Qt::NoFocus);

  BitBtn1 = new QPushButton(QStringLiteral("Migrar médicos"), this);
  BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
  BitBtn1->setGeometry(17, 74, 440, 33);
  BitBtn1->setFont(SansSerif(LargeFontPixels));
  BitBtn1->setAutoDefault(true);  // Enter presses it, as Space does

  Memo1 = new QPlainTextEdit(this);
  Memo1->setObjectName(QStringLiteral("Memo1"));
  Memo1->setGeometry(17, 136, 440, 257);
  Memo1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  Memo1->setTabChangesFocus(true);
  Memo1->setPlainText(window::InstructionText());

  setTabOrder(BitBtn1, Edit1);
  setTabOrder(Edit1, Memo1);
  BitBtn1->setFocus();
}

void TForm1::ConnectHandlers() {
  connect(SpeedButton1, &QToolButton::clicked, this, [this] { HandleEvent([this] { SpeedButton1Click(); }); });
  connect(BitBtn1, &QPushButton::clicked, this, [this] { HandleEvent([this] { BitBtn1Click(); }); });
  // Enter after typing a file name starts the run, as a press of the button would.
  connect(Edit1, &QLineEdit::returnPressed, BitBtn1, &QPushButton::click);
}

template <typename Handler>
void TForm1::HandleEvent(Handler handler) {
  try {
    handler();
  } catch (const std::bad_alloc&) {
    ShowFailure("Out of memory");
  } catch (const std::exception& failure) {
    ShowFailure(failure.what());
  }
}

void TForm1::ShowFailure(const char* text) {
  messageBoxes_->ShowError(this, QApplication::applicationName(),
                           QString::fromLocal8Bit(platform::WithClosingFullStop(text)));
}

void TForm1::SpeedButton1Click() {
  if (const std::optional<QString> chosen = OpenDialog1->Execute(this)) Edit1->setText(*chosen);
}

void TForm1::BitBtn1Click() {
  const QByteArray inputPath = QFile::encodeName(Edit1->text());
  WindowRunServices services(*this, scriptPath_);
  migration::MigrationRun(inputPath.toStdString(), services, scriptPath_);
}

void TForm1::ShowCompletionMessage(const QString& text) {
  messageBoxes_->ShowCompletion(this, QApplication::applicationName(), text);
}

void TForm1::ShowProgressList(QString lines) {
  GroupIntoParagraphs(lines);
  Memo1->setPlainText(lines);
  Memo1->moveCursor(QTextCursor::End);
  Memo1->ensureCursorVisible();
}

void TForm1::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // A window manager frames the window a moment after it is shown; look a few times.
  if (!framePlaced_) {
    for (int delay : {0, 50, 200, 500, 1000}) QTimer::singleShot(delay, this, &TForm1::PlaceOuterFrame);
  }
}

// The window's size and place are those of its outer frame. Without a window manager
// there is no frame, and the window already has them.
void TForm1::PlaceOuterFrame() {
  const QRect frame = frameGeometry();
  const QRect client = geometry();
  if (framePlaced_ || frame == client) return;
  framePlaced_ = true;
  resize(OuterFrame.width() - (frame.width() - client.width()), OuterFrame.height() - (frame.height() - client.height()));
  move(OuterFrame.topLeft());
}
