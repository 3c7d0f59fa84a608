#include "output/Spsoutputcommand.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <tuple>
#include <string>
#include <vector>

#include "database/Dbmanager.h"
#include "framework/utils/Datetimeutils.h"
#include "framework/utils/Versioninfo.h"
#include "support/Filesizelimit.h"
#include "support/Recordingmessageservice.h"
#include "support/Testutils.h"

namespace fs = std::filesystem;
using TestSupport::FileSizeLimit;
using TestSupport::ReadFile;
using TestSupport::WriteFile;

namespace {

receiver_struct Station(double line, double point, double offset)
{
    receiver_struct r;
    r.linenum = line;
    r.num = point;
    r.sps_index = 1;
    r.offset = offset;
    r.compute.E0 = 500000.0 + offset;
    r.compute.N0 = 6000000.0;
    r.compute.Z0 = 30.0;
    r.sps_attributes.day_str = "123";
    r.sps_attributes.time_str = "101010";
    return r;
}

receiver_struct Solved(double line, double point, double offset)
{
    receiver_struct r = Station(line, point, offset);
    r.status = ReceiverStatus::Solved;
    r.solved = true;
    r.depth_computed = true;
    r.compute.E = 500001.0 + offset;
    r.compute.N = 6000002.0;
    r.compute.Z = 40.0;
    return r;
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find("\r\n", start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

std::vector<std::string> Records(const fs::path& file)
{
    std::vector<std::string> records;
    for (const std::string& line : Lines(ReadFile(file)))
        if (!line.empty() && line[0] == 'R')
            records.push_back(line);
    return records;
}

class RecordingObserver : public SpsOutputObserver {
public:
    void ShowReceiverFilesPage() override { ++pageShown; }
    std::string StatusText() override { return status; }
    void SetStatusText(const std::string& text) override
    {
        status = text;
        statusHistory.push_back(text);
        if (onStatus)
            onStatus();
    }
    int pageShown = 0;
    std::string status = "Ready";
    std::vector<std::string> statusHistory;
    std::function<void()> onStatus;
};

// Preplot line 1001: points 1 to 9 every 50 m; solved transponders at points 1, 3, 5, 7, 9.
// Preplot line 1002 has no transponders.
class SpsOutputCommand : public ::testing::Test {
protected:
    SpsOutputCommand()
    {
        for (int p = 1; p <= 9; ++p)
            preplot.push_back(Station(1001, p, (p - 1) * 50.0));
        preplot.push_back(Station(1002, 1, 0.0));
        for (int p = 1; p <= 9; p += 2)
            receivers.push_back(Solved(1001, p, (p - 1) * 50.0));
        settings.outputFolder = (dir.Path() / "out").string();
        settings.revision = 2;
        settings.outputMode = SpsOutputSolvedReceivers;
        settings.interpolation = SpsInterpolateUnsolved;
        settings.modelSize = 2;
        settings.polynomialOrder = 1;
        settings.maxInterpolationDistance = 350.0;
        settings.maxExtrapolationDistance = 50.0;
        settings.instrumentCodes = {"HG"};
        settings.reportDateTime = Utils::EncodeDateTime(2026, 12, 13, 8, 5, 0, 0);
    }

    SpsOutputResult Run() { return OutputSpsReceiverFiles(settings, receivers, preplot, receiverLines, &observer); }
    fs::path Out(const std::string& name) const { return dir.Path() / "out" / name; }

    TestSupport::TempDir dir;
    TestSupport::ScopedRecordingMessageService messages;
    RecordingObserver observer;
    SpsOutputSettings settings;
    std::vector<receiver_struct> receivers;
    std::vector<receiver_struct> preplot;
    std::vector<line_struct> receiverLines;
};

TEST_F(SpsOutputCommand, WritesOneFilePerLineWithTransponders_AndTheReport)
{
    settings.suffix = "A";
    settings.indexOverride = "10";
    const SpsOutputResult result = Run();

    ASSERT_EQ(result.end, SpsOutputEnd::Written);
    EXPECT_TRUE(messages.Texts().empty());
    EXPECT_EQ(result.files, std::vector<std::string>{Out("1001.A.R01").string()});
    EXPECT_FALSE(fs::exists(Out("1002.A.R01")));
    const std::vector<std::string> records = Records(Out("1001.A.R01"));
    ASSERT_EQ(records.size(), 9u);  // every station solved or interpolated
    for (const std::string& record : records) {
        EXPECT_EQ(record.size(), 80u);
        EXPECT_EQ(record.substr(23, 3), "AHG") << record;  // index override 10 = 'A'
    }
    EXPECT_EQ(records[1].substr(46, 19), " 500051.0 6000002.0");  // point 2 interpolated

    ASSERT_EQ(result.reportPath, Out("OutputReport.00.txt").string());
    const std::vector<std::string> expected{
        std::string(MakerShortName) + " - Tessor ver. " + Utils::GetVersionText(),
        "Output SPS Receiver file",
        Utils::FormatReportDateTime(settings.reportDateTime),
        "",
        "Interpolation: Unsolved receivers",
        "Interpolation method: linear (nearest two transponders)",
        "Maximum extrapolation distance: 50",
        "",
        "Instrument codes:",
        "HG",
        "SPS format revision: 2.1",
        "Station index: A",
        Out("1001.A.R01").string(),  // the file as written, extension included
        "Line: 1001",
        "Number of receivers output: 9",
        "Number of receivers interpolated/extrapolated: 4",
        "Receiver line 1002 has no transponders",
    };
    EXPECT_EQ(Lines(ReadFile(result.reportPath)), expected);
    EXPECT_EQ(result.report, expected);
    EXPECT_EQ(observer.statusHistory.front(), "Writing " + Out("1001.A.R01").string());
    EXPECT_EQ(observer.status, "Ready");
    EXPECT_EQ(messages.CursorDepth(), 0);
}

TEST_F(SpsOutputCommand, NoInstrumentCodeOrACodeTooLongEndsBeforeAnythingIsWritten)
{
    struct Case {
        std::vector<std::string> codes;
        SpsOutputEnd end;
        App::MessageKind kind;
        std::string text;
    };
    const std::vector<Case> cases{
        {{}, SpsOutputEnd::NoComponents, App::MessageKind::Information,
         "No output components configured"},
        {{"HG", "HYD"}, SpsOutputEnd::InvalidCode, App::MessageKind::Error,
         "Instrument code \"HYD\" is longer than two characters"},
    };
    for (const Case& c : cases) {
        TestSupport::ScopedRecordingMessageService boxes;
        settings.instrumentCodes = c.codes;
        observer.pageShown = 0;
        const SpsOutputResult result = Run();
        EXPECT_EQ(result.end, c.end);
        ASSERT_EQ(boxes.Messages().size(), 1u);
        EXPECT_EQ(boxes.Messages()[0].kind, c.kind);
        EXPECT_EQ(boxes.Messages()[0].text, c.text);
        EXPECT_EQ(observer.pageShown, 1);
        EXPECT_FALSE(fs::exists(dir.Path() / "out"));
        EXPECT_EQ(boxes.CursorDepth(), 0);
    }
}

TEST_F(SpsOutputCommand, OverwriteQuestion_NoLeavesEverythingAndYesReplacesAll)
{
    // An old file of the line without transponders alone is enough for the question.
    fs::create_directories(dir.Path() / "out");
    WriteFile(Out("1002.R01"), "old");
    messages.ScriptAnswers({App::IDNO});
    SpsOutputResult result = Run();
    EXPECT_EQ(result.end, SpsOutputEnd::Declined);
    // The question names the file and its folder, and asks as a question.
    ASSERT_EQ(messages.Texts().size(), 1u);
    const std::string asked = messages.Texts()[0];
    EXPECT_NE(asked.find((dir.Path() / "out").string()), std::string::npos) << asked;
    EXPECT_NE(asked.find("\n    1002.R01\n"), std::string::npos) << asked;
    EXPECT_EQ(asked.find("1001.R01"), std::string::npos) << asked;
    EXPECT_EQ(messages.Messages()[0].buttons, App::MB_YESNO);
    EXPECT_EQ(messages.Messages()[0].kind, App::MessageKind::Question);
    EXPECT_FALSE(fs::exists(Out("1001.R01")));
    EXPECT_FALSE(fs::exists(Out("OutputReport.00.txt")));
    EXPECT_EQ(ReadFile(Out("1002.R01")), "old");

    WriteFile(Out("1001.R01"), "old");
    messages.ScriptAnswers({App::IDYES});
    result = Run();
    EXPECT_EQ(result.end, SpsOutputEnd::Written);
    ASSERT_EQ(messages.Texts().size(), 2u);  // one more question, asked once, naming both
    EXPECT_NE(messages.Texts()[1].find("\n    1001.R01\n    1002.R01\n"), std::string::npos) << messages.Texts()[1];
    EXPECT_EQ(Records(Out("1001.R01")).size(), 9u);
    EXPECT_EQ(result.reportPath, Out("OutputReport.00.txt").string());

    // A second run numbers its report after the first.
    result = Run();
    EXPECT_EQ(result.reportPath, Out("OutputReport.01.txt").string());
}

TEST_F(SpsOutputCommand, AnOutputNameThatIsALinkStaysALink)
{
    // The surveyor keeps the line's file elsewhere and links it into the output folder.
    fs::create_directories(Out(""));
    fs::create_directories(dir.Path() / "kept");
    WriteFile(dir.Path() / "kept" / "1001.R01", "the file of an earlier output\r\n");
    fs::create_symlink("../kept/1001.R01", Out("1001.R01"));
    messages.ScriptAnswers({App::IDYES});
    const SpsOutputResult result = Run();
    EXPECT_EQ(result.end, SpsOutputEnd::Written);
    EXPECT_TRUE(fs::is_symlink(Out("1001.R01")));
    EXPECT_EQ(fs::read_symlink(Out("1001.R01")), "../kept/1001.R01");
    EXPECT_EQ(Records(dir.Path() / "kept" / "1001.R01").size(), 9u);
}

TEST_F(SpsOutputCommand, OutputFolderIsCreatedWithItsParents_AndAFailureIsReported)
{
    settings.outputFolder = (dir.Path() / "a" / "b" / "out").string();
    EXPECT_EQ(Run().end, SpsOutputEnd::Written);
    EXPECT_TRUE(fs::exists(dir.Path() / "a" / "b" / "out" / "1001.R01"));

    WriteFile(dir.Path() / "plain", "x");
    settings.outputFolder = (dir.Path() / "plain" / "out").string();
    const SpsOutputResult result = Run();
    EXPECT_EQ(result.end, SpsOutputEnd::FolderNotCreated);
    EXPECT_EQ(messages.Texts().back(),
              "Unable to create the output folder " + settings.outputFolder);
    EXPECT_TRUE(result.report.empty());
}

TEST_F(SpsOutputCommand, AFileThatCannotBeCreatedIsReportedAndTheOtherLinesAreWritten)
{
    for (int p = 1; p <= 3; ++p)
        preplot.push_back(Station(1003, p, (p - 1) * 50.0));
    receivers.push_back(Solved(1003, 1, 0.0));
    receivers.push_back(Solved(1003, 3, 100.0));
    fs::create_directories(Out("1001.R01"));  // a folder where the file should go
    messages.ScriptAnswers({App::IDYES});
    const SpsOutputResult result = Run();
    EXPECT_EQ(result.files, std::vector<std::string>{Out("1003.R01").string()});
    const std::vector<std::string> report = Lines(ReadFile(result.reportPath));
    const auto error = std::find(report.begin(), report.end(),
                                 "Error writing " + Out("1001.R01").string() + ": it is a folder");
    ASSERT_NE(error, report.end());
    EXPECT_EQ(*(error - 1), Out("1001.R01").string());
    EXPECT_EQ(*(error + 1), "Receiver line 1002 has no transponders");  // no counts
    EXPECT_EQ(std::count(report.begin(), report.end(), "Number of receivers output: 3"), 1);
    // The receivers of the lost file are counted as left out.
    ASSERT_EQ(messages.Texts().size(), 2u);
    EXPECT_EQ(messages.Messages()[1].kind, App::MessageKind::Warning);
    EXPECT_EQ(messages.Texts()[1], "3 of 12 receivers written: see the report\nUnable to write " +
                                       Out("1001.R01").string() + ": it is a folder");
}

// Water depths of 150 m in centimetres do not fit the four columns of revision 1.0: every
// receiver is left out, which the report names and a warning counts.
TEST_F(SpsOutputCommand, ReceiversLeftOutAreCountedInAWarning)
{
    struct Case {
        int mode;
        std::string warning;
        std::string file;
    };
    for (const Case& c : {Case{SpsOutputSolvedReceivers, "0 of 5 receivers written: see the report", "1001.R01"},
                          Case{SpsOutputAllReceivers, "0 of 9 receivers written: see the report", "1001.R01"},
                          Case{SpsOutputTransponders, "0 of 5 transponders written: see the report",
                               "Transponder.1001.R01"}}) {
        SCOPED_TRACE(c.warning);
        TestSupport::ScopedRecordingMessageService boxes;
        fs::remove_all(dir.Path() / "out");
        for (receiver_struct& r : receivers)
            r.compute.Z = 150.0;
        for (receiver_struct& r : preplot)
            r.compute.Z0 = 150.0;
        settings.revision = 1;
        settings.centimetres = true;
        settings.outputMode = c.mode;
        settings.interpolation = SpsInterpolateNone;
        const SpsOutputResult result = Run();
        ASSERT_EQ(result.end, SpsOutputEnd::Written);
        EXPECT_TRUE(Records(Out(c.file)).empty());
        ASSERT_FALSE(boxes.Texts().empty());
        EXPECT_EQ(boxes.Messages().back().kind, App::MessageKind::Warning);
        EXPECT_EQ(boxes.Texts().back(), c.warning);
        EXPECT_EQ(result.written, 0);
        const std::vector<std::string> report = Lines(ReadFile(result.reportPath));
        EXPECT_NE(std::find_if(report.begin(), report.end(),
                               [](const std::string& line) { return line.find("water depth") != std::string::npos; }),
                  report.end());
    }
    // Everything written: no warning.
    TestSupport::ScopedRecordingMessageService boxes;
    fs::remove_all(dir.Path() / "out");
    settings.revision = 2;
    settings.outputMode = SpsOutputSolvedReceivers;
    const SpsOutputResult result = Run();
    EXPECT_EQ(result.written, result.asked);
    for (const std::string& text : boxes.Texts())
        EXPECT_EQ(text.find("written: see the report"), std::string::npos) << text;
}

// A solved transponder that no preplot station takes (its record deleted from the receiver
// file, or a whole line missing) is in no file: the report lists it and a warning counts it.
TEST_F(SpsOutputCommand, SolvedTranspondersWithoutAPreplotReceiverAreCountedAndNamed)
{
    struct Case {
        const char* name;
        std::vector<receiver_struct> added;
        int mode;
        std::vector<std::string> unwritten;
        std::string warning;  // empty: none
    };
    receiver_struct failed = Solved(1001, 12, 550.0);
    failed.status = ReceiverStatus::Failed;
    const std::vector<Case> cases{
        {"station deleted", {Solved(1001, 11, 500.0)}, SpsOutputSolvedReceivers, {"Line 1001 ID 11 Index 1"},
         "1 solved transponder has no preplot receiver and was not written: Line 1001 ID 11 Index 1"},
        {"line missing, all receivers", {Solved(1005, 1, 0.0), Solved(1005, 2, 50.0)}, SpsOutputAllReceivers,
         {"Line 1005 ID 1 Index 1", "Line 1005 ID 2 Index 1"},
         "2 solved transponders have no preplot receiver and were not written: Line 1005 ID 1 Index 1, "
         "Line 1005 ID 2 Index 1"},
        {"not solved", {failed}, SpsOutputSolvedReceivers, {}, ""},
        {"transponder files hold every solved one", {Solved(1001, 11, 500.0)}, SpsOutputTransponders, {}, ""},
    };
    const std::vector<receiver_struct> original = receivers;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestSupport::ScopedRecordingMessageService boxes;
        fs::remove_all(dir.Path() / "out");
        receivers = original;
        receivers.insert(receivers.end(), c.added.begin(), c.added.end());
        receiverLines.clear();
        settings.outputMode = c.mode;
        const SpsOutputResult result = Run();
        ASSERT_EQ(result.end, SpsOutputEnd::Written);
        EXPECT_EQ(result.written, result.asked);
        EXPECT_EQ(result.unwrittenTransponders, c.unwritten);
        EXPECT_TRUE(SpsFilesWritten(result));  // the warning is in the report, not a file left out
        const std::vector<std::string> report = Lines(ReadFile(result.reportPath));
        const auto heading = std::find_if(report.begin(), report.end(), [](const std::string& line) {
            return line.find("have no preplot receiver") != std::string::npos ||
                   line.find("has no preplot receiver") != std::string::npos;
        });
        if (c.warning.empty()) {
            EXPECT_EQ(heading, report.end());
            EXPECT_TRUE(boxes.Texts().empty()) << boxes.Texts().front();
            continue;
        }
        ASSERT_NE(heading, report.end());
        EXPECT_EQ(*heading, "WARNING: " + c.warning.substr(0, c.warning.find(':')) + ":");
        EXPECT_EQ(std::vector<std::string>(heading + 1, report.end()), c.unwritten);
        ASSERT_EQ(boxes.Texts().size(), 1u);
        EXPECT_EQ(boxes.Messages()[0].kind, App::MessageKind::Warning);
        EXPECT_EQ(boxes.Texts()[0], c.warning);
    }
}

// A receiver marked to be solved again (its observations changed after it was solved)
// keeps its old result in the record, but that position is never written as solved: the
// output counts it as not up to date, in the report, a warning box and the result.
TEST_F(SpsOutputCommand, AReceiverMarkedToBeSolvedIsNotUpToDateAndItsOldPositionIsNotWritten)
{
    receiver_struct& stale = receivers[1];  // point 3
    stale.status = ReceiverStatus::NotComputed;
    stale.solved = false;
    stale.compute.solve = true;
    stale.compute.E = 123456.0;  // the result of observations no longer stored
    receiver_struct& ticked = receivers[2];  // point 5, left out of the run by the person
    ticked.status = ReceiverStatus::NotComputed;
    ticked.compute.solve = false;
    TestSupport::ScopedRecordingMessageService boxes;

    const SpsOutputResult result = Run();
    ASSERT_EQ(result.end, SpsOutputEnd::Written);
    EXPECT_EQ(result.notUpToDate, (std::vector<std::string>{"Line 1001 ID 3 Index 1"}));
    EXPECT_TRUE(SpsFilesWritten(result));
    const std::string said =
        "1 receiver is not up to date: marked to be solved and not solved yet (their observations changed, or no run "
        "reached them): Line 1001 ID 3 Index 1";
    EXPECT_EQ(SpsNotUpToDateText(result.notUpToDate), said);
    ASSERT_EQ(boxes.Texts().size(), 1u);
    EXPECT_EQ(boxes.Messages()[0].kind, App::MessageKind::Warning);
    EXPECT_EQ(boxes.Texts()[0], said);
    const std::vector<std::string> report = Lines(ReadFile(result.reportPath));
    const auto heading = std::find(report.begin(), report.end(), "WARNING: " + said.substr(0, said.rfind(':')) + ":");
    ASSERT_NE(heading, report.end());
    EXPECT_EQ(*(heading + 1), "Line 1001 ID 3 Index 1");
    for (const std::string& record : Records(Out("1001.R01")))
        EXPECT_EQ(record.find("123456"), std::string::npos) << record;
}

TEST(SpsOutputShortfall, FilesCountAsWrittenUnlessOneWasNotStored)
{
    SpsOutputResult whole;
    whole.asked = 120;
    whole.written = 120;
    EXPECT_TRUE(SpsFilesWritten(whole));
    const std::vector<std::tuple<const char*, std::function<void(SpsOutputResult&)>, bool>> cases{
        {"a file not stored", [](SpsOutputResult& r) { r.failedFiles = {"1001.R01"}; }, false},
        {"declined", [](SpsOutputResult& r) { r.end = SpsOutputEnd::Declined; }, false},
        {"no components", [](SpsOutputResult& r) { r.end = SpsOutputEnd::NoComponents; }, false},
        // What the report warns of is written as the adjustment has it.
        {"one receiver left out", [](SpsOutputResult& r) { r.written = 119; }, true},
        {"a transponder without station", [](SpsOutputResult& r) { r.unwrittenTransponders = {"Line 1 ID 2 Index 1"}; },
         true},
        {"a receiver not up to date", [](SpsOutputResult& r) { r.notUpToDate = {"Line 1 ID 2 Index 1"}; }, true},
    };
    for (const auto& [name, change, written] : cases) {
        SpsOutputResult result = whole;
        change(result);
        EXPECT_EQ(SpsFilesWritten(result), written) << name;
    }

    // Many names: the first ten, the rest counted.
    std::vector<std::string> names;
    for (int i = 1; i <= 12; ++i)
        names.push_back("Line 1 ID " + std::to_string(i) + " Index 1");
    const std::string text = SpsUnwrittenTranspondersText(names);
    EXPECT_EQ(text.rfind("12 solved transponders have no preplot receiver and were not written: Line 1 ID 1 Index 1, ", 0),
              0u);
    EXPECT_NE(text.find("Line 1 ID 10 Index 1 and 2 more"), std::string::npos) << text;
    EXPECT_EQ(text.find("ID 11"), std::string::npos) << text;
}

TEST_F(SpsOutputCommand, AReportThatCannotBeSavedIsReported)
{
    // The folder turns into a plain file once the SPS file is open.
    observer.onStatus = [this] {
        if (observer.status.rfind("Writing", 0) != 0 || fs::is_regular_file(dir.Path() / "out"))
            return;
        fs::remove_all(dir.Path() / "out");
        WriteFile(dir.Path() / "out", "x");
    };
    const SpsOutputResult result = Run();
    EXPECT_EQ(result.end, SpsOutputEnd::Written);
    EXPECT_TRUE(result.reportPath.empty());
    EXPECT_FALSE(result.report.empty());
    // Each box names what was not stored and why, and sends no one to a report that is not there.
    ASSERT_EQ(messages.Texts().size(), 2u);
    EXPECT_EQ(messages.Texts()[0], std::to_string(result.written) + " of " + std::to_string(result.asked) +
                                       " receivers written\nUnable to write " + Out("1001.R01").string() +
                                       ": Not a directory");
    EXPECT_EQ(messages.Texts()[1], "Unable to write the output report " + Out("OutputReport.00.txt").string() +
                                       ": Not a directory");
    EXPECT_EQ(messages.Messages()[1].kind, App::MessageKind::Error);
}

// Every file refused alike (a folder that cannot be written into) is told once, with the
// folder and the reason.
TEST_F(SpsOutputCommand, AFolderThatRefusesEveryFileIsNamedWithTheReason)
{
    for (int p = 1; p <= 3; ++p)
        preplot.push_back(Station(1003, p, (p - 1) * 50.0));
    receivers.push_back(Solved(1003, 1, 0.0));
    observer.onStatus = [this] {
        if (observer.status.rfind("Writing", 0) != 0 || fs::is_regular_file(dir.Path() / "out"))
            return;
        fs::remove_all(dir.Path() / "out");
        WriteFile(dir.Path() / "out", "x");
    };
    const SpsOutputResult result = Run();
    EXPECT_TRUE(result.files.empty());
    ASSERT_EQ(messages.Texts().size(), 2u);
    EXPECT_EQ(messages.Texts()[0], "0 of " + std::to_string(result.asked) + " receivers written\n2 files could not be written in " +
                                       settings.outputFolder + ": Not a directory");
}

TEST_F(SpsOutputCommand, AFullDiskLeavesNoPartialFile_AndAnOldFileWhole)
{
    for (int p = 1; p <= 3; ++p)
        preplot.push_back(Station(1003, p, (p - 1) * 50.0));
    receivers.push_back(Solved(1003, 1, 0.0));
    receivers.push_back(Solved(1003, 3, 100.0));
    fs::create_directories(Out(""));
    WriteFile(Out("1003.R01"), "the file of an earlier output\r\n");
    messages.ScriptAnswers({App::IDYES});
    SpsOutputResult result;
    {
        // Room for the three records of line 1003 and not for the nine of line 1001.
        const FileSizeLimit full(600);
        result = Run();
    }
    EXPECT_EQ(result.failedFiles, std::vector<std::string>{Out("1001.R01").string()});
    EXPECT_EQ(result.files, std::vector<std::string>{Out("1003.R01").string()});
    EXPECT_FALSE(fs::exists(Out("1001.R01")));
    EXPECT_EQ(Records(Out("1003.R01")).size(), 3u);
    const std::vector<std::string> report = Lines(ReadFile(result.reportPath));
    EXPECT_NE(std::find(report.begin(), report.end(),
                        "Error writing " + Out("1001.R01").string() + ": " + std::strerror(EFBIG)),
              report.end());
    EXPECT_EQ(result.failedReasons, std::vector<std::string>{std::strerror(EFBIG)});
    const auto names = [this] {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(Out("")))
            found.push_back(entry.path().filename().string());
        std::sort(found.begin(), found.end());
        return found;
    };
    EXPECT_EQ(names(), (std::vector<std::string>{"1003.R01", "OutputReport.00.txt"}));

    // Nothing fits: the old files stay whole, no report is left and the box says so.
    WriteFile(Out("1001.R01"), "the file of an earlier output\r\n");
    {
        const FileSizeLimit full(100);
        result = Run();
    }
    EXPECT_EQ(result.failedFiles.size(), 2u);
    EXPECT_EQ(ReadFile(Out("1001.R01").string()), "the file of an earlier output\r\n");
    EXPECT_EQ(Records(Out("1003.R01")).size(), 3u);
    EXPECT_TRUE(result.reportPath.empty());
    ASSERT_FALSE(messages.Texts().empty());
    EXPECT_EQ(messages.Texts().back().rfind("Unable to write the output report ", 0), 0u);
    EXPECT_EQ(names(), (std::vector<std::string>{"1001.R01", "1003.R01", "OutputReport.00.txt"}));
}

// What stands at an output name and cannot take the file is named with the reason.
TEST_F(SpsOutputCommand, AnEntryThatCannotTakeTheFileIsReportedWithTheReason)
{
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> make;
        const char* reason;
    };
    const Case cases[] = {
        {"folder", [](const fs::path& p) { fs::create_directories(p); }, "it is a folder"},
        {"named pipe", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); }, "it is not a plain file"},
        {"device", [](const fs::path& p) { fs::create_symlink("/dev/null", p); }, "it is not a plain file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(Out(""));
        fs::create_directories(Out(""));
        c.make(Out("1001.R01"));
        messages.ScriptAnswers({App::IDYES});
        const SpsOutputResult result = Run();
        EXPECT_EQ(result.failedFiles, std::vector<std::string>{Out("1001.R01").string()});
        EXPECT_EQ(result.failedReasons, std::vector<std::string>{c.reason});
        const std::vector<std::string> report = Lines(ReadFile(result.reportPath));
        EXPECT_NE(std::find(report.begin(), report.end(), "Error writing " + Out("1001.R01").string() + ": " + c.reason),
                  report.end());
        fs::remove(Out("1001.R01"));
    }
}

