// Brindle - the workbench's window: controls, their settings and the five event handlers
#include "main_form.h"

#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <memory>

#include "brindle/brindle.h"
#include "brindle/learn.h"
#include "report_file.h"

namespace brindle::workbench {

namespace {

// Items of one fixed height; the type list's are drawn as their text,
// 2 pixels from the left edge.
class FixedHeightDelegate : public QStyledItemDelegate {
 public:
  FixedHeightDelegate(int height, int textIndent, QObject* parent)
      : QStyledItemDelegate(parent), height_(height), textIndent_(textIndent) {}

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    return {QStyledItemDelegate::sizeHint(option, index).width(), height_};
  }

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    if (textIndent_ < 0) {
      QStyledItemDelegate::paint(painter, option, index);
      return;
    }
    const bool selected = option.state & QStyle::State_Selected;
    const QPalette::ColorGroup group = option.state & QStyle::State_Active ? QPalette::Active : QPalette::Inactive;
    if (selected) painter->fillRect(option.rect, option.palette.brush(group, QPalette::Highlight));
    painter->save();
    painter->setPen(option.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
    painter->setFont(option.font);
    painter->drawText(option.rect.adjusted(textIndent_, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                      index.data(Qt::DisplayRole).toString());
    painter->restore();
  }

 private:
  int height_;
  int textIndent_;
};

// Where the named fonts are missing, prefer the metric-compatible or narrow
// sans faces over the wide default.
void AddFontSubstitutes() {
  QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"),
                             {QStringLiteral("Liberation Sans"), QStringLiteral("Arimo"), QStringLiteral("Nimbus Sans"),
                              QStringLiteral("Arial"), QStringLiteral("Helvetica")});
  QFont::insertSubstitutions(QStringLiteral("Courier New"),
                             {QStringLiteral("Liberation Mono"), QStringLiteral("Cousine"),
                              QStringLiteral("Nimbus Mono PS"), QStringLiteral("DejaVu Sans Mono")});
}

QFont PixelFont(const char* family, int pixels) {
  QFont font(QString::fromLatin1(family));
  font.setPixelSize(pixels);
  return font;
}

// The report pane's font must be fixed-pitch so that the carets stand under
// their characters; where Courier New is missing, take the system's fixed font.
QFont ReportFont() {
  QFont font = PixelFont("Courier New", 11);
  font.setStyleHint(QFont::Monospace);
  font.setFixedPitch(true);
  if (!QFontInfo(font).fixedPitch()) {
    font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(11);
  }
  return font;
}

// The save dialog refuses a file in a folder that does not exist, as the
// system's save dialog does, instead of leaving that to the file's creation.
class SaveDialog : public QFileDialog {
 public:
  SaveDialog(QWidget* parent, const QString& caption) : QFileDialog(parent, caption) {}

