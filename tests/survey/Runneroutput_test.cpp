// The runner's Output folder holds the SPS files and report of the last run that exited 0:
// a run that fails, before, while or after writing its own, leaves them byte for byte and
// writes its own beside them, in the folder its last line names.
#include "Surveygen.h"
#include "runner/Runcommand.h"
#include "runner/Runproject.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include <sqlite3.h>

#include "support/Filesizelimit.h"
#include "support/Folderbytes.h"
#include "support/Testutils.h"

namespace {

using namespace SurveyGen;
using TestSupport::FileSizeLimit;
using TestSupport::FolderBytes;
using TestSupport::ReadFile;
using TestSupport::TempDir;
using TestSupport::WriteFile;
namespace fs = std::filesystem;

const Survey& SmallSurvey()
{
    static const Survey survey = [] {
        survey_spec_struct spec;
        spec.receiverLines = 2;
        spec.receiversPerLine = 3;
        spec.observationsPerReceiver = 16;
        spec.kinds = ObservationKinds::Ranges;
        return Survey(spec);
    }();
    return survey;
}

// The value of the second record of the first data file left empty ("...,L,"): the import
// skips the record, tells the error, and the run adjusts without it.
void SecondDataValueEmpty(const written_survey_struct& w)
{
    std::string text = ReadFile(w.dataFiles.front());
    const std::size_t end = text.find('\r', text.find('\n') + 1);
    const std::size_t value = text.rfind(',', end) + 1;
    text.erase(value, end - value);
    WriteFile(w.dataFiles.front(), text);
}

// The value of the second record of the first data file changed in its last digit, so that
// a resumed run solves its receiver again.
void SecondDataValueChanged(const written_survey_struct& w)
{
    std::string text = ReadFile(w.dataFiles.front());
    char& digit = text[text.find('\r', text.find('\n') + 1) - 1];
    digit = digit == '9' ? '8' : static_cast<char>(digit + 1);
    WriteFile(w.dataFiles.front(), text);
}

// The disk fills up as the adjustment begins, and has room again as the output begins: no
// receiver's results are stored. A connection of the test's keeps the log index in place, so
// that only the writes meet the limit.
void DiskFullThroughTheAdjustment(run_options_struct& options)
{
    struct Full {
        sqlite3* held = nullptr;
        std::unique_ptr<FileSizeLimit> limit;
        void Lift()
        {
            limit.reset();
            sqlite3_close(held);
            held = nullptr;
        }
        ~Full() { Lift(); }
    };
    options.stageEvent = [work = options.workFolder, full = std::make_shared<Full>()](const std::string& stage) {
        if (stage != "adjustment") {
            full->Lift();
            return;
        }
        for (const fs::directory_entry& e : fs::directory_iterator(work / "Database"))
            if (e.path().extension() == ".db") {
                ASSERT_EQ(sqlite3_open(e.path().c_str(), &full->held), SQLITE_OK);
            }
        ASSERT_EQ(sqlite3_exec(full->held, "select count(*) from receiver", nullptr, nullptr, nullptr), SQLITE_OK);
        full->limit = std::make_unique<FileSizeLimit>(4096);
    };
}

// A measure beside the run that fails once the SPS files are written whole.
class FailingMeasure : public RunMeasure {
public:
    void Start(const run_start_struct&, run_report_struct&) override {}
    std::string End(const run_end_struct&, run_report_struct&) override { return "The measure failed"; }
};

FailingMeasure failingMeasure;

// A folder where the SPS file of line 1001 goes, made as the output begins.
void SpsFileTakenByAFolder(run_options_struct& options)
{
    options.stageEvent = [work = options.workFolder](const std::string& stage) {
        if (stage == "sps output")
            fs::create_directories(work / "Output" / "1001.R01");
    };
}

// Whether the run's database takes its SPS files as older than its results.
bool SpsOutputOutdated(const fs::path& work)
{
    int outdated = -1;
    for (const fs::directory_entry& e : fs::directory_iterator(work / "Database")) {
        if (e.path().extension() != ".db")
            continue;
        sqlite3* db = nullptr;
        EXPECT_EQ(sqlite3_open(e.path().c_str(), &db), SQLITE_OK);
        sqlite3_stmt* s = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db, "select outdated from sps_output", -1, &s, nullptr), SQLITE_OK);
        if (sqlite3_step(s) == SQLITE_ROW)
            outdated = sqlite3_column_int(s, 0);
        sqlite3_finalize(s);
        sqlite3_close(db);
    }
    EXPECT_NE(outdated, -1);
    return outdated == 1;
}

