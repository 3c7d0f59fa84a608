// The windows that work on a project's receivers belong to that project: opening or making
// another closes them (asking first about edits not written), Save As keeps them on the
// renamed project, and closing the program asks about their edits before anything goes.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QListWidget>
#include <QPointer>
#include <QTableView>
#include <QTest>
#include <QTextEdit>

#include <filesystem>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "Pumpuntil.h"
#include "Sessionwait.h"
#include "Windowcontrols.h"
#include "compute/Indexfixture.h"
#include "framework/gui/Logviewframe.h"
#include "model/Tessorprojectmanager.h"
#include "multiplot/MultiplotForm.h"
#include "network/NetworkForm.h"
#include "network/ObsListForm.h"
#include "shell/Fbmainform.h"
#include "shell/Linelist.h"
#include "shell/Movementform.h"
#include "shell/Plotspanel.h"
#include "shell/Projectpanel.h"
#include "shell/Projectrules.h"
#include "shell/Rmdform.h"
#include "shell/Rmdtlaform.h"
#include "shell/Tlaform.h"
#include "shell/Transponderlist.h"
#include "support/Scriptedmodalrunner.h"
#include "support/Screenshots.h"

namespace {

namespace fs = std::filesystem;
using TestSupport::ChooseFile;
using TestSupport::Click;
using TestSupport::Do;
using TestSupport::ScriptedModalRunner;

// Two projects of one survey folder, each with its own database. In "survey" receiver
// 10-2 moved (a day's gap before its observation 4, where movement detection found the
// move too) and 10-1 has a movement at its observation 1; in "other" nothing moved, yet
// its receivers stand at the same lines and points, in the same rows.
class ProjectWindowsTest : public TestSupport::IndexFixture {
protected:
    std::unique_ptr<TFBMain> window;
    fs::path north = dir / "Project" / "survey.fbp";
    fs::path south = dir / "Project" / "other.fbp";

    tessor_parms_struct ProjectParms(const std::string& name)
    {
        tessor_parms_struct p;
        ResetProjectParms(p);
        p.Db_Folder = parms.Db_Folder;
        p.Db_Folder_Is_File_Folder = false;
        p.Project_Name = name;
        p.Fb_Folder = (dir / "fb").string();
        p.Start_Year = parms.Start_Year;
        p.TLA_Delta_Hour = 1;
        p.TLA_RMD_Match_Type = 0;
        p.TLA_RMD_Delta_Count = 10;
        return p;
    }

    void SaveNorth()
    {
        tessor_parms_struct survey = ProjectParms("survey");
        ASSERT_TRUE(SaveProjectFile(north.string(), 6.1, survey));
    }

    static void SetMovement(receiver_struct& r, std::int32_t pivot)
    {
        r.rmd_count = 1;
        r.rmd.threshold = 1.5;
        for (std::int32_t w : {0, 1, 2}) {
            RMD_data_struct data;
            data.lo_max_fb_idx = w + pivot - 1;
            data.dR = 0.5 * w;
            r.rmd.data.push_back(data);
        }
        RMD_fb_idx_struct movement;
        movement.idx_1 = pivot - 1;
        movement.idx_2 = pivot + 1;
        movement.idx_mid = pivot;
        r.rmd.fb_idx.push_back(movement);
    }

    void SetUp() override
    {
        IndexFixture::SetUp();
        fs::create_directories(dir / "Project");

        std::vector<FB_struct> moved = Minutes(4);
        moved.push_back(Obs(202, 0));
        moved.push_back(Obs(202, 60));
        std::vector<receiver_struct> northReceivers{Receiver(10, 1, 1, Minutes(3)), Receiver(10, 2, 1, moved),
                                                    Receiver(10, 3, 1, Minutes(2))};
        SetMovement(northReceivers[0], 1);
        SetMovement(northReceivers[1], 4);
        Store(northReceivers);
        SaveNorth();

        tessor_parms_struct other = ProjectParms("other");
        DBManager southDb(other);
        file_attributes_struct file;
        file.type = 2;
        file.path = "/in/obs.txt";
        ASSERT_TRUE(southDb.WriteFileAttribute(file));
        std::vector<receiver_struct> southReceivers{Receiver(10, 1, 1, Minutes(3)), Receiver(10, 2, 1, Minutes(6)),
                                                    Receiver(10, 3, 1, Minutes(2))};
        for (receiver_struct& r : southReceivers) {
            r.file_id = file.id;
            for (FB_struct& fb : r.fbs)
                fb.file_id = file.id;
        }
        ASSERT_TRUE(southDb.WriteReceivers(southReceivers, true, true));
        ASSERT_TRUE(SaveProjectFile(south.string(), 6.1, other));

        window = std::make_unique<TFBMain>();
        window->workingFolder = dir.Path().string();
        window->projectPath = north.string();
        window->rmdPath = (dir / "Project" / "survey.rmd").string();
        window->Project().OpenProject();
        ASSERT_TRUE(TestSupport::WaitIdle(*window));
        ASSERT_EQ(window->receivers.size(), 3u);
        ASSERT_EQ(window->receivers[1].label, "T2-1");
    }