  void accept() override {
    const QStringList files = selectedFiles();
    if (!files.isEmpty()) {
      const QFileInfo chosen(files.constFirst());
      if (!chosen.isDir() && !chosen.absoluteDir().exists()) {
        QMessageBox::warning(
            this, windowTitle(),
            QStringLiteral("The folder %1 does not exist.").arg(QDir::toNativeSeparators(chosen.absolutePath())));
        return;
      }
    }
    QFileDialog::accept();
  }
};

QString ShowSaveDialog(QFileDialog& dialog) {
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().constFirst();
}

AnsiString ToAnsi(const QString& text) {
  const QByteArray bytes = text.toUtf8();
  return AnsiString(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

QString FromAnsi(const AnsiString& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// Inserts the box's text as the first item of its history when it differs
// from the first item (an empty list has an empty first item). Nothing is
// removed or moved, and the box's own text stays as it is.
void UpdateHistory(QComboBox& box) {
  const QString text = box.currentText();
  const QString first = box.count() > 0 ? box.itemText(0) : QString();
  if (text == first) return;
  box.insertItem(0, text);
  if (box.currentText() != text) box.setEditText(text);
}

// The platform's standard key for an action, or the usual one where the
// platform has none (some keyboard schemes bind no Quit key).
QKeySequence StandardKey(QKeySequence::StandardKey key, QKeyCombination usual) {
  const QList<QKeySequence> bindings = QKeySequence::keyBindings(key);
  return bindings.isEmpty() ? QKeySequence(usual) : bindings.constFirst();
}

QString WithShortcut(const QString& tip, const QPushButton& button) {
  return QStringLiteral("%1 (%2)").arg(tip, button.shortcut().toString(QKeySequence::NativeText));
}

// Where a frame goes so that all of it lies inside available: its own place
// when it fits, else moved the least way inside (to the area's top or left
// edge when the frame is larger than the area).
QPoint PlaceInside(const QRect& frame, const QRect& available) {
  const int x = std::max(available.left(), std::min(frame.left(), available.right() + 1 - frame.width()));
  const int y = std::max(available.top(), std::min(frame.top(), available.bottom() + 1 - frame.height()));
  return {x, y};
}

// The report pane is fixed-pitch, but its font gives a wide character (or
// one it borrows from another font) an advance of its own. Space each
// character of the block out, or in, to the columns the report's caret lines
// count for it, so that a caret stands under the character it points at.
void FitCharactersToColumns(QPlainTextEdit& pane, const QTextBlock& block) {
  const QString text = block.text();
  if (std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80; })) return;
  const QFontMetricsF metrics(pane.font());
  const qreal column = metrics.horizontalAdvance(QLatin1Char(' '));
  QTextBoundaryFinder clusters(QTextBoundaryFinder::Grapheme, text);
  QTextCursor cursor(block);
  qsizetype start = 0;
  for (qsizetype end = clusters.toNextBoundary(); end > start; start = end, end = clusters.toNextBoundary()) {
    const QString cluster = text.mid(start, end - start);
    if (cluster.size() == 1 && cluster.front().unicode() < 0x80) continue;
    const QByteArray bytes = cluster.toUtf8();
    const qreal wanted = learn::DisplayColumns(std::string_view(bytes.constData(), std::size_t(bytes.size()))) * column;
    const qreal spacing = wanted - metrics.horizontalAdvance(cluster);
    if (std::abs(spacing) < 0.01) continue;
    cursor.setPosition(block.position() + int(start));
    cursor.setPosition(block.position() + int(end), QTextCursor::KeepAnchor);
    QTextCharFormat format;
    format.setFontLetterSpacingType(QFont::AbsoluteSpacing);
    format.setFontLetterSpacing(spacing);
    cursor.mergeCharFormat(format);
  }
}

// A mark under a box: a caret where scanning stopped and, for a pattern that
// cannot run, its issue after it. It takes no clicks.
class BoxMark : public QWidget {
 public:
  explicit BoxMark(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }

  void Set(int x, const QColor& colour, const QString& message) {
    x_ = x;
    colour_ = colour;
    message_ = message;
    setToolTip(message);
    update();
  }
  int X() const { return x_; }
  const QString& Message() const { return message_; }

 protected:
  void paintEvent(QPaintEvent*) override {
    if (x_ < 0) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour_);
    const QPointF caret[] = {QPointF(x_, 0), QPointF(x_ - 4, 6), QPointF(x_ + 4, 6)};
    painter.drawPolygon(caret, 3);
    if (message_.isEmpty()) return;
    const QFontMetrics metrics(font());
    const int left = std::clamp(x_ - 4, 0, std::max(0, width() - 40));
    const QRect box(left, 6, width() - left, metrics.height() + 2);
    painter.fillRect(box, palette().color(QPalette::ToolTipBase));
    painter.setPen(colour_);
    painter.drawRect(box.adjusted(0, 0, -1, -1));
    painter.setPen(palette().color(QPalette::ToolTipText));
    painter.drawText(box.adjusted(3, 0, -3, 0), Qt::AlignLeft | Qt::AlignVCenter,
                     metrics.elidedText(message_, Qt::ElideRight, box.width() - 6));
  }

 private:
  int x_ = -1;
  QColor colour_;
  QString message_;
};

// The x of the place before character index in a line edit's text, in its
// own coordinates: the line edit says where its cursor stands, and the
// text's advances from there give every other place. Control characters
// show as blanks there.
int TextX(const QLineEdit& edit, int index) {
  QString shown = edit.text();
  for (QChar& c : shown)
    if (c.unicode() < 0x20) c = QLatin1Char(' ');
  const QFontMetricsF metrics(edit.font());
  const QRect cursorRect = edit.inputMethodQuery(Qt::ImCursorRectangle).toRect();
  const int cursor = edit.cursorPosition();
  // The rectangle reaches 5 pixels to the left of the cursor.
  return cursorRect.left() + 5 +
         int(std::lround(metrics.horizontalAdvance(shown.left(index)) - metrics.horizontalAdvance(shown.left(cursor))));
}

// Lays formats over a line edit's text as an input method does, the way Qt
// lets a line edit show more than one format; the text is not changed.
void LayFormats(QLineEdit& edit, const QList<QTextLayout::FormatRange>& formats) {
  QList<QInputMethodEvent::Attribute> attributes;
  const int cursor = edit.cursorPosition();
  for (const QTextLayout::FormatRange& range : formats)
    attributes.append(
        QInputMethodEvent::Attribute(QInputMethodEvent::TextFormat, range.start - cursor, range.length, range.format));
  QInputMethodEvent event(QString(), attributes);
  QCoreApplication::sendEvent(&edit, &event);
}

}  // namespace

