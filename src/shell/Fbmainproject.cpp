// The main window's form transfer: a project's two parameter sets into the controls.
#include <QCheckBox>
#include <QComboBox>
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

#include "compute/Computecontrols.h"
#include "framework/gui/Winplacement.h"
#include "framework/utils/Stringutils.h"
#include "framework/utils/Versioninfo.h"
#include "model/Tessorprojectmanager.h"
#include "network/NetworkForm.h"
#include "shell/Computepanel.h"
#include "shell/Fbmainform.h"
#include "shell/Transponderpanel.h"
#include "shell/Filelistitems.h"
#include "shell/Projectrules.h"
#include "shell/Settingscontrols.h"
#include "shell/Settingspanel.h"

namespace {

void SetEditText(QLineEdit* edit, const std::string& text)
{
    if (edit)
        edit->setText(QString::fromStdString(text));
}

// The stored value of the file at a row: rows were refilled from the file list in order,
// skipping files that no longer exist, so rows are matched to the list by name.
std::vector<int> ListPositionsOfRows(const QTreeWidget& list, const std::vector<std::string>& files)
{
    std::vector<int> positions;
    std::vector<bool> taken(files.size(), false);
    for (int row = 0; row < list.topLevelItemCount(); ++row) {
        const std::string name = list.topLevelItem(row)->text(NameColumn).toStdString();
        int found = -1;
        for (std::size_t i = 0; i < files.size(); ++i)
            if (!taken[i] && files[i] == name) {
                taken[i] = true;
                found = static_cast<int>(i);
                break;
            }
        positions.push_back(found);
    }
    return positions;
}

}  // namespace

void TFBMain::ShowProjectParms(tessor_parms_struct parms)
{
    // Folders first: a changed folder empties its page's used files and lists the new ones.
    const std::pair<QLineEdit*, const std::string*> folders[3] = {
        {SFolder, &parms.Src_Folder}, {RFolder, &parms.Rx_Folder}, {XFolder, &parms.Fb_Folder}};
    for (const auto& [edit, folder] : folders)
        if (edit->text().toStdString() != *folder)
            SetEditText(edit, *folder);
    SLineParse->setChecked(parms.Sline_Parse);
    RLineParse->setChecked(parms.Rline_Parse);
    ParseLineClick();
    for (std::size_t i = 0; i < P1ID.size(); ++i)
        SetEditText(P1ID[i], parms.P1_Id[i] == '\0' ? std::string() : std::string(1, parms.P1_Id[i]));
    SetEditText(SLineCol, std::to_string(parms.Sline_Col));
    SetEditText(SLineLen, std::to_string(parms.Sline_Len));
    SetEditText(RLineCol, std::to_string(parms.Rline_Col));
    SetEditText(RLineLen, std::to_string(parms.Rline_Len));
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

    QWidget* panels[3] = {SPanel, RPanel, DPanel};
    for (std::size_t i = 0; i < 3; ++i)
        if (ProjectRules::TakesPanelWidth(parms.Panel_Width[i], width()))
            panels[i]->setFixedWidth(parms.Panel_Width[i]);
    if (networkPlot) {
        std::array<std::int32_t, 3> sizes{};
        for (std::size_t i = 0; i < 3; ++i)
            sizes[i] = ProjectRules::SmaSizeOf(i, parms.Sma_Size[i]);
        networkPlot->SetSmaSizes(sizes);
    }
    if (parms.P1_Source)
        SFormatP1Click();
    else
        SFormatSPSClick();

    transponders_->SetColumnWidths(parms.Transponder_Col_Widths);
    OutputComponentList->clear();
    for (const std::string& code : parms.Instr_Codes)
        OutputComponentList->addItem(QString::fromStdString(code));
    const bool room = OutputComponentList->count() < static_cast<int>(ControlRows::MaxInstrumentCodes);
    AddCodeBtn->setEnabled(room);
    DefineCodeBtn->setEnabled(room);

    if (projectFileVersion > ProjectRules::ReceiverIndexVersion) {
        const std::vector<int> positions = ListPositionsOfRows(*RDstList, parms.Rx_Files);
        for (std::size_t row = 0; row < positions.size(); ++row) {
            const int i = positions[row];
            if (i >= 0 && static_cast<std::size_t>(i) < parms.Rx_Indexes.size())
                RDstList->topLevelItem(static_cast<int>(row))
                    ->setText(ExtraColumn, QString::number(parms.Rx_Indexes[static_cast<std::size_t>(i)] + 1));
        }
    }
    settingsPanel_->ShowProjectSettings(parms, projectFileVersion);
    SourceMatchingTime->setChecked(parms.Source_Matching == 0 || parms.Source_Matching == 2);
    SourceMatchingID->setChecked(parms.Source_Matching == 1 || parms.Source_Matching == 2);
    modified = false;
}

