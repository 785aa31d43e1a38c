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
#include "explain_pane.h"

class QComboBox;
class QFileDialog;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTimer;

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

  // The live view beside the report, shown when the window is wide enough
  // for it, and the marks under the two boxes where scanning stopped.
  ExplainPane* DirectivePane;
  QWidget* PatternMark;
  QWidget* InputMark;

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

  // A wider window gives the report its first ReportRoomFirst pixels (it then
  // shows a whole trial, 100 columns); from PaneFromExtraWidth on, the room
  // beyond them goes to the directive view beside the report.
  static constexpr int ReportRoomFirst = 300;
  static constexpr int PaneFromExtraWidth = ReportRoomFirst + 160;

  // The live explanation as the view and the boxes show it now, and the
  // formats laid over each box's text.
  const LiveView& Live() const { return live; }
  const QList<QTextLayout::FormatRange>& SpanFormats(const QComboBox& box) const {
    return &box == FormatBox ? patternFormats : inputFormats;
  }
  // Where the stop mark under a box points, in the box's coordinates; -1 for none.
  int StopMarkX(const QComboBox& box) const;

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
  // Runs the explanation of the texts in the boxes as the chosen engine's
  // button would run them, and shows it; and lays the spans over the boxes.
  void UpdateLiveView();
  void ShowSpans();
  void PlaceMarks();
  // Up recalls a box's history from the newest, each text once; Down goes back.
  bool RecallHistory(QComboBox& box, int step);
  void RunSaveBtnClick();
  void AppendReportLine(const QString& line);
  // Puts the window's frame at DesignedPlace, or, where it does not fit
  // there, the least way from it that is inside the screen's available area.
  void PlaceOnScreen();

  // How a control follows the window when it is larger than DesignedSize.
  enum class Follow { Widens, MovesRight, Grows, TakesExtraWidth };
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

  QTimer* liveTimer = nullptr;
  LiveView live;
  int highlightRow = -1;
  QList<QTextLayout::FormatRange> patternFormats;
  QList<QTextLayout::FormatRange> inputFormats;
};

}  // namespace brindle::workbench
