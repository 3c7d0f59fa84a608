/*
 * Shows a non-modal, stay-on-top dialog for editing how a data file's fields are laid out. The top
 * pane of a splitter previews the file. The lower pane holds the format letters, a preset list,
 * the field type, the delimiter, the header count, the line-number override, the auxiliary names
 * and an optional letter legend. The constructor first builds the controls and applies the chosen
 * preset, then sizes, fills and centres the window, and last puts the saved format values back
 * over the preset's defaults. Key and mouse releases in the Format edit select, in the preview,
 * the data columns under the caret's letters. OK checks the fields, reads them into a
 * fbformat_struct with ReadFormatControls and sets FormatModified by comparing it with the format
 * the dialog opened with; the close handler runs once when the dialog finishes.
 */
#include "shell/Fbformat.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFile>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QSplitter>
#include <QStyle>
#include <QTextBlock>
#include <QTextCursor>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <unistd.h>

#include "framework/gui/Controlutils.h"
#include "framework/gui/Winplacement.h"
#include "framework/utils/Pathutils.h"
#include "framework/utils/Stringutils.h"
#include "shell/Fbformatrules.h"

namespace {

using Gui::Named;

// Pixel sizes: the splitter first gives the lower pane Panel2Height, so the preview gets 594 - 220
// = 374. DetailsHeight is added to the window and the lower pane when the legend opens and taken
// away when it closes; the legend is never shorter than half of it (100).
constexpr int InitialWidth = 804;
constexpr int InitialHeight = 594;
constexpr int Panel2Height = 220;
constexpr int DetailsHeight = 200;

// QString::fromStdString reads the bytes as UTF-8.
QString Qt8(const std::string& text)
{
    return QString::fromStdString(text);
}

std::string Std(const QString& text)
{
    return text.toStdString();
}

// Lines are joined with '\n' and no trailing break; an empty list gives an empty string.
QString JoinLines(const std::vector<std::string>& lines)
{
    QStringList list;
    for (const std::string& line : lines)
        list << Qt8(line);
    return list.join(QLatin1Char('\n'));
}

// A read-only view that does not wrap lines. The fixed-width font keeps one character per column,
// so format letters line up with data columns.
QPlainTextEdit* Memo(QWidget* parent, const char* name, bool fixedFont)
{
    auto* memo = Named(new QPlainTextEdit(parent), name);
    memo->setReadOnly(true);
    memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    if (fixedFont)
        memo->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    return memo;
}

}  // namespace

// The InitialFormat copy is made before any preset changes the controls; OkBtnClick compares
// against it.
TFBFormat::TFBFormat(QWidget* owner, bool show, const fbformat_struct& format, const std::string& dataFile)
    : QDialog(owner)
{
    setObjectName(QStringLiteral("TFBFormat"));
    setWindowTitle(QStringLiteral("Data Format"));
    setModal(false);
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    BuildControls();

    InitialFormat = format;

    // Signals are blocked while the index is set, and FileFormatChange is then called directly.
    // Setting the index that is already current emits nothing, so the direct call is what makes
    // the preset apply in every case, and it runs only once.
    FileFormat->blockSignals(true);
    FileFormat->setCurrentIndex(PresetIndexOf(format.Fileformat));
    FileFormat->blockSignals(false);
    FileFormatChange();

    resize(InitialWidth, InitialHeight);
    Splitter1->setSizes({InitialHeight - Panel2Height, Panel2Height});

    // With show false or no path, the preview stays empty, and FitWidthToData returns early
    // because there is no third line.
    if (show && !dataFile.empty())
        LoadDataFile(dataFile);
    FitWidthToData();

    // Centred as it will show: no smaller than its layout needs, frame inside the screen.
    if (layout() != nullptr)
        layout()->activate();
    // expandedTo keeps the larger value in each dimension, so the window never ends up smaller
    // than its laid-out minimum.
    resize(size().expandedTo(minimumSizeHint()));
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        // For example, an available area 1920 wide gives a left edge (1920 - 804) / 2 = 558 pixels
        // from the area's left.
        move(area.left() + (area.width() - width()) / 2, area.top() + (area.height() - height()) / 2);
    }
    Gui::KeepInsideScreen(*this);

    // A saved format text replaces the preset's text. Without one, the preset's text, cut to
    // MaxFormatLength, becomes the initial value, so OK with that text untouched does not count as
    // a change.
    if (!InitialFormat.Format.empty()) {
        Format->setText(Qt8(InitialFormat.Format));
    } else {
        std::string text = Std(Format->text());
        if (text.size() > fbformat_struct::MaxFormatLength)
            text.resize(fbformat_struct::MaxFormatLength);
        InitialFormat.Format = text;
    }
    HighlightFormatColumns();
    // Runs after FileFormatChange, so the saved field type, delimiter and checkbox replace what a
    // blank-delimited preset set.
    ShowInitialFormat();
    Format->setFocus();  // the format text is what the window is opened for
}

