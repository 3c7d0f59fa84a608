// With no project open (a fresh start, the window a refused second instance leaves) the
// commands that work on a project are greyed, and run by other ways they write nothing:
// no report, no database, no folder. The caption is the program's name alone.
#include <QAction>
#include <QApplication>
#include <QPushButton>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Sessionwait.h"
#include "Surveygen.h"
#include "Windowcontrols.h"
#include "framework/app/Projectlock.h"
#include "framework/gui/Logviewform.h"
#include "framework/utils/Pathutils.h"
#include "framework/utils/Versioninfo.h"
#include "shell/Computepanel.h"
#include "shell/Fbmainform.h"
#include "shell/Plotspanel.h"
#include "shell/Projectpanel.h"
#include "shell/Transponderpanel.h"
#include "network/NetworkForm.h"
#include "shell/Toolspanel.h"
#include "support/Recordingmessageservice.h"
#include "support/Testutils.h"

namespace fs = std::filesystem;

namespace {

struct Command {
    const char* name;
    const char* control;  // its button, or its item of the receiver list's menu
    std::function<void(TFBMain&)> run;
};

bool Enabled(const TFBMain& window, const char* control)
{
    if (auto* action = window.findChild<QAction*>(QLatin1String(control)))
        return action->isEnabled();
    return Child<QPushButton>(window, control)->isEnabled();
}

// Every entry under folder with its size: what a command made or changed shows. The
// program's own settings file is no project's and is written when it likes.
std::map<std::string, std::uintmax_t> Contents(const fs::path& folder)
{
    std::map<std::string, std::uintmax_t> found;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(folder))
        if (e.path().extension() != ".ini")
            found[e.path().string()] = e.is_regular_file() ? e.file_size() : 0;
    return found;
}

int OpenTextWindows()
{
    int count = 0;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (qobject_cast<TLogView*>(top) && top->isVisible())
            ++count;
    return count;
}

// A survey held open by another instance, and a start folder of its own.
class TFBMainNoProject : public ::testing::Test {
protected:
    struct State {
        const char* name;
        std::vector<std::string> arguments;
    };

    TFBMainNoProject()
    {
        SurveyGen::survey_spec_struct spec;
        spec.name = "Held";
        spec.receiverLines = 1;
        spec.receiversPerLine = 2;
        spec.observationsPerReceiver = 6;
        held = SurveyGen::WriteSurveyProject(SurveyGen::Survey(spec), dir.Path() / "survey");
        fs::create_directories(start);
    }

    // The two ways a window is left without a project: a fresh start, and the window a
    // second instance leaves when the project is held by another.
    std::vector<State> States() const
    {
        return {{"fresh start", {}}, {"refused second instance", {held.projectFile.string()}}};
    }

    // Starts the window in the state with the project held elsewhere, as no project.
    std::unique_ptr<TFBMain> StartWithoutProject(const State& state)
    {
        EXPECT_TRUE(otherInstance.Acquire(held.projectFile.string()));
        auto window = std::make_unique<TFBMain>();
        window->StartUp(state.arguments, start.string(), (dir / (std::string(state.name) + ".ini")).string());
        TestSupport::WaitIdle(*window);
        EXPECT_TRUE(window->projectPath.empty());
        EXPECT_EQ(window->windowTitle().toStdString(), Utils::GetApplicationCaption(""));
        return window;
    }

    // The project let go by the other instance and opened in the window.
    void OpenHeldProject(TFBMain& window)
    {
        otherInstance.Release();
        window.projectPath = held.projectFile.string();
        window.rmdPath = fs::path(held.projectFile).replace_extension(".rmd").string();
        window.Project().OpenProject();
        TestSupport::WaitIdle(window);
    }

    TestSupport::TempDir dir;
    SurveyGen::written_survey_struct held;
    const fs::path start = dir / "start";
    App::ProjectLock otherInstance;
};

}  // namespace

TEST_F(TFBMainNoProject, TheCaptionIsTheProgramsNameAlone)
{
    const Utils::ScopedCurrentFolder inStart(start.string());
    for (const State& state : States()) {
        SCOPED_TRACE(state.name);
        TestSupport::ScopedRecordingMessageService boxes;
        const std::unique_ptr<TFBMain> window = StartWithoutProject(state);

        // The project's name comes with a project.
        OpenHeldProject(*window);
        EXPECT_EQ(window->windowTitle().toStdString(), Utils::GetApplicationCaption("") + " - Held");
    }
}

TEST_F(TFBMainNoProject, CommandsThatNeedAProjectAreGreyedAndWriteNothing)
{
    const Utils::ScopedCurrentFolder inStart(start.string());
    const Command commands[] = {
        {"Start", "StartBtn", [](TFBMain& w) { w.Compute().StartBtnClick(Child<QPushButton>(w, "StartBtn")); }},
        {"Step", "StepBtn", [](TFBMain& w) { w.Compute().StartBtnClick(Child<QPushButton>(w, "StepBtn")); }},
        {"RMD forward", "RMDForeBtn",
         [](TFBMain& w) { w.Compute().RMDControlClick(Child<QPushButton>(w, "RMDForeBtn")); }},
        {"Plot", "PlotBtn", [](TFBMain& w) { w.PlotBtnClick(); }},
        {"Time Series", "TimeSeriesBtn", [](TFBMain& w) { w.Plots().TimeSeriesBtnClick(); }},
        {"Report", "ReportBtn", [](TFBMain& w) { w.Tools().ReportBtnClick(); }},
        {"Output SPS", "OutputBtn", [](TFBMain& w) { w.Compute().OutputBtnClick(); }},
        {"Output SPS of the settings", "Output2Btn", [](TFBMain& w) { w.Compute().OutputBtnClick(); }},
        {"Index Report", "IndexReport", [](TFBMain& w) { w.Transponders().IndexReportClick(); }},
        {"Add Index", "AddIndex", [](TFBMain& w) { w.Transponders().AddIndexClick(); }},
        {"List Observations", "ListObservations1", [](TFBMain& w) { w.ListObservations(); }},
    };

    for (const State& state : States()) {
        SCOPED_TRACE(state.name);
        TestSupport::ScopedRecordingMessageService boxes;
        const std::unique_ptr<TFBMain> owned = StartWithoutProject(state);
        TFBMain& window = *owned;

        const std::map<std::string, std::uintmax_t> before = Contents(dir.Path());
        const std::size_t said = boxes.Messages().size();
        for (const Command& command : commands) {
            SCOPED_TRACE(command.name);
            EXPECT_FALSE(Enabled(window, command.control)) << command.name;
            command.run(window);
            TestSupport::WaitIdle(window);
            EXPECT_EQ(Contents(dir.Path()), before) << command.name;
            EXPECT_EQ(boxes.Messages().size(), said) << command.name << ": " << boxes.Messages().back().text;
            EXPECT_EQ(OpenTextWindows(), 0) << command.name;
            EXPECT_EQ(window.networkPlot, nullptr) << command.name;
        }
        // The project's own commands come back with a project.
        OpenHeldProject(window);
        for (const char* control :
             {"StartBtn", "StepBtn", "PlotBtn", "ReportBtn", "OutputBtn", "Output2Btn", "IndexReport", "AddIndex"})
            EXPECT_TRUE(Enabled(window, control)) << control;
        EXPECT_EQ(window.windowTitle().toStdString(), Utils::GetApplicationCaption("") + " - Held");
    }
}
