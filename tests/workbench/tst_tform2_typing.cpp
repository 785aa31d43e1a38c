// Qt Test suite of the workbench's window: a trial runs on exactly the texts typed into its boxes.
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <algorithm>

#include "brindle/brindle.h"
#include "brindle/learn.h"
#include "form_driver.h"
#include "main_form.h"

using brindle::workbench::TForm2;
using namespace brindle::workbench::testing;

// Drives the form through simulated typing and clicks, then compares the report's echo lines, the
// box text and the history list with the exact strings expected. Each _data slot supplies rows to
// the slot of the same name, which runs once per row. One test types texts that older history
// items resemble; the other has the Suggest button fill the pattern box. Both read results through
// EchoLine and build the expected line with Echo, so the two helpers must keep the same wording.
class TestTForm2Typing : public FormSuite {
  Q_OBJECT

 private:
  // Names other than "pattern" select the input box, so a new row must spell that word exactly.
  QComboBox& Box(const QString& which) const { return which == "pattern" ? *form->FormatBox : *form->InputBox; }
  QPushButton& Button(const QString& which) const { return which == "scanf" ? *form->scanfBtn : *form->DeFormatBtn; }
  // The echo line of the box's text in the last trial's report.
  QString EchoLine(const QString& which, int trial) const {
    // Trials count from 1 and the list from 0. value() gives an empty string past the end, so a
    // trial that never ran fails the comparison instead of crashing.
    return ReportLines(*form)
        .filter(which == "pattern" ? QStringLiteral("The format string was") : QStringLiteral("The input string was"))
        .value(trial - 1);
  }
  // A single arg() call does not rescan what it inserts, so percent signs in a pattern come
  // through unchanged.
  static QString Echo(const QString& which, const QString& text) {
    return (which == "pattern" ? QStringLiteral("The format string was \"%1\"")
                               : QStringLiteral("The input string was \"%1\""))
        .arg(text);
  }

 private slots:
  // Runs before each data row, so trial numbers and histories do not carry over from one row to
  // the next.
  void init() { QVERIFY(OpenForm(true)); }
  void cleanup() { CloseForm(); }

  // Earlier trials fill a box's history; the last text typed must be what the
  // trial reads, what the box shows and the history's new first item, whatever
  // older item it differs from only in case or begins.
  void theTextTypedIsTheTextTheTrialRuns_data() {
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QStringList>("earlier");
    QTest::addColumn<QString>("typed");
    QTest::newRow("pattern differing in case, DeFormat") << "pattern"
                                                         << "DeFormat" << QStringList{"%m"} << "%M";
    QTest::newRow("pattern differing in case, scanf") << "pattern"
                                                      << "scanf" << QStringList{"%lf"} << "%Lf";
    QTest::newRow("input differing in case") << "input"
                                             << "DeFormat" << QStringList{"abc"} << "ABC";
    QTest::newRow("pattern that begins an older one") << "pattern"
                                                      << "scanf" << QStringList{"%hf"} << "%";
    QTest::newRow("pattern that begins a longer one") << "pattern"
                                                      << "DeFormat" << QStringList{"%d %0:ls"} << "%d";
    QTest::newRow("input that begins an older one") << "input"
                                                    << "scanf" << QStringList{"12345"} << "12";
    // "%H" begins "%Hi" exactly and the newer "%hf" only when case is ignored; the expected
    // history is "%H", "%hf", "%Hi".
    QTest::newRow("prefix in another case") << "pattern"
                                            << "DeFormat" << QStringList{"%Hi", "%hf"} << "%H";
  }
  void theTextTypedIsTheTextTheTrialRuns() {
    QFETCH(QString, box);
    QFETCH(QString, button);
    QFETCH(QStringList, earlier);
    QFETCH(QString, typed);
    for (const QString& text : earlier) {
      TypeOver(Box(box), text);
      Click(Button(button));
    }
    // Proves that each earlier click ran a trial before the real check starts. last() needs a row
    // with at least one earlier text.
    QCOMPARE(EchoLine(box, int(earlier.size())), Echo(box, earlier.last()));

    TypeOver(Box(box), typed);
    // Checked before the click as well as after it, which tells a change made during typing from
    // one made by the trial.
    QCOMPARE(Box(box).currentText(), typed);
    Click(Button(button));
    QCOMPARE(form->TrialCount, int(earlier.size()) + 1);
    QCOMPARE(EchoLine(box, form->TrialCount), Echo(box, typed));
    QCOMPARE(Box(box).currentText(), typed);
    // History runs newest first, so the earlier texts are reversed and the typed one goes in
    // front.
    QStringList history = earlier;
    std::reverse(history.begin(), history.end());
    history.prepend(typed);
    QCOMPARE(HistoryItems(Box(box)), history);
    QVERIFY(errors.isEmpty());
  }

