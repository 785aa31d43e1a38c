// Qt Test suite of the workbench's live view: typed texts explained per directive, spans coloured in both boxes
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QTableWidget>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>

#include <cstdlib>

#include "brindle/brindle.h"
#include "brindle/learn.h"
#include "form_driver.h"
#include "main_form.h"

using brindle::workbench::TForm2;
using namespace brindle::workbench::testing;

namespace {

// A window wide enough for the directive view beside the report.
const QSize Wide = TForm2::DesignedSize + QSize(TForm2::PaneFromExtraWidth + 360, 200);

QStringList Rows(const QTableWidget& table) {
  QStringList rows;
  for (int r = 0; r < table.rowCount(); ++r) {
    QStringList cells;
    for (int c = 0; c < table.columnCount(); ++c) cells << (table.item(r, c) ? table.item(r, c)->text() : QString());
    rows << cells.join(QLatin1String(" | "));
  }
  return rows;
}

// The format laid over character index of a box, if any.
QTextCharFormat FormatAt(const QList<QTextLayout::FormatRange>& formats, int index) {
  for (const QTextLayout::FormatRange& range : formats)
    if (range.start <= index && index < range.start + range.length) return range.format;
  return {};
}

// The x of the place before character index in the box, found as the line
// edit shows its cursor there.
int CursorX(QLineEdit& edit, int index) {
  const int kept = edit.cursorPosition();
  edit.setCursorPosition(index);
  const int x = edit.inputMethodQuery(Qt::ImCursorRectangle).toRect().left() + 5;
  edit.setCursorPosition(kept);
  return x;
}

}  // namespace

class TestTForm2Explain : public FormSuite {
  Q_OBJECT

 private:
  QTableWidget& View() const { return *form->DirectivePane->Rows; }

  void ChooseEngine(const QString& engine) {
    QRadioButton* choice = engine == "scanf" ? form->DirectivePane->ScanfChoice : form->DirectivePane->DeFormatChoice;
    QTest::mouseClick(choice, Qt::LeftButton, {}, QPoint(6, choice->height() / 2));
    QTRY_VERIFY(choice->isChecked());
  }

  // Types both texts and waits for the view to show them.
  void TypeTexts(const QString& pattern, const QString& input) {
    TypeOver(*form->FormatBox, pattern);
    TypeOver(*form->InputBox, input);
    QTRY_COMPARE(form->Live().input, input);
    QTRY_COMPARE(form->Live().pattern, pattern);
  }

  // The share of the pixels in a character's cell of the box painted in colour.
  double ShareInColour(QComboBox& box, int index, const QColor& colour) {
    QLineEdit& edit = *box.lineEdit();
    const QImage image = edit.grab().toImage();
    const qreal ratio = image.devicePixelRatio();
    const int from = CursorX(edit, index), to = CursorX(edit, index + 1);
    const int middle = edit.height() / 2, half = edit.fontMetrics().height() / 2 - 1;
    int inColour = 0, all = 0;
    for (int x = from; x < to; ++x) {
      for (int y = middle - half; y <= middle + half; ++y) {
        ++all;
        if (image.pixelColor(int(x * ratio), int(y * ratio)).rgb() == colour.rgb()) ++inColour;
      }
    }
    return all == 0 ? 0 : double(inColour) / all;
  }

 private slots:
  void init() {
    QVERIFY(OpenForm(true));
    form->resize(Wide);
    QTRY_COMPARE(form->size(), Wide);
    QTRY_VERIFY(form->DirectivePane->isVisible());
  }
  void cleanup() { CloseForm(); }

