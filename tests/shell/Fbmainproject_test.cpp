/*
 * Drives the main window's project handling: opening a saved project into both parameter tables
 * and the file lists; New, Open, Save, Save As and Delete from the File menu; the recent-projects
 * list; refusals when another window or run holds the project or its database; defaults files; and
 * the network map an open builds on a worker thread. ScopedRecordingMessageService records message
 * boxes and answers them from a script, in order. ScriptedModalRunner drives each expected dialog
 * by its object name. RecordingWindow replaces the database and input-file steps with a call log,
 * so tests on it see those steps' order. Tests on TFBMain itself build real databases from
 * generated surveys.
 */
#include <QDialogButtonBox>
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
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
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <sstream>
#include <thread>
#include <unistd.h>

#include "Windowcontrols.h"
#include "Sessionwait.h"
#include "Surveygen.h"
#include "runner/Runproject.h"
#include "Surveypages.h"
#include "framework/gui/Guimediators.h"
#include "framework/gui/Winplacement.h"
#include "model/Settings.h"
#include "import/Importtestsupport.h"
#include "database/Dbmanager.h"
#include "model/Tessorprojectmanager.h"
#include "network/NetworkForm.h"
#include "shell/Computepanel.h"
#include "shell/Fbmainform.h"
#include "shell/Filelistitems.h"
#include "shell/Networkrules.h"
#include "shell/Plotspanel.h"
#include "shell/Projectpanel.h"
#include "shell/Projectrules.h"
#include "shell/Settingspanel.h"
#include "support/Recordingmessageservice.h"
#include "support/Screenshots.h"
#include "support/Scriptedmodalrunner.h"
#include "support/Testutils.h"

using namespace TestSupport;
namespace fs = std::filesystem;