TEST_F(SpsOutputCommand, TransponderModeWritesEveryReceiverLine)
{
    receivers.push_back(Solved(1004, 1, 0.0));
    receivers.back().status = ReceiverStatus::Failed;  // failed: the line's file holds the headers only
    settings.outputMode = SpsOutputTransponders;
    settings.suffix = "A";
    settings.interpolation = SpsInterpolateNone;
    settings.pingerDepth = 2.5f;
    const SpsOutputResult result = Run();

    EXPECT_TRUE(messages.Texts().empty());  // no "None" warning in this mode
    EXPECT_EQ(result.files, (std::vector<std::string>{Out("Transponder.1001.A.R01").string(),
                                                      Out("Transponder.1004.A.R01").string()}));
    EXPECT_EQ(Records(Out("Transponder.1001.A.R01")).size(), 5u);
    EXPECT_TRUE(Records(Out("Transponder.1004.A.R01")).empty());
    EXPECT_EQ(receivers[0].sps_attributes.water_depth, 42.5);
    const std::vector<std::string> report = result.report;
    EXPECT_EQ(std::vector<std::string>(report.begin() + 4, report.end()),
              (std::vector<std::string>{Out("Transponder.1001.A.R01").string(), "Line: 1001",
                                        "Number of transponders output: 5", Out("Transponder.1004.A.R01").string(),
                                        "Line: 1004", "Number of transponders output: 0"}));
    ASSERT_EQ(receiverLines.size(), 2u);
}

