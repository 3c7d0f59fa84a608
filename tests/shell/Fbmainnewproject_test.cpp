// File > New Project as a person meets it first: the program started in an empty folder
// with no settings, a project made, pointed at a survey and run through to its SPS files.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

#include "Pumpuntil.h"
#include "Sessionwait.h"
#include "Surveygen.h"
#include "runner/Runproject.h"
#include "Windowcontrols.h"
#include "framework/app/Inisettings.h"
#include "framework/gui/Logviewform.h"
#include "model/Spsutils.h"
#include "model/Tessorprojectmanager.h"
#include "network/NetworkForm.h"
#include "output/Spsoutput.h"
#include "shell/Fbformat.h"
#include "shell/Fbmainform.h"
#include "shell/Filelistitems.h"
#include "shell/Plotspanel.h"
#include "shell/Projectpanel.h"
#include "support/Recordingmessageservice.h"
#include "support/Screenshots.h"
#include "support/Scriptedmodalrunner.h"
#include "support/Testutils.h"

namespace fs = std::filesystem;
using namespace TestSupport;

namespace {

// Every key of a project file but the window's own places, as section/key -> value.
std::map<std::string, std::string> SettingsOf(const fs::path& file)
{
    const App::IniSettings ini(file.string(), true);
    std::map<std::string, std::string> keys;
    for (const std::string& section : ini.ReadSections()) {
        if (section == "FORM_SETTINGS" || section == "APPLICATION")
            continue;
        for (const std::string& key : ini.ReadSection(section))
            keys[section + "/" + key] = ini.ReadString(section, key, "<none>");
    }
    return keys;
}

// The program as a person starts it: in an empty folder, with settings of its own.
struct FreshStart {
    TempDir work;
    ScopedRecordingMessageService boxes;
    ScriptedModalRunner dialogs;
    TFBMain window;

    FreshStart()
    {
        window.StartUp({}, work.Path().string(), (work / "settings.ini").string());
        WaitIdle(window);
    }

    fs::path NewProject(const std::string& name)
    {
        dialogs.Expect("OpenDialog", {ChooseFile((work / "Project" / name).string())});
        window.Project().MainMenuFileNewProjectClick();
        WaitIdle(window);
        return work / "Project" / (name + ".fbp");
    }

    ~FreshStart()
    {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (qobject_cast<TLogView*>(top))
                top->close();
        window.Plots().CloseNetworkPlot();
    }
};

// Typed into an edit, as a person types it: the window hears of it as of a key press.
void Type(TFBMain& window, const char* name, const std::string& text)
{
    auto* edit = Child<QLineEdit>(window, name);
    edit->selectAll();
    QTest::keyClicks(edit, QString::fromStdString(text));
}

void Choose(TFBMain& window, const char* name, int index)
{
    auto* combo = Child<QComboBox>(window, name);
    combo->setCurrentIndex(index);
    emit combo->activated(index);
}

}  // namespace

TEST(TFBMainNewProject, AtStartUpHoldsTheDefaultsOfANewProject)
{
    FreshStart start;
    SaveScreenshot(start.window, "fbmain_start_without_project.png");
    const fs::path project = start.NewProject("Fresh");
    EXPECT_TRUE(start.boxes.Texts().empty()) << start.boxes.Texts().front();
    ASSERT_TRUE(fs::exists(project));

    const App::IniSettings file(project.string(), true);
    struct Key {
        const char* section;
        const char* key;
        const char* value;
    };
    const Key expected[] = {
        {"OUTPUT_SETTINGS", "Rx_Int", "500.0000"},
        {"OUTPUT_SETTINGS", "Instr_Codes_Count", "1"},
        {"OUTPUT_SETTINGS", "Instr_Codes_0", "HG"},
        {"OUTPUT_SETTINGS", "Interpolation", "2"},
        {"OUTPUT_SETTINGS", "Interp_Model", "2"},
        {"OUTPUT_SETTINGS", "Interp_Poly_Order", "3"},
        {"OUTPUT_SETTINGS", "Interpolate_Distance", "350.0"},
        {"OUTPUT_SETTINGS", "Extrapolate_Distance", "50.0"},
        {"OUTPUT_SETTINGS", "Output_Receivers", "1"},
        {"MISC_SETTINGS", "Source_Matching", "2"},
        {"MISC_SETTINGS", "Suppress_Error_Messages", "1"},
        {"MISC_SETTINGS", "SPS_Output_Format", "1"},
        {"MISC_SETTINGS", "Sma_Size_0", "5"},
        {"MISC_SETTINGS", "Sma_Size_2", "20"},
        {"DATA_FILES", "Db_Folder_Is_File_Folder", "1"},
        {"SPS_FILE_SETTINGS", "Sline_Col", "2"},
        {"SPS_FILE_SETTINGS", "Rline_Len", "10"},
        {"COMPUTE_SETTINGS", "Poly_Order", "3"},
        {"COMPUTE_SETTINGS", "Default_Fb_Sd", "10.00"},
        {"COMPUTE_SETTINGS", "Max_Iterations", "50"},
        {"COMPUTE_SETTINGS", "Max_Delta_Pos", "100.00"},
        {"COMPUTE_SETTINGS", "Compute_Depth", "1"},
    };
    for (const Key& key : expected)
        EXPECT_EQ(file.ReadString(key.section, key.key, "<none>"), key.value) << key.section << " " << key.key;

    // Every other setting is a new project's too; the form shows the year a zero year stands
    // for.
    tessor_parms_struct reset;
    ResetProjectParms(reset);
    const fs::path resetFile = start.work / "reset.fbp";
    ASSERT_TRUE(SaveProjectFile(resetFile.string(), 6.10, reset));
    std::map<std::string, std::string> written = SettingsOf(project);
    std::map<std::string, std::string> defaults = SettingsOf(resetFile);
    written.erase("MISC_SETTINGS/Start_Year");
    defaults.erase("MISC_SETTINGS/Start_Year");
    EXPECT_EQ(written, defaults);
    // The movement-detection set starts from the same defaults.
    std::map<std::string, std::string> rmd = SettingsOf(fs::path(project).replace_extension(".rmd"));
    rmd.erase("MISC_SETTINGS/Start_Year");
    EXPECT_EQ(rmd, defaults);
}

