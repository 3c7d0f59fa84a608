// Controls whose state follows the settings: right at start-up, after a project opens and
// after a run, not only after a click on the setting.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include "Windowcontrols.h"
#include "Sessionwait.h"
#include "Pumpuntil.h"
#include "Surveygen.h"
#include "framework/gui/Logviewform.h"
#include "framework/gui/Messageboxes.h"
#include "shell/Fbmainform.h"
#include "shell/Projectpanel.h"
#include "shell/Transponderpanel.h"
#include "support/Recordingmessageservice.h"
#include "support/Testutils.h"

namespace fs = std::filesystem;

namespace {

using TestSupport::PumpUntil;

// Sets one key of a project file, wherever its section is.
void SetKey(const fs::path& project, const std::string& key, const std::string& value)
{
    std::ifstream in(project, std::ios::binary);
    std::stringstream out;
    std::string line;
    while (std::getline(in, line))
        out << (line.rfind(key + "=", 0) == 0 ? key + "=" + value + "\r" : line) << '\n';
    in.close();
    std::ofstream(project, std::ios::binary | std::ios::trunc) << out.str();
}

bool InNormalColours(const QPushButton* button)
{
    return button->styleSheet().isEmpty() && !button->font().bold() &&
           button->palette().color(QPalette::Active, QPalette::ButtonText) ==
               QApplication::palette(button).color(QPalette::Active, QPalette::ButtonText);
}

struct State {
    const char* name;
    std::function<void()> reach;
    bool outputPending;  // Output SPS red: results of a run not yet written
};

}  // namespace

TEST(TFBMainSettingStates, FollowTheSettingsAtStartUpAfterOpeningAndAfterRuns)
{
    TestSupport::ScopedRecordingMessageService boxes;
    TestSupport::TempDir dir;
    SurveyGen::survey_spec_struct spec;
    spec.name = "States";
    spec.receiverLines = 1;
    spec.receiversPerLine = 3;
    spec.observationsPerReceiver = 12;
    const SurveyGen::Survey survey(spec);
    const SurveyGen::written_survey_struct written = SurveyGen::WriteSurveyProject(survey, dir.Path());
    SetKey(written.projectFile, "Interpolation", "0");
    SetKey(written.projectFile, "Use_Pinger_Depth", "0");

    TFBMain window;
    auto open = [&] {
        window.projectPath = written.projectFile.string();
        window.rmdPath = fs::path(written.projectFile).replace_extension(".rmd").string();
        window.Project().OpenProject();
        TestSupport::WaitIdle(window);
    };
    auto closeTextWindows = [] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (qobject_cast<TLogView*>(top))
                top->close();
    };
    const State states[] = {
        {"no project", [&] { window.StartUp({}, (dir / "empty").string(), (dir / "settings.ini").string()); },
         false},
        {"project opened", open, false},
        {"after a run",
         [&] {
             TestSupport::Press(window, "StartBtn");
             ASSERT_TRUE(PumpUntil([&] { return window.session.IsIdle(); }));
             closeTextWindows();
         },
         true},
        {"after a movement-detection run",
         [&] {
             // The run before solved every receiver: they are set to solve again.
             window.Transponders().SetAllToSolve();
             Child<QCheckBox>(window, "RMDEnable")->click();
             TestSupport::Press(window, "RMDForeBtn");
             ASSERT_TRUE(PumpUntil([&] { return window.session.IsIdle() || (window.computeThread != nullptr && window.computeThread->Parked()); }));
             TestSupport::Press(window, "RMDResumeBtn");
             ASSERT_TRUE(PumpUntil([&] { return window.session.IsIdle(); }));
             closeTextWindows();
         },
         true},
        // The runs' results were never written out: the project keeps saying so.
        {"project opened again", open, true},
    };
    fs::create_directories(dir / "empty");
    for (const State& state : states) {
        SCOPED_TRACE(state.name);
        state.reach();
        ASSERT_TRUE(window.session.IsIdle()) << state.name;

        // Movement detection: its five rows only while it is on, its window settings enabled.
        const bool rmd = Child<QCheckBox>(window, "RMDEnable")->isChecked();
        for (const char* name : {"RMDWinLen", "RMDWinInc", "RMDdRThreshold", "RMDdRThresholdLen", "RMDMaxFailures"})
            EXPECT_EQ(Child<QWidget>(window, name)->isVisibleTo(&window), rmd) << state.name << " " << name;
        EXPECT_EQ(Child<QWidget>(window, "RMDWinLen")->isEnabled(), rmd) << state.name;
        EXPECT_EQ(Child<QWidget>(window, "RMDWinInc")->isEnabled(), rmd) << state.name;

        // Interpolation parameters only with an interpolation chosen.
        const bool interpolating =
            Child<QComboBox>(window, "Interpolation")->currentIndex() > 0 && Child<QComboBox>(window, "OutputReceivers")->currentIndex() < 2;
        // Shown or hidden by themselves, whichever page is in front.
        EXPECT_EQ(!Child<QLineEdit>(window, "InterpModel")->isHidden(), interpolating) << state.name;
        EXPECT_EQ(!Child<QWidget>(window, "InterpolateDistance")->isHidden(), interpolating) << state.name;
        // Before any project the form holds a new project's settings, which interpolate; the
        // project's file turns interpolation off.
        if (std::string(state.name) == "no project") {
            EXPECT_TRUE(interpolating) << state.name;
        } else if (std::string(state.name).find("project") != std::string::npos) {
            EXPECT_FALSE(interpolating) << state.name;
        }

        // Pinger depth editable only with a fixed pinger depth.
        const auto* usePinger = Child<QCheckBox>(window, "UsePingerDepth");
        EXPECT_FALSE(usePinger->isChecked()) << state.name;
        EXPECT_EQ(Child<QWidget>(window, "PingerDepth")->isEnabled(), usePinger->isChecked()) << state.name;

        // Start as it was before any run; Output SPS red only while results wait to be written.
        EXPECT_EQ(Child<QPushButton>(window, "StartBtn")->text(), QStringLiteral("Start")) << state.name;
        EXPECT_TRUE(InNormalColours(Child<QPushButton>(window, "StartBtn"))) << state.name;
        EXPECT_EQ(!InNormalColours(Child<QPushButton>(window, "OutputBtn")), state.outputPending) << state.name;
        EXPECT_EQ(!InNormalColours(Child<QPushButton>(window, "Output2Btn")), state.outputPending) << state.name;

        // Time Series whenever there are receivers to plot, solved or not.
        EXPECT_EQ(Child<QPushButton>(window, "TimeSeriesBtn")->isEnabled(), !window.receivers.empty()) << state.name;
    }
    EXPECT_TRUE(boxes.Texts().empty()) << boxes.Texts().front();
}
