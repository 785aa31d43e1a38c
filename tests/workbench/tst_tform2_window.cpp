// Qt Test suite of the workbench's window as a whole: size and place, tooltips, keys, icon, carets and saving.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QToolTip>

#include <sys/resource.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include "application.h"
#include "brindle/brindle.h"
#include "form_driver.h"
#include "main_form.h"

using brindle::workbench::TForm2;
using namespace brindle::workbench::testing;

namespace {

// Files written by this process may not grow past limit bytes while it
// lives; a write beyond fails with EFBIG, as a full disk fails one.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t limit) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit lowered = saved_;
    lowered.rlim_cur = limit;
    setrlimit(RLIMIT_FSIZE, &lowered);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, previousHandler_);
  }

 private:
  rlimit saved_{};
  void (*previousHandler_)(int) = nullptr;
};

QByteArray ReadFile(const QString& name) {
  QFile file(name);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

}  // namespace

class TestTForm2Window : public FormSuite {
  Q_OBJECT

 private:
  int dialogsShown = 0;

  // Rests the mouse on the widget, coming from the window's corner.
  void Hover(QWidget* widget) {
    QTest::mouseMove(form.get(), QPoint(1, 1));
    QTest::mouseMove(widget);
  }

  void RunTrial(QPushButton& button, const QString& input, const QString& pattern) {
    TypeOver(*form->InputBox, input);
    TypeOver(*form->FormatBox, pattern);
    Click(button);
  }

 private slots:
  void init() {
    QVERIFY(OpenForm(true));
    dialogsShown = 0;
    form->ChooseSaveFile = [this](QFileDialog&) {
      ++dialogsShown;
      return QString();
    };
  }
  void cleanup() {
    QToolTip::hideText();
    CloseForm();
  }

  // The window opens with its frame at its place when that fits in the
  // screen's available area and is moved inside it when not. The suite runs
  // on a desktop screen and on a 1280x800 screen scaled 2x (640x400 to Qt),
  // where the place does not fit; BRINDLE_PLACE_FITS says which this run has.
  void opensAtItsPlaceWhenItFitsElseInsideTheScreen() {
    const QRect available = form->screen()->availableGeometry();
    const QRect frame = form->frameGeometry();
    const bool fits = available.contains(QRect(TForm2::DesignedPlace, frame.size()));
    if (qEnvironmentVariableIsSet("BRINDLE_PLACE_FITS"))
      QCOMPARE(fits, qEnvironmentVariableIntValue("BRINDLE_PLACE_FITS") != 0);
    QVERIFY2(available.contains(frame), qPrintable(QStringLiteral("frame %1,%2 %3x%4 outside the screen")
                                                       .arg(frame.x())
                                                       .arg(frame.y())
                                                       .arg(frame.width())
                                                       .arg(frame.height())));
    if (fits) {
      QCOMPARE(form->pos(), TForm2::DesignedPlace);
    } else {
      // Moved the least way: against the right or bottom edge it crossed.
      QCOMPARE(frame.right(), std::min(available.right(), TForm2::DesignedPlace.x() + frame.width() - 1));
      QCOMPARE(frame.bottom(), std::min(available.bottom(), TForm2::DesignedPlace.y() + frame.height() - 1));
    }
    QCOMPARE(form->size(), TForm2::DesignedSize);
  }

  void cannotBeMadeSmallerThanItsLaidOutSize() {
    QCOMPARE(form->minimumSize(), TForm2::DesignedSize);
    form->resize(300, 200);
    QTRY_COMPARE(form->size(), TForm2::DesignedSize);
  }