// Before any folder is set there is no place for the database: the command says what to set
// and makes no database anywhere.
TEST(TFBMainNewProject, PlotAndStartBeforeAnyFolderSayWhatToSet)
{
    FreshStart start;
    start.NewProject("Fresh");
    const auto databases = [&start] {
        int count = 0;
        for (const auto& entry : fs::recursive_directory_iterator(start.work.Path()))
            if (entry.path().extension() == ".db" || entry.path().filename() == "DB")
                ++count;
        return count;
    };
    struct Case {
        const char* button;
        bool sameAsFileFolder;
        const char* begins;
    };
    const Case cases[] = {
        {"PlotBtn", true, "Plot needs the folder of the data files first"},
        {"StartBtn", true, "Start needs the folder of the data files first"},
        {"PlotBtn", false, "Plot needs a folder for the project database first"},
        {"StartBtn", false, "Start needs a folder for the project database first"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.button) + (c.sameAsFileFolder ? " same as file folder" : " own folder"));
        auto* same = Child<QCheckBox>(start.window, "DBFolderCheckBox");
        if (same->isChecked() != c.sameAsFileFolder)
            same->click();
        const std::size_t before = start.boxes.Messages().size();
        Press(start.window, c.button);
        WaitIdle(start.window);
        std::vector<RecordedMessage> boxes = start.boxes.Messages();
        boxes.erase(boxes.begin(), boxes.begin() + static_cast<std::ptrdiff_t>(before));
        ASSERT_FALSE(boxes.empty()) << "no box said what the command needs";
        ASSERT_EQ(boxes.size(), 1u) << boxes.back().text;
        EXPECT_EQ(boxes[0].kind, App::MessageKind::Information);
        EXPECT_EQ(boxes[0].text.rfind(c.begins, 0), 0u) << boxes[0].text;
        EXPECT_NE(boxes[0].text.find("Data Files page"), std::string::npos) << boxes[0].text;
        EXPECT_EQ(databases(), 0);
        EXPECT_EQ(Child<QPushButton>(start.window, "StartBtn")->text(), QStringLiteral("Start"));
    }

    // Saved under another name before any folder: nothing to plot yet, and nothing said of it.
    const std::size_t before = start.boxes.Messages().size();
    start.boxes.ScriptAnswers({App::IDNO, App::IDNO});
    start.dialogs.Expect("SaveDialog", {ChooseFile((start.work / "Project" / "Copy").string())});
    EXPECT_TRUE(start.window.Project().MainMenuFileSaveProjectAsClick());
    WaitIdle(start.window);
    std::vector<std::string> texts = start.boxes.Texts();
    texts.erase(texts.begin(), texts.begin() + static_cast<std::ptrdiff_t>(before));
    EXPECT_EQ(texts, (std::vector<std::string>{
                         "Current project not saved - save now?",
                         "Save database?\n\nIf copying a project as a template for a new project then do not save."}));
    EXPECT_TRUE(fs::exists(start.work / "Project" / "Copy.fbp"));
    EXPECT_EQ(databases(), 0);
}

