#include "import/Readfbfiles.h"

#include <gtest/gtest.h>

#include "Obsreaderfixture.h"
#include "support/Zipfixture.h"

using namespace ObsReaderTest;

namespace {

const fbformat_struct TimeCsv = Format(0, "dhRrx", 1, ",");

class ReadFbFilesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        f.sources = {Shot(1001, 1, 0, 33693), Shot(1001, 2, 100, 33693)};
    }

    Context f;
};

TEST_F(ReadFbFilesTest, EachPresetGoesToItsReader)
{
    f.AddFile("sps.txt", SpsV21Record(1001, 2, 100, "09:21:33", 1234, 101, 1, 'T', "768.5") + "\n",
              Format(6, SpsV21Format));
    f.AddFile("tp.txt", "12 09:21:33 x 90 150.25\n", Format(3, "rh#BL", 1, " ", true));
    ASSERT_TRUE(ReadFbFiles(f.context));
    // The single-observation reader gives the default status, the formatted reader not used.
    ASSERT_NE(f.Transponder(1234, 101), nullptr);
    EXPECT_EQ(f.Transponder(1234, 101)->fbs[0].status, ObservationStatus::Default);
    const receiver_struct* usbl = f.Transponder(receiver_struct().linenum, 12);
    ASSERT_NE(usbl, nullptr);
    EXPECT_EQ(usbl->fbs.size(), 2u);
    EXPECT_EQ(usbl->fbs[0].status, ObservationStatus::NotUsed);
    EXPECT_EQ(f.files[0].status, 4);
    EXPECT_EQ(f.files[1].status, 4);
}

TEST_F(ReadFbFilesTest, AFailedFileLeavesItsStatusAndThoseAfterIt)
{
    f.AddFile("a.txt", "100,09:21:33,1234,101,1\n", TimeCsv);
    f.AddFile("b.txt", "100,09:21:33,1234,101,1\n", Format(0, "rx"));  // incomplete format
    f.AddFile("c.txt", "100,09:21:33,1234,102,1\n", TimeCsv);
    f.files.push_back(f.files[2]);
    f.files.back().fb_format_idx = 7;  // names no format
    f.files.push_back(f.files[2]);
    f.files.back().fb_format_idx = -1;  // an empty "Format" column
    EXPECT_FALSE(ReadFbFiles(f.context));
    EXPECT_EQ(f.files[0].status, 4);
    for (std::size_t i = 1; i < f.files.size(); ++i) EXPECT_EQ(f.files[i].status, 2) << i;
    EXPECT_TRUE(f.MessagesContain("c.txt: no data format is set; the file was not read"));
    // The files after the failed one are still read.
    EXPECT_NE(f.Transponder(1234, 102), nullptr);
    EXPECT_TRUE(f.MessagesContain("b.txt: data format 2 (\"rx\") cannot be used"));
    EXPECT_TRUE(f.MessagesContain("c.txt: data format 8 does not exist; the file was not read"));
}

TEST_F(ReadFbFilesTest, StopFlagBeforeTheFirstFile)
{
    f.AddFile("a.txt", "100,09:21:33,1234,101,1\n", TimeCsv);
    f.context.stop = [] { return true; };
    EXPECT_TRUE(ReadFbFiles(f.context));
    EXPECT_TRUE(f.transponders.empty());
    EXPECT_EQ(f.files[0].status, 2);
}

TEST_F(ReadFbFilesTest, StopFlagBetweenFiles)
{
    f.AddFile("a.txt", "100,09:21:33,1234,101,1\n", TimeCsv);
    f.AddFile("b.txt", "100,09:21:33,1234,102,1\n", TimeCsv);
    int asked = 0;
    f.context.stop = [&] { return ++asked > 1; };
    EXPECT_TRUE(ReadFbFiles(f.context));
    EXPECT_EQ(f.transponders.size(), 1u);
    EXPECT_EQ(f.files[0].status, 4);
    EXPECT_EQ(f.files[1].status, 2);
}

TEST_F(ReadFbFilesTest, DecliningToGoOnAfterAReadErrorEndsTheRun)
{
    std::string text;
    for (int i = 0; i < 2000; ++i) text += "100,09:21:33,1234,101,768.5\n";
    TestSupport::WriteZip(f.dir / "data.zip", {{"obs.txt", text}});
    TestSupport::TruncateFirstZipMember(f.dir / "data.zip", 100);
    f.AddFile("a.txt", "100,09:21:33,1234,101,1\n", TimeCsv);
    f.files[0].path = (f.dir / "data.zip").string() + " > obs.txt";
    f.AddFile("b.txt", "100,09:21:33,1234,102,1\n", TimeCsv);
    f.boxes.ScriptAnswers({App::IDNO});
    EXPECT_FALSE(ReadFbFiles(f.context));
    EXPECT_EQ(f.Transponder(1234, 102), nullptr);
    EXPECT_EQ(f.files[1].status, 2);
}

}  // namespace
