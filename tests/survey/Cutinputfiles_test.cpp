// An input file that does not hold its records whole, run without windows after a run of
// the whole files: a copy that stopped (its last record cut, with or without NUL bytes to
// the size the file had) replaces nothing stored; a record that lacks a field or holds a
// NUL byte is skipped, never stored as a shorter number. Either way each run fails while
// the file stays as it is, and once mended the file gives again what it gave whole.
#include "Surveygen.h"
#include "runner/Runproject.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "Surveyfiles.h"
#include "support/Testutils.h"

namespace {

using namespace SurveyGen;
using TestSupport::ReadFile;
using TestSupport::WriteFile;
namespace fs = std::filesystem;

// How the data file is written: the generator's delimited single-observation layout, or
// the same records in fixed width, or read by the multi-observation reader.
enum class Layout { DelimitedSingle, FixedSingle, DelimitedMulti, FixedMulti };

constexpr const char* FixedFormat = "ddd hhhhhhhh SSSSSSSSSS ssssssssss RRRRRRRRRR rrrrrrrrrr n T xxxxxxxxxxxx";

// A generated record ("d,h,S,s,R,r,n,T,x") in the fixed-width layout of FixedFormat.
std::string FixedRecord(const std::string& line)
{
    const std::vector<std::string> f = SurveyFiles::RecordFields(line);
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, "%3s %8s %10s %10s %10s %10s %1s %1s %12s", f.at(0).c_str(), f.at(1).c_str(),
                  f.at(2).c_str(), f.at(3).c_str(), f.at(4).c_str(), f.at(5).c_str(), f.at(6).c_str(),
                  f.at(7).c_str(), f.at(8).c_str());
    return buffer;
}

void WriteLayout(const written_survey_struct& w, Layout layout)
{
    const bool fixed = layout == Layout::FixedSingle || layout == Layout::FixedMulti;
    const bool multi = layout == Layout::DelimitedMulti || layout == Layout::FixedMulti;
    if (fixed)
        for (const fs::path& file : w.dataFiles)
            SurveyFiles::EditLines(file, [](std::string& line) {
                if (!line.empty() && line.back() == '\r')
                    line.pop_back();
                line = FixedRecord(line) + "\r";
                return true;
            });
    SurveyFiles::EditProject(w.projectFile, [&](tessor_parms_struct& p) {
        fbformat_struct& format = p.Fb_Formats.front();
        format.Fieldtype = fixed ? 0 : 1;
        format.Fileformat = multi ? 1 : 0;
        // The multi-observation reader takes the range as an L observation.
        std::string text = fixed ? FixedFormat : "dhSsRrnTx";
        if (multi) {
            text[text.find('T')] = '#';
            for (char& c : text)
                if (c == 'x')
                    c = 'L';
        }
        format.Format = text;
    });
}

// Where each line of the text starts.
std::vector<std::size_t> LineStarts(const std::string& text)
{
    std::vector<std::size_t> starts{0};
    for (std::size_t at = text.find('\n'); at != std::string::npos && at + 1 < text.size(); at = text.find('\n', at + 1))
        starts.push_back(at + 1);
    return starts;
}

// The first record of the letter's at or after line from (a data file's records all count).
std::size_t RecordAt(const std::string& text, char letter, std::size_t from)
{
    const std::vector<std::size_t> starts = LineStarts(text);
    for (std::size_t i = from; i < starts.size(); ++i)
        if (letter == 0 || text[starts[i]] == letter)
            return starts[i];
    return std::string::npos;
}

// The damages, each on the text of one file; letter is the record letter of an SPS file, 0
// for a data file.
std::string CutInsideTheLastValue(std::string text, char)
{
    text.resize(text.size() - 4);  // CR LF and the value's last two characters
    return text;
}

std::string CutAndPaddedWithNulBytes(std::string text, char)
{
    const std::size_t cut = text.rfind('\n', text.size() - 3) + 20;
    std::fill(text.begin() + static_cast<std::ptrdiff_t>(cut), text.end(), '\0');
    return text;
}

std::string NulInTheSecondRecord(std::string text, char letter)
{
    const std::size_t first = RecordAt(text, letter, 0);
    const auto line = static_cast<std::size_t>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(first), '\n'));
    text[RecordAt(text, letter, line + 1) + 5] = '\0';
    return text;
}

// The second data record's value left empty, as a delimited or a fixed-width file gives it.
std::string EmptySecondValue(std::string text, char)
{
    const std::size_t start = RecordAt(text, 0, 1);
    const std::size_t end = text.find('\r', start);
    const std::size_t comma = text.rfind(',', end);
    if (comma != std::string::npos && comma > start)
        text.erase(comma + 1, end - comma - 1);
    else
        std::fill(text.begin() + static_cast<std::ptrdiff_t>(end - 12), text.begin() + static_cast<std::ptrdiff_t>(end),
                  ' ');
    return text;
}

struct CutCase {
    const char* name;
    bool sourceFile;  // else the first data file
    std::function<std::string(std::string, char)> damage;
    bool cut;  // a cut file replaces nothing; else one record is skipped
};

void PrintTo(const CutCase& c, std::ostream* os) { *os << c.name; }

struct LayoutCase {
    const char* name;
    Layout layout;
};