TForm2::TForm2(QWidget* parent)
    : QWidget(parent),
      OutMemo(nullptr),
      Label5(nullptr),
      DeFormatBtn(nullptr),
      scanfBtn(nullptr),
      ExitBtn(nullptr),
      SaveBtn(nullptr),
      SaveDlg(nullptr),
      Label1(nullptr),
      Label3(nullptr),
      Label4(nullptr),
      FormatBox(nullptr),
      TypeBox(nullptr),
      InputBox(nullptr),
      SuggestBtn(nullptr),
      SuggestInputBtn(nullptr),
      DirectivePane(nullptr),
      PatternMark(nullptr),
      InputMark(nullptr),
      ChooseSaveFile(ShowSaveDialog),
      ReportError([this](const QString& message) { QMessageBox::critical(this, windowTitle(), message); }) {
  // The controls are made in tab order (0-8: TypeBox, FormatBox, InputBox,
  // OutMemo, ExitBtn, SaveBtn, DeFormatBtn, scanfBtn, SuggestBtn), since the
  // focus chain follows creation; the labels and the dialog take no focus.
  TypeBox = new QListWidget(this);
  FormatBox = new QComboBox(this);
  FormatBox->setEditable(true);
  InputBox = new QComboBox(this);
  InputBox->setEditable(true);
  OutMemo = new QPlainTextEdit(this);
  ExitBtn = new QPushButton(QStringLiteral("Exit"), this);
  SaveBtn = new QPushButton(QStringLiteral("Save report"), this);
  DeFormatBtn = new QPushButton(QStringLiteral("DeFormat"), this);
  scanfBtn = new QPushButton(QStringLiteral("scanf"), this);
  SuggestBtn = new QPushButton(QStringLiteral("Suggest"), this);
  SuggestInputBtn = new QPushButton(QStringLiteral("Suggest from input"), this);
  Label3 = new QLabel(QStringLiteral("Choose type"), this);
  Label4 = new QLabel(QStringLiteral("Format string"), this);
  Label1 = new QLabel(QStringLiteral("Input string"), this);
  Label5 = new QLabel(QStringLiteral("Output report"), this);
  SaveDlg = new SaveDialog(this, QStringLiteral("Save report"));
  DirectivePane = new ExplainPane(this);
  PatternMark = new BoxMark(this);
  InputMark = new BoxMark(this);
  PatternMark->setObjectName(QStringLiteral("PatternMark"));
  InputMark->setObjectName(QStringLiteral("InputMark"));

  // The window. Sizes are client-area pixels at 96 pixels per inch.
  AddFontSubstitutes();
  setObjectName(QStringLiteral("Form2"));
  setWindowTitle(QStringLiteral("DeFormat & Brindle"));
  setFont(PixelFont("MS Sans Serif", 11));
  move(DesignedPlace);
  resize(DesignedSize);
  setMinimumSize(DesignedSize);

  const QFont controlFont = PixelFont("MS Sans Serif", 13);
  const auto place = [&](QWidget* control, const char* name, int left, int top, int width, int height) {
    control->setObjectName(QString::fromLatin1(name));
    control->setGeometry(left, top, width, height);
    control->setFont(controlFont);
  };
  QPalette black = palette();
  black.setColor(QPalette::WindowText, Qt::black);
  black.setColor(QPalette::Text, Qt::black);
  black.setColor(QPalette::ButtonText, Qt::black);

  place(Label3, "Label3", 8, 8, 76, 16);
  place(TypeBox, "TypeBox", 8, 24, 169, 25);
  place(Label4, "Label4", 8, 56, 77, 16);
  place(FormatBox, "FormatBox", 8, 72, 201, 24);
  place(SuggestBtn, "SuggestBtn", 216, 72, 65, 25);
  // Under Suggest, in the room above the input box; out of the tab order laid out for the nine controls.
  place(SuggestInputBtn, "SuggestInputBtn", 150, 99, 131, 20);
  SuggestInputBtn->setFocusPolicy(Qt::ClickFocus);
  place(Label1, "Label1", 8, 104, 63, 16);
  place(InputBox, "InputBox", 8, 120, 273, 24);
  place(Label5, "Label5", 8, 152, 76, 16);
  place(OutMemo, "OutMemo", 8, 168, 385, 121);
  place(DeFormatBtn, "DeFormatBtn", 296, 8, 105, 25);
  place(scanfBtn, "scanfBtn", 296, 40, 105, 25);
  place(SaveBtn, "SaveBtn", 296, 88, 105, 25);
  place(ExitBtn, "ExitBtn", 296, 120, 105, 25);
  for (QWidget* control :
       {static_cast<QWidget*>(Label3), static_cast<QWidget*>(Label4), static_cast<QWidget*>(Label1),
        static_cast<QWidget*>(Label5), static_cast<QWidget*>(TypeBox), static_cast<QWidget*>(FormatBox),
        static_cast<QWidget*>(InputBox), static_cast<QWidget*>(OutMemo), static_cast<QWidget*>(DeFormatBtn),
        static_cast<QWidget*>(scanfBtn), static_cast<QWidget*>(SaveBtn), static_cast<QWidget*>(ExitBtn),
        static_cast<QWidget*>(SuggestInputBtn)})
    control->setPalette(black);
  OutMemo->setFont(ReportFont());
  // A tab in an echo line takes one column, as the caret line counts it.
  OutMemo->setTabStopDistance(QFontMetricsF(OutMemo->font()).horizontalAdvance(QLatin1Char(' ')));
  // The label widths fit the captions in the named font; a substitute may be
  // wider, so let a label grow to its caption rather than cut it.
  for (QLabel* label : {Label3, Label4, Label1, Label5})
    label->resize(std::max(label->width(), label->sizeHint().width()), label->height());

  // A larger window gives the report pane its extra width and height; the
  // boxes widen with it and the buttons keep their column at the right.
  anchors = {{FormatBox, FormatBox->geometry(), Follow::Widens},
             {SuggestBtn, SuggestBtn->geometry(), Follow::MovesRight},
             {SuggestInputBtn, SuggestInputBtn->geometry(), Follow::MovesRight},
             {InputBox, InputBox->geometry(), Follow::Widens},
             {OutMemo, OutMemo->geometry(), Follow::Grows},
             {DirectivePane, QRect(401, 152, 0, 137), Follow::TakesExtraWidth},
             {DeFormatBtn, DeFormatBtn->geometry(), Follow::MovesRight},
             {scanfBtn, scanfBtn->geometry(), Follow::MovesRight},
             {SaveBtn, SaveBtn->geometry(), Follow::MovesRight},
             {ExitBtn, ExitBtn->geometry(), Follow::MovesRight}};

  // The type list: 20-pixel items in a 25-pixel box, scrolled one item at a
  // time, so exactly one type name shows and the row at the top is the choice.
  TypeBox->setItemDelegate(new FixedHeightDelegate(20, 2, TypeBox));
  TypeBox->setUniformItemSizes(true);
  TypeBox->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
  TypeBox->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  TypeBox->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  TypeBox->addItem(QString());  // the design's single empty item; FormCreate replaces it

  // The two history boxes: editable, histories managed by Doit alone.
  for (QComboBox* box : {FormatBox, InputBox}) {
    box->setInsertPolicy(QComboBox::NoInsert);
    box->setDuplicatesEnabled(true);
    // No completer: Qt's default one fills in the rest of an earlier item as
    // the user types, and without regard to case; leaving the box then makes
    // the combo box swap the text for the first item that matches it under
    // the completer's rule (a pop-up completer would instead take the next
    // click to close itself). Without one that look-up is exact, so a trial
    // runs what was typed; earlier texts are a pick from the drop-down list.
    box->setCompleter(nullptr);
    box->view()->setItemDelegate(new FixedHeightDelegate(16, -1, box));
  }
  FormatBox->setMaxVisibleItems(16);
  FormatBox->installEventFilter(this);
  // The input box's tooltip shows the currency layouts of the moment.
  InputBox->installEventFilter(this);
  Label1->installEventFilter(this);

  OutMemo->setReadOnly(true);
  OutMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
  OutMemo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  OutMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  OutMemo->setFocusPolicy(Qt::StrongFocus);

  SaveDlg->setAcceptMode(QFileDialog::AcceptSave);
  SaveDlg->setFileMode(QFileDialog::AnyFile);
  SaveDlg->setNameFilters({QStringLiteral("Text files (*.txt)"), QStringLiteral("All files (*.*)")});
  SaveDlg->selectNameFilter(QStringLiteral("Text files (*.txt)"));
  SaveDlg->setDefaultSuffix(QStringLiteral("txt"));
  SaveDlg->setOption(QFileDialog::DontConfirmOverwrite, false);
  SaveDlg->setOption(QFileDialog::ReadOnly, false);

  for (QPushButton* button : {DeFormatBtn, scanfBtn, SaveBtn, ExitBtn, SuggestBtn, SuggestInputBtn})
    button->setAutoDefault(false);

  // Keys: the platform's Save and Quit, and a function key for each engine.
  DeFormatBtn->setShortcut(QKeySequence(Qt::Key_F5));
  scanfBtn->setShortcut(QKeySequence(Qt::Key_F6));
  SaveBtn->setShortcut(StandardKey(QKeySequence::Save, Qt::CTRL | Qt::Key_S));
  ExitBtn->setShortcut(StandardKey(QKeySequence::Quit, Qt::CTRL | Qt::Key_Q));
  SuggestInputBtn->setShortcut(QKeySequence(Qt::Key_F7));

  // Tooltips; a label shows the one of the control it names.
  TypeBox->setToolTip(QStringLiteral("The type the stored bytes are read back as. Scroll the list: the name shown is "
                                     "the choice. The engine stores what the pattern says, whatever is chosen."));
  FormatBox->setToolTip(QStringLiteral("The pattern: C scanf directives for scanf, Format directives for DeFormat. "
                                       "The list holds the patterns of earlier trials."));
  SuggestBtn->setToolTip(QStringLiteral("Puts a pattern for the chosen type into the pattern box, in place of its "
                                        "selection or at the caret."));
  SuggestInputBtn->setToolTip(WithShortcut(QStringLiteral("Puts a scanf pattern for every field of the input into the "
                                                          "pattern box, and says in the report what each directive "
                                                          "will read"),
                                           *SuggestInputBtn));
  InputBox->setToolTip(InputToolTip());
  OutMemo->setToolTip(QStringLiteral("The report of every trial. Under the input and the pattern, a caret ^ marks "
                                     "where scanning stopped: under the first character not read, or under the "
                                     "closing quote when all of it was read."));
  DeFormatBtn->setToolTip(WithShortcut(QStringLiteral("Runs a trial with DeFormat: Format directives, the locale's "
                                                      "separators and currency layouts"),
                                       *DeFormatBtn));
  scanfBtn->setToolTip(WithShortcut(QStringLiteral("Runs a trial with sscanf: C scanf directives"), *scanfBtn));
  SaveBtn->setToolTip(WithShortcut(QStringLiteral("Writes the whole report to a text file"), *SaveBtn));
  ExitBtn->setToolTip(WithShortcut(QStringLiteral("Closes the window; the report is not saved"), *ExitBtn));
  Label3->setToolTip(TypeBox->toolTip());
  Label4->setToolTip(FormatBox->toolTip());
  Label1->setToolTip(InputBox->toolTip());
  Label5->setToolTip(OutMemo->toolTip());

  TypeBox->setFocus(Qt::OtherFocusReason);

  connect(DeFormatBtn, &QPushButton::clicked, this, &TForm2::Doit);
  connect(scanfBtn, &QPushButton::clicked, this, &TForm2::Doit);
  connect(SuggestBtn, &QPushButton::clicked, this, &TForm2::SuggestBtnClick);
  connect(SuggestInputBtn, &QPushButton::clicked, this, &TForm2::SuggestInputBtnClick);
  connect(SaveBtn, &QPushButton::clicked, this, &TForm2::SaveBtnClick);
  connect(ExitBtn, &QPushButton::clicked, this, &TForm2::PrAbort);

  // The live view follows both boxes, the engine chosen for it and the type
  // chosen, shortly after the last change, so that typing never waits on it.
  liveTimer = new QTimer(this);
  liveTimer->setSingleShot(true);
  liveTimer->setInterval(30);
  connect(liveTimer, &QTimer::timeout, this, [this] { Guarded([this] { UpdateLiveView(); }); });
  for (QComboBox* box : {FormatBox, InputBox}) {
    connect(box, &QComboBox::editTextChanged, liveTimer, qOverload<>(&QTimer::start));
    box->lineEdit()->installEventFilter(this);
    // The marks follow the text when the line edit scrolls it.
    connect(box->lineEdit(), &QLineEdit::cursorPositionChanged, this, [this] { PlaceMarks(); });
  }
  connect(DirectivePane, &ExplainPane::EngineChanged, liveTimer, qOverload<>(&QTimer::start));
  connect(TypeBox->verticalScrollBar(), &QScrollBar::valueChanged, liveTimer, qOverload<>(&QTimer::start));
  connect(DirectivePane, &ExplainPane::HighlightChanged, this, [this](int row) {
    if (row == highlightRow) return;
    highlightRow = row;
    ShowSpans();
    DirectivePane->Show(live, highlightRow);
  });

  FormCreate();
  PlaceOnScreen();
  UpdateLiveView();
}

