/*
 * Checks the helpers that turn receiver and observation records into display text: fail-reason
 * names in long and short form, the three status tables, the base-36 receiver index character and
 * its inverse, receiver labels, the rejection percentage and day/time stamps. Each test builds a
 * default receiver_struct or FB_struct, sets only the fields a helper reads and compares the
 * result. Out-of-range codes are probed to pin each fallback text. The locale test changes
 * LC_NUMERIC and restores it before it ends, so later tests run under the setting they started
 * with.
 */
#include <gtest/gtest.h>

#include <clocale>

#include "model/Recordtexts.h"

namespace {

TEST(RecordTexts, FailReasons)
{
    const char* longTexts[] = {"Error",    "Insufficient Obs", "Convergence",
                               "Delta Pos", "SMA",             "External Rel",
                               "Unit Var",  "Geometry",        "DoF"};
    const char* shortTexts[] = {"err", "insuf obs", "Conv",     "delta pos", "sma",
                                "ext rel", "unit var", "geometry", "DoF"};
    // Codes 0 to 8 map one-to-one onto both tables, and code 8 reads "DoF" in either form.
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(FailReasonText(i), longTexts[i]);
        EXPECT_EQ(FailReasonShortText(i), shortTexts[i]);
    }
    // Negative codes, the first code past the table and codes far beyond it all fall back to
    // "Unknown" or "unknown".
    for (int i : {-1, 9, 15, 1000}) {
        EXPECT_EQ(FailReasonText(i), "Unknown");
        EXPECT_EQ(FailReasonShortText(i), "unknown");
    }

    receiver_struct r;
    EXPECT_EQ(FailReasonsText(r, false), "");
    // Include returns the set, so calls chain. The text lists reasons in code order, 1 before 4,
    // not in the order they were added.
    r.failflags.Include(4).Include(1);
    EXPECT_EQ(FailReasonsText(r, false), "Insufficient Obs, SMA");
    EXPECT_EQ(FailReasonsText(r, true), "insuf obs, sma");
    // The exception list drops code 4 and keeps code 1. An empty list changes nothing, and listing
    // both codes leaves an empty string.
    EXPECT_EQ(FailReasonsTextExcept(r, false, {4}), "Insufficient Obs");
    EXPECT_EQ(FailReasonsTextExcept(r, true, {}), "insuf obs, sma");
    EXPECT_EQ(FailReasonsTextExcept(r, true, {1, 4}), "");

    receiver_struct dof;
    dof.failflags.Include(8);
    EXPECT_EQ(FailReasonsText(dof, false), "DoF");
    EXPECT_EQ(FailReasonsText(dof, true), "DoF");
}

TEST(RecordTexts, StatusTables)
{
    // The tables have different gaps: receiver code 2 reads "Unknown", observation code 6 reads
    // empty, and the RMD table is empty from code 4 on. Each column is therefore checked on its
    // own.
    struct Case {
        int code;
        const char *receiver, *observation, *rmd;
    } cases[] = {
        {-1, "Unknown", "Unknown", ""},
        {0, "Not Computed", "Not Used", "Ok"},
        {1, "Failed", "Index Gated", "Incomplete"},
        {2, "Unknown", "Reject", "Fail"},
        {3, "Solved", "Good", "Winsize"},
        {4, "Not Interpolated", "Auto-rej", ""},
        {5, "Interpolated", "Auto-wt", ""},
        {6, "Unknown", "", ""},
        {7, "Unknown", "Unknown", ""},
    };
    for (const auto& c : cases) {
        // The cast lets out-of-range integers reach the lookups, and the streamed code names the
        // failing row.
        EXPECT_EQ(ReceiverStatusText(static_cast<ReceiverStatus>(c.code)), c.receiver) << c.code;
        EXPECT_EQ(ObservationStatusText(static_cast<ObservationStatus>(c.code)), c.observation) << c.code;
        EXPECT_EQ(RmdStatusText(static_cast<RmdStatus>(c.code)), c.rmd) << c.code;
    }
}