    void TearDown() override
    {
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    static void Flush()
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }

    // What a project's database holds of receiver 10-2: its indexes and their observation
    // counts.
    std::vector<std::size_t> SouthPoint2() { return Point2("other"); }
    std::vector<std::size_t> Point2(const std::string& project)
    {
        DBManager southDb(ProjectParms(project));
        std::vector<std::size_t> counts;
        for (std::int32_t index = 1; index <= 3; ++index) {
            if (!southDb.GetDatabase()->Receiver->HasRows(DB::ReceiverFilter(10, 2, index)))
                continue;
            receiver_struct r;
            r.linenum = 10;
            r.num = 2;
            r.sps_index = index;
            EXPECT_TRUE(southDb.ReadReceiver(r, false, true) && ReadReceiverObservations(r, southDb));
            counts.push_back(r.fbs.size());
        }
        return counts;
    }

    void Select(std::vector<int> rows)
    {
        TransponderList::SelectExactly(*Child<QTableView>(*window, "TransponderList"), rows);
    }

    QPointer<MovementForm> OpenMovementWindow(const char* action, int row)
    {
        Select({row});
        window->findChild<QAction*>(QLatin1String(action))->trigger();
        EXPECT_TRUE(TestSupport::WaitIdle(*window));
        const QList<MovementForm*> forms = window->findChildren<MovementForm*>(QString(), Qt::FindDirectChildrenOnly);
        return forms.isEmpty() ? nullptr : forms.back();
    }

    void OpenSouthFromTheMenu(ScriptedModalRunner& runner)
    {
        runner.Expect("OpenDialog", {ChooseFile(south.string())});
        window->Project().MainMenuFileOpenProjectClick();
        ASSERT_TRUE(TestSupport::WaitIdle(*window));
        Flush();
    }

    // A press on a row of the transponder list, as the person gives it: the row's receiver
    // is then shown.
    void ClickTransponderRow(int row)
    {
        auto* view = Child<QTableView>(*window, "TransponderList");
        const QRect cell = view->visualRect(view->model()->index(row, 1));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
        ASSERT_EQ(TransponderList::SelectedRows(*view), std::vector<std::int32_t>{row});
    }

