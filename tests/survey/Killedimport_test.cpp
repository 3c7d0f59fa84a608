// An import whose process is killed part way: the next opening and Start read every file
// whose rows were not all committed, and the SPS files equal those of a run that was
// never interrupted. Also when a data file changed since the last import. With the
// import's own commits, one per file here, and with commits of a few observations, so
// that kills land between the steps of one file, the removal of its earlier rows included.
#include "Surveygen.h"
#include "runner/Runproject.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "database/Dbmanager.h"
#include "support/Testutils.h"

namespace {

using namespace SurveyGen;
namespace fs = std::filesystem;

std::map<std::string, std::string> SpsFiles(const fs::path& work)
{
    std::map<std::string, std::string> files;
    for (const fs::directory_entry& e : fs::directory_iterator(work / "Output")) {
        if (e.path().extension() != ".R01")
            continue;
        std::ifstream in(e.path(), std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        files[e.path().filename().string()] = text.str();
    }
    return files;
}

// A resumed run in a child process that is killed at the given import event; false when
// the child was not killed (it got past the import).
bool KilledResume(const fs::path& project, const fs::path& work, int killAt, std::size_t batch)
{
    const pid_t child = ::fork();
    if (child == 0) {
        int events = 0;
        run_options_struct options;
        options.workFolder = work;
        options.resume = true;
        options.observationBatch = batch;
        options.importEvent = [&] {
            if (++events == killAt)
                ::kill(::getpid(), SIGKILL);
        };
        RunProject(project, options);
        ::_exit(3);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child)
        return false;
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

run_report_struct Resume(const fs::path& project, const fs::path& work, std::size_t batch, int* events = nullptr)
{
    run_options_struct options;
    options.workFolder = work;
    options.resume = true;
    options.observationBatch = batch;
    if (events)
        options.importEvent = [events] { ++*events; };
    return RunProject(project, options);
}

// Every stored observation as receiver, time, type and value, in that order.
std::vector<std::string> StoredObservations(const tessor_parms_struct& parms)
{
    std::vector<std::string> rows;
    DBManager db(parms);
    auto q = db.GetDatabase()->GetConnection()->Query(
        "select r.linenum, r.num, f.day, f.time, f.type, f.observed from fb f join receiver r on r.id = f.receiver_id "
        "order by 1, 2, 3, 4, 5, 6");
    if (q) {
        do {
            rows.push_back(q->GetText(0) + " " + q->GetText(1) + " " + q->GetText(2) + " " + q->GetText(3) + " " +
                           q->GetText(4) + " " + q->GetText(5));
        } while (q->Next());
    }
    return rows;
}

void ExpectIntegrity(const run_report_struct& report)
{
    DBManager db(report.parms);
    ASSERT_TRUE(db.IsOpen());
    auto check = db.GetDatabase()->GetConnection()->Query("pragma integrity_check");
    ASSERT_TRUE(check);
    EXPECT_EQ(check->GetText(0), "ok");
}

// Swaps the point numbers of the first two receivers in a data file: their observations
// change places, so their positions do.
void SwapFirstTwoReceivers(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    in.close();
    std::string data = text.str();
    const std::string a = ",2001,";
    const std::string b = ",2002,";
    std::string out;
    for (std::size_t at = 0; at < data.size();) {
        if (data.compare(at, a.size(), a) == 0) {
            out += b;
            at += a.size();
        } else if (data.compare(at, b.size(), b) == 0) {
            out += a;
            at += b.size();
        } else {
            out += data[at++];
        }
    }
    const auto time = fs::last_write_time(file);
    std::ofstream(file, std::ios::binary | std::ios::trunc) << out;
    fs::last_write_time(file, time + std::chrono::seconds(10));
}

// The observations per commit: the import's own, or a few.
class KilledImport : public ::testing::TestWithParam<std::size_t> {
protected:
    KilledImport()
    {
        spec.name = "Killed";
        spec.receiverLines = 4;
        spec.receiversPerLine = 3;
        spec.observationsPerReceiver = 40;
        spec.kinds = ObservationKinds::Mixed;
    }

    survey_spec_struct spec;
    TestSupport::TempDir dir;
};

TEST_P(KilledImport, EveryFileNotCommittedIsReadAgainAndTheOutputEqualsAnUninterruptedRun)
{
    const written_survey_struct written = WriteSurveyProject(Survey(spec), dir.Path() / "project");
    int events = 0;
    const run_report_struct reference = Resume(written.projectFile, dir.Path() / "reference", GetParam(), &events);
    ASSERT_TRUE(reference.ok) << reference.error;
    ASSERT_EQ(reference.solved, 12);
    const auto expected = SpsFiles(dir.Path() / "reference");
    ASSERT_EQ(expected.size(), 4u);
    ASSERT_GT(events, 8);

    // Kill points spread over the whole import, the first and the last included.
    int killed = 0;
    for (int i = 0; i <= 8; ++i) {
        const int killAt = std::max(1, events * i / 8);
        SCOPED_TRACE("killed at import event " + std::to_string(killAt) + " of " + std::to_string(events));
        const fs::path work = dir.Path() / ("kill" + std::to_string(i));
        if (KilledResume(written.projectFile, work, killAt, GetParam()))
            ++killed;
        const run_report_struct next = Resume(written.projectFile, work, GetParam());
        ASSERT_TRUE(next.ok) << next.error;
        ExpectIntegrity(next);
        EXPECT_EQ(next.solved, 12);
        EXPECT_EQ(SpsFiles(work), expected);
    }
    EXPECT_EQ(killed, 9);
}

TEST_P(KilledImport, ADataFileChangedAndKilledDuringItsImportIsReadAgain)
{
    // A finished project; then a data file changes: two receivers swap their observations.
    const written_survey_struct written = WriteSurveyProject(Survey(spec), dir.Path() / "project");
    const run_report_struct first = Resume(written.projectFile, dir.Path() / "work", GetParam());
    ASSERT_TRUE(first.ok) << first.error;
    const auto before = StoredObservations(first.parms);
    fs::copy(dir.Path() / "work", dir.Path() / "reference", fs::copy_options::recursive);
    const fs::path changed = fs::path(written.projectFile).parent_path().parent_path() / "Data" / "Killed_1001.txt";
    ASSERT_TRUE(fs::exists(changed));
    SwapFirstTwoReceivers(changed);

    int events = 0;
    const run_report_struct reference = Resume(written.projectFile, dir.Path() / "reference", GetParam(), &events);
    ASSERT_TRUE(reference.ok) << reference.error;
    const auto expected = SpsFiles(dir.Path() / "reference");
    const auto observations = StoredObservations(reference.parms);
    ASSERT_NE(observations, before);

    for (int i = 1; i <= 3; ++i) {
        const int killAt = std::max(1, events * i / 4);
        SCOPED_TRACE("killed at import event " + std::to_string(killAt) + " of " + std::to_string(events));
        const fs::path work = dir.Path() / ("kill" + std::to_string(i));
        fs::copy(dir.Path() / "work", work, fs::copy_options::recursive);
        EXPECT_TRUE(KilledResume(written.projectFile, work, killAt, GetParam()));
        const run_report_struct next = Resume(written.projectFile, work, GetParam());
        ASSERT_TRUE(next.ok) << next.error;
        ExpectIntegrity(next);
        EXPECT_EQ(StoredObservations(next.parms), observations);
        EXPECT_EQ(SpsFiles(work), expected);
    }
}

INSTANTIATE_TEST_SUITE_P(Commits, KilledImport, ::testing::Values(std::size_t{0}, std::size_t{16}),
                         [](const auto& info) { return info.param == 0 ? std::string("PerFile") : "Of16"; });

}  // namespace
