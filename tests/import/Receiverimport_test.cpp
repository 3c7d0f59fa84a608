#include "import/Receiverimport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "import/Importtestsupport.h"
#include "import/Inputfiles.h"
#include "support/Recordingmessageservice.h"
#include "support/Testutils.h"

namespace {

using namespace ImportTest;
using TestSupport::WriteFile;
namespace fs = std::filesystem;

class ReceiverImportTest : public ProjectFixture {
protected:
    ReceiverImportTest()
    {
        context.ProjectPath = (dir / "survey.fbp").string();
        context.ProjectVersion = 4.02;
        WriteFile(dir / "survey.rsf", "old receivers");
        WriteFile(dir / "survey.rsf.keep", "not this one");
    }

    // Revision 1.0 (undetectable, asked) first, then two of revision 2.1 with their header;
    // point 8 index 1 of line 1002 is in both of those.
    void WriteReceiverFiles()
    {
        WriteFile(dir / "rcv" / "a.r", Lines({SpsReceiver10("1001", "5", '1'), SpsReceiver10("1001", "6", '1')}));
        WriteFile(dir / "rcv" / "b.r",
                  Lines({SpsReceiver21("1002", "7", '1', ""), SpsReceiver21("1002", "8", '1', "G2"),
                         SpsReceiver21("1002", "9", '1', "G1")},
                        Sps21Header));
        WriteFile(dir / "rcv" / "c.r", Lines({SpsReceiver21("1002", "8", '1', "G1")}, Sps21Header));
        ImportTest::AgeFiles(dir / "rcv");
        context.Pages.RDstList = {"a.r", "b.r", "c.r"};
    }

    bool Import(bool force = false)
    {
        Compare();
        const bool read = ReadReceiverFiles(context, false, force, warnings);
        if (read)
            RecordRead(ReceiverFileType);
        return read;
    }
};

TEST_F(ReceiverImportTest, FilesOfBothRevisionsRepeatsComponentsAndLineIndex)
{
    WriteReceiverFiles();
    host.revisionAnswer = 1;
    ASSERT_TRUE(Import());
    ASSERT_EQ(host.asked.size(), 1u);
    EXPECT_EQ(fs::path(host.asked[0]).filename(), "a.r");
    EXPECT_EQ(settings.GetFormatList().at((dir / "rcv" / "a.r").string()), 1);
    EXPECT_EQ(state.CurrentSpsRevision, 1);

    // Each file with its own columns; the repeated point 1002-8-1 kept once.
    std::vector<std::pair<double, double>> keys;
    for (const auto& r : state.Preplot)
        keys.emplace_back(r.linenum, r.num);
    EXPECT_EQ(keys, (std::vector<std::pair<double, double>>{{1001, 5}, {1001, 6}, {1002, 7}, {1002, 8}, {1002, 9}}));
    // Of the repeats the one read first stays; the other is kept aside.
    EXPECT_EQ(state.Preplot[3].code, "G2");
    ASSERT_EQ(state.PreplotRepeats.size(), 1u);
    EXPECT_EQ(state.PreplotRepeats[0].code, "G1");
    // Blank codes are no component.
    EXPECT_EQ(state.InputComponents, (std::vector<std::string>{"G1", "G2"}));
    ASSERT_EQ(state.PreplotLines.size(), 2u);
    EXPECT_EQ(state.PreplotLines[1].linenum, 1002);
    EXPECT_EQ(state.PreplotLines[1].first, 2);
    EXPECT_EQ(state.PreplotLines[1].last, 4);

    // Only the project's exact old receiver file goes, and the warnings say so.
    EXPECT_FALSE(fs::exists(dir / "survey.rsf"));
    EXPECT_TRUE(fs::exists(dir / "survey.rsf.keep"));
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find((dir / "survey.rsf").string()), std::string::npos);
    EXPECT_GE(host.clears, 1);
    EXPECT_EQ(host.status, "Ready");
}

TEST_F(ReceiverImportTest, ChangedFileReplacesItsReceiversAndNewerProjectsKeepTheirFile)
{
    WriteReceiverFiles();
    host.revisionAnswer = 1;
    context.ProjectVersion = 4.03;
    ASSERT_TRUE(Import());
    EXPECT_TRUE(fs::exists(dir / "survey.rsf"));
    EXPECT_TRUE(warnings.empty());

    // b.r changes: its receivers are replaced; a.r's stay, and c.r's copy of point 8,
    // kept aside as a repeat, takes the place of b.r's.
    WriteFile(dir / "rcv" / "b.r", Lines({SpsReceiver21("1003", "1", '1', "G3")}, Sps21Header));
    host.asked.clear();
    ASSERT_TRUE(Import());
    EXPECT_TRUE(host.asked.empty());
    ASSERT_EQ(state.Preplot.size(), 4u);
    EXPECT_EQ(state.Preplot[0].num, 5);
    EXPECT_EQ(state.Preplot[1].num, 6);
    EXPECT_EQ(state.Preplot[2].num, 8);
    EXPECT_EQ(state.Preplot[3].linenum, 1003);
    EXPECT_EQ(state.InputComponents, (std::vector<std::string>{"G1", "G3"}));
    EXPECT_EQ(state.CurrentSpsRevision, 2);

    // Nothing changed: nothing read, the list as it was.
    ASSERT_TRUE(Import());
    EXPECT_EQ(state.Preplot.size(), 4u);
    // Forced: every file read again, still no receiver twice.
    ASSERT_TRUE(Import(true));
    EXPECT_EQ(state.Preplot.size(), 4u);
}