TForm2::~TForm2() = default;

QString TForm2::InputToolTip() {
  Currency positive = 12345600;  // 1,234.56 in ten-thousandths
  Currency negative = -positive;
  const AnsiString shownPositive = Format("%m", {TVarRec::FromCurrency(&positive)});
  const AnsiString shownNegative = Format("%m", {TVarRec::FromCurrency(&negative)});
  return QStringLiteral("The text the trial scans. The list holds the inputs of earlier trials.\n"
                        "A currency amount (DeFormat's %M) is read in the layouts now in effect, as the "
                        "report shows Currency values: %1, and negative %2.")
      .arg(FromAnsi(shownPositive), FromAnsi(shownNegative));
}

void TForm2::PlaceOnScreen() {
  // Until the window system has framed the window, count on a frame of 4
  // pixels with a 23-pixel title bar, the one its outer size is laid out for.
  QSize frame = frameGeometry().size();
  if (frame == size()) frame += QSize(8, 27);
  QScreen* target = QGuiApplication::screenAt(DesignedPlace);
  if (target == nullptr) target = screen();
  if (target == nullptr) return;
  move(PlaceInside(QRect(DesignedPlace, frame), target->availableGeometry()));
}

void TForm2::showEvent(QShowEvent* event) {
  // The first show knows the real frame on most platforms: place by it.
  if (!placedOnShow) {
    placedOnShow = true;
    PlaceOnScreen();
  }
  QWidget::showEvent(event);
}

