// Brindle - the workbench's window: type list, pattern and input boxes, engine buttons and report pane
#pragma once

#include <QPoint>
#include <QRect>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <vector>

#include "brindle/strings.h"

class QComboBox;
class QFileDialog;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

namespace brindle::workbench {

// The one window. Its controls are public under the names the rest of the
// program and the tests use; its behaviour lives in the five handlers.
class TForm2 : public QWidget {
  Q_OBJECT

 public:
  explicit TForm2(QWidget* parent = nullptr);
  ~TForm2() override;

  // Components, in declaration order.
  QPlainTextEdit* OutMemo;
  QLabel* Label5;
  QPushButton* DeFormatBtn;
  QPushButton* scanfBtn;
  QPushButton* ExitBtn;
  QPushButton* SaveBtn;
  QFileDialog* SaveDlg;
  QLabel* Label1;
  QLabel* Label3;
  QLabel* Label4;
  QComboBox* FormatBox;
  QListWidget* TypeBox;
  QComboBox* InputBox;
  QPushButton* SuggestBtn;
  // Beside Suggest: a pattern for every field of the input box's text.
  QPushButton* SuggestInputBtn;

  // Trial members.
  std::int32_t TrialCount = 0;
  AnsiString InputText;
  AnsiString PatternText;

  // The type number chosen: the item shown at the top of TypeBox, never its selection.
  int TopIndex() const;
  void SetTopIndex(int index);

  // The window's client size as laid out: the controls sit where the layout
  // puts them at this size, and the window is never made smaller.
  static constexpr QSize DesignedSize{405, 289};
  // Where the window's frame opens on the screen, when it fits there.
  static constexpr QPoint DesignedPlace{531, 183};

  // The text of the input box's tooltip: what the box is for, and an amount
  // in the currency layouts now in effect, positive and negative.
  static QString InputToolTip();

  // Seams. ChooseSaveFile shows SaveDlg and returns the chosen file name, or
  // an empty text when the user cancels; tests answer it instead. ReportError
  // shows an error's message as the platform's error report does.
  std::function<QString(QFileDialog&)> ChooseSaveFile;
  std::function<void(const QString&)> ReportError;

 public slots:
  void Doit();
  void PrAbort();
  void SaveBtnClick();
  void FormCreate();
  void SuggestBtnClick();
  void SuggestInputBtnClick();

 protected:
  void changeEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  // Runs a handler; an Exception that leaves it goes to ReportError and the
  // program goes on.
  void Guarded(const std::function<void()>& handler);
  void RunDoit(const QObject* sender);
  void RunSaveBtnClick();
  void AppendReportLine(const QString& line);
  // Puts the window's frame at DesignedPlace, or, where it does not fit
  // there, the least way from it that is inside the screen's available area.
  void PlaceOnScreen();

  // How a control follows the window when it is larger than DesignedSize.
  enum class Follow { Widens, MovesRight, Grows };
  struct Anchor {
    QWidget* control;
    QRect designed;
    Follow follow;
  };
  std::vector<Anchor> anchors;
  bool placedOnShow = false;

  // The pattern box's selection as it was when the box last lost the focus:
  // Qt's line edit drops it then, but Suggest replaces it, as an edit
  // control's selection outlives the focus.
  struct KeptSelection {
    QString text;
    int start = 0;
    int length = 0;
    int cursor = 0;
  };
  KeptSelection patternSelection;
};

}  // namespace brindle::workbench