    template <typename W>
    int Count(bool directOnly = true)
    {
        return static_cast<int>(
            window->findChildren<W*>(QString(), directOnly ? Qt::FindDirectChildrenOnly : Qt::FindChildrenRecursively)
                .size());
    }
};

// A movement window left open across File > Open must not split the receiver of the
// same line and point in the project opened: it goes with the project it was opened on.
TEST_F(ProjectWindowsTest, AMovementWindowLeftOpenNeverSplitsTheNextProjectsReceivers)
{
    const struct {
        const char* action;
        std::string firstRow;
    } cases[] = {
        {"RunTLA", "R10.00-2.00-1"},
        {"RMDResults", "R10.00-2.00-1"},
        {"RMDTLACorrelation", "R10.00-2.00-1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action);
        if (window->projectPath != north.string()) {
            ScriptedModalRunner back;
            back.Expect("OpenDialog", {ChooseFile(north.string())});
            window->Project().MainMenuFileOpenProjectClick();
            ASSERT_TRUE(TestSupport::WaitIdle(*window));
        }
        QPointer<MovementForm> form = OpenMovementWindow(c.action, 1);
        ASSERT_TRUE(form);
        ASSERT_GE(form->RowCount(), 1);
        EXPECT_EQ(form->RowTexts(0)[0], c.firstRow);

        ScriptedModalRunner runner;
        OpenSouthFromTheMenu(runner);
        ASSERT_EQ(window->projectPath, south.string());
        ASSERT_EQ(window->receivers.size(), 3u);
        // Were it still there, its rows would name the receiver at that row in this project.
        if (form) {
            form->SelectAllBtn->click();
            form->ApplyIndexesBtn->click();
            TestSupport::WaitIdle(*window);
            Flush();
        }
        EXPECT_TRUE(form.isNull()) << "the window outlived its project";
        EXPECT_EQ(SouthPoint2(), std::vector<std::size_t>{6u}) << "a receiver that never moved was split";
        EXPECT_EQ(window->receivers.size(), 3u);
    }
}

// Every window that works on the project's receivers goes when the project goes, whichever
// way: File > Open, a recent project, New Project, Save As (the project open is then the
// copy). Deleting another project keeps the one open, windows and all; the open project's
// own files are not deleted.
TEST_F(ProjectWindowsTest, EveryWindowOfTheProjectGoesWithItWhicheverWayItGoes)
{
    struct Case {
        const char* name;
        bool windowsGo;
        std::function<void(ScriptedModalRunner&)> command;
        bool viewsStay = false;  // the map and the time series (Save As keeps the data)
    };
    const fs::path fresh = dir / "Project" / "fresh.fbp";
    const fs::path renamed = dir / "Project" / "renamed.fbp";
    const Case cases[] = {
        {"File > Open", true,
         [&](ScriptedModalRunner& runner) {
             runner.Expect("OpenDialog", {ChooseFile(south.string())});
             window->Project().MainMenuFileOpenProjectClick();
         }},
        {"Recent Projects", true, [&](ScriptedModalRunner&) { window->Project().OpenRecentProject(south.string()); }},
        {"New Project", true,
         [&](ScriptedModalRunner& runner) {
             runner.Expect("OpenDialog", {ChooseFile(fresh.string())});
             window->Project().MainMenuFileNewProjectClick();
         }},
        {"Save As", true,
         [&](ScriptedModalRunner& runner) {
             messages.ScriptAnswers({App::IDNO});
             runner.Expect("SaveDialog", {ChooseFile(renamed.string())});
             window->Project().MainMenuFileSaveProjectAsClick();
         },
         true},
        {"Delete Project (the one open)", false,
         [&](ScriptedModalRunner& runner) {
             messages.ScriptAnswers({App::IDOK});
             runner.Expect("OpenDialog", {ChooseFile(window->projectPath)});
             window->Project().MainMenuFileDeleteProjectClick();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (window->projectPath != north.string()) {
            SaveNorth();
            ScriptedModalRunner back;
            back.Expect("OpenDialog", {ChooseFile(north.string())});
            window->Project().MainMenuFileOpenProjectClick();
            ASSERT_TRUE(TestSupport::WaitIdle(*window));
            Flush();
        }
        ASSERT_EQ(window->receivers.size(), 3u);
        window->modified = false;

        QPointer<MovementForm> tla = OpenMovementWindow("RunTLA", 1);
        QPointer<MovementForm> rmd = OpenMovementWindow("RMDResults", 0);
        QPointer<MovementForm> rmdTla = OpenMovementWindow("RMDTLACorrelation", 1);
        ASSERT_TRUE(tla && rmd && rmdTla);
        QPointer<QWidget> movementPlot = rmd->PlotWindow();
        ASSERT_TRUE(movementPlot) << "the RMD window shows its first row's plot";
        Select({0, 1});
        QPointer<TObsList> list = TestSupport::ListObservationsNow(*window);
        ASSERT_TRUE(list);
        QPointer<TMultiplot> series;
        {
            ScriptedModalRunner runner;
            runner.Expect("TLineList", {Do([](QDialog& d) { static_cast<TLineList&>(d).ListBox1->selectAll(); }),
                                        Click("OkBtn")});
            series = window->Plots().TimeSeriesBtnClick();
        }
        ASSERT_TRUE(series);
        window->Plots().ShowNetworkPlot();
        QPointer<TNetworkPlot> map = window->networkPlot.data();
        ASSERT_TRUE(map);
        EXPECT_EQ(Count<MovementForm>(), 3);
        EXPECT_EQ(Count<TMultiplot>(false), 2);

        {
            ScriptedModalRunner runner;
            c.command(runner);
            ASSERT_TRUE(TestSupport::WaitIdle(*window));
            Flush();
            EXPECT_EQ(runner.Pending(), 0u);
        }
        const std::vector<std::pair<const char*, bool>> open{
            {"TLA", !tla.isNull()},           {"RMD", !rmd.isNull()},     {"RMD-TLA", !rmdTla.isNull()},
            {"movement plot", !movementPlot.isNull()}, {"observation list", !list.isNull()},
            {"time series", !series.isNull()}, {"network map", !map.isNull() && window->Plots().NetworkPlotShown()}};
        for (const auto& [name, stillOpen] : open) {
            const bool view = std::string(name) == "time series" || std::string(name) == "network map";
            EXPECT_EQ(stillOpen, !c.windowsGo || (c.viewsStay && view)) << name;
        }
        if (c.windowsGo) {
            EXPECT_EQ(Count<MovementForm>(), 0);
            EXPECT_EQ(Count<TMultiplot>(false), c.viewsStay ? 1 : 0);
            EXPECT_EQ(Count<TObsList>(), 0);
        }
        if (c.viewsStay && series) {
            // The views follow the project: a caption naming it names it as it is now.
            const std::string name = ProjectRules::ProjectNameOf(window->projectPath);
            EXPECT_TRUE(series->windowTitle().endsWith(QString::fromStdString(" - " + name)))
                << series->windowTitle().toStdString();
        }
        // What stayed goes before the next case.
        for (QWidget* w : std::vector<QWidget*>{tla.data(), rmd.data(), rmdTla.data(), list.data(), series.data()})
            if (w)
                w->close();
        Flush();
    }
}

// An observation list holding rejects asks before its project goes: Cancel (Escape) keeps
// the project and the list, No gives the rejects up, Yes writes them to the project they
// were made in and then opens the next one.
TEST_F(ProjectWindowsTest, AListsRejectsAreAskedAboutBeforeItsProjectGoes)
{
    const struct {
        const char* name;
        int answer;
        bool opened;
        ObservationStatus stored;
    } cases[] = {
        {"Cancel", App::IDCANCEL, false, ObservationStatus::Good},
        {"No", App::IDNO, true, ObservationStatus::Good},
        {"Yes", App::IDYES, true, ObservationStatus::Reject},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (window->projectPath != north.string()) {
            ScriptedModalRunner back;
            back.Expect("OpenDialog", {ChooseFile(north.string())});
            window->Project().MainMenuFileOpenProjectClick();
            ASSERT_TRUE(TestSupport::WaitIdle(*window));
            Flush();
        }
        messages.Clear();
        Select({0});
        QPointer<TObsList> list = TestSupport::ListObservationsNow(*window);
        ASSERT_TRUE(list);
        QPointer<MovementForm> tla = OpenMovementWindow("RunTLA", 1);
        list->List->selectRow(0);
        list->RejectBtn->click();
        ASSERT_TRUE(list->Modified());

        messages.ScriptAnswers({c.answer});
        ScriptedModalRunner runner;
        runner.Expect("OpenDialog", {ChooseFile(south.string())});
        window->Project().MainMenuFileOpenProjectClick();
        ASSERT_TRUE(TestSupport::WaitIdle(*window));
        Flush();
        ASSERT_EQ(messages.Texts(), std::vector<std::string>{"Save changes to T1-1?"});
        EXPECT_EQ(messages.Messages()[0].buttons, App::MB_YESNOCANCEL);
        EXPECT_EQ(window->projectPath, c.opened ? south.string() : north.string());
        EXPECT_EQ(list.isNull(), c.opened);
        EXPECT_EQ(tla.isNull(), c.opened);
        EXPECT_EQ(Stored(10, 1, 1).fbs.front().status, c.stored);
        EXPECT_EQ(SouthPoint2(), std::vector<std::size_t>{6u});
        if (list) {
            EXPECT_TRUE(list->Modified());
            EXPECT_TRUE(list->isVisible());
            messages.ScriptAnswers({App::IDNO});
            list->CancelBtn->click();
        }
        if (tla)
            tla->close();
        Flush();
    }
}

// Closing the program asks about a list's rejects and a receiver's edited report before
// anything goes; Cancel keeps the program and every window open.
TEST_F(ProjectWindowsTest, ClosingTheProgramAsksAboutEditsFirst)
{
    window->show();
    Select({0});
    QPointer<TObsList> list = TestSupport::ListObservationsNow(*window);
    ASSERT_TRUE(list);
    list->List->selectRow(0);
    list->RejectBtn->click();
    QPointer<MovementForm> rmd = OpenMovementWindow("RMDResults", 0);
    ASSERT_TRUE(rmd && rmd->PlotWindow());
    QPointer<QWidget> plot = rmd->PlotWindow();
    TLogViewFrame* report = plot->findChild<TLogViewFrame*>();
    ASSERT_TRUE(report);
    report->Log->append(QStringLiteral("Moved by the vessel's wire"));
    ASSERT_TRUE(report->IsModified());
    window->modified = false;

    // The list's question answered Cancel: everything stays.
    messages.ScriptAnswers({App::IDCANCEL});
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(list && list->Modified());
    EXPECT_EQ(messages.Texts(), std::vector<std::string>{"Save changes to T1-1?"});

    // The list's rejects given up, the report's question answered Cancel: the report stays.
    messages.Clear();
    messages.ScriptAnswers({App::IDNO, App::IDCANCEL});
    EXPECT_FALSE(window->close());
    Flush();
    EXPECT_TRUE(list.isNull());
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(plot && report->IsModified());
    EXPECT_EQ(messages.Texts(), (std::vector<std::string>{"Save changes to T1-1?", "Save changes?"}));

    // The report written: the program closes.
    messages.Clear();
    messages.ScriptAnswers({App::IDYES});
    EXPECT_TRUE(window->close());
    EXPECT_EQ(messages.Texts(), std::vector<std::string>{"Save changes?"});
    EXPECT_TRUE(fs::exists(report->FileName)) << report->FileName;
    EXPECT_EQ(Stored(10, 1, 1).fbs.front().status, ObservationStatus::Good);
}

// A receiver's report edited in its movement plot is not lost when the plot closes with
// its movement window: Cancel keeps both, No lets both go.
TEST_F(ProjectWindowsTest, AnEditedReportKeepsItsMovementWindowUntilAnswered)
{
    QPointer<MovementForm> rmd = OpenMovementWindow("RMDResults", 0);
    ASSERT_TRUE(rmd && rmd->PlotWindow());
    QPointer<QWidget> plot = rmd->PlotWindow();
    TLogViewFrame* report = plot->findChild<TLogViewFrame*>();
    ASSERT_TRUE(report);
    const std::string file = report->FileName;
    report->Log->append(QStringLiteral("Checked with the ROV"));

    messages.ScriptAnswers({App::IDCANCEL});
    rmd->CloseBtn->click();
    Flush();
    ASSERT_TRUE(rmd && plot);
    EXPECT_TRUE(rmd->isVisible());
    EXPECT_TRUE(plot->isVisible());
    EXPECT_EQ(messages.Texts(), std::vector<std::string>{"Save changes?"});
    EXPECT_EQ(messages.Messages()[0].buttons, App::MB_YESNOCANCEL);

    messages.ScriptAnswers({App::IDNO});
    rmd->CloseBtn->click();
    Flush();
    EXPECT_TRUE(rmd.isNull());
    EXPECT_TRUE(plot.isNull());
    EXPECT_FALSE(fs::exists(file));
}

// Every command that changes which project is open asks about a list's rejects first, as
// File > Open does: Yes writes them into the project the list was opened on (and into no
// other), then the command goes on and the list goes; Cancel keeps the project and the list.
TEST_F(ProjectWindowsTest, EveryProjectCommandAsksAboutAListsRejectsFirst)
{
    const fs::path renamed = dir / "Project" / "renamed.fbp";
    const fs::path fresh = dir / "Project" / "fresh.fbp";
    struct Case {
        const char* name;
        std::vector<int> answers;  // the list's question, then the command's own questions
        bool changes;
        std::string project;  // open afterwards
        std::function<void(ScriptedModalRunner&)> command;
    };
    const auto saveAs = [&](ScriptedModalRunner& runner) {
        runner.Expect("SaveDialog", {ChooseFile(renamed.string())});
        window->Project().MainMenuFileSaveProjectAsClick();
    };
    const Case cases[] = {
        {"Save As, Yes", {App::IDYES, App::IDNO}, true, renamed.string(), saveAs},
        {"Save As, Cancel", {App::IDCANCEL}, false, north.string(), saveAs},
        {"Recent Projects, Yes", {App::IDYES}, true, south.string(),
         [&](ScriptedModalRunner&) { window->Project().OpenRecentProject(south.string()); }},
        {"New Project, Yes", {App::IDYES}, true, fresh.string(),
         [&](ScriptedModalRunner& runner) {
             runner.Expect("OpenDialog", {ChooseFile(fresh.string())});
             window->Project().MainMenuFileNewProjectClick();
         }},
        {"File > Open, Yes", {App::IDYES}, true, south.string(),
         [&](ScriptedModalRunner& runner) {
             runner.Expect("OpenDialog", {ChooseFile(south.string())});
             window->Project().MainMenuFileOpenProjectClick();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (window->projectPath != north.string()) {
            SaveNorth();
            ScriptedModalRunner back;
            back.Expect("OpenDialog", {ChooseFile(north.string())});
            window->Project().MainMenuFileOpenProjectClick();
            ASSERT_TRUE(TestSupport::WaitIdle(*window));
            Flush();
        }
        for (const fs::path& p : {renamed, fresh})
            fs::remove(p);
        window->modified = false;
        // The reject of an earlier case undone.
        {
            DBManager northDb(ProjectParms("survey"));
            receiver_struct r = Stored(10, 1, 1);
            r.fbs.front().status = ObservationStatus::Good;
            ASSERT_TRUE(northDb.WriteReceiverFull(r));
        }
        messages.Clear();
        Select({0});
        QPointer<TObsList> list = TestSupport::ListObservationsNow(*window);
        ASSERT_TRUE(list);
        list->List->selectRow(0);
        list->RejectBtn->click();

        messages.ScriptAnswers(c.answers);
        {
            ScriptedModalRunner runner;
            c.command(runner);
            ASSERT_TRUE(TestSupport::WaitIdle(*window));
            Flush();
            EXPECT_EQ(runner.Pending(), 0u);
        }
        ASSERT_FALSE(messages.Messages().empty());
        EXPECT_EQ(messages.Messages()[0].text, "Save changes to T1-1?");
        EXPECT_EQ(messages.Messages()[0].kind, App::MessageKind::Question);
        EXPECT_EQ(messages.Messages()[0].buttons, App::MB_YESNOCANCEL);
        EXPECT_EQ(window->projectPath, c.project);
        EXPECT_EQ(list.isNull(), c.changes);
        EXPECT_EQ(Stored(10, 1, 1).fbs.front().status,
                  c.changes ? ObservationStatus::Reject : ObservationStatus::Good);
        // Nothing of it reached the other projects.
        EXPECT_EQ(SouthPoint2(), std::vector<std::size_t>{6u});
        EXPECT_EQ(fs::exists(renamed), c.project == renamed.string());
        if (list) {
            EXPECT_TRUE(list->Modified());
            messages.ScriptAnswers({App::IDNO});
            list->CancelBtn->click();
            Flush();
        }
    }
}

// Two lists open on two receivers, each holding a reject: whatever the person does between
// them (here the second receiver clicked in the transponder list, which shows it and lets
// the first one's observations go from memory), each list writes what was confirmed in it
// into its own project, in either order of OK, by its own Cancel, or answered in turn by a
// command that leaves the project; what was declined or cancelled is not stored.
TEST_F(ProjectWindowsTest, EveryListWritesItsOwnConfirmedRejectsWhateverOtherListsAreOpen)
{
    using enum ObservationStatus;
    const fs::path renamed = dir / "Project" / "renamed.fbp";
    const fs::path fresh = dir / "Project" / "fresh.fbp";
    const fs::path spare = dir / "Project" / "spare.fbp";
    struct Lists {
        QPointer<TObsList> first;
        QPointer<TObsList> second;
    };
    struct Case {
        const char* name;
        bool secondEdited;
        std::vector<int> answers;
        std::function<void(Lists&, ScriptedModalRunner&)> finish;
        std::vector<std::string> asked;  // the lists' questions, in order
        ObservationStatus first, second;  // each receiver's first observation, stored after
        std::string project;  // open after
        bool firstOpen, secondOpen;
        bool closes = false;  // the main window
        std::string copy;  // a project the data were saved into as well, holding the same
    };
    const auto ok = [this](QPointer<TObsList>& list) {
        ASSERT_TRUE(list);
        list->OkBtn->click();
        ASSERT_TRUE(TestSupport::WaitIdle(*window));
        Flush();
    };
    const auto cancel = [this](QPointer<TObsList>& list) {
        ASSERT_TRUE(list);
        list->CancelBtn->click();
        ASSERT_TRUE(TestSupport::WaitIdle(*window));
        Flush();
    };
    const auto openSouth = [&](Lists&, ScriptedModalRunner& runner) {
        runner.Expect("OpenDialog", {ChooseFile(south.string())});
        window->Project().MainMenuFileOpenProjectClick();
    };
    const std::string first = "Save changes to T1-1?";
    const std::string second = "Save changes to T2-1?";
    const Case cases[] = {
        {"OK in the first list, then in the second", true, {},
         [&](Lists& l, ScriptedModalRunner&) { ok(l.first); ok(l.second); }, {}, Reject, Reject, north.string(),
         false, false},
        {"OK in the second list, then in the first", true, {},
         [&](Lists& l, ScriptedModalRunner&) { ok(l.second); ok(l.first); }, {}, Reject, Reject, north.string(),
         false, false},
        {"OK in the first list, the second unedited", false, {},
         [&](Lists& l, ScriptedModalRunner&) { ok(l.first); }, {}, Reject, Good, north.string(), false, true},
        {"Cancel in each, Yes then No", true, {App::IDYES, App::IDNO},
         [&](Lists& l, ScriptedModalRunner&) { cancel(l.first); cancel(l.second); },
         {"Save changes?", "Save changes?"}, Reject, Good, north.string(), false, false},
        {"File > Open, Yes and Yes", true, {App::IDYES, App::IDYES}, openSouth, {first, second}, Reject, Reject,
         south.string(), false, false},
        {"File > Open, Yes and No", true, {App::IDYES, App::IDNO}, openSouth, {first, second}, Reject, Good,
         south.string(), false, false},
        {"File > Open, No and Yes", true, {App::IDNO, App::IDYES}, openSouth, {first, second}, Good, Reject,
         south.string(), false, false},
        {"File > Open, Cancel", true, {App::IDCANCEL}, openSouth, {first}, Good, Good, north.string(), true, true},
        {"File > Open, Yes and Cancel", true, {App::IDYES, App::IDCANCEL}, openSouth, {first, second}, Reject, Good,
         north.string(), false, true},
        {"Save As, Yes and Yes", true, {App::IDYES, App::IDYES, App::IDNO},
         [&](Lists&, ScriptedModalRunner& runner) {
             runner.Expect("SaveDialog", {ChooseFile(renamed.string())});
             window->Project().MainMenuFileSaveProjectAsClick();
         },
         {first, second}, Reject, Reject, renamed.string(), false, false},
        // The data saved under the new name hold what was confirmed, no more.
        {"Save As, No and No, the database saved", true, {App::IDNO, App::IDNO, App::IDYES},
         [&](Lists&, ScriptedModalRunner& runner) {
             runner.Expect("SaveDialog", {ChooseFile(renamed.string())});
             window->Project().MainMenuFileSaveProjectAsClick();
         },
         {first, second}, Good, Good, renamed.string(), false, false, false, "renamed"},
        {"Save As, Yes and Yes, the database saved", true, {App::IDYES, App::IDYES, App::IDYES},
         [&](Lists&, ScriptedModalRunner& runner) {
             runner.Expect("SaveDialog", {ChooseFile(renamed.string())});
             window->Project().MainMenuFileSaveProjectAsClick();
         },
         {first, second}, Reject, Reject, renamed.string(), false, false, false, "renamed"},
        {"New Project, Yes and Yes", true, {App::IDYES, App::IDYES},
         [&](Lists&, ScriptedModalRunner& runner) {
             runner.Expect("OpenDialog", {ChooseFile(fresh.string())});
             window->Project().MainMenuFileNewProjectClick();
         },
         {first, second}, Reject, Reject, fresh.string(), false, false},
        {"Recent Projects, Yes and Yes", true, {App::IDYES, App::IDYES},
         [&](Lists&, ScriptedModalRunner&) { window->Project().OpenRecentProject(south.string()); }, {first, second},
         Reject, Reject, south.string(), false, false},
        // The window closes once the lists' edits answered Yes are stored.
        {"Closing the window, Yes and Yes", true, {App::IDYES, App::IDYES},
         [&](Lists&, ScriptedModalRunner&) { window->close(); }, {first, second}, Reject, Reject, north.string(),
         false, false, true},
        {"Closing the window, No and Yes", true, {App::IDNO, App::IDYES},
         [&](Lists&, ScriptedModalRunner&) { window->close(); }, {first, second}, Good, Reject, north.string(),
         false, false, true},
        {"Delete Project (another), then OK in each", true, {App::IDOK},
         [&](Lists& l, ScriptedModalRunner& runner) {
             runner.Expect("OpenDialog", {ChooseFile(spare.string())});
             window->Project().MainMenuFileDeleteProjectClick();
             ASSERT_TRUE(TestSupport::WaitIdle(*window));
             ok(l.second);
             ok(l.first);
         },
         {}, Reject, Reject, north.string(), false, false},
    };
    bool firstCase = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!firstCase) {
            // A window of its own for each case, on the project as it was at first.
            window.reset();
            Flush();
            SaveNorth();
            for (const fs::path& p : {renamed, fresh, dir / "db" / "renamed.db"})
                fs::remove(p);
            for (auto [line, point] : {std::pair{10.0, 1.0}, std::pair{10.0, 2.0}}) {
                receiver_struct r = Stored(line, point, 1);
                for (FB_struct& fb : r.fbs)
                    fb.status = Good;
                ASSERT_TRUE(db->WriteReceiverFull(r));
            }
            window = std::make_unique<TFBMain>();
            window->workingFolder = dir.Path().string();
            window->projectPath = north.string();
            window->rmdPath = (dir / "Project" / "survey.rmd").string();
            window->Project().OpenProject();
            ASSERT_TRUE(TestSupport::WaitIdle(*window));
        }
        firstCase = false;
        TestSupport::WriteFile(spare, "[APPLICATION]\r\n");
        for (double point : {1.0, 2.0}) {
            const receiver_struct r = Stored(10, point, 1);
            ASSERT_FALSE(r.fbs.empty());
            ASSERT_EQ(r.fbs.front().status, Good);
        }
        window->show();
        window->modified = false;
        messages.Clear();

        Lists lists;
        ClickTransponderRow(0);
        lists.first = TestSupport::ListObservationsNow(*window);
        ASSERT_TRUE(lists.first);
        lists.first->List->selectRow(0);
        lists.first->RejectBtn->click();
        // The person turns to the next receiver: the transponder list shows it.
        ClickTransponderRow(1);
        lists.second = TestSupport::ListObservationsNow(*window);
        ASSERT_TRUE(lists.second);
        if (c.secondEdited) {
            lists.second->List->selectRow(0);
            lists.second->RejectBtn->click();
        }
        ASSERT_TRUE(messages.Messages().empty()) << messages.Texts().front();

        messages.ScriptAnswers(c.answers);
        {
            ScriptedModalRunner runner;
            c.finish(lists, runner);
            ASSERT_TRUE(TestSupport::WaitIdle(*window));
            Flush();
            EXPECT_EQ(runner.Pending(), 0u);
        }
        std::vector<std::string> asked;
        for (const std::string& text : messages.Texts())
            if (text.rfind("Save changes", 0) == 0)
                asked.push_back(text);
        EXPECT_EQ(asked, c.asked);
        EXPECT_EQ(window->projectPath, c.project);
        EXPECT_EQ(window->isVisible(), !c.closes);
        EXPECT_EQ(!lists.first.isNull(), c.firstOpen);
        EXPECT_EQ(!lists.second.isNull(), c.secondOpen);
        // Each receiver's first observation as confirmed, its others as they were, and
        // nothing reached the other project.
        for (auto [point, count, status] : {std::tuple{1.0, 3, c.first}, std::tuple{2.0, 6, c.second}}) {
            const receiver_struct r = Stored(10, point, 1);
            ASSERT_EQ(r.fbs.size(), static_cast<std::size_t>(count)) << point;
            EXPECT_EQ(r.fbs.front().status, status) << point;
            for (std::size_t i = 1; i < r.fbs.size(); ++i)
                EXPECT_EQ(r.fbs[i].status, Good) << point << " " << i;
        }
        EXPECT_EQ(SouthPoint2(), std::vector<std::size_t>{6u});
        if (!c.copy.empty()) {
            DBManager copy(ProjectParms(c.copy));
            for (auto [point, status] : {std::pair{1.0, c.first}, std::pair{2.0, c.second}}) {
                receiver_struct r;
                r.linenum = 10;
                r.num = point;
                r.sps_index = 1;
                ASSERT_TRUE(copy.ReadReceiver(r, false, true) && ReadReceiverObservations(r, copy)) << point;
                ASSERT_FALSE(r.fbs.empty()) << point;
                EXPECT_EQ(r.fbs.front().status, status) << point;
            }
        }
        for (auto [list, edited] : {std::pair{&lists.first, true}, std::pair{&lists.second, c.secondEdited}}) {
            if (!*list)
                continue;
            EXPECT_EQ((*list)->Modified(), edited);
            (*list)->CloseWithoutWriting();
        }
        Flush();
    }
}

// Ticked rows of a movement window are indexes chosen and not applied: before the project
// goes they are asked about as a list's rejects are. Cancel keeps the project and the
// window; No lets the window go unapplied; Yes applies them to the project the window was
// opened on, then the next one opens.
TEST_F(ProjectWindowsTest, TickedRowsOfAMovementWindowAreAskedAboutBeforeItsProjectGoes)
{
    const struct {
        const char* name;
        int answer;
        bool opened;
        std::vector<std::size_t> north;  // receiver 10-2's indexes afterwards
    } cases[] = {
        {"Cancel", App::IDCANCEL, false, {6u}},
        {"No", App::IDNO, true, {6u}},
        {"Yes", App::IDYES, true, {4u, 2u}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (window->projectPath != north.string()) {
            ScriptedModalRunner back;
            back.Expect("OpenDialog", {ChooseFile(north.string())});
            window->Project().MainMenuFileOpenProjectClick();
            ASSERT_TRUE(TestSupport::WaitIdle(*window));
            Flush();
        }
        ASSERT_EQ(Point2("survey"), std::vector<std::size_t>{6u});
        QPointer<MovementForm> tla = OpenMovementWindow("RunTLA", 1);
        ASSERT_TRUE(tla);
        ASSERT_GE(tla->RowCount(), 1);
        tla->SelectAllBtn->click();
        messages.Clear();

        messages.ScriptAnswers({c.answer});
        ScriptedModalRunner runner;
        runner.Expect("OpenDialog", {ChooseFile(south.string())});
        window->Project().MainMenuFileOpenProjectClick();
        ASSERT_TRUE(TestSupport::WaitIdle(*window));
        Flush();
        ASSERT_FALSE(messages.Messages().empty());
        EXPECT_EQ(messages.Messages()[0].text, MovementForms::ApplyTickedQuestion("Time Lapse Analysis"));
        EXPECT_EQ(messages.Messages()[0].kind, App::MessageKind::Question);
        EXPECT_EQ(messages.Messages()[0].buttons, App::MB_YESNOCANCEL);
        EXPECT_EQ(window->projectPath, c.opened ? south.string() : north.string());
        EXPECT_EQ(tla.isNull(), c.opened);
        EXPECT_EQ(Point2("survey"), c.north);
        EXPECT_EQ(SouthPoint2(), std::vector<std::size_t>{6u});
        if (tla)
            tla->close();
        Flush();
        // The split of the Yes case undone for a later run of the table.
        if (c.north.size() > 1)
            break;
    }
}

}  // namespace