TEST_F(SpsOutputCommand, NoneWarnsAndPolynomialSettingsAreReportedAsUsed)
{
    settings.interpolation = SpsInterpolateNone;
    Run();
    EXPECT_EQ(messages.Texts(),
              std::vector<std::string>{"If using acoustic transponders then positions output "
                                       "will be for transponders not receivers"});
    EXPECT_EQ(Records(Out("1001.R01")).size(), 5u);  // only the matched stations

    settings.interpolation = SpsInterpolateAll;
    settings.modelSize = 5;
    settings.polynomialOrder = 9;
    messages.ScriptAnswers({App::IDYES});
    const SpsOutputResult result = Run();
    const std::vector<std::string> expected{"Interpolation: All receivers",
                                            "Interpolation method: polynomial",
                                            "Number of transponders used in polynomial model: 5",
                                            "Nominal polynomial order: 4",
                                            "Maximum extrapolation distance: 50"};
    EXPECT_EQ(std::vector<std::string>(result.report.begin() + 4, result.report.begin() + 9),
              expected);
}

TEST_F(SpsOutputCommand, PreplotWithoutOffsetsStillWrites_EveryStationKilledInModeAll)
{
    // Stations read from plain SPS receiver files carry no offset: none matches.
    for (receiver_struct& r : preplot)
        r.offset = NullDoubleValue;
    settings.outputMode = SpsOutputAllReceivers;
    settings.interpolation = SpsInterpolateNone;
    const SpsOutputResult result = Run();
    ASSERT_EQ(result.end, SpsOutputEnd::Written);
    const std::vector<std::string> records = Records(Out("1001.R01"));
    ASSERT_EQ(records.size(), 9u);
    for (const std::string& record : records)
        EXPECT_EQ(record.substr(24, 2), "KL");
    EXPECT_NE(std::find(result.report.begin(), result.report.end(),
                        "Number of receivers output: 9"),
              result.report.end());
    // No station took a solved transponder: none of their positions is in the file.
    EXPECT_EQ(result.unwrittenTransponders.size(), receivers.size());
}