TEST(RecordTexts, IndexCharacters)
{
    struct Case {
        int index;
        char c;
    } cases[] = {{0, '0'}, {1, '1'}, {9, '9'}, {10, 'A'}, {35, 'Z'},
                 {36, '?'}, {-1, '?'}, {1000, '?'}};
    // Digits cover 0 to 9 and upper-case letters cover 10 to 35. Both 36 and negative values give
    // '?'.
    for (const auto& c : cases)
        EXPECT_EQ(ReceiverIndexChar(c.index), c.c) << c.index;
    EXPECT_EQ(ReceiverIndexOfChar('A'), 10);
    EXPECT_EQ(ReceiverIndexOfChar('7'), 7);
    // Only upper-case letters map back, so 'a' and a blank both give -1.
    EXPECT_EQ(ReceiverIndexOfChar('a'), -1);
    EXPECT_EQ(ReceiverIndexOfChar(' '), -1);
}

TEST(RecordTexts, LabelsAndPercentUnderAnyLocale)
{
    // Decimal points never follow the locale.
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    // setlocale may return null, and a later call may overwrite its buffer, so the name is copied,
    // with "C" taken when it is null.
    std::string saved = previous ? previous : "C";
    // This locale uses a comma as decimal separator. If the system lacks it the call fails and the
    // checks run under the current locale.
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");

    receiver_struct r;
    r.linenum = 1001.5;
    r.num = 2002.25;
    r.sps_index = 1;
    // An empty override builds "R", line, "-", point, "-", sps_index, with two decimals, and
    // stores the result in r.label. A non-empty override is stored and returned unchanged.
    EXPECT_EQ(ReceiverLabel(r, ""), "R1001.50-2002.25-1");
    EXPECT_EQ(r.label, "R1001.50-2002.25-1");
    EXPECT_EQ(ReceiverLabel(r, "T17"), "T17");
    EXPECT_EQ(r.label, "T17");
    receiver_struct fresh;
    // The -1.0 defaults place a minus sign straight after each separator, giving the double
    // dashes.
    EXPECT_EQ(ReceiverLabel(fresh, ""), "R-1.00--1.00-0");
    // The standard text for messages leaves the label the receiver has.
    EXPECT_EQ(StandardReceiverLabel(r), "R1001.50-2002.25-1");
    EXPECT_EQ(r.label, "T17");

    std::setlocale(LC_NUMERIC, saved.c_str());

    receiver_struct p;
    // With no input observations the result is 100, not a division by zero. With 2 rejected of 8
    // it is 25.
    EXPECT_EQ(ReceiverRejectionPercent(p), 100.0);
    p.obs_input = 8;
    p.obs_rejected = 2;
    EXPECT_EQ(ReceiverRejectionPercent(p), 25.0);
}

}  // namespace

namespace {

TEST(RecordTexts, DayTimeTexts)
{
    struct Case {
        int day;
        double time;
        const char* receiver;
        const char* observation;
    } cases[] = {
        {45, 3725.0, " 45010205", " 045-01:02:05"},
        {45, 86399.9999999, " 46000000", " 046-00:00:00"},  // rounds up into the next day
        {1, 0.0, "  1000000", " 001-00:00:00"},
        {123, 45296.7, "123123456", " 123-12:34:56"},
    };
    // The receiver text is the day padded to three columns followed by HHMMSS with no separators;
    // the observation text is a zero-padded day with a dash and colons. 3725 s gives 01:02:05, and
    // 45296.7 gives 12:34:56 with the 0.7 dropped. A time within 1e-7 of the day's end carries
    // into day 46.
    for (const auto& c : cases) {
        receiver_struct r;
        r.day = c.day;
        r.time = c.time;
        EXPECT_EQ(ReceiverDayTimeText(r), c.receiver) << c.day << " " << c.time;
        FB_struct fb;
        fb.day = c.day;
        fb.time = c.time;
        EXPECT_EQ(ObservationDayTimeText(fb), c.observation) << c.day << " " << c.time;
    }
}

}  // namespace
