// Generated projects run from their project file without windows: import, adjustment with
// its database reads and writes, and SPS output; the stored positions and the SPS files
// against the truth, and a receiver that moved found by movement detection.
#include "Surveygen.h"
#include "runner/Runproject.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "compute/Indexmanager.h"
#include "database/Dbmanager.h"
#include "framework/utils/Stringutils.h"
#include "import/Spsfiles.h"
#include "model/Recordsearch.h"
#include "output/Spsoutput.h"
#include "model/Spsutils.h"
#include "model/Tessorprojectmanager.h"
#include "support/Testutils.h"
#include "Surveyfiles.h"

namespace {

using namespace SurveyGen;
using TestSupport::TempDir;
namespace fs = std::filesystem;

const truth_receiver_struct* TruthOf(const Survey& survey, double line, double point)
{
    for (const truth_receiver_struct& t : survey.Truth())
        if (t.line == line && t.point == point)
            return &t;
    return nullptr;
}

// A generated project written into a folder of its own, run from there.
struct SurveyProject {
    explicit SurveyProject(const survey_spec_struct& spec) : survey(spec), written(WriteSurveyProject(survey, dir.Path()))
    {
    }

    run_report_struct Run(run_options_struct options, const char* work = "run") const
    {
        options.workFolder = dir / work;
        return RunProject(written.projectFile, options);
    }

