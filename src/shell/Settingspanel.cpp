/*
 * Builds the adjustment page's eight collapsible parameter panels and the output, data and
 * database groups, and moves their values between the controls and the parameter sets through the
 * SettingsFrame interface. BuildOutputSettings and BuildDataSettings must run before
 * BuildAdjustmentPage, which binds every control by name to the ControlRows tables.
 * ConnectSettingsControls must come after that binding because it walks the bound lists. A user
 * edit to an adjustment control reaches OptionChange, which reads every adjustment row into the
 * target set: the movement-detection set while Enable RMD is checked, the main set otherwise.
 * Showing a set fills the controls through the same rows, with some adjustment numbers formatted
 * to fixed decimals.
 */
#include "shell/Settingspanel.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>
#include <map>
#include <string>

#include "compute/Computecontrols.h"
#include "framework/gui/Controlutils.h"
#include "framework/utils/Stringutils.h"
#include "import/Inputfiles.h"
#include "model/Tessorprojectmanager.h"
#include "model/Testlevels.h"
#include "shell/Projectrules.h"
#include "shell/Settingscontrols.h"
#include "shell/Panelcontrols.h"

using PanelControls::Button;
using PanelControls::CheckBox;
using PanelControls::Edit;
using PanelControls::Named;
using PanelControls::Paint;
using PanelControls::RmdYellow;
using PanelControls::SetTag;
using PanelControls::TagOf;
using PanelControls::ValueOf;

namespace {

// Designed heights of the eight panels in ParmsPanels order; an opened panel takes the larger of
// its entry and its size hint.
constexpr int PanelDesignHeights[8] = {132, 82, 275, 28, 149, 168, 164, 64};

// The label is found or made under the parent by name through Named, and styled as a read-only
// echo of the value the shown solution used.
QLabel* UsedLabel(QWidget* parent, const char* name)
{
    auto* label = Named<QLabel>(parent, name);
    label->setMinimumWidth(48);
    label->setStyleSheet(QStringLiteral("color: #1f4e9a;"));
    label->setToolTip(QStringLiteral("Value used for the shown solution"));
    return label;
}

// A null control is skipped, so callers need not check whether a control was built.
void SetEditText(QLineEdit* edit, const std::string& text)
{
    if (edit)
        edit->setText(QString::fromStdString(text));
}

// An index outside the list, such as a stored 5 for a three-item combo box, clears the selection
// to -1 rather than keeping the old item.
void SetIndex(QComboBox* combo, int index)
{
    if (combo)
        combo->setCurrentIndex(index >= 0 && index < combo->count() ? index : -1);
}

// Decimals of the adjustment numbers as shown; -1 the shortest text that reads back.
const std::map<std::string, int>& AdjustmentDecimals()
{
    // The keys are control names from the adjustment table. Edits not listed here show
    // ShownValue's shortest text, and the entry with -1 shows FormatDoubleDot's text.
    static const std::map<std::string, int> decimals = {
        {"DefaultFBSD", 1},   {"Convergence", 2},      {"MinPickTime", 1},       {"MaxPickTime", 1},
        {"MaxDeltaPos", 1},   {"MaxSMA", 1},           {"MaxExtrel", 1},         {"MaxUV", 1},
        {"MaxEllipseFlat", 1}, {"CableDepth", 1},      {"DefaultAcousticSD", 1}, {"ConstrainedSD", 1},
        {"AcousticScale", 3}, {"TaT", 1},              {"DefaultBearingSD", 1},  {"PingerDepth", 1},
        {"RMDdRThreshold", -1}};
    return decimals;
}

// The picture's decimals, unless they would show a set value as zero: a convergence of
// 0.001 shown as "0.00" reads back as 0, and Start then refuses the project.
std::string PictureTextKeepingValue(double value, int decimals)
{
    std::string text = Utils::FormatFixedDot(value, decimals);
    // Zero itself, and any value whose text does not read back as zero, keep the picture's
    // decimals.
    if (value == 0.0 || Utils::StrToFloatDotOrZero(text) != 0.0)
        return text;
    // Compared in float precision: a text is accepted once it reads back to the same float that
    // the value rounds to, as a float field would store it.
    const float stored = static_cast<float>(value);
    // Tries one more decimal at a time, up to nine: 0.001 with two decimals fails at "0.00" and is
    // accepted at "0.001". If nine decimals still do not match, the float's own text is shown.
    for (int shown = decimals + 1; shown <= 9; ++shown) {
        text = Utils::FormatFixedDot(value, shown);
        if (static_cast<float>(Utils::StrToFloatDotOrZero(text)) == stored)
            return text;
    }
    return Utils::FormatDoubleDot(stored);
}

// Reads any numeric or bool field as a double for formatting; a string field gives 0.
double NumberOf(const ControlRows::FieldRef& field)
{
    return std::visit(
        [](auto* value) -> double {
            using T = std::remove_pointer_t<decltype(value)>;
            if constexpr (std::is_same_v<T, std::string>)
                return 0.0;
            else
                return static_cast<double>(*value);
        },
        field);
}

// An edit with its "Used" label (the value of the shown solution) in a row.
QLabel* FieldRow(QFormLayout* form, const char* caption, QWidget* control, const char* usedName)
{
    QWidget* parent = form->parentWidget();
    // Without a used name the control takes a plain row and the result is nullptr, so callers pass
    // the result to KeepUsed only when a name was given, since KeepUsed reads the label's object
    // name.
    if (!usedName) {
        form->addRow(QLatin1String(caption), control);
        return nullptr;
    }
    // The edit and its used label share one field cell; ShowRmdControls later finds the edit by
    // searching this nested layout.
    auto* row = new QHBoxLayout;
    row->addWidget(control);
    QLabel* used = UsedLabel(parent, usedName);
    row->addWidget(used);
    row->addStretch(1);
    form->addRow(QLatin1String(caption), row);
    return used;
}

// No length limit: a number too long for its range is refused by name, never cut.
QLineEdit* NumberEdit(QFormLayout* form, const char* name)
{
    return Edit(form->parentWidget(), name, 0, 80);
}

QCheckBox* CheckRow(QFormLayout* form, const char* name, const char* caption)
{
    // The check box takes the whole row, with its caption as its own text.
    QCheckBox* box = CheckBox(form->parentWidget(), name, QLatin1String(caption));
    form->addRow(box);
    return box;
}

}  // namespace

// Only stores the frame; no control exists until the Build methods run.
SettingsPanel::SettingsPanel(SettingsFrame& frame) : frame_(frame) {}