void TForm2::resizeEvent(QResizeEvent* event) {
  const int wider = std::max(0, width() - DesignedSize.width());
  const int taller = std::max(0, height() - DesignedSize.height());
  // From PaneFromExtraWidth on, the width beyond the report's first
  // ReportRoomFirst pixels goes to the directive view beside the report.
  const bool paneShown = wider >= PaneFromExtraWidth;
  const int reportWider = paneShown ? ReportRoomFirst : wider;
  for (const Anchor& anchor : anchors) {
    QRect place = anchor.designed;
    switch (anchor.follow) {
      case Follow::Widens: place.setWidth(place.width() + wider); break;
      case Follow::MovesRight: place.translate(wider, 0); break;
      case Follow::Grows: place.setSize(place.size() + QSize(reportWider, taller)); break;
      case Follow::TakesExtraWidth:
        place.translate(reportWider, 0);
        place.setSize(QSize(paneShown ? wider - reportWider - 4 : 0, place.height() + taller));
        break;
    }
    anchor.control->setGeometry(place);
    if (anchor.follow == Follow::TakesExtraWidth) anchor.control->setVisible(paneShown);
  }
  PlaceMarks();
  QWidget::resizeEvent(event);
}

void TForm2::AppendReportLine(const QString& line) {
  OutMemo->appendPlainText(line);
  FitCharactersToColumns(*OutMemo, OutMemo->document()->lastBlock());
}

