// The window's database commands (the index commands, the time lapse analysis and the
// auto-index, the movement windows' lists, plots and Apply, the index report and the
// observation list's read) run on the session's worker: while one runs, whatever a
// person does is refused or waits, and the database and the list come out as the same
// command leaves them run alone. A stop leaves each receiver as it was or as the
// command leaves it.
#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTableView>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Sessionwait.h"
#include "Surveygen.h"
#include "Surveypages.h"
#include "Windowcontrols.h"
#include "compute/Indexmanager.h"
#include "database/Dbmanager.h"
#include "framework/gui/Logviewform.h"
#include "model/Tessorprojectmanager.h"
#include "network/ObsListForm.h"
#include "shell/Computepanel.h"
#include "shell/Plotspanel.h"
#include "shell/Projectpanel.h"
#include "shell/Projectrules.h"
#include "shell/Rmdform.h"
#include "shell/Rmdtlaform.h"
#include "shell/Tlaform.h"
#include "shell/Transponderlist.h"
#include "shell/Transponderpanel.h"
#include "support/Recordingmessageservice.h"
#include "support/Scriptedmodalrunner.h"
#include "support/Testutils.h"

namespace fs = std::filesystem;
using namespace TestSupport;

namespace {

// What the database holds of one receiver, observations by their times.
struct StoredReceiver {
    double line = 0.0;
    double point = 0.0;
    std::int32_t index = 0;
    std::int32_t tlaCount = 0;
    bool tlaDone = false;
    bool solve = false;
    std::int32_t status = 0;
    std::vector<double> times;
    bool operator==(const StoredReceiver&) const = default;
};

std::ostream& operator<<(std::ostream& out, const StoredReceiver& r)
{
    return out << r.line << "-" << r.point << "-" << r.index << " tla " << r.tlaCount << (r.tlaDone ? " done" : "")
               << " obs " << r.times.size();
}

std::vector<StoredReceiver> Stored(const tessor_parms_struct& parms)
{
    DBManager db(parms);
    std::vector<receiver_struct> receivers;
    EXPECT_TRUE(db.ReadReceivers(receivers, false, false));
    std::vector<StoredReceiver> stored;
    for (receiver_struct& r : receivers) {
        EXPECT_TRUE(ReadReceiverObservations(r, db));
        StoredReceiver s{r.linenum, r.num, r.sps_index, r.tla_count, r.tla_done, r.compute.solve,
                         static_cast<std::int32_t>(r.status), {}};
        for (const FB_struct& fb : r.fbs)
            s.times.push_back(fb.day * 86400.0 + fb.time);
        stored.push_back(std::move(s));
    }
    return stored;
}

// The window's list as keys and counts.
std::vector<std::string> ListKeys(const TFBMain& window)
{
    std::vector<std::string> keys;
    for (const receiver_struct& r : window.receivers)
        keys.push_back(std::to_string(r.linenum) + "-" + std::to_string(r.num) + "-" + std::to_string(r.sps_index) +
                       " tla " + std::to_string(r.tla_count));
    return keys;
}

void Select(TFBMain& window, const std::vector<std::int32_t>& rows)
{
    TransponderList::SelectExactly(*Child<QTableView>(window, "TransponderList"), rows);
}

std::vector<std::int32_t> AllRows(const TFBMain& window)
{
    std::vector<std::int32_t> rows;
    for (std::size_t r = 0; r < window.receivers.size(); ++r)
        rows.push_back(static_cast<std::int32_t>(r));
    return rows;
}

template <typename Form>
Form* OpenForm(TFBMain& window)
{
    WaitIdle(window);
    return window.findChild<Form*>();
}

// A small project read from its files, with movement-detection results stored for two
// receivers; its database is put back before every case.
class SessionCommands : public ::testing::Test {
public:
    static void SetUpTestSuite()
    {
        ScopedRecordingMessageService boxes;
        dir_ = new TempDir();
        SurveyGen::survey_spec_struct spec = SmallSurveySpec();
        spec.name = "Commands";
        spec.receiversPerLine = 4;
        spec.observationsPerReceiver = 24;
        const SurveyGen::Survey survey(spec);
        project_ = SurveyGen::WriteSurveyProject(survey, dir_->Path()).projectFile.string();
        double version = 0.0;
        ASSERT_TRUE(LoadProjectFile(project_, version, parms_));
        parms_.Project_Name = spec.name;
        {
            TFBMain window;
            Open(window);
            ASSERT_EQ(static_cast<int>(window.receivers.size()), survey.ReceiverCount());
            window.modified = false;
        }
        StoreMovements();
        database_ = ReadFile(DBManager::DatabasePath(parms_));
    }