namespace {

// Makes any missing parent folders, then writes the text. The stream is a temporary, so the file
// is closed and complete by the end of the statement. The default "x" gives a one-byte file,
// enough for it to exist and be listed.
void Touch(const fs::path& path, const std::string& text = "x")
{
    fs::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

// A project file as the program saves it, with what a file without keys would give.
void SaveBareProject(const fs::path& path)
{
    fs::create_directories(path.parent_path());
    tessor_parms_struct parms;
    double version = 0.0;
    // No file of that name is written here, so the load leaves parms as a file without keys would.
    // Its result is not checked: only the parms it leaves are used.
    LoadProjectFile((path.parent_path() / "none.fbp").string(), version, parms);
    // Saved as version 6.1. An ASSERT in a void helper returns from the helper only; the calling
    // test goes on with the failure recorded.
    ASSERT_TRUE(SaveProjectFile(path.string(), 6.1, parms));
}

std::string Contents(const fs::path& path)
{
    // Binary mode keeps the bytes exactly, so comparing before and after catches any rewrite, line
    // endings included.
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// What a control shows: an edit's text, "1"/"0" for a check or radio button, a list's index.
std::string Shown(TFBMain& window, const char* name)
{
    // Searches the whole child tree of the window by object name. A missing control gives "<no
    // name>", so the failing expectation names it instead of dereferencing null.
    QWidget* control = window.findChild<QWidget*>(QLatin1String(name));
    if (!control)
        return std::string("<no ") + name + ">";
    // Line edits are tried first. Check and radio buttons both derive from QAbstractButton and
    // read "1" or "0" from isChecked, so a radio group is read one button at a time. For example,
    // Test_Type 2 reads STNone "0", STReject "0", STWeight "1".
    if (auto* edit = qobject_cast<QLineEdit*>(control))
        return edit->text().toStdString();
    if (auto* button = qobject_cast<QAbstractButton*>(control))
        return button->isChecked() ? "1" : "0";
    // A combo box gives its index, not its text. For example, SPS_Output_Format 2 is expected as
    // "1".
    if (auto* combo = qobject_cast<QComboBox*>(control))
        return std::to_string(combo->currentIndex());
    return "<other>";
}

// Observation rows among the rows of a database.
int StoredObservationCount(const std::vector<std::string>& rows)
{
    // rfind from position 0 can only match at the start, so this counts rows beginning with "fb|".
    return static_cast<int>(std::count_if(rows.begin(), rows.end(),
                                          [](const std::string& row) { return row.rfind("fb|", 0) == 0; }));
}

// The rows of a database but the computed records, which Start writes afresh before it imports.
std::vector<std::string> StoredInputRows(const tessor_parms_struct& parms)
{
    std::vector<std::string> rows = ImportTest::StoredRows(parms);
    // The same starts-with test drops rows beginning with "receiver_compute|". What is left can be
    // compared before and after a Start.
    std::erase_if(rows, [](const std::string& row) { return row.rfind("receiver_compute|", 0) == 0; });
    return rows;
}

// Gives one column's text for each top-level item, in list order. Column 0 is the file name. In
// the fixture's receiver list, column 1 is empty for a missing file, column 2 holds sizes matching
// the files' bytes, and column 3 holds the shown index.
std::vector<std::string> Captions(const QTreeWidget* list, int column = 0)
{
    std::vector<std::string> texts;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        texts.push_back(list->topLevelItem(i)->text(column).toStdString());
    return texts;
}

// A window whose database and input-file steps are recorded instead of run.
class RecordingWindow : public TFBMain {
public:
    // The overridden steps in the order they ran, with their arguments folded into the text; tests
    // compare the whole list at once.
    std::vector<std::string> calls;
    // False by default. Every open through this window therefore sees a failed database read and
    // goes on to the input files, unless a test sets it.
    bool readOk = false;
    // How many transponders a failed read leaves behind in the import state. The revert question
    // is expected only when this is above zero.
    int receiversRead = 0;

    bool ReadDatabase(ImportContext& context, std::string* problem) override
    {
        calls.push_back("ReadDatabase");
        // The resize happens before the result is known, so a failed read can leave receivers. The
        // revert test counts these after No, Yes or Cancel.
        context.State.Transponders.resize(static_cast<std::size_t>(receiversRead));
        // The problem text is set only on failure, and only when the caller passed somewhere to
        // put it.
        if (!readOk && problem)
            *problem = "damaged";
        return readOk;
    }
    bool InputFilesChanged(ImportContext&) override
    {
        calls.push_back("InputFilesChanged");
        return true;
    }
    bool SyncInputFiles(ImportContext&, std::vector<std::string>*) override
    {
        calls.push_back("SyncInputFiles");
        return true;
    }
    bool LoadInputFiles(ImportContext&, bool report, bool force) override
    {
        // to_string of a bool gives its integer value. So "LoadInputFiles 11" means report and
        // force both true, and "LoadInputFiles 10" means report only.
        calls.push_back("LoadInputFiles " + std::to_string(report) + std::to_string(force));
        return true;
    }
    bool WriteDatabase(ImportContext&, const tessor_parms_struct* previous, std::string*) override
    {
        // Records the previous set's project name, or "-" when none is passed. Save As is expected
        // to pass the old project's set ("WriteDatabase north"), and a defaults load none.
        calls.push_back("WriteDatabase " + (previous ? previous->Project_Name : std::string("-")));
        return true;
    }
};

// A working folder with a "Project" folder, three input folders and one project in it.
struct ProjectFixture {
    TempDir work;
    // The project and its .rmd sit in the "Project" folder. The fixture itself writes no .rmd, so
    // a first open finds none.
    fs::path project = work / "Project" / "north.fbp";
    fs::path rmd = work / "Project" / "north.rmd";
    fs::path sources = work / "src";
    fs::path receiversFolder = work / "rx";
    fs::path data = work / "fb";
    // Written by Save; tests change fields before calling it.
    tessor_parms_struct parms;

    ProjectFixture()
    {
        fs::create_directories(work / "Project");
        // Only s1.S and a.R hold a record line; the rest hold "x". a.R's six bytes ("R", three
        // spaces, "1", newline) are the "6" its size column shows, and b.R's one byte is the "1".
        Touch(sources / "s1.S", "S   1\n");
        // other.S and spare.R are in the folders but not in the project, so they belong in "Files
        // in Folder" only.
        Touch(sources / "other.S");
        Touch(receiversFolder / "a.R", "R   1\n");
        Touch(receiversFolder / "b.R");
        Touch(receiversFolder / "spare.R");
        Touch(data / "d1.txt");
        Touch(data / "d2.txt");
        // Starts from the reset defaults, so only the fields set below differ from them.
        ResetProjectParms(parms);
        parms.Src_Folder = sources.string();
        parms.Src_Files = {"s1.S"};
        // The folder that the receiver list and the size column are read from.
        parms.Rx_Folder = receiversFolder.string();
        // "gone.R" was deleted since the project was saved.
        parms.Rx_Files = {"a.R", "gone.R", "b.R"};
        // Stored indexes 4, 6 and 8 are expected to show as "5", "7" and "9", one higher, and to
        // be saved back unchanged.
        parms.Rx_Indexes = {4, 6, 8};
        parms.Fb_Folder = data.string();
        // gone.txt is not in the data folder, yet it keeps first place in the list.
        parms.Fb_Files = {"gone.txt", "d1.txt", "d2.txt"};
        // One format per data file; the two set below differ from the default.
        parms.Fb_Formats = {DefaultFbFormat(), DefaultFbFormat(), DefaultFbFormat()};
        // With formats 0 to 2 present, indexes 1 and 2 show as "2" and "3". The 7 in Fb_Indexes
        // lies past the last format. The next save writes it back as 0, giving {1, 2, 0}.
        parms.Fb_Formats[1].Idx = 1;
        parms.Fb_Formats[1].Format = "TEN";
        parms.Fb_Formats[2].Idx = 2;
        parms.Fb_Formats[2].Format = "TNE";
        // d2.txt's format lies beyond the formats: its column keeps "1".
        parms.Fb_Indexes = {1, 2, 7};
    }

    // Version 6.10 unless a test asks for an older file.
    void Save(double version = 6.10)
    {
        // In a void member, the ASSERT ends only this call when the write fails.
        ASSERT_TRUE(SaveProjectFile(project.string(), version, parms));
    }

    // Sets the three paths the open reads, then waits until the window is idle, so the open's
    // later steps have finished before anything is checked.
    void Open(TFBMain& window)
    {
        window.workingFolder = work.Path().string();
        window.projectPath = project.string();
        window.rmdPath = rmd.string();
        window.Project().OpenProject();
        TestSupport::WaitIdle(window);
    }
};

// One control's object name and the text Shown is expected to give for it.
struct Expected {
    const char* control;
    std::string text;
};

}  // namespace

// Saves a project with nearly every field moved off its default, opens it, and reads every control
// back through Shown. The values are chosen so that each control's rounding shows in the expected
// text.
TEST(TFBMainProject, OpensIntoEveryControlOfBothTables)
{
    ScopedRecordingMessageService messages;
    ProjectFixture f;
    tessor_parms_struct& p = f.parms;
    p.Poly_Order = 3;
    p.Slope_Range = true;
    // One decimal: 2.34 shows "2.3". Convergence keeps two, so 0.0123 shows "0.01".
    p.Default_Fb_Sd = 2.34f;
    p.Max_Iterations = 12;
    p.Convergence = 0.0123f;
    p.Confidence = 2;
    p.Power = 4;
    // One value of a three-button radio group: only STWeight is expected checked.
    p.Test_Type = 2;
    p.Min_Pick_Time = 1.26f;
    // 9000.04 keeps its one decimal and shows "9000.0".
    p.Max_Pick_Time = 9000.04f;
    p.Max_Delta_Pos = 5.56f;
    p.Max_Sma = 3.14f;
    p.Max_Extrel = 7.71f;
    p.Max_Uv = 4.44f;
    p.Max_Ellipse_Flat = 0.91f;
    p.Min_DoF = 4;
    // 101.26 rounds to "101.3".
    p.Cable_Depth = 101.26f;
    p.Default_Acoustic_Sd = 0.52f;
    p.Constrained_Sd = 10.06f;
    // Three decimals: 1.00037 shows "1.000".
    p.Scale = 1.00037f;
    p.Tat = 12.34f;
    // Rounds up across the decimal point: 1.96 shows "2.0".
    p.Default_Bearing_Sd = 1.96f;
    p.Compute_Depth = true;
    p.Use_Pinger_Depth = true;
    p.Pinger_Depth = 7.77f;
    p.Force_Uv = true;
    p.Solve_Scale = true;
    p.Solve_CO = true;
    p.Suppress_Error_Messages = true;
    // On in the file, yet after the open both sets have it off and the box reads "0", as checked
    // below.
    p.Rmd_Parms.RMD_Enable = true;
    p.Rmd_Parms.RMD_Win_Len = 30;
    p.Rmd_Parms.RMD_Win_Inc = 5;
    p.Rmd_Parms.RMD_DR_Threshold = 2.5;
    p.Rmd_Parms.RMD_DR_Threshold_Len = 3;
    p.Rmd_Parms.RMD_Max_Failures = 20;

    // Off, so the database folder panel is expected visible and its check box to read "0".
    p.Db_Folder_Is_File_Folder = false;
    p.Db_Folder = (f.work / "db").string();
    p.Sline_Parse = true;
    p.Rline_Parse = false;
    // Expected as SFormatP1 "1" and SFormatSPS "0".
    p.P1_Source = true;
    // Four characters, each shown in its own edit, P1ID0 to P1ID3.
    p.P1_Id = {'A', 'B', 'C', 'D'};
    p.Sline_Col = 5;
    p.Sline_Len = 4;
    p.Rline_Col = 7;
    p.Rline_Len = 3;
    // Expected to select the third tab of PageControl.
    p.Active_Page = 2;
    p.Output_Folder = (f.work / "out").string();
    p.Rx_Int = 12.5;
    p.Suffix = "sfx";
    p.Index_Override = "C";
    p.Use_Time_Of_First_Shot = true;
    p.Use_CM_Precision = true;
    p.Interpolation = 1;
    p.Interp_Poly_Order = 2;
    p.Interpolate_Distance = 250.5;
    // A whole number shows without decimals ("100"), while 250.5 keeps its one.
    p.Extrapolate_Distance = 100.0;
    p.Output_Receivers = 1;
    p.Interp_Model = 4;
    // Expected as combo index 1.
    p.SPS_Output_Format = 2;
    // Expected to check both SourceMatchingTime and SourceMatchingID.
    p.Source_Matching = 2;
    p.Transponder_Matching = 1;
    p.Start_Year = 2021;
    // Becomes the two items of OutputComponentList, the second being "H1".
    p.Instr_Codes = {"G ", "H1"};
    // Seven flags. The open is expected to leave ComputeParmsBtn and GeneralBtn pressed and
    // FBParmsBtn not, which also decides which parameter panel is visible.
    p.Speedbutton_Down = {true, false, false, false, false, false, true};
    f.Save();

    RecordingWindow window;
    // Checked beforehand, so the "0" expected after the open shows the open cleared it rather than
    // leaving the box alone.
    Child<QCheckBox>(window, "RMDEnable")->setChecked(true);
    // A stored state presses its button; a clear one leaves the button as it was.
    ParmsButtons(window)[0]->setChecked(false);
    // Both buttons start clear, so a pressed button 0 after the open can only come from its stored
    // flag. Button 1 staying clear shows a stored false does not touch it.
    ParmsButtons(window)[1]->setChecked(false);
    f.Open(window);

    const Expected expected[] = {
        {"PolyOrder", "3"},           {"SlopeRange", "1"},         {"DefaultFBSD", "2.3"},
        {"MaxIterations", "12"},      {"Convergence", "0.01"},     {"ConfidenceList", "2"},
        {"PowerList", "4"},           {"STNone", "0"},             {"STReject", "0"},
        {"STWeight", "1"},            {"MinPickTime", "1.3"},      {"MaxPickTime", "9000.0"},
        {"MaxDeltaPos", "5.6"},       {"MaxSMA", "3.1"},           {"MaxExtrel", "7.7"},
        {"MaxUV", "4.4"},             {"MaxEllipseFlat", "0.9"},   {"MinDoF", "4"},
        {"CableDepth", "101.3"},      {"DefaultAcousticSD", "0.5"}, {"ConstrainedSD", "10.1"},
        {"AcousticScale", "1.000"},   {"TaT", "12.3"},             {"DefaultBearingSD", "2.0"},
        {"ComputeCableDepth", "1"},   {"UsePingerDepth", "1"},     {"PingerDepth", "7.8"},
        {"ForceUV", "1"},             {"SolveScale", "1"},         {"SolveCO", "1"},
        {"SuppressErrorMessages", "1"}, {"RMDWinLen", "30"},       {"RMDWinInc", "5"},
        {"RMDdRThreshold", "2.5"},    {"RMDdRThresholdLen", "3"},  {"RMDMaxFailures", "20"},
        {"RMDEnable", "0"},
        // The project table.
        {"SFolder", f.sources.string()}, {"RFolder", f.receiversFolder.string()},
        {"XFolder", f.data.string()},  {"DBFolderCheckBox", "0"},   {"DBFolder", (f.work / "db").string()},
        {"SLineParse", "1"},          {"RLineParse", "0"},         {"P1ID0", "A"},
        {"P1ID1", "B"},               {"P1ID2", "C"},              {"P1ID3", "D"},
        {"SLineCol", "5"},            {"SLineLen", "4"},           {"RLineCol", "7"},
        {"RLineLen", "3"},            {"OutputFolder", (f.work / "out").string()},
        {"RxInt", "12.5"},            {"Suffix", "sfx"},           {"SFormatP1", "1"},
        {"SFormatSPS", "0"},          {"IndexOverride", "C"},      {"UseTimeOfFirstShot", "1"},
        {"UseCMPrecision", "1"},      {"Interpolation", "1"},      {"InterpPolyOrder", "2"},
        {"InterpolateDistance", "250.5"}, {"ExtrapolateDistance", "100"}, {"OutputReceivers", "1"},
        {"InterpModel", "4"},         {"SPSFormat", "1"},          {"SourceMatchingTime", "1"},
        {"SourceMatchingID", "1"},    {"TransponderMatchingOption", "1"}, {"StartYear", "2021"},
        {"ComputeParmsBtn", "1"},     {"FBParmsBtn", "0"},         {"GeneralBtn", "1"}};
    // Every control is checked even after a mismatch; the control name printed with a failure
    // tells which one.
    for (const Expected& e : expected)
        EXPECT_EQ(Shown(window, e.control), e.text) << e.control;
    // Active_Page 2 is the tab index.
    EXPECT_EQ(Child<QTabWidget>(window, "PageControl")->currentIndex(), 2);
    // Shown because the database folder is not the project file's folder.
    EXPECT_FALSE(Child<QWidget>(window, "DBFolderPanel")->isHidden());
    EXPECT_FALSE(Child<QWidget>(window, "ComputeParmsPanel")->isHidden());
    // Only the panel of the pressed button is visible.
    EXPECT_TRUE(Child<QWidget>(window, "FBParmsPanel")->isHidden());
    ASSERT_EQ(Child<QListWidget>(window, "OutputComponentList")->count(), 2);
    EXPECT_EQ(Child<QListWidget>(window, "OutputComponentList")->item(1)->text(), QStringLiteral("H1"));

    // The project's files, taken out of "Files in Folder", with their indexes and formats.
    // A file that is gone stays in use, without time and size: the import names it rather
    // than removing what came from it.
    EXPECT_EQ(Captions(Child<QTreeWidget>(window, "SDstList")), (std::vector<std::string>{"s1.S"}));
    // gone.R keeps its place between a.R and b.R.
    EXPECT_EQ(Captions(Child<QTreeWidget>(window, "RDstList")), (std::vector<std::string>{"a.R", "gone.R", "b.R"}));
    // The stored 4, 6 and 8 shown one higher.
    EXPECT_EQ(Captions(Child<QTreeWidget>(window, "RDstList"), 3), (std::vector<std::string>{"5", "7", "9"}));
    // Sizes in bytes: six for a.R, none for gone.R, and the one byte of "x" for b.R.
    EXPECT_EQ(Captions(Child<QTreeWidget>(window, "RDstList"), 2), (std::vector<std::string>{"6", "", "1"}));
    // No time for a file that is not there.
    EXPECT_EQ(Captions(Child<QTreeWidget>(window, "RDstList"), 1)[1], "");
    EXPECT_EQ(Captions(Child<QTreeWidget>(window, "XDstList")),
              (std::vector<std::string>{"gone.txt", "d1.txt", "d2.txt"}));
    EXPECT_EQ(Captions(Child<QTreeWidget>(window, "XDstList"), 3), (std::vector<std::string>{"2", "3", "1"}));
    EXPECT_EQ(Child<QTreeWidget>(window, "RDstList")->topLevelItem(0)->text(2), QStringLiteral("6"));
    // Used files are taken out of "Files in Folder", so neither a.R nor b.R may be listed there;
    // spare.R may.
    for (const std::string& name : Captions(Child<QTreeWidget>(window, "RSrcList")))
        EXPECT_TRUE(name != "a.R" && name != "b.R") << name;
    // The first record of a.R, the first used receiver file present, without its newline.
    EXPECT_EQ(Child<QLineEdit>(window, "RRecord1")->text(), QStringLiteral("R   1"));

    // No ".rmd": the RMD set is the main set as read, movement detection off in both.
    EXPECT_FALSE(window.mainParms.Rmd_Parms.RMD_Enable);
    // With no .rmd, the RMD set is copied from the main set as read, so its poly order and files
    // below equal the main set's.
    EXPECT_FALSE(window.rmdParms.Rmd_Parms.RMD_Enable);
    EXPECT_EQ(window.rmdParms.Poly_Order, 3);
    EXPECT_EQ(window.rmdParms.Rx_Files, window.mainParms.Rx_Files);
    // The project name is the file name without extension.
    EXPECT_EQ(window.mainParms.Project_Name, "north");
    // Opening leaves the project unmodified.
    EXPECT_FALSE(window.modified);
    EXPECT_EQ(Child<QStatusBar>(window, "StatusBar")->currentMessage(), QStringLiteral("Project: north"));
    EXPECT_TRUE(window.windowTitle().endsWith(QStringLiteral(" - north")));
    // Nothing was read from the database, so the input files were read, unasked.
    EXPECT_EQ(window.calls, (std::vector<std::string>{"ReadDatabase", "InputFilesChanged", "SyncInputFiles",
                                                     "LoadInputFiles 11"}));
    // The failed read left no receivers (receiversRead is 0), so no revert question was asked.
    EXPECT_TRUE(messages.Texts().empty());
    SaveScreenshot(window, "fbmain_project_opened.png");
    // Resized before the two later screenshots, so both pages are taken at one size.
    window.resize(1180, 780);
    Child<QTabWidget>(window, "PageControl")->setCurrentWidget(Child<QWidget>(window, "OptionsPage"));
    SaveScreenshot(window, "fbmain_project_adjustment.png");
    Child<QTabWidget>(window, "PageControl")->setCurrentWidget(Child<QWidget>(window, "ReceiverPage"));
    SaveScreenshot(window, "fbmain_project_receivers.png");

    // The next save keeps the missing files (a drive mounted again finds them) and writes
    // the ".rmd" file.
    ASSERT_TRUE(window.Project().SaveProject());
    // Read back from the file itself rather than from the window.
    tessor_parms_struct saved;
    double version = 0.0;
    ASSERT_TRUE(LoadProjectFile(f.project.string(), version, saved));
    // gone.R is still saved with its index, between the two present files.
    EXPECT_EQ(saved.Rx_Files, (std::vector<std::string>{"a.R", "gone.R", "b.R"}));
    EXPECT_EQ(saved.Rx_Indexes, (std::vector<std::int32_t>{4, 6, 8}));
    EXPECT_EQ(saved.Fb_Files, (std::vector<std::string>{"gone.txt", "d1.txt", "d2.txt"}));
    // The 7 that pointed past the formats is written as 0.
    EXPECT_EQ(saved.Fb_Indexes, (std::vector<std::int32_t>{1, 2, 0}));
    // The save writes the .rmd the open did not find.
    EXPECT_TRUE(fs::exists(f.rmd));
}

// Saves a placement, panel widths and newer fields into a version 4.3 file. Then checks what the
// open makes of the placement, and which newer controls it leaves as they were.
TEST(TFBMainProject, PlacementPanelWidthAndOlderVersions)
{
    ScopedRecordingMessageService messages;
    ProjectFixture f;
    // Top -5 is expected to come out as y 0 and Height 50 as 100, while Width 700 is kept.
    f.parms.Wp.Top = -5;
    f.parms.Wp.Left = 30;
    f.parms.Wp.Height = 50;
    f.parms.Wp.Width = 700;
    // SPanel is expected to keep the width it had before the open; RPanel takes 60.
    f.parms.Panel_Width = {40, 60, 60};
    f.parms.Index_Override = "Z";
    f.parms.SPS_Output_Format = 2;
    // Per the expectations below, a 4.3 file gives no indexes, index override or SPS revision, but
    // does give formats.
    f.Save(4.3);

    RecordingWindow window;
    // Set to values the file cannot give, so seeing them after the open shows the open left these
    // controls alone.
    Child<QLineEdit>(window, "IndexOverride")->setText(QStringLiteral("q"));
    Child<QComboBox>(window, "SPSFormat")->setCurrentIndex(0);
    const int panelWidth = Child<QWidget>(window, "SPanel")->width();
    f.Open(window);
    EXPECT_EQ(window.y(), 0);
    EXPECT_EQ(window.height(), 100);
    EXPECT_EQ(window.width(), 700);
    EXPECT_EQ(Child<QWidget>(window, "SPanel")->width(), panelWidth);
    EXPECT_EQ(Child<QWidget>(window, "RPanel")->width(), 60);
    // A 4.3 file holds no indexes, index override or SPS revision; formats it does hold.
    EXPECT_EQ(Captions(Child<QTreeWidget>(window, "RDstList"), 3), (std::vector<std::string>{"1", "1", "1"}));
    // Still "q", not the "Z" that was saved.
    EXPECT_EQ(Child<QLineEdit>(window, "IndexOverride")->text(), QStringLiteral("q"));
    EXPECT_EQ(Child<QComboBox>(window, "SPSFormat")->currentIndex(), 0);
    // Formats do come from a 4.3 file, so the data files show "2", "3", "1" as from a current one.
    EXPECT_EQ(Captions(Child<QTreeWidget>(window, "XDstList"), 3), (std::vector<std::string>{"2", "3", "1"}));
    // The open records the version of the file it read.
    EXPECT_DOUBLE_EQ(window.projectFileVersion, 4.3);
}

// Opens a project without placement and one whose stored placement lies off the screen. The window
// must keep its size in the first case, take the stored size in the second, and stay inside the
// available area in both.
TEST(TFBMainProject, OpeningKeepsTheWindowUsable)
{
    // A file without placement keys keeps the window's size; a stored placement off the
    // screen comes back whole onto it.
    ScopedRecordingMessageService messages;
    // The primary screen's usable area, which the frame must lie inside after each open.
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    struct Case {
        const char* name;
        win_parms_struct stored;
    } cases[] = {{"none", win_parms_struct()}, {"off screen", win_parms_struct()}};
    // Top and left 30 pixels inside the bottom-right corner, with a 1000 by 700 size, put almost
    // all of the window past the screen's edges.
    cases[1].stored.Top = area.bottom() - 30;
    cases[1].stored.Left = area.right() - 30;
    cases[1].stored.Height = 700;
    cases[1].stored.Width = 1000;
    for (const Case& c : cases) {
        ProjectFixture f;
        f.parms.Wp = c.stored;
        f.Save();
        RecordingWindow window;
        // Shown first, so size and frame geometry are those of a real window.
        window.show();
        const QSize before = window.size();
        f.Open(window);
        // A default win_parms_struct counts as no placement here, so the size from before the open
        // is expected; a stored placement keeps its 1000 by 700 but is moved onto the screen.
        if (!Gui::HasPlacement(c.stored))
            EXPECT_EQ(window.size(), before) << c.name;
        else
            EXPECT_EQ(window.size(), QSize(1000, 700)) << c.name;
        EXPECT_TRUE(area.contains(window.frameGeometry())) << c.name;
    }
}

// Storing the adjustment controls adds a computation set only when the values match none held;
// otherwise the matching set is selected. With movement detection on, only the RMD set takes the
// change.
TEST(TFBMainProject, StoringTheAdjustmentSettingsKeepsTheSetLists)
{
    ScopedRecordingMessageService messages;
    ProjectFixture f;
    f.parms.Poly_Order = 2;
    f.Save();
    RecordingWindow window;
    f.Open(window);
    // The open must leave at least one computation set for the counts below to mean anything.
    ASSERT_GE(window.compSets.size(), 1u);
    const std::size_t comp = window.compSets.size();
    const std::size_t rej = window.rejSets.size();
    const int first = window.currentCompSet;

    // Stored twice with nothing changed, so neither list may grow.
    window.Settings().StoreAdjustmentParms();
    window.Settings().StoreAdjustmentParms();
    EXPECT_EQ(window.compSets.size(), comp);
    EXPECT_EQ(window.rejSets.size(), rej);

    auto* polyOrder = Child<QLineEdit>(window, "PolyOrder");
    polyOrder->setText(QStringLiteral("4"));
    // A new value appends a set and selects it. With comp sets before, the new one is index comp;
    // for example, one set before gives index 1, which the project records in Comp_Parm_Set.
    window.Settings().StoreAdjustmentParms();
    EXPECT_EQ(window.compSets.size(), comp + 1);
    // Poly order is a computation value, so the rejection sets are left as they were.
    EXPECT_EQ(window.rejSets.size(), rej);
    EXPECT_EQ(window.currentCompSet, static_cast<int>(comp));
    EXPECT_EQ(window.mainParms.Comp_Parm_Set, window.currentCompSet);
    polyOrder->setText(QStringLiteral("2"));
    // Back to 2: the first set matches again and is selected; the count check above still holds
    // for this store.
    window.Settings().StoreAdjustmentParms();
    EXPECT_EQ(window.currentCompSet, first);

    // With movement detection on only the RMD set changes.
    Child<QCheckBox>(window, "RMDEnable")->setChecked(true);
    // Now with RMDEnable checked, a value no set holds.
    polyOrder->setText(QStringLiteral("5"));
    const tessor_parms_struct mainBefore = window.mainParms;
    // The store goes to rmdParms. The main Poly_Order, the number of sets and the current set stay
    // as they were.
    window.Settings().StoreAdjustmentParms();
    EXPECT_EQ(window.rmdParms.Poly_Order, 5);
    EXPECT_EQ(window.mainParms.Poly_Order, mainBefore.Poly_Order);
    EXPECT_EQ(window.compSets.size(), comp + 1);
    EXPECT_EQ(window.currentCompSet, first);
}

// A set value its picture would show as zero keeps its decimals, so storing the controls
// never turns it into 0; other values keep their pictures.
TEST(TFBMainProject, SetValuesNeverShowAsZero)
{
    // Each value below is near a control's rounding: some would round to zero, others would not.
    ScopedRecordingMessageService messages;
    ProjectFixture f;
    // Convergence shows two decimals, where 0.001 would read as zero, so it is shown with three:
    // "0.001".
    f.parms.Convergence = 0.001f;
    // In a one-decimal picture 0.04 would read "0.0"; it is expected as "0.04".
    f.parms.Default_Fb_Sd = 0.04f;
    // 98.04 does not round to zero, so it keeps the picture and shows "98.0".
    f.parms.Cable_Depth = 98.04f;
    // A value that is zero is shown in the picture as "0.0".
    f.parms.Tat = 0.0f;
    f.Save();
    RecordingWindow window;
    f.Open(window);
    const auto text = [&](const char* name) {
        return Child<QLineEdit>(window, name)->text().toStdString();
    };
    EXPECT_EQ(text("Convergence"), "0.001");
    EXPECT_EQ(text("DefaultFBSD"), "0.04");
    EXPECT_EQ(text("CableDepth"), "98.0");
    EXPECT_EQ(text("TaT"), "0.0");
    // Storing reads the controls back, so the values come back exact only because the texts kept
    // their decimals.
    window.Settings().StoreAdjustmentParms();
    EXPECT_FLOAT_EQ(window.mainParms.Convergence, 0.001f);
    EXPECT_FLOAT_EQ(window.mainParms.Default_Fb_Sd, 0.04f);
}

// A failed database read that left receivers asks whether to revert to the files, and the answer
// decides whether the input files are read. A failed read that left none asks nothing.
TEST(TFBMainProject, RevertQuestionAfterAFailedDatabaseRead)
{
    struct Case {
        int receiversRead;
        std::vector<int> answers;
        std::size_t questions;
        bool inputsRead;
        std::size_t receiversLeft;
    };
    // For each case: receivers the failed read leaves, scripted answers, questions expected,
    // whether the input steps run, and receivers left. Yes reads the files and ends with none,
    // since RecordingWindow's load adds none. No and Cancel keep the 3.
    const Case cases[] = {
        {0, {}, 0, true, 0},
        {3, {App::IDNO}, 1, false, 3},
        {3, {App::IDYES}, 1, true, 0},
        {3, {App::IDCANCEL}, 1, false, 3},
    };
    for (const Case& c : cases) {
        ScopedRecordingMessageService messages;
        messages.ScriptAnswers(c.answers);
        ProjectFixture f;
        f.Save();
        RecordingWindow window;
        window.receiversRead = c.receiversRead;
        f.Open(window);
        ASSERT_EQ(messages.Messages().size(), c.questions);
        if (c.questions > 0) {
            EXPECT_EQ(messages.Messages()[0].text, "Error reading database - revert to files?");
            EXPECT_EQ(messages.Messages()[0].kind, App::MessageKind::Question);
            EXPECT_EQ(messages.Messages()[0].buttons, App::MB_YESNO);
        }
        // ReadDatabase is logged first, so more than one entry means the input-file steps ran.
        EXPECT_EQ(window.calls.size() > 1, c.inputsRead);
        EXPECT_EQ(window.receivers.size(), c.receiversLeft);
        // Whatever the answer, the project is left unmodified.
        EXPECT_FALSE(window.modified);
    }
}

// New Project through four outcomes: cancelled at the save question, cancelled in its dialog,
// refused at the replace question, and made from a typed name. All of these share one saved
// north.fbp.
TEST(TFBMainProjectCommands, NewProject)
{
    ProjectFixture f;
    f.Save();
    // Kept so each block can show north.fbp was not rewritten.
    const std::string before = Contents(f.project);
    {
        // A modified project answered Cancel: no dialog, nothing changes.
        ScopedRecordingMessageService messages;
        // Cancel to the save question ends the command before any dialog, so no dialog is
        // scripted.
        messages.ScriptAnswers({App::IDCANCEL});
        ScriptedModalRunner runner;
        RecordingWindow window;
        f.Open(window);
        // Set after the open so New asks about saving.
        window.modified = true;
        window.Project().MainMenuFileNewProjectClick();
        TestSupport::WaitIdle(window);
        EXPECT_EQ(messages.Texts(), (std::vector<std::string>{"Current project not saved - save now?"}));
        EXPECT_EQ(window.projectPath, f.project.string());
        EXPECT_TRUE(window.modified);
    }
    {
        // The dialog cancelled: nothing changes, and Open still wants existing files.
        ScopedRecordingMessageService messages;
        ScriptedModalRunner runner;
        RecordingWindow window;
        f.Open(window);
        // Rejecting the dialog leaves the project that was open.
        runner.Expect("OpenDialog", {Do([](QDialog& d) { d.reject(); })});
        window.Project().MainMenuFileNewProjectClick();
        TestSupport::WaitIdle(window);
        EXPECT_EQ(window.projectPath, f.project.string());
        EXPECT_EQ(Child<QFileDialog>(window, "OpenDialog")->fileMode(), QFileDialog::ExistingFile);
        ASSERT_FALSE(runner.Seen().empty());
        // The dialog's object name is OpenDialog, but New shows it under its own title.
        EXPECT_EQ(runner.Seen().back().title, "New Project");
    }
    {
        // An existing file is replaced only when the person says so.
        ScopedRecordingMessageService messages;
        // No to the replace question: the file and the form stay as they were.
        messages.ScriptAnswers({App::IDNO});
        ScriptedModalRunner runner;
        RecordingWindow window;
        f.Open(window);
        runner.Expect("OpenDialog", {ChooseFile(f.project.string())});
        window.Project().MainMenuFileNewProjectClick();
        TestSupport::WaitIdle(window);
        ASSERT_EQ(messages.Messages().size(), 1u);
        EXPECT_EQ(messages.Messages()[0].kind, App::MessageKind::Question);
        // The question names the full path, indented four spaces between blank lines.
        EXPECT_EQ(messages.Messages()[0].text,
                  "Project file already exists:\n\n    " + f.project.string() + "\n\nReplace it?");
        EXPECT_EQ(Contents(f.project), before);
        EXPECT_EQ(Child<QLineEdit>(window, "SFolder")->text().toStdString(), f.sources.string());
    }
    {
        // The name x typed in the Project folder: x.fbp and x.rmd, the form emptied.
        ScopedRecordingMessageService messages;
        ScriptedModalRunner runner;
        RecordingWindow window;
        f.Open(window);
        // Filled so the checks below show New emptying them.
        window.receivers.resize(4);
        window.sources.resize(2);
        // Typed without an extension; the command makes x.fbp and x.rmd beside it.
        runner.Expect("OpenDialog", {ChooseFile((f.work / "Project" / "x").string())});
        window.Project().MainMenuFileNewProjectClick();
        TestSupport::WaitIdle(window);
        // Nothing was modified and no file of that name existed, so no box appears.
        EXPECT_TRUE(messages.Texts().empty());
        const fs::path x = f.work / "Project" / "x.fbp";
        EXPECT_TRUE(fs::exists(x));
        EXPECT_TRUE(fs::exists(f.work / "Project" / "x.rmd"));
        EXPECT_EQ(window.projectPath, x.string());
        EXPECT_EQ(Child<QStatusBar>(window, "StatusBar")->currentMessage(), QStringLiteral("Project: x"));
        EXPECT_TRUE(Child<QLineEdit>(window, "SFolder")->text().isEmpty());
        EXPECT_TRUE(Child<QTreeWidget>(window, "RDstList")->topLevelItemCount() == 0);
        EXPECT_TRUE(window.receivers.empty());
        EXPECT_TRUE(window.sources.empty());
        EXPECT_FALSE(window.modified);
        // The project open before is not rewritten by New.
        EXPECT_EQ(Contents(f.project), before);
    }
}

// Save with no project falls to Save As under its own title and asks about the database. Save As
// from an opened project writes the copy, not the old files, and passes the old set to the
// database write.
TEST(TFBMainProjectCommands, OpenSaveAndSaveAs)
{
    ProjectFixture f;
    f.Save();
    {
        // Save with no project runs the Save As dialog under its own title.
        ScopedRecordingMessageService messages;
        // No answers the database question, the only box expected here.
        messages.ScriptAnswers({App::IDNO});
        ScriptedModalRunner runner;
        RecordingWindow window;
        // Only the working folder is set; there is no project path to save to.
        window.workingFolder = f.work.Path().string();
        window.modified = true;
        runner.Expect("SaveDialog", {ChooseFile((f.work / "Project" / "fresh.fbp").string())});
        // Returns true once the new files are written.
        EXPECT_TRUE(window.MainMenuFileSaveProjectClick());
        ASSERT_EQ(runner.Seen().size(), 1u);
        EXPECT_EQ(runner.Seen()[0].title, "Save Project As");
        EXPECT_TRUE(fs::exists(f.work / "Project" / "fresh.fbp"));
        EXPECT_TRUE(fs::exists(f.work / "Project" / "fresh.rmd"));
        EXPECT_FALSE(window.modified);
        // No question before: there was no project to save.
        EXPECT_EQ(messages.Texts(), (std::vector<std::string>{
                                        "Save database?\n\nIf copying a project as a template for a new project "
                                        "then do not save."}));
    }
    {
        // Open, then Save As copy without the database: the old files stay as they were.
        ScopedRecordingMessageService messages;
        ScriptedModalRunner runner;
        RecordingWindow window;
        window.workingFolder = f.work.Path().string();
        // A recent list on the window's File menu, so the open and Save As below are recorded in
        // it.
        window.recentMenu = new Gui::RecentMenuMediator(Child<QMenu>(window, "MainMenuFileRecentProjects"), &window, 10);
        runner.Expect("OpenDialog", {ChooseFile(f.project.string())});
        window.Project().MainMenuFileOpenProjectClick();
        TestSupport::WaitIdle(window);
        EXPECT_EQ(window.projectPath, f.project.string());
        EXPECT_EQ(window.rmdPath, f.rmd.string());
        // Saved once, so the contents taken next are exactly what this window writes.
        window.Project().SaveProject();
        const std::string project = Contents(f.project);
        const std::string rmd = Contents(f.rmd);

        // A change that would show in north.fbp if it were saved there.
        Child<QLineEdit>(window, "Suffix")->setText(QStringLiteral("changed"));
        window.modified = true;
        // No to saving the current project, then Yes to writing the database under the new name.
        messages.ScriptAnswers({App::IDNO, App::IDYES});
        runner.Expect("SaveDialog", {ChooseFile((f.work / "Project" / "copy.fbp").string())});
        // Cleared so only Save As's steps are compared.
        window.calls.clear();
        EXPECT_TRUE(window.Project().MainMenuFileSaveProjectAsClick());
        TestSupport::WaitIdle(window);
        // Asked as the question it is.
        EXPECT_EQ(messages.Texts()[0], "Current project not saved - save now?");
        EXPECT_EQ(messages.Messages()[0].kind, App::MessageKind::Question);
        // The No kept the change out of the old files, byte for byte.
        EXPECT_EQ(Contents(f.project), project);
        EXPECT_EQ(Contents(f.rmd), rmd);
        EXPECT_TRUE(fs::exists(f.work / "Project" / "copy.fbp"));
        EXPECT_TRUE(fs::exists(f.work / "Project" / "copy.rmd"));
        // Named after the new file. The calls below show north's set passed as the previous one,
        // then a load with report on and force off ("10"), unlike the "11" of an open.
        EXPECT_EQ(window.mainParms.Project_Name, "copy");
        // The database question answered Yes: written with the old project's set beside;
        // then the input files are compared with it and read as needed.
        EXPECT_EQ(window.calls, (std::vector<std::string>{"WriteDatabase north", "InputFilesChanged",
                                                         "SyncInputFiles", "LoadInputFiles 10"}));
        // The copy heads the recent list.
        EXPECT_EQ(window.recentMenu->GetList().front(), (f.work / "Project" / "copy.fbp").string());
        EXPECT_EQ(Child<QStatusBar>(window, "StatusBar")->currentMessage(), QStringLiteral("Project: copy"));
    }
}

// Save As asks whether to save the changed project only once a new name is chosen: a
// dialog given up asks nothing and changes nothing.
TEST(TFBMainProjectCommands, SaveAsGivenUpAtItsDialogAsksNothing)
{
    // The question, if any, would come only after a name is chosen; giving up the dialog must
    // leave everything.
    ScopedRecordingMessageService messages;
    ProjectFixture f;
    f.Save();
    RecordingWindow window;
    f.Open(window);
    const std::string project = Contents(f.project);
    window.modified = true;
    // Cleared so any box raised by Save As shows below.
    messages.Clear();
    ScriptedModalRunner runner;
    // Escape gives up the dialog; Pending of 0 shows the expected dialog did appear and was used.
    runner.Expect("SaveDialog", {TestSupport::PressKey(Qt::Key_Escape)});
    // False when nothing was saved.
    EXPECT_FALSE(window.Project().MainMenuFileSaveProjectAsClick());
    EXPECT_EQ(runner.Pending(), 0u);
    EXPECT_TRUE(messages.Messages().empty());
    EXPECT_TRUE(window.modified);
    EXPECT_EQ(Contents(f.project), project);
}

// A save that fails during close keeps the window open, the project modified, and names the file
// in an error box.
TEST(TFBMainProjectCommands, FailedSaveKeepsTheWindowOpen)
{
    ScopedRecordingMessageService messages;
    ProjectFixture f;
    f.Save();
    RecordingWindow window;
    f.Open(window);
    window.show();
    // A file stands where the project's folder was: the save cannot write.
    Touch(f.work / "blocked");
    // The paths now go through a plain file where a folder must be, so the save cannot write them.
    window.projectPath = (f.work / "blocked" / "north.fbp").string();
    window.rmdPath = (f.work / "blocked" / "north.rmd").string();
    window.modified = true;
    // Yes to saving on close; the error follows as the second box.
    messages.ScriptAnswers({App::IDYES});
    // close() returns false when the close is refused.
    EXPECT_FALSE(window.close());
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(window.modified);
    const std::vector<RecordedMessage> boxes = messages.Messages();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].kind, App::MessageKind::Error);
    // The error names the file that could not be written.
    EXPECT_NE(boxes[1].text.find("north.fbp"), std::string::npos);
    window.modified = false;
}