struct FailureKind {
    const char* name;
    // Breaks the project's files, or has the run meet a fault.
    std::function<void(const written_survey_struct&, run_options_struct&)> breakIt;
    const char* error;  // what the run's error starts with
    bool beforeOutput;  // failed before its output: it writes beside the output folder
    bool resultsStored;
};

void PrintTo(const FailureKind& k, std::ostream* os) { *os << k.name; }

const FailureKind FailureKinds[] = {
    {"EmptyValueInADataRecord", [](const auto& w, auto&) { SecondDataValueEmpty(w); },
     "The import reported 1 error(s): ", true, true},
    {"ResultsNotStored",
     [](const auto& w, run_options_struct& options) {
         SecondDataValueChanged(w);
         DiskFullThroughTheAdjustment(options);
     },
     "The results of ", true, false},
    // Met while the run writes into the output folder.
    {"AnSpsFileNotWritten", [](const auto&, auto& options) { SpsFileTakenByAFolder(options); },
     "The SPS output could not write 1 file(s): ", false, true},
    // Met after the run's files were written whole.
    {"AMeasureThatFails", [](const auto&, run_options_struct& options) { options.measure = &failingMeasure; },
     "The measure failed", false, true},
};

// A file of someone else's where the last good run's files go back.
void InTheWay(const fs::path& output)
{
    fs::create_directories(output);
    WriteFile(output / "in the way", "");
}

class FailedRunOutput : public ::testing::TestWithParam<FailureKind> {};

// After a good run, fresh or resumed, and as a project's first run: Output stays byte for
// byte, nothing stays set aside, and the run's own files are in the folder that its last
// line and its output line name. The mended project's next run takes Output over.
TEST_P(FailedRunOutput, IsWrittenBesideTheLastGoodOne)
{
    enum class Before { Nothing, AGoodRun, AGoodRunResumed };
    for (const Before before : {Before::Nothing, Before::AGoodRun, Before::AGoodRunResumed}) {
        SCOPED_TRACE(static_cast<int>(before));
        TempDir dir;
        const written_survey_struct written = WriteSurveyProject(SmallSurvey(), dir.Path());
        run_options_struct options;
        options.workFolder = dir / "run";
        options.settingsFile = dir / "tessor.ini";
        const fs::path output = options.workFolder / "Output";
        const fs::path besides = output.string() + ".failed";
        if (before != Before::Nothing) {
            ASSERT_TRUE(RunProject(written.projectFile, options).ok);
        }
        const std::map<std::string, std::string> good = FolderBytes(output);
        ASSERT_EQ(good.empty(), before == Before::Nothing);

        const std::string data = ReadFile(written.dataFiles.front());
        run_options_struct failing = options;
        failing.resume = before == Before::AGoodRunResumed;
        GetParam().breakIt(written, failing);
        const run_report_struct failed = RunProject(written.projectFile, failing);
        ASSERT_FALSE(failed.ok);
        EXPECT_EQ(failed.error.rfind(GetParam().error, 0), 0u) << failed.error;
        EXPECT_EQ(FolderBytes(output), good);
        EXPECT_FALSE(fs::exists(output.string() + ".kept"));
        EXPECT_EQ(failed.keptOutputFolder, "");

        EXPECT_EQ(failed.failedOutputFolder, besides.string());
        // Where a comparison of runs finds each run's own files.
        EXPECT_EQ(RunOutputFolder(failed, options.workFolder), besides);
        ASSERT_FALSE(failed.spsFiles.empty());
        const std::map<std::string, std::string> own = FolderBytes(besides);
        ASSERT_EQ(own.count("OutputReport.00.txt"), 1u);
        for (const std::string& file : failed.spsFiles) {
            EXPECT_EQ(fs::path(file).parent_path(), besides) << file;
            EXPECT_EQ(own.count(fs::path(file).filename().string()), 1u) << file;
        }
        // Known to fail before it wrote, its report names where its files are.
        if (GetParam().beforeOutput) {
            EXPECT_NE(own.at("OutputReport.00.txt").find((besides / "1002").string()), std::string::npos);
        }
        // A fresh database holds the run's results, which Output does not.
        if (GetParam().resultsStored && !failing.resume) {
            EXPECT_TRUE(SpsOutputOutdated(options.workFolder));
        }
        const std::string last = RunClosingLines(failed).back();
        EXPECT_EQ(last.rfind("exit 1: a step did not work: " + failed.error, 0), 0u) << last;
        EXPECT_NE(last.find("Its SPS files and report are in " + besides.string() + "."), std::string::npos) << last;
        EXPECT_NE(failed.outputNote.find(besides.string()), std::string::npos) << failed.outputNote;
        EXPECT_NE(failed.outputNote.find(before == Before::Nothing ? "it holds none from an earlier run" : "were kept"),
                  std::string::npos)
            << failed.outputNote;

        WriteFile(written.dataFiles.front(), data);
        const run_report_struct mended = RunProject(written.projectFile, options);
        ASSERT_TRUE(mended.ok) << mended.error;
        EXPECT_EQ(FolderBytes(output).count("OutputReport.00.txt"), 1u);
        EXPECT_FALSE(fs::exists(besides));
        EXPECT_FALSE(fs::exists(output.string() + ".kept"));
        EXPECT_FALSE(SpsOutputOutdated(options.workFolder));
        ASSERT_EQ(mended.spsFiles.size(), 2u);
        for (const std::string& file : mended.spsFiles)
            EXPECT_TRUE(fs::is_regular_file(output / fs::path(file).filename())) << file;
    }
}