TFBFormat::~TFBFormat() = default;

// The splitter holds the preview at index 0 and Panel2 at index 1. The stretch factors give all
// extra height from a resize to the preview. The final calls bring the delimiter's enabled state
// and the line-number row's visibility in line with the defaults, because toggled is not emitted
// for a state that was set before the connections existed.
void TFBFormat::BuildControls()
{
    auto* top = new QVBoxLayout(this);
    top->setContentsMargins(6, 6, 6, 6);

    // Neither pane can be dragged down to nothing.
    Splitter1 = Named(new QSplitter(Qt::Vertical, this), "Splitter1");
    Splitter1->setChildrenCollapsible(false);
    top->addWidget(Splitter1);

    BuildDataPane();

    Panel2 = Named(new QWidget(Splitter1), "Panel2");
    auto* panelLayout = new QVBoxLayout(Panel2);
    panelLayout->setContentsMargins(0, 4, 0, 0);
    Splitter1->addWidget(Panel2);
    Splitter1->setStretchFactor(0, 1);
    Splitter1->setStretchFactor(1, 0);

    ParmPanel = Named(new QWidget(Panel2), "ParmPanel");
    panelLayout->addWidget(ParmPanel);
    auto* parms = new QGridLayout(ParmPanel);
    parms->setContentsMargins(0, 0, 0, 0);
    parms->setHorizontalSpacing(8);
    parms->setVerticalSpacing(6);

    BuildFormatRows(*parms);
    BuildFieldPanel(*parms);
    BuildButtons(*parms);
    // Columns 2 and 3 share the extra width; the Format edit spans columns 1 to 3, and column 4 is
    // left for the buttons.
    parms->setColumnStretch(2, 1);
    parms->setColumnStretch(3, 1);

    BuildDescriptionPanel(*panelLayout);
    ConnectControls();
    FieldClick();
    OverrideRLineNumClick();
}

void TFBFormat::BuildDataPane()
{
    auto* dataPane = new QWidget(Splitter1);
    auto* dataLayout = new QVBoxLayout(dataPane);
    dataLayout->setContentsMargins(0, 0, 0, 0);
    dataLayout->setSpacing(2);
    Label4 = Named(new QLabel(QStringLiteral("Data:"), dataPane), "Label4");
    Data = Memo(dataPane, "Data", true);
    // Scroll bars that are always on keep the viewport width steady; FitWidthToData counts the
    // vertical bar's width.
    Data->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Data->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The highlight stays visible while the format edit has the focus.
    QPalette palette = Data->palette();
    palette.setColor(QPalette::Inactive, QPalette::Highlight, palette.color(QPalette::Active, QPalette::Highlight));
    palette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                     palette.color(QPalette::Active, QPalette::HighlightedText));
    Data->setPalette(palette);
    Label4->setBuddy(Data);
    dataLayout->addWidget(Label4);
    dataLayout->addWidget(Data, 1);
    Splitter1->addWidget(dataPane);
}