    static void TearDownTestSuite()
    {
        delete dir_;
        dir_ = nullptr;
    }

    // Movements at observation 5 and 12 of the first and third receiver, three window pairs each.
    static void StoreMovements()
    {
        DBManager db(parms_);
        std::vector<receiver_struct> receivers;
        ASSERT_TRUE(db.ReadReceivers(receivers, false, false));
        for (std::size_t k : {0u, 2u}) {
            receiver_struct& r = receivers[k];
            r.rmd_count = 1;
            r.rmd.threshold = 1.5;
            for (std::int32_t w : {4, 9, 14}) {
                RMD_data_struct data;
                data.lo_max_fb_idx = w;
                data.dR = 0.1 * w;
                r.rmd.data.push_back(data);
            }
            for (std::int32_t pivot : {5, 12}) {
                RMD_fb_idx_struct movement;
                movement.idx_1 = pivot - 1;
                movement.idx_2 = pivot + 1;
                movement.idx_mid = pivot;
                r.rmd.fb_idx.push_back(movement);
            }
            ASSERT_TRUE(db.WriteReceiver(r, false, true));
        }
    }

    void SetUp() override { PutBack(); }

    static void PutBack()
    {
        const std::string path = DBManager::DatabasePath(parms_);
        for (const char* suffix : {"-wal", "-shm"})
            fs::remove(path + suffix);
        WriteFile(path, database_);
    }

    static void Open(TFBMain& window)
    {
        window.workingFolder = dir_->Path().string();
        window.projectPath = project_;
        window.rmdPath = ProjectRules::RmdPathOf(project_);
        window.Project().OpenProject();
        WaitIdle(window);
        // Breaks between the shot lines, and every movement near every break.
        window.mainParms.TLA_Delta_Min = 0;
        window.mainParms.TLA_Delta_Hour = 0.05;
        window.mainParms.TLA_RMD_Match_Type = 1;
        window.mainParms.TLA_RMD_Delta_Hour = 10000;
    }

