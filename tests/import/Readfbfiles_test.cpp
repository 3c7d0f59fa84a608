#include "import/Readfbfiles.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "Obsreaderfixture.h"
#include "support/Zipfixture.h"

using namespace ObsReaderTest;

namespace {

// The comma-separated format that the one-line records below are written in.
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
    // Preset 3 goes to the formatted reader: this one record gives transponder 12 two
    // observations.
    f.AddFile("tp.txt", "12 09:21:33 x 90 150.25\n", Format(3, "rh#BL", 1, " ", true));
    ASSERT_TRUE(ReadFbFiles(f.context));
    // The single-observation reader gives the default status, the formatted reader not used.
    ASSERT_NE(f.Transponder(1234, 101), nullptr);
    EXPECT_EQ(f.Transponder(1234, 101)->fbs[0].status, ObservationStatus::Default);
    // That transponder is looked up under the default line a receiver_struct starts with.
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
    // Format index 1 is reported as format 2, and index 7 below as format 8: the messages count
    // formats from one.
    f.AddFile("b.txt", "100,09:21:33,1234,101,1\n", Format(0, "rx"));  // incomplete format
    f.AddFile("c.txt", "100,09:21:33,1234,102,1\n", TimeCsv);
    // Two copies of c.txt with format indexes that name no usable format; they come after the
    // failed b.txt, so they too keep status 2.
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
    // Stopping before any file counts as success: nothing is read and the status stays 2.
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
    // The first ask returns false and the second true, so a.txt is read and the run stops before
    // b.txt.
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
    // Cutting the zip member makes its read fail part way; the scripted No declines to go on, so
    // b.txt is never read.
    TestSupport::TruncateFirstZipMember(f.dir / "data.zip", 100);
    f.AddFile("a.txt", "100,09:21:33,1234,101,1\n", TimeCsv);
    f.files[0].path = (f.dir / "data.zip").string() + " > obs.txt";
    f.AddFile("b.txt", "100,09:21:33,1234,102,1\n", TimeCsv);
    f.boxes.ScriptAnswers({App::IDNO});
    EXPECT_FALSE(ReadFbFiles(f.context));
    EXPECT_EQ(f.Transponder(1234, 102), nullptr);
    EXPECT_EQ(f.files[1].status, 2);
}

// Given a store, each reader hands its observations on whenever they fill a batch and keeps
// the rest for the end of the file: together they are what a read that keeps them gives.
// The transponders' storage together stays near a batch, though each gets far more in the file.
TEST_F(ReadFbFilesTest, EachReaderHandsItsObservationsOnInBatches)
{
    struct Case {
        const char* name;
        fbformat_struct format;
        // Observations one record gives: 1 for an SPS record, 2 for a formatted one.
        std::size_t perRecord;
        std::string (*record)(int i);
    };
    const Case cases[] = {
        {"OnePerRecord", Format(6, SpsV21Format), 1,
         [](int i) {
             return SpsV21Record(1001, 2, 100, "09:21:33", 1234, 101 + i % 3, 1, 'T', std::to_string(700 + i) + ".5");
         }},
        {"SeveralPerRecord", Format(3, "rh#BL", 1, " ", true), 2,
         [](int i) { return std::to_string(12 + i % 3) + " 09:21:33 x " + std::to_string(90 + i) + " 150.25"; }},
    };
    // Each transponder's observed values, in the order read.
    using Held = std::map<double, std::vector<double>>;
    // As the import's store: taken and released.
    const auto take = [](std::vector<receiver_struct>& transponders, Held& into) {
        std::size_t taken = 0;
        for (receiver_struct& t : transponders) {
            for (const FB_struct& fb : t.fbs)
                into[t.num].push_back(fb.observed);
            taken += t.fbs.size();
            // Swapping with an empty vector frees the capacity, so the storage check measures only
            // what refilled since the last batch.
            std::vector<FB_struct>().swap(t.fbs);
        }
        return taken;
    };
    const auto storage = [](const std::vector<receiver_struct>& transponders) {
        std::size_t capacity = 0;
        for (const receiver_struct& t : transponders)
            capacity += t.fbs.capacity();
        return capacity;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text;
        for (int i = 0; i < 31; ++i)
            text += c.record(i) + "\n";
        Context kept, handed;
        Held whole, batches;
        std::vector<std::size_t> sizes;
        std::vector<bool> wholeFiles;
        // Both contexts read the same file; only handed has a store, so kept gives the whole-read
        // result to compare against.
        for (Context* r : {&kept, &handed}) {
            r->sources = f.sources;
            r->AddFile("obs.txt", text, c.format);
        }
        handed.context.batchObservations = 3;
        handed.context.storeBatch = [&](const file_attributes_struct& file) {
            EXPECT_EQ(file.path, handed.files[0].path);
            // With three transponders and batches of 3 the bound is 11 for SPS and 13 for
            // formatted records.
            EXPECT_LE(storage(handed.transponders), 3 * 3 + 2 * c.perRecord);
            sizes.push_back(take(handed.transponders, batches));
            return true;
        };
        handed.context.fileRead = [&](std::size_t, bool read) { wholeFiles.push_back(read); };
        ASSERT_TRUE(ReadFbFiles(kept.context));
        ASSERT_TRUE(ReadFbFiles(handed.context));
        take(kept.transponders, whole);
        const std::size_t left = take(handed.transponders, batches);
        EXPECT_EQ(batches, whole);
        EXPECT_EQ(wholeFiles, std::vector<bool>{true});
        ASSERT_GE(sizes.size(), 2u);
        // A batch is handed on once it reaches 3, and a record can push it over by at most
        // perRecord − 1. For SPS each batch is therefore exactly 3, so 31 observations give ten
        // batches and leave 1.
        for (const std::size_t size : sizes) {
            EXPECT_GE(size, 3u);
            EXPECT_LT(size, 3u + c.perRecord);
        }
        EXPECT_LT(left, 3u);
    }
}

// A stop asked for, or a batch the store does not take, ends the file's read: it is not
// whole, and the reader fails it.
TEST_F(ReadFbFilesTest, AStopOrABatchNotTakenEndsTheFileIncomplete)
{
    std::string text;
    for (int i = 0; i < 6; ++i)
        text += SpsV21Record(1001, 2, 100, "09:21:33", 1234, 101 + i, 1, 'T', "768.5") + "\n";
    for (const bool stop : {true, false}) {
        SCOPED_TRACE(stop ? "stop" : "not taken");
        Context r;
        r.sources = f.sources;
        r.AddFile("obs.txt", text, Format(6, SpsV21Format));
        int stored = 0;
        std::vector<bool> read;
        r.context.batchObservations = 1;
        // Stop case: every batch is taken and stop turns true on its third ask. Not-taken case:
        // the first batch is taken and the second refused.
        r.context.storeBatch = [&](const file_attributes_struct&) { return stop || ++stored < 2; };
        r.context.stop = [&] { return stop && ++stored > 2; };
        r.context.fileRead = [&](std::size_t, bool whole) { read.push_back(whole); };
        EXPECT_FALSE(ReadFbFiles(r.context));
        // Either way the file is marked incomplete, fileRead reports it as not whole and its
        // status stays 2.
        EXPECT_TRUE(r.context.fileIncomplete);
        EXPECT_EQ(read, std::vector<bool>{false});
        EXPECT_EQ(r.files[0].status, 2);
    }
}

}  // namespace
