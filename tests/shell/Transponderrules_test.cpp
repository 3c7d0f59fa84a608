#include <gtest/gtest.h>

#include "compute/Indexfixture.h"
#include "output/Outputreport.h"
#include "shell/Transponderrules.h"
#include "shell/Transponderrows.h"

namespace {

class TransponderCommandsTest : public TestSupport::IndexFixture {
protected:
    // Kept in row order and changed in place by the commands, so a selection index names the
    // current position, not the one at SetUp.
    std::vector<receiver_struct> receivers;

    void SetUp() override
    {
        IndexFixture::SetUp();
        receivers = {Receiver(10, 1, 1, Minutes(3)), Receiver(10, 2, 1, Minutes(12)), Receiver(10, 3, 1, Minutes(2))};
        Store(receivers);
    }

    std::vector<std::string> Captions() const
    {
        std::vector<std::string> captions;
        for (const TransponderRow& row : TransponderRowsOf(receivers))
            captions.push_back(row.caption);
        return captions;
    }

    // Wraps a fixed answer as a prompt; ok false stands for a cancelled prompt, as the cases below
    // use it.
    static PromptCall Answer(bool ok, std::string text)
    {
        return [ok, text] { return PromptAnswer{ok, text}; };
    }

    // As the window runs a command: asked first, then its work (none when it ended there).
    bool Run(const TransponderCommands::IndexWork& work)
    {
        return TransponderCommands::RunIndexWork(receivers, parms, work);
    }
};

TEST_F(TransponderCommandsTest, SplitMergeSetAndDelete)
{
    int asked = 0;
    // Splits ID 2 (row 1) at the answer 5: of its observations 0 to 11, 0 to 4 stay at index 1,
    // and 5 to 11 move to a new index 2 that becomes the row right after it.
    ASSERT_TRUE(Run(TransponderCommands::AskAddIndex({1}, [&] {
        ++asked;
        return PromptAnswer{true, "5"};
    })));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(Captions(), (std::vector<std::string>{"Line 10 ID 1 Index 1", "Line 10 ID 2 Index 1",
                                                    "Line 10 ID 2 Index 2", "Line 10 ID 3 Index 1"}));
    EXPECT_EQ(Observed(10, 2, 1), Range(0, 4));
    EXPECT_EQ(Observed(10, 2, 2), Range(5, 11));
    // Row 2 is now the new index, which is marked for solving but not yet solved.
    EXPECT_EQ(TransponderRowOf(receivers[2]).solve, true);
    EXPECT_EQ(TransponderRowOf(receivers[2]).solved, false);

    // No answers are scripted, so the merge question gets the default button, which goes ahead and
    // folds 5 to 11 back into index 1.
    ASSERT_TRUE(Run(TransponderCommands::AskDeleteIndexes({2})));
    EXPECT_EQ(messages.Texts().back(), "Merge selected transponders with parent?");
    EXPECT_EQ(Captions(), (std::vector<std::string>{"Line 10 ID 1 Index 1", "Line 10 ID 2 Index 1",
                                                    "Line 10 ID 3 Index 1"}));
    EXPECT_EQ(Observed(10, 2, 1), Range(0, 11));
    EXPECT_FALSE(Exists(10, 2, 2));

    // After the merge, row 2 is ID 3 again, and it is renumbered to index 4; a non-number answer
    // and a cancelled prompt both make the run return false.
    ASSERT_TRUE(Run(TransponderCommands::AskSetIndex(receivers, {2}, Answer(true, "4"))));
    EXPECT_EQ(Captions().back(), "Line 10 ID 3 Index 4");
    EXPECT_TRUE(Exists(10, 3, 4));
    EXPECT_FALSE(Run(TransponderCommands::AskSetIndex(receivers, {2}, Answer(true, "x"))));
    EXPECT_EQ(messages.Texts().back(), "Invalid index number: x");
    EXPECT_FALSE(Run(TransponderCommands::AskSetIndex(receivers, {2}, Answer(false, ""))));

    // The first deletion gets IDNO and is refused; the second gets IDYES and goes through.
    messages.ScriptAnswers({App::IDNO, App::IDYES});
    EXPECT_FALSE(Run(TransponderCommands::AskDeleteTransponders({0, 2})));
    EXPECT_TRUE(Exists(10, 1, 1));
    ASSERT_TRUE(Run(TransponderCommands::AskDeleteTransponders({0, 2})));
    EXPECT_EQ(Captions(), std::vector<std::string>{"Line 10 ID 2 Index 1"});
    // Confirmed as permanent: the project database loses them too, observations and all.
    EXPECT_FALSE(Exists(10, 1, 1));
    EXPECT_FALSE(Exists(10, 3, 4));
    EXPECT_EQ(Count("receiver"), 1);
    // The 12 observations left are ID 2's; those of IDs 1 and 3 went with their receivers.
    EXPECT_EQ(Count("fb"), 12);
    EXPECT_EQ(Observed(10, 2, 1), Range(0, 11));
}

TEST_F(TransponderCommandsTest, AddIndexNeedsOneRowAndAnOk)
{
    int asked = 0;
    const PromptCall count = [&] {
        ++asked;
        return PromptAnswer{true, "1"};
    };
    // Two rows and no rows are both refused before the prompt is asked, since asked stays 0; a
    // cancelled prompt leaves three rows and adds no index.
    EXPECT_FALSE(Run(TransponderCommands::AskAddIndex({0, 1}, count)));
    EXPECT_EQ(messages.Texts().back(), "This action can only be performed on a single transponders");
    EXPECT_FALSE(Run(TransponderCommands::AskAddIndex({}, count)));
    EXPECT_EQ(asked, 0);
    EXPECT_FALSE(Run(TransponderCommands::AskAddIndex({1}, Answer(false, "3"))));
    EXPECT_EQ(receivers.size(), 3u);
    EXPECT_FALSE(Exists(10, 2, 2));
}

TEST_F(TransponderCommandsTest, IndexReportOfAPointWithTwoIndexes)
{
    // ID 2 index 1 gets four observations with the third gated, so they fall into two runs with
    // obs2 between them.
    std::vector<FB_struct> fbs = Minutes(4);
    fbs[2].status = ObservationStatus::IndexGated;  // closes the first run
    receivers = {Receiver(10, 1, 1, Minutes(2)), Receiver(10, 2, 1, fbs), Receiver(10, 2, 2, Minutes(1))};
    for (receiver_struct& r : receivers)
        for (std::size_t i = 0; i < r.fbs.size(); ++i)
            r.fbs[i].name = "obs" + std::to_string(i);
    Store(receivers);
    // Only index 2's receiver is selected, which decides whose observations stay loaded after the
    // report.
    receivers[2].selected = true;

    std::vector<std::string> errors;
    const auto report = TransponderCommands::IndexReportLines({1, 2}, receivers, parms, errors);
    ASSERT_TRUE(report.has_value());
    EXPECT_TRUE(errors.empty());
    const std::vector<std::string>& lines = *report;
    // Each run shows as its first and last observation followed by a blank line, so the
    // one-observation runs (obs3 after the gate, and index 2's obs0) show twice, and the gated
    // obs2 appears in neither.
    const std::vector<std::string> expected{
        IndexReportHeading,
        "1                          obs0 200 00:00:00",
        "1                          obs1 200 00:01:00",
        "",
        "1                          obs3 200 00:03:00",
        "1                          obs3 200 00:03:00",
        "",
        "2                          obs0 200 00:00:00",
        "2                          obs0 200 00:00:00",
        "",
        std::string(65, '_'),
        "",
    };
    EXPECT_EQ(lines, expected);
    EXPECT_TRUE(receivers[1].fbs.empty());   // not selected: released again
    EXPECT_EQ(receivers[2].fbs.size(), 1u);  // selected: kept
}

TEST_F(TransponderCommandsTest, ReadObservationsPointsThemAtTheCurrentSources)
{
    // With no sources given, reading still loads all 12 stored observations of ID 2.
    EXPECT_TRUE(TransponderCommands::ReadObservations(receivers[1], parms, {}));
    EXPECT_EQ(receivers[1].fbs.size(), 12u);

    // Stored against shot 0 of a source list read again since, in another order.
    std::vector<FB_struct> fbs = Minutes(2);
    for (FB_struct& fb : fbs) {
        fb.s_idx = 0;
        SetSourceLineText(fb, 1001);
        SetSourcePointText(fb, 5);
        SetSourceIndexText(fb, 1);
    }
    receivers = {Receiver(10, 4, 1, fbs)};
    Store(receivers);
    std::vector<source_struct> sources(2);
    for (source_struct& s : sources) {
        s.linenum = 1001;
        s.sps_index = 1;
    }
    sources[0].num = 7;
    sources[1].num = 5;
    ASSERT_TRUE(TransponderCommands::ReadObservations(receivers[0], parms, sources));
    ASSERT_EQ(receivers[0].fbs.size(), 2u);
    // Reading matched each observation to its source by the stored line, point and index text,
    // moving s_idx from 0 to 1.
    for (const FB_struct& fb : receivers[0].fbs)
        EXPECT_EQ(fb.s_idx, 1);
}

}  // namespace
