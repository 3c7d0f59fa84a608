// Long work of the main window runs on its worker: whatever a person does meanwhile is
// refused or waits, nothing runs inside the work, and the lists and the stored positions
// come out as the work alone leaves them.
#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTableView>
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Sessionwait.h"
#include "Surveygen.h"
#include "runner/Runproject.h"
#include "Surveypages.h"
#include "Windowcontrols.h"
#include "database/Dbmanager.h"
#include "model/Tessorprojectmanager.h"
#include "network/ObsListForm.h"
#include "shell/Computepanel.h"
#include "shell/Movementform.h"
#include "shell/Plotspanel.h"
#include "shell/Projectpanel.h"
#include "shell/Projectrules.h"
#include "shell/Transponderlist.h"
#include "support/Recordingmessageservice.h"
#include "support/Scriptedmodalrunner.h"
#include "support/Testutils.h"

namespace fs = std::filesystem;
using namespace TestSupport;

namespace {

struct StoredPosition {
    double linenum;
    double num;
    double E;
    double N;
};

std::vector<StoredPosition> StoredPositions(const tessor_parms_struct& parms)
{
    DBManager manager(parms);
    std::vector<receiver_struct> stored;
    EXPECT_TRUE(manager.ReadReceivers(stored, false, false));
    std::vector<StoredPosition> positions;
    for (const receiver_struct& r : stored)
        positions.push_back({r.linenum, r.num, r.compute.E, r.compute.N});
    return positions;
}

// The same receivers at the same positions, to within tolerance metres.
void ExpectSamePositions(const std::vector<StoredPosition>& after, const std::vector<StoredPosition>& before,
                         double tolerance = 0.0)
{
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < after.size(); ++i) {
        EXPECT_EQ(after[i].linenum, before[i].linenum);
        EXPECT_EQ(after[i].num, before[i].num);
        EXPECT_NEAR(after[i].E, before[i].E, tolerance) << i;
        EXPECT_NEAR(after[i].N, before[i].N, tolerance) << i;
    }
}

// One small adjusted project, made once: its database is put back before every case.
class SessionWork : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ScopedRecordingMessageService boxes;
        dir_ = new TempDir();
        SurveyGen::survey_spec_struct spec = SmallSurveySpec();
        spec.name = "Session";
        spec.kinds = SurveyGen::ObservationKinds::Picks;
        const SurveyGen::Survey survey(spec);
        project_ = SurveyGen::WriteSurveyProject(survey, dir_->Path()).projectFile.string();
        receiverCount_ = survey.ReceiverCount();
        double version = 0.0;
        ASSERT_TRUE(LoadProjectFile(project_, version, parms_));
        parms_.Project_Name = spec.name;
        {
            TFBMain window;
            Open(window);
            ASSERT_EQ(static_cast<int>(window.receivers.size()), receiverCount_);
            Press(window, "StartBtn");
            ASSERT_TRUE(WaitIdle(window));
            window.modified = false;
        }
        stored_ = StoredPositions(parms_);
        ASSERT_EQ(static_cast<int>(stored_.size()), receiverCount_);
        database_ = ReadFile(DBManager::DatabasePath(parms_));
    }

    static void TearDownTestSuite()
    {
        delete dir_;
        dir_ = nullptr;
    }

    void SetUp() override
    {
        const std::string path = DBManager::DatabasePath(parms_);
        for (const char* suffix : {"-wal", "-shm"})
            fs::remove(path + suffix);
        WriteFile(path, database_);
        for (const fs::path& copy : {fs::path(project_).replace_filename("copy.fbp"),
                                     fs::path(project_).replace_filename("copy.rmd")})
            fs::remove(copy);
    }

    static void Open(TFBMain& window)
    {
        window.workingFolder = dir_->Path().string();
        window.projectPath = project_;
        window.rmdPath = ProjectRules::RmdPathOf(project_);
        window.Project().OpenProject();
        WaitIdle(window);
    }

    static TempDir* dir_;
    static std::string project_;
    static tessor_parms_struct parms_;
    static int receiverCount_;
    static std::vector<StoredPosition> stored_;
    static std::string database_;
};

TempDir* SessionWork::dir_ = nullptr;
std::string SessionWork::project_;
tessor_parms_struct SessionWork::parms_;
int SessionWork::receiverCount_ = 0;
std::vector<StoredPosition> SessionWork::stored_;
std::string SessionWork::database_;

// A long operation started in the window; it is under way when the call returns.
struct Operation {
    const char* name;
    std::function<void(TFBMain&)> prepare;  // on the idle window, before the operation
    std::function<void(TFBMain&, ScriptedModalRunner&)> start;
    bool startsRun;  // a run follows the operation
};

