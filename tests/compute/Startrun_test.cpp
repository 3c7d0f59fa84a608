/*
 * Checks the start of a compute run. PrepareComputeRun takes a request and a state made of
 * references to the fixture's parameter sets, sources, receivers, set lists, current row and
 * message list. It either refuses with an outcome and message boxes, or stores, prepares and
 * clears for a run. It then checks the run object built per sender, and the database observer that
 * reads, flushes and completes a receiver's observations. Boxes are captured by a recording
 * message service, and databases live in a temporary folder.
 */
#include "compute/Startrun.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "compute/Rundatabaseobserver.h"
#include "database/Dbmanager.h"
#include "import/Importtestsupport.h"
#include "model/Tessorprojectmanager.h"
#include "support/Recordingmessageservice.h"
#include "support/Testutils.h"

namespace fs = std::filesystem;

namespace {

class StartRun : public ::testing::Test {
protected:
    // Parameters start from a reset with the database under the temporary folder. rmdParms is
    // copied here, so later changes to mainParms do not reach it. All three receivers solve, the
    // first source has water depth 33, and both format columns are set so the format check passes.
    StartRun()
    {
        ResetProjectParms(mainParms);
        mainParms.Project_Name = "start";
        mainParms.Db_Folder = (dir / "db").string();
        rmdParms = mainParms;
        receivers.resize(3);
        for (receiver_struct& r : receivers)
            r.compute.solve = true;
        sources.resize(2);
        sources[0].water_depth = 33.0;
        request.dataFormatColumn = {1, 1};
        request.outputFolder = (dir / "out").string();
    }

    StartPreparation Prepare() { return PrepareComputeRun(request, state); }

