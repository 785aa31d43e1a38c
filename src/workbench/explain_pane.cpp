// Brindle - the workbench's directive view: one row per step of the pattern, the note on the run, both texts as they run
#include "explain_pane.h"

#include <QButtonGroup>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QRadioButton>
#include <QTableWidget>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>

#include <cmath>
#include <string>

namespace brindle::workbench {

namespace {

// Okabe & Ito's colour-blind-safe palette, less vermillion, which marks the stop.
constexpr QRgb SpanPalette[] = {0xE69F00, 0x56B4E9, 0x009E73, 0xF0E442, 0x0072B2, 0xCC79A7};
// Stored apart from SpanPalette, so a directive's colour from SpanColour cannot be the full stop
// colour.
constexpr QRgb Vermillion = 0xD55E00;

// Mixed in 8-bit channels, as the screen shows it.
QColor Blend(const QColor& a, const QColor& b, double share) {
  // share is the weight of a and the rest goes to b. With share 0.45, a channel of 0 over a base
  // of 255 gives 140.25, rounded to 140.
  const auto mix = [share](int x, int y) { return int(std::lround(x * share + y * (1 - share))); };
  return QColor(mix(a.red(), b.red()), mix(a.green(), b.green()), mix(a.blue(), b.blue()));
}

// The visible form of text, and where each of its characters went (at[i] the
// index in the visible text of character i; at[size] its length).
QString VisibleMapped(const QString& text, bool keepLines, std::vector<int>* at) {
  QString out;
  // at is optional: a null pointer means that only the visible text is wanted. A vector passed in
  // is emptied first, so it can be reused.
  if (at) at->clear();
  for (const QChar c : text) {
    // Recorded before the character is written, so a character that grows to several maps to the
    // first of them. For 'a', 0x01, 'b' the text becomes a\x01b and at holds 0, 1, 5 and the final
    // length 6.
    if (at) at->push_back(int(out.size()));
    switch (c.unicode()) {
      case '\t': out += QChar(0x21E5); break;
      case '\n':
        out += QChar(0x21B5);
        // The separator is an extra character after the arrow, so later indexes move on by two: a
        // line feed followed by x gives 0, 2, 3. Anyone who maps positions must use the same
        // keepLines as the text on show.
        if (keepLines) out += QChar::LineSeparator;
        break;
      case '\r': out += QChar(0x240D); break;
      case 0xA0: out += QChar(0x237D); break;
      default:
        // Two hex digits, padded with a zero. Only the digits are upper-cased, so 0x1B reads \x1B
        // with a small x.
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
          out += QStringLiteral("\\x") + QString::number(c.unicode(), 16).toUpper().rightJustified(2, QLatin1Char('0'));
        else out += c;
    }
  }
  // The closing entry lets the exclusive end of a range be looked up like its start, even when the
  // range runs to the end of the text.
  if (at) at->push_back(int(out.size()));
  return out;
}

// The length is passed along because a string_view need not end in a null character.
QString FromUtf8(std::string_view text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

// Turns a byte offset from the library into a QString index. An offset past the end is clamped to
// the last entry, the text's length, and an empty map gives 0, so a LiveView whose maps are not
// filled yet does not index out of range.
int CharAt(const std::vector<int>& at, std::size_t byte) { return at.empty() ? 0 : at[std::min(byte, at.size() - 1)]; }

// The step's offsets count UTF-8 bytes, so both ends go through patternAt before mid() cuts the
// QString. Converting the end rather than the length keeps the cut right when the directive holds
// non-ASCII characters.
QString DirectiveText(const LiveView& view, const ExplainedStep& step) {
  const int from = CharAt(view.patternAt, step.pattern_offset);
  const int to = CharAt(view.patternAt, step.pattern_offset + step.pattern_length);
  return view.pattern.mid(from, to - from);
}

// Turns a zero-based range with an exclusive end into one-based columns with an inclusive end: 4
// to 7 reads "5-7" and 4 to 5 reads "5". An empty range at 4 also reads "5", the column where the
// step stood.
QString ColumnsText(int from, int to) {
  if (to <= from) return QStringLiteral("%1").arg(from + 1);
  if (to == from + 1) return QStringLiteral("%1").arg(from + 1);
  return QStringLiteral("%1-%2").arg(from + 1).arg(to);
}

}  // namespace

QString Visible(const QString& text, bool keepLines) { return VisibleMapped(text, keepLines, nullptr); }

QColor SpanColour(int k, const QColor& base, bool strong) {
  // The palette repeats after its six colours, so directive 6 shares the colour of directive 0. k
  // is a directive's index and must not be negative.
  const QColor colour(SpanPalette[std::size_t(k) % std::size(SpanPalette)]);
  if (strong) return colour;
  // A tint that keeps the text on it readable: lighter on a light base, darker on a dark one.
  return Blend(colour, base, base.lightnessF() > 0.5 ? 0.45 : 0.55);
}

QColor StopColour() { return QColor(Vermillion); }

// Undoes the sRGB curve on each channel before weighting it, since luminance adds up only in
// linear light. The weights sum to 1, so black gives 0 and white gives 1.
double RelativeLuminance(const QColor& colour) {
  const auto linear = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
  return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) + 0.0722 * linear(colour.blueF());
}

// The order of the arguments does not matter, as the lighter one is put on top. The 0.05 keeps the
// divisor above zero; the result runs from 1 for equal luminance to 1.05 / 0.05 = 21 for black and
// white.
double ContrastRatio(const QColor& a, const QColor& b) {
  const double la = RelativeLuminance(a), lb = RelativeLuminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor TextColourOn(const QColor& background) {
  return ContrastRatio(background, Qt::black) >= ContrastRatio(background, Qt::white) ? QColor(Qt::black)
                                                                                      : QColor(Qt::white);
}

// Adds one entry per UTF-8 byte, each holding the index of its character. An 'a', a two-byte
// letter and a four-byte emoji give 0, 1, 1, 2, 2, 2, 2 and then the length 4, as the emoji takes
// two QChars.
std::vector<int> CharacterIndexOfBytes(const QString& text) {
  std::vector<int> at;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char16_t c = text.at(i).unicode();
    int bytes = c < 0x80 ? 1 : c < 0x800 ? 2 : 3;
    // A surrogate pair is one four-byte sequence in UTF-8. All four bytes map to the high half,
    // and the extra step of i passes over the low half so that it is not counted again.
    if (QChar::isHighSurrogate(c) && i + 1 < text.size() && QChar::isLowSurrogate(text.at(i + 1).unicode())) {
      bytes = 4;
      at.insert(at.end(), std::size_t(bytes), int(i));
      ++i;
      continue;
    }
    at.insert(at.end(), std::size_t(bytes), int(i));
  }
  at.push_back(int(text.size()));
  return at;
}

ExplainPane::ExplainPane(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("ExplainPane"));
  auto* title = new QLabel(QStringLiteral("Directives"), this);
  DeFormatChoice = new QRadioButton(QStringLiteral("DeFormat"), this);
  ScanfChoice = new QRadioButton(QStringLiteral("scanf"), this);
  DeFormatChoice->setObjectName(QStringLiteral("DeFormatChoice"));
  ScanfChoice->setObjectName(QStringLiteral("ScanfChoice"));
  DeFormatChoice->setToolTip(QStringLiteral("Explain the texts as the DeFormat button runs them"));
  ScanfChoice->setToolTip(QStringLiteral("Explain the texts as the scanf button runs them"));
  engines_ = new QButtonGroup(this);
  engines_->addButton(DeFormatChoice);
  engines_->addButton(ScanfChoice);
  // Checked before the signals are connected below, so building the pane emits no EngineChanged.
  DeFormatChoice->setChecked(true);

