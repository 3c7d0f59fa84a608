// A project database another program is writing: Start waits for it up to the busy
// timeout, and when it stays busy says so, naming the program, and changes nothing.
#include "Runbaseline.h"
#include "Surveygen.h"
#include "runner/Runproject.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "database/Dbmanager.h"
#include "framework/db/Busywait.h"
#include "framework/db/Sqlitedb.h"
#include "support/Testutils.h"
#include "support/Writingprocess.h"

namespace {

using namespace SurveyGen;
namespace fs = std::filesystem;

using TestSupport::WritingProcess;

class BusyDatabase : public ::testing::Test {
protected:
    BusyDatabase()
    {
        spec.receiverLines = 1;
        spec.receiversPerLine = 3;
        spec.observationsPerReceiver = 30;
        spec.kinds = ObservationKinds::Mixed;
        written = WriteSurveyProject(Survey(spec), dir.Path() / "project");
        options.workFolder = dir.Path() / "work";
        options.resume = true;
        const run_report_struct first = RunProject(written.projectFile, options);
        EXPECT_TRUE(first.ok) << first.error;
        database = DBManager::DatabasePath(first.parms);
        DB::BusyTimeoutMilliseconds = 2000;
    }
    ~BusyDatabase() override { DB::BusyTimeoutMilliseconds = 60000; }

    survey_spec_struct spec;
    TestSupport::TempDir dir;
    written_survey_struct written;
    run_options_struct options;
    std::string database;
};

TEST_F(BusyDatabase, StartWaitsForAWriteThatEndsWithinTheTimeout)
{
    const auto start = std::chrono::steady_clock::now();
    WritingProcess other(database, 800);
    ASSERT_TRUE(other.Locked());
    // An allowance no loaded machine runs out of before the other program's commit.
    DB::BusyTimeoutMilliseconds = 60000;
    const run_report_struct report = RunProject(written.projectFile, options);
    const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_TRUE(report.ok) << report.error;
    EXPECT_GE(waited, 0.8);
    EXPECT_EQ(report.spsFiles.size(), 1u);
}

TEST_F(BusyDatabase, StaysBusyNamesTheProgramAndChangesNothing)
{
    const std::string before = TestSupport::ReadFile(database);
    WritingProcess other(database, 30000);
    ASSERT_TRUE(other.Locked());
    const auto start = std::chrono::steady_clock::now();
    const run_report_struct report = RunProject(written.projectFile, options);
    const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_FALSE(report.ok);
    EXPECT_GE(waited, 2.0);
    // Opening, the import and Start's writes wait from one allowance: it is spent, and
    // what it counts is the run's whole wait.
    EXPECT_TRUE(DB::BusyWaitGaveUp());
    EXPECT_GE(DB::BusyWaitedMilliseconds(), 2000);
    const std::string expected = "The project database is in use by another program (";
    EXPECT_NE(report.error.find(expected), std::string::npos) << report.error;
    EXPECT_NE(report.error.find("process " + std::to_string(other.Pid()) + ")"), std::string::npos) << report.error;
    EXPECT_NE(report.error.find(database), std::string::npos) << report.error;
    // The time said is the time waited.
    const std::string said = "It was waited for ";
    const std::size_t at = report.error.find(said);
    ASSERT_NE(at, std::string::npos) << report.error;
    const double seconds = std::stod(report.error.substr(at + said.size()));
    EXPECT_GE(seconds, 2.0);
    // It claims no more than the time that passed.
    EXPECT_GE(waited + 0.05, seconds);
    EXPECT_EQ(report.error.find(said + DB::BusyWaitedText()), at) << report.error;
    EXPECT_NE(report.error.find(" s; nothing was changed."), std::string::npos) << report.error;
    EXPECT_EQ(TestSupport::ReadFile(database), before);
}

// Another program holds the whole database while the baseline measures: the baseline
// waits for it as any opener does, and when it stays held the baseline fails the run and
// no ratio is given.
TEST_F(BusyDatabase, TheBaselineWaitsForTheDatabaseAndFailsTheRunWhenItStaysHeld)
{
    struct Case {
        int holdMilliseconds;
        bool ok;
    };
    for (const Case& c : {Case{500, true}, Case{30000, false}}) {
        SCOPED_TRACE(c.holdMilliseconds);
        run_options_struct baseline = options;
        baseline.resume = false;
        baseline_report_struct measured;
        RunBaseline measure(measured);
        baseline.measure = &measure;
        std::unique_ptr<WritingProcess> other;
        baseline.stageEvent = [&](const std::string& stage) {
            if (stage != "baseline")
                return;
            other = std::make_unique<WritingProcess>(database, c.holdMilliseconds,
                                                     "pragma locking_mode = exclusive; begin exclusive;");
            ASSERT_TRUE(other->Locked());
        };
        const run_report_struct report = RunProject(written.projectFile, baseline);
        ASSERT_TRUE(other);
        std::string printed;
        for (const std::string& line : BaselineLines(report, measured, false))
            printed += line + "\n";
        EXPECT_EQ(report.ok, c.ok) << report.error;
        if (c.ok) {
            EXPECT_TRUE(measured.baselineError.empty()) << measured.baselineError;
            EXPECT_EQ(measured.baselineReceivers, report.receivers);
            EXPECT_GT(measured.plainRows, 0);
            EXPECT_NE(printed.find("ratio        adjustment stage / baseline = "), std::string::npos) << printed;
        } else {
            EXPECT_EQ(report.error.rfind("The baseline failed: ", 0), 0u) << report.error;
            EXPECT_NE(report.error.find("locked"), std::string::npos) << report.error;
            EXPECT_EQ(printed.find("ratio        "), std::string::npos) << printed;
            EXPECT_EQ(printed.rfind("baseline     failed, no ratio: ", 0), 0u) << printed;
            // The run itself stored its results and wrote its files.
            EXPECT_EQ(report.spsFiles.size(), 1u);
        }
    }
}

}  // namespace