// What a person (or another thread) does while it runs.
struct Meanwhile {
    const char* name;
    std::function<void(TFBMain&)> act;
    bool closes;  // the window closes once the work has ended
};

TEST_F(SessionWork, WhatAPersonDoesMeanwhileIsRefusedOrWaits)
{
    const auto openProject = [](TFBMain& window) { Open(window); };
    const Operation operations[] = {
        {"open from the database", nullptr,
         [](TFBMain& window, ScriptedModalRunner&) {
             window.workingFolder = dir_->Path().string();
             window.projectPath = project_;
             window.rmdPath = ProjectRules::RmdPathOf(project_);
             window.Project().OpenProject();
         },
         false},
        {"Plot's import", openProject,
         [](TFBMain& window, ScriptedModalRunner&) {
             // A data file's line ends changed (CR LF to LF or back), its records as they
             // were: it is read again.
             const fs::path data = fs::path(window.mainParms.Fb_Folder) / window.mainParms.Fb_Files.front();
             const auto time = fs::last_write_time(data);
             std::string text = TestSupport::ReadFile(data);
             const bool crlf = text.find("\r\n") != std::string::npos;
             std::string other;
             for (const char c : text)
                 if (c != '\r')
                     other += c == '\n' && !crlf ? std::string("\r\n") : std::string(1, c);
             TestSupport::WriteFile(data, other);
             fs::last_write_time(data, time + std::chrono::seconds(5));
             window.PlotBtnClick();
         },
         false},
        {"Start's pre-read", openProject,
         [](TFBMain& window, ScriptedModalRunner&) {
             window.Compute().StartBtnClick(Child<QPushButton>(window, "StartBtn"));
         },
         true},
        {"Save As with the database", openProject,
         [](TFBMain& window, ScriptedModalRunner& runner) {
             runner.Expect("SaveDialog", {ChooseFile(fs::path(project_).replace_filename("copy.fbp").string())});
             window.Project().MainMenuFileSaveProjectAsClick();
         },
         false},
        {"the observation list's write", openProject,
         [](TFBMain& window, ScriptedModalRunner&) {
             TransponderList::SelectExactly(*Child<QTableView>(window, "TransponderList"), {0, 1});
             TObsList* list = ListObservationsNow(window);
             ASSERT_NE(list, nullptr);
             list->OkBtnClick();
         },
         false},
    };
    const Meanwhile actions[] = {
        {"Start", [](TFBMain& window) { window.Compute().StartBtnClick(Child<QPushButton>(window, "StartBtn")); },
         false},
        {"Plot", [](TFBMain& window) { window.PlotBtnClick(); }, false},
        {"Open", [](TFBMain& window) { window.Project().MainMenuFileOpenProjectClick(); }, false},
        {"a list-row click",
         [](TFBMain& window) {
             auto& list = *Child<QTableView>(window, "TransponderList");
             if (list.model() != nullptr && list.model()->rowCount() > 1)
                 TransponderList::SelectRow(list, 1);
             window.ShowSelectedTransponder();
         },
         false},
        {"the close box", [](TFBMain& window) { EXPECT_FALSE(window.close()); }, true},
        {"a queued worker call",
         [](TFBMain& window) {
             // A worker's synchronised call runs at the top of the event loop and sees
             // whole lists.
             std::thread([&window] {
                 App::GetSynchronizer().Synchronize([&window] {
                     EXPECT_TRUE(window.receivers.empty() || static_cast<int>(window.receivers.size()) == receiverCount_);
                 });
             }).detach();
         },
         false},
    };
    for (const Operation& operation : operations) {
        for (const Meanwhile& action : actions) {
            SCOPED_TRACE(std::string(operation.name) + " / " + action.name);
            SetUp();
            ScopedRecordingMessageService boxes;
            ScriptedModalRunner runner;
            auto window = std::make_unique<TFBMain>();
            window->show();
            if (operation.prepare)
                operation.prepare(*window);
            ASSERT_TRUE(window->session.IsIdle());

            operation.start(*window, runner);
            ASSERT_FALSE(window->session.IsIdle());
            const std::size_t boxesBefore = boxes.Texts().size();
            action.act(*window);
            // A command the action gave was refused with a box; nothing else was asked.
            for (std::size_t i = boxesBefore; i < boxes.Texts().size(); ++i)
                EXPECT_NE(boxes.Texts()[i].find(" disabled while "), std::string::npos) << boxes.Texts()[i];
            EXPECT_EQ(window->computeThread, nullptr);

            ASSERT_TRUE(WaitIdle(*window));
            QApplication::processEvents();
            if (action.closes) {
                EXPECT_FALSE(window->isVisible());
                EXPECT_EQ(window->computeThread, nullptr);
            } else {
                EXPECT_EQ(static_cast<int>(window->receivers.size()), receiverCount_);
                EXPECT_TRUE(window->isVisible());
            }
            window->modified = false;
            window.reset();

            // Stored positions: as they were, or as a run of the same data leaves them.
            ExpectSamePositions(StoredPositions(parms_), stored_, operation.startsRun && !action.closes ? 0.01 : 0.0);
        }
    }
}

