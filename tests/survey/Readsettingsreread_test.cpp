// A file written again in the second it was read in, or read with other settings since,
// is read again: a resumed run gives what a fresh run on the same files and project gives.
#include "Surveygen.h"
#include "runner/Runproject.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <time.h>

#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "import/Inputfiles.h"
#include "support/Testutils.h"
#include "Runstate.h"
#include "Surveyfiles.h"

namespace {

using namespace SurveyGen;
namespace fs = std::filesystem;
using SurveyFiles::RecordFields;
using SurveyFiles::RunState;
using TestSupport::ReadFile;
using TestSupport::WriteFile;

constexpr std::int64_t Second = 1000000000;

RunState StateOf(const run_report_struct& report, const fs::path& work)
{
    return SurveyFiles::StateOf(report, work, {.error = true});
}

void SetFileTime(const fs::path& path, std::int64_t utcNanoseconds)
{
    const timespec time{static_cast<time_t>(utcNanoseconds / Second), static_cast<long>(utcNanoseconds % Second)};
    const timespec times[2] = {time, time};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

// The records of two receivers of the file given to each other: the same size.
void ExchangeReceivers(const fs::path& file)
{
    std::istringstream in(ReadFile(file));
    std::string out;
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string> f = RecordFields(line);
        if (f.size() >= 9 && (f[5] == "2001" || f[5] == "2002")) {
            f[5] = f[5] == "2001" ? "2002" : "2001";
            line.clear();
            for (std::size_t i = 0; i < f.size(); ++i)
                line += (i ? "," : "") + f[i];
        }
        out += line + "\n";
    }
    WriteFile(file, out);
}

struct SettingsCase {
    const char* name;
    std::function<void(const written_survey_struct&)> prepare;  // before the first run
    std::function<void(const written_survey_struct&)> change;   // after it
};

void PrintTo(const SettingsCase& c, std::ostream* os) { *os << c.name; }

void EditProject(const written_survey_struct& w, const std::function<void(tessor_parms_struct&)>& edit)
{
    SurveyFiles::EditProject(w.projectFile, edit);
}

// The data file's time a minute ahead: the second of any read made now is not later.
void FirstDataFileAhead(const written_survey_struct& w)
{
    SetFileTime(w.dataFiles[0], NowUtcNanoseconds() + 60 * Second);
}

// Rewritten at the same size, its time as it was: a write in the second of the read.
void ReceiversExchangedAtTheSameTime(const written_survey_struct& w)
{
    struct stat st {};
    ASSERT_EQ(::stat(w.dataFiles[0].c_str(), &st), 0);
    ExchangeReceivers(w.dataFiles[0]);
    SetFileTime(w.dataFiles[0], std::int64_t{st.st_mtim.tv_sec} * Second + st.st_mtim.tv_nsec);
}

std::int64_t AnHourAgo() { return (NowUtcNanoseconds() / Second - 3600) * Second; }

void FirstDataFileAnHourAgo(const written_survey_struct& w) { SetFileTime(w.dataFiles[0], AnHourAgo() + Second / 5); }

// Rewritten at the same size within the same second, 0.6 s later.
void ReceiversExchangedWithinTheSecond(const written_survey_struct& w)
{
    struct stat st {};
    ASSERT_EQ(::stat(w.dataFiles[0].c_str(), &st), 0);
    ExchangeReceivers(w.dataFiles[0]);
    SetFileTime(w.dataFiles[0], std::int64_t{st.st_mtim.tv_sec} * Second + st.st_mtim.tv_nsec + 3 * Second / 5);
}

// A few records of the first data file give a source point no source has: matched by
// time and point they find no shot, by time alone they do.
void SourcePointsOff(const written_survey_struct& w)
{
    int n = 0;
    SurveyFiles::EditLines(w.dataFiles[0], [&](std::string& line) {
        std::vector<std::string> f = RecordFields(line);
        if (f.size() >= 9 && n++ % 5 == 0) {
            f[3] = std::to_string(std::stod(f[3]) + 0.5);
            line.clear();
            for (std::size_t i = 0; i < f.size(); ++i)
                line += (i ? "," : "") + f[i];
        }
        return true;
    });
}

class ReadSettingsReread : public ::testing::TestWithParam<SettingsCase> {
protected:
    ReadSettingsReread()
    {
        spec.name = "Settings";
        spec.receiverLines = 2;
        spec.receiversPerLine = 4;
        spec.observationsPerReceiver = 24;
        spec.kinds = ObservationKinds::Mixed;
    }

