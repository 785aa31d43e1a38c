// Brindle - drives the workbench's window as a person does: mouse clicks and typed keys, then reads the report
#pragma once

#include <QApplication>
#include <QComboBox>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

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
  if (text.isEmpty())
    PressKey(Qt::Key_Backspace);
  else
    TypeKeys(text);
}

inline void Click(QPushButton& button) { QTest::mouseClick(&button, Qt::LeftButton); }

// Clicks the type list, goes to its first type with Home and steps down to
// the type numbered row with the arrow key.
inline void ChooseType(TForm2& form, int row) {
  QTest::mouseClick(form.TypeBox->viewport(), Qt::LeftButton, {}, QPoint(20, 10));
  PressKey(Qt::Key_Home);
  for (int i = 0; i < row; ++i) PressKey(Qt::Key_Down);
}

}  // namespace brindle::workbench::testing
