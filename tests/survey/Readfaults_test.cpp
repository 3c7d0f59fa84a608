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

#include "Surveyfiles.h"
#include "database/Dbmanager.h"
#include "support/Testutils.h"

namespace {

using namespace SurveyGen;
using SurveyFiles::SourceLayout;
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
    std::string name;
    std::function<fs::path(const written_survey_struct&)> file;
    std::function<void(const fs::path&)> breakIt;
    int skipped;       // records the read skips
    bool readErrors;   // whether the read tells errors, which fail the run
    SourceLayout sources = SourceLayout::Sps21;
    bool refused = false;  // the file gives nothing (its end cut a record) and is read again at each run
};

void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

// The second source record, one of its fields (1-based columns) made blank.
void BlankSourceField(const fs::path& file, std::size_t column, std::size_t length)
{
    std::string text = ReadFile(file);
    text.replace(RecordStart(text, 'S', 2) + column - 1, length, std::string(length, ' '));
    WriteFile(file, text);
}

// The second source record with text in one of its fields (1-based column).
void SetSourceField(const fs::path& file, std::size_t column, const std::string& field)
{
    std::string text = ReadFile(file);
    text.replace(RecordStart(text, 'S', 2) + column - 1, field.size(), field);
    WriteFile(file, text);
}

// Lines of text before the file's first line: remarks, not records.
void TextLinesFirst(const fs::path& file, const std::string& lines)
{
    WriteFile(file, lines + ReadFile(file));
}

// The second source record cut to the given length, its line end kept.
void CutSecondSourceRecord(const fs::path& file, std::size_t length)
{
    std::string text = ReadFile(file);
    const std::size_t start = RecordStart(text, 'S', 2);
    text.erase(start + length, text.find('\r', start) - start - length);
    WriteFile(file, text);
}

// The file's last record without its line end, cut to the given length (0: whole).
void LastSourceRecordWithoutItsLineEnd(const fs::path& file, std::size_t length)
{
    std::string text = ReadFile(file);
    text.erase(text.size() - 2);
    if (length > 0)
        text.erase(text.rfind('\n') + 1 + length);
    WriteFile(file, text);
}

std::size_t SourceRecords(const std::string& text)
{
    std::size_t n = 0;
    for (std::size_t at = 0; at < text.size(); at = text.find('\n', at) + 1) {
        n += text[at] == 'S';
        if (text.find('\n', at) == std::string::npos)
            break;
    }
    return n;
}

// A source record the file does not hold whole, in each layout of source file: a blank
// easting or time, a blank inside the easting's number or the time, a record one character
// short of its time, a NUL, and a last line without its line end, whole or cut. A line of
// text among the records is no record and no fault.
std::vector<FaultCase> SourceFaults()
{
    std::vector<FaultCase> cases;
    const auto source = [](const written_survey_struct& w) { return w.sourceFile; };
    for (const auto& [layout, name] : {std::pair{SourceLayout::Sps21, "Sps21"}, std::pair{SourceLayout::Sps10, "Sps10"},
                                       std::pair{SourceLayout::P190, "P190"}}) {
        const std::size_t time = layout == SourceLayout::P190 ? 74 : 75;
        cases.push_back({std::string(name) + "SourceEastingBlank", source,
                         [](const fs::path& f) { BlankSourceField(f, 47, 9); }, 1, true, layout});
        cases.push_back({std::string(name) + "SourceTimeBlank", source,
                         [time](const fs::path& f) { BlankSourceField(f, time, 6); }, 1, true, layout});
        cases.push_back({std::string(name) + "SourceTimeWithABlankInside", source,
                         [time](const fs::path& f) { SetSourceField(f, time, "0148 0"); }, 1, true, layout});
        cases.push_back({std::string(name) + "SourceEastingWithABlankInside", source,
                         [](const fs::path& f) { SetSourceField(f, 47, " 5000 0.1"); }, 1, true, layout});
        cases.push_back({std::string(name) + "SourceFileLedByATextLine", source,
                         [](const fs::path& f) { TextLinesFirst(f, "Shots of the first day, re-fired\r\n"); }, 0,
                         false, layout});
        cases.push_back({std::string(name) + "SourceRecordOneCharacterShortOfItsTime", source,
                         [time](const fs::path& f) { CutSecondSourceRecord(f, time + 4); }, 1, true, layout});
        cases.push_back({std::string(name) + "SourceRecordWithANulByte", source,
                         [](const fs::path& f) { NulInSecondRecord(f, 'S'); }, 1, true, layout});
        cases.push_back({std::string(name) + "SourceLastLineWholeWithoutItsLineEnd", source,
                         [](const fs::path& f) { LastSourceRecordWithoutItsLineEnd(f, 0); }, 0, false, layout});
        cases.push_back({std::string(name) + "SourceLastLineCutWithoutItsLineEnd", source,
                         [time](const fs::path& f) { LastSourceRecordWithoutItsLineEnd(f, time + 4); }, 0, true,
                         layout, true});
    }
    return cases;
}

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
    SurveyFiles::RewriteSources(written.sourceFile, c.sources);
    if (c.sources == SourceLayout::P190)
        SurveyFiles::EditProject(written.projectFile, [](tessor_parms_struct& parms) {
            parms.P1_Source = true;
            parms.P1_Id = {'S', '1', '1', '1'};
            parms.Source_Matching = 0;
        });
    const fs::path file = c.file(written);
    const std::string intact = ReadFile(file);
    // What a source file's read stores: its records but those skipped; nothing of a file refused.
    const std::size_t sources = SourceRecords(ReadFile(written.sourceFile));
    const auto storedSources = [&](const tessor_parms_struct& parms) {
        DBManager manager(parms);
        std::vector<source_struct> stored;
        EXPECT_TRUE(manager.ReadSources(stored));
        return stored.size();
    };
    const std::size_t expectedSources =
        file != written.sourceFile ? sources : c.refused ? 0 : sources - static_cast<std::size_t>(c.skipped);
    c.breakIt(file);
    DateInputFilesBack(written, 20);

    run_options_struct options;
    options.workFolder = dir.Path() / "run";
    const run_report_struct fresh = RunProject(written.projectFile, options);
    EXPECT_EQ(fresh.ok, !c.readErrors) << fresh.error;
    EXPECT_EQ(storedSources(fresh.parms), expectedSources);
    file_attributes_struct row = StoredRow(fresh.parms, file);
    EXPECT_EQ(row.skipped, c.skipped);
    EXPECT_EQ(row.read_errors.empty(), !c.readErrors || c.refused) << row.read_errors;

    options.resume = true;
    const run_report_struct resumed = RunProject(written.projectFile, options);
    EXPECT_EQ(resumed.ok, fresh.ok) << resumed.error;
    if (!fresh.ok) {
        EXPECT_EQ(resumed.error.rfind(fresh.error, 0), 0u) << resumed.error << "\nfresh: " << fresh.error;
        if (!c.refused)
            EXPECT_NE(resumed.error.find("the file has not changed since"), std::string::npos) << resumed.error;
    }
    EXPECT_EQ(storedSources(resumed.parms), expectedSources);
    row = StoredRow(resumed.parms, file);
    EXPECT_EQ(row.skipped, c.skipped);
    EXPECT_EQ(row.read_errors.empty(), !c.readErrors || c.refused);

    // Mended: read again, and nothing of the faults stays.
    WriteFile(file, intact);
    DateInputFilesBack(written, 10);
    const run_report_struct mended = RunProject(written.projectFile, options);
    EXPECT_TRUE(mended.ok) << mended.error;
    EXPECT_EQ(storedSources(mended.parms), sources);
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
                  [](const fs::path& f) { NulInSecondRecord(f, 'S'); }, 1, true},
        // As a receiver file written by others begins: three remarks and a lone "R".
        FaultCase{"ReceiverFileLedByTextLines", [](const auto& w) { return w.receiverFile; },
                  [](const fs::path& f) {
                      TextLinesFirst(f, "Really good stuff up here.\r\nReally good stuff up here.\r\n"
                                        "Really good stuff up here.\r\nR\r\n");
                  },
                  0, false},
        FaultCase{"DataFileLedByATitle", [](const auto& w) { return w.dataFiles.front(); },
                  [](const fs::path& f) { TextLinesFirst(f, "Picks of the receivers, as exported\r\n"); }, 0, false}),
    [](const auto& info) { return info.param.name; });