QWidget* SettingsPanel::BuildOutputSettings(QWidget& page)
{
    // Kept in outputBox_ so that BindRows can find the output rows' controls inside it.
    auto* output = new QGroupBox(QStringLiteral("SPS Output"), &page);
    outputBox_ = output;
    auto* form = new QGridLayout(output);
    OutputFolder = Edit(output, "OutputFolder");
    // The browse button and the "Open" button the file pages put beside it are the pages'
    // folder commands, which find this field by the button's tag.
    OutputFolderBrowse = Button(output, "OutputFolderBrowse", QStringLiteral("..."));
    OutputFolderBrowse->setMaximumWidth(32);
    // Tag 3 identifies this folder to the file pages' folder commands; the database browse button
    // carries 4.
    SetTag(OutputFolderBrowse, 3);
    Suffix = Edit(output, "Suffix", 0, 120);
    IndexOverride = Edit(output, "IndexOverride", 1, 40);
    UseTimeOfFirstShot = CheckBox(output, "UseTimeOfFirstShot", QStringLiteral("Use time of first shot"));
    UseCMPrecision = CheckBox(output, "UseCMPrecision", QStringLiteral("Use cm precision"));
    Interpolation = Named<QComboBox>(output, "Interpolation");
    Interpolation->addItems({QStringLiteral("None"), QStringLiteral("Unsolved receivers"),
                             QStringLiteral("All receivers")});
    InterpModel = Edit(output, "InterpModel", 0, 60);
    InterpPolyOrder = Edit(output, "InterpPolyOrder", 0, 60);
    // Hidden until InterpolationChange or ParmChange find more than two transponders for the
    // model; its label below is hidden the same way.
    InterpPolyOrder->setVisible(false);
    InterpolateDistance = Edit(output, "InterpolateDistance", 0, 90);
    ExtrapolateDistance = Edit(output, "ExtrapolateDistance", 0, 90);
    OutputReceivers = Named<QComboBox>(output, "OutputReceivers");
    OutputReceivers->addItems({QStringLiteral("All receivers"), QStringLiteral("Solved/Interpolated receivers"),
                               QStringLiteral("Transponders")});
    SPSFormat = Named<QComboBox>(output, "SPSFormat");
    SPSFormat->addItems({QStringLiteral("Revision 1.0"), QStringLiteral("Revision 2.1")});
    // Its click is the compute controls' output command, as the tool bar's Output SPS.
    Output2Btn = Button(output, "Output2Btn", QStringLiteral("Output SPS"));
    // The icon comes from the owner window's style, so Owner must already return a live widget
    // when the panel is built.
    Output2Btn->setIcon(frame_.Owner().style()->standardIcon(QStyle::SP_DialogSaveButton));
    // Two columns of settings, so the file lists above keep their height.
    form->addWidget(new QLabel(QStringLiteral("Output folder:"), output), 0, 0);
    auto* folderRow = new QHBoxLayout;
    folderRow->addWidget(OutputFolder, 1);
    folderRow->addWidget(OutputFolderBrowse);
    outputFolderRow_ = folderRow;
    form->addLayout(folderRow, 0, 1, 1, 3);
    // Puts the caption and the field in adjacent grid columns and records the label, so that
    // ShowField can hide both together.
    auto place = [&](int row, int column, const QString& caption, QWidget* field) {
        auto* label = new QLabel(caption, output);
        label->setBuddy(field);
        form->addWidget(label, row, column);
        form->addWidget(field, row, column + 1);
        buddyLabel_[field] = label;
        return label;
    };
    place(1, 0, QStringLiteral("Filename Suffix:"), Suffix);
    place(2, 0, QStringLiteral("Index:"), IndexOverride);
    place(3, 0, QStringLiteral("SPS format:"), SPSFormat);
    place(4, 0, QStringLiteral("Output:"), OutputReceivers);
    place(1, 2, QStringLiteral("Interpolation:"), Interpolation);
    place(2, 2, QStringLiteral("No. transponders for model:"), InterpModel);
    place(3, 2, QStringLiteral("Polynomial order:"), InterpPolyOrder)->setVisible(false);
    place(4, 2, QStringLiteral("Max. interpolation dist:"), InterpolateDistance);
    place(5, 2, QStringLiteral("Max. extrapolation dist:"), ExtrapolateDistance);
    form->addWidget(UseTimeOfFirstShot, 5, 0, 1, 2);
    form->addWidget(UseCMPrecision, 6, 0, 1, 2);
    form->addWidget(Output2Btn, 6, 2, 1, 2, Qt::AlignLeft);
    form->setColumnStretch(1, 1);
    form->setColumnStretch(3, 1);
    output->setMaximumWidth(760);
    return output;
}

// Returns the row holding the data and database groups; the caller places it on the page.
QLayout* SettingsPanel::BuildDataSettings(QWidget& page)
{
    auto* options = new QHBoxLayout;
    // The group boxes are kept in members because the output rows bind controls inside them:
    // TransponderMatchingOption and StartYear here, and DBFolderCheckBox in the database box.
    auto* data = new QGroupBox(QStringLiteral("Data"), &page);
    dataBox_ = data;
    auto* dataLayout = new QFormLayout(data);
    StartYear = Edit(data, "StartYear", 0, 60);
    StartYear->setToolTip(QStringLiteral("Year of survey start"));
    TransponderMatchingOption = Named<QComboBox>(data, "TransponderMatchingOption");
    TransponderMatchingOption->addItems({QStringLiteral("Offset"), QStringLiteral("ID Number")});
    dataLayout->addRow(QStringLiteral("Start year:"), StartYear);
    dataLayout->addRow(QStringLiteral("Transponder matching:"), TransponderMatchingOption);
    options->addWidget(data);

    auto* database = new QGroupBox(QStringLiteral("Database Folder"), &page);
    databaseBox_ = database;
    auto* databaseLayout = new QVBoxLayout(database);
    DBFolderCheckBox = CheckBox(database, "DBFolderCheckBox", QStringLiteral("Same as file folder"));
    // Holds the folder edit and its browse button, and is hidden while the check box says the
    // database folder is the file folder.
    DBFolderPanel = Named<QWidget>(database, "DBFolderPanel");
    auto* dbRow = new QHBoxLayout(DBFolderPanel);
    dbRow->setContentsMargins(0, 0, 0, 0);
    DBFolder = Edit(DBFolderPanel, "DBFolder");
    // Browsed and opened by the file pages' folder commands, as the output folder.
    DBFolderBrowse = Button(DBFolderPanel, "DBFolderBrowse", QStringLiteral("..."));
    DBFolderBrowse->setMaximumWidth(32);
    SetTag(DBFolderBrowse, 4);
    dbRow->addWidget(DBFolder, 1);
    dbRow->addWidget(DBFolderBrowse);
    dbFolderRow_ = dbRow;
    databaseLayout->addWidget(DBFolderCheckBox);
    databaseLayout->addWidget(DBFolderPanel);
    options->addWidget(database, 1);
    return options;
}

