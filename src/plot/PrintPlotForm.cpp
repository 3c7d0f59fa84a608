/*
 * Builds the Print Plots dialog in code and keeps its choices in rows_, columns_, orientation_ and
 * accepted_ for the getters. Both counts use CountSpinBox, which takes typed text only when it is
 * finished and a whole number from 1 to 10; on OK or Enter it refuses other text with a warning
 * rather than silently restoring the old count. Each showing runs FormShow, which resets accepted_
 * and re-reads the widgets. Signals keep the fields current while the dialog is open, and
 * OKBtnClick takes typed counts before accepting. An event filter catches Ctrl+A in the list to
 * select every plot.
 */
#include "plot/PrintPlotForm.h"

#include <QButtonGroup>
#include <QCoreApplication>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "framework/app/Messageservice.h"
#include "framework/utils/Numberentry.h"

namespace {

// The same 1 to 10 limits as the boxes' setRange, so typed counts and arrow steps agree.
constexpr Utils::NumberField RowsField{"No. Rows", 1, 10, true};
constexpr Utils::NumberField ColumnsField{"No. Columns", 1, 10, true};

// Counts are stepped with the arrows or typed. Typed text is the count once it is finished
// (OK, Enter, leaving the box) and a whole number from 1 to 10; other text stays on
// screen, unused, until OK or Enter refuses it with the message for typed numbers, the
// count before it kept.
class CountSpinBox final : public QSpinBox {
public:
    CountSpinBox(QWidget* parent, const Utils::NumberField& field) : QSpinBox(parent), field_(field)
    {
        // A count is taken when it is finished: "11" is not a 1 on its way.
        setKeyboardTracking(false);
    }

    // True when the text shown is a count (then the box's value); otherwise it is told.
    bool TakeTyped()
    {
        const Utils::NumberEntry entry = Utils::ReadNumberEntry(text().toStdString(), field_);
        if (entry.value) {
            // setValue may emit valueChanged, which the dialog's connections use to update rows_
            // or columns_.
            setValue(static_cast<int>(*entry.value));
            return true;
        }
        // On refusal the focus returns and the text is selected, so the next keystrokes replace
        // it.
        App::ShowWarningMessage(entry.problem, App::MB_OK);
        setFocus();
        selectAll();
        return false;
    }

    // The count shown again in place of text that was not taken.
    void ShowCount() { lineEdit()->setText(textFromValue(value())); }

protected:
    QValidator::State validate(QString& input, int& /*pos*/) const override
    {
        // Never Invalid, so any keystroke reaches the text; a non-count stays Intermediate, which
        // the spin box does not commit.
        return IsCount(input) ? QValidator::Acceptable : QValidator::Intermediate;
    }
    // Leaves Intermediate text as it was typed instead of correcting it.
    void fixup(QString& /*input*/) const override {}
    int valueFromText(const QString& input) const override
    {
        const Utils::NumberEntry entry = Utils::ReadNumberEntry(input.toStdString(), field_);
        // Text that is no count leaves the value unchanged.
        return entry.value ? static_cast<int>(*entry.value) : value();
    }
    void focusOutEvent(QFocusEvent* event) override
    {
        // The spin box would put its count back silently: the text stays to be told.
        if (!IsCount(text())) {
            // Only the line edit and the plain widget see the focus loss, so QSpinBox's own
            // focus-out handling is skipped.
            QCoreApplication::sendEvent(lineEdit(), event);
            QWidget::focusOutEvent(event);
            return;
        }
        QSpinBox::focusOutEvent(event);
    }
    void keyPressEvent(QKeyEvent* event) override
    {
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !TakeTyped()) {
            // An accepted event goes no further, so Enter on refused text stops here and does not
            // also reach the dialog.
            event->accept();
            return;
        }
        QSpinBox::keyPressEvent(event);
    }

private:
    bool IsCount(const QString& input) const
    {
        return Utils::ReadNumberEntry(input.toStdString(), field_).value.has_value();
    }

    Utils::NumberField field_;
};