INSTANTIATE_TEST_SUITE_P(Runner, FailedRunOutput, ::testing::ValuesIn(FailureKinds),
                         [](const auto& info) { return std::string(info.param.name); });

// The last good run's files cannot be given back (their place is taken as they go back):
// the run's last line names the folder that holds them, whole, and the next run gives them
// back before anything else.
TEST(FailedRunOutputGiveBack, ThatFailsNamesTheKeptFolder)
{
    TempDir dir;
    const written_survey_struct written = WriteSurveyProject(SmallSurvey(), dir.Path());
    run_options_struct options;
    options.workFolder = dir / "run";
    options.settingsFile = dir / "tessor.ini";
    ASSERT_TRUE(RunProject(written.projectFile, options).ok);
    const fs::path output = options.workFolder / "Output";
    const fs::path kept = output.string() + ".kept";
    const std::map<std::string, std::string> good = FolderBytes(output);

    run_options_struct failing = options;
    failing.measure = &failingMeasure;
    failing.stageEvent = [&](const std::string& stage) {
        if (stage == "output given back")
            InTheWay(output);
    };
    const run_report_struct failed = RunProject(written.projectFile, failing);
    ASSERT_FALSE(failed.ok);
    EXPECT_EQ(failed.keptOutputFolder, kept.string());
    EXPECT_EQ(FolderBytes(kept), good);
    const std::string last = RunClosingLines(failed).back();
    EXPECT_NE(last.find("The last run that worked left its own in " + kept.string() + "."), std::string::npos) << last;
    EXPECT_NE(failed.outputNote.find(kept.string() + ": they could not be given back"), std::string::npos)
        << failed.outputNote;
    // Its own files went beside before the give-back.
    EXPECT_NE(last.find(failed.failedOutputFolder), std::string::npos) << last;
    EXPECT_FALSE(FolderBytes(failed.failedOutputFolder).empty());

    // A run that fails before its output finds them given back.
    SecondDataValueEmpty(written);
    const run_report_struct next = RunProject(written.projectFile, options);
    EXPECT_FALSE(next.ok);
    EXPECT_EQ(FolderBytes(output), good);
    EXPECT_FALSE(fs::exists(kept));
    EXPECT_EQ(next.keptOutputFolder, "");
}

