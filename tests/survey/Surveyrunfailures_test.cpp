// A project run with broken inputs fails, naming why, and a run that fails is never
// reported as a success (the runner's exit code follows the report).
#include "Surveygen.h"
#include "runner/Runproject.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <sqlite3.h>
#include <sys/stat.h>

#include "database/Dbmanager.h"
#include "framework/utils/Stringutils.h"
#include "model/Tessorprojectmanager.h"
#include "support/Filesizelimit.h"
#include "support/Testutils.h"

namespace {

using namespace SurveyGen;
using TestSupport::FileSizeLimit;
using TestSupport::ReadFile;
using TestSupport::TempDir;
using TestSupport::WriteFile;
namespace fs = std::filesystem;

struct FailureCase {
    const char* name;
    std::function<void(const written_survey_struct&)> breakIt;
    const char* error;  // the start of the report's error; empty: the run succeeds
    const char* message = "";  // a message the run must give besides
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class BrokenInputs : public ::testing::TestWithParam<FailureCase> {};

void Empty(const fs::path& file) { WriteFile(file, ""); }

void Folder(const fs::path& file)
{
    fs::remove(file);
    fs::create_directories(file);
}

TEST_P(BrokenInputs, RunFailsNamingWhy)
{
    survey_spec_struct spec;
    spec.receiverLines = 1;
    spec.receiversPerLine = 3;
    spec.observationsPerReceiver = 12;
    spec.kinds = ObservationKinds::Ranges;
    const Survey survey(spec);
    TempDir dir;
    const written_survey_struct written = WriteSurveyProject(survey, dir.Path());
    GetParam().breakIt(written);

    run_options_struct options;
    options.workFolder = dir / "run";
    const run_report_struct report = RunProject(written.projectFile, options);
    const std::string expected = GetParam().error;
    if (expected.empty()) {
        EXPECT_TRUE(report.ok) << report.error;
    } else {
        EXPECT_FALSE(report.ok);
        EXPECT_EQ(report.error.substr(0, expected.size()), expected) << report.error;
    }
    const std::string message = GetParam().message;
    if (!message.empty()) {
        std::string all;
        for (const std::string& m : report.messages)
            all += m + "\n";
        EXPECT_NE(all.find(message), std::string::npos) << all;
    }
}

// Writes the type letter "R" in place of "L" in the first data file's records.
void RangesAsR(const written_survey_struct& w)
{
    std::string text = ReadFile(w.dataFiles.front());
    for (std::size_t at = 0; (at = text.find(",L,", at)) != std::string::npos; at += 3)
        text[at + 1] = 'R';
    WriteFile(w.dataFiles.front(), text);
}

void CrOnly(const fs::path& file)
{
    std::string text = ReadFile(file);
    std::erase(text, '\n');  // the generator writes CR LF
    WriteFile(file, text);
}

void NulInSecondDataRecord(const written_survey_struct& w)
{
    std::string text = ReadFile(w.dataFiles.front());
    text[text.find('\n') + 3] = '\0';
    WriteFile(w.dataFiles.front(), text);
}

// Where the second receiver record of the SPS receiver file starts, and its line end.
std::pair<std::size_t, std::size_t> SecondReceiverRecord(const std::string& text)
{
    std::size_t at = 0;
    for (int seen = 0; at < text.size(); at = text.find('\n', at) + 1)
        if (text[at] == 'R' && ++seen == 2)
            break;
    return {at, text.find('\n', at)};
}

void SecondReceiverRecordDeleted(const written_survey_struct& w)
{
    std::string text = ReadFile(w.receiverFile);
    const auto [start, end] = SecondReceiverRecord(text);
    text.erase(start, end + 1 - start);
    WriteFile(w.receiverFile, text);
}

void NulInSecondReceiverRecord(const written_survey_struct& w)
{
    std::string text = ReadFile(w.receiverFile);
    text[SecondReceiverRecord(text).first + 5] = '\0';
    WriteFile(w.receiverFile, text);
}

// The first data file as a copy that stopped in the middle of its last record leaves it.
void LastDataRecordCut(const written_survey_struct& w)
{
    std::string text = ReadFile(w.dataFiles.front());
    text.resize(text.size() - 2);  // the generator writes CR LF
    text.resize(text.rfind('\n') + 1 + 12);
    WriteFile(w.dataFiles.front(), text);
}

void LastDataRecordWithoutItsLineEnd(const written_survey_struct& w)
{
    std::string text = ReadFile(w.dataFiles.front());
    text.resize(text.size() - 2);
    WriteFile(w.dataFiles.front(), text);
}

// The value of the second data record is no number.
void SecondDataRecordDoesNotConvert(const written_survey_struct& w)
{
    std::string text = ReadFile(w.dataFiles.front());
    const std::size_t end = text.find('\r', text.find('\n') + 1);
    text.insert(end, ".5");
    WriteFile(w.dataFiles.front(), text);
}

// The first shot's time written as clock.
void FirstShotTime(const written_survey_struct& w, const std::string& clock)
{
    std::string text = ReadFile(w.sourceFile);
    std::size_t at = 0;
    while (text[at] != 'S')
        at = text.find('\n', at) + 1;
    text.replace(at + 74, 6, clock);
    WriteFile(w.sourceFile, text);
}

// The first shot's time written with an hour, minute and second beyond their units.
void FirstShotTimeBeyondItsUnits(const written_survey_struct& w) { FirstShotTime(w, "256199"); }

// The value of the second data record left empty ("...,L,").
void SecondDataValueEmpty(const written_survey_struct& w)
{
    std::string text = ReadFile(w.dataFiles.front());
    const std::size_t end = text.find('\r', text.find('\n') + 1);
    const std::size_t value = text.rfind(',', end) + 1;
    text.erase(value, end - value);
    WriteFile(w.dataFiles.front(), text);
}

// The last data record cut inside its value's decimals, without its line end.
void LastDataValueCut(const written_survey_struct& w)
{
    std::string text = ReadFile(w.dataFiles.front());
    text.resize(text.size() - 4);  // CR LF and two decimals
    WriteFile(w.dataFiles.front(), text);
}

// A copy that stopped inside the file's last record and kept the file's size.
void PaddedWithNulBytes(const fs::path& file)
{
    std::string text = ReadFile(file);
    const std::size_t cut = text.rfind('\n', text.size() - 3) + 20;
    std::fill(text.begin() + static_cast<std::ptrdiff_t>(cut), text.end(), '\0');
    WriteFile(file, text);
}

// The receiver file's grid units in centimetres with a blank factor to metre.
void BlankFactorUnderCentimetres(const written_survey_struct& w)
{
    // After the H00 record, which tells the file's revision.
    std::string text = ReadFile(w.receiverFile);
    text.insert(text.find('\n') + 1,
                "H20 Description of grid units   Centimetres\r\nH201Factor to metre\r\nH26 Depth units Centimetres\r\n");
    WriteFile(w.receiverFile, text);
}

INSTANTIATE_TEST_SUITE_P(
    Runner, BrokenInputs,
    ::testing::Values(
        FailureCase{"Intact", [](const auto&) {}, ""},
        FailureCase{"EmptyReceiverFile", [](const auto& w) { Empty(w.receiverFile); },
                    "The run did not start: No receiver records found in "},
        FailureCase{"ReceiverFileIsAFolder", [](const auto& w) { Folder(w.receiverFile); },
                    "The run did not start: Receiver file ", "Survey.R01 is a folder"},
        FailureCase{"MissingReceiverFile", [](const auto& w) { fs::remove(w.receiverFile); },
                    "The run did not start: Receiver file ", "Survey.R01 not found"},
        FailureCase{"EmptySourceFile", [](const auto& w) { Empty(w.sourceFile); },
                    "The run did not start: No source records found in "},
        FailureCase{"SourceFileIsAFolder", [](const auto& w) { Folder(w.sourceFile); },
                    "The run did not start: Source file ", "Survey.S01 is a folder"},
        FailureCase{"EmptyDataFile", [](const auto& w) { Empty(w.dataFiles.front()); },
                    "The run did not start: No observation records found in "},
        FailureCase{"DataFileInUtf16",
                    [](const auto& w) {
                        const std::string text = ReadFile(w.dataFiles.front());
                        WriteFile(w.dataFiles.front(), "\xFF\xFE" + Utils::Utf8ToUtf16(text, false));
                    },
                    ""},
        FailureCase{"DataFileWithCrLineEnds", [](const auto& w) { CrOnly(w.dataFiles.front()); }, ""},
        FailureCase{"NulInADataRecord", NulInSecondDataRecord, "The import reported 1 error(s): ",
                    ".txt line 2: the record holds a NUL byte"},
        FailureCase{"EmptyValueInADataRecord", SecondDataValueEmpty, "The import reported 1 error(s): ",
                    ".txt line 2: field \"x\" (field 9) is empty, which is no number"},
        FailureCase{"DataFileCutInItsLastValue", LastDataValueCut, "The run did not start: ",
                    "its last field stops short of that field in every record before it"},
        FailureCase{"DataFileCutAndPaddedWithNulBytes", [](const auto& w) { PaddedWithNulBytes(w.dataFiles.front()); },
                    "The run did not start: ", "(NUL bytes fill the file from there to its end)"},
        FailureCase{"SourceFileCutAndPaddedWithNulBytes", [](const auto& w) { PaddedWithNulBytes(w.sourceFile); },
                    "The run did not start: ", "(NUL bytes fill the file from there to its end)"},
        FailureCase{"ReceiverFileInCentimetresWithABlankFactor", BlankFactorUnderCentimetres,
                    "The run did not start: ", "its factor to metre is blank, while line 2 gives its grid units as"},
        FailureCase{"ShotTimeWithABlankInside", [](const auto& w) { FirstShotTime(w, "0148 0"); },
                    "The import reported 1 error(s): File ",
                    "(line 2: the time (columns 75-80) holds \"0148 0\", no time written whole (hhmmss))"},
        FailureCase{"ReceiverFileLedByTextLines",
                    [](const auto& w) {
                        WriteFile(w.receiverFile, "Really good stuff up here.\r\nReally good stuff up here.\r\n"
                                                  "Really good stuff up here.\r\nR\r\n" +
                                                      ReadFile(w.receiverFile));
                    },
                    "", "4 lines of text, not records, passed over (lines 1, 2, 3, 4)."},
        FailureCase{"RangesWrittenAsR", RangesAsR, "",
                    "records of a type the adjustment does not use, stored as read: type \"R\""},
        FailureCase{"DataFileCutInItsLastRecord", LastDataRecordCut, "The run did not start: ",
                    ".txt: not read to its end, so none of it was stored"},
        FailureCase{"LastDataRecordWithoutItsLineEnd", LastDataRecordWithoutItsLineEnd, ""},
        FailureCase{"ADataRecordThatDoesNotConvert", SecondDataRecordDoesNotConvert,
                    "The import reported 1 error(s): ", ".txt line 2: field \"x\" (field 9) holds"},
        FailureCase{"ShotTimeBeyondItsUnits", FirstShotTimeBeyondItsUnits, "",
                    "whose time is no time of day (line 2 \"256199\"): its shot takes no part in matching by time"}),
    [](const auto& info) { return std::string(info.param.name); });

// Revision 1.0 in centimetres on a seabed of 150 m: no water depth fits its four columns,
// so the files hold headers only and the run fails saying how many receivers were left out.
TEST(SurveyRunOutput, ReceiversLeftOutOfTheSpsFilesFailTheRun)
{
    survey_spec_struct spec;
    spec.receiverLines = 1;
    spec.receiversPerLine = 3;
    spec.observationsPerReceiver = 40;
    spec.kinds = ObservationKinds::Mixed;
    spec.seabedDepth = 150.0;
    const Survey survey(spec);
    TempDir dir;
    const written_survey_struct written = WriteSurveyProject(survey, dir.Path());
    tessor_parms_struct parms;
    double version = 0.0;
    ASSERT_TRUE(LoadProjectFile(written.projectFile.string(), version, parms));
    parms.SPS_Output_Format = 1;
    parms.Use_CM_Precision = true;
    ASSERT_TRUE(SaveProjectFile(written.projectFile.string(), version, parms));

    run_options_struct options;
    options.workFolder = dir / "run";
    const run_report_struct report = RunProject(written.projectFile, options);
    EXPECT_EQ(report.solved, 3);
    EXPECT_FALSE(report.ok);
    EXPECT_EQ(report.error, "The SPS output wrote 0 of 3 receivers");
    EXPECT_NE(std::find(report.messages.begin(), report.messages.end(), "0 of 3 receivers written: see the report"),
              report.messages.end());
}

// A station missing from the preplot (its record deleted, or skipped for a NUL byte): its
// solved transponder is in no SPS file, which the run names as it fails. A NUL byte is a
// fault of the receiver file besides, which the run names first.
TEST(SurveyRunOutput, ASolvedTransponderWithoutAPreplotReceiverFailsTheRun)
{
    const std::string expected =
        "1 solved transponder has no preplot receiver and was not written: Line 1001 ID 2002 Index 1";
    struct Case {
        const char* name;
        std::function<void(const written_survey_struct&)> breakIt;
        std::string error;
    };
    for (const auto& [name, breakIt, error] :
         std::vector<Case>{{"deleted", SecondReceiverRecordDeleted, "SPS output: " + expected},
                           {"NUL byte", NulInSecondReceiverRecord, "The import reported 1 error(s): File "}}) {
        SCOPED_TRACE(name);
        survey_spec_struct spec;
        spec.receiverLines = 1;
        spec.receiversPerLine = 3;
        spec.observationsPerReceiver = 40;
        spec.kinds = ObservationKinds::Mixed;
        const Survey survey(spec);
        TempDir dir;
        const written_survey_struct written = WriteSurveyProject(survey, dir.Path());
        breakIt(written);

        run_options_struct options;
        options.workFolder = dir / "run";
        const run_report_struct report = RunProject(written.projectFile, options);
        EXPECT_EQ(report.solved, 3);
        EXPECT_FALSE(report.ok);
        EXPECT_EQ(report.error.rfind(error, 0), 0u) << report.error;
        EXPECT_NE(std::find(report.messages.begin(), report.messages.end(), expected), report.messages.end());
        ASSERT_EQ(report.spsFiles.size(), 1u);
        const std::string file = ReadFile(report.spsFiles.front());
        EXPECT_EQ(file.find("2002.00"), std::string::npos) << file;
    }
}

// The disk fills up as the adjustment begins: every receiver's results fail to be stored,
// most of them in the commit of a group, and the run counts every one.
TEST(SurveyRunDatabase, AFullDiskCountsEveryReceiverWhoseResultsWereNotStored)
{
    survey_spec_struct spec;
    spec.receiverLines = 2;
    spec.receiversPerLine = 3;
    spec.observationsPerReceiver = 12;
    spec.kinds = ObservationKinds::Ranges;
    const Survey survey(spec);
    TempDir dir;
    const written_survey_struct written = WriteSurveyProject(survey, dir.Path());

    run_options_struct options;
    options.workFolder = dir / "run";
    // A connection of the test's keeps the log index in place, so only the writes meet the
    // limit; the limit goes before the SPS output.
    sqlite3* held = nullptr;
    std::unique_ptr<FileSizeLimit> full;
    options.stageEvent = [&](const std::string& stage) {
        if (stage == "adjustment") {
            const std::string path = (options.workFolder / "Database").string();
            for (const fs::directory_entry& e : fs::directory_iterator(path))
                if (e.path().extension() == ".db")
                    sqlite3_open(e.path().string().c_str(), &held);
            ASSERT_NE(held, nullptr);
            ASSERT_EQ(sqlite3_exec(held, "select count(*) from receiver", nullptr, nullptr, nullptr), SQLITE_OK);
            full = std::make_unique<FileSizeLimit>(4096);
        } else if (stage == "sps output") {
            full.reset();
            sqlite3_close(held);
            held = nullptr;
        }
    };
    const run_report_struct report = RunProject(written.projectFile, options);
    full.reset();
    sqlite3_close(held);

    EXPECT_FALSE(report.ok);
    const auto notStored = std::count_if(report.messages.begin(), report.messages.end(), [](const std::string& m) {
        return m.starts_with("Error writing database for transponder ");
    });
    EXPECT_EQ(notStored, 6);
    EXPECT_EQ(report.error, "The results of 6 receiver(s) were not stored");
    // The counts are what the database holds: no result of the run.
    EXPECT_EQ(report.receivers, 6);
    EXPECT_EQ(report.solved, 0);
    EXPECT_EQ(report.notComputed, 6);
}

// A run that does not start changes no stored result, and says so in its counts: the
// receivers a run before it solved are still solved.
TEST(SurveyRunDatabase, ARefusedRunCountsTheResultsThatStayStored)
{
    survey_spec_struct spec;
    spec.receiverLines = 2;
    spec.receiversPerLine = 3;
    spec.observationsPerReceiver = 40;
    spec.kinds = ObservationKinds::Mixed;
    const Survey survey(spec);
    TempDir dir;
    const written_survey_struct written = WriteSurveyProject(survey, dir.Path());
    run_options_struct options;
    options.workFolder = dir / "run";
    const run_report_struct first = RunProject(written.projectFile, options);
    ASSERT_TRUE(first.ok) << first.error;
    ASSERT_EQ(first.solved, 6);

    fs::remove(written.dataFiles.back());
    options.resume = true;
    const run_report_struct refused = RunProject(written.projectFile, options);
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.error.rfind("The run did not start: ", 0), 0u) << refused.error;
    EXPECT_EQ(refused.receivers, 6);
    EXPECT_EQ(refused.solved, 6);
    EXPECT_EQ(refused.failed, 0);
    EXPECT_EQ(refused.notComputed, 0);
}

}  // namespace