  Rows = new QTableWidget(0, ColumnCount, this);
  Rows->setObjectName(QStringLiteral("DirectiveView"));
  Rows->setHorizontalHeaderLabels({QStringLiteral("#"), QStringLiteral("Pattern"), QStringLiteral("Stores"),
                                   QStringLiteral("Columns"), QStringLiteral("Skipped"), QStringLiteral("Read"),
                                   QStringLiteral("Stored, or why it stopped")});
  Rows->verticalHeader()->hide();
  Rows->setEditTriggers(QAbstractItemView::NoEditTriggers);
  Rows->setSelectionBehavior(QAbstractItemView::SelectRows);
  Rows->setSelectionMode(QAbstractItemView::SingleSelection);
  // Without tracking, cellEntered would come only while a mouse button is held down, and resting
  // the mouse on a row would highlight nothing.
  Rows->setMouseTracking(true);
  // The mouse moves over the viewport, not the table's frame, so the Leave event that ends a hover
  // has to be caught there.
  Rows->viewport()->installEventFilter(this);
  Rows->horizontalHeader()->setStretchLastSection(true);
  Rows->verticalHeader()->setDefaultSectionSize(Rows->fontMetrics().height() + 4);
  Rows->setToolTip(QStringLiteral("Each step of the pattern as the engine chosen above runs it, live: the columns "
                                  "of the input it read, the white space it skipped and what it stored, or why it "
                                  "stopped. Rest the mouse on a row to see its pair in the boxes."));