// Triggers each File menu item through its QAction, checking the caption and accepting button of
// its dialog. Save and Exit, which need no dialog, are checked afterwards.
TEST(TFBMainProjectCommands, FileMenuItemsRunTheirCommands)
{
    ProjectFixture f;
    f.Save();
    // Each command that asks for a file shows its dialog under its caption.
    const struct {
        const char* item;
        const char* dialog;
        const char* title;
        // The dialog's accepting button: a file to be made is saved, not opened.
        const char* button;
    } cases[] = {
        {"MainMenuFileNewProject", "OpenDialog", "New Project", "Save"},
        {"MainMenuFileOpenProject", "OpenDialog", "Open Project", "Open"},
        {"MainMenuFileSaveProjectAs", "SaveDialog", "Save Project", "Save"},
        {"MainMenuFileDeleteProject", "OpenDialog", "Delete Project", "Open"},
    };
    // A fresh window for each item, so no dialog state carries from one to the next.
    for (const auto& c : cases) {
        ScopedRecordingMessageService messages;
        ScriptedModalRunner runner;
        RecordingWindow window;
        f.Open(window);
        QString button;
        // Reads the text of the accept-role button with the '&' mnemonic markers removed, then
        // rejects, so nothing changes.
        runner.Expect(c.dialog, {Do([&button](QDialog& d) {
                          for (QAbstractButton* b : d.findChild<QDialogButtonBox*>()->buttons())
                              if (d.findChild<QDialogButtonBox*>()->buttonRole(b) == QDialogButtonBox::AcceptRole)
                                  button = b->text().remove(QLatin1Char('&'));
                          d.reject();
                      })});
        Child<QAction>(window, c.item)->trigger();
        TestSupport::WaitIdle(window);
        // Exactly one dialog for each command.
        ASSERT_EQ(runner.Seen().size(), 1u) << c.item;
        EXPECT_EQ(runner.Seen().back().title, c.title) << c.item;
        EXPECT_EQ(button.toStdString(), c.button) << c.item;
        // The rejected dialog leaves the project that was open.
        EXPECT_EQ(window.projectPath, f.project.string()) << c.item;
    }
    {
        // Save writes the open project without a dialog; Exit closes the window.
        ScopedRecordingMessageService messages;
        ScriptedModalRunner runner;
        RecordingWindow window;
        f.Open(window);
        window.show();
        window.modified = true;
        // With a project path set, Save writes without any dialog and clears modified.
        Child<QAction>(window, "MainMenuFileSaveProject")->trigger();
        EXPECT_TRUE(runner.Seen().empty());
        EXPECT_FALSE(window.modified);
        // Exit closes the window and sets closing; with nothing modified, no box appears.
        Child<QAction>(window, "MainMenuFileExit")->trigger();
        EXPECT_FALSE(window.isVisible());
        EXPECT_TRUE(window.closing);
        EXPECT_TRUE(messages.Texts().empty());
    }
}

