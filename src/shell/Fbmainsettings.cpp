// The main window's settings controls: the adjustment panels and their options, and the
// input, output and general settings copied into the main set.
#include <algorithm>

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QToolBar>
#include <QTreeWidget>

#include "model/Testlevels.h"
#include "framework/app/Messageservice.h"
#include "framework/gui/Controlutils.h"
#include "framework/gui/Dialogform.h"
#include "framework/utils/Stringutils.h"
#include "import/Inputfiles.h"
#include "shell/Fbmainform.h"
#include "shell/Transponderpanel.h"
#include "shell/Filepagerules.h"
#include "shell/Settingscontrols.h"

namespace {

int TagOf(const QObject* control)
{
    return control ? control->property("Tag").toInt() : -1;
}

ControlRows::ControlValue ValueOf(const QWidget* control)
{
    ControlRows::ControlValue value;
    if (auto* edit = qobject_cast<const QLineEdit*>(control))
        value.text = edit->text().toStdString();
    else if (auto* button = qobject_cast<const QAbstractButton*>(control))
        value.checked = button->isChecked();
    else if (auto* combo = qobject_cast<const QComboBox*>(control))
        value.index = combo->currentIndex();
    return value;
}

// A field and the label that names it (its buddy) shown or hidden together.
void ShowField(QWidget* field, bool visible)
{
    field->setVisible(visible);
    if (QWidget* parent = field->parentWidget())
        for (QLabel* label : parent->findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
            if (label->buddy() == field)
                label->setVisible(visible);
}

}  // namespace

void TFBMain::ConnectSettingsControls()
{
    auto connectOption = [this](QWidget* control) {
        if (auto* edit = qobject_cast<QLineEdit*>(control))
            connect(edit, &QLineEdit::textEdited, this, [this, edit] { OptionChange(edit); });
        else if (auto* box = qobject_cast<QCheckBox*>(control))
            connect(box, &QCheckBox::clicked, this, [this, box] { OptionChange(box); });
        else if (auto* combo = qobject_cast<QComboBox*>(control))
            connect(combo, &QComboBox::activated, this, [this, combo] { OptionChange(combo); });
    };
    for (const ControlRows::ControlRow& row : ControlRows::AdjustmentRows())
        connectOption(Control(row.control));
    for (const char* name : {"RxInt", "SuppressErrorMessages", "P1ID0", "P1ID1", "P1ID2", "P1ID3"})
        connectOption(Control(name));

    for (QAbstractButton* button : ParmsButtons)
        connect(button, &QAbstractButton::clicked, this, [this, button] { ParmsBtnClick(button); });
    int position = 0;
    for (QRadioButton* button : {STNone, STReject, STWeight}) {
        button->setProperty("Tag", position++);
        button->setAutoExclusive(false);
        connect(button, &QRadioButton::clicked, this, [this, button] { StatTestOptionClick(button); });
    }
    for (QComboBox* combo : {OutputReceivers, SPSFormat, Interpolation})
        connect(combo, &QComboBox::activated, this, &TFBMain::InterpolationChange);
    connect(TransponderMatchingOption, &QComboBox::currentIndexChanged, this,
            &TFBMain::TransponderMatchingOptionClick);
    connect(StartYear, &QLineEdit::textEdited, this, &TFBMain::StartYearChange);
    TransponderMatchingOption->setToolTip(QString::fromStdString(ControlRows::TransponderMatchingHint(0)));
}

tessor_parms_struct& TFBMain::AdjustmentTarget()
{
    return RMDEnable->isChecked() ? rmdParms : mainParms;
}

void TFBMain::OptionChange(QObject* sender)
{
    if (loading)
        return;
    StoreInputSettings();
    tessor_parms_struct& target = AdjustmentTarget();
    ReadAdjustmentControls(target);
    RefreshAdjustmentControls(sender);
    modified = true;
}

void TFBMain::ReadAdjustmentControls(tessor_parms_struct& parms)
{
    for (const ControlRows::ControlRow& row : ControlRows::AdjustmentRows())
        ControlRows::ApplyRow(row, ValueOf(Control(row.control)), parms);
    parms.Test_Type = GetStatTestOption();
}

void TFBMain::RefreshAdjustmentControls(QObject* /*sender*/)
{
    const tessor_parms_struct& parms = AdjustmentTarget();
    auto* usePinger = qobject_cast<QCheckBox*>(Control("UsePingerDepth"));
    Control("PingerDepth")->setEnabled(usePinger->isChecked());
    auto* polyOrder = qobject_cast<QLineEdit*>(Control("PolyOrder"));
    const QString order = QString::number(parms.Poly_Order);
    if (polyOrder->text() != order)
        polyOrder->setText(order);
    CriticalVal->setText(QString::fromStdString(Utils::FormatFixedDot(CriticalValueOf(parms.Confidence), 3)));
    // Without a test the levels mean nothing.
    const bool testing = !STNone->isChecked();
    ConfidenceList->setEnabled(testing);
    PowerList->setEnabled(testing);
}

void TFBMain::ParmsBtnClick(QAbstractButton* button)
{
    const int tag = TagOf(button);
    if (tag < 0 || tag >= static_cast<int>(ParmsPanels.size()))
        return;
    // Buttons of one group: "Constrained" with "Range, Bearing, USBL", "General" with "RMD".
    static constexpr int group[8] = {1, 2, 3, 3, 4, 5, 6, 6};
    if (button->isChecked())
        for (int other = 0; other < 8; ++other)
            if (other != tag && group[other] == group[tag])
                ParmsButtons[static_cast<std::size_t>(other)]->setChecked(false);
    QWidget* panel = ParmsPanels[static_cast<std::size_t>(tag)];
    panel->setVisible(button->isChecked());
    // At its designed height, or taller where the style's fonts need it.
    if (button->isChecked())
        panel->setFixedHeight(std::max(panelHeights[static_cast<std::size_t>(tag)], panel->sizeHint().height()));
}

void TFBMain::StatTestOptionClick(QObject* sender)
{
    SetStatTestOption(TagOf(sender));
    RefreshAdjustmentControls(nullptr);
}

void TFBMain::SetStatTestOption(int position)
{
    int i = 0;
    for (QRadioButton* button : {STNone, STReject, STWeight})
        button->setChecked(i++ == position);
    modified = true;
}

int TFBMain::GetStatTestOption() const
{
    int i = 0;
    for (const QRadioButton* button : {STNone, STReject, STWeight}) {
        if (button->isChecked())
            return i;
        ++i;
    }
    return -1;
}

void TFBMain::StoreInputSettings()
{
    tessor_parms_struct& parms = mainParms;
    for (const ControlRows::ControlRow& row : ControlRows::InputRows())
        ControlRows::ApplyRow(row, ValueOf(Control(row.control)), parms);
    parms.Db_Folder = parms.Db_Folder_Is_File_Folder ? ControlRows::DbFolderOfFileFolder(parms.Fb_Folder)
                                                     : ControlRows::TrimFolder(DBFolder->text().toStdString());
    StoreFilePageSettings(parms);
    parms.Active_Page = PageControl->currentIndex();
    parms.Wp.Top = y();
    parms.Wp.Left = x();
    parms.Wp.Height = height();
    parms.Wp.Width = width();
    parms.Wp.State = 0;
    parms.Wp.Visible = true;
    // The seven stored states: every panel but the movement-detection one.
    static constexpr int stored[7] = {0, 1, 2, 3, 4, 5, 7};
    for (std::size_t i = 0; i < 7; ++i)
        parms.Speedbutton_Down[i] = ParmsButtons[static_cast<std::size_t>(stored[i])]->isChecked();
    parms.Transponder_Col_Widths = transponders_->ColumnWidths();
    parms.SPS_Output_Format = SPSFormat->currentIndex() + 1;
}

void TFBMain::InterpolationChange()
{
    const bool receivers = OutputReceivers->currentIndex() < 2;
    const bool parameters = receivers && Interpolation->currentIndex() > 0;
    ShowField(Interpolation, receivers);
    for (QWidget* field : {static_cast<QWidget*>(InterpModel), static_cast<QWidget*>(InterpolateDistance),
                           static_cast<QWidget*>(ExtrapolateDistance)})
        ShowField(field, parameters);
    ShowField(InterpPolyOrder, parameters && Gui::GetControlInt(InterpModel, 0) > 2);
    modified = true;
}

void TFBMain::ShowSettingStates()
{
    ShowRmdControls(RMDEnable->isChecked());
    // Only shows: the project is no more modified than before.
    const bool wasModified = modified;
    InterpolationChange();
    modified = wasModified;
    auto* usePinger = qobject_cast<QCheckBox*>(Control("UsePingerDepth"));
    Control("PingerDepth")->setEnabled(usePinger->isChecked());
}

void TFBMain::ShowRmdControls(bool rmd)
{
    if (auto* form = qobject_cast<QFormLayout*>(RMDPanel->layout()))
        for (const char* name : {"RMDWinLen", "RMDWinInc", "RMDdRThreshold", "RMDdRThresholdLen", "RMDMaxFailures"})
            if (QWidget* field = Control(name))
                for (int row = 0; row < form->rowCount(); ++row) {
                    QLayoutItem* item = form->itemAt(row, QFormLayout::FieldRole);
                    if (item != nullptr && (item->widget() == field ||
                                            (item->layout() != nullptr && item->layout()->indexOf(field) >= 0)))
                        form->setRowVisible(row, rmd);
                }
    if (auto* action = ToolBar->findChild<QAction*>(QStringLiteral("RMDControlPanelAction")))
        action->setVisible(rmd);
    Control("RMDWinLen")->setEnabled(rmd);
    Control("RMDWinInc")->setEnabled(rmd);
}

void TFBMain::TransponderMatchingOptionClick()
{
    TransponderMatchingOption->setToolTip(
        QString::fromStdString(ControlRows::TransponderMatchingHint(TransponderMatchingOption->currentIndex())));
}

void TFBMain::StartYearChange()
{
    if (::StartYearChange(StartYear->text().toStdString(), mainParms))
        modified = true;
}