// A receiver file that fails when read again (cut in its last record, as a copy that
// stopped leaves it, with or without NUL bytes to the size it had; grid units in
// centimetres under a blank factor to metre) changes nothing of the preplot: the data files
// read in the same import are matched to the preplot as it was, whether it came from the
// files (only the changed file read) or from the stored receivers (every file read).
TEST_F(ReceiverImportTest, AFileThatFailsPutsBackThePreplotHeldBefore)
{
    struct Case {
        const char* name;
        bool preplotFromFiles;
    };
    const std::string whole = Lines({SpsReceiver21("1002", "7", '1', "")}, Sps21Header);
    const std::string cut = Lines({SpsReceiver21("1002", "10", '1', "G1")}).substr(0, 30);
    const std::vector<std::pair<const char*, std::string>> damaged = {
        {"cut", whole + cut},
        {"cut and padded with NUL bytes", whole + cut + std::string(52, '\0')},
        {"blank factor under centimetres",
         Sps21Header + "H20 Description of grid units   Centimetres\r\nH201Factor to metre\r\n" +
             whole.substr(Sps21Header.size())},
    };
    for (const auto& [damage, text] : damaged)
    for (const Case c : {Case{"ReadAgain", true}, Case{"CopiedFromTheStoredReceivers", false}}) {
        SCOPED_TRACE(std::string(damage) + " " + c.name);
        WriteReceiverFiles();
        host.revisionAnswer = 1;
        ASSERT_TRUE(Import(true));
        const auto keysOf = [](const std::vector<receiver_struct>& receivers) {
            std::vector<std::string> keys;
            for (const receiver_struct& r : receivers)
                keys.push_back(std::to_string(r.linenum) + " " + std::to_string(r.num) + " " + r.code);
            return keys;
        };
        const std::vector<std::string> preplot = keysOf(state.Preplot);
        const std::vector<std::string> repeats = keysOf(state.PreplotRepeats);
        ASSERT_EQ(preplot.size(), 5u);
        state.PreplotFromFiles = c.preplotFromFiles;

        WriteFile(dir / "rcv" / "b.r", text);
        Compare();
        bool fileFailed = false;
        const std::size_t errorsBefore = state.FileErrors.size();
        EXPECT_FALSE(ReadReceiverFiles(context, false, false, warnings, &fileFailed));
        EXPECT_TRUE(fileFailed);
        ASSERT_EQ(state.FileErrors.size(), errorsBefore + 1);
        EXPECT_NE(state.FileErrors.back().find("b.r"), std::string::npos) << state.FileErrors.back();
        EXPECT_EQ(keysOf(state.Preplot), preplot);
        EXPECT_EQ(keysOf(state.PreplotRepeats), repeats);
        EXPECT_EQ(state.PreplotFromFiles, c.preplotFromFiles);
    }
}

TEST_F(ReceiverImportTest, NoFilesAndNoRecords)
{
    EXPECT_FALSE(ReadReceiverFiles(context, true, false, warnings));
    EXPECT_FALSE(ReadReceiverFiles(context, false, false, warnings));
    parms.has_receiver_positions = true;
    EXPECT_TRUE(ReadReceiverFiles(context, true, false, warnings));
    parms.has_receiver_positions = false;

    // A file that gives no receiver is said at once and fails the file, also beside a good one.
    WriteFile(dir / "rcv" / "empty.r", Sps21Header);
    context.Pages.RDstList = {"empty.r"};
    Compare();
    bool fileFailed = false;
    EXPECT_FALSE(ReadReceiverFiles(context, true, false, warnings, &fileFailed));
    EXPECT_TRUE(fileFailed);
    const std::string noRecords = "No receiver records found in " + (dir / "rcv" / "empty.r").string();
    EXPECT_EQ(messages.Texts(),
              (std::vector<std::string>{"No receiver files selected", noRecords, "No valid receiver records"}));

    WriteFile(dir / "rcv" / "a.r", Lines({SpsReceiver21("1002", "7", '1', "")}, Sps21Header));
    context.Pages.RDstList = {"a.r", "empty.r"};
    Compare();
    fileFailed = false;
    EXPECT_TRUE(ReadReceiverFiles(context, false, true, warnings, &fileFailed));
    EXPECT_TRUE(fileFailed);
    EXPECT_EQ(state.Preplot.size(), 1u);
    EXPECT_EQ(messages.Texts().back(), noRecords);
    fileFailed = false;
    context.Pages.RDstList = {"a.r"};
    Compare();
    EXPECT_TRUE(ReadReceiverFiles(context, false, true, warnings, &fileFailed));
    EXPECT_FALSE(fileFailed);

    host.closing = true;
    EXPECT_FALSE(ReadReceiverFiles(context, false, true, warnings));
}