// Delete Project removes the chosen project's files after an OK; the recent list opens projects by
// bare name or full path, most recent first.
TEST(TFBMainProjectCommands, DeleteProjectAndTheRecentList)
{
    ProjectFixture f;
    // Three files of one project name, straight in the working folder.
    for (const char* name : {"a.fbp", "a.rmd", "a.rsf"})
        Touch(f.work / name);
    {
        ScopedRecordingMessageService messages;
        // OK to "will be deleted".
        messages.ScriptAnswers({App::IDOK});
        ScriptedModalRunner runner;
        RecordingWindow window;
        window.workingFolder = f.work.Path().string();
        runner.Expect("OpenDialog", {ChooseFile((f.work / "a.fbp").string())});
        window.Project().MainMenuFileDeleteProjectClick();
        EXPECT_EQ(runner.Seen().at(0).title, "Delete Project");
        EXPECT_EQ(messages.Texts(), (std::vector<std::string>{"Project a will be deleted"}));
        // The .fbp and .rsf go; the .rmd is expected to stay.
        EXPECT_FALSE(fs::exists(f.work / "a.fbp"));
        EXPECT_FALSE(fs::exists(f.work / "a.rsf"));
        EXPECT_TRUE(fs::exists(f.work / "a.rmd"));
    }
    {
        ScopedRecordingMessageService messages;
        RecordingWindow window;
        window.workingFolder = f.work.Path().string();
        // A recent list on the window's menu, for the opens below to fill.
        window.recentMenu = new Gui::RecentMenuMediator(Child<QMenu>(window, "MainMenuFileRecentProjects"), &window, 10);
        const std::string b = (f.work / "Project" / "b.fbp").string();
        const std::string north = (f.work / "Project" / "north.fbp").string();
        // Two loadable projects in the Project folder for the bare names to find.
        SaveBareProject(b);
        SaveBareProject(north);
        // Bare names of older settings still open the project of the Project folder.
        for (const char* name : {"b", "north", "b"}) {
            // Each bare name resolves to the working folder's Project/<name>.fbp. Opening moves
            // its entry to the front without a duplicate, so b, north, b leaves {b, north}.
            EXPECT_TRUE(window.Project().OpenRecentProject(name));
            TestSupport::WaitIdle(window);
        }
        EXPECT_EQ(window.recentMenu->GetList(), (std::vector<std::string>{b, north}));
        EXPECT_EQ(window.projectPath, b);
        EXPECT_EQ(window.rmdPath, (f.work / "Project" / "b.rmd").string());
        // A cancelled question leaves the list and the project.
        window.modified = true;
        // Cancel to the save question: nothing opens and the list keeps b first.
        messages.ScriptAnswers({App::IDCANCEL});
        EXPECT_FALSE(window.Project().OpenRecentProject(north));
        TestSupport::WaitIdle(window);
        EXPECT_EQ(window.recentMenu->GetList().front(), b);
        // Cleared so the opens below ask nothing.
        window.modified = false;
        // A project of the same name in another folder keeps its own entry and opens there.
        fs::create_directories(f.work / "elsewhere");
        // A project of the same file name in another folder.
        const std::string other = (f.work / "elsewhere" / "north.fbp").string();
        SaveBareProject(other);
        // Opened by path, not through the list, and still added to it.
        window.projectPath = other;
        window.rmdPath = ProjectRules::RmdPathOf(other);
        window.Project().OpenProject();
        TestSupport::WaitIdle(window);
        // The same name in another folder gets its own entry at the front.
        EXPECT_EQ(window.recentMenu->GetList(), (std::vector<std::string>{other, b, north}));
        // The full path reaches the Project folder's north, not the other one. The list becomes
        // {north, other, b}, and opening other next gives {other, north, b}.
        EXPECT_TRUE(window.Project().OpenRecentProject(north));
        TestSupport::WaitIdle(window);
        EXPECT_EQ(window.projectPath, north);
        EXPECT_TRUE(window.Project().OpenRecentProject(other));
        TestSupport::WaitIdle(window);
        EXPECT_EQ(window.projectPath, other);
        // The .rmd path follows the file actually opened.
        EXPECT_EQ(window.rmdPath, (f.work / "elsewhere" / "north.rmd").string());
        EXPECT_EQ(window.recentMenu->GetList(), (std::vector<std::string>{other, north, b}));
    }
}

// Delete Project's question keeps the project on Enter: deleting it takes a click.
TEST(TFBMainProjectCommands, DeleteProjectsQuestionKeepsTheProjectOnEnter)
{
    // North is saved in the Project folder; other is opened first so the project deleted below is
    // not the one open.
    ProjectFixture f;
    f.Save();
    const fs::path other = f.work / "Project" / "other.fbp";
    SaveBareProject(other);
    ScopedRecordingMessageService messages;
    RecordingWindow window;
    window.workingFolder = f.work.Path().string();
    {
        ScriptedModalRunner runner;
        runner.Expect("OpenDialog", {ChooseFile(other.string())});
        // Other becomes the open project.
        window.Project().MainMenuFileOpenProjectClick();
        TestSupport::WaitIdle(window);
        ASSERT_EQ(window.projectPath, other.string());
    }
    {
        ScriptedModalRunner runner;
        runner.Expect("OpenDialog", {ChooseFile(f.project.string())});
        messages.Clear();
        // Cancel is what Enter would give, since it is the default button checked below.
        messages.ScriptAnswers({App::IDCANCEL});
        window.Project().MainMenuFileDeleteProjectClick();
    }
    ASSERT_EQ(messages.Messages().size(), 1u);
    EXPECT_EQ(messages.Messages()[0].text, "Project north will be deleted");
    // The question's default is Cancel.
    EXPECT_EQ(App::DefaultButtonResult(messages.Messages()[0].buttons), App::IDCANCEL);
    // North survives the Cancel.
    EXPECT_TRUE(fs::exists(f.project));
}

// Each command that asks for a project file opens its dialog with nothing chosen, whatever
// an earlier command chose in it: after a project was opened and then saved under another
// name, Enter in Delete Project's dialog must not take the project opened before.
TEST(TFBMainProjectCommands, ProjectFileDialogsOpenWithNoFileChosen)
{
    // Each item's dialog is opened after Open and Save As have used their dialogs with a file
    // chosen. It must come up with nothing typed and no file selected.
    ProjectFixture f;
    f.Save();
    // Made by the first turn's Save As. The working folder is shared across turns, so later turns
    // find it there.
    const fs::path copy = f.work / "Project" / "south.fbp";
    // Three items that all use the dialog named OpenDialog.
    for (const char* item : {"MainMenuFileDeleteProject", "MainMenuFileOpenProject", "MainMenuFileNewProject"}) {
        SCOPED_TRACE(item);
        ScopedRecordingMessageService messages;
        ScriptedModalRunner runner;
        // A new window each turn, though the folder and south.fbp carry over.
        RecordingWindow window;
        window.workingFolder = f.work.Path().string();
        runner.Expect("OpenDialog", {ChooseFile(f.project.string())});
        window.Project().MainMenuFileOpenProjectClick();
        TestSupport::WaitIdle(window);
        ASSERT_EQ(window.projectPath, f.project.string());
        // The copy an earlier turn made is replaced: Yes, then No twice as before.
        if (fs::exists(copy))
            messages.ScriptAnswers({App::IDYES, App::IDNO, App::IDNO});
        else
            messages.ScriptAnswers({App::IDNO, App::IDNO});
        // After the scripted answers: Yes first only when south.fbp exists from an earlier turn,
        // then the two No answers every turn gives.
        runner.Expect("SaveDialog", {ChooseFile(copy.string())});
        ASSERT_TRUE(window.Project().MainMenuFileSaveProjectAsClick());
        TestSupport::WaitIdle(window);
        ASSERT_EQ(window.projectPath, copy.string());

        // Starts as "not seen", so an empty result shows the edit really was read.
        QString typed = QStringLiteral("not seen");
        QStringList chosen;
        runner.Expect("OpenDialog", {Do([&](QDialog& d) {
                          auto& dialog = static_cast<QFileDialog&>(d);
                          // fileNameEdit is the object name of the file-name edit inside
                          // QFileDialog's widget form.
                          typed = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text();
                          // Only regular files count as chosen, because selectedFiles can name the
                          // folder itself when nothing is chosen.
                          for (const QString& file : dialog.selectedFiles())
                              if (QFileInfo(file).isFile())
                                  chosen << file;
                          d.reject();
                      })});
        Child<QAction>(window, item)->trigger();
        TestSupport::WaitIdle(window);
        EXPECT_EQ(typed.toStdString(), "");
        EXPECT_TRUE(chosen.isEmpty()) << chosen.join(QStringLiteral(", ")).toStdString();
        // North is still there after the item's dialog was rejected.
        EXPECT_TRUE(fs::exists(f.project));
        // The rejected dialog leaves south, the copy, as the open project.
        EXPECT_EQ(window.projectPath, copy.string());
    }
}

// A project whose folder takes no lock file (read-only, not the person's; here a folder
// stands where the lock file goes) is not opened, and the box says so, why, and what to do.
TEST(TFBMainProjectCommands, AProjectWhoseFolderTakesNoLockSaysItWasNotOpenedAndWhatToDo)
{
    // North stays open, and the project in the "shut" folder is chosen next.
    ProjectFixture f;
    f.Save();
    const fs::path shut = f.work / "shut" / "Project" / "south.fbp";
    SaveBareProject(shut);
    // A folder stands where the chosen project's lock file goes, so the lock cannot be taken.
    fs::create_directories(shut.string() + ".lock");
    ScopedRecordingMessageService messages;
    RecordingWindow window;
    f.Open(window);
    // Cleared so only the refusal is counted.
    messages.Clear();
    ScriptedModalRunner runner;
    runner.Expect("OpenDialog", {ChooseFile(shut.string())});
    window.Project().MainMenuFileOpenProjectClick();
    TestSupport::WaitIdle(window);
    // The project open before stays open.
    EXPECT_EQ(window.projectPath, f.project.string());
    ASSERT_EQ(messages.Messages().size(), 1u);
    const std::string told = messages.Texts()[0];
    EXPECT_EQ(messages.Messages()[0].kind, App::MessageKind::Error);
    // rfind from 0 checks the text starts with the heading and the indented path.
    EXPECT_EQ(told.rfind("Project not opened:\n\n    " + shut.string() + "\n\n", 0), 0u) << told;
    EXPECT_NE(told.find("Nothing was changed."), std::string::npos) << told;
    EXPECT_NE(told.find("Make the folder writable, or copy the project's folder"), std::string::npos) << told;
}

// A recent project whose file has gone (deleted, moved, a folder in its place) opens
// nothing: the refusal names the file by its own path, the project open stays open, no
// project of no files is made under the name (there, or in the Project folder of the
// program's start), and the entry leaves the list.
TEST(TFBMainProjectCommands, ARecentProjectThatIsGoneOpensNothingAndLeavesTheList)
{
    // Two ways a listed project file can go: removed, or replaced by a folder of the same name.
    const struct {
        const char* name;
        std::function<void(const fs::path&)> spoil;
    } cases[] = {
        {"deleted", [](const fs::path& p) { fs::remove(p); }},
        {"a folder in its place",
         [](const fs::path& p) {
             fs::remove(p);
             fs::create_directories(p);
         }},
    };
    for (const auto& c : cases) {
        // Each case starts with a new fixture, window and list.
        SCOPED_TRACE(c.name);
        ProjectFixture f;
        f.Save();
        const fs::path other = f.work / "s2" / "Project" / "Other.fbp";
        SaveBareProject(other);
        ScopedRecordingMessageService messages;
        RecordingWindow window;
        window.recentMenu = new Gui::RecentMenuMediator(Child<QMenu>(window, "MainMenuFileRecentProjects"), &window, 10);
        window.projectPath = other.string();
        window.rmdPath = ProjectRules::RmdPathOf(other.string());
        // Opened first, then north, so the list reads {north, Other}, most recent first.
        window.Project().OpenProject();
        TestSupport::WaitIdle(window);
        f.Open(window);
        ASSERT_EQ(window.recentMenu->GetList(), (std::vector<std::string>{f.project.string(), other.string()}));
        // Spoiled only after both are listed.
        c.spoil(other);
        messages.Clear();

        // False when nothing was opened.
        EXPECT_FALSE(window.Project().OpenRecentProject(other.string()));
        TestSupport::WaitIdle(window);
        ASSERT_EQ(messages.Messages().size(), 1u);
        EXPECT_EQ(messages.Messages()[0].kind, App::MessageKind::Error);
        EXPECT_EQ(messages.Texts()[0].rfind("Project not opened:\n\n    " + other.string() + "\n\n", 0), 0u)
            << messages.Texts()[0];
        EXPECT_EQ(window.projectPath, f.project.string());
        // Only the open project is left, and the menu is expected disabled with it.
        EXPECT_EQ(window.recentMenu->GetList(), std::vector<std::string>{f.project.string()});
        EXPECT_FALSE(Child<QMenu>(window, "MainMenuFileRecentProjects")->isEnabled());
        // A file is not recreated in the deleted case, nor put in place of the folder in the
        // other.
        EXPECT_FALSE(fs::is_regular_file(other));
        // No .rmd is made beside the gone project.
        EXPECT_FALSE(fs::exists(ProjectRules::RmdPathOf(other.string())));
        // No project of that name appears in the working folder's Project folder either.
        EXPECT_FALSE(fs::exists(f.work / "Project" / "Other.fbp"));
    }
}

