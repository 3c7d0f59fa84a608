// A run whose process is killed between two receivers: the database opens whole, every
// receiver of a committed group keeps its results, the group open at the kill is lost
// whole, and the next Start computes the rest.
#include "Surveygen.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "compute/Rundatabaseobserver.h"
#include "compute/Startrun.h"
#include "database/Dbmanager.h"
#include "import/Importcontext.h"
#include "import/Importtestsupport.h"
#include "model/Tessorprojectmanager.h"
#include "support/Recordingmessageservice.h"
#include "support/Testutils.h"

namespace {

using namespace SurveyGen;

// A compute run is started in a forked child whose observer sends itself SIGKILL right after the
// fourth receiver's results are written. The parent checks that the child died of that signal. It
// then opens the database through a fresh ProjectStart, where the integrity check must pass and
// the observation row count must be unchanged. Each receiver must be either Solved, with its solve
// flag cleared and used rows, or still flagged to solve. A second, unlimited run must write
// exactly the receivers still unsolved, and every one must then match the survey's truth to within
// 0.01.
constexpr int Receivers = 10;
// Serves both as the observer's kill count and as the number of receivers kept when each one
// commits alone.
constexpr int FinishedBeforeKill = 4;

// One Start as the main window makes it: the project's inputs imported (the changed ones
// only, once the database has them), then the run.
class ProjectStart {
public:
    ProjectStart(const std::filesystem::path& projectFile, const std::string& name)
    {
        double version = 0.0;
        // The loaded flag is kept so that Prepare can refuse a project file that failed to load.
        loaded_ = LoadProjectFile(projectFile.string(), version, parms_);
        parms_.Project_Name = name;
        parms_.Convergence = 1e-4f;
        // Copied after the name and convergence are set, so both parameter sets carry them.
        rmdParms_ = parms_;
        import_ = std::make_unique<ImportContext>(parms_, lists_, host_);
        import_->Pages.SFolder = parms_.Src_Folder;
        import_->Pages.SDstList = parms_.Src_Files;
        import_->Pages.RFolder = parms_.Rx_Folder;
        import_->Pages.RDstList = parms_.Rx_Files;
        import_->Pages.XFolder = parms_.Fb_Folder;
        for (std::size_t i = 0; i < parms_.Fb_Files.size(); ++i) {
            // The same stored index plus one goes to the import page and to the request's
            // data-format columns, so the two agree.
            import_->Pages.XDstList.push_back({parms_.Fb_Files[i], parms_.Fb_Indexes[i] + 1});
            request_.dataFormatColumn.push_back(parms_.Fb_Indexes[i] + 1);
        }
        // For example, Source_Matching 0 turns on time matching only, 1 turns on ID matching only,
        // and 2 turns on both.
        import_->Pages.SourceMatchingTime = parms_.Source_Matching != 1;
        import_->Pages.SourceMatchingID = parms_.Source_Matching != 0;
        import_->Pages.TransponderMatchingOption = parms_.Transponder_Matching;
        request_.outputFolder = parms_.Output_Folder;
        request_.import = import_.get();
    }

