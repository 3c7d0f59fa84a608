/*
 * Drives the Tools commands of the main window: options, the about box, loading and saving default
 * files, debug logging behind an access code and writing the report. Each test builds a
 * ToolsWindow, which starts a TFBMain in its own working folder with its own settings file, and
 * then triggers menu actions by object name. A ScriptedModalRunner answers the expected dialog
 * class with scripted actions, and the recording message service records message texts and returns
 * answers scripted in advance for the user's choices. Results are read back from window fields,
 * the status bar, the settings file and the files written under the working folder.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <filesystem>
#include <fstream>

#include "Surveypages.h"
#include "Windowcontrols.h"
#include "Sessionwait.h"
#include "framework/gui/Logviewform.h"
#include "model/Settings.h"
#include "model/Tessorprojectmanager.h"
#include "shell/Fbmainform.h"
#include "shell/Toolspanel.h"
#include "support/Recordingmessageservice.h"
#include "support/Scriptedmodalrunner.h"
#include "support/Testutils.h"

using namespace TestSupport;
namespace fs = std::filesystem;

namespace {

// A started main window in a working folder of its own, with its own settings file.
struct ToolsWindow {
    // Members are initialised in declaration order, so work exists before settingsFile uses it;
    // they are destroyed in reverse order, so the window goes before its folder.
    TempDir work;
    std::string settingsFile = (work / "tessor.ini").string();
    std::unique_ptr<TFBMain> window;
    ToolsWindow()
    {
        window = std::make_unique<TFBMain>();
        // Starts with no arguments, in the working folder and with the test's settings file, then
        // waits until the window is idle so triggers meet a finished start-up.
        window->StartUp({}, work.Path().string(), settingsFile);
        TestSupport::WaitIdle(*window);
    }
    ~ToolsWindow()
    {
        // A view held through projectMoveView is deleted here, before the window that holds the
        // pointer is destroyed.
        if (window && window->projectMoveView)
            delete window->projectMoveView.data();
    }
    void Trigger(const char* name)
    {
        QAction* item = window->findChild<QAction*>(QLatin1String(name));
        // A failed ASSERT in this helper returns only from Trigger; the calling test carries on.
        ASSERT_NE(item, nullptr) << name;
        item->trigger();
    }
    std::string Status() const { return Child<QStatusBar>(*window, "StatusBar")->currentMessage().toStdString(); }
};

// Builds a compute defaults file with CRLF line ends; for example, 33 gives "Max_Iterations=33",
// which tells later checks which file was loaded.
std::string ComputeDefaultsWith(int maxIterations)
{
    return "[APPLICATION]\r\nName=Tessor\r\nVersion=6.10\r\n[COMPUTE_SETTINGS]\r\nMax_Iterations=" +
           std::to_string(maxIterations) + "\r\n";
}

}  // namespace

TEST(ToolsPanel, OptionsStoresTheFrequencyInTheWindowsSettings)
{
    ScopedRecordingMessageService messages;
    ToolsWindow s;
    // Stores 3 first, so reading 4 afterwards proves the dialog wrote the choice.
    App::Settings(s.settingsFile).SetUpdateCheckFrequency(3);
    ScriptedModalRunner runner;
    runner.Expect("TApplicationSettingsForm", {SelectIndex("UpdateCheckFrequencySelection", 4), Click("OKBtn")});
    s.Trigger("MainMenuToolsOptions");
    // A new Settings on the same file reads 4 back, so the value reached the file and not just
    // memory.
    EXPECT_EQ(App::Settings(s.settingsFile).GetUpdateCheckFrequency(), 4);
}

TEST(ToolsPanel, AboutCarriesTheWindowsCaptionAndTheSiteSetting)
{
    ScopedRecordingMessageService messages;
    ToolsWindow s;
    WriteFile(s.settingsFile, "[APPLICATION]\r\nUpdateSiteAddress=https://updates.example.net/x\r\n");
    // The window's settings object is replaced so that the about box reads the file just written.
    s.window->settings = std::make_unique<App::Settings>(s.settingsFile);
    ScriptedModalRunner runner;
    runner.Expect("TAboutBox", {Do([&](QDialog& dialog) {
                                    EXPECT_EQ(dialog.windowTitle(), s.window->windowTitle());
                                    auto* web = dialog.findChild<QLabel*>(QStringLiteral("WebLink"));
                                    ASSERT_NE(web, nullptr);
                                    // The link label shows only the host of the site setting,
                                    // without scheme or path.
                                    EXPECT_EQ(web->text().toStdString(), "updates.example.net");
                                    auto* date = dialog.findChild<QLabel*>(QStringLiteral("BuildDate"));
                                    ASSERT_NE(date, nullptr);
                                    EXPECT_FALSE(date->isHidden());
                                }),
                                PressKey(Qt::Key_Escape)});
    // Called directly; Escape in the script closes the box so the call returns.
    s.window->AboutSelected();
}

TEST(ToolsPanel, LoadCommandsAskFirstAndRestoreTheProject)
{
    ScopedRecordingMessageService messages;
    ToolsWindow s;
    TFBMain& w = *s.window;

    // No project: Load Adjustment Defaults refuses; nothing changes.
    w.modified = false;
    // modified is cleared first, so the check below shows that the refusal changed nothing.
    s.Trigger("MainMenuToolsLoadAdjustmentDefaults");
    ASSERT_EQ(messages.Texts().size(), 1u);
    EXPECT_EQ(messages.Texts()[0], "Load project first");
    EXPECT_FALSE(w.modified);

    // No project: Load Project Defaults reads the working folder's Project folder.
    tessor_parms_struct defaults;
    ResetProjectParms(defaults);
    defaults.Poly_Order = 1;
    defaults.Max_Iterations = 12;
    // Project defaults with distinct values in the working folder's Project folder, which is where
    // loading looks when no project is open.
    ASSERT_TRUE(SaveProjectFile((s.work / "Project" / ProjectDefaultsFileName()).string(), 6.1, defaults));
    s.Trigger("MainMenuToolsLoadProjectDefaults");
    EXPECT_EQ(w.mainParms.Poly_Order, 1);
    EXPECT_EQ(w.mainParms.Max_Iterations, 12);
    // Loading marks the parameters modified but opens no project, and loading is false again once
    // the call returns.
    EXPECT_TRUE(w.modified);
    EXPECT_TRUE(w.projectPath.empty());
    EXPECT_FALSE(w.loading);

    // A modified project: Cancel to the question changes nothing.
    fs::create_directories(s.work / "survey");
    const std::string project = (s.work / "survey" / "Line 7.fbp").string();
    // Only the compute defaults beside the project file are written, with 33; the project file
    // itself need not exist.
    WriteFile(s.work / "survey" / ComputeDefaultsFileName(), ComputeDefaultsWith(33));
    w.projectPath = project;
    // The sentinel value 5 shows whether anything was loaded.
    w.mainParms.Max_Iterations = 5;
    messages.ScriptAnswers({App::IDCANCEL});
    const std::size_t asked = messages.Texts().size();
    s.Trigger("MainMenuToolsLoadAdjustmentDefaults");
    ASSERT_EQ(messages.Texts().size(), asked + 1);
    EXPECT_EQ(messages.Texts().back(), "Current project not saved - save now?");
    // The question offers Yes, No and Cancel; the scripted Cancel must leave both the parameters
    // and the project path unchanged.
    EXPECT_EQ(messages.Messages().back().buttons, App::MB_YESNOCANCEL);
    EXPECT_EQ(w.mainParms.Max_Iterations, 5);
    EXPECT_EQ(w.projectPath, project);

    // No: the defaults beside the project replace the adjustment settings only.
    w.mainParms.Fb_Folder = "/data/fb";
    // No means the project is not saved first and the defaults load.
    messages.ScriptAnswers({App::IDNO});
    s.Trigger("MainMenuToolsLoadAdjustmentDefaults");
    EXPECT_EQ(w.mainParms.Max_Iterations, 33);
    // Max_Iterations comes from the file while Fb_Folder keeps its value, so only adjustment
    // settings are replaced.
    EXPECT_EQ(w.mainParms.Fb_Folder, "/data/fb");
    EXPECT_TRUE(w.modified);
    EXPECT_EQ(w.projectPath, project);
    EXPECT_EQ(s.Status(), "Project: Line 7");
    // The current directory is the working folder again after the load.
    EXPECT_EQ(fs::current_path(), s.work.Path());
}

TEST(ToolsPanel, SaveCommandsAskBeforeReplacingAndWriteTheDefaults)
{
    ScopedRecordingMessageService messages;
    ToolsWindow s;
    TFBMain& w = *s.window;
    fs::create_directories(s.work / "survey");
    w.projectPath = (s.work / "survey" / "Line 7.fbp").string();
    const fs::path compute = s.work / "survey" / ComputeDefaultsFileName();
    WriteFile(compute, "old");

    w.mainParms.Max_Iterations = 7;
    // No to the overwrite question leaves the existing file's content as it was.
    messages.ScriptAnswers({App::IDNO});
    s.Trigger("MainMenuToolsSaveAdjustmentDefaults");
    EXPECT_EQ(ReadFile(compute), "old");
    EXPECT_EQ(messages.Texts().back(), "There is already a compute defaults file, do you want to overwrite it?");

    // Yes writes the settings of a new project, whatever the form holds.
    messages.ScriptAnswers({App::IDYES});
    s.Trigger("MainMenuToolsSaveAdjustmentDefaults");
    tessor_parms_struct read;
    ASSERT_TRUE(LoadComputeSettings(compute.string(), read));
    // The saved file holds 50, not the 7 set above, so this save ignores the current parameters.
    EXPECT_EQ(read.Max_Iterations, 50);

    // Project defaults keep the current parameters.
    s.Trigger("MainMenuToolsSaveProjectDefaults");
    double version = 0;
    ASSERT_TRUE(LoadProjectFile((s.work / "survey" / ProjectDefaultsFileName()).string(), version, read));
    // Project defaults, unlike adjustment defaults, save the current parameters (7).
    EXPECT_EQ(read.Max_Iterations, 7);

    // Without a project both go to the working folder's Project folder.
    w.projectPath.clear();
    // Without a project path both saves go to the working folder's Project folder.
    s.Trigger("MainMenuToolsSaveAdjustmentDefaults");
    s.Trigger("MainMenuToolsSaveProjectDefaults");
    EXPECT_TRUE(fs::exists(s.work / "Project" / ComputeDefaultsFileName()));
    EXPECT_TRUE(fs::exists(s.work / "Project" / ProjectDefaultsFileName()));
    // A bare file name relative to the current directory must not have been written.
    EXPECT_FALSE(fs::exists(fs::path(ProjectDefaultsFileName())));
}

TEST(ToolsPanel, DebugLoggingBehindTheAccessCode)
{
    ScopedRecordingMessageService messages;
    ToolsWindow s;
    TFBMain& w = *s.window;
    // The log path is built inside this folder when logging is turned on.
    w.mainParms.Fb_Folder = "/data/fb";
    ASSERT_NE(Child<QAction>(w, "MainMenuToolsDebugLogging"), nullptr);
    EXPECT_TRUE(Child<QAction>(w, "MainMenuToolsDebugLogging")->isCheckable());

    // The code is compared upper-cased in the user's locale, letters beyond ASCII too; the
    // last cases set a code of their own.
    const std::string otherCode = "Schl\xC3\xBCssel";
    struct Case {
        const char* name;
        std::vector<ModalAction> actions;
        bool enabled;
        // An empty code keeps the settings as they are; any other code is written to the settings
        // file, and the settings object is reloaded before the case runs.
        std::string code{};  // empty: the default code
    };
    const std::vector<Case> cases = {
        {"wrong code", {SetText("Edit1", "guess"), Click("OKBtn")}, false},
        {"Cancel", {SetText("Edit1", "kweltar"), Click("CancelBtn")}, false},
        {"lower case", {SetText("Edit1", "kweltar"), Click("OKBtn")}, true},
        {"upper case", {SetText("Edit1", "KWELTAR"), Click("OKBtn")}, true},
        {"mixed case", {SetText("Edit1", "KwElTaR"), Click("OKBtn")}, true},
        {"cut short", {SetText("Edit1", "KWELTA"), Click("OKBtn")}, false},
        {"blank inside", {SetText("Edit1", "KWEL TAR"), Click("OKBtn")}, false},
        {"blanks around, dropped by the dialog", {SetText("Edit1", " KWELTAR "), Click("OKBtn")}, true},
        {"empty", {SetText("Edit1", ""), Click("OKBtn")}, false},
        {"code beyond ASCII, wrong", {SetText("Edit1", "SCHLUSSEL"), Click("OKBtn")}, false, otherCode},
        {"code beyond ASCII", {SetText("Edit1", "SCHL\xC3\x9CSSEL"), Click("OKBtn")}, true, otherCode},
    };
    for (const Case& c : cases) {
        if (!c.code.empty()) {
            WriteFile(s.settingsFile, "\xEF\xBB\xBF[APPLICATION]\r\nDebugLoggingCode=" + c.code + "\r\n");
            s.window->settings = std::make_unique<App::Settings>(s.settingsFile);
        }
        // Unchecked before each case so that triggering asks for the code instead of clearing.
        Child<QAction>(w, "MainMenuToolsDebugLogging")->setChecked(false);
        ScriptedModalRunner runner;
        // The lambda runs at once and builds the script: first the checks on the fresh dialog,
        // then the case's own actions.
        runner.Expect("TDialog", [&] {
            std::vector<ModalAction> actions = {Do([](QDialog& dialog) {
                EXPECT_EQ(dialog.windowTitle().toStdString(), "Password");
                auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("Edit1"));
                ASSERT_NE(edit, nullptr);
                // The field masks its input and opens empty each time.
                EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
                EXPECT_TRUE(edit->text().isEmpty());
            })};
            actions.insert(actions.end(), c.actions.begin(), c.actions.end());
            return actions;
        }());
        Child<QAction>(w, "MainMenuToolsDebugLogging")->trigger();
        // Only an accepted code leaves the action checked and sets the log path inside Fb_Folder;
        // every other case leaves the path empty.
        EXPECT_EQ(Child<QAction>(w, "MainMenuToolsDebugLogging")->isChecked(), c.enabled) << c.name;
        EXPECT_EQ(w.debugLogPath, c.enabled ? "/data/fb/debug_network.txt" : "") << c.name;
    }
    // A second click clears without a prompt (the runner expects none).
    {
        // A runner with no expectations: any dialog opened by this trigger would be unexpected.
        ScriptedModalRunner runner;
        Child<QAction>(w, "MainMenuToolsDebugLogging")->trigger();
        EXPECT_FALSE(Child<QAction>(w, "MainMenuToolsDebugLogging")->isChecked());
        EXPECT_TRUE(w.debugLogPath.empty());
    }
    // No recorded message contains either code, and the default code is never written to the
    // settings file.
    for (const std::string& text : messages.Texts()) {
        EXPECT_EQ(text.find("KWELTAR"), std::string::npos) << text;
        EXPECT_EQ(text.find(otherCode), std::string::npos) << text;
    }
    EXPECT_EQ(ReadFile(s.settingsFile).find("KWELTAR"), std::string::npos);
}

// The caption names the folder whole, also when the project gives it relative.
TEST(ToolsPanel, ReportWritesTheFileAndShowsItCaptionedWithItsPath)
{
    // No output folder (a new project): beside the project, in its Project folder rather
    // than the survey's top folder, and the status bar says so.
    for (const char* kind : {"whole", "./out", "none"}) {
        SCOPED_TRACE(kind);
        // Three output folder settings: an absolute path, a path relative to the working folder
        // and an empty one.
        const bool relative = std::string(kind) == "./out";
        const bool none = std::string(kind) == "none";
        ScopedRecordingMessageService messages;
        ToolsWindow s;
        TFBMain& w = *s.window;
        fs::create_directories(s.work / "out");
        fs::create_directories(s.work / "Project");
        // The project file sits in the Project folder, which is where the report goes when no
        // output folder is set.
        TestSupport::OpenAsProject(w, (s.work / "Project" / "Line 7.fbp").string());
        Child<QLineEdit>(w, "OutputFolder")->setText(QString::fromStdString(none       ? std::string()
                                                                            : relative ? std::string("./out")
                                                                                       : (s.work / "out").string()));
        // One entry in each set list before the report runs.
        w.compSets.resize(1);
        w.rejSets.resize(1);
        for (double point : {101.0, 102.0, 103.0}) {
            receiver_struct r;
            r.linenum = 7;
            r.num = point;
            r.status = ReceiverStatus::Solved;
            r.solved = true;
            r.compute.E = 500000 + point * 25;
            r.compute.N = 6000000;
            r.compute.E0 = r.compute.E - 0.5;
            r.compute.N0 = 6000000;
            w.receivers.push_back(r);
        }
        Child<QPushButton>(w, "ReportBtn")->click();
        // Absolute and relative settings both lead to the working folder's out folder; an empty
        // setting leads to the project's folder.
        const fs::path report = none ? s.work / "Project" / "Line 7.txt" : s.work / "out" / "Line 7.txt";
        EXPECT_EQ(w.Tools().ReportPath(), report.string());
        EXPECT_EQ(w.GetStatusText(), "Report written to " + report.string());
        ASSERT_TRUE(fs::exists(report));
        EXPECT_NE(ReadFile(report).find("Tessor version: 6.10"), std::string::npos);
        TLogView* view = nullptr;
        // Finds the visible log view whose caption is the full report path.
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* v = qobject_cast<TLogView*>(top); v && v->isVisible() && v->windowTitle().toStdString() == report.string())
                view = v;
        ASSERT_NE(view, nullptr);
        // Turns off saving on close, then deletes the view so that no report window is left for
        // the next pass.
        view->SaveOnClose = false;
        view->close();
        delete view;
    }
}