namespace {

// What stands at an SPS file's name and cannot take it is named with the reason.
TEST(SurveyRunOutput, AnSpsNameTakenByAFolderOrAPipeFailsTheRunWithTheReason)
{
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> make;
        const char* reason;
    };
    const Case cases[] = {
        {"folder", [](const fs::path& p) { fs::create_directories(p); }, "it is a folder"},
        {"named pipe", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); }, "it is not a plain file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        survey_spec_struct spec;
        spec.receiverLines = 1;
        spec.receiversPerLine = 3;
        spec.observationsPerReceiver = 12;
        spec.kinds = ObservationKinds::Ranges;
        TempDir dir;
        const written_survey_struct written = WriteSurveyProject(Survey(spec), dir.Path());
        run_options_struct options;
        options.workFolder = dir / "run";
        const fs::path taken = options.workFolder / "Output" / "1001.R01";
        options.stageEvent = [&](const std::string& stage) {
            if (stage == "sps output") {
                fs::create_directories(taken.parent_path());
                c.make(taken);
            }
        };
        const run_report_struct report = RunProject(written.projectFile, options);
        EXPECT_FALSE(report.ok);
        EXPECT_EQ(report.error, "The SPS output could not write 1 file(s): " + taken.string() + ": " + c.reason);
    }
}

}  // namespace