void TFBFormat::BuildFormatRows(QGridLayout& parms)
{
    Label1 = Named(new QLabel(QStringLiteral("&Format:"), ParmPanel), "Label1");
    Format = Named(new QLineEdit(ParmPanel), "Format");
    Format->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    Format->setToolTip(QStringLiteral("One letter per column (fixed width) or per field (delimited)"));
    // The filter sends the Format edit's key and mouse releases to eventFilter, which redraws the
    // column highlight.
    Format->installEventFilter(this);
    Label1->setBuddy(Format);
    parms.addWidget(Label1, 0, 0);
    parms.addWidget(Format, 0, 1, 1, 3);

    Label2 = Named(new QLabel(QStringLiteral("File f&ormat:"), ParmPanel), "Label2");
    FileFormat = Named(new QComboBox(ParmPanel), "FileFormat");
    // Combo items follow the order of FormatPresets, so a combo index is a preset index.
    // FileFormatChange looks up presets by it, and ReadFormatControls stores it as Fileformat.
    for (const FormatPreset& preset : FormatPresets())
        FileFormat->addItem(QString::fromLatin1(preset.name));
    Label2->setBuddy(FileFormat);
    FormatDescription = Memo(ParmPanel, "FormatDescription", false);
    FormatDescription->setFrameShape(QFrame::NoFrame);
    FormatDescription->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    FormatDescription->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    FormatDescription->setFocusPolicy(Qt::NoFocus);
    // Two text lines plus 10 pixels. With the scroll bar off, a longer preset description runs out
    // of view.
    FormatDescription->setFixedHeight(2 * FormatDescription->fontMetrics().lineSpacing() + 10);
    FormatDescription->viewport()->setAutoFillBackground(false);
    parms.addWidget(Label2, 1, 0);
    parms.addWidget(FileFormat, 1, 1);
    parms.addWidget(FormatDescription, 1, 2, 1, 2);
}

void TFBFormat::BuildFieldPanel(QGridLayout& parms)
{
    FieldPanel = Named(new QWidget(ParmPanel), "FieldPanel");
    auto* field = new QHBoxLayout(FieldPanel);
    field->setContentsMargins(0, 0, 0, 0);
    field->setSpacing(12);

    BuildFieldBox(*field);
    BuildDelimiterRows(*field);
    BuildOverrideRows(*field);
    // Row 2, across all four columns. Presets whose showsFieldPanel is false hide the whole row.
    parms.addWidget(FieldPanel, 2, 0, 1, 4);
}

void TFBFormat::BuildFieldBox(QHBoxLayout& field)
{
    Field = Named(new QGroupBox(QStringLiteral("Field"), FieldPanel), "Field");
    auto* fieldButtons = new QVBoxLayout(Field);
    FieldFixedWidth = Named(new QRadioButton(QStringLiteral("Fi&xed Width"), Field), "FieldFixedWidth");
    FieldDelimited = Named(new QRadioButton(QStringLiteral("&Delimited"), Field), "FieldDelimited");
    fieldButtons->addWidget(FieldFixedWidth);
    fieldButtons->addWidget(FieldDelimited);
    auto* group = new QButtonGroup(Field);
    // The ids 0 and 1 match the values FieldIndex returns. The group keeps the two choices
    // exclusive.
    group->addButton(FieldFixedWidth, 0);
    group->addButton(FieldDelimited, 1);
    FieldFixedWidth->setChecked(true);
    field.addWidget(Field);
}

void TFBFormat::BuildDelimiterRows(QHBoxLayout& field)
{
    auto* delimiters = new QGridLayout;
    delimiters->setVerticalSpacing(4);
    Label3 = Named(new QLabel(QStringLiteral("Field de&limiter:"), FieldPanel), "Label3");
    Delimiter = Named(new QLineEdit(FieldPanel), "Delimiter");
    Delimiter->setToolTip(QStringLiteral("Tab character is represented by ^t"));
    // Eight 'W' widths plus 12 pixels. SkipLines is given the same width, so the two edits line
    // up.
    Delimiter->setFixedWidth(Delimiter->fontMetrics().horizontalAdvance(QLatin1Char('W')) * 8 + 12);
    Label3->setBuddy(Delimiter);
    IgnoreConsecutiveDelimiters =
        Named(new QCheckBox(QStringLiteral("&Ignore consecutive delimiters"), FieldPanel), "IgnoreConsecutiveDelimiters");
    Label5 = Named(new QLabel(QStringLiteral("Num &header records:"), FieldPanel), "Label5");
    SkipLines = Named(new QLineEdit(QStringLiteral("0"), FieldPanel), "SkipLines");
    SkipLines->setFixedWidth(Delimiter->width());
    Label5->setBuddy(SkipLines);
    delimiters->addWidget(Label3, 0, 0);
    delimiters->addWidget(Delimiter, 0, 1, Qt::AlignLeft);
    delimiters->addWidget(IgnoreConsecutiveDelimiters, 1, 0, 1, 2);
    delimiters->addWidget(Label5, 2, 0);
    delimiters->addWidget(SkipLines, 2, 1, Qt::AlignLeft);
    field.addLayout(delimiters);
}