    const Survey survey;
    const TempDir dir;
    const written_survey_struct written;
};

// The receivers a run stored: one a receiver of the survey, or extra more.
std::vector<receiver_struct> StoredReceivers(const run_report_struct& report, const Survey& survey, int extra = 0)
{
    std::vector<receiver_struct> stored;
    EXPECT_TRUE(ReadRunReceivers(report.parms, stored));
    EXPECT_EQ(static_cast<int>(stored.size()), survey.ReceiverCount() + extra);
    return stored;
}

// The SPS receiver records of a run's files, read back, each with its file.
std::vector<std::pair<std::string, receiver_struct>> SpsRecordsBack(const run_report_struct& report)
{
    std::vector<std::pair<std::string, receiver_struct>> records;
    for (const std::string& file : report.spsFiles) {
        std::vector<receiver_struct> back;
        EXPECT_TRUE(ReadSpsReceiverFile(file, back, SpsRevision2, 2, 10, 0)) << file;
        for (receiver_struct& r : back)
            records.emplace_back(file, std::move(r));
    }
    return records;
}

TEST(SurveyRun, NoiseFreeProjectIsRecoveredAndWrittenAtTheSpsResolution)
{
    survey_spec_struct spec;
    spec.receiverLines = 2;
    spec.receiversPerLine = 5;
    spec.observationsPerReceiver = 40;
    spec.kinds = ObservationKinds::Mixed;
    const SurveyProject project(spec);
    const Survey& survey = project.survey;

    for (const bool centimetres : {false, true}) {
        SCOPED_TRACE(centimetres ? "centimetres" : "metres");
        run_options_struct options;
        options.centimetres = centimetres;
        const run_report_struct report = project.Run(options, centimetres ? "run-cm" : "run-m");
        ASSERT_TRUE(report.ok) << report.error;
        EXPECT_EQ(report.receivers, survey.ReceiverCount());
        EXPECT_EQ(report.solved, survey.ReceiverCount());
        // The import gives every receiver its two position observations besides.
        EXPECT_EQ(report.observations, project.written.observations + 2 * survey.ReceiverCount());
        EXPECT_TRUE(report.messages.empty()) << report.messages.front();
        ASSERT_EQ(report.stages.size(), 3u);

        // The project file keeps the convergence limit with three decimals only.
        EXPECT_FLOAT_EQ(report.parms.Convergence, 0.001f);
        for (const receiver_struct& r : StoredReceivers(report, survey)) {
            SCOPED_TRACE(r.num);
            const truth_receiver_struct* t = TruthOf(survey, r.linenum, r.num);
            ASSERT_NE(t, nullptr);
            EXPECT_EQ(r.status, ReceiverStatus::Solved);
            EXPECT_NEAR(r.compute.E, t->E, 0.01);
            EXPECT_NEAR(r.compute.N, t->N, 0.01);
            EXPECT_NEAR(r.compute.Z, t->depth, 0.01);
        }

        ASSERT_EQ(static_cast<int>(report.spsFiles.size()), spec.receiverLines);
        const double resolution = centimetres ? 0.005 : 0.05;
        const auto records = SpsRecordsBack(report);
        for (const auto& [file, r] : records) {
            SCOPED_TRACE(file + " " + std::to_string(r.num));
            const truth_receiver_struct* t = TruthOf(survey, r.linenum, r.num);
            ASSERT_NE(t, nullptr);
            EXPECT_NEAR(r.compute.E0, t->E, 0.01 + resolution + 1e-9);
            EXPECT_NEAR(r.compute.N0, t->N, 0.01 + resolution + 1e-9);
        }
        EXPECT_EQ(static_cast<int>(records.size()), survey.ReceiverCount());
    }
}

// Each step of a run opens a connection of its own; at the run's end the database file
// holds every result by itself, with no log beside it, fresh or resumed.
TEST(SurveyRun, TheDatabaseFileHoldsTheResultsWholeWithNoLogLeftBeside)
{
    survey_spec_struct spec;
    spec.receiverLines = 2;
    spec.receiversPerLine = 3;
    spec.observationsPerReceiver = 30;
    const SurveyProject project(spec);
    run_options_struct options;
    for (const bool resume : {false, true}) {
        SCOPED_TRACE(resume ? "resumed" : "fresh");
        options.resume = resume;
        const run_report_struct report = project.Run(options);
        ASSERT_TRUE(report.ok) << report.error;
        const fs::path database = DBManager::DatabasePath(report.parms);
        std::vector<std::string> files;
        for (const fs::directory_entry& entry : fs::directory_iterator(database.parent_path()))
            files.push_back(entry.path().filename().string());
        EXPECT_EQ(files, std::vector<std::string>{database.filename().string()});
        // The file alone, copied elsewhere, holds the solved receivers.
        tessor_parms_struct copy = report.parms;
        copy.Db_Folder = (project.dir / "copy").string();
        fs::create_directories(copy.Db_Folder);
        fs::copy_file(database, DBManager::DatabasePath(copy));
        run_report_struct ofTheCopy = report;
        ofTheCopy.parms = copy;
        for (const receiver_struct& r : StoredReceivers(ofTheCopy, project.survey))
            EXPECT_EQ(r.status, ReceiverStatus::Solved) << r.num;
        fs::remove_all(copy.Db_Folder);
    }
}

// The runner's last line says what its exit status means: 0 is every step worked, with the
// receivers that failed the adjustment's tests counted, not hidden behind it.
TEST(SurveyRun, TheLastLineSaysWhatTheExitStatusMeans)
{
    survey_spec_struct spec;
    spec.receiverLines = 1;
    spec.receiversPerLine = 3;
    spec.observationsPerReceiver = 20;
    const SurveyProject project(spec);
    const run_report_struct run = project.Run({});
    ASSERT_TRUE(run.ok) << run.error;
    EXPECT_EQ(RunEndLine(run), "exit 0: every step worked; 3 receivers, all solved");

    struct end_case_struct {
        const char* name;
        bool ok;
        std::int32_t receivers, solved, failed, notComputed;
        const char* line;
    };
    const end_case_struct cases[] = {
        {"every receiver failed", true, 200, 0, 200, 0,
         "exit 0: every step worked; 200 receivers of 200 failed the adjustment's tests"},
        {"one failed", true, 3, 2, 1, 0, "exit 0: every step worked; 1 receiver of 3 failed the adjustment's tests"},
        {"some not adjusted", true, 4, 1, 2, 1,
         "exit 0: every step worked; 2 receivers of 4 failed the adjustment's tests, 1 receiver not adjusted"},
        {"a step failed", false, 200, 0, 200, 0, "exit 1: a step did not work: The SPS output failed"},
    };
    for (const end_case_struct& c : cases) {
        SCOPED_TRACE(c.name);
        run_report_struct report = run;
        report.ok = c.ok;
        report.error = c.ok ? "" : "The SPS output failed";
        report.receivers = c.receivers;
        report.solved = c.solved;
        report.failed = c.failed;
        report.notComputed = c.notComputed;
        EXPECT_EQ(RunEndLine(report), c.line);
    }
}

// A receiver that moved 8 m half-way, split at its move and run again under each
// interpolation choice: the SPS file holds both indexes, each at the position stored for
// it, the report counts what the file holds, and the run names nothing as left out.
TEST(SurveyRun, ASplitReceiverIsWrittenWithEachIndexAtItsOwnPosition)
{
    survey_spec_struct spec;
    spec.receiverLines = 2;
    spec.receiversPerLine = 5;
    spec.observationsPerReceiver = 60;
    spec.movingReceiver = 3;  // 1001/2004
    spec.moveDistance = 8.0;
    const SurveyProject project(spec);
    const Survey& survey = project.survey;
    const truth_receiver_struct* moved = TruthOf(survey, 1001, 2004);
    ASSERT_NE(moved, nullptr);
    ASSERT_TRUE(moved->moved);
    run_options_struct options;
    const run_report_struct first = project.Run(options);
    ASSERT_TRUE(first.ok) << first.error;
    {
        // Split where the picks of the moved position begin.
        DBManager db(first.parms);
        std::vector<receiver_struct> receivers;
        ASSERT_TRUE(db.ReadReceivers(receivers, false, false));
        SortReceivers(receivers);
        const auto at = std::find_if(receivers.begin(), receivers.end(),
                                     [](const receiver_struct& r) { return r.linenum == 1001 && r.num == 2004; });
        ASSERT_NE(at, receivers.end());
        const auto row = static_cast<std::int32_t>(at - receivers.begin());
        ASSERT_TRUE(ReadReceiverObservations(*at, db));
        std::int32_t pivot = 0;
        for (int picks = 0; pivot < static_cast<std::int32_t>(at->fbs.size()); ++pivot) {
            const FB_struct& fb = at->fbs[static_cast<std::size_t>(pivot)];
            if (fb.type == 'E' || fb.type == 'N')
                continue;
            if (picks++ == moved->moveObservation)
                break;
        }
        ASSERT_TRUE(SplitReceiverIndex(receivers, row, pivot, db));
    }
    options.resume = true;
    // Under each interpolation choice (linear, so that a station interpolated from its own
    // deployment lies at it): a bracket holding the other index of the point would put both
    // indexes at one position.
    for (const int choice : {SpsInterpolateUnsolved, SpsInterpolateAll, SpsInterpolateNone}) {
        SCOPED_TRACE("interpolation " + std::to_string(choice));
        SurveyFiles::EditProject(project.written.projectFile, [&](tessor_parms_struct& parms) {
            parms.Interpolation = choice;
            parms.Interp_Model = 2;
        });
        const run_report_struct report = project.Run(options);
        EXPECT_TRUE(report.ok) << report.error;
        for (const std::string& m : report.messages)
            EXPECT_EQ(m.find("no preplot receiver"), std::string::npos) << m;

        const std::vector<receiver_struct> stored = StoredReceivers(report, survey, 1);
        const auto storedOf = [&](double line, double point, std::int32_t index) -> const receiver_struct* {
            for (const receiver_struct& r : stored)
                if (r.linenum == line && r.num == point && r.sps_index == index)
                    return &r;
            return nullptr;
        };
        const receiver_struct* before = storedOf(1001, 2004, 1);
        const receiver_struct* after = storedOf(1001, 2004, 2);
        ASSERT_TRUE(before && after);
        ASSERT_EQ(before->status, ReceiverStatus::Solved);
        ASSERT_EQ(after->status, ReceiverStatus::Solved);
        // The two deployments lie apart: a record with the other's position would show.
        EXPECT_GT(std::hypot(after->compute.E - before->compute.E, after->compute.N - before->compute.N), 6.0);

        ASSERT_EQ(report.spsFiles.size(), 2u);
        const auto records = SpsRecordsBack(report);
        for (const auto& [file, r] : records) {
            SCOPED_TRACE(file + " " + std::to_string(r.num) + " index " + std::to_string(r.sps_index));
            const receiver_struct* s = storedOf(r.linenum, r.num, r.sps_index);
            ASSERT_NE(s, nullptr);
            EXPECT_NEAR(r.compute.E0, s->compute.E, 0.051);
            EXPECT_NEAR(r.compute.N0, s->compute.N, 0.051);
        }
        for (const std::string& file : report.spsFiles) {
            std::vector<receiver_struct> back;
            for (const auto& [inFile, r] : records)
                if (inFile == file)
                    back.push_back(r);
            // The report counts the file's records.
            fs::path reportPath;
            for (int n = 0; fs::exists(fs::path(file).parent_path() / Utils::FormatText("OutputReport.%02d.txt", n)); ++n)
                reportPath = fs::path(file).parent_path() / Utils::FormatText("OutputReport.%02d.txt", n);
            ASSERT_FALSE(reportPath.empty());
            const std::string reportText = TestSupport::ReadFile(reportPath);
            const std::string line = SpsNumberText(back.empty() ? 0.0 : back.front().linenum);
            EXPECT_NE(reportText.find("Line: " + line + "\r\nNumber of receivers output: " + std::to_string(back.size()) +
                                      "\r\n"),
                      std::string::npos)
                << reportText;
            EXPECT_EQ(reportText.find("no preplot receiver"), std::string::npos) << reportText;
        }
        EXPECT_EQ(static_cast<int>(records.size()), survey.ReceiverCount() + 1);
    }
}

}  // namespace