void SettingsPanel::BuildAdjustmentPage(QWidget& page, QHBoxLayout& pageLayout)
{
    // Built after the output and data groups, since BindRows below also searches those boxes.
    ParmsScrollBox = Named<QScrollArea>(&page, "ParmsScrollBox");
    ParmsScrollBox->setWidgetResizable(true);
    ParmsScrollBox->setMinimumWidth(330);
    auto* parms = new QWidget;
    const std::array<QFormLayout*, 8> forms = BuildParameterPanels(*parms);
    ParmsScrollBox->setWidget(parms);
    // The named members alias the array entries so that the Build methods and other code can reach
    // a panel directly.
    ComputeParmsPanel = ParmsPanels[0];
    FBParmsPanel = ParmsPanels[1];
    AcousticParmsPanel = ParmsPanels[2];
    ConstrainedParmsPanel = ParmsPanels[3];
    StatTestPanel = ParmsPanels[4];
    RejPanel = ParmsPanels[5];
    RMDPanel = ParmsPanels[6];
    GeneralPanel = ParmsPanels[7];
    Paint(RMDPanel, RmdYellow);

    BuildComputeParms(forms[0]);
    BuildFirstBreakParms(forms[1]);
    BuildAcousticParms(forms[2]);
    BuildConstrainedParms(forms[3]);
    BuildStatTestParms(forms[4]);
    BuildRejectionParms(forms[5]);
    BuildRmdParms(forms[6]);
    BuildGeneralParms(forms[7]);
    // Filled before any set is shown, since the combo box indexes stored in the sets need the
    // items present.
    FillLevelLists();
    // Every control of the settings tables exists now: the output settings were built first.
    adjustmentControls_ = PanelControls::BindRows({parms}, ControlRows::AdjustmentRows());
    outputControls_ = PanelControls::BindRows({outputBox_, dataBox_, databaseBox_, parms}, ControlRows::OutputRows());

    // FitSettingsWidth fixes the width, so the settings never scroll sideways.
    ParmsScrollBox->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Measured in the style's fonts while every panel and row is still shown.
    parms->ensurePolished();
    FitSettingsWidth();
    // Rows shown, hidden or restyled later may need more room.
    parms->installEventFilter(this);
    pageLayout.addWidget(ParmsScrollBox);
}

std::array<QFormLayout*, 8> SettingsPanel::BuildParameterPanels(QWidget& parms)
{
    // Buttons and panels alternate in one column, one pixel apart, with a stretch at the end so
    // that open panels stack from the top.
    auto* parmsLayout = new QVBoxLayout(&parms);
    parmsLayout->setContentsMargins(0, 0, 0, 0);
    parmsLayout->setSpacing(1);

    struct PanelSpec {
        const char* button;
        const char* caption;
        const char* panel;
    };
    const PanelSpec specs[8] = {
        {"ComputeParmsBtn", "Adjustment", "ComputeParmsPanel"},
        {"FBParmsBtn", "First Break", "FBParmsPanel"},
        {"AcousticParmsBtn", "Range, Bearing, USBL", "AcousticParmsPanel"},
        {"ConstrainedParmsBtn", "Constrained Receiver Parameters", "ConstrainedParmsPanel"},
        {"StatTestBtn", "Observation Rejection", "StatTestPanel"},
        {"RejBtn", "Position Rejection", "RejPanel"},
        {"RMDBtn", "Receiver Movement Detection", "RMDPanel"},
        {"GeneralBtn", "General", "GeneralPanel"},
    };
    std::array<QFormLayout*, 8> forms{};
    for (int i = 0; i < 8; ++i) {
        QPushButton* button = Button(&parms, specs[i].button, QLatin1String(specs[i].caption));
        button->setCheckable(true);
        // Every panel starts open; ShowProjectSettings and ParmsBtnClick later decide which ones
        // stay visible.
        button->setChecked(true);
        // The tag is the panel's index, which ParmsBtnClick uses to reach ParmsPanels and
        // panelHeights_.
        SetTag(button, i);
        QWidget* panel = Named<QWidget>(&parms, specs[i].panel);
        forms[static_cast<std::size_t>(i)] = new QFormLayout(panel);
        forms[static_cast<std::size_t>(i)]->setContentsMargins(8, 4, 8, 4);
        parmsLayout->addWidget(button);
        parmsLayout->addWidget(panel);
        ParmsButtons[static_cast<std::size_t>(i)] = button;
        ParmsPanels[static_cast<std::size_t>(i)] = panel;
        panelHeights_[static_cast<std::size_t>(i)] = PanelDesignHeights[i];
    }
    parmsLayout->addStretch(1);
    return forms;
}

void SettingsPanel::BuildComputeParms(QFormLayout* f)
{
    // KeepUsed registers each used label by name. The edit's own name must match the adjustment
    // table's control name for BindRows to find it.
    KeepUsed(FieldRow(f, "Max iterations:", NumberEdit(f, "MaxIterations"), "MaxIterationsUsed"));
    KeepUsed(FieldRow(f, "Convergence:", NumberEdit(f, "Convergence"), "ConvergenceUsed"));
    CheckRow(f, "ForceUV", "Force UV to unity");
    KeepUsed(FieldRow(f, "Min data value:", NumberEdit(f, "MinPickTime"), "MinPickTimeUsed"));
    KeepUsed(FieldRow(f, "Max data value:", NumberEdit(f, "MaxPickTime"), "MaxPickTimeUsed"));
}

void SettingsPanel::BuildFirstBreakParms(QFormLayout* f)
{
    KeepUsed(FieldRow(f, "Observation SD:", NumberEdit(f, "DefaultFBSD"), "FBSDUsed"));
    PolyOrder = NumberEdit(f, "PolyOrder");
    KeepUsed(FieldRow(f, "Polynomial order:", PolyOrder, "PolyOrderUsed"));
    CheckRow(f, "SlopeRange", "Picks are slope range");
}