int TForm2::TopIndex() const { return TypeBox->verticalScrollBar()->value(); }

void TForm2::SetTopIndex(int index) { TypeBox->verticalScrollBar()->setValue(index); }

void TForm2::Guarded(const std::function<void()>& handler) {
  try {
    handler();
  } catch (const Exception& e) {
    ReportError(FromAnsi(e.Message()));
  }
}

void TForm2::Doit() {
  const QObject* from = sender();
  Guarded([this, from] { RunDoit(from); });
}

void TForm2::RunDoit(const QObject* from) {
  ++TrialCount;
  InputText = ToAnsi(InputBox->currentText());
  PatternText = ToAnsi(FormatBox->currentText());
  UpdateHistory(*InputBox);
  UpdateHistory(*FormatBox);
  const learn::Engine engine = from == scanfBtn ? learn::Engine::Scanf : learn::Engine::DeFormat;
  learn::RunTrial(TrialCount, engine, InputText, PatternText, TopIndex(),
                  [this](const AnsiString& line) { AppendReportLine(FromAnsi(line)); });
  // The view follows the engine just run.
  DirectivePane->ChooseEngine(engine);
}

void TForm2::UpdateLiveView() {
  live.pattern = FormatBox->currentText();
  live.input = InputBox->currentText();
  live.chosenType = TopIndex();
  live.patternAt = CharacterIndexOfBytes(live.pattern);
  live.inputAt = CharacterIndexOfBytes(live.input);
  live.trial = learn::ExplainTrial(DirectivePane->EngineChosen(), ToAnsi(live.input), ToAnsi(live.pattern));
  if (highlightRow >= int(live.trial.Steps.steps.size())) highlightRow = -1;
  DirectivePane->Show(live, highlightRow);
  ShowSpans();
}

