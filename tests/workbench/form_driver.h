// Brindle - drives the workbench's window as a person does: mouse clicks and typed keys, then reads the report
#pragma once

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <memory>

#include "brindle/brindle.h"
#include "main_form.h"

namespace brindle::workbench::testing {

// The report pane's lines, none for an empty pane.
inline QStringList ReportLines(const TForm2& form) {
  const QString text = form.OutMemo->toPlainText();
  return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
}

inline QStringList HistoryItems(const QComboBox& box) {
  QStringList items;
  for (int i = 0; i < box.count(); ++i) items << box.itemText(i);
  return items;
}

// Keys go where the keyboard sends them: to the widget that has the focus.
// Latin-1 text is typed key by key; other text (ideographs, combining marks)
// arrives as an input method commits it, one string at a time.
inline void TypeKeys(const QString& text) {
  qsizetype start = 0;
  while (start < text.size()) {
    const bool latin = text.at(start).unicode() < 0x100;
    qsizetype end = start;
    while (end < text.size() && (text.at(end).unicode() < 0x100) == latin) ++end;
    const QString run = text.mid(start, end - start);
    if (latin) {
      QTest::keyClicks(QApplication::focusWidget(), run);
    } else {
      QInputMethodEvent commit;
      commit.setCommitString(run);
      QApplication::sendEvent(QApplication::focusWidget(), &commit);
    }
    start = end;
  }
}

inline void PressKey(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QTest::keyClick(QApplication::focusWidget(), key, modifiers);
}

// Clicks into the box's text, selects all of it and types text over it, as a
// person replacing a box's text does.
inline void TypeOver(QComboBox& box, const QString& text) {
  QTest::mouseClick(box.lineEdit(), Qt::LeftButton);
  PressKey(Qt::Key_A, Qt::ControlModifier);
  if (text.isEmpty()) PressKey(Qt::Key_Backspace);
  else TypeKeys(text);
}

inline void Click(QPushButton& button) { QTest::mouseClick(&button, Qt::LeftButton); }

// Clicks the type list, goes to its first type with Home and steps down to
// the type numbered row with the arrow key.
inline void ChooseType(TForm2& form, int row) {
  QTest::mouseClick(form.TypeBox->viewport(), Qt::LeftButton, {}, QPoint(20, 10));
  PressKey(Qt::Key_Home);
  for (int i = 0; i < row; ++i) PressKey(Qt::Key_Down);
}

// The base of the window's suites: one window per test function, made under
// the library's default locale settings (the caller's come back after), its
// error reports collected in errors instead of shown, and its save dialog
// cancelled unless a test answers it.
class FormSuite : public QObject {
 protected:
  std::unique_ptr<TForm2> form;
  QStringList errors;

  // Makes and shows the window and waits until it is on the screen, and
  // until it is the active window when active is set (keys and focus changes
  // need that). False when the window never got there.
  [[nodiscard]] bool OpenForm(bool active) {
    savedSettings_ = FormatSettings;
    FormatSettings = TFormatSettings{};
    errors.clear();
    form = std::make_unique<TForm2>();
    form->ReportError = [this](const QString& message) { errors << message; };
    form->ChooseSaveFile = [](QFileDialog&) { return QString(); };
    form->show();
    if (!QTest::qWaitForWindowExposed(form.get())) return false;
    if (!active) return true;
    form->activateWindow();
    return QTest::qWaitForWindowActive(form.get());
  }

  void CloseForm() {
    form.reset();
    FormatSettings = savedSettings_;
  }

 private:
  TFormatSettings savedSettings_;
};

}  // namespace brindle::workbench::testing