  // The view's rows follow what is typed, for either engine, as the button
  // of that engine runs the texts: into its one result buffer.
  void theViewExplainsEachStepOfWhatIsTyped_data() {
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QStringList>("rows");
    QTest::newRow("DeFormat, a number and a real shown in full")
        << "DeFormat"
        << "%u items at %0:lf"
        << "4000000000 items at 0.000123"
        << QStringList{"1 | %u | Int32 | 1-10 |  | \"4000000000\" | stored 4000000000",
                       " |  items at  | literal | 11-20 |  | \" items at \" | matched",
                       "2 | %0:lf | Double | 21-28 |  | \"0.000123\" | stored 0.000123"};
    QTest::newRow("scanf, a stop in the middle")
        << "scanf"
        << "%*d-%d"
        << "  7-x"
        << QStringList{"1 | %*d | nothing | 3 | 2 ␣␣ | \"7\" | read, stores nothing",
                       " | - | literal | 4 |  | \"-\" | matched",
                       "2 | %d | Int32 | 5 |  |  | stopped: no field for it here"};
    QTest::newRow("scanf, the count stored")
        << "scanf"
        << "%*s%n"
        << "abc def"
        << QStringList{"1 | %*s | nothing | 1-3 |  | \"abc\" | read, stores nothing",
                       "2 | %n | Int32 | 4 |  |  | stored 3"};
    QTest::newRow("DeFormat, the one buffer has no second element")
        << "DeFormat"
        << "%d %d"
        << "1 2"
        << QStringList{"1 | %d | Int32 | 1 |  | \"1\" | stored 1", " |   | literal | 2 |  | \" \" | matched",
                       "2 | %d | Int32 | 3 |  |  | stopped: argument 2 is missing or cannot take Int32"};
    QTest::newRow("scanf, an exception")
        << "scanf"
        << "%hf"
        << "1e39" << QStringList{"1 | %hf | Single | 1 |  |  | stopped: raised EOverflow: Floating point overflow"};
    QTest::newRow("scanf, a pattern that cannot run")
        << "scanf"
        << "%d %q"
        << "1 2"
        << QStringList{"1 | %d | Int32 | 1 |  | \"1\" | stored 1", " |   | literal | 2 |  | \" \" | matched",
                       "2 | %q | nothing | 3 |  |  | stopped: directive 2 \"%q\" is invalid"};
  }
  void theViewExplainsEachStepOfWhatIsTyped() {
    QFETCH(QString, engine);
    QFETCH(QString, pattern);
    QFETCH(QString, input);
    QFETCH(QStringList, rows);
    ChooseEngine(engine);
    TypeTexts(pattern, input);
    QTRY_COMPARE(Rows(View()), rows);
    QVERIFY(ReportLines(*form).isEmpty());  // the view adds nothing to the report
    QVERIFY(errors.isEmpty());
  }

  // Each directive, its row and what it read share one colour, in the
  // formats over both boxes and in the pixels the boxes show.
  void eachDirectiveAndWhatItReadShareAColour_data() {
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("input");
    QTest::addColumn<int>("secondAt");  // where the second directive starts in the pattern
    QTest::newRow("DeFormat") << "DeFormat"
                              << "%d %0:s"
                              << "12 abc" << 3;
    QTest::newRow("scanf") << "scanf"
                           << "%*d %s"
                           << "12 abc" << 4;
  }
  void eachDirectiveAndWhatItReadShareAColour() {
    QFETCH(QString, engine);
    QFETCH(QString, pattern);
    QFETCH(QString, input);
    QFETCH(int, secondAt);
    ChooseEngine(engine);
    TypeTexts(pattern, input);
    QTRY_COMPARE(View().rowCount(), 3);
    const struct { int row, patternAt, inputAt; } pairs[] = {{0, 0, 0}, {2, secondAt, 3}};
    QColor first;
    for (const auto& pair : pairs) {
      const QColor colour = View().item(pair.row, 0)->background().color();
      QVERIFY(colour.isValid());
      QVERIFY(colour != first);
      first = colour;
      QCOMPARE(FormatAt(form->SpanFormats(*form->FormatBox), pair.patternAt).background().color(), colour);
      QCOMPARE(FormatAt(form->SpanFormats(*form->InputBox), pair.inputAt).background().color(), colour);
      QVERIFY(ShareInColour(*form->FormatBox, pair.patternAt + 1, colour) > 0.3);
      QVERIFY(ShareInColour(*form->InputBox, pair.inputAt + 1, colour) > 0.3);
    }
    // The literal between them takes no colour.
    QCOMPARE(FormatAt(form->SpanFormats(*form->FormatBox), secondAt - 1).background().style(), Qt::NoBrush);
  }

  // Resting the mouse on a row shows its pair in the full colour.
  void hoveringARowHighlightsItsPairInBothBoxes() {
    TypeTexts("%d %0:s", "12 abc");
    QTRY_COMPARE(View().rowCount(), 3);
    const QColor tint = View().item(2, 0)->background().color();
    const QRect cell = View().visualItemRect(View().item(2, 1));
    QTest::mouseMove(View().viewport(), cell.center());
    QTRY_VERIFY(View().item(2, 0)->background().color() != tint);
    const QColor strong = View().item(2, 0)->background().color();
    QCOMPARE(FormatAt(form->SpanFormats(*form->FormatBox), 3).background().color(), strong);
    QCOMPARE(FormatAt(form->SpanFormats(*form->InputBox), 4).background().color(), strong);
    // The other pair keeps its tint.
    QCOMPARE(FormatAt(form->SpanFormats(*form->InputBox), 0).background().color(),
             View().item(0, 0)->background().color());
  }