    static TempDir* dir_;
    static std::string project_;
    static tessor_parms_struct parms_;
    static std::string database_;
};

TempDir* SessionCommands::dir_ = nullptr;
std::string SessionCommands::project_;
tessor_parms_struct SessionCommands::parms_;
std::string SessionCommands::database_;

// A command given on the idle window; its work is under way when start returns.
struct Command {
    const char* name;
    std::function<void(TFBMain&, ScriptedModalRunner&)> prepare;  // on the idle window, waited for
    std::function<void(TFBMain&, ScriptedModalRunner&)> start;
    bool analysis;  // stores receiver by receiver: a stop keeps those done
};

std::vector<Command> Commands()
{
    const auto all = [](TFBMain& window, ScriptedModalRunner&) { Select(window, AllRows(window)); };
    const auto checkAll = [](MovementForm* form) {
        ASSERT_NE(form, nullptr);
        ASSERT_GT(form->RowCount(), 0);
        form->SelectAllBtn->click();
    };
    return {
        {"the time lapse analysis", all, [](TFBMain& w, ScriptedModalRunner&) { w.Plots().RunTLAClick(); }, true},
        {"the auto-index", all, [](TFBMain& w, ScriptedModalRunner&) { w.Plots().RMDTLACorrelationClick(); }, true},
        {"the RMD results list", all, [](TFBMain& w, ScriptedModalRunner&) { w.Plots().RMDResultsClick(); }, false},
        {"Add Index", [](TFBMain& w, ScriptedModalRunner&) { Select(w, {1}); },
         [](TFBMain& w, ScriptedModalRunner& runner) {
             runner.Expect("", {SetText("Edit1", "7"), Click("OKBtn")});
             w.Transponders().AddIndexClick();
         },
         false},
        {"Delete Index",
         [](TFBMain& w, ScriptedModalRunner& runner) {
             Select(w, {1});
             runner.Expect("", {SetText("Edit1", "7"), Click("OKBtn")});
             w.Transponders().AddIndexClick();
             WaitIdle(w);
             Select(w, {2});
         },
         [](TFBMain& w, ScriptedModalRunner&) { w.Transponders().DeleteIndexesClick(); }, false},
        {"Set Index", [](TFBMain& w, ScriptedModalRunner&) { Select(w, {0, 3}); },
         [](TFBMain& w, ScriptedModalRunner& runner) {
             runner.Expect("", {SetText("Edit1", "4"), Click("OKBtn")});
             w.Transponders().SetIndexClick();
         },
         false},
        {"Delete Transponder", [](TFBMain& w, ScriptedModalRunner&) { Select(w, {0, 2}); },
         [](TFBMain& w, ScriptedModalRunner&) { w.Transponders().DeleteTransponder1Click(); }, false},
        {"the index report", all, [](TFBMain& w, ScriptedModalRunner&) { w.Transponders().IndexReportClick(); },
         false},
        {"the observation list's read", [](TFBMain& w, ScriptedModalRunner&) { Select(w, {0, 1}); },
         [](TFBMain& w, ScriptedModalRunner&) { w.Plots().ListObservations1Click(); }, false},
        {"the analysis window's Apply",
         [=](TFBMain& w, ScriptedModalRunner& runner) {
             all(w, runner);
             w.Plots().RunTLAClick();
             checkAll(OpenForm<TTLA>(w));
         },
         [](TFBMain& w, ScriptedModalRunner&) { w.findChild<TTLA*>()->ApplyIndexesBtn->click(); }, false},
        {"the RMD results window's Apply",
         [=](TFBMain& w, ScriptedModalRunner& runner) {
             all(w, runner);
             w.Plots().RMDResultsClick();
             checkAll(OpenForm<TRMD>(w));
         },
         [](TFBMain& w, ScriptedModalRunner&) { w.findChild<TRMD*>()->ApplyIndexesBtn->click(); }, false},
        {"the auto-index window's Apply",
         [=](TFBMain& w, ScriptedModalRunner& runner) {
             all(w, runner);
             w.Plots().RMDTLACorrelationClick();
             checkAll(OpenForm<TRMD_TLA>(w));
         },
         [](TFBMain& w, ScriptedModalRunner&) { w.findChild<TRMD_TLA*>()->ApplyIndexesBtn->click(); }, false},
    };
}

// What a person does while it runs.
struct Meanwhile {
    const char* name;
    std::function<void(TFBMain&)> act;
};

const Meanwhile Actions[] = {
    {"Start", [](TFBMain& w) { w.Compute().StartBtnClick(Child<QPushButton>(w, "StartBtn")); }},
    {"Plot", [](TFBMain& w) { w.PlotBtnClick(); }},
    {"Open", [](TFBMain& w) { w.Project().MainMenuFileOpenProjectClick(); }},
    {"Delete Transponder",
     [](TFBMain& w) {
         Select(w, {0});
         w.Transponders().DeleteTransponder1Click();
     }},
    {"the time lapse analysis", [](TFBMain& w) { w.Plots().RunTLAClick(); }},
    {"a list-row click",
     [](TFBMain& w) {
         Select(w, {1});
         w.ShowSelectedTransponder();
     }},
};

struct Outcome {
    std::vector<StoredReceiver> prepared;  // before the command
    std::vector<StoredReceiver> stored;
    std::vector<std::string> list;
    std::vector<std::string> errors;  // the error boxes shown once the command was given
    std::size_t windowsShown = 0;     // observation lists and text windows (the report) it opened
};

// A fault of the database that the command meets: made once its preparation has ended,
// undone once the window has gone, before what is stored is read.
struct Fault {
    std::vector<std::string> make;
    std::vector<std::string> undo;
};

void Execute(const tessor_parms_struct& parms, const std::vector<std::string>& statements)
{
    DBManager db(parms);
    for (const std::string& sql : statements)
        db.GetDatabase()->GetConnection()->Execute(sql);
}

// Every write of a receiver refused, as a full disk or a damaged database would.
Fault RefusedReceiverWrites()
{
    Fault fault;
    for (const char* event : {"insert", "update", "delete"})
        fault.make.push_back(std::string("create trigger refuse_") + event + " before " + event +
                             " on receiver begin select raise(abort, 'injected write failure'); end");
    return fault;
}

// Every read of observations refused, as a damaged database would: the column they are
// found by is gone.
const Fault UnreadableObservations{{"alter table fb rename column receiver_id to receiver_gone"},
                                   {"alter table fb rename column receiver_gone to receiver_id"}};

// The command given on a fresh window, with act (when given) right after it; the window
// and the database once everything has ended. fault: what the command meets in the
// database (not its preparation).
Outcome Give(const Command& command, const Meanwhile* action, bool stop = false, const Fault* fault = nullptr)
{
    ScopedRecordingMessageService boxes;
    ScriptedModalRunner runner;
    auto window = std::make_unique<TFBMain>();
    window->show();
    SessionCommands::Open(*window);
    if (command.prepare)
        command.prepare(*window, runner);
    EXPECT_TRUE(WaitIdle(*window));
    Outcome outcome;
    outcome.prepared = Stored(SessionCommands::parms_);
    if (fault)
        Execute(SessionCommands::parms_, fault->make);
    command.start(*window, runner);
    EXPECT_FALSE(window->session.IsIdle()) << "the work runs on the worker";
    const std::size_t boxesBefore = boxes.Texts().size();
    if (action) {
        action->act(*window);
        // A command the action gave was refused with a box; nothing else was asked.
        const std::vector<std::string> texts = boxes.Texts();
        for (std::size_t i = boxesBefore; i < texts.size(); ++i)
            EXPECT_NE(texts[i].find(" disabled while "), std::string::npos) << texts[i];
    }
    if (stop) {
        EXPECT_FALSE(window->close());
    }
    EXPECT_TRUE(WaitIdle(*window));
    QApplication::processEvents();
    EXPECT_EQ(window->computeThread, nullptr);
    const std::vector<RecordedMessage> shown = boxes.Messages();
    for (std::size_t i = boxesBefore; i < shown.size(); ++i)
        if (shown[i].kind == App::MessageKind::Error)
            outcome.errors.push_back(shown[i].text);
    outcome.list = ListKeys(*window);
    outcome.windowsShown = window->findChildren<TObsList*>().size() + window->findChildren<TLogView*>().size();
    window->modified = false;
    window.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (fault)
        Execute(SessionCommands::parms_, fault->undo);
    outcome.stored = Stored(SessionCommands::parms_);
    return outcome;
}

TEST_F(SessionCommands, WhatAPersonDoesMeanwhileIsRefusedAndTheCommandEndsAsAlone)
{
    const std::vector<StoredReceiver> before = Stored(parms_);
    for (const Command& command : Commands()) {
        SCOPED_TRACE(command.name);
        PutBack();
        const Outcome alone = Give(command, nullptr);
        const std::string name = command.name;
        if (name != "the index report" && name != "the RMD results list" && name != "the observation list's read") {
            EXPECT_NE(alone.stored, before) << "the command changes what is stored";
        }
        for (const Meanwhile& action : Actions) {
            SCOPED_TRACE(action.name);
            PutBack();
            const Outcome meanwhile = Give(command, &action);
            EXPECT_EQ(meanwhile.stored, alone.stored);
            EXPECT_EQ(meanwhile.list, alone.list);
        }
    }
}

// Each command named in notDone given against the fault: it tells so once, when its work
// has ended, naming what it did not do and the database's reason, and what is stored stays
// as it was. The outcomes by command.
std::map<std::string, Outcome> GiveAgainst(const Fault& fault, const std::map<std::string, std::string>& notDone,
                                           const std::string& reason)
{
    std::map<std::string, Outcome> outcomes;
    for (const Command& command : Commands()) {
        const auto said = notDone.find(command.name);
        if (said == notDone.end())
            continue;
        SCOPED_TRACE(command.name);
        SessionCommands::PutBack();
        const Outcome& outcome = outcomes[command.name] = Give(command, nullptr, false, &fault);
        EXPECT_EQ(outcome.errors.size(), 1u);
        for (const std::string& error : outcome.errors) {
            EXPECT_NE(error.find(said->second), std::string::npos) << error;
            EXPECT_NE(error.find(reason), std::string::npos) << error;
        }
        EXPECT_EQ(outcome.stored, outcome.prepared);
    }
    EXPECT_EQ(outcomes.size(), notDone.size());
    return outcomes;
}

// A command whose writes the database refuses tells so once, when its work has ended,
// naming what it did not do and why; what is stored stays as it was.
TEST_F(SessionCommands, AFailedWriteIsToldOnceNamingWhatWasNotDone)
{
    const std::map<std::string, std::string> notDone = {
        {"the time lapse analysis", "Counts not stored:"},
        {"the auto-index", "Counts not stored:"},
        {"Add Index", "Index not added; nothing was changed:"},
        {"Delete Index", "Indexes not merged; nothing was changed:"},
        {"Set Index", "Index not set; nothing was changed:"},
        {"Delete Transponder", "Transponders not deleted; nothing was changed:"},
        {"the analysis window's Apply", "Indexes not applied; nothing was changed:"},
        {"the RMD results window's Apply", "Indexes not applied; nothing was changed:"},
        {"the auto-index window's Apply", "Indexes not applied; nothing was changed:"},
    };
    GiveAgainst(RefusedReceiverWrites(), notDone, "injected write failure");
}

// A read the database refuses is told once, when the work has ended, naming what was not
// done and why; nothing read in part is shown as if it were the whole.
TEST_F(SessionCommands, AFailedReadIsToldOnceAndNothingPartIsShown)
{
    const std::map<std::string, std::string> notDone = {
        {"the index report", "Index report not made:"},
        {"the observation list's read", "Observations not listed:"},
    };
    for (const auto& [name, outcome] : GiveAgainst(UnreadableObservations, notDone, "no such column: receiver_id"))
        EXPECT_EQ(outcome.windowsShown, 0u) << name;
}

// A close during the work asks it to stop and closes the window once it has ended: each
// receiver is stored as it was or as the command alone leaves it, and a command of one
// transaction is done whole or not at all.
TEST_F(SessionCommands, AStopLeavesEachReceiverAsItWasOrAsTheCommandLeavesIt)
{
    for (const Command& command : Commands()) {
        SCOPED_TRACE(command.name);
        PutBack();
        const Outcome alone = Give(command, nullptr);
        PutBack();
        const Outcome stopped = Give(command, nullptr, true);
        const std::vector<StoredReceiver>& before = stopped.prepared;
        if (!command.analysis) {
            EXPECT_TRUE(stopped.stored == alone.stored || stopped.stored == before);
            continue;
        }
        ASSERT_EQ(stopped.stored.size(), before.size());
        for (std::size_t r = 0; r < before.size(); ++r)
            EXPECT_TRUE(stopped.stored[r] == before[r] || stopped.stored[r] == alone.stored[r]) << stopped.stored[r];
    }
}

// Escape in a movement window asks to stop its work and keeps the window; its close box
// stops the work unasked, and the work's end finds the window gone.
TEST_F(SessionCommands, EscapeInAMovementWindowAsksToStopItsWork)
{
    struct Case {
        const char* name;
        std::function<void(TTLA&)> act;
        bool windowStays;
        std::vector<std::string> boxes;
    };
    const Case cases[] = {
        {"Escape", [](TTLA& form) { QTest::keyClick(&form, Qt::Key_Escape); }, true, {MovementForms::StopQuestion}},
        {"the close box", [](TTLA& form) { form.close(); }, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PutBack();
        ScopedRecordingMessageService boxes;
        auto window = std::make_unique<TFBMain>();
        window->show();
        Open(*window);
        Select(*window, AllRows(*window));
        const std::size_t rows = window->receivers.size();
        window->Plots().RunTLAClick();
        QPointer<TTLA> form = window->findChild<TTLA*>();
        ASSERT_FALSE(form.isNull());
        ASSERT_FALSE(window->session.IsIdle());
        boxes.ScriptAnswers({App::IDYES});
        c.act(*form);
        EXPECT_EQ(boxes.Texts(), c.boxes);
        EXPECT_TRUE(window->session.StopRequested());
        ASSERT_TRUE(WaitIdle(*window));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(!form.isNull() && form->isVisible(), c.windowStays);
        EXPECT_EQ(window->receivers.size(), rows);
        window->modified = false;
    }
}

}  // namespace
