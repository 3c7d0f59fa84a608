// With no project open (a fresh start, the window a refused second instance leaves) the
// caption is the program's name alone; a project's name follows it once one is open.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Sessionwait.h"
#include "Surveygen.h"
#include "framework/app/Projectlock.h"
#include "framework/utils/Pathutils.h"
#include "framework/utils/Versioninfo.h"
#include "shell/Fbmainform.h"
#include "shell/Projectpanel.h"
#include "support/Recordingmessageservice.h"
#include "support/Testutils.h"

namespace fs = std::filesystem;

TEST(TFBMainNoProject, TheCaptionIsTheProgramsNameAlone)
{
    TestSupport::TempDir dir;
    SurveyGen::survey_spec_struct spec;
    spec.name = "Held";
    spec.receiverLines = 1;
    spec.receiversPerLine = 2;
    spec.observationsPerReceiver = 6;
    const SurveyGen::written_survey_struct held =
        SurveyGen::WriteSurveyProject(SurveyGen::Survey(spec), dir.Path() / "survey");
    const fs::path start = dir / "start";
    fs::create_directories(start);
    const Utils::ScopedCurrentFolder inStart(start.string());

    struct State {
        const char* name;
        std::vector<std::string> arguments;
    };
    const State states[] = {
        {"fresh start", {}},
        {"refused second instance", {held.projectFile.string()}},
    };
    App::ProjectLock otherInstance;
    for (const State& state : states) {
        SCOPED_TRACE(state.name);
        ASSERT_TRUE(otherInstance.Acquire(held.projectFile.string()));
        TestSupport::ScopedRecordingMessageService boxes;
        TFBMain window;
        window.StartUp(state.arguments, start.string(), (dir / (std::string(state.name) + ".ini")).string());
        TestSupport::WaitIdle(window);
        ASSERT_TRUE(window.projectPath.empty());
        EXPECT_EQ(window.windowTitle().toStdString(), Utils::GetApplicationCaption(""));

        // The project's name comes with a project.
        otherInstance.Release();
        window.projectPath = held.projectFile.string();
        window.rmdPath = fs::path(held.projectFile).replace_extension(".rmd").string();
        window.Project().OpenProject();
        TestSupport::WaitIdle(window);
        EXPECT_EQ(window.windowTitle().toStdString(), Utils::GetApplicationCaption("") + " - Held");
    }
}