// A new project pointed at a generated survey, given its data format and the settings in
// which the generated project differs from a new one, writes the generated project's SPS
// files: every other setting of the new project is the one the generated project holds.
TEST(TFBMainNewProject, PointedAtASurveyWritesItsSpsFiles)
{
    TempDir generated;
    SurveyGen::survey_spec_struct spec;
    spec.name = "Gen";
    spec.receiverLines = 2;
    spec.receiversPerLine = 4;
    spec.observationsPerReceiver = 16;
    const SurveyGen::Survey survey(spec);
    const SurveyGen::written_survey_struct written = SurveyGen::WriteSurveyProject(survey, generated.Path());
    const tessor_parms_struct parms = SurveyGen::SurveyProjectParms(survey, generated.Path());

    run_options_struct options;
    options.workFolder = generated / "Run";
    const run_report_struct run = RunProject(written.projectFile, options);
    ASSERT_TRUE(run.ok) << run.error;
    ASSERT_FALSE(run.spsFiles.empty());

    FreshStart start;
    TFBMain& window = start.window;
    const fs::path project = start.NewProject("Fresh");

    // The three folders and every file in them.
    const std::pair<const char*, const char*> pages[] = {
        {"SFolder", "SIncAllBtn"}, {"RFolder", "RIncAllBtn"}, {"XFolder", "XIncAllBtn"}};
    const std::string folders[] = {parms.Src_Folder, parms.Rx_Folder, parms.Fb_Folder};
    for (std::size_t i = 0; i < 3; ++i) {
        Child<QLineEdit>(window, pages[i].first)->setText(QString::fromStdString(folders[i]));
        Child<QPushButton>(window, pages[i].second)->click();
    }
    auto* dataFiles = Child<QTreeWidget>(window, "XDstList");
    ASSERT_EQ(FileListItems::Names(*dataFiles), parms.Fb_Files);

    // The data format, chosen for every data file (the dialog the include closed at once
    // gone first).
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    dataFiles->selectAll();
    Child<QPushButton>(window, "FBFileFormatBtn")->click();
    auto* format = window.findChild<TFBFormat*>();
    ASSERT_NE(format, nullptr);
    ASSERT_TRUE(format->isVisible());
    const fbformat_struct survey_format = SurveyGen::SurveyDataFormat();
    format->FileFormat->setCurrentIndex(survey_format.Fileformat);
    format->Format->setText(QString::fromStdString(survey_format.Format));
    format->FieldDelimited->setChecked(true);
    format->Delimiter->setText(QString::fromStdString(survey_format.Delimiter));
    format->IgnoreConsecutiveDelimiters->setChecked(survey_format.Ignoreconsecdelim);
    format->OkBtn->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // Where the generated project differs from a new one.
    Child<QTabWidget>(window, "PageControl")->setCurrentWidget(Child<QWidget>(window, "OptionsPage"));
    Type(window, "Convergence", "0.001");
    Type(window, "DefaultFBSD", "1");
    Type(window, "DefaultAcousticSD", "0.5");
    if (Child<QCheckBox>(window, "ComputeCableDepth")->isChecked() != parms.Compute_Depth)
        Child<QCheckBox>(window, "ComputeCableDepth")->click();
    Choose(window, "TransponderMatchingOption", parms.Transponder_Matching);
    Choose(window, "Interpolation", parms.Interpolation);
    Choose(window, "SPSFormat", parms.SPS_Output_Format - 1);
    Child<QLineEdit>(window, "OutputFolder")->setText(QString::fromStdString((start.work / "Output").string()));
    EXPECT_TRUE(start.boxes.Texts().empty()) << start.boxes.Texts().front();

    Press(window, "PlotBtn");
    WaitIdle(window);
    EXPECT_TRUE(start.boxes.Texts().empty()) << start.boxes.Texts().front();
    ASSERT_EQ(static_cast<int>(window.receivers.size()), survey.ReceiverCount());
    ASSERT_NE(window.NetworkPlot(), nullptr);
    EXPECT_TRUE(window.NetworkPlot()->isVisible());

    Press(window, "StartBtn");
    ASSERT_TRUE(PumpUntil([&window] { return window.session.IsIdle(); }));
    EXPECT_TRUE(start.boxes.Texts().empty()) << start.boxes.Texts().front();
    Press(window, "OutputBtn");
    WaitIdle(window);
    EXPECT_TRUE(start.boxes.Texts().empty()) << start.boxes.Texts().front();
    SaveScreenshot(window, "fbmain_new_project_after_output.png");

    for (const std::string& runFile : run.spsFiles) {
        const fs::path name = fs::path(runFile).filename();
        SCOPED_TRACE(name.string());
        const fs::path windowFile = start.work / "Output" / name;
        ASSERT_TRUE(fs::exists(windowFile));
        EXPECT_EQ(ReadFile(windowFile), ReadFile(runFile));
    }

    // Saved, the new project's settings are the generated one's, but for its own folders.
    ASSERT_TRUE(window.Project().MainMenuFileSaveProjectClick());
    const auto settings = [](const fs::path& file) {
        std::map<std::string, std::string> keys = SettingsOf(file);
        std::erase_if(keys, [](const auto& key) {
            return !key.first.starts_with("COMPUTE_SETTINGS/") && !key.first.starts_with("OUTPUT_SETTINGS/") &&
                   !key.first.starts_with("MISC_SETTINGS/");
        });
        for (const char* key : {"MISC_SETTINGS/Start_Year", "OUTPUT_SETTINGS/Output_Folder", "MISC_SETTINGS/Has_Picks"})
            keys.erase(key);
        // The sample's own movement-detection set, which this person does not use.
        std::erase_if(keys, [](const auto& key) { return key.first.starts_with("COMPUTE_SETTINGS/RMD_"); });
        return keys;
    };
    EXPECT_EQ(settings(project), settings(written.projectFile));
}