// A killed run left the last good files set aside, and they cannot be given back as the
// next run begins: that run never writes over them nor beside what stands in their place;
// it gives them back when it fails, and replaces them with its own alone when it works.
TEST(FailedRunOutputGiveBack, ThatFailsAsTheRunBeginsIsMadeGoodWhenItEnds)
{
    struct Case {
        const char* name;
        std::function<void(const written_survey_struct&, run_options_struct&)> breakIt;  // none: the run works
    };
    const Case cases[] = {
        {"fails before its output", [](const auto& w, auto&) { SecondDataValueEmpty(w); }},
        {"fails in its output", [](const auto&, auto& o) { SpsFileTakenByAFolder(o); }},
        {"fails after its output", [](const auto&, auto& o) { o.measure = &failingMeasure; }},
        {"works", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const written_survey_struct written = WriteSurveyProject(SmallSurvey(), dir.Path());
        run_options_struct options;
        options.workFolder = dir / "run";
        options.settingsFile = dir / "tessor.ini";
        ASSERT_TRUE(RunProject(written.projectFile, options).ok);
        const fs::path output = options.workFolder / "Output";
        const fs::path kept = output.string() + ".kept";
        const std::map<std::string, std::string> good = FolderBytes(output);
        fs::rename(output, kept);
        fs::create_directories(output);
        WriteFile(output / "half.R01", "R");

        run_options_struct next = options;
        if (c.breakIt)
            c.breakIt(written, next);
        const std::function<void(const std::string&)> fault = next.stageEvent;
        int giveBacks = 0;
        next.stageEvent = [&](const std::string& stage) {
            if (stage == "output given back" && ++giveBacks == 1)
                InTheWay(output);
            if (fault)
                fault(stage);
        };
        const run_report_struct run = RunProject(written.projectFile, next);
        EXPECT_FALSE(fs::exists(kept));
        if (!c.breakIt) {
            EXPECT_TRUE(run.ok) << run.error;
            const std::map<std::string, std::string> now = FolderBytes(output);
            EXPECT_EQ(now.size(), good.size());
            for (const auto& [name, bytes] : good)
                EXPECT_EQ(now.count(name), 1u) << name;
            continue;
        }
        EXPECT_FALSE(run.ok);
        EXPECT_EQ(giveBacks, 2);
        EXPECT_EQ(FolderBytes(output), good);
        EXPECT_NE(run.outputNote.find("were kept"), std::string::npos) << run.outputNote;
        ASSERT_FALSE(run.failedOutputFolder.empty());
        EXPECT_EQ(FolderBytes(run.failedOutputFolder).count("in the way"), 0u);
    }
}

// The run's own files cannot be moved beside the output folder: they are removed, never
// left in it, and the run says so.
TEST(FailedRunOutputBeside, OwnFilesThatCannotGoThereAreRemoved)
{
    for (const bool goodRunBefore : {false, true}) {
        SCOPED_TRACE(goodRunBefore);
        TempDir dir;
        const written_survey_struct written = WriteSurveyProject(SmallSurvey(), dir.Path());
        run_options_struct options;
        options.workFolder = dir / "run";
        options.settingsFile = dir / "tessor.ini";
        if (goodRunBefore) {
            ASSERT_TRUE(RunProject(written.projectFile, options).ok);
        }
        const fs::path output = options.workFolder / "Output";
        const std::map<std::string, std::string> good = FolderBytes(output);

        run_options_struct failing = options;
        failing.measure = &failingMeasure;
        failing.stageEvent = [&](const std::string& stage) {
            if (stage == "output moved beside")
                InTheWay(output.string() + ".failed");
        };
        const run_report_struct failed = RunProject(written.projectFile, failing);
        EXPECT_FALSE(failed.ok);
        EXPECT_EQ(FolderBytes(output), good);
        EXPECT_EQ(failed.failedOutputFolder, "");
        EXPECT_TRUE(failed.spsFiles.empty());
        EXPECT_NE(failed.outputNote.find("could not be moved to " + output.string() + ".failed"), std::string::npos)
            << failed.outputNote;
        EXPECT_EQ(RunEndLine(failed), "exit 1: a step did not work: The measure failed");
    }
}

// A run that fails before its output and then writes no file (no instrument code to write
// them with) names no folder of its own.
TEST(FailedRunOutputBeside, IsNotNamedWhenTheRunWroteNothing)
{
    TempDir dir;
    const written_survey_struct written = WriteSurveyProject(SmallSurvey(), dir.Path());
    run_options_struct options;
    options.workFolder = dir / "run";
    options.settingsFile = dir / "tessor.ini";
    std::string project = ReadFile(written.projectFile);
    const std::size_t codes = project.find("Instr_Codes_Count=1");
    ASSERT_NE(codes, std::string::npos);
    project.replace(codes, 19, "Instr_Codes_Count=0");
    WriteFile(written.projectFile, project);
    SecondDataValueEmpty(written);
    const run_report_struct failed = RunProject(written.projectFile, options);
    EXPECT_FALSE(failed.ok);
    EXPECT_EQ(failed.failedOutputFolder, "");
    EXPECT_FALSE(fs::exists(options.workFolder / "Output.failed"));
    EXPECT_EQ(RunEndLine(failed).find("Its SPS files"), std::string::npos) << RunEndLine(failed);
}

}  // namespace

namespace {

// A run that finds no output folder when its output begins (taken away meanwhile) writes one.
TEST(RunnerOutputFolder, MissingAsTheOutputBeginsIsMade)
{
    TempDir dir;
    const written_survey_struct written = WriteSurveyProject(SmallSurvey(), dir.Path());
    run_options_struct options;
    options.workFolder = dir / "run";
    options.settingsFile = dir / "tessor.ini";
    const fs::path output = options.workFolder / "Output";
    options.stageEvent = [&](const std::string& stage) {
        if (stage == "adjustment")
            fs::remove_all(output);
    };
    const run_report_struct run = RunProject(written.projectFile, options);
    ASSERT_TRUE(run.ok) << run.error;
    ASSERT_EQ(run.spsFiles.size(), 2u);
    for (const std::string& file : run.spsFiles)
        EXPECT_EQ(fs::path(file).parent_path(), output) << file;
    EXPECT_FALSE(fs::exists(output.string() + ".kept"));
}

}  // namespace
