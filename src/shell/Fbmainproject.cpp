// The main window's form transfer: a project's two parameter sets into the controls and
// the adjustment controls back into the set in use.
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QTreeWidget>
#include <algorithm>
#include <filesystem>
#include <map>

#include "compute/Computecontrols.h"
#include "framework/gui/Winplacement.h"
#include "framework/utils/Stringutils.h"
#include "framework/utils/Versioninfo.h"
#include "model/Tessorprojectmanager.h"
#include "model/Testlevels.h"
#include "network/NetworkForm.h"
#include "shell/Computepanel.h"
#include "shell/Filepagespanel.h"
#include "shell/Fbmainform.h"
#include "shell/Transponderpanel.h"
#include "shell/Filelistitems.h"
#include "shell/Projectpanel.h"
#include "shell/Projectrules.h"
#include "shell/Settingscontrols.h"

namespace {

// Decimals of the adjustment numbers as shown; -1 the shortest text that reads back.
const std::map<std::string, int>& AdjustmentDecimals()
{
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
    if (value == 0.0 || Utils::StrToFloatDotOrZero(text) != 0.0)
        return text;
    const float stored = static_cast<float>(value);
    for (int shown = decimals + 1; shown <= 9; ++shown) {
        text = Utils::FormatFixedDot(value, shown);
        if (static_cast<float>(Utils::StrToFloatDotOrZero(text)) == stored)
            return text;
    }
    return Utils::FormatDoubleDot(stored);
}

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

void SetEditText(QLineEdit* edit, const std::string& text)
{
    if (edit)
        edit->setText(QString::fromStdString(text));
}

void SetIndex(QComboBox* combo, int index)
{
    if (combo)
        combo->setCurrentIndex(index >= 0 && index < combo->count() ? index : -1);
}

}  // namespace