    bool Prepare()
    {
        // Short-circuits, so a project that failed to load is never prepared.
        return loaded_ && PrepareComputeRun(request_, state_).outcome == StartOutcome::Ready;
    }
    // Executes using the state_ that PrepareComputeRun filled, so Prepare must have returned true
    // first.
    void Run(RunDatabaseObserver& observer) { CreateComputeRun(state_, observer, StartSender::Start, "")->Execute(); }
    ComputeRunState& State() { return state_; }
    const tessor_parms_struct& Parms() const { return parms_; }

private:
    bool loaded_ = false;
    tessor_parms_struct parms_;
    tessor_parms_struct rmdParms_;
    ImportState lists_;
    ImportTest::FakeHost host_;
    std::unique_ptr<ImportContext> import_;
    StartRequest request_;
    ParameterSetLists parameterSets_;
    int currentRow_ = -1;
    std::vector<std::string> messages_;
    // Declared last because members are built in declaration order; every member this constructor
    // refers to already exists when state_ is built.
    ComputeRunState state_{parms_, rmdParms_, lists_.Sources, lists_.Transponders, parameterSets_, currentRow_,
                           messages_};
};

// Counts the receivers written; with a limit, the process is killed once that many are.
class CountingObserver : public RunDatabaseObserver {
public:
    CountingObserver(ComputeRunState& state, int killAfter, double groupSeconds = 0.0)
        : RunDatabaseObserver(state, groupSeconds), killAfter_(killAfter)
    {
    }
    bool WriteTransponderResults(int row, receiver_struct& receiver) override
    {
        const bool ok = RunDatabaseObserver::WriteTransponderResults(row, receiver);
        // The kill comes after the base write returns, so the fourth receiver has been handed
        // over. With a killAfter of -1 the count never matches and the process is not killed.
        if (++written == killAfter_)
            ::kill(::getpid(), SIGKILL);
        return ok;
    }
    int written = 0;

private:
    int killAfter_;
};

struct killed_run_case_struct {
    const char* name;
    double groupSeconds;  // 0: each receiver committed alone; long: one group open at the kill
    int kept;             // receivers whose results survive the kill
};

// Cases print by their names in test listings, not as bytes.
void PrintTo(const killed_run_case_struct& c, std::ostream* os) { *os << c.name; }

class KilledRun : public testing::TestWithParam<killed_run_case_struct> {};

INSTANTIATE_TEST_SUITE_P(Groups, KilledRun,
                         testing::Values(killed_run_case_struct{"EachReceiverAlone", 0.0, FinishedBeforeKill},
                                         killed_run_case_struct{"OneOpenGroup", 1e6, 0}),
                         [](const testing::TestParamInfo<killed_run_case_struct>& info) { return info.param.name; });

TEST_P(KilledRun, CommittedReceiversKeepTheirResultsAndTheNextStartComputesTheRest)
{
    const killed_run_case_struct& param = GetParam();
    TestSupport::TempDir dir;
    TestSupport::ScopedRecordingMessageService boxes;
    survey_spec_struct spec;
    spec.name = "Killed";
    spec.receiverLines = 1;
    spec.receiversPerLine = Receivers;
    spec.pattern = ShotPattern::Circles;
    spec.kinds = ObservationKinds::Mixed;
    spec.pingerDepth = 6.0;
    const Survey survey(spec);
    const written_survey_struct written = WriteSurveyProject(survey, dir.Path());

    std::int64_t rowsBefore = 0;
    {
        ProjectStart start(written.projectFile, spec.name);
        ASSERT_TRUE(start.Prepare());
        DBManager db(start.Parms());
        // Taken as the baseline before the kill. The scope closes the DBManager before the fork.
        rowsBefore = db.GetDatabase()->GetConnection()->ExecuteScalar("select count(*) from fb");
        ASSERT_GT(rowsBefore, 0);
    }

    // The run in a child process that is killed once the fourth receiver is written.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ProjectStart start(written.projectFile, spec.name);
        // Exit codes 2 (prepare failed) and 3 (run finished without being killed) tell the
        // failures apart in the parent's message. _exit skips destructors and test teardown in the
        // child.
        if (!start.Prepare())
            ::_exit(2);
        CountingObserver observer(start.State(), FinishedBeforeKill, param.groupSeconds);
        start.Run(observer);
        ::_exit(3);  // not killed
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "child ended with " << WEXITSTATUS(status);
    ASSERT_EQ(WTERMSIG(status), SIGKILL);

    // Built before the checks so that its parameters name the same database, but it is only
    // prepared at the second run.
    ProjectStart next(written.projectFile, spec.name);
    {
        DBManager db(next.Parms());
        DB::SQLite& connection = *db.GetDatabase()->GetConnection();
        auto check = connection.Query("pragma integrity_check");
        ASSERT_TRUE(check);
        EXPECT_EQ(check->GetText(0), "ok");
        EXPECT_EQ(connection.ExecuteScalar("select count(*) from fb"), rowsBefore);
        std::vector<receiver_struct> stored;
        ASSERT_TRUE(db.ReadReceivers(stored, false, false));
        ASSERT_EQ(stored.size(), static_cast<std::size_t>(Receivers));
        int finished = 0;
        for (const receiver_struct& r : stored) {
            // A receiver not solved at the kill must still be flagged to solve, or the next Start
            // would skip it.
            if (r.status != ReceiverStatus::Solved) {
                EXPECT_TRUE(r.compute.solve) << r.num;
                continue;
            }
            ++finished;
            EXPECT_FALSE(r.compute.solve) << r.num;
            // Its observation rows hold the run's results.
            EXPECT_GT(connection.ExecuteScalar("select count(*) from fb where receiver_id = ? and wasused <> 0", {r.id}),
                      0)
                << r.num;
        }
        // Per-receiver commits keep all four receivers written before the kill. A group held open
        // for 1e6 seconds is lost whole, keeping 0.
        EXPECT_EQ(finished, param.kept);
    }

    ASSERT_TRUE(next.Prepare());
    // A killAfter of -1 only counts writes.
    CountingObserver observer(next.State(), -1);
    next.Run(observer);
    // The rerun writes only the unsolved receivers: 10 − 4 = 6 in one case, and all 10 in the
    // other.
    EXPECT_EQ(observer.written, Receivers - param.kept);
    std::vector<receiver_struct> stored;
    ASSERT_TRUE(DBManager(next.Parms()).ReadReceivers(stored, false, false));
    // Compared by index, so the stored receivers must come back in the same order as the survey's
    // truth.
    ASSERT_EQ(stored.size(), survey.Truth().size());
    for (std::size_t i = 0; i < stored.size(); ++i) {
        SCOPED_TRACE(stored[i].num);
        EXPECT_EQ(stored[i].status, ReceiverStatus::Solved);
        EXPECT_NEAR(stored[i].compute.E, survey.Truth()[i].E, 0.01);
        EXPECT_NEAR(stored[i].compute.N, survey.Truth()[i].N, 0.01);
    }
}

}  // namespace