void SettingsPanel::BuildAcousticParms(QFormLayout* f)
{
    KeepUsed(FieldRow(f, "Rng/USBL SD:", NumberEdit(f, "DefaultAcousticSD"), "AcousticSDUsed"));
    // The scale has no used label, so nothing is kept for it.
    FieldRow(f, "Rng/USBL Scale:", NumberEdit(f, "AcousticScale"), nullptr);
    KeepUsed(FieldRow(f, "Bearing SD:", NumberEdit(f, "DefaultBearingSD"), "BearingSDUsed"));
    KeepUsed(FieldRow(f, "Turnaround Time:", NumberEdit(f, "TaT"), "TaTUsed"));
    // EnableDepthSettings enables these four controls, and PingerDepth's enabled state also
    // follows the UsePingerDepth box.
    CableDepth = NumberEdit(f, "CableDepth");
    FieldRow(f, "Transponder depth:", CableDepth, nullptr);
    ComputeCableDepth = CheckRow(f, "ComputeCableDepth", "Compute transponder depths");
    UsePingerDepth = CheckRow(f, "UsePingerDepth", "Use fixed pinger depth");
    PingerDepth = NumberEdit(f, "PingerDepth");
    FieldRow(f, "Pinger depth:", PingerDepth, nullptr);
    CheckRow(f, "SolveScale", "Solve scale");
    CheckRow(f, "SolveCO", "Solve C-O");
}

void SettingsPanel::BuildConstrainedParms(QFormLayout* f)
{
    KeepUsed(FieldRow(f, "Observation SD:", NumberEdit(f, "ConstrainedSD"), "ConstrainedSDUsed"));
}

void SettingsPanel::BuildStatTestParms(QFormLayout* f)
{
    QWidget* panel = f->parentWidget();
    auto* tests = new QHBoxLayout;
    // The radio buttons have no ControlRow; GetStatTestOption reads their checked position into
    // Test_Type.
    STNone = Named<QRadioButton>(panel, "STNone");
    STNone->setText(QStringLiteral("None"));
    STReject = Named<QRadioButton>(panel, "STReject");
    STReject->setText(QStringLiteral("Auto reject"));
    STWeight = Named<QRadioButton>(panel, "STWeight");
    STWeight->setText(QStringLiteral("Auto weight"));
    tests->addWidget(STNone);
    tests->addWidget(STReject);
    tests->addWidget(STWeight);
    QLabel* testUsed = KeepUsed(UsedLabel(panel, "StatTestUsed"));
    // Room for the widest test name it shows, so the settings column is made wide enough.
    for (const char* shown : {"None", "Auto Rej", "Auto Wt"})
        testUsed->setMinimumWidth(
            std::max(testUsed->minimumWidth(), testUsed->fontMetrics().horizontalAdvance(QLatin1String(shown)) + 4));
    tests->addWidget(testUsed);
    f->addRow(tests);
    // FillLevelLists adds their items later, and the order of those items gives the indexes stored
    // in Confidence and Power.
    ConfidenceList = Named<QComboBox>(panel, "ConfidenceList");
    PowerList = Named<QComboBox>(panel, "PowerList");
    KeepUsed(FieldRow(f, "Confidence (%):", ConfidenceList, "ConfidenceUsed"));
    KeepUsed(FieldRow(f, "Power (%):", PowerList, "PowerUsed"));
    auto* critical = new QHBoxLayout;
    // Shows the critical value for the chosen confidence; RefreshAdjustmentControls and
    // ShowAdjustmentParms fill it.
    CriticalVal = Named<QLabel>(panel, "CriticalVal");
    critical->addWidget(CriticalVal);
    critical->addWidget(KeepUsed(UsedLabel(panel, "CriticalValUsed")));
    critical->addStretch(1);
    f->addRow(QStringLiteral("Critical value:"), critical);
}

void SettingsPanel::BuildRejectionParms(QFormLayout* f)
{
    KeepUsed(FieldRow(f, "Max delta position:", NumberEdit(f, "MaxDeltaPos"), "MaxDeltaPosUsed"));
    KeepUsed(FieldRow(f, "Max SMA:", NumberEdit(f, "MaxSMA"), "MaxSMAUsed"));
    KeepUsed(FieldRow(f, "Max ext. reliability:", NumberEdit(f, "MaxExtrel"), "MaxExtrelUsed"));
    KeepUsed(FieldRow(f, "Max unit variance:", NumberEdit(f, "MaxUV"), "MaxUVUsed"));
    KeepUsed(FieldRow(f, "Max ellipse flattening:", NumberEdit(f, "MaxEllipseFlat"), "MaxEllipseUsed"));
    KeepUsed(FieldRow(f, "Min DoF", NumberEdit(f, "MinDoF"), "MinDoFUsed"));
}

void SettingsPanel::BuildRmdParms(QFormLayout* f)
{
    // Its state picks which set the adjustment controls read into and show from; it has no table
    // row.
    RMDEnable = CheckRow(f, "RMDEnable", "Enable RMD");
    struct RmdRow {
        const char* caption;
        const char* name;
        const char* usedName;
    };
    static constexpr RmdRow rmdRows[5] = {
        {"Win length (obs):", "RMDWinLen", "RMDWinLenUsed"},
        {"Win increment (obs):", "RMDWinInc", "RMDWinIncUsed"},
        {"Radial diff. threshold:", "RMDdRThreshold", "RMDdRThresholdUsed"},
        {"Threshold length (obs):", "RMDdRThresholdLen", "RMDdRThresholdLenUsed"},
        {"Max % failures allowed:", "RMDMaxFailures", "RMDMaxFailuresUsed"},
    };
    // The fields and used labels are kept by index in rmdFields_ and rmdUsed_, which
    // ShowRmdControls and ShowRmdSettingsUsed walk in the same order.
    for (std::size_t i = 0; i < rmdFields_.size(); ++i) {
        rmdFields_[i] = NumberEdit(f, rmdRows[i].name);
        rmdUsed_[i] = KeepUsed(FieldRow(f, rmdRows[i].caption, rmdFields_[i], rmdRows[i].usedName));
    }
}

QLabel* SettingsPanel::KeepUsed(QLabel* label)
{
    // Keyed by object name; emplace leaves an earlier label with the same name in place.
    usedLabels_.emplace(label->objectName().toStdString(), label);
    return label;
}

void SettingsPanel::BuildGeneralParms(QFormLayout* f)
{
    // Bound through the output rows, yet connected to OptionChange like the adjustment controls.
    RxInt = NumberEdit(f, "RxInt");
    KeepUsed(FieldRow(f, "Max transponder sep", RxInt, "MaxRxIntUsed"));
    SuppressErrorMessages = CheckRow(f, "SuppressErrorMessages", "Suppress error messages");
}

void SettingsPanel::FillLevelLists()
{
    // Index 0 is "85", index 1 is "90" and so on. An ItemIndex row stores the position, so
    // reordering or inserting levels changes what stored sets mean.
    for (const char* level : {"85", "90", "95", "98", "99", "99.5", "99.9"})
        ConfidenceList->addItem(QLatin1String(level));
    for (const char* level : {"1", "5", "10", "15", "20"})
        PowerList->addItem(QLatin1String(level));
}

