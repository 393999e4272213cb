// The window as a user meets it: typed file names, clicks and keys, and what it then shows.
#include <cerrno>
#include <filesystem>

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "tests/support/test_support.h"
#include "window/application_title.h"
#include "window/instruction_text.h"
#include "window/qt/qt_form1.h"

// The Qt window is the Linux one: its tests use the POSIX file layer's seam.
#include "platform/posix/system_calls.h"

using testing_support::ReadFile;
using testing_support::TempFolder;
using testing_support::WorkedRegister;
using testing_support::WriteFile;
using window::qt::FromWindows1252;
using window::qt::QtForm1;

namespace {

// A copy of what a box was given and of the window's state at that moment. Tests look at it after
// the run, when the memo and the cursor may have changed again.
struct ShownBox {
  QString kind;
  QString title;
  QString text;
  QString memoText;  // what Memo1 showed while the box was up
  bool busy;         // whether the busy cursor showed with it
};

// Qt keeps override cursors on a stack and gives null when it is empty, so null means that the
// usual cursor shows.
bool BusyCursorShows() {
  const QCursor* cursor = QApplication::overrideCursor();
  return cursor != nullptr && cursor->shape() == Qt::WaitCursor;
}

// The error box's first line: the form's text, as the desktops give it; below it, what the
// failure is about and what to do.
QString FirstLine(const QString& text) { return text.section(QLatin1Char('\n'), 0, 0); }

// Finds the memo by its object name among the children of `form`. The result is used unchecked, so
// a recorded box needs the form itself as its parent, not null.
QString MemoTextOf(QWidget* form) { return form->findChild<QPlainTextEdit*>(QStringLiteral("Memo1"))->toPlainText(); }

// Message boxes that are recorded instead of shown.
class RecordedBoxes : public window::qt::MessageBoxes {
 public:
  // Keeps a reference, not a copy: the vector must outlive the form that owns these boxes.
  explicit RecordedBoxes(std::vector<ShownBox>& shown) : shown_(shown) {}
  void ShowCompletion(QWidget* parent, const QString& title, const QString& text) override {
    shown_.push_back({QStringLiteral("completion"), title, text, MemoTextOf(parent), BusyCursorShows()});
  }
  void ShowError(QWidget* parent, const QString& title, const QString& text) override {
    shown_.push_back({QStringLiteral("error"), title, text, MemoTextOf(parent), BusyCursorShows()});
  }

 private:
  std::vector<ShownBox>& shown_;
};

// A file dialog that answers with the next of its prepared answers.
class ScriptedOpenDialog : public window::qt::OpenDialog {
 public:
  // One answer is needed for each time the dialog opens, since Execute takes the front without
  // looking whether there is one. An empty optional stands for a cancel.
  std::vector<std::optional<QString>> answers;
  std::vector<QString> initialFiles;

  std::optional<QString> Execute(QWidget*, const QString& initialFile) override {
    // Noted before the answer is given, so a cancelled dialog leaves its starting file here too.
    initialFiles.push_back(initialFile);
    std::optional<QString> answer = answers.front();
    answers.erase(answers.begin());
    return answer;
  }
};

QString InstructionText() { return FromWindows1252(window::InstructionText()); }

// What a box showed as it came up, read before `key` closed it: the system's message box
// or the program's own completion box.
struct Seen {
  QString title, text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  qsizetype buttons = 0;
  bool modal = false;
  QSize textSize;
  int lineHeight = 0;
};

// Reads the box first and presses the key last, because the key closes the box. A QMessageBox is
// asked directly; another box must hold a label named "text", and only that branch fills textSize
// and lineHeight.
Seen SeenBox(QWidget* box, int key) {
  Seen seen;
  // With no box up the defaults go back, and the caller's comparisons fail instead of a null
  // pointer being used.
  if (box == nullptr) return seen;
  seen.title = box->windowTitle();
  seen.modal = box->isModal();
  if (auto* messageBox = qobject_cast<QMessageBox*>(box)) {
    seen.text = messageBox->text();
    seen.icon = messageBox->icon();
    seen.buttons = messageBox->buttons().size();
  } else if (auto* label = box->findChild<QLabel*>(QStringLiteral("text"))) {
    seen.text = label->text();
    seen.buttons = box->findChildren<QPushButton*>().size();
    seen.textSize = label->size();
    seen.lineHeight = QFontMetrics(label->font()).lineSpacing();
  }
  QTest::keyClick(box, static_cast<Qt::Key>(key));
  return seen;
}

}  // namespace

