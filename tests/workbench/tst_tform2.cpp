// Qt Test suite of the workbench's window: type list, Suggest, histories, trials, saving and Exit.
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <memory>

#include "brindle/brindle.h"
#include "form_driver.h"
#include "main_form.h"

using brindle::workbench::TForm2;

using namespace brindle::workbench::testing;

// Qt Test runs each private slot as a test, with init() before and cleanup() after it, and again
// for each row of a matching _data slot. No test therefore sees another's window or trial numbers.
// A helper such as Trial must stay out of the slots section, or it would be taken for a test.
class TestTForm2 : public FormSuite {
  Q_OBJECT

 private:
  // Sets both texts and clicks through the widgets' own functions, so it works without keyboard
  // focus or an active window.
  void Trial(QPushButton* button, const QString& input, const QString& pattern) {
    form->InputBox->setEditText(input);
    form->FormatBox->setEditText(pattern);
    button->click();
  }

 private slots:
  // Waits until the window is exposed but does not activate it. Tests that send keys to the
  // application's focus widget have to activate the window themselves.
  void init() { QVERIFY(OpenForm(false)); }
  void cleanup() { CloseForm(); }

  void startsWithShortIntChosenAndFocusOnTheTypeList() {
    QCOMPARE(form->windowTitle(), QStringLiteral("DeFormat & Brindle"));
    QCOMPARE(form->TypeBox->count(), 18);
    QCOMPARE(form->TypeBox->item(0)->text(), QStringLiteral("ShortInt"));
    QCOMPARE(form->TypeBox->item(17)->text(), QStringLiteral("PChar (limit 255)"));
    QCOMPARE(form->TopIndex(), 0);
    // Asks the form and not QApplication, because the window need not be active here and the
    // application may then have no focus widget.
    QCOMPARE(form->focusWidget(), static_cast<QWidget*>(form->TypeBox));
    QCOMPARE(form->TrialCount, 0);
    QVERIFY(form->OutMemo->toPlainText().isEmpty());
    QVERIFY(form->OutMemo->isReadOnly());
    QCOMPARE(form->OutMemo->lineWrapMode(), QPlainTextEdit::NoWrap);
    QCOMPARE(form->FormatBox->count(), 0);
    QCOMPARE(form->InputBox->count(), 0);
    // One 20-pixel item shows in the 25-pixel box.
    QCOMPARE(form->TypeBox->geometry(), QRect(8, 24, 169, 25));
    QCOMPARE(form->TypeBox->visualItemRect(form->TypeBox->item(0)).height(), 20);
  }

