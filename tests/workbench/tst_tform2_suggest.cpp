// Brindle - Qt Test suite of the workbench's "Suggest from input": typed input, a click, the pattern box and the report
#include <QApplication>
#include <QTest>

#include "form_driver.h"

namespace brindle::workbench::testing {

// Each test types into InputBox, triggers the suggestion by click or key, then reads the outcome
// from FormatBox and the report lines.
class TestSuggestFromInput : public FormSuite {
  Q_OBJECT

 private slots:
  // Qt Test runs this before each data row too, and cleanup after it, so no row sees report lines
  // left by an earlier one.
  void init() { QVERIFY(OpenForm(true)); }
  void cleanup() { CloseForm(); }

  // The report column holds only the leading lines to compare: the first row lists three of its
  // fourteen directives.
  void putsAPatternForEveryFieldOfTheInputInThePatternBox_data() {
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QStringList>("report");
    QTest::newRow("a log line") << QStringLiteral("Dec 10 06:55:46 sshd[24200]: Invalid user admin from 1.2.3.4")
                                << QStringLiteral("%[A-Za-z] %d %d:%d:%d sshd[%d]: %s %s %s %s %d.%d.%d.%d")
                                << QStringList{QStringLiteral(
                                                   "Suggested pattern: %[A-Za-z] %d %d:%d:%d sshd[%d]: %s %s %s "
                                                   "%s %d.%d.%d.%d"),
                                               QStringLiteral("  directive 1 \"%[A-Za-z]\" reads \"Dec\""),
                                               QStringLiteral("  directive 2 \"%d\" reads \"10\"")};
    // The key stays literal in the pattern and is named after the value, as (uid). The quoted text
    // needs %[^"] because %s would stop at the space in "GET /a".
    QTest::newRow("key=value, a real, a quoted text")
        << QStringLiteral("uid=7 took 0.25 s \"GET /a\"") << QStringLiteral("uid=%d %s %lf %s \"%[^\"]\"")
        << QStringList{QStringLiteral("Suggested pattern: uid=%d %s %lf %s \"%[^\"]\""),
                       QStringLiteral("  directive 1 \"%d\" reads \"7\" (uid)"),
                       QStringLiteral("  directive 2 \"%s\" reads \"took\""),
                       QStringLiteral("  directive 3 \"%lf\" reads \"0.25\""),
                       QStringLiteral("  directive 4 \"%s\" reads \"s\""),
                       QStringLiteral("  directive 5 \"%[^\"]\" reads \"GET /a\"")};
  }
  void putsAPatternForEveryFieldOfTheInputInThePatternBox() {
    QFETCH(QString, input);
    QFETCH(QString, pattern);
    QFETCH(QStringList, report);
    TypeOver(*form->InputBox, input);
    Click(*form->SuggestInputBtn);
    QCOMPARE(form->FormatBox->currentText(), pattern);
    // QCOMPARE wants both sides of one type, and focusWidget() returns a QWidget pointer, hence
    // the cast.
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(form->FormatBox));
    const QStringList lines = ReportLines(*form);
    // Checked before the prefix comparison so that a short report is printed whole on failure.
    QVERIFY2(lines.size() >= report.size(), qPrintable(lines.join(QLatin1Char('\n'))));
    QCOMPARE(lines.mid(0, report.size()), report);
  }

  void theSuggestedPatternRunsAsATrialWithScanf() {
    TypeOver(*form->InputBox, QStringLiteral("42 apples"));
    Click(*form->SuggestInputBtn);
    QCOMPARE(form->FormatBox->currentText(), QStringLiteral("%d %s"));
    ChooseType(*form, 4);  // Integer
    Click(*form->scanfBtn);
    const QStringList lines = ReportLines(*form);
    // 42 is 2 * 16 + 10, hence $2A.
    QVERIFY2(lines.contains(QStringLiteral("Integer value stored is 42 ($2A)")), qPrintable(lines.join('\n')));
  }

  // The pattern box is filled first, so that leaving it alone can be told from clearing it.
  void saysSoWhenNoPatternReadsTheInputAndLeavesThePatternBox() {
    TypeOver(*form->FormatBox, QStringLiteral("%d"));
    TypeOver(*form->InputBox, QString());
    Click(*form->SuggestInputBtn);
    QCOMPARE(form->FormatBox->currentText(), QStringLiteral("%d"));
    QCOMPARE(ReportLines(*form), QStringList{QStringLiteral("No pattern reads this input to its end.")});
  }

  void theF7KeyDoesWhatTheButtonDoesAndTheButtonSaysSo() {
    TypeOver(*form->InputBox, QStringLiteral("x=5"));
    PressKey(Qt::Key_F7);
    QTRY_COMPARE(form->FormatBox->currentText(), QStringLiteral("x=%d"));
    QVERIFY(form->SuggestInputBtn->toolTip().contains(QStringLiteral("every field of the input")));
    // The specified Suggest for a type is as it was.
    form->FormatBox->lineEdit()->end(false);
    // The cursor now stands at the end with nothing selected, so %Hi lands behind x=%d. No type is
    // chosen in this test; the directive is for the one the form opens with.
    Click(*form->SuggestBtn);
    QCOMPARE(form->FormatBox->currentText(), QStringLiteral("x=%d%Hi"));
  }
};

}  // namespace brindle::workbench::testing

// The name is qualified because the macro stands outside the namespace.
QTEST_MAIN(brindle::workbench::testing::TestSuggestFromInput)
#include "tst_tform2_suggest.moc"