class WindowTest : public QObject {
  Q_OBJECT

 private slots:
  // Builds a new folder and form for each case, so no typed name, remembered file or script
  // carries over from the one before.
  void init() {
    folder = std::make_unique<TempFolder>();
    shown.clear();
    auto dialog = std::make_unique<ScriptedOpenDialog>();
    // The plain pointer is taken before the move: the form owns the dialog from then on, and
    // `openDialog` is valid just as long as the form lives.
    openDialog = dialog.get();
    form = std::make_unique<QtForm1>(folder->File("MedicosAtivos.sql"), std::move(dialog),
                                     std::make_unique<RecordedBoxes>(shown));
    form->show();
    // Keyboard focus exists only in an active window, so the cases about focus and keys would fail
    // if they started earlier.
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
  }
  // The form goes while `shown`, which its boxes refer to, still exists. `openDialog` points to
  // nothing usable from here until the next init.
  void cleanup() { form.reset(); }

  void instructionTextIsShownUntilTheFirstRun() {
    const QStringList lines = form->Memo1->toPlainText().split(QLatin1Char('\n'));
    // QCOMPARE leaves the slot on a mismatch, so the indexes below, which reach 18, are used only
    // when the list has 19 lines.
    QCOMPARE(lines.size(), 19);
    QCOMPARE(lines[1], QStringLiteral("  INSTRUÇÕES:"));
    QCOMPARE(lines[3], QStringLiteral("  1) Acesse o link "));
    QVERIFY(lines[5].startsWith(QStringLiteral("        http")));
    QVERIFY(lines[5].endsWith(QStringLiteral("/v2/sys-php/pesquisa-medicos/pesquisa-medicos1.php")));
    QCOMPARE(lines[7], QStringLiteral("  2) Acione a opção"));
    QCOMPARE(lines[9], QStringLiteral("        \"Arquivo com a relação de todos os médicos inscritos\""));
    QCOMPARE(lines[11], QStringLiteral("        Será feito o download do arquivo MEDICOS.TXT contendo"));
    QCOMPARE(lines[12], QStringLiteral("        todos os médicos inscritos no CRM."));
    QCOMPARE(lines[14], QStringLiteral("   3)  Descompacte o arquivo baixado antes de usá-lo na migração"));
    QCOMPARE(lines[15], QStringLiteral("        porque ele vem COMPACTADO."));
    // This line holds nine spaces and so is not among the empty ones. The ten lines checked by
    // their text and the nine in the loop make up the 19.
    QCOMPARE(lines[16], QString(9, QLatin1Char(' ')));
    for (int empty : {0, 2, 4, 6, 8, 10, 13, 17, 18})
      QVERIFY2(lines[empty].isEmpty(), qPrintable(QString::number(empty)));
  }

  // Positions are relative to the form's inside. The button beside the file name ends at 434 + 23
  // = 457, the same right edge as the wide button and the memo at 17 + 440.
  void componentsSitWhereTheLayoutPutsThem() {
    QCOMPARE(form->windowTitle(), QStringLiteral("  Migrar médicos do CRM para o DROVANTE"));
    QCOMPARE(form->Label1->geometry(), QRect(17, 16, 377, 16));
    QCOMPARE(form->Edit1->geometry(), QRect(17, 40, 406, 24));
    QCOMPARE(form->SpeedButton1->geometry(), QRect(434, 40, 23, 22));
    QCOMPARE(form->BitBtn1->geometry(), QRect(17, 74, 440, 33));
    QCOMPARE(form->Memo1->geometry(), QRect(17, 136, 440, 257));
    QCOMPARE(form->BitBtn1->text(), QStringLiteral("Migrar médicos"));
    QCOMPARE(form->Label1->text(), QStringLiteral("Arquivo texto do Conselho Regional de Medicina a ser migrado"));
    // The frame is added by the window system and may be known a little after the window shows, so
    // this comparison is tried again until it holds or times out.
    QTRY_COMPARE(form->frameGeometry().size(), QSize(482, 457));
    QCOMPARE(form->Label1->font().pixelSize(), 13);
    // The pixel size alone does not show that the text fits: a wider substitute font would be cut
    // off at the label's 377 pixels.
    QVERIFY(QFontMetrics(form->Label1->font()).horizontalAdvance(form->Label1->text()) <= 377);
    QCOMPARE(form->Memo1->font().pixelSize(), 11);
  }