  // The stop is marked under both boxes, at the character where each text stopped.
  void theStopIsMarkedInBothBoxes() {
    ChooseEngine("scanf");
    TypeTexts("%*d-%d", "  7-x");
    QTRY_VERIFY(Rows(View()).value(2).endsWith("stopped: no field for it here"));
    const auto markX = [this](QComboBox& box, int index) {
      return box.lineEdit()->mapTo(form.get(), QPoint(CursorX(*box.lineEdit(), index), 0)).x() -
             (&box == form->FormatBox ? form->PatternMark : form->InputMark)->x();
    };
    // Within a pixel: the box rounds its scrolled text's places.
    QVERIFY(std::abs(form->StopMarkX(*form->FormatBox) - markX(*form->FormatBox, 4)) <= 1);
    QVERIFY(std::abs(form->StopMarkX(*form->InputBox) - markX(*form->InputBox, 4)) <= 1);
    // The stopped characters are shown on the stop colour, in the formats and on the screen.
    for (QComboBox* box : {form->FormatBox, form->InputBox}) {
      QCOMPARE(FormatAt(form->SpanFormats(*box), 4).background().color(), brindle::workbench::StopColour());
      QVERIFY(ShareInColour(*box, 4, brindle::workbench::StopColour()) > 0.3);
    }
  }

  // A pattern that cannot run shows its issue under the pattern box, the
  // caret under the refused character; correcting it takes the issue away.
  void aPatternThatCannotRunShowsItsIssueUnderThePatternBox() {
    ChooseEngine("scanf");
    TypeTexts("%d %5q", "1 2");
    auto* mark = form->PatternMark;
    QTRY_COMPARE(mark->toolTip(), QStringLiteral("directive 2 \"%5q\" is invalid"));
    QVERIFY(
        std::abs(
            form->StopMarkX(*form->FormatBox) -
            (form->FormatBox->lineEdit()->mapTo(form.get(), QPoint(CursorX(*form->FormatBox->lineEdit(), 5), 0)).x() -
             mark->x())) <= 1);
    QVERIFY(mark->height() > form->InputMark->height());
    QTest::mouseClick(form->FormatBox->lineEdit(), Qt::LeftButton);
    PressKey(Qt::Key_End);
    PressKey(Qt::Key_Backspace);
    TypeKeys(QStringLiteral("d"));
    QTRY_COMPARE(mark->toolTip(), QString());
    QVERIFY(!form->DirectivePane->Note->text().contains("cannot run"));
    QTRY_COMPARE(Rows(View()).value(2),
                 QStringLiteral("2 | %5d | Int32 | 3 |  |  | stopped: no destination left for it"));
  }

  // The engine toggle changes what the view explains and nothing else.
  void theEngineToggleRunsTheViewWithTheOtherEngine() {
    TypeTexts("%m", "1.5");
    QTRY_COMPARE(Rows(View()), QStringList{"1 | %m | Currency | 1-3 |  | \"1.5\" | stored 1.5"});
    ChooseEngine("scanf");
    QTRY_COMPARE(Rows(View()),
                 QStringList{
                     "1 | %m | Currency | 1 |  |  | stopped: directive 1 \"%m\": scan does not convert currency, "
                     "use deformat"});
    QVERIFY(ReportLines(*form).isEmpty());
  }

  // The first store is what the report reads back: the view says when it is
  // of another type than the one chosen.
  void theViewSaysWhenTheFirstStoreIsOfAnotherTypeThanTheChosen() {
    ChooseType(*form, 8);  // Double
    TypeTexts("%.2f", "1.5");
    QTRY_VERIFY(form->DirectivePane->Note->text().contains(
        "Directive 1 \"%.2f\" stores Extended; the report reads the buffer as Double."));
    TypeOver(*form->FormatBox, QStringLiteral("%lf"));
    QTRY_VERIFY(!form->DirectivePane->Note->text().contains("the report reads the buffer as"));
  }

  // A pasted text runs with its tabs, line ends and no-break spaces; the view
  // shows each of them, and the lines as they are.
  void pastedControlCharactersShowVisiblyAsTheyRun() {
    TypeTexts("%5c", "");
    QApplication::clipboard()->setText(QStringLiteral("a\tb\nc\u00a0d"));
    QTest::mouseClick(form->InputBox->lineEdit(), Qt::LeftButton);
    PressKey(Qt::Key_V, Qt::ControlModifier);
    QTRY_COMPARE(form->Live().input, QStringLiteral("a\tb\nc\u00a0d"));
    QTRY_COMPARE(View().item(0, 5)->text(), QStringLiteral("\"a⇥b↵c\""));
    const QString shown = form->DirectivePane->Texts->toPlainText();
    QVERIFY2(shown.contains(QStringLiteral("a⇥b↵\nc⍽d")), qPrintable(shown));
  }

