/*
 * Builds and runs a fixed-size modal prompt. A layout code chooses its rows, check box, list and
 * browse buttons, and a DialogParms record fills them. The constructor builds every panel,
 * ShowTexts fills them, ApplyLayout hides what the code leaves out and fixes the size, and
 * PlaceControls positions what remains (again on each resize). While the dialog is open, OkClicked
 * applies the record's check to the first field, Edit2 stops following Edit1 once the person types
 * in it, and browse buttons fill their field from a file or folder dialog. Result reads the
 * trimmed texts, the check box and the list after the dialog closes.
 */
#include "framework/gui/Dialogform.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFileDialog>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>

#include "framework/app/Messageservice.h"
#include "framework/gui/Dialogutils.h"
#include "framework/gui/Modalseam.h"
#include "framework/utils/Stringutils.h"

namespace {

constexpr int FieldRightMargin = 59;  // 380 - 29 - 292
// The browse button's base size, to which PlaceControls adds a few pixels. OkLeft equals
// LabelLeft, so OK lines up with the fields.
constexpr int BrowseWidth = 20;
constexpr int BrowseHeight = 21;
constexpr int OkLeft = 29;
constexpr int CancelLeft = 117;
constexpr int CheckBoxLeft = 223;
// An upper bound only; PlaceControls clips the check box to the form's width.
constexpr int CheckBoxWidth = 147;
constexpr int ButtonWidth = 82;

QString Q(const std::string& text)
{
    return QString::fromStdString(text);
}

}  // namespace

DialogLayout DialogLayoutOf(int code)
{
    DialogLayout layout;
    switch (code) {
    case 1:
        layout.Browse1 = true;
        layout.DoubleWidth = true;
        break;
    case 2:
        layout.Field1 = false;
        layout.CheckBox = true;
        break;
    case 3:
        layout.CheckBox = true;
        break;
    case 4:
        layout.Row2 = true;
        layout.Browse2 = true;
        layout.DoubleWidth = true;
        break;
    case 5:
        layout.Row2 = true;
        break;
    case 6:
        layout.Row2 = true;
        layout.CheckBox = true;
        break;
    case 7:
        layout.Row1 = false;
        layout.Field1 = false;
        layout.ComboRow = true;
        break;
    default:
        break;
    }
    // Rows follows Row2 alone, so code 7's list row counts as the single row. Code 4 gives both
    // rows with browse buttons, double width and Rows 2.
    layout.Rows = layout.Row2 ? 2 : 1;
    return layout;
}

int DialogClientHeight(int rows)
{
    // One row gives (60 + 50) x 1.1, truncated to 121; two rows give (120 + 50) x 1.1, truncated
    // to 187.
    return static_cast<int>((TDialog::RowHeight * rows + TDialog::BottomHeight) * 1.1);
}

int DialogStartIndex(int comboIndex, int itemCount)
{
    // For example, (2, 5) gives 2, (-3, 5) gives -1, (7, 5) gives 0, and (0, 0) gives -1.
    if (comboIndex < itemCount)
        return comboIndex < 0 ? -1 : comboIndex;
    return itemCount > 0 ? 0 : -1;
}

std::string TrimDialogText(const std::string& text)
{
    return Utils::TrimText(text);
}

TDialog::TDialog(QWidget* owner, const DialogParms& parms, int layoutCode)
    : QDialog(owner), parms_(parms), layout_(DialogLayoutOf(layoutCode)), text2Follows_(parms.Text2FollowsText1)
{
    setObjectName(QStringLiteral("TDialog"));
    // CustomizeWindowHint drops the default title-bar buttons, so only the title hint given here
    // is asked for.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint);
    setModal(true);

    // The widgets must exist before ShowTexts fills them. The texts must be set before
    // ApplyLayout, which measures the labels.
    BuildEditRows();
    BuildComboPanel();
    BuildBottomPanel();

    ShowTexts(parms);
    ApplyLayout(parms);

    // Connected after ShowTexts, so setting Text1 there does not run Edit1Changed and rewrite
    // Edit2.
    connect(Edit1, &QLineEdit::textChanged, this, [this] { Edit1Changed(); });
    connect(CheckBox, &QCheckBox::clicked, this, [this](bool checked) { CheckBoxClicked(checked); });
    // Lets eventFilter see typing in Edit2.
    Edit2->installEventFilter(this);
    // Placed last, once the fixed size is known.
    PlaceControls();
}

