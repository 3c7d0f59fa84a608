/*
 * Exercises the multiplot control helpers that need no window: the series type caption taken from
 * the derived-series flags, the number read from a scale edit and the text written back, a min and
 * max put in order, the reference series kept through box clicks, and the answers to the zoom
 * factor and hot key prompts. Each case calls a helper with literal input and compares its result.
 */
#include "multiplot/Multiplotcontrols.h"

#include <gtest/gtest.h>

using namespace MultiplotControls;

TEST(MultiplotControls, SeriesTypeByDerivedFlag)
{
    struct Case {
        DerivedSeriesFlags flags;
        const char* text;
    };
    // Where two flags are set, the earlier one names the caption, so the first two set gives ROC,
    // not Acc; with no flag set the base name is left as it is.
    const Case cases[] = {
        {{true, true, false, false, false}, "ROC Depth"},
        {{false, true, true, false, false}, "Acc Depth"},
        {{false, false, true, true, false}, "Delta Depth"},
        {{false, false, false, true, false}, "PolyD Depth"},
        {{false, false, false, false, true}, "Raw - Processed"},
        {{}, "Depth"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SeriesTypeText(c.flags, "Depth"), c.text);
}

TEST(MultiplotControls, ScaleEdits)
{
    struct Case {
        const char* text;
        double value;
    };
    // Spaces before the number are skipped, and reading stops at the first character that cannot
    // continue it: "+3e1m" gives 30 and "1,5" gives 1. Text with no number gives 0.
    const Case cases[] = {{"5", 5}, {" -2.5x", -2.5}, {"abc", 0}, {"", 0}, {"+3e1m", 30}, {"1,5", 1}, {".5", 0.5}};
    for (const Case& c : cases)
        EXPECT_EQ(LeadingNumber(c.text), c.value) << c.text;

    const MinMax swapped = OrderedMinMax(5, 2);
    EXPECT_EQ(swapped.Min, 2.0f);
    EXPECT_EQ(swapped.Max, 5.0f);
    EXPECT_TRUE(swapped.Swapped);
    EXPECT_EQ(ScaleEditText(swapped.Min), "2");
    EXPECT_EQ(ScaleEditText(swapped.Max), "5");
    EXPECT_FALSE(OrderedMinMax(-1, -1).Swapped);
    EXPECT_EQ(ScaleEditText(0.1f), "0.1");
    EXPECT_EQ(ScaleEditText(-1000.0f), "-1000");
}

TEST(MultiplotControls, ReferenceHistory)
{
    std::vector<std::int32_t> history(3, 0);
    std::int32_t reference = 0;
    ApplySeriesClick(history, reference, 2, true);  // check 2: reference 2, history 0,0,0
    EXPECT_EQ(reference, 2);
    ApplySeriesClick(history, reference, 1, true);  // check 1: reference 1, history 2,0,0
    EXPECT_EQ(reference, 1);
    EXPECT_EQ(history, (std::vector<std::int32_t>{2, 0, 0}));
    ApplySeriesClick(history, reference, 2, false);  // unchecking another series: nothing
    EXPECT_EQ(reference, 1);
    // Unchecking the reference brings back the previous one, even though it is unchecked.
    ApplySeriesClick(history, reference, 1, false);
    EXPECT_EQ(reference, 2);
    EXPECT_EQ(history, (std::vector<std::int32_t>{2, 0, 0}));
}

TEST(MultiplotControls, PromptAnswers)
{
    // A refused answer yields no value, so the caller keeps the factor it had; 1 and 1.05 lie
    // below the accepted range.
    EXPECT_EQ(ZoomFactorAnswer("2.57"), 2.5);
    EXPECT_EQ(ZoomFactorAnswer(" 3 "), 3.0);
    for (const char* unchanged : {"2,5", "0", "1", "1.05", "-3", "", "x"})
        EXPECT_FALSE(ZoomFactorAnswer(unchanged).has_value()) << unchanged;

    EXPECT_EQ(HotKeyAnswer('q', ""), 'q');
    EXPECT_EQ(HotKeyAnswer('q', "xyz"), 'x');
    EXPECT_EQ(HotKeyAnswer('q', "\xC3\xA9"), '\xE9');
}