void TFBFormat::BuildOverrideRows(QHBoxLayout& field)
{
    auto* overrides = new QGridLayout;
    overrides->setVerticalSpacing(4);
    // The line-number label and edit are visible only while this box is checked; see
    // OverrideRLineNumClick.
    OverrideRLineNum = Named(new QCheckBox(QStringLiteral("O&verride rcvr line no."), FieldPanel), "OverrideRLineNum");
    RLineNumberLabel = Named(new QLabel(QStringLiteral("Line No."), FieldPanel), "RLineNumberLabel");
    RLineNumber = Named(new QLineEdit(FieldPanel), "RLineNumber");
    RLineNumberLabel->setBuddy(RLineNumber);
    Aux1NameLabel = Named(new QLabel(QStringLiteral("Aux. &1 name:"), FieldPanel), "Aux1NameLabel");
    Aux1Name = Named(new QLineEdit(FieldPanel), "Aux1Name");
    Aux1Name->setToolTip(QStringLiteral("Auxiliary numeric field - leave blank if not used"));
    Aux1NameLabel->setBuddy(Aux1Name);
    Aux2NameLabel = Named(new QLabel(QStringLiteral("Aux. &2 name:"), FieldPanel), "Aux2NameLabel");
    Aux2Name = Named(new QLineEdit(FieldPanel), "Aux2Name");
    Aux2NameLabel->setBuddy(Aux2Name);
    overrides->addWidget(OverrideRLineNum, 0, 0, 1, 2);
    overrides->addWidget(RLineNumberLabel, 1, 0);
    overrides->addWidget(RLineNumber, 1, 1);
    overrides->addWidget(Aux1NameLabel, 2, 0);
    overrides->addWidget(Aux1Name, 2, 1);
    overrides->addWidget(Aux2NameLabel, 3, 0);
    overrides->addWidget(Aux2Name, 3, 1);
    field.addLayout(overrides, 1);
}

void TFBFormat::BuildButtons(QGridLayout& parms)
{
    auto* buttons = new QVBoxLayout;
    OkBtn = Named(new QPushButton(QStringLiteral("OK"), ParmPanel), "OkBtn");
    OkBtn->setDefault(true);
    CancelBtn = Named(new QPushButton(QStringLiteral("Cancel"), ParmPanel), "CancelBtn");
    DetailsBtn = Named(new QToolButton(ParmPanel), "DetailsBtn");
    DetailsBtn->setText(QStringLiteral("Format Description"));
    DetailsBtn->setCheckable(true);
    DetailsBtn->setToolButtonStyle(Qt::ToolButtonTextOnly);
    DetailsBtn->setToolTip(QStringLiteral("Show what each format letter stands for"));
    DetailsBtn->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // OK and Cancel are at least as wide as the Format Description button, so the three line up in
    // one column.
    OkBtn->setMinimumWidth(DetailsBtn->sizeHint().width());
    CancelBtn->setMinimumWidth(DetailsBtn->sizeHint().width());
    // A nested layout takes no spacing of its own from a grid whose two spacings differ:
    // the buttons would touch. Both buttons get the taller one's height.
    buttons->setSpacing(std::max(style()->pixelMetric(QStyle::PM_LayoutVerticalSpacing), 6));
    const int buttonHeight = std::max(OkBtn->sizeHint().height(), CancelBtn->sizeHint().height());
    OkBtn->setFixedHeight(buttonHeight);
    CancelBtn->setFixedHeight(buttonHeight);
    buttons->addWidget(OkBtn);
    buttons->addWidget(CancelBtn);
    buttons->addStretch(1);
    buttons->addWidget(DetailsBtn);
    // Spans rows 0 to 2 of column 4. The stretch pushes the Format Description button to the
    // bottom.
    parms.addLayout(buttons, 0, 4, 3, 1);
}