void TDialog::BuildEditRows()
{
    auto makeRow = [this](const char* panelName, const char* labelName, const char* editName, const char* browseName,
                          QLabel*& label, QLineEdit*& edit, QPushButton*& browse) {
        auto* panel = new QWidget(this);
        panel->setObjectName(QLatin1String(panelName));
        label = new QLabel(panel);
        label->setObjectName(QLatin1String(labelName));
        edit = new QLineEdit(panel);
        edit->setObjectName(QLatin1String(editName));
        browse = new QPushButton(QStringLiteral("..."), panel);
        browse->setObjectName(QLatin1String(browseName));
        browse->setAutoDefault(false);
        browse->setToolTip(QStringLiteral("Browse"));
        label->setBuddy(edit);
        QLineEdit* field = edit;
        // The field is captured by value, so each browse button fills its own edit.
        connect(browse, &QPushButton::clicked, this, [this, field] { BrowsePath(field); });
        return panel;
    };
    Panel1 = makeRow("Panel1", "Label1", "Edit1", "BrowseBtn1", Label1, Edit1, BrowseBtn1);
    Panel2 = makeRow("Panel2", "Label2", "Edit2", "BrowseBtn2", Label2, Edit2, BrowseBtn2);
}

void TDialog::BuildComboPanel()
{
    ComboPanel = new QWidget(this);
    ComboPanel->setObjectName(QStringLiteral("ComboPanel"));
    ComboLabel = new QLabel(ComboPanel);
    ComboLabel->setObjectName(QStringLiteral("ComboLabel"));
    ComboBox = new QComboBox(ComboPanel);
    ComboBox->setObjectName(QStringLiteral("ComboBox"));
    ComboLabel->setBuddy(ComboBox);
}

void TDialog::BuildBottomPanel()
{
    BottomPanel = new QWidget(this);
    BottomPanel->setObjectName(QStringLiteral("BottomPanel"));
    OKBtn = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), QStringLiteral("OK"), BottomPanel);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    // OK is the default button, so Enter goes through OkClicked. The browse and Cancel buttons
    // have auto-default off, so they never take Enter while focused.
    OKBtn->setDefault(true);
    CancelBtn =
        new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton), QStringLiteral("Cancel"), BottomPanel);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    CancelBtn->setAutoDefault(false);
    CheckBox = new QCheckBox(BottomPanel);
    CheckBox->setObjectName(QStringLiteral("CheckBox"));
    connect(OKBtn, &QPushButton::clicked, this, &TDialog::OkClicked);
    // Cancel rejects without running the record's check.
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

void TDialog::ShowTexts(const DialogParms& parms)
{
    // 1. Texts from the record.
    setWindowTitle(Q(parms.Caption));
    Label1->setText(Q(parms.Prompt1));
    Label2->setText(Q(parms.Prompt2));
    Edit1->setText(Q(parms.Text1));
    if (parms.MaskText1)
        Edit1->setEchoMode(QLineEdit::Password);
    Edit2->setText(Q(parms.Text2));
    CheckBox->setText(Q(parms.CheckBoxCaption));
    CheckBox->setChecked(parms.Checked);
    // Empty captions keep the standard OK and Cancel texts.
    if (!parms.OkCaption.empty())
        OKBtn->setText(Q(parms.OkCaption));
    if (!parms.CancelCaption.empty())
        CancelBtn->setText(Q(parms.CancelCaption));
    ComboLabel->setText(Q(parms.ComboLabel));

    // 2. The list.
    ComboBox->setEditable(parms.ComboEditable);
    if (parms.ComboEditable)
        ComboBox->setToolTip(QStringLiteral("Enter text to edit"));
    for (const std::string& item : parms.ComboItems)
        ComboBox->addItem(Q(item));
    // Set after the items are added, because DialogStartIndex needs the count.
    ComboBox->setCurrentIndex(DialogStartIndex(parms.ComboIndex, ComboBox->count()));
}