// Cases print by their names in test listings, not as bytes.
void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }

class CutInputFiles : public ::testing::TestWithParam<std::tuple<LayoutCase, CutCase>> {
protected:
    // What the project stores of its inputs: sources and observations by value.
    std::vector<std::string> StoredRows(const fs::path& database)
    {
        std::vector<std::string> rows;
        sqlite3* db = nullptr;
        EXPECT_EQ(sqlite3_open_v2(database.string().c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
        SurveyFiles::QueryRows(db, "select linenum, num, sps_index, day, time, E, N from source", [&](sqlite3_stmt* s) {
            std::string row = "source";
            for (int c = 0; c < 7; ++c)
                row += " " + SurveyFiles::ColumnText(s, c);
            rows.push_back(row);
        });
        SurveyFiles::QueryRows(db,
                               "select r.linenum, r.num, f.type, f.observed, f.day, f.time from fb f join receiver r on "
                               "r.id = f.receiver_id",
                               [&](sqlite3_stmt* s) {
                                   std::string row = "fb";
                                   for (int c = 0; c < 6; ++c)
                                       row += " " + SurveyFiles::ColumnText(s, c);
                                   rows.push_back(row);
                               });
        sqlite3_close(db);
        std::sort(rows.begin(), rows.end());
        return rows;
    }
};

TEST_P(CutInputFiles, NothingIsStoredThatTheFileDoesNotHoldWholeAndEveryRunFails)
{
    const auto& [layout, c] = GetParam();
    survey_spec_struct spec;
    spec.name = "Cut";
    spec.receiverLines = 1;
    spec.receiversPerLine = 3;
    spec.observationsPerReceiver = 12;
    spec.kinds = ObservationKinds::Ranges;
    TestSupport::TempDir dir;
    const written_survey_struct written = WriteSurveyProject(Survey(spec), dir.Path());
    WriteLayout(written, layout.layout);
    const fs::path file = c.sourceFile ? written.sourceFile : written.dataFiles.front();
    const auto dateBack = [&](int seconds) {
        for (const fs::path& f : {written.sourceFile, written.receiverFile, written.dataFiles.front()})
            fs::last_write_time(f, fs::file_time_type::clock::now() - std::chrono::seconds(seconds));
    };
    dateBack(30);

    run_options_struct options;
    options.workFolder = dir.Path() / "run";
    const fs::path database = options.workFolder / "Database" / (spec.name + ".db");
    const run_report_struct whole = RunProject(written.projectFile, options);
    ASSERT_TRUE(whole.ok) << whole.error;
    const std::vector<std::string> stored = StoredRows(database);

    const std::string intact = ReadFile(file);
    WriteFile(file, c.damage(intact, c.sourceFile ? 'S' : 0));
    dateBack(20);
    options.resume = true;
    for (const char* run : {"first run after the damage", "next run, the file unchanged"}) {
        SCOPED_TRACE(run);
        const run_report_struct damaged = RunProject(written.projectFile, options);
        EXPECT_FALSE(damaged.ok);
        EXPECT_NE(damaged.error.find(file.filename().string()), std::string::npos) << damaged.error;
        const std::vector<std::string> now = StoredRows(database);
        if (c.cut) {
            EXPECT_EQ(now, stored);
            continue;
        }
        // Skipped: what is stored is what the whole file gave, that record's rows left out.
        EXPECT_LT(now.size(), stored.size());
        for (const std::string& row : now)
            EXPECT_TRUE(std::binary_search(stored.begin(), stored.end(), row)) << row;
        if (!c.sourceFile)
            EXPECT_EQ(now.size() + 1, stored.size());
    }

    WriteFile(file, intact);
    dateBack(10);
    const run_report_struct mended = RunProject(written.projectFile, options);
    EXPECT_TRUE(mended.ok) << mended.error;
    EXPECT_EQ(StoredRows(database), stored);
}

const auto CaseName = [](const auto& info) {
    return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
};

INSTANTIATE_TEST_SUITE_P(
    DataFiles, CutInputFiles,
    ::testing::Combine(::testing::Values(LayoutCase{"DelimitedSingle", Layout::DelimitedSingle},
                                         LayoutCase{"FixedSingle", Layout::FixedSingle},
                                         LayoutCase{"DelimitedMulti", Layout::DelimitedMulti},
                                         LayoutCase{"FixedMulti", Layout::FixedMulti}),
                       ::testing::Values(CutCase{"CutInsideItsLastValue", false, CutInsideTheLastValue, true},
                                         CutCase{"CutAndPaddedWithNulBytes", false, CutAndPaddedWithNulBytes, true},
                                         CutCase{"ValueEmpty", false, EmptySecondValue, false},
                                         CutCase{"RecordWithANulByte", false, NulInTheSecondRecord, false})),
    CaseName);

INSTANTIATE_TEST_SUITE_P(
    SourceFiles, CutInputFiles,
    ::testing::Combine(::testing::Values(LayoutCase{"Sps", Layout::DelimitedSingle}),
                       ::testing::Values(CutCase{"CutAndPaddedWithNulBytes", true, CutAndPaddedWithNulBytes, true},
                                         CutCase{"RecordWithANulByte", true, NulInTheSecondRecord, false})),
    CaseName);

}  // namespace