// The cast holds because both count boxes are made by MakeCountBox.
CountSpinBox* CountBox(QSpinBox* box) { return static_cast<CountSpinBox*>(box); }

// Hands back a plain QSpinBox, so the header needs no CountSpinBox; the range and start value
// match RowsField and ColumnsField.
QSpinBox* MakeCountBox(QWidget* parent, const char* name, const Utils::NumberField& field)
{
    auto* box = new CountSpinBox(parent, field);
    box->setObjectName(name);
    box->setRange(1, 10);
    box->setValue(1);
    box->setFixedWidth(56);
    return box;
}

}  // namespace

// Stays above other windows; the panels stack top to bottom, and only the list panel stretches.
TPrintPlot::TPrintPlot(QWidget* owner) : QDialog(owner, Qt::Dialog | Qt::WindowStaysOnTopHint)
{
    setObjectName("TPrintPlot");
    setWindowTitle("Print Plots");
    QFont font("Tahoma");
    font.setPixelSize(11);
    setFont(font);
    resize(296, 392);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);

    BuildTitlePanel(*layout);
    BuildListPanel(*layout);
    QButtonGroup* orientationGroup = BuildSetupPanel(*layout);

    // Lets eventFilter see the list's key presses so it can catch Ctrl+A.
    ListBox->installEventFilter(this);
    // With keyboard tracking off, these fire only for arrow steps and finished text, so rows_ and
    // columns_ never hold a half-typed number.
    connect(RowsUpDown, &QSpinBox::valueChanged, this, [this] { NRowsChange(); });
    connect(ColsUpDown, &QSpinBox::valueChanged, this, [this] { NColsChange(); });
    // Button ids 0 and 1 equal the orientation_ values for portrait and landscape.
    connect(orientationGroup, &QButtonGroup::idClicked, this, [this] { OrientationRadioGroupClick(); });
    connect(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { CancelBtnClick(); });
}

void TPrintPlot::BuildTitlePanel(QVBoxLayout& layout)
{
    TitlePanel = new QFrame(this);
    TitlePanel->setObjectName("TitlePanel");
    auto* titleLayout = new QVBoxLayout(TitlePanel);
    titleLayout->setContentsMargins(0, 0, 0, 0);
    Label4 = new QLabel("Title:", TitlePanel);
    Label4->setObjectName("Label4");
    PlotTitle = new QLineEdit(TitlePanel);
    PlotTitle->setObjectName("PlotTitle");
    Label4->setBuddy(PlotTitle);
    titleLayout->addWidget(Label4);
    titleLayout->addWidget(PlotTitle);
    layout.addWidget(TitlePanel);
}

void TPrintPlot::BuildListPanel(QVBoxLayout& layout)
{
    ListPanel = new QFrame(this);
    ListPanel->setObjectName("ListPanel");
    auto* listLayout = new QVBoxLayout(ListPanel);
    listLayout->setContentsMargins(0, 0, 0, 0);
    Label2 = new QLabel("Plots:", ListPanel);
    Label2->setObjectName("Label2");
    ListBox = new QListWidget(ListPanel);
    ListBox->setObjectName("ListBox");
    ListBox->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ListBox->setToolTip("<Crrl>+A to select all");
    Label2->setBuddy(ListBox);
    listLayout->addWidget(Label2);
    listLayout->addWidget(ListBox, 1);
    layout.addWidget(ListPanel, 1);
}