void TFBMain::ShowAdjustmentParms(tessor_parms_struct parms)
{
    const auto& decimals = AdjustmentDecimals();
    for (const ControlRows::ControlRow& row : ControlRows::AdjustmentRows()) {
        QWidget* control = Control(row.control);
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
    if (auto* suppress = qobject_cast<QCheckBox*>(Control("SuppressErrorMessages")))
        suppress->setChecked(parms.Suppress_Error_Messages);
    SetStatTestOption(parms.Test_Type);
    CriticalVal->setText(QString::fromStdString(Utils::FormatFixedDot(CriticalValueOf(parms.Confidence), 3)));
}

void TFBMain::ShowProjectParms(tessor_parms_struct parms)
{
    // Folders first: a changed folder empties its page's used files and lists the new ones.
    filePages_->ShowFolders(parms);
    DBFolderCheckBox->setChecked(parms.Db_Folder_Is_File_Folder);
    SetEditText(DBFolder, parms.Db_Folder_Is_File_Folder ? ControlRows::DbFolderOfFileFolder(parms.Fb_Folder)
                                                         : parms.Db_Folder);
    DBFolderPanel->setVisible(!DBFolderCheckBox->isChecked());
    filePages_->ShowLineSettings(parms);
    if (parms.Active_Page >= 0 && parms.Active_Page < PageControl->count())
        PageControl->setCurrentIndex(parms.Active_Page);

    // A file without a placement leaves the window as it is; any window stays on the screen.
    if (Gui::HasPlacement(parms.Wp)) {
        const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
        const QSize screenSize = screen ? screen->geometry().size() : QSize(1920, 1080);
        const ProjectRules::WindowBounds bounds =
            ProjectRules::ClampPlacement(parms.Wp, screenSize.width(), screenSize.height());
        move(bounds.left, bounds.top);
        resize(bounds.width, bounds.height);
    }
    Gui::KeepInsideScreen(*this);

    SetEditText(OutputFolder, parms.Output_Folder);
    SetEditText(Control("RxInt") ? qobject_cast<QLineEdit*>(Control("RxInt")) : nullptr,
                Utils::FormatFixedDot(parms.Rx_Int, 1));
    filePages_->ShowPanelWidths(parms.Panel_Width, width());
    SetEditText(Suffix, parms.Suffix);
    if (networkPlot) {
        std::array<std::int32_t, 3> sizes{};
        for (std::size_t i = 0; i < 3; ++i)
            sizes[i] = ProjectRules::SmaSizeOf(i, parms.Sma_Size[i]);
        networkPlot->SetSmaSizes(sizes);
    }
    if (parms.P1_Source)
        filePages_->SFormatP1Click();
    else
        filePages_->SFormatSPSClick();

    // The seven stored panel states: every panel but the movement-detection one. A set
    // state presses its button; a clear one leaves it.
    static constexpr std::size_t stored[7] = {0, 1, 2, 3, 4, 5, 7};
    for (std::size_t i = 0; i < 7; ++i)
        if (parms.Speedbutton_Down[i])
            ParmsButtons[stored[i]]->setChecked(true);
    for (std::size_t i : stored) {
        QWidget* panel = ParmsPanels[i];
        const bool down = ParmsButtons[i]->isChecked();
        panel->setVisible(down);
        if (down)
            panel->setFixedHeight(std::max(panelHeights[i], panel->sizeHint().height()));
    }

    transponders_->SetColumnWidths(parms.Transponder_Col_Widths);
    filePages_->ShowOutputComponents(parms.Instr_Codes);

    if (projectFileVersion > ProjectRules::ReceiverIndexVersion) {
        filePages_->ShowReceiverIndexes(parms);
        SetEditText(IndexOverride, parms.Index_Override);
    }
    UseTimeOfFirstShot->setChecked(parms.Use_Time_Of_First_Shot);
    UseCMPrecision->setChecked(parms.Use_CM_Precision);
    SetIndex(Interpolation, parms.Interpolation);
    SetEditText(InterpPolyOrder, std::to_string(parms.Interp_Poly_Order));
    InterpolationChange();
    SetEditText(InterpolateDistance, Utils::FormatDoubleDot(parms.Interpolate_Distance));
    SetEditText(ExtrapolateDistance, Utils::FormatDoubleDot(parms.Extrapolate_Distance));
    SetIndex(OutputReceivers, parms.Output_Receivers);
    SetEditText(InterpModel, std::to_string(parms.Interp_Model));
    if (projectFileVersion > ProjectRules::SpsFormatVersion)
        SetIndex(SPSFormat, parms.SPS_Output_Format - 1);
    filePages_->ShowSourceMatching(parms.Source_Matching);
    SetIndex(TransponderMatchingOption, parms.Transponder_Matching);
    SetEditText(StartYear, std::to_string(parms.Start_Year != 0 ? parms.Start_Year : QDate::currentDate().year()));
    // The output settings' fields show or hide by the choices just made.
    InterpolationChange();
    modified = false;
}

void TFBMain::LoadProjectIntoForm()
{
    if (!projectPath.empty()) {
        // A missing or unreadable file leaves the set with the reader's defaults.
        LoadProjectFile(projectPath, projectFileVersion, mainParms);
        mainParms.Project_Name = ProjectRules::ProjectNameOf(projectPath);
        // Every project opens with movement detection off.
        if (RMDEnable->isChecked())
            RMDEnable->click();
        mainParms.Rmd_Parms.RMD_Enable = false;
        ShowProjectParms(mainParms);
    }
    std::error_code error;
    if (rmdPath.empty() || !std::filesystem::exists(rmdPath, error))
        rmdParms = mainParms;
    else
        LoadProjectFile(rmdPath, projectFileVersion, rmdParms);

    for (int page : {SourcePageIndex, ReceiverPageIndex, DataPageIndex})
        filePages_->RefillUsedFiles(page);
    filePages_->ShowDataFileFormats();
    if (projectFileVersion > ProjectRules::ReceiverIndexVersion)
        filePages_->ShowReceiverIndexes(mainParms);
    filePages_->ShowFirstRecord(SourcePageIndex);
    filePages_->ShowFirstRecord(ReceiverPageIndex);
    ShowAdjustmentParms(mainParms);
    RefreshAdjustmentControls(nullptr);
    StoreAdjustmentParms();
    ShowSettingStates();
    // Nothing of this project waits for output yet; its receivers enable Time Series.
    compute_->ShowOutputPending(false);
    Find<QPushButton>("TimeSeriesBtn")->setEnabled(false);
    modified = false;
    project_->ShowProjectName();
}

void TFBMain::ApplyAdjustmentDefaults()
{
    tessor_parms_struct defaults;
    // The version of the defaults file is not the open project's: the project keeps its own.
    double defaultsVersion = 0.0;
    LoadProjectFile(projectPath, defaultsVersion, defaults);
    ShowAdjustmentParms(defaults);
    // Stored before the refresh: the refresh puts the set's polynomial order back into its
    // edit, which would undo the order just shown.
    StoreAdjustmentParms();
    RefreshAdjustmentControls(nullptr);
}

void TFBMain::ApplyProjectDefaults()
{
    tessor_parms_struct defaults;
    double defaultsVersion = 0.0;
    LoadProjectFile(projectPath, defaultsVersion, defaults);
    // The defaults file's keys are shown as its own version holds them; the open project
    // keeps its recorded version (the import and the shown controls follow it).
    const double recordedVersion = projectFileVersion;
    projectFileVersion = defaultsVersion;
    ShowProjectParms(defaults);
    projectFileVersion = recordedVersion;
    ShowAdjustmentParms(defaults);
    StoreAdjustmentParms();
    RefreshAdjustmentControls(nullptr);
    // The project settings shown go into the main set too, so it matches the form.
    StoreInputSettings();
}

void TFBMain::StoreAdjustmentParms()
{
    const bool rmd = RMDEnable->isChecked();
    ReadAdjustmentControls(rmd ? rmdParms : mainParms);
    ParameterSetLists lists;
    lists.compSets = std::move(compSets);
    lists.rejSets = std::move(rejSets);
    lists.currentCompSet = currentCompSet;
    lists.currentRejSet = currentRejSet;
    ::StoreAdjustmentParms(rmd, mainParms, rmdParms, lists);
    compSets = std::move(lists.compSets);
    rejSets = std::move(lists.rejSets);
    currentCompSet = lists.currentCompSet;
    currentRejSet = lists.currentRejSet;
}