  Note = new QLabel(this);
  Note->setObjectName(QStringLiteral("ExplainNote"));
  Note->setWordWrap(true);
  Texts = new QTextEdit(this);
  Texts->setObjectName(QStringLiteral("ExplainTexts"));
  Texts->setReadOnly(true);
  // Room for about four lines; longer texts scroll, and the rows get the remaining height.
  Texts->setMaximumHeight(Texts->fontMetrics().height() * 4 + 12);
  Texts->setToolTip(QStringLiteral("The two texts as they run: ⇥ a tab, ↵ a line end, ␍ a carriage return, ⍽ a "
                                   "no-break space"));

  auto* header = new QHBoxLayout;
  header->setContentsMargins(0, 0, 0, 0);
  header->addWidget(title);
  header->addStretch(1);
  header->addWidget(DeFormatChoice);
  header->addWidget(ScanfChoice);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(4);
  layout->addLayout(header);
  layout->addWidget(Rows, 1);
  layout->addWidget(Note);
  layout->addWidget(Texts);

  // A switch toggles two buttons, one off and one on. Passing on only the one that goes on gives a
  // single EngineChanged for each switch.
  connect(engines_, &QButtonGroup::buttonToggled, this, [this](QAbstractButton*, bool on) {
    if (on) emit EngineChanged();
  });
  connect(Rows, &QTableWidget::cellEntered, this, [this](int row, int) {
    hovered_ = row;
    UpdateHighlight();
  });
  connect(Rows, &QTableWidget::itemSelectionChanged, this, &ExplainPane::UpdateHighlight);
}

learn::Engine ExplainPane::EngineChosen() const {
  return ScanfChoice->isChecked() ? learn::Engine::Scanf : learn::Engine::DeFormat;
}

// Goes through the radio button, so a real change emits EngineChanged just as a click does, while
// choosing the engine that is already checked emits nothing.
void ExplainPane::ChooseEngine(learn::Engine engine) {
  (engine == learn::Engine::Scanf ? ScanfChoice : DeFormatChoice)->setChecked(true);
}

// Only watches: the event is handed on to the base class, so the table still handles it. Clearing
// hovered_ lets the highlight fall back to the selected row.
bool ExplainPane::eventFilter(QObject* watched, QEvent* event) {
  if (watched == Rows->viewport() && event->type() == QEvent::Leave) {
    hovered_ = -1;
    UpdateHighlight();
  }
  return QWidget::eventFilter(watched, event);
}

