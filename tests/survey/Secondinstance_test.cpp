// Two runs on one project database: the second refuses, naming the process that holds
// it, and changes nothing; after the first is killed the next run goes on and stores
// every row once. A work folder is one run's at a time, and each project of a folder has
// its own by default.
#include "Surveygen.h"
#include "runner/Runproject.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "database/Dbmanager.h"
#include "framework/app/Projectlock.h"
#include "support/Testutils.h"

namespace {

using namespace SurveyGen;
namespace fs = std::filesystem;

TEST(SecondInstance, RunnerRefusesWhileAnotherRunHoldsTheProjectAndGoesOnAfterItIsKilled)
{
    survey_spec_struct spec;
    spec.receiverLines = 2;
    spec.receiversPerLine = 3;
    spec.observationsPerReceiver = 30;
    spec.kinds = ObservationKinds::Mixed;
    TestSupport::TempDir dir;
    const written_survey_struct written = WriteSurveyProject(Survey(spec), dir.Path() / "project");
    run_options_struct options;
    options.workFolder = dir.Path() / "work";
    options.resume = true;

    // The first run stops within its import, holding the project.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        int events = 0;
        run_options_struct first = options;
        first.importEvent = [&] {
            if (++events == 2) {
                const char byte = 1;
                (void)!::write(ready[1], &byte, 1);
                for (;;)
                    ::pause();
            }
        };
        RunProject(written.projectFile, first);
        ::_exit(3);
    }
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ::close(ready[0]);
    ::close(ready[1]);

    const fs::path databaseFolder = options.workFolder / "Database";
    std::string before;
    for (const fs::directory_entry& e : fs::directory_iterator(databaseFolder))
        if (e.path().extension() == ".db")
            before = TestSupport::ReadFile(e.path().string());
    const run_report_struct refused = RunProject(written.projectFile, options);
    EXPECT_FALSE(refused.ok);
    EXPECT_NE(refused.error.find("The project is open in another instance ("), std::string::npos) << refused.error;
    EXPECT_NE(refused.error.find("process " + std::to_string(child) + ")"), std::string::npos) << refused.error;
    EXPECT_TRUE(refused.stages.empty());
    for (const fs::directory_entry& e : fs::directory_iterator(databaseFolder)) {
        if (e.path().extension() == ".db") {
            EXPECT_EQ(TestSupport::ReadFile(e.path().string()), before);
        }
    }

    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);

    const run_report_struct resumed = RunProject(written.projectFile, options);
    ASSERT_TRUE(resumed.ok) << resumed.error;
    run_options_struct fresh;
    fresh.workFolder = dir.Path() / "fresh";
    const run_report_struct uninterrupted = RunProject(written.projectFile, fresh);
    ASSERT_TRUE(uninterrupted.ok) << uninterrupted.error;
    EXPECT_EQ(resumed.observations, uninterrupted.observations);
    EXPECT_EQ(resumed.receivers, uninterrupted.receivers);
    EXPECT_EQ(resumed.spsFiles.size(), uninterrupted.spsFiles.size());
}

// A run refused by the lock of a run that holds the project changes none of its files:
// not its database and not its SPS output.
TEST(SecondInstance, ARefusedRunLeavesTheOtherRunsOutputAlone)
{
    survey_spec_struct spec;
    spec.receiverLines = 1;
    spec.receiversPerLine = 3;
    spec.observationsPerReceiver = 12;
    spec.kinds = ObservationKinds::Ranges;
    TestSupport::TempDir dir;
    const written_survey_struct written = WriteSurveyProject(Survey(spec), dir.Path() / "project");
    run_options_struct options;
    options.workFolder = dir.Path() / "work";
    const run_report_struct first = RunProject(written.projectFile, options);
    ASSERT_TRUE(first.ok) << first.error;
    ASSERT_FALSE(first.spsFiles.empty());
    const auto files = [&] {
        std::map<std::string, std::string> found;
        for (const fs::directory_entry& e : fs::recursive_directory_iterator(options.workFolder))
            if (e.is_regular_file() && e.path().extension() != ".lock")
                found[e.path().string()] = TestSupport::ReadFile(e.path().string());
        return found;
    };
    const std::map<std::string, std::string> before = files();

    // The other run holds the project's lock.
    App::ProjectLock other;
    ASSERT_TRUE(other.Acquire(DBManager::DatabasePath(first.parms)));
    const run_report_struct refused = RunProject(written.projectFile, options);
    EXPECT_FALSE(refused.ok);
    EXPECT_NE(refused.error.find("open in another instance"), std::string::npos) << refused.error;
    EXPECT_TRUE(refused.stages.empty());
    EXPECT_EQ(files(), before);
}

// A run refused because the project is open elsewhere makes nothing: not even the work
// folder its database would have gone into.
TEST(SecondInstance, ARunRefusedForItsProjectMakesNoWorkFolder)
{
    survey_spec_struct spec;
    spec.receiverLines = 1;
    spec.receiversPerLine = 2;
    spec.observationsPerReceiver = 6;
    spec.kinds = ObservationKinds::Ranges;
    TestSupport::TempDir dir;
    const written_survey_struct written = WriteSurveyProject(Survey(spec), dir.Path() / "project");
    App::ProjectLock window;
    ASSERT_TRUE(window.Acquire(written.projectFile.string()));
    run_options_struct options;
    options.workFolder = dir.Path() / "work";
    const run_report_struct refused = RunProject(written.projectFile, options);
    EXPECT_FALSE(refused.ok);
    EXPECT_NE(refused.error.find("The project is open in another instance ("), std::string::npos) << refused.error;
    EXPECT_FALSE(fs::exists(options.workFolder)) << "made " << (options.workFolder / "Database").string();
}