TEST_F(SpsOutputCommand, ReceiversServeAsPreplotWithoutReceiverFilesOrWithReceiverPositions)
{
    preplot.clear();
    Run();
    EXPECT_EQ(Records(Out("1001.R01")).size(), 5u);
    // Only for the output: the preplot given stays empty.
    EXPECT_TRUE(preplot.empty());

    // Data files with receiver positions replace the preplot too.
    preplot.push_back(Station(1009, 1, 0.0));
    settings.hasReceiverPositions = true;
    messages.ScriptAnswers({App::IDYES});
    const SpsOutputResult result = Run();
    EXPECT_EQ(Records(Out("1001.R01")).size(), 5u);
    EXPECT_EQ(std::count(result.report.begin(), result.report.end(),
                         "Receiver line 1009 has no transponders"),
              0);
    ASSERT_EQ(preplot.size(), 1u);
    EXPECT_EQ(preplot[0].linenum, 1009);
}

// The import matches transponders against the preplot: whatever the output resolves for
// its stations (interpolated positions, statuses, depths, stations of other indexes) stays
// out of it, so that the next import finds every transponder where it left it.
TEST_F(SpsOutputCommand, LeavesThePreplotAsGiven)
{
    const auto fields = [](const std::vector<receiver_struct>& list) {
        std::vector<std::tuple<double, double, std::int32_t, double, double, double, double, double, double, double,
                               double, double, double, ReceiverStatus, bool>>
            values;
        for (const receiver_struct& r : list)
            values.emplace_back(r.linenum, r.num, r.sps_index, r.compute.E, r.compute.N, r.compute.Z, r.compute.E0,
                                r.compute.N0, r.compute.Z0, r.compute.Ef, r.compute.Nf, r.compute.Zf,
                                r.sps_attributes.water_depth, r.status, r.can_output);
        return values;
    };
    // A second deployment of point 3, as Add Index leaves it.
    receiver_struct again = Solved(1001, 3, 100.0);
    again.sps_index = 2;
    again.compute.E += 8.0;
    receivers.insert(receivers.begin() + 2, again);
    const std::vector<receiver_struct> given = preplot;
    for (const int interpolation : {SpsInterpolateNone, SpsInterpolateUnsolved, SpsInterpolateAll}) {
        SCOPED_TRACE(interpolation);
        fs::remove_all(dir.Path() / "out");
        settings.interpolation = interpolation;
        const SpsOutputResult result = Run();
        ASSERT_EQ(result.end, SpsOutputEnd::Written);
        // The second deployment has a record of its own.
        EXPECT_EQ(Records(Out("1001.R01")).size(), interpolation == SpsInterpolateNone ? 6u : 10u);
        EXPECT_EQ(fields(preplot), fields(given));
    }
}