void TFBMain::RefillUsedFiles(int page)
{
    QTreeWidget* used = UsedListOf(page);
    QTreeWidget* folderList = page == SourcePageIndex ? SSrcList : page == ReceiverPageIndex ? RSrcList : XSrcList;
    const std::string& folder = page == SourcePageIndex   ? mainParms.Src_Folder
                                : page == ReceiverPageIndex ? mainParms.Rx_Folder
                                                            : mainParms.Fb_Folder;
    const std::vector<std::string>& names = page == SourcePageIndex   ? mainParms.Src_Files
                                            : page == ReceiverPageIndex ? mainParms.Rx_Files
                                                                        : mainParms.Fb_Files;
    used->clear();
    for (const std::string& name : names) {
        const std::optional<FileRow> row =
            ProjectRules::UsedFileRow(folder, name, page == SourcePageIndex ? std::string() : std::string("1"));
        // A file that is gone is dropped without a word; the next save forgets it.
        if (!row)
            continue;
        FileListItems::Append(*used, *row);
        const QString caption = QString::fromStdString(name);
        for (int i = 0; i < folderList->topLevelItemCount(); ++i)
            if (folderList->topLevelItem(i)->text(NameColumn) == caption) {
                delete folderList->takeTopLevelItem(i);
                break;
            }
    }
    UpdateIncludeButtons(page);
}

void TFBMain::ShowDataFileFormats()
{
    if (projectFileVersion < ProjectRules::FormatColumnVersion)
        return;
    const std::vector<int> positions = ListPositionsOfRows(*XDstList, mainParms.Fb_Files);
    for (std::size_t row = 0; row < positions.size(); ++row) {
        const int i = positions[row];
        if (i < 0 || static_cast<std::size_t>(i) >= mainParms.Fb_Indexes.size())
            continue;
        const std::int32_t format = mainParms.Fb_Indexes[static_cast<std::size_t>(i)];
        if (format >= 0 && static_cast<std::size_t>(format) < mainParms.Fb_Formats.size())
            SetDataFileFormatIndex(static_cast<int>(row), format);
    }
}

void TFBMain::ShowProjectName()
{
    const std::string name = ProjectRules::ProjectNameOf(projectPath);
    StatusBar->showMessage(QString::fromStdString(ProjectRules::ProjectStatusText(projectPath)));
    setWindowTitle(QString::fromStdString(Utils::GetApplicationCaption("") + " - " + name));
}

void TFBMain::LoadProjectIntoForm()
{
    if (!projectPath.empty()) {
        // A missing or unreadable file leaves the set with the reader's defaults.
        LoadProjectFile(projectPath, projectFileVersion, mainParms);
        mainParms.Project_Name = ProjectRules::ProjectNameOf(projectPath);
        // Every project opens with movement detection off.
        if (auto* rmd = Find<QCheckBox>("RMDEnable"); rmd->isChecked())
            rmd->click();
        mainParms.Rmd_Parms.RMD_Enable = false;
        ShowProjectParms(mainParms);
    }
    std::error_code error;
    if (rmdPath.empty() || !std::filesystem::exists(rmdPath, error))
        rmdParms = mainParms;
    else
        LoadProjectFile(rmdPath, projectFileVersion, rmdParms);

    for (int page : {SourcePageIndex, ReceiverPageIndex, DataPageIndex})
        RefillUsedFiles(page);
    ShowDataFileFormats();
    if (projectFileVersion > ProjectRules::ReceiverIndexVersion) {
        const std::vector<int> positions = ListPositionsOfRows(*RDstList, mainParms.Rx_Files);
        for (std::size_t row = 0; row < positions.size(); ++row) {
            const int i = positions[row];
            if (i >= 0 && static_cast<std::size_t>(i) < mainParms.Rx_Indexes.size())
                RDstList->topLevelItem(static_cast<int>(row))
                    ->setText(ExtraColumn, QString::number(mainParms.Rx_Indexes[static_cast<std::size_t>(i)] + 1));
        }
    }
    ShowFirstRecord(SourcePageIndex);
    ShowFirstRecord(ReceiverPageIndex);
    ShowAdjustmentParms(mainParms);
    RefreshAdjustmentControls(nullptr);
    StoreAdjustmentParms();
    ShowSettingStates();
    // Nothing of this project waits for output yet; its receivers enable Time Series.
    compute_->ShowOutputPending(false);
    TimeSeriesBtn->setEnabled(false);
    modified = false;
    ShowProjectName();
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