void TFBFormat::BuildDescriptionPanel(QVBoxLayout& panelLayout)
{
    DescriptionPanel = Named(new QWidget(Panel2), "DescriptionPanel");
    auto* description = new QHBoxLayout(DescriptionPanel);
    description->setContentsMargins(0, 0, 0, 0);
    // Both legends are created, and FileFormatChange and DetailsBtnClick show only the one that
    // suits the preset. The panel starts hidden until the button is checked.
    Format1 = Memo(DescriptionPanel, "Format1", true);
    Format1->setPlainText(JoinLines(SingleObservationFormatHelp()));
    Format2 = Memo(DescriptionPanel, "Format2", true);
    Format2->setPlainText(JoinLines(MultiObservationFormatHelp()));
    description->addWidget(Format1);
    description->addWidget(Format2);
    DescriptionPanel->setMinimumHeight(DetailsHeight / 2);
    DescriptionPanel->hide();
    // The descriptions take the room the button adds; without them the parameters stay on top.
    panelLayout.addWidget(DescriptionPanel, 1);
    panelLayout.addStretch(0);
}

void TFBFormat::ConnectControls()
{
    connect(FileFormat, &QComboBox::currentIndexChanged, this, [this] { FileFormatChange(); });
    connect(DetailsBtn, &QToolButton::toggled, this, [this] { DetailsBtnClick(); });
    connect(FieldDelimited, &QRadioButton::toggled, this, [this] { FieldClick(); });
    connect(OverrideRLineNum, &QCheckBox::toggled, this, [this] { OverrideRLineNumClick(); });
    connect(OkBtn, &QPushButton::clicked, this, [this] { OkBtnClick(); });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { CancelBtnClick(); });
    // std::exchange clears the handler before calling it, so it runs at most once for each
    // SetCloseHandler. finished is emitted on every close through done: OK, Cancel, Escape and
    // CloseAtOnce.
    connect(this, &QDialog::finished, this, [this] {
        if (auto handler = std::exchange(closeHandler_, nullptr))
            handler(*this);
    });
}

void TFBFormat::SetCloseHandler(std::function<void(TFBFormat&)> handler)
{
    closeHandler_ = std::move(handler);
}

// Closes with ResultNone and leaves FormatModified as it is.
void TFBFormat::CloseAtOnce()
{
    done(ResultNone);
}

int TFBFormat::FieldIndex() const
{
    return FieldDelimited->isChecked() ? 1 : 0;
}

void TFBFormat::SetFieldIndex(int index)
{
    (index == 1 ? FieldDelimited : FieldFixedWidth)->setChecked(true);
}

// An index of -1 (no selection) or one past the table is ignored. A blank-delimited preset turns
// on delimited fields, a single-space delimiter and the ignore-consecutive box. The format text
// changes only when the preset has one, so edited letters survive otherwise. A fixed-width preset
// is applied after the blank-delimited step. Presets without the field panel also hide the legend
// button.
void TFBFormat::FileFormatChange()
{
    const int i = FileFormat->currentIndex();
    if (i < 0 || i >= FormatPresetCount)
        return;
    const FormatPreset& preset = FormatPresets()[static_cast<std::size_t>(i)];
    if (preset.setsBlankDelimited) {
        SetFieldIndex(DelimitedLayout);
        Delimiter->setText(QStringLiteral(" "));
        IgnoreConsecutiveDelimiters->setChecked(true);
    }
    if (preset.formatText != nullptr)
        Format->setText(QString::fromLatin1(preset.formatText));
    if (preset.setsFixedWidth)
        SetFieldIndex(FixedWidthLayout);
    FieldPanel->setVisible(preset.showsFieldPanel);
    DetailsBtn->setVisible(preset.showsFieldPanel);
    FormatDescription->setPlainText(QString::fromLatin1(preset.description));
    Format1->setVisible(PresetShowsSingleObservationHelp(i));
    Format2->setVisible(!PresetShowsSingleObservationHelp(i));
}

// Opening the legend adds 200 pixels to the window and to the lower pane. Closing it takes 200
// from the lower pane, but never below Panel2Height: sizes {374, 420} become {374, 220}, and {374,
// 300} also become {374, 220}. The window then shrinks by 200. The size change runs only while the
// splitter reports two panes.
void TFBFormat::DetailsBtnClick()
{
    QList<int> sizes = Splitter1->sizes();
    if (DetailsBtn->isChecked()) {
        const int i = FileFormat->currentIndex();
        Format1->setVisible(PresetShowsSingleObservationHelp(i));
        Format2->setVisible(!PresetShowsSingleObservationHelp(i));
        resize(width(), height() + DetailsHeight);
        DescriptionPanel->show();
        if (sizes.size() == 2)
            Splitter1->setSizes({sizes[0], sizes[1] + DetailsHeight});
        Gui::KeepInsideScreen(*this);
    } else {
        DescriptionPanel->hide();
        if (sizes.size() == 2)
            Splitter1->setSizes({sizes[0], std::max(sizes[1] - DetailsHeight, Panel2Height)});
        resize(width(), height() - DetailsHeight);
    }
}