TEST_F(SpsOutputCommand, NoReceiversAtAllGiveTheOpeningLinesOnly)
{
    receivers.clear();
    preplot.clear();
    settings.interpolation = SpsInterpolateAll;
    const SpsOutputResult result = Run();
    EXPECT_TRUE(result.files.empty());
    EXPECT_EQ(result.report.back(), "SPS format revision: 2.1");
    EXPECT_TRUE(fs::exists(result.reportPath));
}

// A point laid twice (point 5 split into index 1 and index 2, each solved at its own
// position): each index's record carries its own position, whether the preplot came from
// the receiver files (one station for the point, as a run reads it) or is the copy of the
// stored transponders a project opened from its database starts with. The report counts
// the records the file holds and warns of nothing.
TEST_F(SpsOutputCommand, EachIndexOfASplitPointIsWrittenAtItsOwnPosition)
{
    receiver_struct second = Solved(1001, 5, 200.0);
    second.sps_index = 2;
    second.compute.E += 8.0;
    second.compute.N -= 3.0;
    receivers.insert(receivers.begin() + 3, second);
    const std::vector<receiver_struct> filesPreplot = preplot;
    std::vector<receiver_struct> storedCopy = receivers;
    storedCopy.push_back(Station(1002, 1, 0.0));
    struct Case {
        const char* name;
        std::vector<receiver_struct> preplot;
        int mode;
        int interpolation;
    };
    for (const Case& c : std::vector<Case>{
             {"preplot from the files", filesPreplot, SpsOutputSolvedReceivers, SpsInterpolateUnsolved},
             {"preplot from the files, all receivers", filesPreplot, SpsOutputAllReceivers, SpsInterpolateNone},
             {"preplot copied from the database", storedCopy, SpsOutputSolvedReceivers, SpsInterpolateUnsolved},
             {"preplot copied from the database, no interpolation", storedCopy, SpsOutputSolvedReceivers,
              SpsInterpolateNone}}) {
        SCOPED_TRACE(c.name);
        TestSupport::ScopedRecordingMessageService boxes;
        fs::remove_all(dir.Path() / "out");
        preplot = c.preplot;
        receiverLines.clear();
        settings.outputMode = c.mode;
        settings.interpolation = c.interpolation;
        const SpsOutputResult result = Run();
        ASSERT_EQ(result.end, SpsOutputEnd::Written);
        EXPECT_TRUE(result.unwrittenTransponders.empty()) << result.unwrittenTransponders.front();
        for (const std::string& text : boxes.Texts())
            EXPECT_EQ(text.find("no preplot receiver"), std::string::npos) << text;

        // Every record of a solved transponder's point and index carries that transponder's position.
        const std::vector<std::string> records = Records(Out("1001.R01"));
        int solvedRecords = 0;
        for (const receiver_struct& t : receivers) {
            int found = 0;
            for (const std::string& record : records) {
                if (std::stod(record.substr(11, 10)) != t.num || record[23] != static_cast<char>('0' + t.sps_index))
                    continue;
                ++found;
                EXPECT_NEAR(std::stod(record.substr(46, 9)), t.compute.E, 0.051) << record;
                EXPECT_NEAR(std::stod(record.substr(55, 10)), t.compute.N, 0.051) << record;
                EXPECT_EQ(record.substr(24, 2), "HG") << record;
            }
            EXPECT_EQ(found, 1) << SpsStationName(t);
            solvedRecords += found;
        }
        EXPECT_EQ(solvedRecords, 6);
        // The report counts what the file holds.
        const std::vector<std::string> report = Lines(ReadFile(result.reportPath));
        const auto line = std::find(report.begin(), report.end(), "Line: 1001");
        ASSERT_NE(line, report.end());
        EXPECT_EQ(*(line + 1), "Number of receivers output: " + std::to_string(records.size()));
        for (const std::string& text : report)
            EXPECT_EQ(text.find("no preplot receiver"), std::string::npos) << text;
        // The preplot is left as it was given: no station of the output's own stays in it.
        EXPECT_EQ(preplot.size(), c.preplot.size());
    }
}