// A real receiver file led by lines of text (three remarks and a lone "R", as one written
// by others begins) is read with its 550 receivers, the text passed over with a warning,
// and the run works, at every run: a survey laid on its line 100.
TEST(RealReceiverFileLedByTextLines, IsReadWholeAndTheRunWorks)
{
    TESSOR_REQUIRE_TESTDATA();
    survey_spec_struct spec;
    spec.receiverLines = 1;
    spec.receiversPerLine = 3;
    spec.observationsPerReceiver = 16;
    spec.kinds = ObservationKinds::Ranges;
    spec.firstReceiverLine = 100.0;
    spec.firstReceiverPoint = 101.0;
    spec.originE = 338889.4;
    spec.originN = 5540665.8;
    spec.lineBearing = 148.1;
    spec.receiverInterval = 50.5;
    TestSupport::TempDir dir;
    const written_survey_struct written = WriteSurveyProject(Survey(spec), dir.Path());
    WriteFile(written.receiverFile, "Really good stuff up here.\r\nReally good stuff up here.\r\n"
                                    "Really good stuff up here.\r\nR\r\n" +
                                        ReadFile(TestSupport::TestDataDir() / "sps" / "l2rall.txt"));
    run_options_struct options;
    options.workFolder = dir.Path() / "run";
    for (const bool resume : {false, true}) {
        options.resume = resume;
        const run_report_struct report = RunProject(written.projectFile, options);
        EXPECT_TRUE(report.ok) << report.error;
        EXPECT_EQ(report.solved, 3);
        std::string all;
        for (const std::string& m : report.messages)
            all += m + "\n";
        EXPECT_NE(all.find("4 lines of text, not records, passed over (lines 1, 2, 3, 4)."), std::string::npos) << all;
        ASSERT_EQ(report.spsFiles.size(), 1u);
        // Line 100 of the preplot read, far beyond the three solved receivers (the output
        // extrapolates as far as its limit, short of the line's last two).
        std::size_t records = 0;
        const std::string sps = ReadFile(report.spsFiles.front());
        for (std::size_t at = 0; at < sps.size(); at = sps.find('\n', at) + 1) {
            records += sps[at] == 'R';
            if (sps.find('\n', at) == std::string::npos)
                break;
        }
        EXPECT_GE(records, 50u) << sps;
    }
}

INSTANTIATE_TEST_SUITE_P(SourceLayouts, ReadFaults, ::testing::ValuesIn(SourceFaults()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
