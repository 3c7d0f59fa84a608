// What becomes of a data file once its reader is done: applied or not, what is said, and
// the status it keeps.
#include "import/Datafileend.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "import/Inputfiles.h"

namespace {

// Checks what happens to one data file when its reader is done. AppliesWhatItGave decides, from
// the file's status and whether it was read whole and gave observations, whether what it gave is
// applied. AppendUnstoredFileMessages says why a file was not stored. StatusToReadAgain picks the
// status the file keeps. Each case fills a data_file_read_end_struct for the same file name, sets
// only the fields it varies and compares the messages that come back.
struct end_case_struct {
    const char* name;
    std::int32_t status;
    bool whole;
    bool gaveObservations;
    bool applies;
    const char* message;  // the start of what is said after the name, or empty
};

// Only the first two rows are applied, whatever the status. A whole file that gave nothing gets
// one message, and a changed file's message adds that the project keeps what it gave before. A
// file not read whole gets no message from this call.
TEST(DataFileEnd, OnlyAFileReadWholeThatGaveAnObservationIsApplied)
{
    const std::vector<end_case_struct> cases{
        {"read whole", FileStatusChanged, true, true, true, ""},
        {"new and read whole", FileStatusNew, true, true, true, ""},
        {"emptied, read before", FileStatusChanged, true, false, false,
         ": no observation was read from it, so nothing of it was stored; the project keeps the observations it "
         "gave before, and the next import reads it again"},
        {"new, giving nothing", FileStatusNew, true, false, false,
         ": no observation was read from it, so nothing of it was stored, and the next import reads it again"},
        {"not read whole", FileStatusChanged, false, true, false, ""},
        {"not read whole, nothing given", FileStatusChanged, false, false, false, ""},
    };
    for (const end_case_struct& c : cases) {
        SCOPED_TRACE(c.name);
        data_file_read_end_struct end;
        end.name = "Survey_1001.txt";
        end.status = c.status;
        end.whole = c.whole;
        end.gaveObservations = c.gaveObservations;
        std::vector<std::string> messages;
        EXPECT_EQ(AppliesWhatItGave(end, messages), c.applies);
        // An empty expected text means no message at all; otherwise exactly one message, the file
        // name followed by that text.
        if (std::string(c.message).empty())
            EXPECT_TRUE(messages.empty());
        else
            EXPECT_EQ(messages, std::vector<std::string>{"Survey_1001.txt" + std::string(c.message)});
    }
}

// The expected messages are checked only by their start, so whatever follows, such as the counts,
// may vary.
TEST(DataFileEnd, AFileNotStoredSaysWhyAndStaysToBeRead)
{
    struct unstored_case_struct {
        const char* name;
        bool applied;
        std::size_t pointsApplied;
        bool cutShort;
        bool stopRequested;
        std::vector<std::string> said;  // the start of each message after the name
        bool removalFailed = false;     // removing what the read stored failed, leaving:
        std::int64_t rowsLeft = 0;
        std::int64_t receiversLeft = 0;
    };
    // Applied with 3 points gives the part-way message; applied with 0 and no failed removal says
    // nothing. A requested stop silences the cut-short text. A failed removal quotes rowsLeft and
    // receiversLeft, a rowsLeft of -1 becomes "some of what its read stored stays stored", and 0
    // with 0 falls back to the plain cut-short text.
    const std::vector<unstored_case_struct> cases{
        {"store stopped part way", true, 3, false, false, {": stopped part way through storing what changed: 3 "}},
        {"store failed before any point", true, 0, false, false, {}},
        {"cut short", false, 0, true, false, {": not read to its end, so none of it was stored"}},
        {"cut short by a stop", false, 0, true, true, {}},
        {"gave nothing", false, 0, false, false, {}},
        {"cut short, its stored steps not removed",
         false,
         0,
         true,
         false,
         {": not read to its end, and removing what its read stored failed: 131204 observation rows of it and 66 "
          "receivers new to the project stay stored; the project lists the file as not read"},
         true,
         131204,
         66},
        {"cut short, its removal failed before any step was stored", false, 0, true, false,
         {": not read to its end, so none of it was stored"}, true, 0, 0},
        {"cut short, what stays not counted", false, 0, true, false,
         {": not read to its end, and removing what its read stored failed: some of what its read stored stays "
          "stored"},
         true, -1, 0},
        {"a step failed, its stored steps not removed", true, 0, false, false,
         {": removing what its read stored failed: 1 observation row of it and 0 receivers new to the project"},
         true, 1, 0},
    };
    for (const unstored_case_struct& c : cases) {
        SCOPED_TRACE(c.name);
        data_file_read_end_struct end;
        end.name = "Survey_1001.txt";
        end.cutShort = c.cutShort;
        end.stopRequested = c.stopRequested;
        end.removalFailed = c.removalFailed;
        end.rowsLeft = c.rowsLeft;
        end.receiversLeft = c.receiversLeft;
        std::vector<std::string> messages;
        AppendUnstoredFileMessages(end, c.applied, c.pointsApplied, 2, messages);
        ASSERT_EQ(messages.size(), c.said.size());
        // rfind at position 0 returns 0 only when the message starts with the expected text, so
        // this is a prefix test.
        for (std::size_t k = 0; k < messages.size(); ++k)
            EXPECT_EQ(messages[k].rfind("Survey_1001.txt" + c.said[k], 0), 0u) << messages[k];
    }
    // Unchanged and Changed both become Changed; New stays New.
    EXPECT_EQ(StatusToReadAgain(FileStatusUnchanged), FileStatusChanged);
    EXPECT_EQ(StatusToReadAgain(FileStatusChanged), FileStatusChanged);
    EXPECT_EQ(StatusToReadAgain(FileStatusNew), FileStatusNew);
}

}  // namespace