// A point laid twice (split into index 1 and index 2, the second 30 m from the first), under
// each interpolation choice and model size, in the middle of the line and at its end, with
// both indexes solved or the first failed: each index's record is the record the same
// survey without the other index writes (the index column aside). No bracket holds the
// other deployment of a station's own point, and the report counts what the file holds.
TEST_F(SpsOutputCommand, EachIndexOfASplitPointIsWrittenAsTheSurveyWithoutTheOtherIndex)
{
    // Neighbours off a straight line, so that a polynomial shows which transponders it holds.
    for (receiver_struct& r : receivers)
        r.compute.N += 0.3 * (r.num - 5.0) * (r.num - 5.0);
    const std::vector<receiver_struct> laidOnce = receivers;
    struct Split {
        const char* name;
        int point;
        bool firstSolved;
    };
    const std::vector<Split> splits{{"middle, both solved", 5, true},
                                    {"middle, first failed", 5, false},
                                    {"end of the line, both solved", 9, true},
                                    {"end of the line, first failed", 9, false}};
    // The transponders with the point's indexes among those given, in vector order.
    const auto transponders = [&](const Split& split, std::vector<int> indexes) {
        std::vector<receiver_struct> out;
        for (const receiver_struct& r : laidOnce) {
            if (r.num != split.point) {
                out.push_back(r);
                continue;
            }
            for (int index : indexes) {
                receiver_struct d = r;
                d.sps_index = index;
                if (index == 2) {
                    d.compute.E += 24.0;
                    d.compute.N -= 18.0;
                    d.compute.Z += 2.0;
                } else if (!split.firstSolved) {
                    d.status = ReceiverStatus::Failed;
                    d.solved = false;
                }
                out.push_back(d);
            }
        }
        return out;
    };
    // An output of those transponders: the point's records by index (the index blanked), the
    // records the file holds and the report's count of them.
    struct Written {
        std::map<char, std::string> records;
        std::size_t fileRecords = 0;
        std::string reportCount;
    };
    const auto output = [&](std::vector<receiver_struct> given, int point) {
        TestSupport::ScopedRecordingMessageService boxes;
        fs::remove_all(dir.Path() / "out");
        receivers = std::move(given);
        receiverLines.clear();
        const SpsOutputResult result = Run();
        EXPECT_TRUE(result.unwrittenTransponders.empty());
        Written written;
        const std::vector<std::string> all = Records(Out("1001.R01"));
        written.fileRecords = all.size();
        const auto line = std::find(result.report.begin(), result.report.end(), "Line: 1001");
        if (line != result.report.end() && line + 1 != result.report.end())
            written.reportCount = *(line + 1);
        for (std::string record : all) {
            if (std::stod(record.substr(11, 10)) != point)
                continue;
            const char index = record[23];
            record[23] = ' ';
            EXPECT_EQ(written.records.count(index), 0u) << record;
            written.records[index] = record;
        }
        return written;
    };
    settings.outputMode = SpsOutputAllReceivers;
    settings.polynomialOrder = 3;
    for (const Split& split : splits) {
        for (const int choice : {SpsInterpolateNone, SpsInterpolateUnsolved, SpsInterpolateAll}) {
            for (const int model : {2, 3, 4, 5}) {
                SCOPED_TRACE(std::string(split.name) + ", " + SpsInterpolationChoiceText(choice) + ", model " +
                             std::to_string(model));
                settings.interpolation = choice;
                settings.modelSize = model;
                const Written both = output(transponders(split, {1, 2}), split.point);
                const Written first = output(transponders(split, {1}), split.point);
                const Written second = output(transponders(split, {2}), split.point);
                // The preplot has one station for the point, of index 1: alone, either
                // deployment is its.
                ASSERT_EQ(both.records.size(), 2u);
                ASSERT_EQ(first.records.size(), 1u);
                ASSERT_EQ(second.records.size(), 1u);
                EXPECT_EQ(both.records.at('1'), first.records.at('1'));
                EXPECT_EQ(both.records.at('2'), second.records.at('1'));
                // Every station and the second index once each, as the report says.
                EXPECT_EQ(both.fileRecords, 10u);
                EXPECT_EQ(both.reportCount, "Number of receivers output: 10");
            }
        }
    }
}