void TFBFormat::FieldClick()
{
    // The delimiter can be edited only for delimited fields. OkBtnClick skips the delimiter check
    // while it is disabled.
    Delimiter->setEnabled(FieldIndex() == DelimitedLayout);
    Label3->setEnabled(Delimiter->isEnabled());
}

void TFBFormat::OverrideRLineNumClick()
{
    RLineNumber->setVisible(OverrideRLineNum->isChecked());
    RLineNumberLabel->setVisible(OverrideRLineNum->isChecked());
}

void TFBFormat::HighlightFormatColumns()
{
    // The header count is read with 0 as the fallback value.
    const std::int32_t headers = Utils::StrToIntTrimmed(Std(SkipLines->text()), 0);
    std::vector<std::int32_t> lengths;
    const QTextDocument* document = Data->document();
    // Each preview line's length, leaving out its line break; an empty preview gives an empty
    // list. The caret is the start of the selection if there is one. FormatHighlightRange turns
    // the caret, the selection length, the header count and the line lengths into a character
    // range of the preview. A range of length 0 clears the selection.
    if (!Data->toPlainText().isEmpty()) {
        for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
            lengths.push_back(block.length() - 1);
    }
    const int caret = Format->hasSelectedText() ? Format->selectionStart() : Format->cursorPosition();
    const int selected = static_cast<int>(Format->selectedText().size());
    const TextRange range = FormatHighlightRange(lengths, headers, caret, selected);
    QTextCursor cursor = Data->textCursor();
    if (range.length > 0) {
        cursor.setPosition(range.start);
        cursor.setPosition(range.start + range.length, QTextCursor::KeepAnchor);
    } else {
        cursor.clearSelection();
    }
    Data->setTextCursor(cursor);
    if (range.length > 0)
        Data->ensureCursorVisible();
}

namespace {

// Accepted ranges: 0 to 99999999 header records, and 0 to 1e10 for the line number.
constexpr Utils::NumberField HeaderRecordsField{"Num header records", 0, 99999999, true};
constexpr Utils::NumberField LineNumberField{"Line No", 0, 1e10};

}  // namespace

void TFBFormat::OkBtnClick()
{
    // The dialog stays open on a format or delimiter longer than a format holds (never cut),
    // and on a count or line number that is no number.
    if (!Gui::TakeTextField(Format, "Format", fbformat_struct::MaxFormatLength) ||
        (Delimiter->isEnabled() &&
         !Gui::TakeTextField(Delimiter, "Field delimiter", fbformat_struct::MaxDelimiterLength)) ||
        !Gui::TakeNumberField(SkipLines, HeaderRecordsField) ||
        (OverrideRLineNum->isChecked() && !Gui::TakeNumberField(RLineNumber, LineNumberField)))
        return;
    fbformat_struct read;
    ReadFormatControls(*this, read);
    // FormatModified is true when FormatsEqual finds the controls differ from the opening format.
    // Cancel always clears it.
    FormatModified = !FormatsEqual(read, InitialFormat);
    done(ResultOk);
}

void TFBFormat::CancelBtnClick()
{
    FormatModified = false;
    done(ResultCancel);
}

void TFBFormat::LoadDataFile(const std::string& path)
{
    // A pipe among the data files must not hold the window.
    const int fd = Utils::OpenPlainFileForReading(path.c_str());
    // On success, AutoCloseHandle gives the descriptor to QFile, which closes it. On failure it is
    // closed here, and the preview shows the path as placeholder text in place of the old content.
    QFile file;
    if (fd < 0 || !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        if (fd >= 0)
            ::close(fd);
        Data->clear();
        Data->setPlaceholderText(QStringLiteral("Unable to open file: ") + Qt8(path));
        return;
    }
    // At most MaxDataBytes are read. If more remains, the text is cut after its last line break so
    // no partial line shows. A chunk with no line break at all is kept whole.
    QByteArray bytes = file.read(MaxDataBytes);
    if (!file.atEnd()) {
        // Only whole lines: a survey-size file is shown in part.
        const qsizetype lastBreak = bytes.lastIndexOf('\n');
        if (lastBreak >= 0)
            bytes.truncate(lastBreak + 1);
    }
    // CRLF becomes LF, so each line's length in the preview counts only its data columns.
    bytes.replace("\r\n", "\n");
    Data->setPlainText(Qt8(Utils::ToUtf8Text(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())))));
}