// A receiver file read before that now gives no receiver (emptied, or a copy that stopped
// after its header) keeps the receivers it gave in the preplot; the run does not start, and
// a file read in the same pass takes its new receivers.
TEST_F(ReceiverImportTest, AFileThatNowGivesNoReceiverKeepsWhatItGave)
{
    WriteFile(dir / "rcv" / "a.r", Lines({SpsReceiver21("1001", "5", '1', "")}, Sps21Header));
    WriteFile(dir / "rcv" / "b.r",
              Lines({SpsReceiver21("1002", "7", '1', ""), SpsReceiver21("1002", "8", '1', "")}, Sps21Header));
    ImportTest::AgeFiles(dir / "rcv");
    context.Pages.RDstList = {"a.r", "b.r"};
    ASSERT_TRUE(Import());
    ASSERT_EQ(state.Preplot.size(), 3u);

    for (const std::string& failed : {Sps21Header, std::string()}) {
        SCOPED_TRACE(failed.empty() ? "emptied" : "header only");
        WriteFile(dir / "rcv" / "b.r", failed);
        WriteFile(dir / "rcv" / "a.r", Lines({SpsReceiver21("1001", "6", '1', "")}, Sps21Header));
        Compare();
        bool fileFailed = false;
        EXPECT_TRUE(ReadReceiverFiles(context, false, false, warnings, &fileFailed));
        EXPECT_TRUE(fileFailed);
        ASSERT_EQ(state.Preplot.size(), 3u);
        EXPECT_EQ(state.Preplot[0].num, 6);
        EXPECT_EQ(state.Preplot[1].num, 7);
        EXPECT_EQ(state.Preplot[2].num, 8);
        EXPECT_EQ(messages.Texts().back(), "No receiver records found in " + (dir / "rcv" / "b.r").string());
    }
}

TEST_F(ReceiverImportTest, ARepeatWithAnotherPositionIsReportedWithBothLines)
{
    // Point 8 twice in b.r (the second elsewhere) and once more in c.r where b.r has it.
    WriteFile(dir / "rcv" / "b.r",
              Lines({SpsReceiver21("1002", "7", '1', ""), SpsReceiver21("1002", "8", '1', "G2"),
                     SpsReceiver21("1002", "8", '1', "G1").Right(47, 9, "684600.2")},
                    Sps21Header));
    WriteFile(dir / "rcv" / "c.r", Lines({SpsReceiver21("1002", "8", '1', "G1")}, Sps21Header));
    context.Pages.RDstList = {"b.r", "c.r"};
    ASSERT_TRUE(Import());
    const std::string b = (dir / "rcv" / "b.r").string();
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_EQ(warnings[0], "Receiver line 1002 point 8 index 1 is listed twice with different positions: "
                           "E 684590.20 N 3837867.60 (" + b + " line 3) and E 684600.20 N 3837867.60 (" + b +
                           " line 4); the first is kept");
    EXPECT_NE(warnings[1].find("Deleted the out-of-date receiver file"), std::string::npos) << warnings[1];
    // The copy in c.r holds the same position: no word about it. The first record stays.
    ASSERT_EQ(state.Preplot.size(), 2u);
    EXPECT_EQ(state.Preplot[1].compute.E0, 684590.2);
    EXPECT_EQ(state.Preplot[1].code, "G2");
}

TEST(RepeatedReceivers, FirstOfEachRunStays)
{
    auto make = [](const std::string& name, double point, int index, int fileId) {
        receiver_struct r;
        r.linename = name;
        r.num = point;
        r.sps_index = index;
        r.file_id = fileId;
        return r;
    };
    std::vector<receiver_struct> list{make("1001", 5, 1, 1), make("1001", 5, 1, 2), make("1001", 5, 1, 3),
                                      make("1001X", 5, 1, 4), make("1001", 5, 2, 5)};
    EXPECT_EQ(RemoveRepeatedReceivers(list), 2u);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].file_id, 1);
    EXPECT_EQ(list[1].file_id, 4);
    EXPECT_EQ(list[2].file_id, 5);
}

}  // namespace