TEST(SpsOutputDerivedValues, ModelSizeOrderIndexAndNames)
{
    EXPECT_EQ(SpsOutputModelSize(0), 2);
    EXPECT_EQ(SpsOutputModelSize(1), 2);
    EXPECT_EQ(SpsOutputModelSize(5), 5);
    EXPECT_EQ(SpsOutputPolynomialOrder(9, 5), 4);
    EXPECT_EQ(SpsOutputPolynomialOrder(2, 5), 2);

    struct IndexCase {
        std::string text;
        char expected;
    };
    for (const IndexCase& c : std::vector<IndexCase>{{"", ' '}, {"1", '1'}, {"10", 'A'},
                                                     {"35", 'Z'}, {"1A", '1'}, {"36", ' '},
                                                     {"99", ' '}, {"b", 'b'}, {"XY", 'X'}})
        EXPECT_EQ(SpsIndexOverrideChar(c.text), c.expected) << c.text;

    EXPECT_EQ(SpsOutputFileName("out", 1001, "A", false), "out/1001.A.R01");
    EXPECT_EQ(SpsOutputFileName("out", 1001, "", false), "out/1001.R01");
    EXPECT_EQ(SpsOutputFileName("out", 1001.5, "", true), "out/Transponder.1001.5.R01");
    EXPECT_EQ(SpsOutputFileName("out", 1001, "A", true), "out/Transponder.1001.A.R01");
}

}  // namespace