namespace {

// Every key of a project file or RMD file but the main window's own place, page and column
// widths, which a new project takes from the window as it stands.
std::map<std::string, std::string> EveryKeyOf(const fs::path& file)
{
    const App::IniSettings ini(file.string(), true);
    std::map<std::string, std::string> keys;
    for (const std::string& section : ini.ReadSections())
        for (const std::string& key : ini.ReadSection(section)) {
            const bool windowOwn = section == "FORM_SETTINGS" &&
                                   (key.starts_with("Wp_") || key.starts_with("Panel_Width_") ||
                                    key == "Active_Page" || key.starts_with("Transponder_Col_Widths"));
            if (!windowOwn)
                keys[section + "/" + key] = ini.ReadString(section, key, "<none>");
        }
    return keys;
}

// A project that differs from a new one in every setting of every page, and an RMD set that
// differs from both.
tessor_parms_struct ChangedParms(bool rmd)
{
    tessor_parms_struct p;
    ResetProjectParms(p);
    p.Db_Folder_Is_File_Folder = false;
    p.has_pinger_positions = p.has_receiver_positions = true;
    p.Sline_Parse = p.Rline_Parse = true;
    p.Sline_Col = 3, p.Sline_Len = 7, p.Rline_Col = 4, p.Rline_Len = 6;
    p.P1_Source = true;
    p.P1_Id = {'S', 'V', '1', 'X'};
    p.Poly_Order = 2, p.Slope_Range = true, p.Default_Fb_Sd = 4.0f, p.Max_Iterations = 20;
    p.Convergence = 0.02f, p.Confidence = 3, p.Power = 2, p.Test_Type = 2;
    p.Min_Pick_Time = 5.0f, p.Max_Pick_Time = 9000.0f, p.Max_Delta_Pos = 70.0f, p.Max_Sma = 10.0f;
    p.Max_Extrel = 8.0f, p.Max_Uv = 2.5f, p.Max_Ellipse_Flat = 0.7f, p.Min_DoF = 6;
    p.Cable_Depth = 55.0f, p.Default_Acoustic_Sd = 1.5f, p.Constrained_Sd = 4.0f, p.Scale = 1.0005f;
    p.Tat = 0.25f, p.Default_Bearing_Sd = 0.3f, p.Compute_Depth = false, p.Use_Pinger_Depth = true;
    p.Pinger_Depth = 12.0f, p.Force_Uv = true, p.Solve_Scale = true, p.Apply_Scale = true;
    p.Solve_CO = true, p.Apply_CO = true;
    p.Rmd_Parms = {false, 14, 3, 35.0, 12, 45};
    p.Network_Wp = {40, 50, 300, 400, 0, true};
    p.Pick_Wp = {60, 70, 200, 250, 0, true};
    p.Tla_Wp = {80, 90, 310, 510, 0, true};
    p.Tla_Rmd_Wp = {100, 110, 320, 520, 0, true};
    p.Rmd_Wp = {120, 130, 330, 530, 0, true};
    p.Speedbutton_Down = {true, false, true, false, true, false, true};
    p.Observation_Col_Widths = {90, 80, 70};
    p.Rx_Int = 250.0, p.Suffix = "B", p.Override_Index = true, p.Index_Override = "3";
    p.Use_Time_Of_First_Shot = p.Use_CM_Precision = true;
    p.Interpolation = 1, p.Interp_Poly_Order = 2, p.Interpolate_Distance = 200.0;
    p.Extrapolate_Distance = 75.0, p.Output_Receivers = 0, p.Interp_Model = 4;
    p.Instr_Codes = {"HG", "GH"};
    p.TLA_Delta_Min = 2.5, p.TLA_Delta_Hour = 1.5, p.TLA_Min_Obs = 30, p.TLA_RMD_Match_Type = 1;
    p.TLA_RMD_Delta_Count = 12, p.TLA_RMD_Delta_Hour = 5;
    p.Suppress_Error_Messages = false, p.Sma_Size = {3, 8, 30}, p.SPS_Output_Format = 2;
    p.Source_Matching = 1, p.Transponder_Matching = 1, p.Start_Year = 2019, p.Has_Picks = true;
    fbformat_struct format = DefaultFbFormat();
    format.Format = "LPTDDD";
    format.Fileformat = 2;
    format.Delimiter = ";";
    format.SkipLines = 2;
    p.Fb_Formats = {format, DefaultFbFormat()};
    if (rmd) {
        p.Rmd_Parms = {true, 22, 2, 15.0, 8, 20};
        p.Max_Sma = 7.0f;
        p.Poly_Order = 4;
    }
    return p;
}

}  // namespace