  // Suggest for one type, a trial, then Suggest for the type whose
  // suggestion differs from it only in case: the second trial runs the second
  // suggestion and reads back the value it stored.
  void suggestRunsTheSuggestionOfTheChosenType_data() {
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("second");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("valueLine");
    // The numbers are both positions in the type list and indexes into TypeSuggestions.
    QTest::newRow("Single, then Real") << 7 << 9 << "1.5"
                                       << "Real value stored is 1.50";
    QTest::newRow("Real, then Single") << 9 << 7 << "1.5"
                                       << "Single value stored is 1.50";
    QTest::newRow("Double, then Extended") << 8 << 10 << "1.5"
                                           << "Extended value stored is 1.50";
    QTest::newRow("Extended, then Double") << 10 << 8 << "1.5"
                                           << "Double value stored is 1.50";
    QTest::newRow("ShortInt, then SmallInt") << 0 << 2 << "300"
                                             << "SmallInt value stored is 300 ($12C)";
    // 300 is $12C; an eight-bit type keeps the low byte, $2C, which is 44.
    QTest::newRow("SmallInt, then ShortInt") << 2 << 0 << "300"
                                             << "ShortInt value stored is 44 ($2C)";
  }
  void suggestRunsTheSuggestionOfTheChosenType() {
    QFETCH(int, first);
    QFETCH(int, second);
    QFETCH(QString, input);
    QFETCH(QString, valueLine);
    const QString firstSuggestion = QString::fromLatin1(brindle::learn::TypeSuggestions[std::size_t(first)]);
    const QString secondSuggestion = QString::fromLatin1(brindle::learn::TypeSuggestions[std::size_t(second)]);
    // Guards the rows: if the suggestions differed in more than case, the test would no longer
    // exercise case.
    QCOMPARE(firstSuggestion.toLower(), secondSuggestion.toLower());

    ChooseType(*form, first);
    QCOMPARE(form->TopIndex(), first);
    Click(*form->SuggestBtn);
    TypeOver(*form->InputBox, input);
    Click(*form->scanfBtn);
    QCOMPARE(EchoLine("pattern", 1), Echo("pattern", firstSuggestion));

    ChooseType(*form, second);
    QCOMPARE(form->TopIndex(), second);
    // Empties the box, which still holds the first suggestion, before Suggest is clicked again.
    // The input is not retyped, so the second trial scans the text left in its box.
    TypeOver(*form->FormatBox, QString());
    Click(*form->SuggestBtn);
    QCOMPARE(form->FormatBox->currentText(), secondSuggestion);
    Click(*form->scanfBtn);
    const QStringList report = ReportLines(*form);
    QCOMPARE(EchoLine("pattern", 2), Echo("pattern", secondSuggestion));
    // "sscanf" is padded to the length of "DeFormat", hence the three spaces. A failed comparison
    // returns here, so last() below is not reached with an empty report.
    QCOMPARE(report.value(report.size() - 2), QStringLiteral("sscanf   returned 1"));
    QCOMPARE(report.last(), valueLine);
    QCOMPARE(HistoryItems(*form->FormatBox), (QStringList{secondSuggestion, firstSuggestion}));
  }
};

// The class is declared in a source file, so its moc output has to be included after it for the
// meta-object code to be compiled.
QTEST_MAIN(TestTForm2Typing)
#include "tst_tform2_typing.moc"