// A movement window closed by the window manager during long work goes at once; the work
// ends as if nothing had happened.
TEST_F(SessionWork, AMovementWindowClosedDuringAnOpenGoesWithoutHarm)
{
    ScopedRecordingMessageService boxes;
    auto window = std::make_unique<TFBMain>();
    window->show();
    Open(*window);
    TransponderList::SelectExactly(*Child<QTableView>(*window, "TransponderList"), {0});
    window->Plots().RMDResultsClick();
    // The window's list is read on the worker first.
    ASSERT_TRUE(WaitIdle(*window));
    QPointer<MovementForm> form = window->findChild<MovementForm*>();
    ASSERT_TRUE(form);
    window->Project().OpenProject();
    ASSERT_FALSE(window->session.IsIdle());
    form->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(WaitIdle(*window));
    EXPECT_EQ(static_cast<int>(window->receivers.size()), receiverCount_);
    window->modified = false;
    window.reset();
    ExpectSamePositions(StoredPositions(parms_), stored_);
}

// Clicks on Plot and Start every few milliseconds while a project of ten thousand
// receivers opens from its database: nothing starts, and every stored position stays.
TEST(SessionWorkLarge, ClicksWhileALargeProjectOpensLeaveEveryStoredPosition)
{
    ScopedRecordingMessageService boxes;
    TempDir dir;
    SurveyGen::survey_spec_struct spec;
    spec.name = "Large";
    spec.receiverLines = 100;
    spec.receiversPerLine = 100;
    spec.observationsPerReceiver = 4;
    spec.kinds = SurveyGen::ObservationKinds::Picks;
    const SurveyGen::Survey survey(spec);
    const fs::path project = SurveyGen::WriteSurveyProject(survey, dir.Path()).projectFile;
    run_options_struct options;
    options.workFolder = dir / "Run";
    const run_report_struct run = RunProject(project, options);
    ASSERT_TRUE(run.ok) << run.error;
    tessor_parms_struct parms;
    double version = 0.0;
    ASSERT_TRUE(LoadProjectFile(project.string(), version, parms));
    parms.Project_Name = spec.name;
    // The run's database becomes the project's, so that the window opens from it.
    fs::create_directories(fs::path(DBManager::DatabasePath(parms)).parent_path());
    fs::copy_file(DBManager::DatabasePath(run.parms), DBManager::DatabasePath(parms),
                  fs::copy_options::overwrite_existing);
    const std::vector<StoredPosition> before = StoredPositions(parms);
    ASSERT_EQ(static_cast<int>(before.size()), survey.ReceiverCount());

    {
        TFBMain window;
        window.show();
        int clicks = 0;
        QTimer clicker;
        QObject::connect(&clicker, &QTimer::timeout, [&] {
            if (window.session.IsIdle())
                return;
            ++clicks;
            for (const char* name : {"PlotBtn", "StartBtn"}) {
                QPushButton* button = Child<QPushButton>(window, name);
                QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
            }
            // Commands that reach the window another way are refused as well.
            window.PlotBtnClick();
            window.Compute().StartBtnClick(Child<QPushButton>(window, "StartBtn"));
        });
        clicker.start(5);
        window.workingFolder = dir.Path().string();
        window.projectPath = project.string();
        window.rmdPath = ProjectRules::RmdPathOf(project.string());
        window.Project().OpenProject();
        ASSERT_TRUE(WaitIdle(window));
        clicker.stop();
        EXPECT_GT(clicks, 0);
        EXPECT_EQ(window.computeThread, nullptr);
        EXPECT_EQ(static_cast<int>(window.receivers.size()), survey.ReceiverCount());
        for (const std::string& text : boxes.Texts())
            EXPECT_NE(text.find(" disabled while the project is opening"), std::string::npos) << text;
        window.modified = false;
    }
    ExpectSamePositions(StoredPositions(parms), before);
}

}  // namespace