// New Project with a project open writes what a new project made at start-up writes, in the
// project file and the RMD file alike: nothing of the open project, nor of the form that
// showed it, reaches the new one.
TEST(TFBMainNewProject, WithAProjectOpenHoldsWhatANewProjectAtStartUpHolds)
{
    struct Case {
        const char* name;
        std::function<void(FreshStart&)> before;  // what the person did before New Project
    };
    const auto openChanged = [](FreshStart& start) {
        const fs::path project = start.work / "Project" / "Changed.fbp";
        tessor_parms_struct main = ChangedParms(false);
        tessor_parms_struct rmd = ChangedParms(true);
        ASSERT_TRUE(SaveProjectFile(project.string(), 6.10, main));
        ASSERT_TRUE(SaveProjectFile(fs::path(project).replace_extension(".rmd").string(), 6.10, rmd));
        start.dialogs.Expect("OpenDialog", {ChooseFile(project.string())});
        start.window.Project().MainMenuFileOpenProjectClick();
        WaitIdle(start.window);
        ASSERT_EQ(start.window.ProjectPath(), project.string());
    };
    const Case cases[] = {
        {"AfterOpenOfAChangedProject", openChanged},
        {"AfterChangesTypedAndNotSaved",
         [openChanged](FreshStart& start) {
             openChanged(start);
             Type(start.window, "MaxSMA", "12");
             Type(start.window, "RxInt", "125");
             Choose(start.window, "Interpolation", 0);
             // The question before the open project is left: not saved.
             start.boxes.ScriptAnswers({App::IDNO});
         }},
        {"WithTheRmdSetShown",
         [openChanged](FreshStart& start) {
             openChanged(start);
             Child<QCheckBox>(start.window, "RMDEnable")->click();
             Type(start.window, "RMDWinLen", "33");
             start.boxes.ScriptAnswers({App::IDNO});
         }},
        {"AfterSaveAs",
         [openChanged](FreshStart& start) {
             openChanged(start);
             start.boxes.ScriptAnswers({App::IDNO});  // no database to copy
             start.dialogs.Expect("SaveDialog", {ChooseFile((start.work / "Project" / "Copy").string())});
             ASSERT_TRUE(start.window.Project().MainMenuFileSaveProjectAsClick());
             WaitIdle(start.window);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FreshStart start;
        const fs::path reference = start.NewProject("Reference");
        c.before(start);
        if (HasFatalFailure())
            return;
        const fs::path project = start.NewProject("Next");
        ASSERT_EQ(start.window.ProjectPath(), project.string());
        EXPECT_EQ(EveryKeyOf(project), EveryKeyOf(reference));
        EXPECT_EQ(EveryKeyOf(fs::path(project).replace_extension(".rmd")),
                  EveryKeyOf(fs::path(reference).replace_extension(".rmd")));
        // The form shows the new project's settings, as it stores them.
        EXPECT_EQ(Child<QLineEdit>(start.window, "MaxSMA")->text(), QStringLiteral("5.0"));
        EXPECT_EQ(Child<QComboBox>(start.window, "Interpolation")->currentIndex(), 2);
        EXPECT_FALSE(Child<QCheckBox>(start.window, "RMDEnable")->isChecked());
    }
}