    TestSupport::TempDir dir;
    TestSupport::ScopedRecordingMessageService boxes;
    tessor_parms_struct mainParms;
    tessor_parms_struct rmdParms;
    std::vector<source_struct> sources;
    std::vector<receiver_struct> receivers;
    ParameterSetLists sets;
    int currentRow = -1;
    // The list starts with one old line so a test can tell whether a start cleared the run's
    // messages.
    std::vector<std::string> messages{"old"};
    // state holds references to the members above it and members are built in declaration order,
    // so it must stay declared after them.
    ComputeRunState state{mainParms, rmdParms, sources, receivers, sets, currentRow, messages};
    StartRequest request;
};

TEST_F(StartRun, ReadyRunStoresPreparesAndClears)
{
    // One used computation set shows that a ready start clears the used flags and appends the main
    // set's settings as a second set.
    sets.compSets.emplace_back();
    sets.compSets[0].used = true;
    request.sender = StartSender::Step;
    request.itemIndex = 2;
    const StartPreparation start = Prepare();
    EXPECT_EQ(start.outcome, StartOutcome::Ready);
    EXPECT_TRUE(boxes.Texts().empty());
    EXPECT_EQ(currentRow, 2);
    EXPECT_TRUE(receivers[2].compute.active);
    // Z is taken from the source's water depth, 33 here.
    EXPECT_EQ(sources[0].Z, 33.0);
    EXPECT_TRUE(messages.empty());
    EXPECT_FALSE(sets.compSets[0].used);
    EXPECT_EQ(sets.compSets.size(), 2u);  // the main set's settings registered
    EXPECT_EQ(mainParms.Comp_Parm_Set, 1);
    EXPECT_GT(sets.compSets[1].Critical_Value, 0.0f);
    EXPECT_TRUE(fs::is_directory(dir / "out"));
    EXPECT_TRUE(fs::exists(DBManager::DatabasePath(mainParms)));
    // Every connection of the steps is closed again: the log is copied in and gone.
    for (const char* suffix : {"-wal", "-shm"})
        EXPECT_FALSE(fs::exists(DBManager::DatabasePath(mainParms) + suffix)) << suffix;
}

TEST_F(StartRun, ADataFileWithoutFormatRefusesBeforeTheDatabaseIsTouched)
{
    // A zero in the second format column marks a data file with no format; the start refuses
    // before importing or creating the db folder, and the old message stays.
    request.dataFormatColumn = {1, 0};
    ImportState lists;
    ImportTest::FakeHost host;
    ImportContext import(mainParms, lists, host);
    request.import = &import;
    EXPECT_EQ(Prepare().outcome, StartOutcome::NoDataFormat);
    ASSERT_EQ(boxes.Messages().size(), 1u);
    EXPECT_EQ(boxes.Messages()[0].kind, App::MessageKind::Warning);
    EXPECT_EQ(boxes.Texts()[0], DataFileWithoutFormatMessage);
    EXPECT_TRUE(host.busyHistory.empty());  // no import
    EXPECT_FALSE(fs::exists(dir / "db"));
    EXPECT_EQ(messages.size(), 1u);
}

TEST_F(StartRun, FailedImportAndNoTranspondersEndTheStart)
{
    // An import without data files fails after its own message.
    ImportState lists;
    ImportTest::FakeHost host;
    ImportContext import(mainParms, lists, host);
    request.import = &import;
    EXPECT_EQ(Prepare().outcome, StartOutcome::InputsNotLoaded);
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"No data files selected"});
    // The host is made busy for the import and released after the import fails.
    EXPECT_EQ(host.busyHistory, (std::vector<bool>{true, false}));

    // An import of the caller's own, on the start's database.
    request.import = nullptr;
    // The caller's loader gets the start's database; returning !IsOpen gives false on an open
    // database, so the start reports the inputs as not loaded.
    request.loadInputs = [](DBManager& db) { return !db.IsOpen(); };
    EXPECT_EQ(Prepare().outcome, StartOutcome::InputsNotLoaded);

    // A new recording service scoped to this part collects the next message on its own, so the
    // count of 1 covers only the empty-receivers case.
    TestSupport::ScopedRecordingMessageService empty;
    request.loadInputs = nullptr;
    receivers.clear();
    EXPECT_EQ(Prepare().outcome, StartOutcome::NoTransponders);
    ASSERT_EQ(empty.Messages().size(), 1u);
    EXPECT_EQ(empty.Messages()[0].kind, App::MessageKind::Error);
    EXPECT_EQ(empty.Texts()[0], "No transponders");
}

TEST_F(StartRun, ARefusedCheckShowsItsBoxesAndNamesItsPanel)
{
    // Max_Iterations 0 is refused with a box naming the field, the failure points at the
    // Adjustment panel, and the old messages are left as they were.
    mainParms.Max_Iterations = 0;
    mainParms.Default_Fb_Sd = 0.0f;
    receivers[1].fbs.resize(1);
    receivers[1].fbs[0].type = 'T';
    const StartPreparation start = Prepare();
    EXPECT_EQ(start.outcome, StartOutcome::ParametersRefused);
    EXPECT_TRUE(start.hasPicks);
    EXPECT_EQ(boxes.Texts(),
              std::vector<std::string>{"Maximum iterations is 0\n\nEnter a whole number from 1 to 999 in Max iterations."});
    ASSERT_EQ(start.failures.size(), 1u);
    EXPECT_EQ(start.failures[0].panel, ParameterPanel::Adjustment);
    EXPECT_EQ(messages.size(), 1u);  // nothing of a run was cleared

    // With RMD on, the checks read the RMD set, which also needs windows of observations.
    TestSupport::ScopedRecordingMessageService rmdBoxes;
    request.rmdEnabled = true;
    mainParms.Default_Fb_Sd = 10.0f;
    // mainParms still has Max_Iterations 0, yet only the window-length box appears, because
    // rmdParms was copied before that change.
    rmdParms.Rmd_Parms.RMD_Win_Len = 0;
    rmdParms.Rmd_Parms.RMD_Win_Inc = 1;
    const StartPreparation rmd = Prepare();
    EXPECT_EQ(rmd.outcome, StartOutcome::ParametersRefused);
    EXPECT_EQ(rmdBoxes.Texts(), std::vector<std::string>{"RMD window length is less than 1"});
    EXPECT_EQ(rmd.failures[0].panel, ParameterPanel::Rmd);
}