// However a project became the current one, a close remembers it first, and the next
// start without an argument opens it.
TEST(TFBMainProjectCommands, TheNextStartOpensTheProjectCurrentAtTheClose)
{
    // One way a project becomes current, the start's arguments, and the command that gets there.
    struct Case {
        const char* how;
        std::vector<std::string> arguments;  // of the start
        // The command after the start; answers the project then current.
        std::function<std::string(RecordingWindow&, ScriptedModalRunner&, ScopedRecordingMessageService&,
                                  const fs::path&)>
            command;
    };
    // Each command returns the project expected current. In the first case that is what the start
    // opened from the recent list's front, read from the window.
    const Case cases[] = {
        {"opened from the recent list", {}, [](RecordingWindow& w, ScriptedModalRunner&, ScopedRecordingMessageService&,
                                               const fs::path&) { return w.projectPath; }},
        {"named on the command line", {"b.fbp"},
         [](RecordingWindow&, ScriptedModalRunner&, ScopedRecordingMessageService&, const fs::path& work) {
             // The start opens b from its argument; the command itself does nothing.
             return (work / "Project" / "b.fbp").string();
         }},
        {"opened with Open Project", {},
         [](RecordingWindow& w, ScriptedModalRunner& runner, ScopedRecordingMessageService&, const fs::path& work) {
             const std::string b = (work / "Project" / "b.fbp").string();
             runner.Expect("OpenDialog", {ChooseFile(b)});
             w.Project().MainMenuFileOpenProjectClick();
             return b;
         }},
        {"created with New Project and saved", {},
         [](RecordingWindow& w, ScriptedModalRunner& runner, ScopedRecordingMessageService&, const fs::path& work) {
             // No extension typed: New makes newp.fbp, and the Save below writes it.
             runner.Expect("OpenDialog", {ChooseFile((work / "Project" / "newp").string())});
             w.Project().MainMenuFileNewProjectClick();
             TestSupport::WaitIdle(w);
             w.MainMenuFileSaveProjectClick();
             return (work / "Project" / "newp.fbp").string();
         }},
        {"saved under a new name", {},
         [](RecordingWindow& w, ScriptedModalRunner& runner, ScopedRecordingMessageService& messages,
            const fs::path& work) {
             runner.Expect("SaveDialog", {ChooseFile((work / "Project" / "copy.fbp").string())});
             // No to writing the database under the new name.
             messages.ScriptAnswers({App::IDNO});  // no database
             w.Project().MainMenuFileSaveProjectAsClick();
             return (work / "Project" / "copy.fbp").string();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        ProjectFixture f;
        f.Save();
        SaveBareProject(f.work / "Project" / "b.fbp");
        // The settings file lives in the temp folder and is shared by both starts.
        const std::string settingsFile = (f.work / "tessor.ini").string();
        // Bare names of older settings, north first, so a start without arguments opens north's
        // file in the Project folder.
        App::Settings(settingsFile).SetRecentProjects({"north", "b"});
        std::string current;
        {
            ScopedRecordingMessageService messages;
            ScriptedModalRunner runner;
            RecordingWindow window;
            std::vector<std::string> arguments;
            // Arguments are file names resolved against the Project folder.
            for (const std::string& name : c.arguments)
                arguments.push_back((f.work / "Project" / name).string());
            window.StartUp(arguments, f.work.Path().string(), settingsFile);
            TestSupport::WaitIdle(window);
            current = c.command(window, runner, messages, f.work.Path());
            TestSupport::WaitIdle(window);
            EXPECT_EQ(window.projectPath, current);
            // Every scripted dialog was used.
            EXPECT_EQ(runner.Pending(), 0u);
            // Cleared so close asks nothing and returns true.
            window.modified = false;
            EXPECT_TRUE(window.close());
        }
        // Read after the window is gone, so it holds what the close stored.
        const std::vector<std::string> recent = App::Settings(settingsFile).GetRecentProjects();
        ASSERT_FALSE(recent.empty());
        EXPECT_EQ(recent.front(), current);
        ScopedRecordingMessageService messages;
        RecordingWindow next;
        // No argument: the start opens the front of the recent list.
        next.StartUp({}, f.work.Path().string(), settingsFile);
        TestSupport::WaitIdle(next);
        EXPECT_EQ(next.projectPath, current);
        EXPECT_EQ(Child<QStatusBar>(next, "StatusBar")->currentMessage().toStdString(),
                  "Project: " + ProjectRules::ProjectNameOf(current));
    }
}

TEST(TFBMainProjectCommands, ProjectOpenInAnotherInstanceIsRefusedNamingIt)
{
    // Two windows in one process stand for two instances: the first holds north, the second holds
    // b.
    ProjectFixture f;
    f.Save();
    SaveBareProject(f.work / "Project" / "b.fbp");
    const std::string north = f.project.string();
    const std::string b = (f.work / "Project" / "b.fbp").string();
    ScopedRecordingMessageService messages;
    ScriptedModalRunner runner;
    // Held by pointer so the first window can be destroyed partway through, letting go of north.
    auto first = std::make_unique<RecordingWindow>();
    first->workingFolder = f.work.Path().string();
    ASSERT_TRUE(first->Project().OpenRecentProject(north));
    TestSupport::WaitIdle(*first);
    RecordingWindow second;
    second.workingFolder = f.work.Path().string();
    ASSERT_TRUE(second.Project().OpenRecentProject(b));
    TestSupport::WaitIdle(second);
    // Cleared so any step a refused attempt ran would show.
    second.calls.clear();

    // Recent list, Open and Save As onto the project the first window holds: refused with
    // the holder named, the second window keeps its own project and reads nothing.
    EXPECT_FALSE(second.Project().OpenRecentProject(north));
    // The first of three refused ways in: recent list, Open, and Save As onto north.
    TestSupport::WaitIdle(second);
    runner.Expect("OpenDialog", {ChooseFile(north)});
    second.Project().MainMenuFileOpenProjectClick();
    TestSupport::WaitIdle(second);
    runner.Expect("SaveDialog", {ChooseFile(north)});
    // Yes to replacing the project file that is there; the refusal follows.
    messages.ScriptAnswers({App::IDYES});
    // Yes answers the replace question; the refusal follows it.
    EXPECT_FALSE(second.Project().MainMenuFileSaveProjectAsClick());
    TestSupport::WaitIdle(second);
    // Three refusals plus the replace question, which is third.
    ASSERT_EQ(messages.Messages().size(), 4u);
    EXPECT_EQ(messages.Texts()[2], ProjectRules::ReplaceProjectQuestion(north));
    std::vector<RecordedMessage> refusals = messages.Messages();
    // The question is removed so the loop checks refusals only.
    refusals.erase(refusals.begin() + 2);
    for (const auto& m : refusals) {
        // Refusals, in the icon of every refusal.
        EXPECT_EQ(m.kind, App::MessageKind::Information);
        // Refusals use the Information kind.
        EXPECT_NE(m.text.find("The project is open in another instance ("), std::string::npos) << m.text;
        // Both windows live in this process, so the holder named carries this process's id.
        EXPECT_NE(m.text.find("process " + std::to_string(::getpid()) + ")"), std::string::npos) << m.text;
        EXPECT_NE(m.text.find(north), std::string::npos) << m.text;
    }
    EXPECT_EQ(second.projectPath, b);
    // Nothing was read or written for any refused attempt.
    EXPECT_TRUE(second.calls.empty());

    // Once the first window is gone the project is free.
    first.reset();
    // Destroying the first window released north.
    EXPECT_TRUE(second.Project().OpenRecentProject(north));
    TestSupport::WaitIdle(second);
    EXPECT_EQ(second.projectPath, north);
}

// A copy of a project in another folder that keeps the database folder names the same
// database: while one window or one run has it, another is refused, naming the holder.
TEST(TFBMainProjectCommands, TwoProjectFilesNamingOneDatabaseAreNeverOpenAtOnce)
{
    ProjectFixture f;
    // A database folder of its own, which the copy below names too.
    f.parms.Db_Folder_Is_File_Folder = false;
    f.parms.Db_Folder = (f.work / "Run" / "Database").string();
    f.Save();
    const std::string copy = (f.work / "elsewhere" / "north.fbp").string();
    fs::create_directories(f.work / "elsewhere");
    // A byte copy, so it has the same name, north, and the same database file, north.db, in
    // Run/Database.
    fs::copy_file(f.project, copy);
    // The database file is named after the project inside the database folder.
    const std::string database = (f.work / "Run" / "Database" / "north.db").string();
    ScopedRecordingMessageService messages;
    ScriptedModalRunner runner;
    auto first = std::make_unique<RecordingWindow>();
    first->workingFolder = f.work.Path().string();
    runner.Expect("OpenDialog", {ChooseFile(f.project.string())});
    first->Project().MainMenuFileOpenProjectClick();
    TestSupport::WaitIdle(*first);
    ASSERT_EQ(first->projectPath, f.project.string());
    ASSERT_TRUE(messages.Messages().empty());

    RecordingWindow second;
    second.workingFolder = f.work.Path().string();
    runner.Expect("OpenDialog", {ChooseFile(copy)});
    second.Project().MainMenuFileOpenProjectClick();
    TestSupport::WaitIdle(second);
    // The second window had no project and still has none.
    EXPECT_TRUE(second.projectPath.empty());
    // Refused before any database or input-file step.
    EXPECT_TRUE(second.calls.empty());
    ASSERT_EQ(messages.Messages().size(), 1u);
    const std::string holder = "open in another instance (";
    const std::string pid = "process " + std::to_string(::getpid()) + ")";
    // A refusal, in the icon of every refusal.
    EXPECT_EQ(messages.Messages()[0].kind, App::MessageKind::Information);
    EXPECT_NE(messages.Texts()[0].find("The project's database is " + holder), std::string::npos) << messages.Texts()[0];
    EXPECT_NE(messages.Texts()[0].find(pid), std::string::npos) << messages.Texts()[0];
    EXPECT_NE(messages.Texts()[0].find(database), std::string::npos) << messages.Texts()[0];

    // The runner too: on the project itself, and on the copy, whose run database is the
    // window's.
    run_options_struct options;
    // The runner works in the same Run folder as the window's database.
    options.workFolder = f.work / "Run";
    // The project itself is refused on its own lock; the copy, a different project file, on the
    // database.
    for (const auto& [project, refusal] : {std::pair{f.project.string(), "The project is " + holder},
                                           std::pair{copy, "The project's database is " + holder}}) {
        const run_report_struct run = RunProject(project, options);
        EXPECT_FALSE(run.ok) << project;
        EXPECT_NE(run.error.find(refusal), std::string::npos) << run.error;
        EXPECT_NE(run.error.find(pid), std::string::npos) << run.error;
        // Refused before any stage starts.
        EXPECT_TRUE(run.stages.empty());
    }

    // A window whose database folder is changed to the first one's: Plot and Start refuse
    // to work on it, and go on once it is changed back.
    f.parms.Db_Folder = (f.work / "second").string();
    // A third project file, whose database folder is work/second.
    const std::string own = (f.work / "second" / "north.fbp").string();
    fs::create_directories(f.work / "second");
    ASSERT_TRUE(SaveProjectFile(own, 6.10, f.parms));
    runner.Expect("OpenDialog", {ChooseFile(own)});
    second.Project().MainMenuFileOpenProjectClick();
    TestSupport::WaitIdle(second);
    ASSERT_EQ(second.projectPath, own);
    second.calls.clear();
    // The edit alone, not saved, points the open project at the first window's database.
    Child<QLineEdit>(second, "DBFolder")->setText(QString::fromStdString((f.work / "Run" / "Database").string()));
    second.PlotBtnClick();
    second.Compute().StartBtnClick(Child<QPushButton>(second, "StartBtn"));
    TestSupport::WaitIdle(second);
    EXPECT_TRUE(second.calls.empty());
    // Plot and Start each add one refusal after the first one.
    ASSERT_EQ(messages.Messages().size(), 3u);
    for (std::size_t i : {1u, 2u}) {
        EXPECT_EQ(messages.Messages()[i].kind, App::MessageKind::Information);
        EXPECT_NE(messages.Texts()[i].find(database), std::string::npos) << messages.Texts()[i];
    }
    Child<QLineEdit>(second, "DBFolder")->setText(QString::fromStdString((f.work / "second").string()));
    second.PlotBtnClick();
    TestSupport::WaitIdle(second);
    // With the folder back, Plot goes on and reaches the database steps.
    EXPECT_FALSE(second.calls.empty());

    // Once the first window is gone, the copy opens.
    first.reset();
    // The copy opens now that the first window is gone.
    runner.Expect("OpenDialog", {ChooseFile(copy)});
    second.Project().MainMenuFileOpenProjectClick();
    TestSupport::WaitIdle(second);
    EXPECT_EQ(second.projectPath, copy);
    // No new box: the copy opened without a refusal.
    EXPECT_EQ(messages.Messages().size(), 3u);
}

TEST(TFBMainProjectCommands, DefaultsFilesReachTheControls)
{
    ScopedRecordingMessageService messages;
    ProjectFixture f;
    f.Save();
    RecordingWindow window;
    f.Open(window);
    tessor_parms_struct defaults;
    ResetProjectParms(defaults);
    defaults.Poly_Order = 1;
    defaults.Max_Iterations = 33;
    defaults.Suffix = "dflt";
    // Both defaults files hold Poly_Order 1, Max_Iterations 33 and Suffix "dflt"; each load takes
    // only its own part.
    ASSERT_TRUE(SaveProjectFile((f.work / "Project" / ComputeDefaultsFileName()).string(), 6.1, defaults));
    ASSERT_TRUE(SaveProjectFile((f.work / "Project" / ProjectDefaultsFileName()).string(), 6.1, defaults));

    // Save now? Yes: the project and then the database are written before the load.
    window.modified = true;
    window.calls.clear();
    // Yes to saving now.
    messages.ScriptAnswers({App::IDYES});
    window.findChild<QAction*>(QStringLiteral("MainMenuToolsLoadAdjustmentDefaults"))->trigger();
    TestSupport::WaitIdle(window);
    // The database write gets no previous set, and no input-file step follows.
    EXPECT_EQ(window.calls, (std::vector<std::string>{"WriteDatabase -"}));
    EXPECT_EQ(Shown(window, "MaxIterations"), "33");
    EXPECT_EQ(Shown(window, "PolyOrder"), "1");
    EXPECT_EQ(window.mainParms.Max_Iterations, 33);
    // Suffix belongs to the project table, so loading adjustment defaults leaves it at the
    // fixture's empty value.
    EXPECT_EQ(Shown(window, "Suffix"), "");
    EXPECT_EQ(window.projectPath, f.project.string());

    window.modified = false;
    // Cleared so the next load asks nothing.
    window.findChild<QAction*>(QStringLiteral("MainMenuToolsLoadProjectDefaults"))->trigger();
    TestSupport::WaitIdle(window);
    // Project defaults do take Suffix.
    EXPECT_EQ(Shown(window, "Suffix"), "dflt");
    EXPECT_EQ(window.mainParms.Suffix, "dflt");
    // Loading project defaults marks the project modified; the path and the status bar stay.
    EXPECT_TRUE(window.modified);
    EXPECT_EQ(Child<QStatusBar>(window, "StatusBar")->currentMessage(), QStringLiteral("Project: north"));
}

// Loading defaults, found or missing, never changes the open project's recorded version,
// which decides what the import does with the project's files.
TEST(TFBMainProjectCommands, DefaultsKeepTheProjectVersion)
{
    // The open project's version must survive defaults loads, whether the files are missing or
    // written at an old or current version.
    ScopedRecordingMessageService messages;
    ProjectFixture f;
    f.Save();
    RecordingWindow window;
    f.Open(window);
    const double version = window.projectFileVersion;
    // The open project's version is above the one that brought the SPS fields.
    ASSERT_GT(version, ProjectRules::SpsFormatVersion);
    const std::string index = Shown(window, "IndexOverride");
    for (const char* action : {"MainMenuToolsLoadProjectDefaults", "MainMenuToolsLoadAdjustmentDefaults"}) {
        SCOPED_TRACE(action);
        window.modified = false;
        // No defaults file is in the Project folder yet, so both loads find nothing.
        window.findChild<QAction*>(QString::fromLatin1(action))->trigger();  // no defaults files
        TestSupport::WaitIdle(window);
        EXPECT_EQ(window.projectFileVersion, version);
    }
    tessor_parms_struct defaults;
    ResetProjectParms(defaults);
    defaults.Index_Override = "7";
    // At version 1.0, the "7" is not read: the override keeps the value it had.
    ASSERT_TRUE(SaveProjectFile((f.work / "Project" / ProjectDefaultsFileName()).string(), 1.0, defaults));
    window.modified = false;
    window.findChild<QAction*>(QStringLiteral("MainMenuToolsLoadProjectDefaults"))->trigger();
    TestSupport::WaitIdle(window);
    EXPECT_EQ(window.projectFileVersion, version);
    EXPECT_EQ(Shown(window, "IndexOverride"), index);  // a version 1.0 file holds no index
    // Rewritten at 6.1: now "7" arrives, and the project's version still stays.
    ASSERT_TRUE(SaveProjectFile((f.work / "Project" / ProjectDefaultsFileName()).string(), 6.1, defaults));
    window.modified = false;
    window.findChild<QAction*>(QStringLiteral("MainMenuToolsLoadProjectDefaults"))->trigger();
    TestSupport::WaitIdle(window);
    EXPECT_EQ(window.projectFileVersion, version);
    EXPECT_EQ(Shown(window, "IndexOverride"), "7");
}

namespace {

// A generated survey's project file saved as the given path's project.
bool SaveSurveyProject(const TempDir& work, const SurveyGen::Survey& survey, const fs::path& project)
{
    // Makes the project's folder, then saves the survey's parameters under this path at version
    // 6.1.
    fs::create_directories(project.parent_path());
    tessor_parms_struct parms = SurveyGen::SurveyProjectParms(survey, work.Path());
    return SaveProjectFile(project.string(), 6.1, parms);
}

// Opens the project as File > Open does and waits for the open to end.
void OpenAndWait(TFBMain& window, const TempDir& work, const fs::path& project)
{
    // Sets the same paths a File menu open would, with the .rmd path derived by ProjectRules.
    window.workingFolder = work.Path().string();
    window.projectPath = project.string();
    window.rmdPath = ProjectRules::RmdPathOf(project.string());
    window.Project().OpenProject();
    TestSupport::WaitIdle(window);
}

}  // namespace

TEST(TFBMainProjectCommands, OpenReadsTheInputFilesWhenTheDatabaseIsMissingThenTheDatabase)
{
    // The same survey project is opened twice in a row: first with no database, then with the
    // database the first open wrote.
    TempDir work;
    const SurveyGen::Survey survey(TestSupport::SmallSurveySpec());
    // Writes the survey's input files into the temp folder; the project saved next points at them.
    SurveyGen::WriteSurveyProject(survey, work.Path());
    const fs::path project = work / "Project" / "survey.fbp";
    ASSERT_TRUE(SaveSurveyProject(work, survey, project));
    // Both opens must end with this many receivers.
    const int count = survey.ReceiverCount();
    {
        ScopedRecordingMessageService messages;
        TFBMain window;
        // No database yet: the input files are read without asking anything.
        OpenAndWait(window, work, project);
        // No database yet: the input files are read without a question, the map opens.
        for (const std::string& text : messages.Texts())
            EXPECT_EQ(text.find("revert"), std::string::npos) << text;
        EXPECT_EQ(static_cast<int>(window.receivers.size()), count);
        EXPECT_EQ(Child<QTableView>(window, "TransponderList")->model()->rowCount(), count);
        ASSERT_TRUE(window.networkPlot);
        EXPECT_FALSE(window.modified);
        // With the map open its thresholds follow the project; sizes out of 1 to 50 give
        // the defaults.
        tessor_parms_struct shown = window.mainParms;
        // 3 lies inside 1 to 50 and is shown. 0 and 60 lie outside and give the defaults "<10<"
        // and "<20<".
        shown.Sma_Size = {3, 0, 60};
        window.ShowProjectParms(shown);
        EXPECT_EQ(window.networkPlot->SMA1->text(), QStringLiteral("<3<"));
        EXPECT_EQ(window.networkPlot->SMA2->text(), QStringLiteral("<10<"));
        EXPECT_EQ(window.networkPlot->SMA2->property("Tag").toInt(), 100);
        EXPECT_EQ(window.networkPlot->SMA3->text(), QStringLiteral("<20<"));
        // Closed before the window goes out of scope.
        window.Plots().CloseNetworkPlot();
    }
    {
        ScopedRecordingMessageService messages;
        TFBMain window;
        // This open reads the database the first one made, and asks nothing.
        OpenAndWait(window, work, project);
        EXPECT_TRUE(messages.Texts().empty());
        EXPECT_EQ(static_cast<int>(window.receivers.size()), count);
        EXPECT_EQ(Child<QStatusBar>(window, "StatusBar")->currentMessage(), QStringLiteral("Project: survey"));
        window.Plots().CloseNetworkPlot();
    }
}

// The map an open ends with is built by the open's worker: the window thread takes the
// scene over and draws it, whether the open read the input files or the database. What it
// shows is what the window's own copy of the lists would give.
TEST(TFBMainProjectCommands, OpeningBuildsTheMapsSceneOffTheWindowThread)
{
    // Two opens in order: the first reads the input files, the second the database the first
    // wrote.
    TempDir work;
    const SurveyGen::Survey survey(TestSupport::SmallSurveySpec());
    SurveyGen::WriteSurveyProject(survey, work.Path());
    const fs::path project = work / "Project" / "survey.fbp";
    ASSERT_TRUE(SaveSurveyProject(work, survey, project));
    for (const char* read : {"the input files", "the database"}) {
        SCOPED_TRACE(read);
        ScopedRecordingMessageService messages;
        TFBMain window;
        OpenAndWait(window, work, project);
        ASSERT_TRUE(window.networkPlot);
        const TNetworkPlot& map = *window.networkPlot;
        // A default thread id would mean no thread was recorded. The id must be a real one, and
        // not the test thread's.
        EXPECT_NE(map.SceneBuiltOn(), std::thread::id());
        EXPECT_NE(map.SceneBuiltOn(), std::this_thread::get_id());
        // The same scene as the lists give, every receiver drawn.
        const Network::Scene copied = Network::PrepareScene(window.sources, window.receivers, 0).scene;
        // Compared field by field with a scene prepared on this thread from the window's lists.
        const Network::Scene& shown = map.Scene();
        ASSERT_EQ(shown.sources.size(), window.sources.size());
        ASSERT_EQ(shown.receivers.size(), window.receivers.size());
        for (std::size_t k = 0; k < shown.sources.size(); ++k) {
            EXPECT_EQ(shown.sources[k].E, copied.sources[k].E) << k;
            EXPECT_EQ(shown.sources[k].shown, copied.sources[k].shown) << k;
        }
        for (std::size_t k = 0; k < shown.receivers.size(); ++k) {
            EXPECT_EQ(shown.receivers[k].N, copied.receivers[k].N) << k;
            EXPECT_TRUE(shown.receivers[k].plotted) << k;
            // Each receiver's active flag follows its compute state.
            EXPECT_EQ(shown.receivers[k].active, window.receivers[k].compute.active) << k;
        }
        EXPECT_EQ(shown.current, window.currentRow);
        // The current row is an active receiver.
        EXPECT_TRUE(window.receivers[static_cast<std::size_t>(window.currentRow)].compute.active);
        // The count of visible nodes equals the number of receivers.
        EXPECT_EQ(map.NumVisNodes->text().toInt(), static_cast<int>(window.receivers.size()));
        window.Plots().CloseNetworkPlot();
    }
}

// A solved project opened again counts on its map what its observations hold, though only
// the current receiver's are loaded.
TEST(TFBMainProjectCommands, TheMapCountsTheStoredObservationsOfASolvedProject)
{
    TempDir work;
    const SurveyGen::Survey survey(TestSupport::SmallSurveySpec());
    SurveyGen::WriteSurveyProject(survey, work.Path());
    const fs::path project = work / "Project" / "survey.fbp";
    ASSERT_TRUE(SaveSurveyProject(work, survey, project));
    ScopedRecordingMessageService messages;
    TFBMain window;
    OpenAndWait(window, work, project);
    // Start solves the project and stores each observation's status.
    Press(window, "StartBtn");
    TestSupport::WaitIdle(window);
    // Counts fb rows with the given status through a fresh database manager.
    const auto stored = [&](ObservationStatus status) {
        DBManager manager(window.mainParms);
        return static_cast<int>(manager.GetDatabase()->GetConnection()->ExecuteScalar(
            "select count(*) from fb where status = ?", {static_cast<int>(status)}));
    };
    const int good = stored(ObservationStatus::Good);
    // Auto-rejected rows may number zero; only good ones must exist.
    const int bad = stored(ObservationStatus::AutoRej);
    ASSERT_GT(good, 0);
    // Closed so the reopen below builds a new map.
    window.Plots().CloseNetworkPlot();
    window.Project().OpenProject();
    TestSupport::WaitIdle(window);
    ASSERT_TRUE(window.networkPlot);
    // The map's counts equal the stored ones, not those of the loaded observations.
    EXPECT_EQ(window.networkPlot->NumGoodObs->text().toInt(), good);
    EXPECT_EQ(window.networkPlot->NumBadObs->text().toInt(), bad);
}

// A scene that arrives for a project that has gone since its worker began (another opened,
// or the same one opened again), or that was built from lists of other sizes, is dropped:
// the map shows the lists the window holds. One that belongs is taken over, into a new map
// or into one already open.
TEST(TFBMainProjectCommands, AMapSceneOfAProjectThatHasGoneIsDropped)
{
    // One window, opened once; each case builds a scene on a worker from altered copies of its
    // lists and hands it to ShowMapOfOpen.
    TempDir work;
    const SurveyGen::Survey survey(TestSupport::SmallSurveySpec());
    SurveyGen::WriteSurveyProject(survey, work.Path());
    const fs::path project = work / "Project" / "survey.fbp";
    ASSERT_TRUE(SaveSurveyProject(work, survey, project));
    struct Case {
        const char* what;
        bool openedMeanwhile;
        bool sourceFewer;
        bool observationMore;
        bool mapOpen;
        bool taken;
    };
    const Case cases[] = {
        {"the project opened again meanwhile", true, false, false, false, false},
        {"opened again, the map open", true, false, false, true, false},
        {"built from other lists", false, true, false, false, false},
        {"a receiver's observations read since", false, false, true, false, false},
        {"of this project", false, false, false, false, true},
        {"of this project, the map open", false, false, false, true, true},
    };
    ScopedRecordingMessageService messages;
    TFBMain window;
    OpenAndWait(window, work, project);
    ASSERT_FALSE(window.receivers.empty());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Built elsewhere from lists told apart from the window's by their eastings.
        std::vector<source_struct> sources = window.sources;
        // Copied each case from the window's current lists.
        std::vector<receiver_struct> receivers = window.receivers;
        // Every receiver moved 1000 east, so a taken scene can be told from one built from the
        // window's lists.
        for (receiver_struct& r : receivers)
            r.compute.E += 1000.0;
        if (c.sourceFewer)
            sources.pop_back();
        if (c.observationMore)
            receivers[0].fbs.emplace_back();
        std::optional<Network::PreparedScene> map;
        std::thread::id worker;
        // The ticket is taken as the worker starts, and the thread is joined at once, so the scene
        // is complete before anything below changes the window.
        std::thread([&, ticket = window.Project().ProjectTicket()] {
            map = NetworkCommands::PrepareOpeningMap(receivers, sources, ticket);
            worker = std::this_thread::get_id();
        }).join();
        // A fresh open leaves the scene with a ticket of a project that has gone.
        if (c.openedMeanwhile) {
            window.Project().OpenProject();
            TestSupport::WaitIdle(window);
        }
        // Without a map open, ShowMapOfOpen must make one either way.
        if (!c.mapOpen)
            window.Plots().CloseNetworkPlot();
        window.Project().ShowMapOfOpen(map);
        // The scene is taken out of the optional in every case.
        EXPECT_FALSE(map.has_value());
        ASSERT_TRUE(window.networkPlot);
        const TNetworkPlot& shown = *window.networkPlot;
        // Only a scene taken over keeps the worker's thread id.
        EXPECT_EQ(shown.SceneBuiltOn() == worker, c.taken);
        ASSERT_EQ(shown.Scene().receivers.size(), window.receivers.size());
        // Eastings carry the 1000 only when the scene was taken; a dropped one shows the window's
        // lists.
        EXPECT_EQ(shown.Scene().receivers[0].E, window.receivers[0].compute.E + (c.taken ? 1000.0 : 0.0));
    }
    window.Plots().CloseNetworkPlot();
}

// However a start opens a project, from its input files the first time or from its
// database later, Time Series is there to press and the receivers' codes are offered.
TEST(TFBMainProjectCommands, EveryStartOffersTimeSeriesAndTheReceiverCodes)
{
    // Picks only, then a mix of observation kinds.
    for (const SurveyGen::ObservationKinds kinds : {SurveyGen::ObservationKinds::Picks, SurveyGen::ObservationKinds::Mixed}) {
        SCOPED_TRACE(static_cast<int>(kinds));
        TempDir work;
        SurveyGen::survey_spec_struct spec = TestSupport::SmallSurveySpec();
        spec.kinds = kinds;
        const SurveyGen::Survey survey(spec);
        const SurveyGen::written_survey_struct written = SurveyGen::WriteSurveyProject(survey, work.Path());
        // Same folders and settings each time: the first start finds no database, the second the
        // one the first wrote.
        for (const char* start : {"first start reads the input files", "next start reads the database"}) {
            SCOPED_TRACE(start);
            ScopedRecordingMessageService messages;
            TFBMain window;
            window.StartUp({written.projectFile.string()}, work.Path().string(), (work / "tessor.ini").string());
            TestSupport::WaitIdle(window);
            // The text after << is evaluated only when the expectation fails, so front() is
            // reached only with a box recorded.
            EXPECT_TRUE(messages.Texts().empty()) << messages.Texts().front();
            EXPECT_EQ(static_cast<int>(window.receivers.size()), survey.ReceiverCount());
            EXPECT_TRUE(Child<QPushButton>(window, "TimeSeriesBtn")->isEnabled());
            const auto* codes = Child<QListWidget>(window, "InputComponentList");
            ASSERT_EQ(codes->count(), 1);
            // The single code expected from the generated receivers.
            EXPECT_EQ(codes->item(0)->text(), QStringLiteral("HG"));
            window.Plots().CloseNetworkPlot();
        }
    }
}

// Opening another project keeps nothing of the one before in the "Components" list or the
// preplot: the codes are those of the receivers the project opened reads, none when it
// reads no receiver file.
TEST(TFBMainProjectCommands, OpeningAProjectShowsOnlyItsOwnReceiverCodes)
{
    TempDir work;
    const SurveyGen::Survey survey(TestSupport::SmallSurveySpec());
    const SurveyGen::written_survey_struct written = SurveyGen::WriteSurveyProject(survey, work.Path());
    // The same sources and data files, but no receiver file and a database of its own.
    tessor_parms_struct bare = SurveyGen::SurveyProjectParms(survey, work.Path());
    // The survey's sources and data files with no receiver file, saved under another name, so it
    // has its own database.
    bare.Rx_Files.clear();
    bare.Rx_Indexes.clear();
    const fs::path bareProject = work / "Project" / "bare.fbp";
    ASSERT_TRUE(SaveProjectFile(bareProject.string(), 6.1, bare));

    struct Case {
        const char* name;
        fs::path project;
        std::vector<std::string> codes;
        bool preplot;  // read, or the stored receivers standing for it
    };
    // Order matters. Bare opens first with no database, then the survey from its database, then
    // bare again from the database its first open wrote.
    const Case cases[] = {
        {"no receiver file read", bareProject, {}, false},
        {"the survey from its database", written.projectFile, {"HG"}, true},
        {"no receiver file, from its database", bareProject, {}, true},
    };
    ScopedRecordingMessageService messages;
    TFBMain window;
    window.StartUp({written.projectFile.string()}, work.Path().string(), (work / "tessor.ini").string());
    ASSERT_TRUE(TestSupport::WaitIdle(window));
    const auto* list = Child<QListWidget>(window, "InputComponentList");
    // The start leaves the survey's one code, which each case must replace.
    ASSERT_EQ(list->count(), 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        window.projectPath = c.project.string();
        window.rmdPath = ProjectRules::RmdPathOf(window.projectPath);
        window.Project().OpenProject();
        ASSERT_TRUE(TestSupport::WaitIdle(window));
        std::vector<std::string> shown;
        for (int i = 0; i < list->count(); ++i)
            shown.push_back(list->item(i)->text().toStdString());
        EXPECT_EQ(shown, c.codes);
        EXPECT_EQ(window.importState.InputComponents, c.codes);
        // Preplot is empty only in the first case; later the stored receivers fill it.
        EXPECT_EQ(window.importState.Preplot.empty(), !c.preplot);
        EXPECT_EQ(static_cast<int>(window.receivers.size()), survey.ReceiverCount());
    }
    window.Plots().CloseNetworkPlot();
}

// Two projects in the same folders: opening the second lists the first one's files in
// "Files in Folder" (they are in the folder and no longer used), as a changed folder would,
// without F5; its own files are in "Files Used" only.
TEST(TFBMainProjectCommands, OpeningAProjectOfTheSameFoldersListsTheirFiles)
{
    TempDir work;
    SurveyGen::survey_spec_struct spec = TestSupport::SmallSurveySpec();
    spec.name = "North";
    const SurveyGen::written_survey_struct north = SurveyGen::WriteSurveyProject(SurveyGen::Survey(spec), work.Path());
    spec.name = "South";
    const SurveyGen::written_survey_struct south = SurveyGen::WriteSurveyProject(SurveyGen::Survey(spec), work.Path());
    // Both surveys write into the same receiver folder, so each project's files sit in the other's
    // folders.
    ASSERT_EQ(north.receiverFile.parent_path(), south.receiverFile.parent_path());

    ScopedRecordingMessageService messages;
    TFBMain window;
    window.StartUp({north.projectFile.string()}, work.Path().string(), (work / "tessor.ini").string());
    ASSERT_TRUE(TestSupport::WaitIdle(window));
    struct Page {
        const char* folderList;
        const char* usedList;
        std::vector<fs::path> northFiles;
        std::vector<fs::path> southFiles;
    };
    const Page pages[] = {
        {"SSrcList", "SDstList", {north.sourceFile}, {south.sourceFile}},
        {"RSrcList", "RDstList", {north.receiverFile}, {south.receiverFile}},
        {"XSrcList", "XDstList", north.dataFiles, south.dataFiles},
    };
    // File names sorted, so the order within a list does not matter.
    const auto names = [](const std::vector<fs::path>& files) {
        std::vector<std::string> shown;
        for (const fs::path& file : files)
            shown.push_back(file.filename().string());
        std::sort(shown.begin(), shown.end());
        return shown;
    };
    const auto listed = [&window](const char* list) {
        std::vector<std::string> shown = FileListItems::Names(*Child<QTreeWidget>(window, list));
        std::sort(shown.begin(), shown.end());
        return shown;
    };
    for (const Page& page : pages) {
        SCOPED_TRACE(page.folderList);
        // After the start, north's files are used and south's are listed in the folder.
        EXPECT_EQ(listed(page.folderList), names(page.southFiles));
        EXPECT_EQ(listed(page.usedList), names(page.northFiles));
    }
    // South, then north again: each open swaps the two lists without a refresh.
    for (const fs::path& project : {south.projectFile, north.projectFile}) {
        window.projectPath = project.string();
        window.rmdPath = ProjectRules::RmdPathOf(window.projectPath);
        window.Project().OpenProject();
        ASSERT_TRUE(TestSupport::WaitIdle(window));
        const bool southOpen = project == south.projectFile;
        for (const Page& page : pages) {
            SCOPED_TRACE(std::string(page.folderList) + (southOpen ? " South" : " North"));
            EXPECT_EQ(listed(page.folderList), names(southOpen ? page.northFiles : page.southFiles));
            EXPECT_EQ(listed(page.usedList), names(southOpen ? page.southFiles : page.northFiles));
        }
    }
    window.Plots().CloseNetworkPlot();
}

// A project whose data folder is gone (a drive not mounted) opens from its database with its
// data files still in use, shown without time and size. Start names them and stops, and the
// database keeps every row; taking the files off "Files Used" is what removes their data.
TEST(TFBMainProjectCommands, AMissingDataFolderIsNamedAndNothingStoredIsRemoved)
{
    TempDir work;
    const SurveyGen::Survey survey(TestSupport::SmallSurveySpec());
    SurveyGen::WriteSurveyProject(survey, work.Path());
    tessor_parms_struct parms = SurveyGen::SurveyProjectParms(survey, work.Path());
    const fs::path project = work / "Project" / "survey.fbp";
    fs::create_directories(project.parent_path());
    ASSERT_TRUE(SaveProjectFile(project.string(), 6.1, parms));
    // Opens the project and closes the map it opens, leaving only the window to check.
    const auto open = [&](TFBMain& window) {
        window.workingFolder = work.Path().string();
        window.projectPath = project.string();
        window.rmdPath = ProjectRules::RmdPathOf(project.string());
        window.Project().OpenProject();
        TestSupport::WaitIdle(window);
        window.Plots().CloseNetworkPlot();
    };
    const auto count = static_cast<std::size_t>(survey.ReceiverCount());
    std::vector<std::string> stored;
    {
        ScopedRecordingMessageService messages;
        TFBMain window;
        open(window);
        ASSERT_EQ(window.receivers.size(), count);
        // Rows of the database the first open wrote, computed records left out.
        stored = StoredInputRows(window.mainParms);
    }
    ASSERT_GT(StoredObservationCount(stored), 0);
    // Removes the whole data folder, files and all.
    fs::remove_all(parms.Fb_Folder);

    ScopedRecordingMessageService messages;
    TFBMain window;
    open(window);
    // The open asks nothing, though every data file is gone.
    EXPECT_TRUE(messages.Texts().empty());
    EXPECT_EQ(window.receivers.size(), count);
    auto* used = Child<QTreeWidget>(window, "XDstList");
    // The used list still names every data file, in the project's order.
    EXPECT_EQ(FileListItems::Names(*used), parms.Fb_Files);
    // For each missing file, no time and no size, but something in the extra column.
    for (int row = 0; row < used->topLevelItemCount(); ++row) {
        EXPECT_EQ(used->topLevelItem(row)->text(ModifiedColumn), "");
        EXPECT_EQ(used->topLevelItem(row)->text(SizeColumn), "");
        EXPECT_NE(used->topLevelItem(row)->text(ExtraColumn), "");
    }
    Child<QTabWidget>(window, "PageControl")->setCurrentWidget(Child<QWidget>(window, "FBPage"));
    SaveScreenshot(window, "fbmain_missing_data_folder.png");

    Press(window, "StartBtn");
    TestSupport::WaitIdle(window);
    const std::vector<RecordedMessage> boxes = messages.Messages();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].kind, App::MessageKind::Error);
    // The first data file is named first, with its folder, followed by a newline.
    const std::string first = "Data file " + (fs::path(parms.Fb_Folder) / parms.Fb_Files[0]).string() + " not found\n";
    EXPECT_EQ(boxes[0].text.rfind(first, 0), 0u) << boxes[0].text;
    EXPECT_EQ(window.receivers.size(), count);
    // No stored row was removed by the Start.
    EXPECT_EQ(StoredInputRows(window.mainParms), stored);

    // Taken off, the files go (not into "Files in Folder": they are not there) and the
    // next import removes their observations, once the person confirms it.
    Child<QPushButton>(window, "XExAllBtn")->click();
    // Every data file is taken off "Files Used".
    EXPECT_EQ(FileListItems::Count(*used), 0);
    // The folder is gone, so none of them goes to "Files in Folder".
    EXPECT_EQ(FileListItems::Count(*Child<QTreeWidget>(window, "XSrcList")), 0);
    // Yes confirms removing the data of the files taken off.
    messages.ScriptAnswers({App::IDYES});
    ImportNow(window);
    // After the import, no observation row is left.
    EXPECT_EQ(StoredObservationCount(StoredInputRows(window.mainParms)), 0);
}

