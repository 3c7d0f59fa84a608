// A project database another program is writing: Start waits for it up to the busy
// timeout, and when it stays busy says so, naming the program, and changes nothing.
#include "Surveygen.h"
#include "Surveyrun.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>

#include "database/Dbmanager.h"
#include "framework/db/Sqlitedb.h"
#include "support/Testutils.h"

namespace {

using namespace SurveyGen;
namespace fs = std::filesystem;

// Another process that holds the database's write lock for a while.
class WritingProcess {
public:
    WritingProcess(const std::string& path, int holdMilliseconds)
    {
        int ready[2];
        if (::pipe(ready) != 0)
            return;
        pid_ = ::fork();
        if (pid_ == 0) {
            sqlite3* db = nullptr;
            sqlite3_open(path.c_str(), &db);
            const int rc = sqlite3_exec(db, "begin immediate; update receiver set num = num;", nullptr, nullptr, nullptr);
            const char byte = rc == SQLITE_OK ? 1 : 0;
            (void)!::write(ready[1], &byte, 1);
            ::usleep(static_cast<useconds_t>(holdMilliseconds) * 1000);
            sqlite3_exec(db, "commit;", nullptr, nullptr, nullptr);
            sqlite3_close(db);
            ::_exit(0);
        }
        char byte = 0;
        locked_ = ::read(ready[0], &byte, 1) == 1 && byte == 1;
        ::close(ready[0]);
        ::close(ready[1]);
    }
    ~WritingProcess()
    {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    bool Locked() const { return locked_; }
    pid_t Pid() const { return pid_; }

private:
    pid_t pid_ = -1;
    bool locked_ = false;
};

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
    const std::string expected = "The project database is in use by another program (";
    EXPECT_NE(report.error.find(expected), std::string::npos) << report.error;
    EXPECT_NE(report.error.find("process " + std::to_string(other.Pid()) + ")"), std::string::npos) << report.error;
    EXPECT_NE(report.error.find(database), std::string::npos) << report.error;
    EXPECT_NE(report.error.find("It was waited for 2 s; nothing was changed."), std::string::npos) << report.error;
    EXPECT_EQ(TestSupport::ReadFile(database), before);
}

}  // namespace