  // Every span keeps its text readable, in the light theme and in a dark one:
  // a contrast ratio of at least 4.5 to 1, and the tints apart from each other.
  void theSpansStayReadableInALightAndADarkTheme_data() {
    QTest::addColumn<bool>("dark");
    QTest::newRow("light") << false;
    QTest::newRow("dark") << true;
  }
  void theSpansStayReadableInALightAndADarkTheme() {
    QFETCH(bool, dark);
    const QPalette kept = QApplication::palette();
    if (dark) {
      QPalette palette = kept;
      palette.setColor(QPalette::Base, QColor(0x1E, 0x1E, 0x1E));
      palette.setColor(QPalette::Window, QColor(0x2B, 0x2B, 0x2B));
      QApplication::setPalette(palette);
      CloseForm();
      QVERIFY(OpenForm(true));
      form->resize(Wide);
    }
    ChooseEngine("scanf");
    TypeTexts("%d %*s %c%c%c%c%c%c%d", "1 ab cdefghx");
    QTRY_COMPARE(View().rowCount(), 11);
    QSet<QRgb> tints;
    for (QComboBox* box : {form->FormatBox, form->InputBox}) {
      QVERIFY(!form->SpanFormats(*box).isEmpty());
      for (const QTextLayout::FormatRange& range : form->SpanFormats(*box)) {
        const QColor background = range.format.background().color();
        QVERIFY2(brindle::workbench::ContrastRatio(background, range.format.foreground().color()) >= 4.5,
                 qPrintable(background.name()));
        if (box == form->FormatBox) tints.insert(background.rgb());
      }
    }
    QCOMPARE(tints.size(), 6 + 1);  // six span colours, then the stop's
    QApplication::setPalette(kept);
  }