void TDialog::ApplyLayout(const DialogParms& parms)
{
    // 3. What the layout shows.
    Panel1->setVisible(layout_.Row1);
    Edit1->setVisible(layout_.Field1);
    Panel2->setVisible(layout_.Row2);
    ComboPanel->setVisible(layout_.ComboRow);
    BrowseBtn1->setVisible(layout_.Browse1);
    BrowseBtn2->setVisible(layout_.Browse2);
    CheckBox->setVisible(layout_.CheckBox);

    // 4, 5. Height from the rows, width doubled for the layouts with a path.
    int width = DesignWidth * (layout_.DoubleWidth ? 2 : 1);
    // 6. Without Cancel the check box takes its place.
    if (parms.HideCancel)
        CancelBtn->setVisible(false);
    // 7. Yes and No win over the record's own captions.
    if (parms.YesNoButtons) {
        OKBtn->setText(QStringLiteral("Yes"));
        CancelBtn->setText(QStringLiteral("No"));
    }
    // 8. A long prompt widens the form.
    for (QLabel* label : {Label1, Label2}) {
        // Both labels are measured, even a hidden one; an empty prompt measures 0. A 400-pixel
        // prompt needs 29 + 440 = 469, which widens a 380 form.
        const int labelWidth = QFontMetrics(label->font()).horizontalAdvance(label->text());
        const int needed = static_cast<int>(LabelLeft + labelWidth * 1.1);
        if (width < needed)
            width = needed;
    }
    setFixedWidth(width);
    FitHeight();
}

void TDialog::FitHeight()
{
    setFixedHeight(DialogClientHeight(layout_.Rows));
}

DialogResult TDialog::Result() const
{
    DialogResult result;
    // The only accept() call here is in OkClicked.
    result.Ok = this->result() == QDialog::Accepted;
    result.Text1 = TrimDialogText(Edit1->text().toStdString());
    // Edit2's text is returned even when row 2 is hidden; ComboText is not trimmed.
    result.Text2 = TrimDialogText(Edit2->text().toStdString());
    result.Checked = CheckBox->isChecked();
    result.ComboIndex = ComboBox->currentIndex();
    result.ComboText = ComboBox->currentText().toStdString();
    return result;
}

void TDialog::PlaceControls()
{
    const int w = width();
    int top = 0;
    for (QWidget* panel : {Panel1, Panel2, ComboPanel}) {
        // isHidden rather than isVisible, since before the dialog is shown every child counts as
        // not visible. Hidden panels are skipped, so code 7's list panel sits at the top.
        if (panel->isHidden())
            continue;
        panel->setGeometry(0, top, w, RowHeight);
        top += RowHeight;
    }
    // A width of 380 gives fields 380 - 29 - 59 = 292 wide; 760 gives 672.
    const int fieldWidth = w - LabelLeft - FieldRightMargin;
    auto placeRow = [&](QLabel* label, QWidget* field, QPushButton* browse) {
        const int fieldHeight = field->sizeHint().height();
        // The label sits 8 pixels and the field 28 pixels from the top of its own panel.
        label->setGeometry(LabelLeft, 8, w - LabelLeft - 8, label->sizeHint().height());
        field->setGeometry(LabelLeft, 28, fieldWidth, fieldHeight);
        if (browse)
            browse->setGeometry(LabelLeft + fieldWidth + 4, 28 + (fieldHeight - BrowseHeight) / 2, BrowseWidth + 4,
                                BrowseHeight + 2);
    };
    placeRow(Label1, Edit1, BrowseBtn1);
    placeRow(Label2, Edit2, BrowseBtn2);
    placeRow(ComboLabel, ComboBox, nullptr);

    // Anchored to the bottom of the fixed height; with one row its top is 121 - 50 = 71.
    BottomPanel->setGeometry(0, height() - BottomHeight, w, BottomHeight);
    // Buttons are at least 27 pixels tall, centred in the bottom panel.
    const int buttonHeight = std::max(27, OKBtn->sizeHint().height());
    const int buttonTop = (BottomHeight - buttonHeight) / 2;
    OKBtn->setGeometry(OkLeft, buttonTop, ButtonWidth, buttonHeight);
    CancelBtn->setGeometry(CancelLeft, buttonTop, ButtonWidth, buttonHeight);
    int checkLeft = CheckBoxLeft;
    int checkWidth = CheckBoxWidth;
    if (parms_.HideCancel) {
        // Without Cancel the check box moves 88 pixels left to 135 and widens to 235.
        checkLeft -= CancelLeft - OkLeft;
        checkWidth += CancelLeft - OkLeft;
    }
    const int checkHeight = CheckBox->sizeHint().height();
    // Clipped so the check box stays 4 pixels inside the right edge.
    CheckBox->setGeometry(checkLeft, (BottomHeight - checkHeight) / 2, std::min(checkWidth, w - checkLeft - 4),
                          checkHeight);
}

void TDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Focuses only a shown first field. Selecting its text lets typing replace the starting text.
    if (!Panel1->isHidden() && !Edit1->isHidden()) {
        Edit1->setFocus();
        Edit1->selectAll();
    }
}

void TDialog::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    PlaceControls();
}

bool TDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Edit2 && event->type() == QEvent::KeyPress)
        text2Follows_ = false;
    return QDialog::eventFilter(watched, event);
}

void TDialog::Edit1Changed()
{
    if (text2Follows_)
        Edit2->setText(Q(parms_.Text2) + QLatin1Char('/') + Edit1->text());
}

void TDialog::OkClicked()
{
    // Checked only when the first field is shown, on the same trimmed text Result returns.
    if (parms_.CheckText1 && layout_.Field1) {
        const std::string problem = parms_.CheckText1(TrimDialogText(Edit1->text().toStdString()));
        if (!problem.empty()) {
            App::ShowWarningMessage(problem, App::MB_OK);
            Edit1->setFocus();
            Edit1->selectAll();
            return;
        }
    }
    accept();
}

void TDialog::CheckBoxClicked(bool checked)
{
    if (!parms_.CheckBoxDisablesEdits)
        return;
    // Checking the box disables both edits; unchecking enables them again.
    Edit1->setEnabled(!checked);
    Edit2->setEnabled(!checked);
}

void TDialog::BrowsePath(QLineEdit* field)
{
    QFileDialog dialog(this);
    // The field's current text is where the file or folder dialog starts.
    const std::string start = field->text().toStdString();
    if (parms_.BrowseForFolder) {
        dialog.setObjectName(QStringLiteral("SelectFolderDialog"));
        Gui::PrepareFolderDialog(dialog, "Select Directory", start);
    } else {
        dialog.setObjectName(QStringLiteral("OpenDialog"));
        Gui::SetUpFileDialog(dialog, QFileDialog::AcceptOpen);
        Gui::PrepareOpenDialog(dialog, start, std::string());
    }
    // A cancelled or empty choice leaves the field as it was.
    if (Gui::ExecModal(dialog) != QDialog::Accepted)
        return;
    const std::string chosen = Gui::GetDialogFileName(dialog);
    if (!chosen.empty())
        field->setText(Q(chosen));
}

DialogResult ExecuteDialog(QWidget* owner, int layoutCode, const DialogParms& parms)
{
    TDialog dialog(owner, parms, layoutCode);
    Gui::ExecModal(dialog);
    // Result is read after ExecModal returns, while the dialog object still exists.
    return dialog.Result();
}

DialogResult PromptForText(QWidget* owner, const std::string& caption, const std::string& prompt,
                           const std::string& text, const TextCheck& check)
{
    DialogParms parms;
    parms.Caption = caption;
    parms.Prompt1 = prompt;
    parms.Text1 = text;
    parms.CheckText1 = check;
    // Layout 0 is the first row alone, with its field and no check box.
    return ExecuteDialog(owner, 0, parms);
}

DialogResult PromptForTextWithButtons(QWidget* owner, const std::string& caption, const std::string& prompt,
                                      const std::string& text, const std::string& okCaption,
                                      const std::string& cancelCaption, const TextCheck& check)
{
    DialogParms parms;
    parms.Caption = caption;
    parms.Prompt1 = prompt;
    parms.Text1 = text;
    parms.OkCaption = okCaption;
    parms.CancelCaption = cancelCaption;
    parms.CheckText1 = check;
    return ExecuteDialog(owner, 0, parms);
}

DialogResult PromptForTextWithOption(QWidget* owner, const std::string& caption, const std::string& prompt,
                                     const std::string& text, const std::string& checkBoxCaption, bool checked)
{
    DialogParms parms;
    parms.Caption = caption;
    parms.Prompt1 = prompt;
    parms.Text1 = text;
    parms.CheckBoxCaption = checkBoxCaption;
    parms.Checked = checked;
    // Layout 3 is the first row plus the check box.
    return ExecuteDialog(owner, 3, parms);
}