namespace {

// A project file cut short opens as nothing: Open, the recent list and the start-up name
// it and what is wrong, the project open before stays as it was, and neither the cut
// project's database nor its files change.
TEST(TFBMainProjectCommands, ACutProjectFileIsRefusedByNameWithEverythingAsItWas)
{
    // A project is opened once to write its database, then its file is cut in half. It is then
    // tried by Open, the recent list and a start, while Other, a whole copy, stays open.
    TempDir work;
    const SurveyGen::Survey survey(TestSupport::SmallSurveySpec());
    const SurveyGen::written_survey_struct written = SurveyGen::WriteSurveyProject(survey, work.Path());
    const fs::path project = written.projectFile;
    const fs::path other = work / "Project" / "Other.fbp";
    // Copied before the cut, so Other.fbp is a whole project naming the same folders.
    fs::copy_file(project, other);
    const auto open = [&](TFBMain& window, const fs::path& file) {
        window.workingFolder = work.Path().string();
        window.projectPath = file.string();
        window.rmdPath = ProjectRules::RmdPathOf(file.string());
        window.Project().OpenProject();
        TestSupport::WaitIdle(window);
        window.Plots().CloseNetworkPlot();
    };
    tessor_parms_struct projectParms;
    std::vector<std::string> stored;
    {
        ScopedRecordingMessageService messages;
        TFBMain window;
        open(window, project);
        ASSERT_EQ(static_cast<int>(window.receivers.size()), survey.ReceiverCount());
        projectParms = window.mainParms;
        stored = StoredInputRows(projectParms);
        // Cleared before the window is destroyed.
        window.modified = false;
    }
    ASSERT_GT(StoredObservationCount(stored), 0);
    const std::string saved = Contents(project);
    // The first half of the file's bytes.
    const std::string cut = saved.substr(0, saved.size() / 2);
    TestSupport::WriteFile(project, cut);
    const std::string rmd = Contents(written.rmdFile);
    // Every refusal is expected to start with this prefix.
    const std::string refusal = "Project not opened:\n\nThe project file " + project.string() + " cannot be read: it lacks ";

    ScopedRecordingMessageService messages;
    ScriptedModalRunner runner;
    TFBMain window;
    // The copy is opened and stays open through every refusal.
    open(window, other);
    ASSERT_EQ(window.projectPath, other.string());
    const std::vector<std::string> usedFiles = Captions(Child<QTreeWidget>(window, "XDstList"));
    const std::string folder = Shown(window, "XFolder");
    const std::string iterations = Shown(window, "MaxIterations");
    // Counted now, so only the refusals below are checked.
    const std::size_t before = messages.Messages().size();

    runner.Expect("OpenDialog", {ChooseFile(project.string())});
    window.Project().MainMenuFileOpenProjectClick();
    TestSupport::WaitIdle(window);
    EXPECT_EQ(runner.Pending(), 0u);
    SaveScreenshot(window, "fbmain_cut_project_refused.png");
    // No wait follows; its box is still counted below.
    EXPECT_FALSE(window.Project().OpenRecentProject(project.string()));
    const std::vector<RecordedMessage> all = messages.Messages();
    // Only the boxes raised since the count above.
    const std::vector<RecordedMessage> boxes(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
    ASSERT_EQ(boxes.size(), 2u);
    for (const RecordedMessage& box : boxes) {
        EXPECT_EQ(box.kind, App::MessageKind::Error);
        EXPECT_EQ(box.text.rfind(refusal, 0), 0u) << box.text;
        EXPECT_NE(box.text.find("Nothing stored was changed."), std::string::npos) << box.text;
    }
    EXPECT_EQ(window.projectPath, other.string());
    EXPECT_EQ(Captions(Child<QTreeWidget>(window, "XDstList")), usedFiles);
    EXPECT_EQ(Shown(window, "XFolder"), folder);
    EXPECT_EQ(Shown(window, "MaxIterations"), iterations);
    // The refusals leave the open project unmodified.
    EXPECT_FALSE(window.modified);
    EXPECT_EQ(Child<QStatusBar>(window, "StatusBar")->currentMessage(), QStringLiteral("Project: Other"));

    // Named at the start: the empty form, saying why.
    const std::size_t beforeStart = messages.Messages().size();
    // A second window started with the cut file.
    TFBMain started;
    started.StartUp({project.string()}, work.Path().string(), (work / "tessor.ini").string());
    TestSupport::WaitIdle(started);
    EXPECT_TRUE(started.projectPath.empty());
    ASSERT_EQ(messages.Messages().size(), beforeStart + 1);
    EXPECT_EQ(messages.Messages().back().text.rfind(refusal, 0), 0u) << messages.Messages().back().text;

    // The cut project's database rows, file and .rmd are all as they were.
    EXPECT_EQ(StoredInputRows(projectParms), stored);
    EXPECT_EQ(Contents(project), cut);
    EXPECT_EQ(Contents(written.rmdFile), rmd);
    window.modified = false;
    started.modified = false;
}

// A project a script wrote, without the window and time-lapse settings and the formats' aux
// names, opens with their defaults and one warning naming them; one saved by an editor as
// UTF-8 without a mark finds the file it names beyond ASCII.
TEST(TFBMainProjectCommands, AProjectFileOfAnotherToolOpensWithWhatItSays)
{
    TempDir work;
    const SurveyGen::Survey survey(TestSupport::SmallSurveySpec());
    const SurveyGen::written_survey_struct written = SurveyGen::WriteSurveyProject(survey, work.Path());
    // The source file's old name, kept to build the new one.
    const std::string oldName = written.sourceFile.filename().string();
    // The same name with bytes beyond ASCII prefixed.
    const std::string newName = "S\xC3\xBCrvey " + oldName;
    fs::rename(written.sourceFile, written.sourceFile.parent_path() / newName);
    // The project file and the RMD file are both rewritten the same way.
    for (const fs::path& file : {written.projectFile, written.rmdFile}) {
        std::string kept;
        bool skipping = false;
        std::istringstream lines(Contents(file));
        for (std::string line; std::getline(lines, line);) {
            // A section header sets skipping for its whole section, header included. It is true
            // only for the two sections dropped.
            if (line.starts_with("["))
                skipping = line.starts_with("[FORM_SETTINGS]") || line.starts_with("[AUTOINDEX_SETTINGS]");
            // std::getline leaves the '\r' of a CRLF line in place; the replaced line gets one
            // back, so it ends like the lines read that way.
            if (line.starts_with("Src_Files_0="))
                line = "Src_Files_0=" + newName + "\r";
            // Aux name lines are dropped wherever they stand.
            if (!skipping && line.find("_Aux1_Name=") == std::string::npos && line.find("_Aux2_Name=") == std::string::npos)
                kept += line + "\n";
        }
        // The kept lines rejoined with '\n'.
        TestSupport::WriteFile(file, kept);
    }

    ScopedRecordingMessageService messages;
    ScriptedModalRunner runner;
    TFBMain window;
    window.workingFolder = work.Path().string();
    runner.Expect("OpenDialog", {ChooseFile(written.projectFile.string())});
    window.Project().MainMenuFileOpenProjectClick();
    TestSupport::WaitIdle(window);
    window.Plots().CloseNetworkPlot();
    EXPECT_EQ(window.projectPath, written.projectFile.string());
    EXPECT_EQ(static_cast<int>(window.receivers.size()), survey.ReceiverCount());
    EXPECT_EQ(Captions(Child<QTreeWidget>(window, "SDstList")), std::vector<std::string>{newName});
    const std::vector<RecordedMessage> boxes = messages.Messages();
    ASSERT_EQ(boxes.size(), 1u) << boxes.back().text;
    EXPECT_EQ(boxes[0].kind, App::MessageKind::Warning);
    // One warning names the project file and what it lacks, the two dropped sections first.
    EXPECT_EQ(boxes[0].text.rfind("Project opened with defaults:\n\nThe project file " +
                                      written.projectFile.string() + " lacks [FORM_SETTINGS], [AUTOINDEX_SETTINGS], ",
                                  0),
              0u)
        << boxes[0].text;
    // The same box names the RMD file's lacks on a line of its own.
    EXPECT_NE(boxes[0].text.find("\nThe RMD parameter file " + written.rmdFile.string() + " lacks "), std::string::npos)
        << boxes[0].text;
    SaveScreenshot(window, "fbmain_script_project_opened.png");
    window.modified = false;
}

}  // namespace

// A project whose database folder takes no file (read-only, not the person's; here a folder
// stands where the database's lock file goes) is not opened: told at the open, as a
// read-only project folder is, rather than opened to read nothing and fail at Start. The
// same folder named later (Plot) is refused by name, the project left as it was.
TEST(TFBMainProjectCommands, AProjectWhoseDatabaseFolderCannotBeWrittenIsNotOpened)
{
    // North opens normally. South's database folder takes no file and is refused by Open, the
    // recent list and the start. A database folder that cannot be made at all still opens. Plot on
    // a shut folder is refused.
    ProjectFixture f;
    f.parms.Db_Folder_Is_File_Folder = false;
    f.parms.Db_Folder = (f.work / "db").string();
    f.Save();
    const fs::path shut = f.work / "shut" / "Project" / "south.fbp";
    tessor_parms_struct parms = f.parms;
    parms.Db_Folder_Is_File_Folder = false;
    // South's own database folder, under "shut".
    parms.Db_Folder = (f.work / "shut" / "Database").string();
    fs::create_directories(shut.parent_path());
    ASSERT_TRUE(SaveProjectFile(shut.string(), 6.10, parms));
    const std::string database = (f.work / "shut" / "Database" / "south.db").string();
    // A folder where south's database lock file goes, so no lock can be made there.
    fs::create_directories(database + ".lock");
    // The project's own database in that folder, for the Plot below.
    fs::create_directories((f.work / "shut" / "Database" / "north.db").string() + ".lock");
    // The advice every refusal here must carry.
    const std::string told = "Make the folder writable, or copy the project with its database folder";
    const struct {
        const char* name;
        std::function<void(RecordingWindow&, ScriptedModalRunner&)> open;
    } entries[] = {
        {"Open Project",
         [&](RecordingWindow& window, ScriptedModalRunner& runner) {
             runner.Expect("OpenDialog", {ChooseFile(shut.string())});
             window.Project().MainMenuFileOpenProjectClick();
         }},
        {"Recent Projects", [&](RecordingWindow& window, ScriptedModalRunner&) {
             // False when nothing was opened.
             EXPECT_FALSE(window.Project().OpenRecentProject(shut.string()));
         }},
    };
    for (const auto& entry : entries) {
        SCOPED_TRACE(entry.name);
        ScopedRecordingMessageService messages;
        RecordingWindow window;
        f.Open(window);
        messages.Clear();
        window.calls.clear();
        ScriptedModalRunner runner;
        entry.open(window, runner);
        TestSupport::WaitIdle(window);
        EXPECT_EQ(window.projectPath, f.project.string());
        // Refused before any database or input-file step.
        EXPECT_TRUE(window.calls.empty());
        ASSERT_EQ(messages.Messages().size(), 1u);
        const std::string text = messages.Texts()[0];
        EXPECT_EQ(messages.Messages()[0].kind, App::MessageKind::Error);
        // The refusal names the database, not the project file.
        EXPECT_EQ(text.rfind("Project not opened:\n\n    " + database + "\n\n", 0), 0u) << text;
        EXPECT_NE(text.find("Nothing was changed."), std::string::npos) << text;
        EXPECT_NE(text.find(told), std::string::npos) << text;
    }
    // Named on the command line: the start says so, and the form is the empty one.
    {
        ScopedRecordingMessageService messages;
        TFBMain window;
        window.StartUp({shut.string()}, f.work.Path().string(), (f.work / "tessor.ini").string());
        TestSupport::WaitIdle(window);
        // Refused at the start: no project is open.
        EXPECT_TRUE(window.projectPath.empty());
        ASSERT_EQ(messages.Messages().size(), 1u);
        EXPECT_EQ(messages.Texts()[0].rfind("Project not opened:\n\n    " + database + "\n\n", 0), 0u)
            << messages.Texts()[0];
    }
    // A database folder that cannot be made at all (a drive not there; here a file stands
    // in its path) leaves the project to be opened, so that its folders can be set again.
    {
        // A third project whose database path passes through a file.
        const fs::path unmade = f.work / "unmade" / "Project" / "east.fbp";
        parms.Db_Folder = (f.work / "unmade" / "plain" / "Database").string();
        // A plain file named "plain" stands where a folder of that path must go.
        Touch(f.work / "unmade" / "plain");
        fs::create_directories(unmade.parent_path());
        ASSERT_TRUE(SaveProjectFile(unmade.string(), 6.10, parms));
        ScopedRecordingMessageService messages;
        RecordingWindow window;
        f.Open(window);
        messages.Clear();
        ScriptedModalRunner runner;
        runner.Expect("OpenDialog", {ChooseFile(unmade.string())});
        window.Project().MainMenuFileOpenProjectClick();
        TestSupport::WaitIdle(window);
        // Opened anyway, with no refusal among its boxes.
        EXPECT_EQ(window.projectPath, unmade.string());
        for (const std::string& text : messages.Texts())
            EXPECT_EQ(text.find("Project not opened"), std::string::npos) << text;
    }
    // The project open (and held), its database folder changed to the shut one: Plot
    // refuses by name.
    ScopedRecordingMessageService messages;
    RecordingWindow window;
    window.workingFolder = f.work.Path().string();
    {
        ScriptedModalRunner runner;
        runner.Expect("OpenDialog", {ChooseFile(f.project.string())});
        window.Project().MainMenuFileOpenProjectClick();
        TestSupport::WaitIdle(window);
        ASSERT_EQ(window.projectPath, f.project.string());
    }
    messages.Clear();
    window.calls.clear();
    // The edit alone points the open project at the shut folder.
    Child<QLineEdit>(window, "DBFolder")->setText(QString::fromStdString((f.work / "shut" / "Database").string()));
    window.PlotBtnClick();
    TestSupport::WaitIdle(window);
    EXPECT_TRUE(window.calls.empty());
    ASSERT_EQ(messages.Messages().size(), 1u);
    // Plot names north's database in the shut folder, and the project stays open.
    EXPECT_EQ(messages.Texts()[0].rfind("The project's database was not used:\n\n    " +
                                            (f.work / "shut" / "Database" / "north.db").string(),
                                        0),
              0u)
        << messages.Texts()[0];
    EXPECT_EQ(window.projectPath, f.project.string());
}

// An entry taken off the recent list because its project is gone stays off when another
// project is opened, however the list spelt it; Delete Project takes its project off too,
// from a dialog that opens in the Project folder, asked as a question.
TEST(TFBMainProjectCommands, ARecentProjectGoneStaysGone)
{
    // An entry for a project that is gone is taken off in every spelling the list holds it under.
    // It does not come back when another project opens. Delete Project takes its project off the
    // list too.
    ProjectFixture f;
    f.Save();
    const std::string gone = (f.work / "Project" / "gone.fbp").string();
    const std::string other = (f.work / "Project" / "other.fbp").string();
    const struct {
        const char* name;
        std::vector<std::string> spellings;  // of the project that goes, as the list holds it
        std::string clicked;
    } cases[] = {
        {"its full path", {gone}, gone},
        {"a bare name of older settings and its full path", {"gone", gone}, "gone"},
        {"the full path clicked, also a path through ..", {gone, (f.work / "Project" / ".." / "Project" / "gone.fbp").string()},
         gone},
    };
    // Each case starts from a fresh window and list.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Recreated every case, since each case deletes gone.
        SaveBareProject(gone);
        SaveBareProject(other);
        ScopedRecordingMessageService messages;
        RecordingWindow window;
        window.workingFolder = f.work.Path().string();
        window.recentMenu = new Gui::RecentMenuMediator(Child<QMenu>(window, "MainMenuFileRecentProjects"), &window, 10);
        f.Open(window);
        std::vector<std::string> list{f.project.string(), other};
        list.insert(list.end(), c.spellings.begin(), c.spellings.end());
        // The open project, other, then gone in each of the case's spellings.
        window.recentMenu->SetList(list);
        // Removed after the list is set, so the click finds it gone.
        fs::remove(gone);
        EXPECT_FALSE(window.Project().OpenRecentProject(c.clicked));
        TestSupport::WaitIdle(window);
        // Every spelling of gone is taken off, not only the one clicked.
        EXPECT_EQ(window.recentMenu->GetList(), (std::vector<std::string>{f.project.string(), other}));
        EXPECT_TRUE(window.Project().OpenRecentProject(other));
        TestSupport::WaitIdle(window);
        ASSERT_EQ(window.projectPath, other);
        // Opening other moves it to the front, and no spelling of gone returns.
        EXPECT_EQ(window.recentMenu->GetList(), (std::vector<std::string>{other, f.project.string()}));
    }