  // The report a button press writes is the report of the trial, whatever
  // the view showed before.
  void theReportAfterAButtonPressIsUnchanged_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("input");
    QTest::newRow("DeFormat") << "DeFormat"
                              << "%d %d"
                              << "1 2";
    QTest::newRow("scanf raising") << "scanf"
                                   << "%hf"
                                   << "1e39";
    QTest::newRow("scanf, an invalid pattern") << "scanf"
                                               << "%d %q"
                                               << "1 2";
  }
  void theReportAfterAButtonPressIsUnchanged() {
    QFETCH(QString, button);
    QFETCH(QString, pattern);
    QFETCH(QString, input);
    TypeTexts(pattern, input);
    QTRY_VERIFY(View().rowCount() > 0);
    Click(button == "scanf" ? *form->scanfBtn : *form->DeFormatBtn);
    QStringList expected;
    const auto engine = button == "scanf" ? brindle::learn::Engine::Scanf : brindle::learn::Engine::DeFormat;
    for (const brindle::AnsiString& line :
         brindle::learn::RunTrial(1, engine, input.toUtf8().constData(), pattern.toUtf8().constData(), 0))
      expected << QString::fromUtf8(line.c_str());
    QCOMPARE(ReportLines(*form), expected);
    // The view follows the engine just run.
    QCOMPARE(form->DirectivePane->EngineChosen(), engine);
  }

  // Up recalls the history newest first, each text once; Down goes back.
  void upRecallsTheHistoryNewestFirstEachOnce() {
    for (const char* text : {"%x", "%X", "%i", "%o", "%i"}) {
      TypeOver(*form->FormatBox, QString::fromLatin1(text));
      Click(*form->scanfBtn);
    }
    QCOMPARE(HistoryItems(*form->FormatBox), (QStringList{"%i", "%o", "%i", "%X", "%x"}));
    QTest::mouseClick(form->FormatBox->lineEdit(), Qt::LeftButton);
    QStringList recalled;
    for (int k = 0; k < 4; ++k) {
      PressKey(Qt::Key_Up);
      recalled << form->FormatBox->currentText();
    }
    QCOMPARE(recalled, (QStringList{"%o", "%X", "%x", "%x"}));
    PressKey(Qt::Key_Down);
    QCOMPARE(form->FormatBox->currentText(), QStringLiteral("%X"));
  }

  // A tab in the input takes one column in the report, so the caret stands
  // under the character where scanning stopped.
  void theReportsCaretStandsUnderTheStopAfterATab() {
    QApplication::clipboard()->setText(QStringLiteral("\t5x"));
    QTest::mouseClick(form->InputBox->lineEdit(), Qt::LeftButton);
    PressKey(Qt::Key_V, Qt::ControlModifier);
    TypeOver(*form->FormatBox, QStringLiteral("%d"));
    Click(*form->DeFormatBtn);
    const QStringList lines = ReportLines(*form);
    QCOMPARE(lines.value(1), QStringLiteral("The input string was \"\t5x\""));
    const QTextDocument* report = form->OutMemo->document();
    const auto xOf = [this, report](int block, int column) {
      QTextCursor cursor(report->findBlockByNumber(block));
      cursor.setPosition(cursor.block().position() + column);
      return form->OutMemo->cursorRect(cursor).left();
    };
    const int caret = int(lines.value(2).indexOf(QLatin1Char('^')));
    QCOMPARE(xOf(2, caret), xOf(1, int(lines.value(1).indexOf(QLatin1Char('x')))));
  }

  // Typing on after a long pasted input keeps the view live.
  void theViewFollowsTypingOnALongInput() {
    TypeTexts("%s", "");
    QApplication::clipboard()->setText(QString(4000, QLatin1Char('a')));
    QTest::mouseClick(form->InputBox->lineEdit(), Qt::LeftButton);
    PressKey(Qt::Key_V, Qt::ControlModifier);
    TypeKeys(QStringLiteral("bc"));
    QTRY_COMPARE(View().item(0, 3)->text(), QStringLiteral("1-4002"));
  }

  // The view as the README shows it, written where BRINDLE_SCREENSHOT_DIR says.
  void theViewRendersForTheReadme() {
    ChooseType(*form, 4);
    TypeTexts("%d-%d-%d %s %*d %lf", "2027-01-02 sale 17 0.000123");
    Click(*form->scanfBtn);
    ChooseEngine("DeFormat");
    ChooseType(*form, 8);
    TypeTexts("%d-%0:d-%0:d%0:s %0:m %0:x", "2027-01-02  sale 12.50 zz");
    QTRY_COMPARE(View().rowCount(), 10);
    QTest::mouseMove(View().viewport(), View().visualItemRect(View().item(5, 1)).center());
    QTRY_VERIFY(View().item(5, 0)->background().color() == brindle::workbench::SpanColour(3, QColor(), true));
    QVERIFY(form->DirectivePane->Note->text().contains("the report reads the buffer as Double"));
    const QImage shot = form->grab().toImage();
    QVERIFY(!shot.isNull());
    const QString dir = qEnvironmentVariable("BRINDLE_SCREENSHOT_DIR");
    if (!dir.isEmpty()) QVERIFY(shot.save(QDir(dir).filePath(QStringLiteral("screenshot-directives.png"))));
  }

  // The README's two pictures of the window: at its laid-out size after one
  // trial, and enlarged after three, where the directive view takes the room.
  void theWindowRendersForTheReadme() {
    form->resize(TForm2::DesignedSize);
    QTRY_COMPARE(form->size(), TForm2::DesignedSize);
    QVERIFY(!form->DirectivePane->isVisible());
    ChooseType(*form, 11);
    TypeTexts("%M", "($12.5)");
    Click(*form->DeFormatBtn);
    QVERIFY2(form->OutMemo->toPlainText().contains("Currency value stored is ($12.50)"),
             qPrintable(form->OutMemo->toPlainText()));
    const QImage laidOut = form->grab().toImage();
    QCOMPARE(laidOut.size(), TForm2::DesignedSize * laidOut.devicePixelRatio());

    ChooseType(*form, 7);
    TypeTexts("%hf", "1e39");
    Click(*form->DeFormatBtn);
    ChooseType(*form, 4);
    TypeTexts("width %d mm", "width 42 mm");
    Click(*form->scanfBtn);
    QVERIFY2(form->OutMemo->toPlainText().contains("Integer value stored is 42 ($2A)"),
             qPrintable(form->OutMemo->toPlainText()));
    form->resize(Wide);
    QTRY_COMPARE(form->size(), Wide);
    QTRY_VERIFY(form->DirectivePane->isVisible());
    QTRY_COMPARE(View().rowCount(), 3);
    const QImage enlarged = form->grab().toImage();
    QVERIFY(!enlarged.isNull());

    const QString dir = qEnvironmentVariable("BRINDLE_SCREENSHOT_DIR");
    if (!dir.isEmpty()) {
      QVERIFY(laidOut.save(QDir(dir).filePath(QStringLiteral("screenshot.png"))));
      QVERIFY(enlarged.save(QDir(dir).filePath(QStringLiteral("screenshot-enlarged.png"))));
    }
  }
};

QTEST_MAIN(TestTForm2Explain)
#include "tst_tform2_explain.moc"