TEST_F(StartRun, RunsBySenderAndTheObserversDatabaseCalls)
{
    RunDatabaseObserver observer(state);
    auto step = CreateComputeRun(state, observer, StartSender::Step, "");
    EXPECT_TRUE(step->StepMode());
    // The Step sender makes a stepping run with the plain run control, while RmdForward runs
    // without stepping and advances to the next window.
    EXPECT_EQ(step->RunControlMode(), RunControlRun);

    auto forward = CreateComputeRun(state, observer, StartSender::RmdForward, "");
    EXPECT_FALSE(forward->StepMode());
    EXPECT_EQ(forward->RunControlMode(), RunControlNextWindow);

    // A receiver without stored observations is not read.
    receiver_struct copy = receivers[0];
    EXPECT_FALSE(observer.ReadTransponderObservations(0, copy));
    EXPECT_TRUE(copy.fbs.empty());

    receivers[0].rmd.status = RmdStatus::Fail;
    // Only receiver 0 has failed, so the two calls show exactly one box.
    observer.CheckRmdStatus(0);
    observer.CheckRmdStatus(1);
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{RmdFailedMessage});
}

// The run's read takes only the columns the adjustment uses; the completion of the last
// receiver read fills in the rest and keeps its results.
TEST_F(StartRun, TheLastReceiverReadIsWholeOnceCompleted)
{
    {
        // The inner scope closes this database connection before the observer opens the same
        // database.
        DBManager db(mainParms);
        std::vector<file_attributes_struct> files(1);
        files[0].path = "/in/obs.txt";
        files[0].type = DataFileType;
        ASSERT_TRUE(db.WriteFileAttributes(files));
        receiver_struct& r = receivers[1];
        r.file_id = files[0].id;
        r.linenum = 10;
        r.num = 5;
        for (int i = 0; i < 2; ++i) {
            FB_struct& fb = r.fbs.emplace_back();
            fb.file_id = files[0].id;
            fb.day = 200 + i;
            fb.type = 'T';
            fb.aux1 = 7.5;
            fb.format_idx = 2;
            SetReceiverLineText(fb, 10);
        }
        ASSERT_TRUE(db.WriteReceiverFull(r)) << (db.Errors.empty() ? "" : db.Errors.front());
        // The in-memory observations are cleared so everything the observer returns comes from the
        // database.
        r.fbs.clear();
    }
    RunDatabaseObserver observer(state);
    receiver_struct& read = receivers[1];
    ASSERT_TRUE(observer.ReadTransponderObservations(1, read));
    ASSERT_EQ(read.fbs.size(), 2u);
    // The run's read leaves aux1 at 0 because it is not among the adjustment's columns.
    EXPECT_EQ(read.fbs[0].aux1, 0.0);
    read.fbs[0].resid = 0.25;
    observer.FlushResults();
    // After the residual is flushed, CompleteObservations fills aux1, format_idx, line name and
    // file id from the stored rows. The residual of 0.25 survives, and the filled receiver is what
    // remains after RunEnded.
    ASSERT_TRUE(observer.CompleteObservations(read));
    observer.RunEnded();
    ASSERT_EQ(receivers[1].fbs.size(), 2u);
    for (const FB_struct& fb : receivers[1].fbs) {
        EXPECT_EQ(fb.aux1, 7.5);
        EXPECT_EQ(fb.format_idx, 2);
        EXPECT_FALSE(fb.r_line_name.str().empty());
        EXPECT_GT(fb.file_id, 0);
    }
    EXPECT_EQ(receivers[1].fbs[0].resid, 0.25);
}

}  // namespace