// The third line (index 2) is the width sample; with fewer than three lines nothing changes. The
// wanted width is the text advance, plus the document margin and the frame on both sides, plus the
// scroll bar, plus the window's width outside the preview. For example, 900 + 27 + 24 = 951 > 804
// widens the window. The result is capped at the screen width, and the window only ever grows
// here.
void TFBFormat::FitWidthToData()
{
    const QTextBlock third = Data->document()->findBlockByNumber(2);
    if (!third.isValid())
        return;
    if (layout() != nullptr)
        layout()->activate();
    const int textWidth = QFontMetrics(Data->font()).horizontalAdvance(third.text());
    const int viewExtras = 2 * static_cast<int>(Data->document()->documentMargin()) + 2 * Data->frameWidth() +
                          Data->verticalScrollBar()->sizeHint().width();
    int wanted = textWidth + viewExtras + (width() - Data->width());
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        wanted = std::min(wanted, screen->availableGeometry().width());
    if (wanted > width())
        resize(wanted, height());
}

void TFBFormat::ShowInitialFormat()
{
    // Any Fieldtype other than DelimitedLayout shows as fixed width. OverrideRLineNumClick is
    // called directly because setChecked emits toggled only when the state changes.
    SetFieldIndex(InitialFormat.Fieldtype == DelimitedLayout ? DelimitedLayout : FixedWidthLayout);
    Delimiter->setText(Qt8(InitialFormat.Delimiter));
    IgnoreConsecutiveDelimiters->setChecked(InitialFormat.Ignoreconsecdelim);
    OverrideRLineNum->setChecked(InitialFormat.Use_Rline_Num);
    RLineNumber->setText(Qt8(Utils::FormatGeneralDot(InitialFormat.Rline_Num)));
    OverrideRLineNumClick();
    SkipLines->setText(QString::number(InitialFormat.SkipLines));
    Aux1Name->setText(Qt8(InitialFormat.Aux1_Name));
    Aux2Name->setText(Qt8(InitialFormat.Aux2_Name));
}

void TFBFormat::FormatKeyUp()
{
    HighlightFormatColumns();
}

void TFBFormat::FormatMouseUp()
{
    HighlightFormatColumns();
}

void TFBFormat::keyPressEvent(QKeyEvent* event)
{
    // A bare Escape goes through CancelBtnClick, so the result is ResultCancel and FormatModified
    // is cleared. Escape with modifiers goes to QDialog.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        CancelBtnClick();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool TFBFormat::eventFilter(QObject* watched, QEvent* event)
{
    // Release events are used so the caret and selection already reflect the finished key press or
    // click. The base result is returned, so the Format edit still receives every event.
    if (watched == Format && event->type() == QEvent::KeyRelease)
        FormatKeyUp();
    else if (watched == Format && event->type() == QEvent::MouseButtonRelease)
        FormatMouseUp();
    return QDialog::eventFilter(watched, event);
}

void ReadFormatControls(const TFBFormat& window, fbformat_struct& format)
{
    // Rline_Num is read even while the override is unchecked, and text that is not a number gives
    // 0. Fileformat is the combo index, and SkipLines falls back to 0.
    format.Format = FormatTextFromEdit(Std(window.Format->text()));
    format.Fileformat = window.FileFormat->currentIndex();
    format.Fieldtype = window.FieldIndex();
    format.Delimiter = Std(window.Delimiter->text());
    format.Ignoreconsecdelim = window.IgnoreConsecutiveDelimiters->isChecked();
    format.Use_Rline_Num = window.OverrideRLineNum->isChecked();
    format.Rline_Num = LeadingRealOrZero(Std(window.RLineNumber->text()));
    format.SkipLines = Utils::StrToIntTrimmed(Std(window.SkipLines->text()), 0);
    format.Aux1_Name = Std(window.Aux1Name->text());
    format.Aux2_Name = Std(window.Aux2Name->text());
}