QButtonGroup* TPrintPlot::BuildSetupPanel(QVBoxLayout& layout)
{
    SetupPanel = new QFrame(this);
    SetupPanel->setObjectName("SetupPanel");
    auto* setupLayout = new QGridLayout(SetupPanel);
    setupLayout->setContentsMargins(0, 0, 0, 0);
    OrientationRadioGroup = new QGroupBox("Orientation", SetupPanel);
    OrientationRadioGroup->setObjectName("OrientationRadioGroup");
    auto* orientationLayout = new QHBoxLayout(OrientationRadioGroup);
    PortraitButton = new QRadioButton("Portrait", OrientationRadioGroup);
    PortraitButton->setObjectName("PortraitButton");
    LandscapeButton = new QRadioButton("Landscape", OrientationRadioGroup);
    LandscapeButton->setObjectName("LandscapeButton");
    PortraitButton->setChecked(true);
    orientationLayout->addWidget(PortraitButton);
    orientationLayout->addWidget(LandscapeButton);
    auto* orientationGroup = new QButtonGroup(OrientationRadioGroup);
    orientationGroup->addButton(PortraitButton, 0);
    orientationGroup->addButton(LandscapeButton, 1);
    setupLayout->addWidget(OrientationRadioGroup, 0, 0, 1, 3);

    Label1 = new QLabel("No. Rows:", SetupPanel);
    Label1->setObjectName("Label1");
    Label1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    RowsUpDown = MakeCountBox(SetupPanel, "Rows", RowsField);
    Label1->setBuddy(RowsUpDown);
    Label3 = new QLabel("No. Columns:", SetupPanel);
    Label3->setObjectName("Label3");
    Label3->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    ColsUpDown = MakeCountBox(SetupPanel, "Cols", ColumnsField);
    Label3->setBuddy(ColsUpDown);
    setupLayout->addWidget(Label1, 1, 0);
    setupLayout->addWidget(RowsUpDown, 1, 1);
    setupLayout->addWidget(Label3, 2, 0);
    setupLayout->addWidget(ColsUpDown, 2, 1);
    setupLayout->setColumnStretch(2, 1);

    OKBtn = new QPushButton("OK", SetupPanel);
    OKBtn->setObjectName("OKBtn");
    // As the default button, OK is pressed by Enter in the dialog unless a count box stops the key
    // first.
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton("Cancel", SetupPanel);
    CancelBtn->setObjectName("CancelBtn");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    setupLayout->addLayout(buttons, 3, 0, 1, 3);
    layout.addWidget(SetupPanel);
    return orientationGroup;
}

void TPrintPlot::FormShow()
{
    // Each showing starts unaccepted. Text left in a box from a refused entry is replaced by its
    // count, and the fields are read from the widgets because no signal fires for values kept from
    // the last showing.
    accepted_ = false;
    CountBox(RowsUpDown)->ShowCount();
    CountBox(ColsUpDown)->ShowCount();
    rows_ = RowsUpDown->value();
    columns_ = ColsUpDown->value();
    orientation_ = LandscapeButton->isChecked() ? 1 : 0;
    // Typing starts in the title.
    PlotTitle->setFocus();
}

void TPrintPlot::NRowsChange() { rows_ = RowsUpDown->value(); }

void TPrintPlot::NColsChange() { columns_ = ColsUpDown->value(); }

void TPrintPlot::OrientationRadioGroupClick() { orientation_ = LandscapeButton->isChecked() ? 1 : 0; }

void TPrintPlot::OKBtnClick()
{
    // A typed count that is no count keeps the dialog open.
    if (!CountBox(RowsUpDown)->TakeTyped() || !CountBox(ColsUpDown)->TakeTyped())
        return;
    // Read again after the typed text is taken, so the getters match what is shown.
    rows_ = RowsUpDown->value();
    columns_ = ColsUpDown->value();
    accepted_ = true;
    accept();
}

// Leaves accepted_ false, as FormShow set it.
void TPrintPlot::CancelBtnClick() { reject(); }

void TPrintPlot::ListBoxKeyDown(int key, Qt::KeyboardModifiers modifiers)
{
    if (key == Qt::Key_A && (modifiers & Qt::ControlModifier))
        ListBox->selectAll();
}

void TPrintPlot::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // FormShow runs after the base handling, each time the dialog is shown.
    FormShow();
}

bool TPrintPlot::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ListBox && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_A && (key->modifiers() & Qt::ControlModifier)) {
            ListBoxKeyDown(key->key(), key->modifiers());
            // Ctrl+A is consumed once everything is selected; other keys go on to the list.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