// The row under the mouse wins over the selected one, and -1 goes out when there is neither.
// Selection is by single whole rows, so the first selected item is enough to tell the row.
void ExplainPane::UpdateHighlight() {
  int row = hovered_;
  if (row < 0) {
    const QList<QTableWidgetItem*> selected = Rows->selectedItems();
    if (!selected.isEmpty()) row = selected.constFirst()->row();
  }
  emit HighlightChanged(row);
}

// Rebuilds the whole pane from view on each call. view's two maps must have been made from the
// texts it carries, since the offsets in the steps are turned into characters through them.
void ExplainPane::Show(const LiveView& view, int highlight) {
  const Explanation& e = view.trial.Steps;
  const CompiledPattern& pattern = view.trial.Pattern;
  // Holds the bytes that the string_view below points into, so it has to live as long as input is
  // used.
  const QByteArray inputUtf8 = view.input.toUtf8();
  const std::string_view input(inputUtf8.constData(), std::size_t(inputUtf8.size()));
  const QColor base = Rows->palette().color(QPalette::Base);

  // Rows: one per step, up to the one that stopped and the rest not reached.
  const bool keepSelection = int(e.steps.size()) == Rows->rowCount();
  // Read before clearContents(), which also drops the selection. The row is kept only when the
  // number of steps is unchanged; otherwise the same number could stand for another step.
  const int selectedRow = keepSelection && !Rows->selectedItems().isEmpty() ? Rows->selectedItems().constFirst()->row()
                                                                            : -1;
  // Holds back repainting while the rows are torn down and refilled; it must be turned on again
  // once they are complete.
  Rows->setUpdatesEnabled(false);
  Rows->clearContents();
  Rows->setRowCount(int(e.steps.size()));
  // Row and step numbers are the same here, and StepOfRow reads this table, so it has to be
  // refilled together with the rows.
  rowSteps_.assign(e.steps.size(), -1);
  for (std::size_t s = 0; s < e.steps.size(); ++s) {
    const ExplainedStep& step = e.steps[s];
    const int row = int(s);
    rowSteps_[s] = int(s);
    const bool reached = step.outcome != StepOutcome::NotReached;
    // After a full run stopped_step equals the number of steps, so no row matches.
    const bool stopped = s == e.stopped_step;
    // Three points split the step's input: from input_from to field_from was skipped, from
    // field_from to input_to was read. In plain ASCII, 3, 5 and 8 give two skipped characters,
    // columns "6-8" and three characters read.
    const int inputFrom = CharAt(view.inputAt, step.input_from);
    const int fieldFrom = CharAt(view.inputAt, step.field_from);
    const int inputTo = CharAt(view.inputAt, step.input_to);
    // Cells start empty, and those that do not apply stay so, such as the number of a literal or
    // the columns of a step not reached.
    QString cells[ColumnCount];
    if (step.IsDirective()) {
      // step.directive is a valid index only for a directive, hence the test before it.
      const PatternDirective& d = pattern.directives()[std::size_t(step.directive)];
      cells[Number] = QString::number(d.number);
      cells[Stores] = d.stores == StoredType::None ? QStringLiteral("nothing") : FromUtf8(StoredTypeName(d.stores));
    } else {
      cells[Stores] = QStringLiteral("literal");
    }
    cells[Pattern] = Visible(DirectiveText(view, step));
    if (reached) {
      cells[Columns] = ColumnsText(fieldFrom, inputTo);
      if (fieldFrom > inputFrom)
        cells[Skipped] =
            QStringLiteral("%1 %2")
                .arg(fieldFrom - inputFrom)
                .arg(
                    Visible(view.input.mid(inputFrom, fieldFrom - inputFrom)).replace(QLatin1Char(' '), QChar(0x2423)));
      if (inputTo > fieldFrom)
        cells[Read] = QLatin1Char('"') + Visible(view.input.mid(fieldFrom, inputTo - fieldFrom)) + QLatin1Char('"');
    }
    // The stop is tested first, so the row that ended the run shows the reason rather than what it
    // may have read.
    if (stopped) {
      cells[Outcome] = QStringLiteral("stopped: ") + FromUtf8(DescribeOutcome(pattern, input, e, step));
    } else if (!reached) {
      cells[Outcome] = QStringLiteral("not reached");
    } else if (step.stored) {
      const std::string text = StoredValueText(step.value);
      // Text values get quotes, which make blanks at either end and an empty value visible; other
      // values are shown bare.
      const bool isText = step.value.type == StoredType::Chars || step.value.type == StoredType::Text ||
                          step.value.type == StoredType::ShortString || step.value.type == StoredType::AnsiString;
      cells[Outcome] = QStringLiteral("stored ") +
                       (isText ? QLatin1Char('"') + Visible(FromUtf8(text)) + QLatin1Char('"') : FromUtf8(text));
    } else {
      cells[Outcome] = step.IsDirective() ? QStringLiteral("read, stores nothing") : QStringLiteral("matched");
    }
    for (int c = 0; c < ColumnCount; ++c) {
      // setItem hands the item to the table, which deletes it when the contents are cleared.
      auto* item = new QTableWidgetItem(cells[c]);
      if (!reached) item->setForeground(Rows->palette().color(QPalette::Disabled, QPalette::Text));
      Rows->setItem(row, c, item);
    }
    // Has to follow the loop above, which creates the items coloured here.
    if (step.IsDirective()) {
      // The directive that stopped the run wears the stop colour, as in the pattern box.
      const QColor colour = stopped ? StopColour() : SpanColour(step.directive, base, row == highlight);
      Rows->item(row, Number)->setBackground(colour);
      Rows->item(row, Number)->setForeground(TextColourOn(colour));
    }
    if (stopped) {
      // The stop colour is used here as text on the table's own background, so it is darkened on a
      // light base and lightened on a dark one.
      Rows->item(row, Outcome)
          ->setForeground(TextColourOn(base) == QColor(Qt::black) ? StopColour().darker(115)
                                                                  : StopColour().lighter(130));
    }
  }
  Rows->resizeColumnsToContents();
  Rows->horizontalHeader()->setStretchLastSection(true);
  if (selectedRow >= 0 && selectedRow < Rows->rowCount()) {
    // Restoring the selection would otherwise emit itemSelectionChanged and, through
    // UpdateHighlight, another HighlightChanged in the middle of this call.
    QSignalBlocker quiet(Rows);
    Rows->selectRow(selectedRow);
  }
  Rows->setUpdatesEnabled(true);

  // The note: the pattern's issue, a refused trial, the run's end, and the
  // type the report reads back when the first store is of another.
  QStringList note;
  // A refused pattern gets this sentence alone out of the first two, and the block on the run's
  // end below is skipped for it as well.
  if (view.trial.Refused) {
    note << QStringLiteral("The workbench does not run this pattern: it stores a long string and another value in "
                           "the one result buffer.");
  } else if (pattern.issue().what != PatternIssueKind::None) {
    note << QStringLiteral("The pattern cannot run to its end: ") + FromUtf8(DescribePatternIssue(pattern)) +
                QLatin1Char('.');
  }
  if (!view.trial.Refused) {
    // A stop that is neither an exception nor the end of the pattern adds nothing here; its row
    // already gives the reason.
    if (e.raised)
      note << QStringLiteral("An %1 was raised: %2.").arg(FromUtf8(e.exception_class), FromUtf8(e.exception_message));
    else if (e.stopped_step == e.steps.size())
      note << QStringLiteral("The whole pattern was carried out; %1 of %2 characters read.")
                  .arg(CharAt(view.inputAt, e.stop.input_stop))
                  .arg(view.input.size());
  }
  const StoredType chosen = learn::StoredTypeOfChoice(view.chosenType);
  // A negative FirstStoring means that no directive stores anything, so there is no type to
  // compare with the chosen one.
  if (view.trial.FirstStoring >= 0 && view.trial.FirstStored != chosen) {
    const PatternDirective& d = pattern.directives()[std::size_t(view.trial.FirstStoring)];
    const QString text =
        view.pattern.mid(CharAt(view.patternAt, d.offset),
                         CharAt(view.patternAt, d.offset + d.length) - CharAt(view.patternAt, d.offset));
    // The last three values go in with one arg() call, which replaces their places in a single
    // pass. The pattern's text can itself hold a percent sign and a digit, and with separate calls
    // such a "%3" would be filled in as a placeholder.
    note << QStringLiteral("Directive %1 \"%2\" stores %3; the report reads the buffer as %4.")
                .arg(d.number)
                .arg(Visible(text), FromUtf8(StoredTypeName(view.trial.FirstStored)),
                     QString::fromLatin1(learn::TypeNames[std::size_t(std::clamp(view.chosenType, 0, 17))]));
  }
  Note->setText(note.join(QLatin1Char(' ')));

  // Both texts as they run, coloured as the boxes are.
  Texts->clear();
  QTextCursor cursor(Texts->document());
  // Writes a label and one text, then colours the text with the same ranges the boxes use. The
  // text is inserted unformatted first, because the ranges can be laid on only once the characters
  // are in the document.
  const auto writeText = [&](const QString& label, const QString& text, bool patternBox) {
    QTextCharFormat plain;
    plain.setFontWeight(QFont::Bold);
    cursor.insertText(label, plain);
    std::vector<int> at;
    const QString shown = VisibleMapped(text, true, &at);
    // Taken after the label, so that positions in the shown text can be added to it.
    const int start = cursor.position();
    cursor.insertText(shown, QTextCharFormat());
    for (const QTextLayout::FormatRange& range : BoxFormats(view, patternBox, base, highlight)) {
      // The ranges count characters of the original text, while the shown one may be longer. For a
      // line feed followed by "ab", the range at 1 of length 2 becomes 2 to 4, past the arrow and
      // its line break.
      const int from = at[std::size_t(std::clamp(range.start, 0, int(text.size())))];
      const int to = at[std::size_t(std::clamp(range.start + range.length, 0, int(text.size())))];
      // A cursor of its own for the selection, so that the writing cursor stays at the end of what
      // was inserted.
      QTextCursor span(Texts->document());
      span.setPosition(start + from);
      span.setPosition(start + to, QTextCursor::KeepAnchor);
      span.mergeCharFormat(range.format);
    }
    const int stop = StopIndex(view, patternBox);
    // A stop at the end of the text has no character to tint, and BoxFormats leaves it out, so a
    // mark is added after the text instead. This includes a run that used up the whole text.
    if (stop >= 0 && stop >= int(text.size())) {
      QTextCharFormat mark;
      mark.setForeground(StopColour());
      cursor.movePosition(QTextCursor::End);
      cursor.insertText(QStringLiteral("▲"), mark);
    }
  };
  writeText(QStringLiteral("Pattern: "), view.pattern, true);
  cursor.insertText(QStringLiteral("\n"), QTextCharFormat());
  writeText(QStringLiteral("Input: "), view.input, false);
}