  void componentsStayPutWhenTheWindowGrows() {
    form->resize(900, 700);
    QCOMPARE(form->BitBtn1->geometry(), QRect(17, 74, 440, 33));
    QCOMPARE(form->Memo1->geometry(), QRect(17, 136, 440, 257));
  }

  // Each Tab goes to whatever has the focus at that moment, so the presses walk the real chain and
  // come back to the button after three. The speed button is passed over because it accepts no
  // focus.
  void focusStartsOnTheButtonAndTabFollowsTheOrder() {
    QCOMPARE(QApplication::focusWidget(), form->BitBtn1);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), form->Edit1);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), form->Memo1);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), form->BitBtn1);
    QCOMPARE(form->SpeedButton1->focusPolicy(), Qt::NoFocus);
  }

  void memoWrapsWithoutScrollBarsAndTakesEnter() {
    QCOMPARE(form->Memo1->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    QCOMPARE(form->Memo1->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QCOMPARE(form->Memo1->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QVERIFY(!form->Memo1->isReadOnly());
    // What screen readers call it: it has no label.
    QCOMPARE(form->Memo1->accessibleName(), QString::fromUtf8("Instru\u00e7\u00f5es e m\u00e9dicos migrados"));
    form->Memo1->setFocus();
    const int blocks = form->Memo1->blockCount();
    QTest::keyClick(form->Memo1, Qt::Key_Return);
    QCOMPARE(form->Memo1->blockCount(), blocks + 1);
    QVERIFY(shown.empty());
  }

  void aRunFillsMemoAndShowsTheCompletionMessage() {
    WriteFile(folder->File("MEDICOS.TXT"), WorkedRegister());
    // The path goes in key by key here, while most other cases set the text directly, so this one
    // also covers typing into the field.
    QTest::keyClicks(form->Edit1, QString::fromStdString(folder->File("MEDICOS.TXT")));
    QTest::mouseClick(form->BitBtn1, Qt::LeftButton);
    QCOMPARE(form->Memo1->toPlainText(), QStringLiteral("00001 -> CRM: 301   Nome: Jose Carlos S. Santos\n"
                                                        "00002 -> CRM: 303   Nome: Maria de Lourdes Pereira"));
    // Stops the case before `shown[0]` is read from an empty vector.
    QCOMPARE(shown.size(), size_t{1});
    QCOMPARE(shown[0].kind, QStringLiteral("completion"));
    // The memo recorded with the box equals the final one, so the list was complete before the
    // message came up.
    QCOMPARE(shown[0].memoText, form->Memo1->toPlainText());
    QCOMPARE(shown[0].title, QApplication::applicationName());
    QCOMPARE(shown[0].text, QStringLiteral("Foi criado o arquivo \"") +
                                QString::fromStdString(folder->File("MedicosAtivos.sql")) +
                                QStringLiteral("\"\ncontendo o script a ser executado no IBExpert para\n"
                                               "carregar o cadastro de médicos do DROVANTE."));
    QCOMPARE(ReadFile(folder->File("MedicosAtivos.sql")).substr(0, 6), std::string("Insert"));
  }

  void aLongListReadsBackLineByLineAndShowsItsEnd() {
    std::string content;
    // Numbering starts at 1 and the register numbers at 1000, so list index 63 is the line "00064"
    // with CRM 1063. A line lost or doubled earlier would shift these checks.
    for (int i = 0; i < 200; ++i) content += std::to_string(1000 + i) + "\txANA SOUZA\tATIVO\tBH\r\n";
    WriteFile(folder->File("MEDICOS.TXT"), content);
    form->Edit1->setText(QString::fromStdString(folder->File("MEDICOS.TXT")));
    QTest::mouseClick(form->BitBtn1, Qt::LeftButton);
    const QStringList lines = form->Memo1->toPlainText().split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), 200);
    QCOMPARE(lines[63], QStringLiteral("00064 -> CRM: 1063   Nome: Ana Souza"));
    QCOMPARE(lines[64], QStringLiteral("00065 -> CRM: 1064   Nome: Ana Souza"));
    QCOMPARE(lines[199], QStringLiteral("00200 -> CRM: 1199   Nome: Ana Souza"));
    // The cursor's place decides what the memo scrolls to, so a cursor at the end brings the last
    // lines into view.
    QVERIFY(form->Memo1->textCursor().atEnd());
    form->Memo1->selectAll();
    form->Memo1->copy();
    QCOMPARE(QApplication::clipboard()->text(), form->Memo1->toPlainText());
  }

  void aScriptPathWithAccentsIsShownAsTheFileSystemWritesIt() {
    const std::string desktop = folder->File("\xC3\x81rea de Trabalho");  // "Área de Trabalho" in UTF-8
    std::filesystem::create_directory(desktop);
    std::vector<ShownBox> boxes;
    // A second form, as the script's path is fixed at construction. It gets no dialog, so its
    // speed button must not be pressed, and `boxes` is declared first so that it outlives the
    // form.
    QtForm1 other(desktop + "/MedicosAtivos.sql", nullptr, std::make_unique<RecordedBoxes>(boxes));
    WriteFile(folder->File("MEDICOS.TXT"), WorkedRegister());
    other.Edit1->setText(QString::fromStdString(folder->File("MEDICOS.TXT")));
    // This form is never shown, so the button is clicked through its own method and not with a
    // simulated mouse.
    other.BitBtn1->click();
    QCOMPARE(boxes.size(), size_t{1});
    QVERIFY2(boxes[0].text.contains(QStringLiteral("/Área de Trabalho/MedicosAtivos.sql\"\n")),
             qPrintable(boxes[0].text));
    QVERIFY(boxes[0].text.endsWith(QStringLiteral("carregar o cadastro de médicos do DROVANTE.")));
  }

  void progressLinesShowTheirAccentedBytes() {
    WriteFile(folder->File("MEDICOS.TXT"),
              std::string("9\xE9\txJOS\xE9 ANT\xF4NIO\tATIVO\t\r\n1\0\x1B\txANA\tATIVO\t\r\n", 42));
    form->Edit1->setText(QString::fromStdString(folder->File("MEDICOS.TXT")));
    QTest::mouseClick(form->BitBtn1, Qt::LeftButton);
    // A byte with no picture of its own shows as on the command line.
    QCOMPARE(form->Memo1->toPlainText(),
             QStringLiteral("00001 -> CRM: 9é   Nome: José Antônio\n00002 -> CRM: 1^@^[   Nome: Ana"));
  }

  void enterOnTheButtonOrInTheFileNameStartsARun() {
    WriteFile(folder->File("MEDICOS.TXT"), WorkedRegister());
    form->Edit1->setText(QString::fromStdString(folder->File("MEDICOS.TXT")));
    // The count rises by exactly one after each key, so a press neither goes missing nor starts
    // two runs.
    QTest::keyClick(form->BitBtn1, Qt::Key_Return);
    QCOMPARE(shown.size(), size_t{1});
    QTest::keyClick(form->BitBtn1, Qt::Key_Space);
    QCOMPARE(shown.size(), size_t{2});
    QTest::keyClick(form->Edit1, Qt::Key_Return);
    QCOMPARE(shown.size(), size_t{3});
    for (const ShownBox& box : shown) QCOMPARE(box.kind, QStringLiteral("completion"));
  }

  void aFailedRunShowsItsTextWithAFullStopAndTheWindowGoesOn() {
    form->Edit1->setText(QString::fromStdString(folder->File("missing.txt")));
    QTest::mouseClick(form->BitBtn1, Qt::LeftButton);
    QCOMPARE(shown.size(), size_t{1});
    QCOMPARE(shown[0].kind, QStringLiteral("error"));
    QCOMPARE(FirstLine(shown[0].text), QStringLiteral("File not found."));
    QCOMPARE(shown[0].text.section(QLatin1Char('\n'), 1), QString::fromStdString(folder->File("missing.txt")));
    QCOMPARE(shown[0].title, QApplication::applicationName());
    QCOMPARE(form->Memo1->toPlainText(), InstructionText());
    QVERIFY(form->isEnabled());

    WriteFile(folder->File("MEDICOS.TXT"), WorkedRegister());
    form->Edit1->setText(QString::fromStdString(folder->File("MEDICOS.TXT")));
    QTest::mouseClick(form->BitBtn1, Qt::LeftButton);
    QCOMPARE(shown.size(), size_t{2});
    QCOMPARE(shown[1].kind, QStringLiteral("completion"));
  }

  void aRunThatFailsMidwayKeepsTheLinesShownSoFar() {
    std::string content;
    for (int i = 0; i < 50; ++i) content += std::to_string(100 + i) + "\txANA SOUZA\tATIVO\tBH\r\n";
    WriteFile(folder->File("MEDICOS.TXT"), content);
    form->Edit1->setText(QString::fromStdString(folder->File("MEDICOS.TXT")));
    testing_support::FileFaults faults;
    faults.FailReadsAfter(3, 100);
    QTest::mouseClick(form->BitBtn1, Qt::LeftButton);
    QCOMPARE(shown.size(), size_t{1});
    QCOMPARE(FirstLine(shown[0].text), QStringLiteral("I/O error 1117."));
    QVERIFY(shown[0].memoText.startsWith(QStringLiteral("00001 -> CRM: 100   Nome: Ana Souza\n00002")));
    QCOMPARE(form->Memo1->toPlainText(), shown[0].memoText);
  }

  void theScriptAsRegisterShowsErrorThirtyTwo() {
    form->Edit1->setText(QString::fromStdString(folder->File("MedicosAtivos.sql")));
    QTest::mouseClick(form->BitBtn1, Qt::LeftButton);
    QCOMPARE(shown.size(), size_t{1});
    QCOMPARE(FirstLine(shown[0].text), QStringLiteral("I/O error 32."));
    QVERIFY(shown[0].text.contains(QStringLiteral("It is a file this run writes")));
  }

  void anEmptyFileNameMeetsTheMissingStandardInput() {
    testing_support::WithoutStandardInput([this] { QTest::mouseClick(form->BitBtn1, Qt::LeftButton); });
    QCOMPARE(shown.size(), size_t{1});
    QCOMPARE(FirstLine(shown[0].text), QStringLiteral("I/O error 6."));
  }

  void theFileDialogFillsTheFileNameAndACancelLeavesIt() {
    // The form remembers the last file chosen in the dialog, not the text in the field. The second
    // opening therefore starts from "/data/MEDICOS.TXT" although another name was typed meanwhile.
    openDialog->answers = {QStringLiteral("/data/MEDICOS.TXT"), std::nullopt, std::nullopt};
    QTest::mouseClick(form->SpeedButton1, Qt::LeftButton);
    QCOMPARE(form->Edit1->text(), QStringLiteral("/data/MEDICOS.TXT"));

    form->Edit1->setText(QStringLiteral("typed by hand.txt"));
    QTest::mouseClick(form->SpeedButton1, Qt::LeftButton);
    QCOMPARE(form->Edit1->text(), QStringLiteral("typed by hand.txt"));
    QCOMPARE(openDialog->initialFiles, (std::vector<QString>{QString(), QStringLiteral("/data/MEDICOS.TXT")}));

    // After another cancel the field stays empty: the remembered file is not written back into it.
    form->Edit1->clear();
    QTest::mouseClick(form->SpeedButton1, Qt::LeftButton);
    QCOMPARE(form->Edit1->text(), QString());
  }

  // Ctrl+O opens the file dialog from the keyboard, though SpeedButton1 takes no focus; a
  // screen reader names it, and Edit1 by Label1.
  void theKeyboardOpensTheFileDialogAndScreenReadersNameTheControls() {
    openDialog->answers = {QStringLiteral("/data/MEDICOS.TXT")};
    form->show();
    form->Edit1->setFocus();
    QTest::keyClick(form->Edit1, Qt::Key_O, Qt::ControlModifier);
    QCOMPARE(form->Edit1->text(), QStringLiteral("/data/MEDICOS.TXT"));
    QCOMPARE(form->SpeedButton1->focusPolicy(), Qt::NoFocus);
    QCOMPARE(form->SpeedButton1->accessibleName(), QStringLiteral("Procurar o arquivo"));
    QCOMPARE(form->Label1->buddy(), static_cast<QWidget*>(form->Edit1));
  }

  void cancellingBeforeAnyChoiceKeepsTheTypedName() {
    openDialog->answers = {std::nullopt};
    form->Edit1->setText(QStringLiteral("C:\\MEDICOS.TXT"));
    QTest::mouseClick(form->SpeedButton1, Qt::LeftButton);
    QCOMPARE(form->Edit1->text(), QStringLiteral("C:\\MEDICOS.TXT"));
  }

  // The completion box wraps its text at half the screen's width: the message's three
  // lines stay whole, and a text too long for that wraps no wider.
  void theCompletionBoxWrapsAtHalfTheScreensWidth() {
    // Taken from the primary screen, as the box gets no parent here whose screen could count.
    const int half = QGuiApplication::primaryScreen()->geometry().width() / 2;
    const auto show = [](const QString& text) {
      Seen seen;
      // ShowCompletion does not return until the box is closed, so the reader is queued beforehand
      // and runs inside the box's own event loop. It may refer to `seen`, because `show` is still
      // waiting at that point.
      QTimer::singleShot(0, [&seen] { seen = SeenBox(QApplication::activeModalWidget(), Qt::Key_Return); });
      window::qt::MessageBoxes().ShowCompletion(nullptr, QStringLiteral("Migrarmedicos"), text);
      return seen;
    };
    Seen seen =
        show(QStringLiteral("Foi criado o arquivo \"/home/recep\u00e7\u00e3o/Drovante/MedicosAtivos.sql\"\n"
                            "contendo o script a ser executado no IBExpert para\n"
                            "carregar o cadastro de m\u00e9dicos do DROVANTE."));
    // Exactly three line heights means that no line was broken, the one with the path included.
    QCOMPARE(seen.textSize.height(), 3 * seen.lineHeight);
    QVERIFY(seen.textSize.width() <= half);
    seen = show(QStringLiteral("palavra ").repeated(200));
    QVERIFY(seen.textSize.width() <= half);
    // The 1600 characters must also fill the room they have: on a screen 1920 wide the limit is
    // 960 and the text has to be wider than 720.
    QVERIFY(seen.textSize.width() > half * 3 / 4);
    QVERIFY(seen.textSize.height() > 3 * seen.lineHeight);
  }

  void theRealBoxesHaveTheirIconsAndCloseWithEnterOrEsc_data() {
    // The columns are fetched by these names and types in the slot below. The four rows pair both
    // boxes with both keys.
    QTest::addColumn<bool>("error");
    QTest::addColumn<int>("key");
    QTest::newRow("completion, Enter") << false << int(Qt::Key_Return);
    QTest::newRow("completion, Esc") << false << int(Qt::Key_Escape);
    QTest::newRow("error, Enter") << true << int(Qt::Key_Return);
    QTest::newRow("error, Esc") << true << int(Qt::Key_Escape);
  }
  void theRealBoxesHaveTheirIconsAndCloseWithEnterOrEsc() {
    QFETCH(bool, error);
    QFETCH(int, key);
    Seen seen;
    // Queued before the box opens, for the call that shows it blocks until the key has closed it.
    QTimer::singleShot(0, [&seen, key] { seen = SeenBox(QApplication::activeModalWidget(), key); });
    window::qt::MessageBoxes boxes;
    if (error) {
      boxes.ShowError(form.get(), QStringLiteral("Migrarmedicos"), QStringLiteral("File not found."));
    } else {
      boxes.ShowCompletion(form.get(), QStringLiteral("Migrarmedicos"), QStringLiteral("um\ndois\ntr\u00eas"));
    }
    QCOMPARE(seen.title, QStringLiteral("Migrarmedicos"));
    QCOMPARE(seen.text, error ? QStringLiteral("File not found.") : QStringLiteral("um\ndois\ntr\u00eas"));
    // The completion box is not a QMessageBox, so its icon keeps the default that SeenBox started
    // from.
    QCOMPARE(seen.icon, error ? QMessageBox::Critical : QMessageBox::NoIcon);
    QCOMPARE(seen.buttons, qsizetype{1});
    QVERIFY(seen.modal);
  }

  // While a run works the busy cursor shows, and a press given meanwhile is dropped: it
  // was meant for a window that could not take it. The boxes come with the usual cursor.
  void aRunShowsTheBusyCursorAndIgnoresPressesMeanwhile() {
    WriteFile(folder->File("MEDICOS.TXT"), WorkedRegister());
    form->Edit1->setText(QString::fromStdString(folder->File("MEDICOS.TXT")));
    // The replacement below must be a plain function pointer and so can capture nothing; these
    // statics carry what it needs. They outlive the slot and are therefore set again before use.
    static QtForm1* running;
    static bool busyWhileReading;
    static ssize_t (*realRead)(int, void*, size_t);
    running = form.get();
    busyWhileReading = false;
    // Declared before the table is changed, so that the real calls are back when the slot ends, a
    // failed check included.
    platform::posix::ScopedSystemCalls restore;
    // Saved before the swap: the replacement calls it, and would call itself without end if it
    // looked in the table.
    realRead = platform::posix::Os().read;
    // Runs in the middle of the register's reading, which is how a press can arrive while the run
    // works. The events are posted, not sent, so they wait in the queue as a user's would; Qt
    // deletes them after delivery.
    platform::posix::Os().read = [](int fd, void* buffer, size_t size) -> ssize_t {
      busyWhileReading = BusyCursorShows();
      const QPointF inside(5, 5);
      for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QCoreApplication::postEvent(running->BitBtn1,
                                    new QMouseEvent(type, inside, running->BitBtn1->mapToGlobal(inside), Qt::LeftButton,
                                                    Qt::LeftButton, Qt::NoModifier));
      }
      QCoreApplication::postEvent(running->BitBtn1, new QKeyEvent(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier));
      return realRead(fd, buffer, size);
    };
    QTest::mouseClick(form->BitBtn1, Qt::LeftButton);
    // Delivers presses that may still be queued. If the form had let them through, they would
    // start another run here and `shown` would hold more than one box.
    QApplication::processEvents();
    QVERIFY(busyWhileReading);
    QCOMPARE(shown.size(), size_t{1});
    QVERIFY(!shown[0].busy);
    QVERIFY(!BusyCursorShows());
  }

  // Qt's own texts (the file dialog, the boxes' buttons) speak the user's language; the
  // product's texts stay as they are. Run under LANG=pt_BR.UTF-8 by the test suite.
  void theToolkitSpeaksTheUsersLanguage() {
    // The language is settled by the environment before the program starts, so under another one
    // the case is skipped and not failed.
    if (QLocale().name() != QStringLiteral("pt_BR")) QSKIP("this case runs under LANG=pt_BR.UTF-8");
    QVERIFY(window::qt::LoadToolkitTranslations(*qApp));
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancelar"));
    QCOMPARE(QCoreApplication::translate("QFileDialog", "Open"), QStringLiteral("Abrir"));
    QCOMPARE(form->BitBtn1->text(), QStringLiteral("Migrar médicos"));
    QCOMPARE(form->Memo1->toPlainText(), InstructionText());
  }

  void applicationTitleComesFromTheExecutableName_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("title");
    // The title is what follows the last slash or backslash, up to the first full stop. Its first
    // letter stays as it is and the rest becomes lower case: "MIGRAR.EXE" gives "Migrar", while
    // "migrar-medicos" gets no capital.
    QTest::newRow("folder and extension") << "/opt/drovante/MIGRAR.EXE"
                                          << "Migrar";
    QTest::newRow("first full stop") << "C:\\Drovante\\MigrarMedicos.v2.exe"
                                     << "Migrarmedicos";
    QTest::newRow("no extension") << "/usr/bin/MigrarMedicos"
                                  << "Migrarmedicos";
    QTest::newRow("lower-case first") << "migrar-medicos"
                                      << "migrar-medicos";
    QTest::newRow("accented") << "/x/MÉDICOS.exe"
                              << "Médicos";
  }
  void applicationTitleComesFromTheExecutableName() {
    QFETCH(QString, path);
    QFETCH(QString, title);
    // Lowering letters is handed in by the caller, here through Qt, which knows accented ones:
    // "MÉDICOS" must become "Médicos", not "MÉdicos".
    const auto lower = [](const std::u16string& text) {
      return QString::fromStdU16String(text).toLower().toStdU16String();
    };
    QCOMPARE(QString::fromStdU16String(window::ApplicationTitle(path.toStdU16String(), lower)), title);
  }

 private:
  // Members are destroyed from the last to the first, so the form goes before the boxes' vector
  // and the folder it writes to.
  std::unique_ptr<TempFolder> folder;
  std::vector<ShownBox> shown;
  ScriptedOpenDialog* openDialog = nullptr;
  std::unique_ptr<QtForm1> form;
};

int main(int argc, char** argv) {
  // Widgets need the application object, so it comes before the title and the tests. The title is
  // set before any form exists, since the boxes' titles are compared with it.
  QApplication application(argc, argv);
  window::qt::SetApplicationTitle();
  WindowTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "window_test.moc"