void TForm2::ShowSpans() {
  const int step = DirectivePane->StepOfRow(highlightRow);
  patternFormats = BoxFormats(live, true, FormatBox->lineEdit()->palette().color(QPalette::Base), step);
  inputFormats = BoxFormats(live, false, InputBox->lineEdit()->palette().color(QPalette::Base), step);
  LayFormats(*FormatBox->lineEdit(), patternFormats);
  LayFormats(*InputBox->lineEdit(), inputFormats);
  PlaceMarks();
}

void TForm2::PlaceMarks() {
  if (PatternMark == nullptr) return;
  const Explanation& e = live.trial.Steps;
  const bool stoppedEarly = e.Stopped() != nullptr;
  const QString issue = live.trial.Pattern.issue().what != PatternIssueKind::None
                            ? QString::fromUtf8(DescribePatternIssue(live.trial.Pattern).c_str())
                            : QString();
  for (const bool patternBox : {true, false}) {
    QComboBox* box = patternBox ? FormatBox : InputBox;
    auto* mark = static_cast<BoxMark*>(patternBox ? PatternMark : InputMark);
    const QString message = patternBox ? issue : QString();
    const int height = message.isEmpty() ? 7 : 8 + mark->fontMetrics().height() + 2;
    // The issue may run on under the Suggest button's column.
    const int width = patternBox && !message.isEmpty() ? InputBox->width() : box->width();
    mark->setGeometry(box->x(), box->geometry().bottom() + 1, width, height);
    mark->raise();
    const int index = StopIndex(live, patternBox);
    QLineEdit* edit = box->lineEdit();
    int x = -1;
    if (index >= 0) {
      const int inEdit = TextX(*edit, index);
      if (inEdit >= 0 && inEdit <= edit->width()) x = edit->mapTo(this, QPoint(inEdit, 0)).x() - mark->x();
    }
    mark->Set(x, stoppedEarly ? StopColour() : SpanColour(2, QColor(Qt::white), true), message);
  }
}

int TForm2::StopMarkX(const QComboBox& box) const {
  return static_cast<const BoxMark*>(&box == FormatBox ? PatternMark : InputMark)->X();
}