QList<QTextLayout::FormatRange> BoxFormats(const LiveView& view, bool patternBox, const QColor& base,
                                           int highlightStep) {
  QList<QTextLayout::FormatRange> formats;
  const Explanation& e = view.trial.Steps;
  const std::vector<int>& at = patternBox ? view.patternAt : view.inputAt;
  // Empty ranges are dropped here, so callers need not test for a step that skipped or read
  // nothing.
  const auto add = [&](int from, int to, const QTextCharFormat& format) {
    if (to > from) formats.append(QTextLayout::FormatRange{from, to - from, format});
  };
  for (std::size_t s = 0; s < e.steps.size(); ++s) {
    const ExplainedStep& step = e.steps[s];
    if (!step.IsDirective()) continue;
    const bool strong = int(s) == highlightStep;
    // The colour follows the directive's index, not the step's, and is the same in both boxes,
    // which is what pairs a directive with its input.
    const QColor colour = SpanColour(step.directive, base, strong);
    QTextCharFormat span;
    span.setBackground(colour);
    span.setForeground(TextColourOn(colour));
    if (patternBox) {
      // The pattern box colours every directive, reached or not, while the input box colours only
      // those carried out.
      add(CharAt(at, step.pattern_offset), CharAt(at, step.pattern_offset + step.pattern_length), span);
    } else if (step.outcome == StepOutcome::CarriedOut) {
      // The white space it skipped, in a faint tint of its colour.
      QTextCharFormat skipped;
      // A share of 0.2 is weaker than the 0.45 or 0.55 of a normal span, so skipped blanks stand
      // back from what was read. It starts from the strong colour, so highlighting does not change
      // it.
      skipped.setBackground(Blend(SpanColour(step.directive, base, true), base, 0.2));
      add(CharAt(at, step.input_from), CharAt(at, step.field_from), skipped);
      add(CharAt(at, step.field_from), CharAt(at, step.input_to), span);
    }
  }
  // The stop: the character there (the directive, in the pattern), tinted in the stop colour.
  const int stop = StopIndex(view, patternBox);
  const QString& text = patternBox ? view.pattern : view.input;
  // StopIndex also gives a position for a run that reached its end; the test on stopped_step keeps
  // that from being marked as a stop and guards the index into steps below.
  if (stop >= 0 && stop < int(text.size()) && e.stopped_step < e.steps.size()) {
    int end = stop + 1;
    const ExplainedStep& step = e.steps[e.stopped_step];
    // In the pattern the whole rest of the directive is marked; a literal, and the input box, get
    // a single character.
    if (patternBox && step.IsDirective()) end = CharAt(at, step.pattern_offset + step.pattern_length);
    QTextCharFormat mark;
    // In full, to stand apart from the tints of the spans.
    mark.setBackground(StopColour());
    mark.setForeground(TextColourOn(StopColour()));
    // Split whatever covers the stop around it.
    QList<QTextLayout::FormatRange> split;
    for (const QTextLayout::FormatRange& r : formats) {
      // Ranges clear of the mark pass unchanged, and one that covers it is cut in two. With the
      // mark at 4 to 5, a span from 2 to 8 leaves 2 to 4 and 5 to 8, so no range overlaps the mark
      // and its colour does not depend on drawing order.
      if (r.start + r.length <= stop || r.start >= end) {
        split.append(r);
        continue;
      }
      if (r.start < stop) split.append(QTextLayout::FormatRange{r.start, stop - r.start, r.format});
      if (r.start + r.length > end) split.append(QTextLayout::FormatRange{end, r.start + r.length - end, r.format});
    }
    split.append(QTextLayout::FormatRange{stop, end - stop, mark});
    formats = split;
  }
  return formats;
}

int StopIndex(const LiveView& view, bool patternBox) {
  const Explanation& e = view.trial.Steps;
  if (view.trial.Refused) return -1;
  const std::vector<int>& at = patternBox ? view.patternAt : view.inputAt;
  const ExplainedStep* step = e.Stopped();
  // Nothing stopped the run: the position is the end of the pattern, or the point in the input
  // where reading ended.
  if (step == nullptr) return CharAt(at, patternBox ? view.trial.Pattern.text().size() : e.stop.input_stop);
  if (patternBox) {
    // An issue in the pattern has its own column, which may lie inside the step. Other stops stand
    // at the start of a directive, or within a literal at the character where matching ended.
    if (step->outcome == StepOutcome::PatternIssue) return CharAt(at, PatternIssueColumn(view.trial.Pattern));
    return CharAt(at, step->IsDirective() ? step->pattern_offset : step->pattern_stop);
  }
  // After an exception the mark goes to the start of the field that caused it; for other stops it
  // goes to where the step's reading ended.
  return CharAt(at, step->outcome == StepOutcome::Raised ? step->field_from : step->input_to);
}

}  // namespace brindle::workbench