void SettingsPanel::ConnectSettingsControls()
{
    // textEdited, clicked and activated fire on user action only, not on setText, setChecked or
    // setCurrentIndex, so filling controls from a set never reaches OptionChange through these
    // connections.
    auto connectOption = [this](QWidget* control) {
        if (auto* edit = qobject_cast<QLineEdit*>(control))
            connect(edit, &QLineEdit::textEdited, this, [this, edit] { OptionChange(edit); });
        else if (auto* box = qobject_cast<QCheckBox*>(control))
            connect(box, &QCheckBox::clicked, this, [this, box] { OptionChange(box); });
        else if (auto* combo = qobject_cast<QComboBox*>(control))
            connect(combo, &QComboBox::activated, this, [this, combo] { OptionChange(combo); });
    };
    // Walks the bound list, so this method must run after BuildAdjustmentPage.
    for (QWidget* control : adjustmentControls_)
        connectOption(control);
    // The source page's P1/90 identifiers are stored as the settings are: the file pages
    // connect them.
    for (QWidget* control : {static_cast<QWidget*>(RxInt), static_cast<QWidget*>(SuppressErrorMessages)})
        connectOption(control);

    for (QAbstractButton* button : ParmsButtons)
        connect(button, &QAbstractButton::clicked, this, [this, button] { ParmsBtnClick(button); });
    int position = 0;
    // Tags 0, 1 and 2 are the Test_Type values. Auto-exclusion is off, so SetStatTestOption alone
    // decides which button is checked, none included.
    for (QRadioButton* button : {STNone, STReject, STWeight}) {
        SetTag(button, position++);
        button->setAutoExclusive(false);
        connect(button, &QRadioButton::clicked, this, [this, button] { StatTestOptionClick(button); });
    }
    // Each of the three choices re-runs InterpolationChange, which also marks the project
    // modified.
    for (QComboBox* combo : {OutputReceivers, SPSFormat, Interpolation})
        connect(combo, &QComboBox::activated, this, &SettingsPanel::InterpolationChange);
    // currentIndexChanged also fires when a project fills the combo box, so the hint keeps in
    // step.
    connect(TransponderMatchingOption, &QComboBox::currentIndexChanged, this,
            &SettingsPanel::TransponderMatchingOptionClick);
    connect(StartYear, &QLineEdit::textEdited, this, &SettingsPanel::StartYearChange);
    // The first hint matches the first item, Offset.
    TransponderMatchingOption->setToolTip(QString::fromStdString(ControlRows::TransponderMatchingHint(0)));

    // These also run on programmatic changes, as loading expects.
    connect(DBFolderCheckBox, &QCheckBox::clicked, this, &SettingsPanel::DBFolderCheckBoxClick);
    connect(DBFolder, &QLineEdit::textChanged, this, &SettingsPanel::DBFolderChange);
    for (QLineEdit* edit : {OutputFolder, Suffix, IndexOverride, InterpPolyOrder, ExtrapolateDistance, InterpModel,
                            InterpolateDistance})
        connect(edit, &QLineEdit::textChanged, this, &SettingsPanel::ParmChange);
    for (QCheckBox* box : {UseTimeOfFirstShot, UseCMPrecision})
        connect(box, &QCheckBox::toggled, this, &SettingsPanel::ParmChange);
}

void SettingsPanel::ShowDatabaseFolder(const tessor_parms_struct& parms)
{
    DBFolderCheckBox->setChecked(parms.Db_Folder_Is_File_Folder);
    // The folder text goes through ProjectDatabaseFolder before it is shown. When the text
    // changes, DBFolderChange copies it into the main set's Db_Folder.
    SetEditText(DBFolder, ProjectDatabaseFolder(parms));
    DBFolderPanel->setVisible(!DBFolderCheckBox->isChecked());
}

void SettingsPanel::ShowProjectSettings(const tessor_parms_struct& parms, double fileVersion)
{
    ShowDatabaseFolder(parms);
    SetEditText(OutputFolder, parms.Output_Folder);
    // The separation is shown with one decimal.
    SetEditText(RxInt, Utils::FormatFixedDot(parms.Rx_Int, 1));
    SetEditText(Suffix, parms.Suffix);

    // The seven stored panel states: every panel but the movement-detection one. A set
    // state presses its button; a clear one leaves it.
    static constexpr std::size_t stored[7] = {0, 1, 2, 3, 4, 5, 7};
    // Maps the stored array's positions 0 to 6 onto panels 0 to 5 and 7, skipping panel 6.
    for (std::size_t i = 0; i < 7; ++i)
        if (parms.Speedbutton_Down[i])
            ParmsButtons[stored[i]]->setChecked(true);
    // Each stored panel's visibility follows its button, including a button left pressed from
    // before.
    for (std::size_t i : stored) {
        QWidget* panel = ParmsPanels[i];
        const bool down = ParmsButtons[i]->isChecked();
        panel->setVisible(down);
        if (down)
            panel->setFixedHeight(std::max(panelHeights_[i], panel->sizeHint().height()));
    }

    // For older project files these controls keep what they already show.
    if (fileVersion > ProjectRules::ReceiverIndexVersion)
        SetEditText(IndexOverride, parms.Index_Override);
    UseTimeOfFirstShot->setChecked(parms.Use_Time_Of_First_Shot);
    UseCMPrecision->setChecked(parms.Use_CM_Precision);
    SetIndex(Interpolation, parms.Interpolation);
    SetEditText(InterpPolyOrder, std::to_string(parms.Interp_Poly_Order));
    SetEditText(InterpolateDistance, Utils::FormatDoubleDot(parms.Interpolate_Distance));
    SetEditText(ExtrapolateDistance, Utils::FormatDoubleDot(parms.Extrapolate_Distance));
    SetIndex(OutputReceivers, parms.Output_Receivers);
    SetEditText(InterpModel, std::to_string(parms.Interp_Model));
    if (fileVersion > ProjectRules::SpsFormatVersion)
        SetIndex(SPSFormat, parms.SPS_Output_Format - 1);
    SetIndex(TransponderMatchingOption, parms.Transponder_Matching);
    // A stored year of 0 shows the current year instead.
    SetEditText(StartYear, std::to_string(parms.Start_Year != 0 ? parms.Start_Year : QDate::currentDate().year()));
    // The output settings' fields show or hide by the choices just made.
    InterpolationChange();
}