// The project's database records that its SPS files hold its results only when every
// file was written; any other end keeps them outdated.
TEST(SpsOutputRecord, OnlyAnOutputThatWroteEveryFileTakesTheResultsAsWrittenOut)
{
    TestSupport::TempDir dir;
    tessor_parms_struct parms;
    parms.Db_Folder = (dir / "db").string();
    parms.Project_Name = "survey";
    struct Case {
        const char* name;
        SpsOutputEnd end;
        std::vector<std::string> failedFiles;
        bool outdated;
    };
    const std::vector<Case> cases = {
        {"every file written", SpsOutputEnd::Written, {}, false},
        {"a file not written", SpsOutputEnd::Written, {"1001.R01"}, true},
        {"declined", SpsOutputEnd::Declined, {}, true},
        {"no folder", SpsOutputEnd::FolderNotCreated, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            DBManager database(parms);
            ASSERT_TRUE(database.MarkSpsOutputOutdated());
        }
        SpsOutputResult result;
        result.end = c.end;
        result.failedFiles = c.failedFiles;
        std::vector<std::string> errors;
        EXPECT_TRUE(RecordSpsOutputWritten(parms, result, errors));
        EXPECT_TRUE(errors.empty());
        DBManager database(parms);
        bool outdated = false;
        ASSERT_TRUE(database.ReadSpsOutputOutdated(outdated));
        EXPECT_EQ(outdated, c.outdated);
    }
}
