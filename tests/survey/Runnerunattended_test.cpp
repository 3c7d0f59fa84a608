// A run without windows answers no question the window would ask: an SPS file whose
// revision only a person can tell is taken as the window remembered it, or refused by name
// with nothing changed; and a run that fails leaves the SPS files of the last good run.
#include "Surveygen.h"
#include "runner/Runproject.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "framework/utils/Pathutils.h"
#include "framework/utils/Stringutils.h"
#include "model/Settings.h"
#include "support/Folderbytes.h"
#include "support/Testutils.h"

namespace {

using namespace SurveyGen;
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

// A revision 2.1 record in the columns of revision 1.0: the line number in 16 columns from
// the left, the point number in 8, the index and attributes two columns on, the water
// depth in 4; the position and time where they were.
std::string Revision1Record(const std::string& record)
{
    const std::string line = Utils::TrimText(record.substr(1, 10));
    const std::string point = Utils::TrimText(record.substr(11, 10));
    const std::string depth = Utils::TrimText(record.substr(40, 6)).substr(0, 4);
    return record.substr(0, 1) + line + std::string(16 - line.size(), ' ') + std::string(8 - point.size(), ' ') +
           point + record.substr(23, 17) + std::string(4 - depth.size(), ' ') + depth + record.substr(46);
}

// The file rewritten as revision 1.0 without its H00 record, as older tools write it.
void WriteAsRevision1WithoutHeader(const fs::path& file)
{
    std::string out;
    std::istringstream in(ReadFile(file));
    for (std::string record; std::getline(in, record);) {
        if (!record.empty() && record.back() == '\r')
            record.pop_back();
        if (record.empty() || record[0] == 'H')
            continue;
        out += Revision1Record(record) + "\r\n";
    }
    WriteFile(file, out);
}

// A run in dir/run, taking the revisions remembered in dir/tessor.ini.
run_options_struct OptionsIn(const fs::path& dir)
{
    run_options_struct options;
    options.workFolder = dir / "run";
    options.settingsFile = dir / "tessor.ini";
    return options;
}

std::string AllMessages(const run_report_struct& report)
{
    return Utils::JoinLines(report.messages);
}

struct RevisionCase {
    const char* name;
    fs::path written_survey_struct::*file;
    bool sameOutput;
};

void PrintTo(const RevisionCase& c, std::ostream* os) { *os << c.name; }

class UnknownSpsRevision : public ::testing::TestWithParam<RevisionCase> {};

// Refused by name, saying how to settle it, with the last run's database, SPS files and the
// settings file as they were; once the window remembers revision 1.0 for the file, the run
// reads it so and writes what the file in revision 2.1 gave.
TEST_P(UnknownSpsRevision, IsRefusedByNameUntilTheWindowRemembersIt)
{
    TempDir dir;
    const written_survey_struct written = WriteSurveyProject(SmallSurvey(), dir.Path());
    const fs::path settingsFile = dir / "settings" / "tessor.ini";
    run_options_struct options;
    options.workFolder = dir / "run";
    options.settingsFile = settingsFile;
    const run_report_struct good = RunProject(written.projectFile, options);
    ASSERT_TRUE(good.ok) << good.error;
    ASSERT_FALSE(good.spsFiles.empty());
    const std::map<std::string, std::string> before = FolderBytes(dir / "run");

    const fs::path file = written.*GetParam().file;
    WriteAsRevision1WithoutHeader(file);
    const run_report_struct refused = RunProject(written.projectFile, options);
    EXPECT_FALSE(refused.ok);
    for (const std::string& part : {file.string(), std::string("cannot be told from the file"),
                                    std::string("H00"), std::string("in the window")})
        EXPECT_NE(refused.error.find(part), std::string::npos) << part << "\n" << refused.error;
    EXPECT_EQ(FolderBytes(dir / "run"), before);
    EXPECT_FALSE(fs::exists(settingsFile));
    EXPECT_NE(RunEndLine(refused).rfind("exit 1", 0), std::string::npos);
    // Refused before it makes a work folder of its own.
    run_options_struct elsewhere = options;
    elsewhere.workFolder = dir / "new-run";
    EXPECT_FALSE(RunProject(written.projectFile, elsewhere).ok);
    EXPECT_FALSE(fs::exists(elsewhere.workFolder));

    App::Settings(settingsFile.string()).SetFormatList({{file.string(), 1}});
    const std::string remembered = ReadFile(settingsFile);
    const run_report_struct read = RunProject(written.projectFile, options);
    ASSERT_TRUE(read.ok) << read.error << "\n" << AllMessages(read);
    EXPECT_EQ(read.solved, good.solved);
    EXPECT_EQ(read.receivers, good.receivers);
    EXPECT_EQ(ReadFile(settingsFile), remembered);
    // The output takes the revision of the receiver file: only a source file read as
    // revision 1.0 gives the same files.
    ASSERT_EQ(read.spsFiles.size(), good.spsFiles.size());
    if (GetParam().sameOutput) {
        for (const std::string& sps : good.spsFiles)
            EXPECT_EQ(ReadFile(sps), before.at(fs::path(sps).lexically_relative(dir / "run").string())) << sps;
    }
}

INSTANTIATE_TEST_SUITE_P(Runner, UnknownSpsRevision,
                         ::testing::Values(RevisionCase{"SourceFile", &written_survey_struct::sourceFile, true},
                                           RevisionCase{"ReceiverFile", &written_survey_struct::receiverFile, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A project naming its source folder relative to its working folder: a revision chosen for
// the file under its full path is taken as well.
TEST(UnknownSpsRevisionOfARelativeFolder, IsTakenAsRememberedUnderTheFilesFullPath)
{
    TempDir dir;
    const written_survey_struct written = WriteSurveyProject(SmallSurvey(), dir.Path());
    std::string project = ReadFile(written.projectFile);
    const std::string folder = written.sourceFile.parent_path().string();
    ASSERT_EQ(written.sourceFile.parent_path().parent_path(), dir.Path());
    project.replace(project.find("=" + folder), folder.size() + 1, "=./" + written.sourceFile.parent_path().filename().string());
    WriteFile(written.projectFile, project);
    WriteAsRevision1WithoutHeader(written.sourceFile);
    const run_options_struct options = OptionsIn(dir.Path());
    App::Settings(options.settingsFile.string()).SetFormatList({{written.sourceFile.string(), 1}});
    const run_report_struct report = RunProject(written.projectFile, options);
    EXPECT_TRUE(report.ok) << report.error;
    EXPECT_EQ(report.solved, report.receivers);
}

// Two surveys laid out alike, their folders named from their working folders
// ("./Receivers"), each file of revision 1.0 without a header. A revision remembered for
// one survey's file (by its full path) is not taken for the other's file of the same name,
// which the run refuses by name; nor is an entry an earlier version wrote under the path
// as the project names it.
TEST_P(UnknownSpsRevision, IsTakenOnlyForTheFileItWasChosenFor)
{
    TempDir dir;
    std::map<std::string, written_survey_struct> surveys;
    {
        const Utils::ScopedCurrentFolder inDir(dir.Path().string());
        for (const char* name : {"A", "B"})
            surveys[name] = WriteSurveyProject(SmallSurvey(), name);
    }
    const std::string project = ReadFile(dir / surveys["A"].projectFile);
    ASSERT_NE(project.find("=./Receivers"), std::string::npos) << project;
    const auto full = [&](const char* name) { return fs::weakly_canonical(dir / (surveys[name].*GetParam().file)); };
    for (const char* name : {"A", "B"})
        WriteAsRevision1WithoutHeader(full(name));
    const run_options_struct options = OptionsIn(dir.Path());
    const auto run = [&](const char* name) {
        run_options_struct own = options;
        own.workFolder = dir / "run" / name;
        return RunProject(dir / surveys[name].projectFile, own);
    };

    App::Settings(options.settingsFile.string()).SetFormatList({{full("A").string(), 1}});
    const run_report_struct a = run("A");
    EXPECT_TRUE(a.ok) << a.error;
    EXPECT_EQ(a.solved, a.receivers);
    const run_report_struct b = run("B");
    EXPECT_FALSE(b.ok);
    EXPECT_NE(b.error.find("The SPS revision of " + full("B").string() + " cannot be told from the file"),
              std::string::npos)
        << b.error;

    const std::string relative = "./" + (surveys["A"].*GetParam().file).lexically_relative("A").string();
    App::Settings(options.settingsFile.string()).SetFormatList({{relative, 1}});
    for (const char* name : {"A", "B"}) {
        const run_report_struct refused = run(name);
        EXPECT_FALSE(refused.ok) << name;
        EXPECT_NE(refused.error.find("The SPS revision of " + full(name).string()), std::string::npos)
            << name << ": " << refused.error;
    }
}

struct FailingRunCase {
    const char* name;
    std::function<void(const written_survey_struct&)> breakIt;
};

void PrintTo(const FailingRunCase& c, std::ostream* os) { *os << c.name; }

class FailedRunAfterAGoodOne : public ::testing::TestWithParam<FailingRunCase> {};

// The SPS files and report of the good run stay byte for byte, and the run says so; the
// mended project's next run replaces them.
TEST_P(FailedRunAfterAGoodOne, KeepsTheGoodRunsOutputAndSaysSo)
{
    TempDir dir;
    const written_survey_struct written = WriteSurveyProject(SmallSurvey(), dir.Path());
    const run_options_struct options = OptionsIn(dir.Path());
    const run_report_struct good = RunProject(written.projectFile, options);
    ASSERT_TRUE(good.ok) << good.error;
    const fs::path output = dir / "run" / "Output";
    const std::map<std::string, std::string> before = FolderBytes(output);
    ASSERT_GE(before.size(), good.spsFiles.size());
    ASSERT_FALSE(good.spsFiles.empty());

    const std::string project = ReadFile(written.projectFile);
    const std::string data = ReadFile(written.dataFiles.front());
    GetParam().breakIt(written);
    const run_report_struct failed = RunProject(written.projectFile, options);
    EXPECT_FALSE(failed.ok);
    EXPECT_EQ(FolderBytes(output), before);
    EXPECT_FALSE(fs::exists(fs::path(output.string() + ".kept")));
    EXPECT_TRUE(failed.spsFiles.empty());
    EXPECT_NE(failed.outputNote.find("were kept"), std::string::npos) << failed.outputNote;
    EXPECT_NE(failed.outputNote.find(output.string()), std::string::npos) << failed.outputNote;

    WriteFile(written.projectFile, project);
    WriteFile(written.dataFiles.front(), data);
    const run_report_struct mended = RunProject(written.projectFile, options);
    ASSERT_TRUE(mended.ok) << mended.error;
    EXPECT_EQ(FolderBytes(output).size(), before.size());
}

INSTANTIATE_TEST_SUITE_P(
    Runner, FailedRunAfterAGoodOne,
    ::testing::Values(
        // Before the import reads anything.
        FailingRunCase{"DataFolderTypedWrong",
                       [](const written_survey_struct& w) {
                           std::string text = ReadFile(w.projectFile);
                           const std::string folder = w.dataFiles.front().parent_path().string();
                           text.replace(text.find(folder), folder.size(), folder + "-typo");
                           WriteFile(w.projectFile, text);
                       }},
        // After the output was written: the run's error comes from its import.
        FailingRunCase{"DataFileCut",
                       [](const written_survey_struct& w) {
                           std::string text = ReadFile(w.dataFiles.front());
                           text.resize(text.size() - 8);
                           WriteFile(w.dataFiles.front(), text);
                       }}),
    [](const auto& info) { return std::string(info.param.name); });

// A run killed while it wrote its output left the last good run's files set aside: the next
// run starts from them, and a run that fails then keeps them.
TEST(FailedRunAfterAGoodOneKilled, AnOutputLeftHalfWrittenGivesWayToTheOneItReplaced)
{
    TempDir dir;
    const written_survey_struct written = WriteSurveyProject(SmallSurvey(), dir.Path());
    const run_options_struct options = OptionsIn(dir.Path());
    ASSERT_TRUE(RunProject(written.projectFile, options).ok);
    const fs::path output = dir / "run" / "Output";
    const std::map<std::string, std::string> before = FolderBytes(output);
    fs::rename(output, output.string() + ".kept");
    fs::create_directories(output);
    WriteFile(output / "half.sps", "R");
    fs::remove(written.dataFiles.front());
    EXPECT_FALSE(RunProject(written.projectFile, options).ok);
    EXPECT_EQ(FolderBytes(output), before);
}

// A receiver record the file does not hold whole fails every run while it stays, as one
// error: a resumed run reads the file again and tells its fault once, not also as read before.
TEST(RunnerReceiverFileFault, IsOneErrorAtEveryRun)
{
    TempDir dir;
    const written_survey_struct written = WriteSurveyProject(SmallSurvey(), dir.Path());
    std::vector<std::string> lines = Utils::SplitText(ReadFile(written.receiverFile), '\n', false);
    const auto second = std::find_if(lines.begin() + 1, lines.end(), [](const std::string& l) { return l[0] == 'R'; });
    ASSERT_NE(second, lines.end());
    (*second)[49] = 'x';  // in its easting
    WriteFile(written.receiverFile, Utils::JoinLines(lines));
    run_options_struct options = OptionsIn(dir.Path());
    for (const bool resume : {false, true, true}) {
        options.resume = resume;
        const run_report_struct report = RunProject(written.projectFile, options);
        EXPECT_FALSE(report.ok);
        EXPECT_EQ(report.error.rfind("The import reported 1 error(s): File " + written.receiverFile.string(), 0), 0u)
            << resume << ": " << report.error;
        for (const std::string& m : report.messages)
            EXPECT_EQ(m.find("Warnings: "), std::string::npos) << m;
    }
}

// The last run's output cannot be set aside (its place taken): the run writes nothing into
// it, keeps it byte for byte and fails saying so.
TEST(FailedRunAfterAGoodOneKept, AnOutputThatCannotBeSetAsideIsLeftAsItWas)
{
    TempDir dir;
    const written_survey_struct written = WriteSurveyProject(SmallSurvey(), dir.Path());
    run_options_struct options = OptionsIn(dir.Path());
    ASSERT_TRUE(RunProject(written.projectFile, options).ok);
    const fs::path output = dir / "run" / "Output";
    WriteFile(output / "notes.txt", "the surveyor's");
    const std::map<std::string, std::string> before = FolderBytes(output);
    const fs::path kept = output.string() + ".kept";
    options.stageEvent = [&](const std::string& stage) {
        if (stage == "output set aside") {
            fs::create_directories(kept);
            WriteFile(kept / "in the way", "");
        }
    };
    const run_report_struct report = RunProject(written.projectFile, options);
    EXPECT_FALSE(report.ok);
    EXPECT_NE(report.error.find("could not be set aside"), std::string::npos) << report.error;
    EXPECT_TRUE(report.spsFiles.empty());
    EXPECT_NE(report.outputNote.find("were kept"), std::string::npos) << report.outputNote;
    EXPECT_EQ(FolderBytes(output), before);
}

}  // namespace

namespace {

// A project whose folder cannot take the run's folder (on a read-only share, say) is
// refused with what to do, and runs with a work folder elsewhere.
TEST(RunnerWorkFolder, ThatCannotBeMadeIsNamedAndAnotherOneServes)
{
    TempDir dir;
    const written_survey_struct written = WriteSurveyProject(SmallSurvey(), dir.Path());
    // A file where the run's folder would go stands for a folder no one may write.
    const fs::path blocked = written.projectFile.parent_path() / "Run";
    WriteFile(blocked, "");
    run_options_struct options;
    options.settingsFile = dir / "tessor.ini";
    const run_report_struct refused = RunProject(written.projectFile, options);
    EXPECT_FALSE(refused.ok);
    EXPECT_NE(refused.error.find("cannot be made"), std::string::npos) << refused.error;
    EXPECT_NE(refused.error.find("--work"), std::string::npos) << refused.error;
    EXPECT_TRUE(fs::is_regular_file(blocked));

    options.workFolder = dir / "elsewhere";
    const run_report_struct elsewhere = RunProject(written.projectFile, options);
    EXPECT_TRUE(elsewhere.ok) << elsewhere.error;
    EXPECT_FALSE(elsewhere.spsFiles.empty());
}

}  // namespace