void SettingsPanel::StoreProjectSettings(tessor_parms_struct& parms) const
{
    // The single-value settings of this panel, by the control table; the file pages store
    // theirs, the data folder among them, which the database folder follows.
    const std::span<const ControlRows::ControlRow> rows = ControlRows::OutputRows();
    // outputControls_ holds one control per output row in the same order, so index i pairs them.
    // DBFolderCheckBox's row comes before the database folder below is derived, so
    // Db_Folder_Is_File_Folder is already set when that happens.
    for (std::size_t i = 0; i < rows.size(); ++i)
        ControlRows::ApplyRow(rows[i], ValueOf(outputControls_[i]), parms);
    parms.Db_Folder = ProjectDatabaseFolder(parms.Db_Folder_Is_File_Folder, frame_.DataFolderText(),
                                            DBFolder->text().toStdString());
    // The seven stored states: every panel but the movement-detection one.
    static constexpr int stored[7] = {0, 1, 2, 3, 4, 5, 7};
    for (std::size_t i = 0; i < 7; ++i)
        parms.Speedbutton_Down[i] = ParmsButtons[static_cast<std::size_t>(stored[i])]->isChecked();
    // The combo box index is stored 1-based; no selection stores 0.
    parms.SPS_Output_Format = SPSFormat->currentIndex() + 1;
}

void SettingsPanel::ShowEmptyNumberFields(tessor_parms_struct& parms)
{
    // Each table is passed with its own bound controls, in matching order.
    PanelControls::ShowEmptyNumberRows(ControlRows::AdjustmentRows(), adjustmentControls_, parms);
    PanelControls::ShowEmptyNumberRows(ControlRows::OutputRows(), outputControls_, parms);
}

bool SettingsPanel::TakeNumberFields()
{
    // Brings a refused control into view: first its page, then any hidden parameter panel that
    // contains it.
    const auto reveal = [this](QWidget* control) {
        PanelControls::ShowPageOf(control);
        for (std::size_t i = 0; i < ParmsPanels.size(); ++i)
            if (ParmsPanels[i] != nullptr && ParmsPanels[i]->isAncestorOf(control) && ParmsPanels[i]->isHidden())
                OpenParameterPanel(static_cast<int>(i));
    };
    // The && stops at the first table with a refused number, so the output rows are taken only
    // when every adjustment number was.
    return PanelControls::TakeNumberRows(ControlRows::AdjustmentRows(), adjustmentControls_, reveal) &&
           PanelControls::TakeNumberRows(ControlRows::OutputRows(), outputControls_, reveal);
}

tessor_parms_struct& SettingsPanel::AdjustmentTarget()
{
    // Every read and refresh of the adjustment controls goes to this set, so toggling Enable RMD
    // switches which set the edits change.
    return RMDEnable->isChecked() ? frame_.RmdParms() : frame_.MainParms();
}

void SettingsPanel::OptionChange(QObject* sender)
{
    // Nothing is stored while the frame reports that a project is loading.
    if (frame_.Loading())
        return;
    // The input settings are stored first, so the main set's input part is current before the
    // adjustment rows are read.
    frame_.StoreInputSettings();
    tessor_parms_struct& target = AdjustmentTarget();
    // Reads every adjustment control, not just the sender, so one change writes the whole table
    // into the target set.
    ReadAdjustmentControls(target);
    RefreshAdjustmentControls(sender);
    frame_.SetModified(true);
}

void SettingsPanel::ReadAdjustmentControls(tessor_parms_struct& parms)
{
    const std::span<const ControlRows::ControlRow> rows = ControlRows::AdjustmentRows();
    for (std::size_t i = 0; i < rows.size(); ++i)
        ControlRows::ApplyRow(rows[i], ValueOf(adjustmentControls_[i]), parms);
    // -1 when no test button is checked.
    parms.Test_Type = GetStatTestOption();
}

void SettingsPanel::RefreshAdjustmentControls(QObject* /*sender*/)
{
    const tessor_parms_struct& parms = AdjustmentTarget();
    // The pinger depth can be edited only while a fixed pinger depth is used.
    PingerDepth->setEnabled(UsePingerDepth->isChecked());
    // The order as stored, for an order the field took; typed text it refuses (too large
    // included) stays as typed, to be told by the command that uses it: never cut.
    const QString order = QString::number(parms.Poly_Order);
    const ControlRows::ControlRow* row = nullptr;
    for (const ControlRows::ControlRow& r : ControlRows::AdjustmentRows())
        if (std::string_view(r.control) == "PolyOrder")
            row = &r;
    // An accepted text that differs from the stored order, such as "07" for 7, is replaced by "7";
    // refused text and text already equal to it stay as they are.
    if (PolyOrder->text() != order && row != nullptr &&
        ControlRows::RowProblem(*row, {PolyOrder->text().toStdString()}).empty())
        PolyOrder->setText(order);
    // The critical value for the set's confidence, with three decimals.
    CriticalVal->setText(QString::fromStdString(Utils::FormatFixedDot(CriticalValueOf(parms.Confidence), 3)));
    ShowTestLevelsState();
}

void SettingsPanel::ShowTestLevelsState()
{
    // Without a test the levels mean nothing.
    const bool testing = GetStatTestOption() != 0;
    ConfidenceList->setEnabled(testing);
    PowerList->setEnabled(testing);
}

// Takes the set by value because ShownValue and the row accessors need a non-const set, and this
// leaves the caller's set untouched. Each bound control is filled according to its widget type;
// edits listed in AdjustmentDecimals use that picture rather than the shortest text.
void SettingsPanel::ShowAdjustmentParms(tessor_parms_struct parms)
{
    const auto& decimals = AdjustmentDecimals();
    const std::span<const ControlRows::ControlRow> rows = ControlRows::AdjustmentRows();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const ControlRows::ControlRow& row = rows[i];
        QWidget* control = adjustmentControls_[i];
        if (auto* box = qobject_cast<QCheckBox*>(control)) {
            box->setChecked(ControlRows::ShownValue(row, parms).checked);
        } else if (auto* combo = qobject_cast<QComboBox*>(control)) {
            SetIndex(combo, ControlRows::ShownValue(row, parms).index);
        } else if (auto* edit = qobject_cast<QLineEdit*>(control)) {
            const auto picture = decimals.find(row.control);
            if (picture == decimals.end())
                SetEditText(edit, ControlRows::ShownValue(row, parms).text);
            else if (picture->second < 0)
                SetEditText(edit, Utils::FormatDoubleDot(NumberOf(row.field(parms))));
            else
                SetEditText(edit, PictureTextKeepingValue(NumberOf(row.field(parms)), picture->second));
        }
    }
    // Not an adjustment row, so it is shown here apart from the table.
    if (SuppressErrorMessages)
        SuppressErrorMessages->setChecked(parms.Suppress_Error_Messages);
    // Also refreshes the state of the level lists and marks the project modified.
    SetStatTestOption(parms.Test_Type);
    CriticalVal->setText(QString::fromStdString(Utils::FormatFixedDot(CriticalValueOf(parms.Confidence), 3)));
}

