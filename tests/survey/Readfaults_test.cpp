// A file whose read skipped records or told errors stays such a file until it changes: a
// run that finds it unchanged fails as a fresh run of it fails, and its row says so. Once
// the file is mended, the next run reads it again and the row forgets the faults.
#include "Surveygen.h"
#include "runner/Runproject.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "database/Dbmanager.h"
#include "support/Testutils.h"

namespace {

using namespace SurveyGen;
using TestSupport::ReadFile;
using TestSupport::WriteFile;
namespace fs = std::filesystem;

// Where the record of the letter, counted from 1, starts in a file's text.
std::size_t RecordStart(const std::string& text, char letter, int which)
{
    int seen = 0;
    for (std::size_t at = 0; at < text.size(); at = text.find('\n', at) + 1) {
        if (text[at] == letter && ++seen == which)
            return at;
        if (text.find('\n', at) == std::string::npos)
            break;
    }
    return std::string::npos;
}

// The data file's second record with its value not a number.
void DataValueNotANumber(const fs::path& file)
{
    std::string text = ReadFile(file);
    const std::size_t end = text.find('\r', text.find('\n') + 1);
    text.replace(text.rfind(',', end) + 1, end - text.rfind(',', end) - 1, "12x.5");
    WriteFile(file, text);
}

// The data file's third record at 25:00:00.
void DataTimeBeyondTheDay(const fs::path& file)
{
    std::string text = ReadFile(file);
    const std::size_t start = RecordStart(text, text[0], 3);
    const std::size_t time = text.find(',', start) + 1;
    text.replace(time, text.find(',', time) - time, "25:00:00");
    WriteFile(file, text);
}

// The data file's second record with its value field empty ("...,L,").
void DataValueEmpty(const fs::path& file)
{
    std::string text = ReadFile(file);
    const std::size_t end = text.find('\r', text.find('\n') + 1);
    text.erase(text.rfind(',', end) + 1, end - text.rfind(',', end) - 1);
    WriteFile(file, text);
}

void NulInSecondRecord(const fs::path& file, char letter)
{
    std::string text = ReadFile(file);
    text[RecordStart(text, letter, 2) + 5] = '\0';
    WriteFile(file, text);
}

struct FaultCase {
    const char* name;
    std::function<fs::path(const written_survey_struct&)> file;
    std::function<void(const fs::path&)> breakIt;
    int skipped;       // records the read skips
    bool readErrors;   // whether the read tells errors, which fail the run
};

void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

class ReadFaults : public ::testing::TestWithParam<FaultCase> {};

// Every input file dated in the past: a read is never in the second of the file's time, so
// an unchanged file is not read again.
void DateInputFilesBack(const written_survey_struct& w, int seconds)
{
    std::vector<fs::path> files = w.dataFiles;
    files.push_back(w.sourceFile);
    files.push_back(w.receiverFile);
    for (const fs::path& f : files)
        fs::last_write_time(f, fs::file_time_type::clock::now() - std::chrono::seconds(seconds));
}

file_attributes_struct StoredRow(const tessor_parms_struct& parms, const fs::path& file)
{
    DBManager manager(parms);
    std::vector<file_attributes_struct> rows;
    EXPECT_TRUE(manager.ReadFileAttributes(rows));
    for (const file_attributes_struct& row : rows)
        if (fs::path(row.path).filename() == file.filename())
            return row;
    ADD_FAILURE() << "no row for " << file;
    return {};
}

TEST_P(ReadFaults, AnUnchangedFileFailsAsItsFreshReadDidUntilItIsMended)
{
    const FaultCase& c = GetParam();
    survey_spec_struct spec;
    spec.receiverLines = 1;
    spec.receiversPerLine = 3;
    spec.observationsPerReceiver = 12;
    spec.kinds = ObservationKinds::Ranges;
    TestSupport::TempDir dir;
    const written_survey_struct written = WriteSurveyProject(Survey(spec), dir.Path());
    const fs::path file = c.file(written);
    const std::string intact = ReadFile(file);
    c.breakIt(file);
    DateInputFilesBack(written, 20);

    run_options_struct options;
    options.workFolder = dir.Path() / "run";
    const run_report_struct fresh = RunProject(written.projectFile, options);
    EXPECT_EQ(fresh.ok, !c.readErrors) << fresh.error;
    file_attributes_struct row = StoredRow(fresh.parms, file);
    EXPECT_EQ(row.skipped, c.skipped);
    EXPECT_EQ(row.read_errors.empty(), !c.readErrors) << row.read_errors;

    options.resume = true;
    const run_report_struct resumed = RunProject(written.projectFile, options);
    EXPECT_EQ(resumed.ok, fresh.ok) << resumed.error;
    if (!fresh.ok) {
        EXPECT_EQ(resumed.error.rfind(fresh.error, 0), 0u) << resumed.error << "\nfresh: " << fresh.error;
        EXPECT_NE(resumed.error.find("the file has not changed since"), std::string::npos) << resumed.error;
    }
    row = StoredRow(resumed.parms, file);
    EXPECT_EQ(row.skipped, c.skipped);
    EXPECT_EQ(row.read_errors.empty(), !c.readErrors);

    // Mended: read again, and nothing of the faults stays.
    WriteFile(file, intact);
    DateInputFilesBack(written, 10);
    const run_report_struct mended = RunProject(written.projectFile, options);
    EXPECT_TRUE(mended.ok) << mended.error;
    row = StoredRow(mended.parms, file);
    EXPECT_EQ(row.skipped, 0);
    EXPECT_EQ(row.read_errors, "");
}

INSTANTIATE_TEST_SUITE_P(
    Runner, ReadFaults,
    ::testing::Values(
        FaultCase{"DataValueNotANumber", [](const auto& w) { return w.dataFiles.front(); }, DataValueNotANumber, 1,
                  true},
        FaultCase{"DataTimeBeyondTheDay", [](const auto& w) { return w.dataFiles.front(); }, DataTimeBeyondTheDay, 1,
                  true},
        FaultCase{"DataValueEmpty", [](const auto& w) { return w.dataFiles.front(); }, DataValueEmpty, 1, true},
        FaultCase{"DataRecordWithANulByte", [](const auto& w) { return w.dataFiles.front(); },
                  [](const fs::path& f) { NulInSecondRecord(f, ReadFile(f)[0]); }, 1, true},
        FaultCase{"SourceRecordWithANulByte", [](const auto& w) { return w.sourceFile; },
                  [](const fs::path& f) { NulInSecondRecord(f, 'S'); }, 1, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