    // Delete Project on a project in the list.
    SaveBareProject(gone);
    // OK to the delete question.
    ScopedRecordingMessageService messages;
    messages.ScriptAnswers({App::IDOK});
    ScriptedModalRunner runner;
    RecordingWindow window;
    window.workingFolder = f.work.Path().string();
    window.recentMenu = new Gui::RecentMenuMediator(Child<QMenu>(window, "MainMenuFileRecentProjects"), &window, 10);
    f.Open(window);
    window.recentMenu->SetList({f.project.string(), gone, other});
    QString shownFolder;
    // Two steps on one dialog: read the folder it opened in, then choose gone.
    runner.Expect("OpenDialog", {Do([&](QDialog& d) { shownFolder = static_cast<QFileDialog&>(d).directory().absolutePath(); }),
                                 ChooseFile(gone)});
    window.Project().MainMenuFileDeleteProjectClick();
    // The dialog opens in the Project folder.
    EXPECT_EQ(shownFolder.toStdString(), (f.work / "Project").string());
    ASSERT_EQ(messages.Messages().size(), 1u);
    EXPECT_EQ(messages.Texts()[0], "Project gone will be deleted");
    EXPECT_EQ(messages.Messages()[0].kind, App::MessageKind::Question);
    EXPECT_FALSE(fs::exists(gone));
    // Deleting takes gone off the list.
    EXPECT_EQ(window.recentMenu->GetList(), (std::vector<std::string>{f.project.string(), other}));
    EXPECT_TRUE(window.Project().OpenRecentProject(other));
    TestSupport::WaitIdle(window);
    EXPECT_EQ(window.recentMenu->GetList(), (std::vector<std::string>{other, f.project.string()}));
}