    run_report_struct Run(const fs::path& work, bool resume)
    {
        run_options_struct options;
        options.workFolder = work;
        options.resume = resume;
        return RunProject(written.projectFile, options);
    }

    survey_spec_struct spec;
    TestSupport::TempDir dir;
    written_survey_struct written;
};

TEST_P(ReadSettingsReread, AResumeGivesWhatAFreshRunGives)
{
    const SettingsCase& c = GetParam();
    written = WriteSurveyProject(Survey(spec), dir.Path() / "project");
    if (c.prepare)
        c.prepare(written);
    const fs::path work = dir.Path() / "work";
    const run_report_struct first = Run(work, false);
    ASSERT_TRUE(first.ok) << first.error;
    const RunState before = StateOf(first, work);
    c.change(written);

    const run_report_struct fresh = Run(dir.Path() / "fresh", false);
    const RunState expected = StateOf(fresh, dir.Path() / "fresh");
    // The change matters: a run that read nothing again would keep the first run's result.
    EXPECT_NE(expected, before) << Describe(expected);
    // Resumed, and resumed again with nothing changed since.
    for (const char* which : {"resumed", "resumed again"}) {
        SCOPED_TRACE(which);
        const run_report_struct resumed = Run(work, true);
        RunState got = StateOf(resumed, work);
        if (fresh.ok) {
            EXPECT_EQ(got, expected) << which << ":\n" << Describe(got) << "fresh:\n" << Describe(expected);
        } else {
            // A run that fails as the fresh one does, for the same reason; what it stores is
            // another matter (a source file that now gives nothing keeps the sources it gave,
            // so the resumed run gets as far as its import's report).
            EXPECT_EQ(got.ok, expected.ok);
            const auto reason = [](const std::string& error) { return error.substr(error.find(": ") + 1); };
            EXPECT_EQ(reason(got.error), reason(expected.error)) << got.error << "\n" << expected.error;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Changes, ReadSettingsReread,
    ::testing::Values(
        SettingsCase{"ReceiversExchangedInTheSecondOfTheRead", FirstDataFileAhead, ReceiversExchangedAtTheSameTime},
        SettingsCase{"ReceiversExchangedWithinTheSameSecond", FirstDataFileAnHourAgo,
                     ReceiversExchangedWithinTheSecond},
        SettingsCase{"P190Sources", {}, [](const auto& w) { EditProject(w, [](auto& p) { p.P1_Source = true; }); }},
        SettingsCase{"SourceLineParsed", {},
                     [](const auto& w) {
                         EditProject(w, [](auto& p) {
                             p.Sline_Parse = true;
                             p.Sline_Col = 2;
                             p.Sline_Len = 3;
                         });
                     }},
        SettingsCase{"ReceiverLineParsed", {},
                     [](const auto& w) {
                         EditProject(w, [](auto& p) {
                             p.Rline_Parse = true;
                             p.Rline_Col = 2;
                             p.Rline_Len = 3;
                         });
                     }},
        SettingsCase{"SourceMatchingByTimeOnly", SourcePointsOff,
                     [](const auto& w) { EditProject(w, [](auto& p) { p.Source_Matching = 0; }); }},
        SettingsCase{"DataFormatSkipsLines", {},
                     [](const auto& w) { EditProject(w, [](auto& p) { p.Fb_Formats[0].SkipLines = 30; }); }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