void SettingsPanel::StoreAdjustmentParms()
{
    // The controls are read into the set that Enable RMD selects. The copied set lists are then
    // updated from the main set and handed back whole.
    const bool rmd = RMDEnable->isChecked();
    ReadAdjustmentControls(rmd ? frame_.RmdParms() : frame_.MainParms());
    ParameterSetLists lists = frame_.CopyParameterSets();
    ::StoreAdjustmentParms(rmd, frame_.MainParms(), lists);
    frame_.TakeParameterSets(std::move(lists));
}

void SettingsPanel::ApplyAdjustmentDefaults()
{
    tessor_parms_struct defaults;
    // The version of the defaults file is not the open project's: the project keeps its own.
    double defaultsVersion = 0.0;
    // Loads into a fresh set from the path the frame reports; only the adjustment part is shown
    // and then stored.
    LoadProjectFile(frame_.ProjectPath(), defaultsVersion, defaults);
    ShowAdjustmentParms(defaults);
    // Stored before the refresh: the refresh puts the set's polynomial order back into its
    // edit, which would undo the order just shown.
    StoreAdjustmentParms();
    RefreshAdjustmentControls(nullptr);
}

void SettingsPanel::ParmsBtnClick(QAbstractButton* button)
{
    const int tag = TagOf(button);
    // Tags outside the eight panels are ignored.
    if (tag < 0 || tag >= static_cast<int>(ParmsPanels.size()))
        return;
    // Buttons of one group: "Constrained" with "Range, Bearing, USBL", "General" with "RMD".
    static constexpr int group[8] = {1, 2, 3, 3, 4, 5, 6, 6};
    // Equal group numbers pair panels 2 and 3, and panels 6 and 7; checking one button unchecks
    // the other button of its pair.
    if (button->isChecked())
        for (int other = 0; other < 8; ++other)
            if (other != tag && group[other] == group[tag])
                ParmsButtons[static_cast<std::size_t>(other)]->setChecked(false);
    // Only the clicked panel is shown or hidden here.
    QWidget* panel = ParmsPanels[static_cast<std::size_t>(tag)];
    panel->setVisible(button->isChecked());
    // At its designed height, or taller where the style's fonts need it.
    if (button->isChecked())
        panel->setFixedHeight(
            std::max(panelHeights_[static_cast<std::size_t>(tag)], panel->sizeHint().height()));
}

void SettingsPanel::StatTestOptionClick(QObject* sender)
{
    // The sender's tag is its position, 0 to 2, set in ConnectSettingsControls.
    SetStatTestOption(TagOf(sender));
    // Into the set shown at once, as every other adjustment setting goes: showing the
    // other set and this one again brings the choice back.
    if (!frame_.Loading())
        AdjustmentTarget().Test_Type = GetStatTestOption();
    RefreshAdjustmentControls(nullptr);
}

void SettingsPanel::SetStatTestOption(int position)
{
    // A position outside 0 to 2 leaves every button unchecked.
    int i = 0;
    for (QRadioButton* button : {STNone, STReject, STWeight})
        button->setChecked(i++ == position);
    // Whoever shows a choice (a click, a set shown, a project opened) shows its levels' state.
    ShowTestLevelsState();
    // Marks the project modified even when a set is only being shown.
    frame_.SetModified(true);
}

int SettingsPanel::GetStatTestOption() const
{
    int i = 0;
    for (const QRadioButton* button : {STNone, STReject, STWeight}) {
        if (button->isChecked())
            return i;
        ++i;
    }
    return -1;
}

void SettingsPanel::OpenParameterPanel(int panel)
{
    if (panel < 0 || panel >= static_cast<int>(ParmsButtons.size()))
        return;
    // Switches to the adjustment page first, so the scroll area is on screen.
    frame_.ShowPage(MainPage::Adjustment);
    QPushButton* button = ParmsButtons[static_cast<std::size_t>(panel)];
    button->setChecked(true);
    // setChecked does not emit clicked, so the click handler is called directly to show the panel
    // at its height.
    ParmsBtnClick(button);
    // Scrolls to the button first, then to the panel.
    ParmsScrollBox->ensureWidgetVisible(button);
    ParmsScrollBox->ensureWidgetVisible(ParmsPanels[static_cast<std::size_t>(panel)]);
}

void SettingsPanel::ShowSettingStates()
{
    ShowRmdControls(RMDEnable->isChecked());
    // Only shows: the project is no more modified than before.
    const bool wasModified = frame_.Modified();
    InterpolationChange();
    frame_.SetModified(wasModified);
    PingerDepth->setEnabled(UsePingerDepth->isChecked());
}

void SettingsPanel::ShowRmdControls(bool rmd)
{
    // Each RMD field sits in a nested row layout with its used label, so a row matches when its
    // field cell is either the field itself or a layout that holds it. setRowVisible hides the
    // row's caption along with it.
    if (auto* form = qobject_cast<QFormLayout*>(RMDPanel->layout()))
        for (QWidget* field : rmdFields_)
            if (field != nullptr)
                for (int row = 0; row < form->rowCount(); ++row) {
                    QLayoutItem* item = form->itemAt(row, QFormLayout::FieldRole);
                    if (item != nullptr && (item->widget() == field ||
                                            (item->layout() != nullptr && item->layout()->indexOf(field) >= 0)))
                        form->setRowVisible(row, rmd);
                }
    // The tool bar's movement-detection buttons follow the same state.
    frame_.ShowRmdButtons(rmd);
    rmdFields_[0]->setEnabled(rmd);
    rmdFields_[1]->setEnabled(rmd);
}

void SettingsPanel::ShowField(QWidget* field, bool visible)
{
    // Labels placed by the output grid's place lambda are registered in buddyLabel_ and are hidden
    // along with their field.
    field->setVisible(visible);
    const auto label = buddyLabel_.find(field);
    if (label != buddyLabel_.end())
        label->second->setVisible(visible);
}

void SettingsPanel::InterpolationChange()
{
    // Index 2, Transponders, outputs no receivers, so interpolation does not apply.
    const bool receivers = OutputReceivers->currentIndex() < 2;
    // Interpolation index 0 is None. With All receivers, Unsolved receivers and 3 transponders for
    // the model, every field shows, the polynomial order too, since 3 > 2.
    const bool parameters = receivers && Interpolation->currentIndex() > 0;
    ShowField(Interpolation, receivers);
    for (QWidget* field : {static_cast<QWidget*>(InterpModel), static_cast<QWidget*>(InterpolateDistance),
                           static_cast<QWidget*>(ExtrapolateDistance)})
        ShowField(field, parameters);
    // The model count is read as a whole number, 0 when it cannot be read.
    ShowField(InterpPolyOrder, parameters && Gui::GetControlInt(InterpModel, 0) > 2);
    frame_.SetModified(true);
}

