// Brindle - the workbench's directive view: what each step of the pattern read, stored, or where it stopped
#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QTextLayout>
#include <QWidget>
#include <vector>

#include "brindle/learn.h"

class QButtonGroup;
class QLabel;
class QRadioButton;
class QTableWidget;
class QTextEdit;

namespace brindle::workbench {

// A text as the view shows it, so that what runs is what is seen: a tab as
// ⇥, a line feed as ↵ (a line break follows it where lines are kept), a
// carriage return as ␍, a no-break space as ⍽, other control characters as
// \xHH.
QString Visible(const QString& text, bool keepLines = false);

// The colour of the k-th directive's span, from the Okabe-Ito palette that
// stays apart for the common colour-blindnesses, tinted towards base (the
// box's background) unless strong; and the colour marking the stop.
QColor SpanColour(int k, const QColor& base, bool strong);
QColor StopColour();
// Black or white, whichever has the higher contrast ratio on background
// (by the relative luminance of sRGB colours, as WCAG measures it).
QColor TextColourOn(const QColor& background);
double ContrastRatio(const QColor& a, const QColor& b);

// The byte offsets of a UTF-8 text mapped onto the characters of the QString
// it came from: at[b] is the index of the character byte b belongs to, and
// at[size] the text's length.
std::vector<int> CharacterIndexOfBytes(const QString& text);

// One live explanation, with the texts it explains, as the window draws it.
struct LiveView {
  QString pattern;
  QString input;
  learn::TrialExplanation trial;
  std::vector<int> patternAt;  // CharacterIndexOfBytes(pattern)
  std::vector<int> inputAt;
  int chosenType = 0;
};

// The pane beside the report: the engine the view runs, one row per step of
// the pattern, a note on the run, and both texts as they run.
class ExplainPane : public QWidget {
  Q_OBJECT

 public:
  explicit ExplainPane(QWidget* parent = nullptr);

  // Columns of Rows.
  enum Column { Number, Pattern, Stores, Columns, Skipped, Read, Outcome, ColumnCount };

  QRadioButton* DeFormatChoice;
  QRadioButton* ScanfChoice;
  QTableWidget* Rows;
  QLabel* Note;
  QTextEdit* Texts;

  learn::Engine EngineChosen() const;
  void ChooseEngine(learn::Engine engine);
  // Fills the rows, the note and the texts from view; highlight is the row
  // whose pair is highlighted in the texts, -1 for none.
  void Show(const LiveView& view, int highlight);
  // The step a row shows.
  int StepOfRow(int row) const { return row >= 0 && row < int(rowSteps_.size()) ? rowSteps_[std::size_t(row)] : -1; }

 signals:
  void EngineChanged();
  // The row under the mouse or selected, -1 for none.
  void HighlightChanged(int row);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void UpdateHighlight();
  QButtonGroup* engines_;
  std::vector<int> rowSteps_;
  int hovered_ = -1;
};

// The formats that colour a box's text: each directive's span (its text in
// the pattern box, what it read in the input box), skipped white space in a
// faint tint of its colour, the stop's character tinted in the stop colour.
QList<QTextLayout::FormatRange> BoxFormats(const LiveView& view, bool patternBox, const QColor& base,
                                           int highlightStep);

// Where the stop mark stands in a box, as a character index; -1 for none.
int StopIndex(const LiveView& view, bool patternBox);

}  // namespace brindle::workbench