namespace {

// The generated sample as the quick start makes it: its windows find their own places on
// the screen it is opened on, the time lapse analysis lists only pauses, and its movement
// windows leave room for the degrees of freedom the rejection asks for.
TEST(SurveyRun, TheSampleStoresNoWindowPlacesAndMovementSettingsThatFit)
{
    survey_spec_struct spec;
    const Survey survey(spec);
    TempDir dir;
    const written_survey_struct written = WriteSurveyProject(survey, dir.Path());
    for (const std::filesystem::path& file : {written.projectFile, written.rmdFile}) {
        SCOPED_TRACE(file.string());
        tessor_parms_struct parms;
        double version = 0.0;
        ASSERT_TRUE(LoadProjectFile(file.string(), version, parms));
        for (const win_parms_struct* place :
             {&parms.Wp, &parms.Network_Wp, &parms.Pick_Wp, &parms.Tla_Wp, &parms.Tla_Rmd_Wp, &parms.Rmd_Wp})
            EXPECT_TRUE(place->Width == 0 && place->Height == 0) << place->Width << "x" << place->Height;
        EXPECT_EQ(parms.Panel_Width, (std::array<std::int32_t, 3>{}));
        EXPECT_EQ(parms.TLA_Delta_Min, 0.0);
        EXPECT_EQ(parms.TLA_Delta_Hour, 1.0);
        // E and N are a pick receiver's unknowns; a window is at most a quarter of them.
        EXPECT_GT(parms.Rmd_Parms.RMD_Win_Len, parms.Min_DoF + 2);
        EXPECT_LE(parms.Rmd_Parms.RMD_Win_Len, (spec.observationsPerReceiver - 2) / 4);
    }
}

// A receiver moved half-way, run with movement detection: the movement is found, once, near
// where it moved, and the receivers that stayed put are flagged with none.
struct MovementCase {
    const char* name;
    std::function<void(survey_spec_struct&)> survey;
    // What the RMD parameter file is given; none: the sample's settings as written.
    std::function<void(tessor_parms_struct&)> settings;
    int pivotWithin;       // observations between the pivot and the move; 0: two windows
    double largestDrNear;  // the largest dR lies this near the move's size; 0: not checked
    // Every receiver that stayed put solves all its windows; else three receivers in four
    // end Ok (the moved one too).
    bool everyStayedPutOk;
};

void PrintTo(const MovementCase& c, std::ostream* os) { *os << c.name; }

class SurveyRunMovement : public ::testing::TestWithParam<MovementCase> {};

TEST_P(SurveyRunMovement, FindsTheReceiverThatMoved)
{
    const MovementCase& c = GetParam();
    survey_spec_struct spec;
    c.survey(spec);
    const SurveyProject project(spec);
    if (c.settings) {
        tessor_parms_struct rmd;
        double version = 0.0;
        ASSERT_TRUE(LoadProjectFile(project.written.rmdFile.string(), version, rmd));
        c.settings(rmd);
        ASSERT_TRUE(SaveProjectFile(project.written.rmdFile.string(), version, rmd));
    }

    run_options_struct options;
    options.rmd = true;
    const run_report_struct report = project.Run(options);
    ASSERT_TRUE(report.ok) << report.error;
    int passed = 0;
    for (const receiver_struct& r : StoredReceivers(report, project.survey)) {
        SCOPED_TRACE(r.num);
        const truth_receiver_struct* t = TruthOf(project.survey, r.linenum, r.num);
        ASSERT_NE(t, nullptr);
        if (r.rmd_status == RmdStatus::Ok)
            ++passed;
        if (t->moved) {
            EXPECT_EQ(r.rmd_status, RmdStatus::Ok);
            ASSERT_EQ(r.rmd_count, 1);
            ASSERT_EQ(r.rmd.fb_idx.size(), 1u);
            EXPECT_NEAR(r.rmd.fb_idx[0].idx_mid, t->moveObservation, c.pivotWithin ? c.pivotWithin : 2 * r.rmd.win_len);
            if (c.largestDrNear > 0.0) {
                double largest = 0.0;
                for (const RMD_data_struct& row : r.rmd.data)
                    largest = std::max(largest, row.dR);
                EXPECT_NEAR(largest, spec.moveDistance, c.largestDrNear);
            }
        } else {
            EXPECT_EQ(r.rmd_count, 0);
            EXPECT_TRUE(r.rmd.fb_idx.empty());
            if (c.everyStayedPutOk) {
                // Every window starts from the receiver's start values, so a receiver that
                // stayed put solves its windows.
                EXPECT_EQ(r.rmd_status, RmdStatus::Ok);
                EXPECT_EQ(r.rmd.max_consecutive_failures, 0);
            }
        }
    }
    EXPECT_GE(passed, project.survey.ReceiverCount() * 3 / 4);
}

INSTANTIATE_TEST_SUITE_P(
    MovementDetection, SurveyRunMovement,
    ::testing::Values(
        // Ranges from pinger circles; windows of one turn each, a movement needs ten pairs
        // apart by more than 2.5 m, and the pivot lies within a window length of the move.
        MovementCase{"PingerCircles",
                     [](survey_spec_struct& spec) {
                         spec.receiverLines = 1;
                         spec.receiversPerLine = 4;
                         spec.pattern = ShotPattern::Circles;
                         spec.pingsPerTurn = 36;
                         spec.observationsPerReceiver = 6 * 36;
                         spec.kinds = ObservationKinds::Ranges;
                         spec.rangeNoiseSd = 0.05;
                         spec.movingReceiver = 2;
                         spec.moveDistance = 5.0;
                         spec.seed = 11;
                     },
                     [](tessor_parms_struct& rmd) {
                         rmd.Rmd_Parms.RMD_Win_Len = 36;
                         rmd.Rmd_Parms.RMD_Win_Inc = 2;
                         rmd.Rmd_Parms.RMD_DR_Threshold = 2.5;
                         rmd.Rmd_Parms.RMD_DR_Threshold_Len = 10;
                         // Windows that straddle the move fit badly: they must still count as solved.
                         rmd.Max_Uv = 1000.0f;
                     },
                     36, 0.5, true},
        // The sample as the quick start makes it, its movement settings as written: the
        // windows solve, so only the receiver that moved is flagged.
        MovementCase{"TheSampleAsWritten", [](survey_spec_struct& spec) { spec.movingReceiver = 5; }, {}, 0, 0.0,
                     false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