void SettingsPanel::ParmChange()
{
    // Here the order's visibility follows the model count alone, whatever the output and
    // interpolation choices are.
    ShowField(InterpPolyOrder, Gui::GetControlInt(InterpModel, 0) > 2);
    frame_.SetModified(true);
}

void SettingsPanel::TransponderMatchingOptionClick()
{
    TransponderMatchingOption->setToolTip(
        QString::fromStdString(ControlRows::TransponderMatchingHint(TransponderMatchingOption->currentIndex())));
}

void SettingsPanel::StartYearChange()
{
    // The model's StartYearChange decides whether the typed year changes the main set; only then
    // is the project marked modified.
    if (::StartYearChange(StartYear->text().toStdString(), frame_.MainParms()))
        frame_.SetModified(true);
}

void SettingsPanel::DBFolderCheckBoxClick()
{
    // Taken at once: a data folder chosen next must carry the database folder along.
    frame_.MainParms().Db_Folder_Is_File_Folder = DBFolderCheckBox->isChecked();
    DBFolderPanel->setVisible(!DBFolderCheckBox->isChecked());
    // The text set here fires DBFolderChange, which stores the derived folder in the main set.
    if (DBFolderCheckBox->isChecked())
        DBFolder->setText(QString::fromStdString(
            ControlRows::DbFolderOfFileFolder(frame_.DataFolderText())));
    frame_.SetModified(true);
}

void SettingsPanel::DBFolderChange()
{
    // Runs on every text change, programmatic ones included, so Db_Folder always equals the edit's
    // text.
    frame_.MainParms().Db_Folder = Gui::GetControlText(DBFolder);
}

bool SettingsPanel::eventFilter(QObject* watched, QEvent* event)
{
    // Only layout requests from the scroll area's inner widget trigger a refit, and the event is
    // never consumed.
    if (event->type() == QEvent::LayoutRequest && ParmsScrollBox && watched == ParmsScrollBox->widget())
        FitSettingsWidth();
    return QObject::eventFilter(watched, event);
}

void SettingsPanel::FitSettingsWidth()
{
    // The settings scroll up and down only: wide enough for the widest panel beside the bar,
    // open or closed. The width only grows, so closing a panel or showing the movement
    // detection rows never moves the results and the list beside it.
    int widest = ParmsScrollBox->widget()->minimumSizeHint().width();
    // Every panel and button counts, whether shown or hidden, so opening a panel later needs no
    // extra width.
    for (QWidget* panel : ParmsPanels)
        widest = std::max(widest, panel->sizeHint().width());
    for (QPushButton* button : ParmsButtons)
        widest = std::max(widest, button->sizeHint().width());
    // For example, a widest item of 300 px, a 17 px bar and a 1 px frame give 320, which the 330
    // floor raises to 330.
    const int width = std::max(330, widest + ParmsScrollBox->verticalScrollBar()->sizeHint().width() +
                                        2 * ParmsScrollBox->frameWidth());
    // A narrower result is dropped, so the width never shrinks.
    if (width <= settingsWidth_)
        return;
    settingsWidth_ = width;
    ParmsScrollBox->setFixedWidth(width);
}

bool SettingsPanel::RmdEnabled() const
{
    return RMDEnable->isChecked();
}

void SettingsPanel::SwitchRmdOff()
{
    // click emits clicked, so the handlers added by OnRmdEnableClicked run; setChecked would not
    // run them.
    if (RMDEnable->isChecked())
        RMDEnable->click();
}

std::string SettingsPanel::OutputFolderText() const
{
    return Gui::GetControlText(OutputFolder);
}

int SettingsPanel::TransponderMatchingIndex() const
{
    return TransponderMatchingOption->currentIndex();
}

void SettingsPanel::ShowRmdSettingsUsed()
{
    // Copies each RMD edit's text, as typed, into its used label.
    for (std::size_t i = 0; i < rmdFields_.size(); ++i)
        rmdUsed_[i]->setText(QString::fromStdString(Gui::GetControlText(rmdFields_[i])));
}

void SettingsPanel::EnableDepthSettings()
{
    for (QWidget* control : {static_cast<QWidget*>(ComputeCableDepth), static_cast<QWidget*>(CableDepth),
                             static_cast<QWidget*>(UsePingerDepth), static_cast<QWidget*>(PingerDepth)})
        control->setEnabled(true);
}

void SettingsPanel::EnableParameterPanels(bool enable)
{
    for (QWidget* panel : ParmsPanels)
        panel->setEnabled(enable);
    // Enable RMD and the window settings stay usable during a run.
    RMDPanel->setEnabled(true);
}

void SettingsPanel::ShowOutputPending(bool pending)
{
    // Red text while output is pending, black otherwise.
    PanelControls::SetButtonLook(Output2Btn, Output2Btn->text(), pending ? QColor(Qt::red) : QColor(Qt::black),
                                 pending);
}

void SettingsPanel::EnableOutput(bool enable)
{
    Output2Btn->setEnabled(enable);
}

void SettingsPanel::OnRmdEnableClicked(std::function<void()> handler)
{
    // Each call adds another connection, and every handler added runs on each click.
    connect(RMDEnable, &QCheckBox::clicked, this, [handler = std::move(handler)] { handler(); });
}

void SettingsPanel::OnOutputClicked(std::function<void()> handler)
{
    // Works as OnRmdEnableClicked does, for the output button.
    connect(Output2Btn, &QPushButton::clicked, this, [handler = std::move(handler)] { handler(); });
}

std::array<FolderRow, 2> SettingsPanel::SharedFolderRows() const
{
    // The output folder comes first, the database folder second.
    return {FolderRow{OutputFolder, OutputFolderBrowse, outputFolderRow_},
            FolderRow{DBFolder, DBFolderBrowse, dbFolderRow_}};
}

void SettingsPanel::FollowDataFolder(const std::string& dataFolder)
{
    // Setting the text also runs DBFolderChange, so Db_Folder follows.
    DBFolder->setText(QString::fromStdString(ControlRows::DbFolderOfFileFolder(dataFolder)));
}

void SettingsPanel::ClearOutputFields()
{
    // Clearing text that is not empty fires ParmChange, which marks the project modified.
    OutputFolder->clear();
    Suffix->clear();
}