  void controlsSitWhereTheLayoutPutsThem_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("fontPixels");
    // Labels may grow to fit their caption in a substitute font, never shrink.
    QTest::newRow("Label3") << "Label3" << QRect(8, 8, 76, 16) << "Choose type" << 13;
    QTest::newRow("TypeBox") << "TypeBox" << QRect(8, 24, 169, 25) << "" << 13;
    QTest::newRow("Label4") << "Label4" << QRect(8, 56, 77, 16) << "Format string" << 13;
    QTest::newRow("FormatBox") << "FormatBox" << QRect(8, 72, 201, 24) << "" << 13;
    QTest::newRow("SuggestBtn") << "SuggestBtn" << QRect(216, 72, 65, 25) << "Suggest" << 13;
    QTest::newRow("Label1") << "Label1" << QRect(8, 104, 63, 16) << "Input string" << 13;
    QTest::newRow("InputBox") << "InputBox" << QRect(8, 120, 273, 24) << "" << 13;
    QTest::newRow("Label5") << "Label5" << QRect(8, 152, 76, 16) << "Output report" << 13;
    QTest::newRow("OutMemo") << "OutMemo" << QRect(8, 168, 385, 121) << "" << 11;
    QTest::newRow("DeFormatBtn") << "DeFormatBtn" << QRect(296, 8, 105, 25) << "DeFormat" << 13;
    QTest::newRow("scanfBtn") << "scanfBtn" << QRect(296, 40, 105, 25) << "scanf" << 13;
    QTest::newRow("SaveBtn") << "SaveBtn" << QRect(296, 88, 105, 25) << "Save report" << 13;
    QTest::newRow("ExitBtn") << "ExitBtn" << QRect(296, 120, 105, 25) << "Exit" << 13;
  }
  void controlsSitWhereTheLayoutPutsThem() {
    QFETCH(QString, name);
    QFETCH(QRect, geometry);
    QFETCH(QString, caption);
    QFETCH(int, fontPixels);
    // Controls are found by object name, so a renamed control fails at the check below and not
    // through a null pointer.
    auto* control = form->findChild<QWidget*>(name);
    QVERIFY(control);
    QCOMPARE(control->pos(), geometry.topLeft());
    QCOMPARE(control->height(), geometry.height());
    if (auto* label = qobject_cast<QLabel*>(control)) {
      QVERIFY(label->width() >= geometry.width());
      QCOMPARE(label->text(), caption);
    } else {
      QCOMPARE(control->width(), geometry.width());
    }
    // Captions are compared for labels and buttons alone. The empty captions of the other rows are
    // placeholders.
    if (auto* button = qobject_cast<QPushButton*>(control)) QCOMPARE(button->text(), caption);
    QCOMPARE(control->font().pixelSize(), fontPixels);
  }

  void windowAndReportPaneAreSetUpAsLaidOut() {
    QCOMPARE(form->pos(), QPoint(531, 183));
    QCOMPARE(form->font().pixelSize(), 11);
    // A fixed-pitch report keeps each caret under its character.
    QVERIFY(QFontInfo(form->OutMemo->font()).fixedPitch());
    QCOMPARE(form->OutMemo->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QCOMPARE(form->OutMemo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QCOMPARE(form->FormatBox->maxVisibleItems(), 16);
    QVERIFY(form->FormatBox->isEditable() && form->InputBox->isEditable());
    // Every type is reachable at the top, one scroll step per type.
    QCOMPARE(form->TypeBox->verticalScrollBar()->maximum(), 17);
    // Two 20-pixel items would need 40 pixels, so the box cannot show two whole types and leave
    // the choice unclear.
    QVERIFY(form->TypeBox->viewport()->height() < 2 * 20);
  }

  void tabOrderRunsFromTheTypeListToSuggest() {
    const QList<QWidget*> controls{form->TypeBox, form->FormatBox,   form->InputBox, form->OutMemo,   form->ExitBtn,
                                   form->SaveBtn, form->DeFormatBtn, form->scanfBtn, form->SuggestBtn};
    // The Tab keys below go to the widget that has the application's focus, and there is none to
    // rely on until the window is active.
    form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(form->TypeBox));
    QList<QWidget*> order{QApplication::focusWidget()};
    // Runs once for each of the nine controls, so the last Tab must come back to the type list.
    // The order then has ten entries and shows a closed ring.
    for (int i = 1; i <= controls.size(); ++i) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      order << QApplication::focusWidget();
    }
    QCOMPARE(order, controls + QList<QWidget*>{form->TypeBox});
  }

  void firstTrialReadsTheBufferAsShortInt() {
    // "%Hu" stores 255 as the single byte $FF, which the chosen signed type reads as -1.
    Trial(form->DeFormatBtn, QStringLiteral("255"), QStringLiteral("%Hu"));
    QCOMPARE(ReportLines(*form).value(0), QStringLiteral("----- Trial #1 ------"));
    QCOMPARE(ReportLines(*form).value(6), QStringLiteral("ShortInt value stored is -1 ($FFFFFFFF)"));
  }

  void scrollingTheTypeListChoosesTheType_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("valueLine");
    QTest::newRow("Byte") << 1 << QStringLiteral("Byte value stored is 200 ($C8)");
    QTest::newRow("Word") << 3 << QStringLiteral("Word value stored is 200 ($C8)");
    QTest::newRow("Cardinal") << 5 << QStringLiteral("Cardinal value stored is 200 ($C8)");
    // Currency counts in ten-thousandths, so a stored 200 reads as 200 / 10000 = 0.02.
    QTest::newRow("Currency") << 11 << QStringLiteral("Currency value stored is $0.02");
    // 200 is $C8, and the 16 digits expected are those of a 64-bit pointer.
    QTest::newRow("Pointer") << 12 << QStringLiteral("Pointer value stored is 00000000000000C8");
  }
  void scrollingTheTypeListChoosesTheType() {
    QFETCH(int, row);
    QFETCH(QString, valueLine);
    // Moves the scroll bar alone, since the type shown at the top is the choice, whatever row is
    // selected.
    form->TypeBox->verticalScrollBar()->setValue(row);
    QCOMPARE(form->TopIndex(), row);
    // A selection elsewhere does not change the choice.
    form->TypeBox->selectionModel()->select(form->TypeBox->model()->index(0, 0), QItemSelectionModel::ClearAndSelect);
    QCOMPARE(form->TopIndex(), row);
    // "%Hu" writes one byte whatever the type, so the wider rows show 200 only if the bytes above
    // it are zero.
    Trial(form->scanfBtn, QStringLiteral("200"), QStringLiteral("%Hu"));
    QCOMPARE(ReportLines(*form).value(6), valueLine);
  }

  void arrowKeysMoveTheChoiceWithTheSelection() {
    form->TypeBox->setFocus();
    // Gives the keys a known start, so two steps down end on row 2. The list must scroll along
    // with the selection for TopIndex() to follow.
    form->TypeBox->setCurrentRow(0);
    QTest::keyClick(form->TypeBox, Qt::Key_Down);
    QTest::keyClick(form->TypeBox, Qt::Key_Down);
    QCOMPARE(form->TopIndex(), 2);
  }

  void suggestReplacesTheSelectionOrInsertsAtTheCaret_data() {
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("selectionStart");
    QTest::addColumn<int>("selectionLength");
    QTest::addColumn<QString>("expected");
    QTest::newRow("Int64 into an empty box") << 6 << QString() << 0 << 0 << QStringLiteral("%Li");
    // Start 2 and length 2 cover the "%d" in "a %d b", and the text on both sides must remain.
    QTest::newRow("selected part replaced") << 0 << QStringLiteral("a %d b") << 2 << 2 << QStringLiteral("a %Hi b");
    QTest::newRow("appended at the caret") << 11 << QStringLiteral("x=") << 2 << 0 << QStringLiteral("x=%m");
    QTest::newRow("inserted mid-text") << 14 << QStringLiteral("[]") << 1 << 0 << QStringLiteral("[%2551c]");
  }
  void suggestReplacesTheSelectionOrInsertsAtTheCaret() {
    QFETCH(int, type);
    QFETCH(QString, text);
    QFETCH(int, selectionStart);
    QFETCH(int, selectionLength);
    QFETCH(QString, expected);
    form->SetTopIndex(type);
    // The text has to be set before the selection or the caret, because setting it clears the
    // selection and moves the caret to the end.
    form->FormatBox->setEditText(text);
    if (selectionLength > 0) form->FormatBox->lineEdit()->setSelection(selectionStart, selectionLength);
    else form->FormatBox->lineEdit()->setCursorPosition(selectionStart);
    form->SuggestBtn->click();
    QCOMPARE(form->FormatBox->currentText(), expected);
    // Suggest changes the edit text without adding a history item. Histories grow when a trial
    // runs.
    QCOMPARE(form->FormatBox->count(), 0);
    // An editable combo box shares its focus with its inner line edit, so either one may be
    // reported.
    QVERIFY(form->focusWidget() == form->FormatBox || form->focusWidget() == form->FormatBox->lineEdit());
  }

  // A real click first takes the focus to the button; the pattern box's
  // selection must survive that, as an edit control's selection does.
  void suggestByMouseReplacesTheSelectionLeftInThePatternBox_data() {
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("selectionStart");
    QTest::addColumn<int>("selectionLength");
    QTest::addColumn<QString>("expected");
    QTest::newRow("selected part replaced") << 14 << QStringLiteral("a %d b") << 2 << 2 << QStringLiteral("a %2551c b");
    QTest::newRow("inserted at the caret") << 11 << QStringLiteral("[]") << 1 << 0 << QStringLiteral("[%m]");
  }
  void suggestByMouseReplacesTheSelectionLeftInThePatternBox() {
    QFETCH(int, type);
    QFETCH(QString, text);
    QFETCH(int, selectionStart);
    QFETCH(int, selectionLength);
    QFETCH(QString, expected);
    form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    form->SetTopIndex(type);
    QLineEdit* edit = form->FormatBox->lineEdit();
    // Focus given by Tab would make the line edit select all its text. The mouse reason leaves the
    // selection to the lines below.
    edit->setFocus(Qt::MouseFocusReason);
    form->FormatBox->setEditText(text);
    if (selectionLength > 0) edit->setSelection(selectionStart, selectionLength);
    else edit->setCursorPosition(selectionStart);
    // The selection outlives a visit to the type list as well.
    QTest::mouseClick(form->TypeBox->viewport(), Qt::LeftButton, {}, QPoint(20, 10));
    QTest::mouseClick(form->SuggestBtn, Qt::LeftButton);
    QCOMPARE(form->FormatBox->currentText(), expected);
    QCOMPARE(form->TopIndex(), type);
    QVERIFY(QApplication::focusWidget() == form->FormatBox || QApplication::focusWidget() == edit);
  }

  void historiesInsertATextThatDiffersFromTheFirstItem_data() {
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QStringList>("history");
    // The new text is compared with the first item alone, so the second "A" goes in although an
    // older "A" is already in the list. The newest text stands first.
    QTest::newRow("A, B, A") << QStringList{"A", "B", "A"} << QStringList{"A", "B", "A"};
    QTest::newRow("unchanged twice") << QStringList{"A", "A"} << QStringList{"A"};
    QTest::newRow("case matters") << QStringList{"a", "A"} << QStringList{"A", "a"};
    // An empty list behaves as if its first text were empty, so an empty text adds nothing. After
    // "A" the same empty text differs from the first item and is inserted.
    QTest::newRow("empty text into an empty list") << QStringList{""} << QStringList{};
    QTest::newRow("empty after a text") << QStringList{"A", ""} << QStringList{"", "A"};
  }
  void historiesInsertATextThatDiffersFromTheFirstItem() {
    QFETCH(QStringList, texts);
    QFETCH(QStringList, history);
    // Using one text as both input and pattern lets a single run check both histories against the
    // same expected list.
    for (const QString& text : texts) Trial(form->DeFormatBtn, text, text);
    QCOMPARE(HistoryItems(*form->InputBox), history);
    QCOMPARE(HistoryItems(*form->FormatBox), history);
    // Inserting an item at the front must not change what the edit field shows.
    QCOMPARE(form->InputBox->currentText(), texts.last());
    QCOMPARE(form->FormatBox->currentText(), texts.last());
  }

  void aTrialAppendsItsReportLines() {
    Trial(form->DeFormatBtn, QStringLiteral("42"), QStringLiteral("%d"));
    // The second trial has empty texts and ends after five lines, without a returned count or a
    // value.
    Trial(form->scanfBtn, QString(), QString());
    // Each caret stands under the first character not scanned. In the line for "42" the digits are
    // in columns 22 and 23, counted from 0, so the caret is in column 24 under the closing quote.
    // A change to the wording before the quotes has to keep this alignment.
    const QStringList expected{
        "----- Trial #1 ------",
        "The input string was \"42\"",
        "DeFormat stopped at     ^ (2 characters scanned)",
        "The format string was \"%d\"",
        "DeFormat stopped at      ^ (2 characters scanned)",
        "DeFormat returned 1",
        "ShortInt value stored is 42 ($2A)",
        "----- Trial #2 ------",
        "The input string was \"\"",
        "sscanf   stopped at   ^ (0 characters scanned)",
        "The format string was \"\"",
        "sscanf   stopped at    ^ (0 characters scanned)",
    };
    QCOMPARE(ReportLines(*form), expected);
    QCOMPARE(form->TrialCount, 2);
    // InputText holds the input of the latest trial, so the "42" of the first one must be gone.
    QCOMPARE(QString::fromUtf8(form->InputText.c_str()), QString());
  }

  void anExceptionFromTheReportIsShownAndTheProgramGoesOn() {
    // An input of 5000 characters makes its report line longer than the 4096 the message names.
    // The heading is already in the pane by then and stays there.
    Trial(form->scanfBtn, QString(5000, QLatin1Char('y')), QStringLiteral("%s"));
    QCOMPARE(errors, QStringList{QStringLiteral("Format result longer than 4096 characters")});
    QCOMPARE(ReportLines(*form), QStringList{QStringLiteral("----- Trial #1 ------")});
    Trial(form->DeFormatBtn, QStringLiteral("1"), QStringLiteral("%d"));
    QCOMPARE(ReportLines(*form).value(1), QStringLiteral("----- Trial #2 ------"));
  }

  void savingWritesEveryLineEndedByCarriageReturnAndLineFeed_data() {
    QTest::addColumn<int>("trials");
    QTest::addColumn<QByteArray>("contents");
    // An empty report gives an empty file, not a single line ending.
    QTest::newRow("empty report") << 0 << QByteArray();
    QTest::newRow("one trial of five lines")
        << 1
        << QByteArray("----- Trial #1 ------\r\nThe input string was \"\"\r\n"
                      "DeFormat stopped at   ^ (0 characters scanned)\r\nThe format string was \"\"\r\n"
                      "DeFormat stopped at    ^ (0 characters scanned)\r\n");
  }
  void savingWritesEveryLineEndedByCarriageReturnAndLineFeed() {
    QFETCH(int, trials);
    QFETCH(QByteArray, contents);
    for (int i = 0; i < trials; ++i) Trial(form->DeFormatBtn, QString(), QString());
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString name = dir.filePath(QStringLiteral("report.txt"));
    QString offeredName;
    // The function captures locals by reference, so it must not run after this test returns.
    // cleanup() destroys the form and this function with it.
    form->ChooseSaveFile = [&](QFileDialog& dialog) {
      offeredName = dialog.selectedFiles().value(0);
      return name;
    };
    const QString before = form->OutMemo->toPlainText();
    form->SaveBtn->click();
    QVERIFY(errors.isEmpty());
    QFile file(name);
    // The file is opened without the Text flag, so carriage returns reach the comparison unchanged
    // on every platform.
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), contents);
    QCOMPARE(form->OutMemo->toPlainText(), before);
    // The dialog keeps the last name for the next save.
    form->SaveBtn->click();
    QCOMPARE(QFileInfo(offeredName).fileName(), QStringLiteral("report.txt"));
  }

  void saveDialogIsSetUpForTextFiles() {
    QFileDialog& dialog = *form->SaveDlg;
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Save report"));
    QCOMPARE(dialog.nameFilters(), (QStringList{"Text files (*.txt)", "All files (*.*)"}));
    QCOMPARE(dialog.defaultSuffix(), QStringLiteral("txt"));
    QCOMPARE(dialog.acceptMode(), QFileDialog::AcceptSave);
    // The option is a negative, so leaving it unset means the dialog asks before it replaces a
    // file.
    QVERIFY(!dialog.testOption(QFileDialog::DontConfirmOverwrite));
  }

  void saveDialogRefusesAFolderThatDoesNotExist_data() {
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("folder missing") << QStringLiteral("missing/report.txt") << false;
    QTest::newRow("folder there") << QStringLiteral("report.txt") << true;
  }
  void saveDialogRefusesAFolderThatDoesNotExist() {
    QFETCH(QString, fileName);
    QFETCH(bool, accepted);
    QTemporaryDir dir;
    QFileDialog& dialog = *form->SaveDlg;
    // A native dialog has no Qt child widgets, so the name field could not be found below.
    // "fileNameEdit" is the object name Qt's own dialog gives that field.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setDirectory(dir.path());
    // open() returns at once, where exec() would block the test before it could enter a name.
    dialog.open();
    auto* nameEdit = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    QVERIFY(nameEdit);
    nameEdit->setText(fileName);
    QString warning;
    // Must be queued before accept() is called, because the warning box runs its own event loop
    // and accept() does not return until the box is closed. The call fires inside that loop, keeps
    // the text and dismisses the box. With the dialog as its context, a call still pending is
    // dropped when the dialog is destroyed.
    QTimer::singleShot(0, &dialog, [&warning] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        warning = box->text();
        box->accept();
      }
    });
    // accept() is protected in QFileDialog, so it is called by name through the meta-object
    // system. The direct connection makes it finish before the checks below.
    QMetaObject::invokeMethod(&dialog, "accept", Qt::DirectConnection);
    // A refused name leaves the dialog open for another try, and an accepted one closes it. A
    // warning must appear in exactly the refused case.
    QCOMPARE(dialog.isVisible(), !accepted);
    QCOMPARE(warning.isEmpty(), accepted);
    if (!accepted) QVERIFY(warning.contains(QStringLiteral("missing")));
    if (dialog.isVisible()) dialog.reject();
  }

  void cancellingTheSaveWritesNothing() {
    Trial(form->DeFormatBtn, QString(), QString());
    // An empty name is how a cancelled dialog is reported to the form.
    form->ChooseSaveFile = [](QFileDialog&) { return QString(); };
    form->SaveBtn->click();
    QVERIFY(errors.isEmpty());
    // The trial of two empty texts wrote five lines, and cancelling must add nothing to them.
    QCOMPARE(ReportLines(*form).size(), 5);
  }

  // The error names the file and the reason the system gave.
  void aFailedSaveReportsItAndLeavesThePane_data() {
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("reason");
    // %1 stands for the file and %2 for the system's reason. The two messages differ in their
    // closing full stop, so they cannot share one text.
    QTest::newRow("folder missing") << QStringLiteral("missing/report.txt")
                                    << QStringLiteral("Cannot create file %1: %2") << ENOENT;
    // /dev/full can be opened, but writes to it fail with ENOSPC, so this row reaches the write
    // error and not the create error. Systems without the device skip the row.
    if (QFileInfo::exists(QStringLiteral("/dev/full")))
      QTest::newRow("device full") << QStringLiteral("/dev/full") << QStringLiteral("Cannot write file %1: %2.")
                                   << ENOSPC;
  }
  void aFailedSaveReportsItAndLeavesThePane() {
    QFETCH(QString, fileName);
    QFETCH(QString, message);
    QFETCH(int, reason);
    Trial(form->DeFormatBtn, QStringLiteral("7"), QStringLiteral("%d"));
    const QString before = form->OutMemo->toPlainText();
    QTemporaryDir dir;
    // An absolute name is used as it is. Others go into a new temporary folder, where the
    // subfolder "missing" cannot exist.
    const QString name = fileName.startsWith(QLatin1Char('/')) ? fileName : dir.filePath(fileName);
    form->ChooseSaveFile = [&](QFileDialog&) { return name; };
    form->SaveBtn->click();
    // Both parts go into one arg() call, which fills them in a single pass, so a percent sign in
    // the file name is not taken for a place marker.
    QCOMPARE(errors, QStringList{message.arg(name, QString::fromLocal8Bit(std::strerror(reason)))});
    QCOMPARE(form->OutMemo->toPlainText(), before);
  }

  void aLocaleChangeReloadsTheLocaleSettings() {
    // LC_ALL overrides the other locale variables, so setting it fixes the result whatever the
    // machine uses.
    const QByteArray saved = qgetenv("LC_ALL");
    qputenv("LC_ALL", "C");
    // These values differ from those of the C locale, so the comparisons below hold only if the
    // event made the form load the settings again.
    brindle::FormatSettings.CurrencyFormat = 3;
    brindle::FormatSettings.NegCurrFormat = 15;
    brindle::FormatSettings.CurrencyString = "EUR";
    QEvent change(QEvent::LocaleChange);
    QCoreApplication::sendEvent(form.get(), &change);
    // The environment is restored before the comparisons because a failing QCOMPARE returns from
    // the function at once. A null array means the variable was unset, which differs from being
    // set but empty.
    if (saved.isNull()) qunsetenv("LC_ALL");
    else qputenv("LC_ALL", saved);
    QCOMPARE(int(brindle::FormatSettings.CurrencyFormat), 0);
    QCOMPARE(int(brindle::FormatSettings.NegCurrFormat), 0);
    QCOMPARE(QString::fromUtf8(brindle::FormatSettings.CurrencyString.c_str()), QStringLiteral("$"));
    QCOMPARE(brindle::FormatSettings.DecimalSeparator, '.');
  }

  void exitClosesTheWindow() {
    QVERIFY(form->isVisible());
    form->ExitBtn->click();
    // Exit must hide the window without deleting it, since the fixture's unique_ptr still owns the
    // form, this line reads it and CloseForm() destroys it.
    QVERIFY(!form->isVisible());
  }
};

// Supplies main() with a QApplication and runs the slots. The .moc file has to be included after
// it because a class with Q_OBJECT defined in a .cpp file gets its meta-object code that way.
QTEST_MAIN(TestTForm2)
#include "tst_tform2.moc"