// A copy of the project in another folder run into the same work folder names the same
// database: a run on it while the first one works is refused, naming the holder.
TEST(SecondInstance, RunnerRefusesAProjectCopyWhoseDatabaseAnotherRunHolds)
{
    survey_spec_struct spec;
    spec.receiverLines = 1;
    spec.receiversPerLine = 2;
    spec.observationsPerReceiver = 20;
    TestSupport::TempDir dir;
    const written_survey_struct written = WriteSurveyProject(Survey(spec), dir.Path() / "project");
    const fs::path copy = dir.Path() / "copy" / written.projectFile.filename();
    fs::create_directories(copy.parent_path());
    fs::copy_file(written.projectFile, copy);
    run_options_struct options;
    options.workFolder = dir.Path() / "work";

    run_report_struct during;
    bool tried = false;
    run_options_struct first = options;
    first.importEvent = [&] {
        if (!std::exchange(tried, true))
            during = RunProject(copy, options);
    };
    const run_report_struct held = RunProject(written.projectFile, first);
    ASSERT_TRUE(tried);
    EXPECT_TRUE(held.ok) << held.error;
    EXPECT_FALSE(during.ok);
    EXPECT_NE(during.error.find("The project's database is open in another instance ("), std::string::npos)
        << during.error;
    EXPECT_NE(during.error.find("process " + std::to_string(::getpid()) + ")"), std::string::npos) << during.error;
    EXPECT_TRUE(during.stages.empty());

    // Afterwards the copy runs, into the same database.
    const run_report_struct after = RunProject(copy, options);
    ASSERT_TRUE(after.ok) << after.error;
    EXPECT_EQ(after.receivers, held.receivers);
}

}  // namespace

namespace {

using namespace SurveyGen;
namespace fs = std::filesystem;

// The receiver records of an SPS file, as written.
std::vector<std::string> ReceiverRecords(const std::string& path)
{
    std::vector<std::string> records;
    const std::string text = TestSupport::ReadFile(path);
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        if (text[at] == 'R')
            records.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return records;
}

written_survey_struct NamedSurvey(const char* name, int points, const fs::path& folder)
{
    survey_spec_struct spec;
    spec.name = name;
    spec.receiverLines = 1;
    spec.receiversPerLine = points;
    spec.observationsPerReceiver = 40;
    spec.kinds = ObservationKinds::Mixed;
    return WriteSurveyProject(Survey(spec), folder);
}

// Two projects of one Project folder, each run with the default work folder: each keeps its
// own database and SPS files, whatever the other wrote after it.
TEST(RunWorkFolder, TwoProjectsOfOneFolderKeepTheirOwnOutput)
{
    TestSupport::TempDir dir;
    const written_survey_struct survey = NamedSurvey("Survey", 4, dir.Path());
    const written_survey_struct other = NamedSurvey("Other", 3, dir.Path());
    ASSERT_EQ(survey.projectFile.parent_path(), other.projectFile.parent_path());

    const run_report_struct first = RunProject(survey.projectFile, run_options_struct());
    ASSERT_TRUE(first.ok) << first.error;
    ASSERT_EQ(first.spsFiles.size(), 1u);
    const std::vector<std::string> written = ReceiverRecords(first.spsFiles.front());
    ASSERT_EQ(written.size(), 4u);

    const run_report_struct second = RunProject(other.projectFile, run_options_struct());
    ASSERT_TRUE(second.ok) << second.error;
    ASSERT_EQ(second.spsFiles.size(), 1u);
    EXPECT_EQ(ReceiverRecords(second.spsFiles.front()).size(), 3u);
    EXPECT_NE(DBManager::DatabasePath(first.parms), DBManager::DatabasePath(second.parms));
    // The first project's file is where the run said, as it wrote it.
    ASSERT_TRUE(fs::exists(first.spsFiles.front()));
    EXPECT_EQ(ReceiverRecords(first.spsFiles.front()), written);
    EXPECT_EQ(first.spsFiles.front().find(survey.projectFile.parent_path().string() + "/Run/Survey/"), 0u)
        << first.spsFiles.front();
}

// A run of another project into a work folder that a run is using is refused, naming the
// folder and the run that holds it; the run that holds it ends as if alone.
TEST(RunWorkFolder, ARunIntoAWorkFolderInUseIsRefusedByName)
{
    TestSupport::TempDir dir;
    const written_survey_struct survey = NamedSurvey("Survey", 3, dir.Path());
    const written_survey_struct other = NamedSurvey("Other", 2, dir.Path());
    run_options_struct options;
    options.workFolder = dir.Path() / "work";

    run_report_struct during;
    bool tried = false;
    run_options_struct first = options;
    first.importEvent = [&] {
        if (!std::exchange(tried, true))
            during = RunProject(other.projectFile, options);
    };
    const run_report_struct held = RunProject(survey.projectFile, first);
    ASSERT_TRUE(tried);
    EXPECT_TRUE(held.ok) << held.error;
    EXPECT_FALSE(during.ok);
    EXPECT_NE(during.error.find("The work folder is in use by another run ("), std::string::npos) << during.error;
    EXPECT_NE(during.error.find("process " + std::to_string(::getpid()) + ")"), std::string::npos) << during.error;
    EXPECT_NE(during.error.find(options.workFolder.string()), std::string::npos) << during.error;
    EXPECT_TRUE(during.stages.empty());
    ASSERT_EQ(held.spsFiles.size(), 1u);
    EXPECT_EQ(ReceiverRecords(held.spsFiles.front()).size(), 3u);
    EXPECT_FALSE(fs::exists(options.workFolder / "Database" / "Other.db"));

    // Afterwards the folder is free for the other project.
    const run_report_struct after = RunProject(other.projectFile, options);
    EXPECT_TRUE(after.ok) << after.error;
}

}  // namespace