bool TForm2::RecallHistory(QComboBox& box, int step) {
  // The texts newest first, each once.
  QStringList texts;
  for (int i = 0; i < box.count(); ++i)
    if (!texts.contains(box.itemText(i))) texts << box.itemText(i);
  const qsizetype at = texts.indexOf(box.currentText());
  const qsizetype next = at < 0 ? (step > 0 ? 0 : -1) : at + step;
  if (next < 0 || next >= texts.size()) return true;
  box.setCurrentIndex(box.findText(texts.at(next), Qt::MatchExactly | Qt::MatchCaseSensitive));
  box.lineEdit()->selectAll();
  return true;
}

void TForm2::PrAbort() { close(); }

void TForm2::SaveBtnClick() {
  Guarded([this] { RunSaveBtnClick(); });
}

void TForm2::RunSaveBtnClick() {
  const QString fileName = ChooseSaveFile(*SaveDlg);
  if (fileName.isEmpty()) return;
  SaveDlg->selectFile(fileName);  // the next save starts from it

  // Every report line, each ended by CR LF, nothing before the first.
  QByteArray contents;
  if (!OutMemo->document()->isEmpty()) {
    for (QTextBlock block = OutMemo->document()->begin(); block.isValid(); block = block.next()) {
      contents += block.text().toUtf8();
      contents += "\r\n";
    }
  }
  const QString failure = SaveReportFile(fileName, contents);
  if (!failure.isEmpty()) ReportError(failure);
}

void TForm2::FormCreate() {
  TypeBox->clear();
  for (const char* name : learn::TypeNames) TypeBox->addItem(QString::fromLatin1(name));
  SetTopIndex(0);
}

void TForm2::SuggestBtnClick() {
  const auto type = static_cast<std::size_t>(std::clamp(TopIndex(), 0, 17));
  QLineEdit* edit = FormatBox->lineEdit();
  // A click on the button (or a visit elsewhere) took the focus and, with it,
  // the line edit's selection; bring back what was selected then.
  if (!FormatBox->hasFocus() && edit->text() == patternSelection.text) {
    if (patternSelection.length > 0) edit->setSelection(patternSelection.start, patternSelection.length);
    else edit->setCursorPosition(patternSelection.cursor);
  }
  edit->insert(QString::fromLatin1(learn::TypeSuggestions[type]));
  FormatBox->setFocus(Qt::OtherFocusReason);
}

void TForm2::SuggestInputBtnClick() {
  Guarded([this] {
    const learn::InputSuggestion suggestion =
        learn::SuggestFromInput(ToAnsi(InputBox->currentText()), learn::Engine::Scanf);
    if (!suggestion.Pattern.empty()) FormatBox->setEditText(FromAnsi(suggestion.Pattern));
    for (const AnsiString& line : suggestion.Lines) AppendReportLine(FromAnsi(line));
    FormatBox->setFocus(Qt::OtherFocusReason);
  });
}

bool TForm2::eventFilter(QObject* watched, QEvent* event) {
  // Seen before the combo box hands the event to its line edit, which then
  // drops the selection.
  if ((watched == InputBox || watched == Label1) && event->type() == QEvent::ToolTip) {
    InputBox->setToolTip(InputToolTip());
    Label1->setToolTip(InputBox->toolTip());
  }
  if (event->type() == QEvent::KeyPress) {
    QComboBox* box = watched == FormatBox || watched == FormatBox->lineEdit() ? FormatBox
                     : watched == InputBox || watched == InputBox->lineEdit() ? InputBox
                                                                              : nullptr;
    const auto* key = static_cast<QKeyEvent*>(event);
    if (box != nullptr && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier &&
        (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) && !box->view()->isVisible())
      return RecallHistory(*box, key->key() == Qt::Key_Up ? 1 : -1);
  }
  if (event->type() == QEvent::Resize && (watched == FormatBox->lineEdit() || watched == InputBox->lineEdit()))
    PlaceMarks();
  if (watched == FormatBox && event->type() == QEvent::FocusOut) {
    const QLineEdit* edit = FormatBox->lineEdit();
    patternSelection = {edit->text(), edit->selectionStart(), static_cast<int>(edit->selectedText().size()),
                        edit->cursorPosition()};
  }
  return QWidget::eventFilter(watched, event);
}

void TForm2::changeEvent(QEvent* event) {
  // The platform reloads every locale setting when the system's change.
  if (event->type() == QEvent::LocaleChange) LoadFormatSettingsFromSystem();
  QWidget::changeEvent(event);
}

}  // namespace brindle::workbench