  // Grown by 300 x 200 pixels: the pane takes all of it, the two boxes the
  // width, and the buttons move along with the right-hand edge.
  void enlargingGivesTheReportPaneTheRoom_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("designed");
    QTest::addColumn<QRect>("enlarged");
    QTest::newRow("TypeBox") << "TypeBox" << QRect(8, 24, 169, 25) << QRect(8, 24, 169, 25);
    QTest::newRow("Label4") << "Label4" << QRect(8, 56, 77, 16) << QRect(8, 56, 77, 16);
    QTest::newRow("FormatBox") << "FormatBox" << QRect(8, 72, 201, 24) << QRect(8, 72, 501, 24);
    QTest::newRow("SuggestBtn") << "SuggestBtn" << QRect(216, 72, 65, 25) << QRect(516, 72, 65, 25);
    QTest::newRow("SuggestInputBtn") << "SuggestInputBtn" << QRect(150, 99, 131, 20) << QRect(450, 99, 131, 20);
    QTest::newRow("InputBox") << "InputBox" << QRect(8, 120, 273, 24) << QRect(8, 120, 573, 24);
    QTest::newRow("Label5") << "Label5" << QRect(8, 152, 76, 16) << QRect(8, 152, 76, 16);
    QTest::newRow("OutMemo") << "OutMemo" << QRect(8, 168, 385, 121) << QRect(8, 168, 685, 321);
    QTest::newRow("DeFormatBtn") << "DeFormatBtn" << QRect(296, 8, 105, 25) << QRect(596, 8, 105, 25);
    QTest::newRow("scanfBtn") << "scanfBtn" << QRect(296, 40, 105, 25) << QRect(596, 40, 105, 25);
    QTest::newRow("SaveBtn") << "SaveBtn" << QRect(296, 88, 105, 25) << QRect(596, 88, 105, 25);
    QTest::newRow("ExitBtn") << "ExitBtn" << QRect(296, 120, 105, 25) << QRect(596, 120, 105, 25);
  }
  void enlargingGivesTheReportPaneTheRoom() {
    QFETCH(QString, name);
    QFETCH(QRect, designed);
    QFETCH(QRect, enlarged);
    auto* control = form->findChild<QWidget*>(name);
    QVERIFY(control);
    const auto placeOf = [control, &designed] {
      // A label may be wider than laid out, to fit its caption.
      return qobject_cast<QLabel*>(control) ? QRect(control->pos(), QSize(designed.width(), control->height()))
                                            : control->geometry();
    };
    QCOMPARE(placeOf(), designed);
    form->resize(TForm2::DesignedSize + QSize(300, 200));
    QTRY_COMPARE(form->size(), TForm2::DesignedSize + QSize(300, 200));
    QCOMPARE(placeOf(), enlarged);
    form->resize(TForm2::DesignedSize);
    QTRY_COMPARE(placeOf(), designed);
  }

  // A trial that raised shows six lines, one of them long; in an enlarged
  // window all of it shows without scrolling.
  void aWholeTrialShowsInTheEnlargedPane() {
    form->resize(TForm2::DesignedSize + QSize(300, 200));
    QTRY_COMPARE(form->size(), TForm2::DesignedSize + QSize(300, 200));
    RunTrial(*form->DeFormatBtn, QStringLiteral("1e39"), QStringLiteral("%hf"));
    QCOMPARE(ReportLines(*form).size(), 6);
    QCOMPARE(ReportLines(*form).last(),
             QStringLiteral("** An EOverflow was raised with the message \"Floating point overflow\" **"));
    QCOMPARE(form->OutMemo->verticalScrollBar()->maximum(), 0);
    QCOMPARE(form->OutMemo->horizontalScrollBar()->maximum(), 0);
  }

  void everyControlHasATooltipSayingWhatItDoes_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("mentions");
    QTest::newRow("TypeBox") << "TypeBox"
                             << "read back";
    QTest::newRow("Label3") << "Label3"
                            << "read back";
    QTest::newRow("FormatBox") << "FormatBox"
                               << "pattern";
    QTest::newRow("Label4") << "Label4"
                            << "pattern";
    QTest::newRow("SuggestBtn") << "SuggestBtn"
                                << "chosen type";
    QTest::newRow("SuggestInputBtn") << "SuggestInputBtn"
                                     << "every field of the input";
    QTest::newRow("InputBox") << "InputBox"
                              << "scans";
    QTest::newRow("Label1") << "Label1"
                            << "scans";
    QTest::newRow("OutMemo") << "OutMemo"
                             << "caret";
    QTest::newRow("Label5") << "Label5"
                            << "caret";
    QTest::newRow("DeFormatBtn") << "DeFormatBtn"
                                 << "with DeFormat: Format directives";
    QTest::newRow("scanfBtn") << "scanfBtn"
                              << "with sscanf: C scanf directives";
    QTest::newRow("SaveBtn") << "SaveBtn"
                             << "to a text file";
    QTest::newRow("ExitBtn") << "ExitBtn"
                             << "Closes the window";
  }
  void everyControlHasATooltipSayingWhatItDoes() {
    QFETCH(QString, name);
    QFETCH(QString, mentions);
    auto* control = form->findChild<QWidget*>(name);
    QVERIFY(control);
    // Shown as a person sees it: the mouse rests on the control.
    Hover(control);
    QTRY_VERIFY(QToolTip::isVisible());
    QVERIFY2(QToolTip::text().contains(mentions), qPrintable(QToolTip::text()));
    QCOMPARE(QToolTip::text(), control->toolTip());
  }

  // The amount is shown in the layouts in effect when the mouse comes to
  // rest, such as those the start-up exercise leaves (3 and 15).
  void theInputTooltipShowsAnAmountInTheCurrencyLayoutsInEffect_data() {
    QTest::addColumn<int>("positiveLayout");
    QTest::addColumn<int>("negativeLayout");
    QTest::addColumn<QString>("symbol");
    QTest::addColumn<QString>("positive");
    QTest::addColumn<QString>("negative");
    QTest::newRow("library defaults") << 0 << 0 << "$"
                                      << "$1,234.56"
                                      << "($1,234.56)";
    QTest::newRow("left by the start-up exercise") << 3 << 15 << "$"
                                                   << "1,234.56 $"
                                                   << "(1,234.56 $)";
    QTest::newRow("another symbol and layout") << 2 << 8 << "EUR"
                                               << "EUR 1,234.56"
                                               << "-1,234.56 EUR";
  }
  void theInputTooltipShowsAnAmountInTheCurrencyLayoutsInEffect() {
    QFETCH(int, positiveLayout);
    QFETCH(int, negativeLayout);
    QFETCH(QString, symbol);
    QFETCH(QString, positive);
    QFETCH(QString, negative);
    brindle::FormatSettings.CurrencyFormat = std::uint8_t(positiveLayout);
    brindle::FormatSettings.NegCurrFormat = std::uint8_t(negativeLayout);
    brindle::FormatSettings.CurrencyString = symbol.toStdString();
    Hover(form->InputBox->lineEdit());
    QTRY_VERIFY(QToolTip::isVisible());
    const QString tip = QToolTip::text();
    QVERIFY2(tip.contains(QStringLiteral(": %1, and negative %2.").arg(positive, negative)), qPrintable(tip));
    QCOMPARE(form->Label1->toolTip(), tip);
  }

  void standardKeysRunTheButtons_data() {
    QTest::addColumn<QKeySequence>("key");
    QTest::addColumn<QString>("button");
    QTest::newRow("F5 runs DeFormat") << QKeySequence(Qt::Key_F5) << "DeFormatBtn";
    QTest::newRow("F6 runs scanf") << QKeySequence(Qt::Key_F6) << "scanfBtn";
    QTest::newRow("Ctrl+S saves the report") << QKeySequence(Qt::CTRL | Qt::Key_S) << "SaveBtn";
    QTest::newRow("Ctrl+Q exits") << QKeySequence(Qt::CTRL | Qt::Key_Q) << "ExitBtn";
  }
  void standardKeysRunTheButtons() {
    QFETCH(QKeySequence, key);
    QFETCH(QString, button);
    auto* target = form->findChild<QPushButton*>(button);
    QVERIFY(target);
    QCOMPARE(target->shortcut(), key);
    QVERIFY(target->toolTip().endsWith(QStringLiteral(" (%1)").arg(key.toString(QKeySequence::NativeText))));
    // Pressed while typing in the pattern box.
    TypeOver(*form->FormatBox, QStringLiteral("%d"));
    const QKeyCombination combination = key[0];
    PressKey(combination.key(), combination.keyboardModifiers());
    if (button == "DeFormatBtn" || button == "scanfBtn") {
      QTRY_COMPARE(form->TrialCount, 1);
      const QString routine = button == "scanfBtn" ? QStringLiteral("sscanf  ") : QStringLiteral("DeFormat");
      QVERIFY(ReportLines(*form).value(2).startsWith(routine + QStringLiteral(" stopped at")));
      QCOMPARE(ReportLines(*form).value(3), QStringLiteral("The format string was \"%d\""));
    } else if (button == "SaveBtn") {
      QTRY_COMPARE(dialogsShown, 1);
    } else {
      QTRY_VERIFY(!form->isVisible());
    }
  }

  void theWindowAndTheProgramShowTheBrindleIcon() {
    for (const QIcon& icon : {form->windowIcon(), QApplication::windowIcon()}) {
      QVERIFY(!icon.isNull());
      const QImage image = icon.pixmap(QSize(48, 48)).toImage();
      QVERIFY(!image.isNull());
      // Drawn, not blank: an opaque middle inside transparent rounded corners.
      QCOMPARE(image.pixelColor(24, 24).alpha(), 255);
      QCOMPARE(image.pixelColor(1, 1).alpha(), 0);
    }
    QCOMPARE(QGuiApplication::desktopFileName(), QStringLiteral("brindle"));
  }

  // Qt appends an application display name set apart from the name to every
  // title on X11 and Wayland; none is set, so the dialog reads as titled.
  void theSaveDialogIsTitledSaveReport() {
    QCOMPARE(form->SaveDlg->windowTitle(), QStringLiteral("Save report"));
    QCOMPARE(QGuiApplication::applicationDisplayName(), QGuiApplication::applicationName());
  }

  // Each row types one input and one pattern; the carets must stand, in the
  // pane, under the first input and pattern characters not read.
  void caretsStandUnderTheCharacterInThePane_data() {
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<int>("inputRead");
    QTest::addColumn<int>("patternRead");
    QTest::newRow("ideographs") << QStringLiteral(u"中文 5") << "%s" << 2 << 2;
    QTest::newRow("a combining accent") << QStringLiteral(u"ne\u0301 x") << "%s" << 3 << 2;
    QTest::newRow("Hangul syllables") << QStringLiteral(u"한국어 1") << "%s" << 3 << 2;
    QTest::newRow("a fullwidth literal") << QStringLiteral(u"Ａ7 z") << QStringLiteral(u"Ａ%d") << 2 << 3;
    QTest::newRow("plain text") << "abc def"
                                << "%s" << 3 << 2;
  }
  void caretsStandUnderTheCharacterInThePane() {
    QFETCH(QString, input);
    QFETCH(QString, pattern);
    QFETCH(int, inputRead);
    QFETCH(int, patternRead);
    RunTrial(*form->scanfBtn, input, pattern);
    const QStringList report = ReportLines(*form);
    QCOMPARE(report.value(1), QStringLiteral("The input string was \"%1\"").arg(input));
    QCOMPARE(report.value(3), QStringLiteral("The format string was \"%1\"").arg(pattern));
    QVERIFY(report.value(2).endsWith(QStringLiteral("^ (%1 characters scanned)").arg(inputRead)));
    QVERIFY(report.value(4).endsWith(QStringLiteral("^ (%1 characters scanned)").arg(patternRead)));

    // The x of a character in the pane's laid-out text.
    QTextDocument* document = form->OutMemo->document();
    const auto xOf = [this, document](int blockNumber, int column) {
      QTextCursor cursor(document->findBlockByNumber(blockNumber));
      cursor.setPosition(cursor.block().position() + column);
      return form->OutMemo->cursorRect(cursor).x();
    };
    // The echo lines start their text after 22 and 23 characters.
    const int inputCaret = int(report.value(2).indexOf(QLatin1Char('^')));
    const int patternCaret = int(report.value(4).indexOf(QLatin1Char('^')));
    QVERIFY(std::abs(xOf(2, inputCaret) - xOf(1, 22 + inputRead)) <= 1);
    QVERIFY(std::abs(xOf(4, patternCaret) - xOf(3, 23 + patternRead)) <= 1);
  }

  // An existing report file is replaced only by a complete new one; a save
  // that cannot write every byte says so and leaves the old file whole.
  void aSaveThatCannotWriteEveryByteLeavesTheOldFile() {
    for (int i = 0; i < 40; ++i) RunTrial(*form->DeFormatBtn, QStringLiteral("12345"), QStringLiteral("%d"));
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString name = dir.filePath(QStringLiteral("report.txt"));
    {
      QFile old(name);
      QVERIFY(old.open(QIODevice::WriteOnly));
      old.write("the old report\r\n");
    }
    form->ChooseSaveFile = [&name](QFileDialog&) { return name; };
    {
      const FileSizeLimit limit(4096);  // the report is larger
      Click(*form->SaveBtn);
    }
    QCOMPARE(errors, QStringList{QStringLiteral("Cannot write file %1: %2. The file keeps its earlier contents.")
                                     .arg(name, QString::fromLocal8Bit(std::strerror(EFBIG)))});
    QCOMPARE(ReadFile(name), QByteArray("the old report\r\n"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("report.txt")});

    // Without the limit the same save replaces it with the whole report.
    errors.clear();
    Click(*form->SaveBtn);
    QVERIFY(errors.isEmpty());
    const QByteArray saved = ReadFile(name);
    QCOMPARE(saved.count("\r\n"), qsizetype(40 * 7));
    QVERIFY(saved.startsWith("----- Trial #1 ------\r\n"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("report.txt")});
  }
};

// The program's own application object: its icon, names and error report.
int main(int argc, char** argv) {
  brindle::workbench::TApplication app(argc, argv);
  TestTForm2Window test;
  QTEST_SET_MAIN_SOURCE_PATH
  return QTest::qExec(&test, argc, argv);
}

#include "tst_tform2_window.moc"