// Save As onto a project file that is there asks about replacing it as every question is
// asked, naming the project file it would write; No keeps that file and the project open.
TEST(TFBMainProjectCommands, SaveAsAsksAboutReplacingAsAQuestion)
{
    // One project file already exists; Save As is tried onto it twice, once with .fbp and once
    // with .txt typed.
    ProjectFixture f;
    f.Save();
    const fs::path taken = f.work / "Project" / "taken.fbp";
    SaveBareProject(taken);
    const std::string before = Contents(taken);
    ScopedRecordingMessageService messages;
    RecordingWindow window;
    f.Open(window);
    messages.Clear();
    // The second name ends in .txt, yet the question names taken.fbp, the project file that would
    // be written.
    for (const std::string typed : {taken.string(), (f.work / "Project" / "taken.txt").string()}) {
        SCOPED_TRACE(typed);
        messages.Clear();
        // No keeps the file there and the project open.
        messages.ScriptAnswers({App::IDNO});
        ScriptedModalRunner runner;
        runner.Expect("SaveDialog", {ChooseFile(typed)});
        // False when nothing was saved.
        EXPECT_FALSE(window.Project().MainMenuFileSaveProjectAsClick());
        ASSERT_EQ(messages.Messages().size(), 1u);
        EXPECT_EQ(messages.Texts()[0], ProjectRules::ReplaceProjectQuestion(taken.string()));
        EXPECT_EQ(messages.Messages()[0].kind, App::MessageKind::Question);
        EXPECT_EQ(Contents(taken), before);
        EXPECT_EQ(window.projectPath, f.project.string());
    }
}
