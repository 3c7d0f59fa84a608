// A project run with broken inputs fails, naming why, and a run that fails is never
// reported as a success (the runner's exit code follows the report).
#include "Surveygen.h"
#include "Surveyrun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>

#include "framework/utils/Stringutils.h"
#include "model/Tessorprojectmanager.h"
#include "support/Testutils.h"

namespace {

using namespace SurveyGen;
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
        FailureCase{"NulInADataRecord", NulInSecondDataRecord, "", ".txt line 2: the record holds a NUL byte"},
        FailureCase{"RangesWrittenAsR", RangesAsR, "",
                    "records of a type the adjustment does not use, stored as read: type \"R\""}),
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

}  // namespace
