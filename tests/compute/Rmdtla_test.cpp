/*
 * Checks how breaks found by the time-lapse analysis are confirmed against movement-detection
 * pivots. It covers the two matchers (by observation count and by elapsed time), the full run that
 * builds rows, confirmed breaks and a written report, the options taken from the parameter set,
 * and the applying of checked rows as splits. The matchers run on plain observation vectors. The
 * run tests use a fixture that stores receivers in a database and marks which are selected; Run's
 * result is then fed to CheckedSplits and the split functions. Movement results are also read back
 * from the database into a copy and used to place a marker.
 */
#include "compute/Rmdtla.h"

#include <gtest/gtest.h>

#include "compute/Indexfixture.h"
#include "framework/utils/Stringutils.h"

namespace {

using TestSupport::IndexFixture;

// Builds n observations that all count: type 'T', status Good, day 200, idx equal to the position
// and times one minute apart (observation 3 at 180 seconds), so each case changes only what it
// needs.
std::vector<FB_struct> GoodObservations(int n)
{
    std::vector<FB_struct> fbs(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        fbs[static_cast<size_t>(i)].idx = i;
        fbs[static_cast<size_t>(i)].type = 'T';
        fbs[static_cast<size_t>(i)].status = ObservationStatus::Good;
        fbs[static_cast<size_t>(i)].day = 200;
        fbs[static_cast<size_t>(i)].time = 60.0 * i;
    }
    return fbs;
}

TEST(RmdTlaMatchTest, ByCountCountsGoodObservationsBetweenBreakAndMovement)
{
    // Each case names a break t, a movement pivot m and a limit max; value is the count
    // MatchByCount reports, and match says whether that count fell within the limit.
    struct Case {
        const char* name;
        int t, m, max;
        int changed;  // observation made not to count, -1 none
        char type;
        ObservationStatus status;
        bool gated;
        bool match;
        int value;
    };
    using enum ObservationStatus;
    // With all fourteen observations good, break 10 and pivot 12 give 4 in either order, so max 3
    // fails and max 4 passes. Making observation 11 range-gated, of position type 'E' or AutoRej
    // drops the count to 3. A pivot at 20 lies past the last index 13 and gives no match with
    // value 0.
    const std::vector<Case> cases = {
        {"same observation, max 0", 10, 10, 0, -1, 'T', Good, false, true, 0},
        {"three good, max 3", 10, 12, 3, -1, 'T', Good, false, false, 4},
        {"three good, max 4", 10, 12, 4, -1, 'T', Good, false, true, 4},
        {"movement first", 12, 10, 4, -1, 'T', Good, false, true, 4},
        {"range gated", 10, 12, 3, 11, 'T', Good, true, true, 3},
        {"position observation", 10, 12, 3, 11, 'E', Good, false, true, 3},
        {"auto-rejected", 10, 12, 3, 11, 'T', AutoRej, false, true, 3},
        {"movement outside", 10, 20, 100, -1, 'T', Good, false, false, 0},
    };
    for (const Case& c : cases) {
        // A fresh vector is built for each case, so the one altered observation never leaks into
        // the next case.
        std::vector<FB_struct> fbs = GoodObservations(14);
        if (c.changed >= 0) {
            FB_struct& fb = fbs[static_cast<size_t>(c.changed)];
            fb.type = c.type;
            fb.status = c.status;
            fb.range_gated = c.gated;
        }
        // -99 is a sentinel: every case expects it to be overwritten, including to 0 when the
        // match is refused.
        int value = -99;
        EXPECT_EQ(RmdTla::MatchByCount(fbs, c.t, c.m, c.max, value), c.match) << c.name;
        EXPECT_EQ(value, c.value) << c.name;
    }
}

TEST(RmdTlaMatchTest, ByTimeTakesTheNearerEndOfTheGap)
{
    // Observation 5 follows a gap: 4 at 00:04:00, 5 at 02:46:40.
    std::vector<FB_struct> fbs = GoodObservations(8);
    for (int i = 5; i < 8; ++i)
        fbs[static_cast<size_t>(i)].time = 10000 + 60.0 * (i - 5);
    struct Case {
        const char* name;
        int t, m, maxSeconds;
        bool match;
        int value;
    };
    // Break 5 sits after the gap, so its nearer end is observation 4 at 240 s. Pivot 2 at 120 s is
    // 240 - 120 = 120 s before it, which passes a 120 s limit but not 119. Pivot 7 at 10120 s is
    // 120 s after observation 5, so its value is negative. A break at observation 0 and a pivot
    // past index 7 both give no match and 0.
    const std::vector<Case> cases = {
        {"pivot before the break", 5, 2, 120, true, 120},
        {"pivot before, too far", 5, 2, 119, false, 120},
        {"pivot before the gap, hours 0", 5, 4, 0, true, 0},
        {"pivot at the break, hours 0", 5, 5, 0, true, 0},
        {"pivot after the break", 5, 7, 120, true, -120},
        {"break at the first observation", 0, 0, 3600, false, 0},
        {"movement outside", 5, 9, 3600, false, 0},
    };
    for (const Case& c : cases) {
        int value = -99;
        EXPECT_EQ(RmdTla::MatchByTime(fbs, c.t, c.m, c.maxSeconds, value), c.match) << c.name;
        EXPECT_EQ(value, c.value) << c.name;
    }
}

// SetUp fixes the TLA thresholds so that the jump from day 200 to day 202 in TwoDeployments is
// found as a break at observation 4.
class RmdTlaTest : public IndexFixture {
protected:
    // Four observations on day 200, four on day 202: a break at 4 with a one-day threshold.
    std::vector<FB_struct> TwoDeployments()
    {
        std::vector<FB_struct> fbs;
        for (int i = 0; i < 4; ++i)
            fbs.push_back(Obs(200, 60.0 * i));
        for (int i = 0; i < 4; ++i)
            fbs.push_back(Obs(202, 60.0 * i));
        return fbs;
    }

    // Setting rmd_count to 1 marks the receiver as having run movement detection even with an
    // empty pivot list; each pivot becomes one movement whose idx_mid is an observation index.
    receiver_struct WithMovements(receiver_struct r, std::vector<int> pivots)
    {
        r.rmd_count = 1;
        for (int pivot : pivots) {
            RMD_fb_idx_struct movement;
            movement.idx_mid = pivot;
            r.rmd.fb_idx.push_back(movement);
        }
        return r;
    }

    void SetUp() override
    {
        // The base SetUp runs first so the parameter set it prepares exists before the thresholds
        // are overwritten.
        IndexFixture::SetUp();
        parms.TLA_Delta_Min = 1;
        parms.TLA_Delta_Hour = 0;
    }
};

TEST_F(RmdTlaTest, RunConfirmsBreaksByMovementsAndReportsEachOutcome)
{
    // For the first receiver's break at 4, pivot 0 is too far by count and gives the no-match
    // line, while pivots 5 and 4 each give a row. The last receiver has a stored movement but
    // stays unselected, so it adds no break.
    std::vector<receiver_struct> receivers = {
        WithMovements(Receiver(10, 1, 1, TwoDeployments()), {0, 5, 4}),  // no match, two matches
        Receiver(10, 2, 1, TwoDeployments()),                            // no movement detection
        WithMovements(Receiver(10, 3, 1, TwoDeployments()), {4}),        // results lost
        WithMovements(Receiver(10, 4, 1, TwoDeployments()), {}),         // results without movement
        WithMovements(Receiver(10, 5, 1, TwoDeployments()), {4}),        // not selected
    };
    Store(receivers);
    // Deleting the third receiver's stored results makes its movement read fail, which the report
    // writes as "RMD: no data - run RMD".
    db->GetDatabase()->Execute("delete from rmd_results where receiver_id = " + std::to_string(receivers[2].id));
    for (int row : {0, 1, 2, 3})
        receivers[static_cast<size_t>(row)].selected = true;

    RmdTla::options_struct options;
    options.matchType = RmdTla::MatchByObservationCount;
    options.deltaCount = 3;
    const RmdTla::run_result_struct result = RmdTla::Run(receivers, parms, options, *db);
    // Four selected receivers each have the one break at 4; only the first produces rows, in the
    // order of its pivots, 5 then 4.
    EXPECT_EQ(result.analysis.breaks.size(), 4u);
    ASSERT_EQ(result.rows.size(), 2u);
    EXPECT_EQ(result.rows[0].receiver, 0);
    EXPECT_EQ(result.rows[0].tlaObs, 4);
    EXPECT_EQ(result.rows[0].rmdObs, 5);
    EXPECT_EQ(result.rows[0].value, 3);
    EXPECT_EQ(result.rows[0].receiverText, "R10.00-1.00-1");
    EXPECT_EQ(result.rows[0].tlaDayTime, " 202-00:00:00");
    EXPECT_EQ(result.rows[0].rmdDayTime, " 202-00:01:00");
    EXPECT_EQ(result.rows[0].valueText, "3");
    EXPECT_EQ(result.rows[1].rmdObs, 4);
    EXPECT_EQ(result.rows[1].valueText, "0");
    // There is one confirmed entry per row, each holding the receiver index and the break
    // observation, here both for receiver 0's break at 4.
    ASSERT_EQ(result.confirmed.size(), 2u);
    EXPECT_EQ(result.confirmed[1].first, 0);
    EXPECT_EQ(result.confirmed[1].second, 4);

    ASSERT_GE(result.lines.size(), 2u);
    EXPECT_EQ(result.lines[0].rfind("Tessor - RMD-TLA Auto-index Utility - ", 0), 0u);
    const std::vector<std::string> body(result.lines.begin() + 1, result.lines.end());
    const std::vector<std::string> expected = {
        "",
        "R10.00-1.00-1: No match between RMD and TLA",
        "",
        "R10.00-1.00-1       4  202-00:00:00       5  3",
        "",
        "R10.00-1.00-1       4  202-00:00:00       4  0",
        "R10.00-3.00-1: RMD: no data - run RMD",
        "",
    };
    EXPECT_EQ(body, expected);
    // The report file holds the same lines as the result, each ended with CR LF, and a TLA report
    // is written alongside it.
    std::string file;
    for (const std::string& line : result.lines)
        file += line + "\r\n";
    EXPECT_EQ(TestSupport::ReadFile(dir / "db" / "Report" / "TLA-RMD Report.txt"), file);
    EXPECT_TRUE(std::filesystem::exists(dir / "db" / "Report" / "TLA Report.txt"));
}

// Receivers movement detection never ran for have nothing to confirm a break by: their
// breaks give no row and no line, so the report holds its header alone. "RMD: no data"
// is only for results that cannot be read.
TEST_F(RmdTlaTest, ReceiversWithoutMovementDetectionGiveAReportWithItsHeaderAlone)
{
    std::vector<receiver_struct> receivers = {Receiver(10, 1, 1, TwoDeployments()),
                                              Receiver(10, 2, 1, TwoDeployments())};
    Store(receivers);
    for (receiver_struct& r : receivers) {
        // Store leaves rmd_count below 1 for receivers built without WithMovements, which marks
        // them as never having run movement detection.
        EXPECT_LT(r.rmd_count, 1);
        r.selected = true;
    }
    const RmdTla::run_result_struct result = RmdTla::Run(receivers, parms, RmdTla::OptionsFrom(parms), *db);
    EXPECT_EQ(result.analysis.breaks.size(), 2u);
    EXPECT_TRUE(result.rows.empty());
    EXPECT_TRUE(result.confirmed.empty());
    ASSERT_EQ(result.lines.size(), 3u);
    EXPECT_EQ(result.lines[0].rfind("Tessor - RMD-TLA Auto-index Utility - ", 0), 0u);
    EXPECT_EQ(result.lines[1], "");
    EXPECT_EQ(result.lines[2], "");
}

TEST_F(RmdTlaTest, ByTimeTheValueIsShownAsDayAndTime)
{
    std::vector<receiver_struct> receivers = {WithMovements(Receiver(10, 1, 1, TwoDeployments()), {5})};
    Store(receivers);
    receivers[0].selected = true;
    RmdTla::options_struct options = RmdTla::OptionsFrom(parms);
    options.matchType = RmdTla::MatchByElapsedTime;
    options.deltaHours = 1;
    const RmdTla::run_result_struct result = RmdTla::Run(receivers, parms, options, *db);
    ASSERT_EQ(result.rows.size(), 1u);
    // Break 4 is day 202 at 0 s and pivot 5 is day 202 at 60 s, so the pivot lies 60 s after the
    // break; the value is -60, printed as a signed day and time.
    EXPECT_EQ(result.rows[0].value, -60);
    EXPECT_EQ(result.rows[0].valueText, "-000-00:01:00");
    EXPECT_EQ(RmdTla::MatchTypeText(options.matchType), "Delta Time");
    EXPECT_EQ(RmdTla::MatchTypeText(RmdTla::MatchByObservationCount), "Delta Obs");
}

TEST_F(RmdTlaTest, OptionsComeFromTheParameterSetWithTheMatchTypeLimited)
{
    // A match type of 7 is out of range and comes back as 1, while the count and hour limits are
    // copied unchanged.
    parms.TLA_RMD_Match_Type = 7;
    parms.TLA_RMD_Delta_Count = 10;
    parms.TLA_RMD_Delta_Hour = 3;
    const RmdTla::options_struct options = RmdTla::OptionsFrom(parms);
    EXPECT_EQ(options.matchType, 1);
    EXPECT_EQ(options.deltaCount, 10);
    EXPECT_EQ(options.deltaHours, 3);
}

// As the window applies the checked rows: asked before the work, then split.
bool ApplyChecked(std::vector<receiver_struct>& receivers, const RmdTla::run_result_struct& result, DBManager& db)
{
    // The && keeps SplitAt from running when CanApplySplits refuses, so a refused request changes
    // neither the receivers nor the database.
    const std::vector<int_pair_struct> splits = RmdTla::CheckedSplits(result);
    return Tla::CanApplySplits(receivers, result.analysis, splits) && Tla::SplitAt(receivers, splits, db);
}

TEST_F(RmdTlaTest, ApplyingCheckedRowsSplitsEachBreakOnce)
{
    // The first receiver's pivots 5 and 4 give two rows for its one break, and the second
    // receiver's pivot 4 gives a third row.
    std::vector<receiver_struct> receivers = {WithMovements(Receiver(10, 1, 1, TwoDeployments()), {5, 4}),
                                              WithMovements(Receiver(10, 2, 1, TwoDeployments()), {4})};
    Store(receivers);
    receivers[0].selected = receivers[1].selected = true;
    RmdTla::options_struct options;
    options.deltaCount = 3;
    RmdTla::run_result_struct result = RmdTla::Run(receivers, parms, options, *db);
    ASSERT_EQ(result.rows.size(), 3u);

    // With no row checked the check refuses and shows "Check items to select".
    EXPECT_FALSE(ApplyChecked(receivers, result, *db));
    EXPECT_EQ(messages.Texts(), (std::vector<std::string>{"Check items to select"}));

    // Two rows of one break: one split.
    result.rows[0].checked = result.rows[1].checked = true;
    ASSERT_TRUE(ApplyChecked(receivers, result, *db)) << db->GetAllMessages().front();
    // The split adds one receiver: 10-1-1 keeps observations 0 to 3, while the new 10-1-2 takes 4
    // to 7 and is appended with idx 2. 10-2-1 keeps all eight observations because its row was not
    // checked.
    ASSERT_EQ(receivers.size(), 3u);
    EXPECT_EQ(Observed(10, 1, 1), Range(0, 3));
    EXPECT_EQ(Observed(10, 1, 2), Range(4, 7));
    EXPECT_FALSE(Exists(10, 1, 3));
    EXPECT_EQ(Observed(10, 2, 1), Range(0, 7));
    EXPECT_EQ(receivers[2].idx, 2);
}

TEST_F(RmdTlaTest, MovementResultsAreReadIntoACopyAndPlaceTheMarker)
{
    receiver_struct stored = WithMovements(Receiver(10, 1, 1, TwoDeployments()), {5});
    // The stored receiver gets three movement data entries with lo_max_fb_idx 1, 6 and 40 against
    // eight observations.
    stored.rmd.data.resize(3);
    stored.rmd.data[0].lo_max_fb_idx = 1;
    stored.rmd.data[1].lo_max_fb_idx = 6;
    stored.rmd.data[2].lo_max_fb_idx = 40;  // outside: passed over
    receiver_struct held = Receiver(10, 2, 1, {});
    held.rmd.fb_idx.resize(2);
    std::vector<receiver_struct> receivers = {stored, held};
    Store(receivers);
    receivers[1].rmd.fb_idx.resize(2);

    RMD_results_struct rmd;
    // The results land in rmd while receivers[0].rmd.data stays empty.
    ASSERT_TRUE(Tla::ReadMovementResults(receivers[0], *db, rmd));
    EXPECT_TRUE(receivers[0].rmd.data.empty());
    ASSERT_EQ(rmd.data.size(), 3u);
    std::vector<FB_struct> fbs = TwoDeployments();
    // MarkerPosition returns an index into rmd.data: entry 1 for break 4, entry 0 for break 2, and
    // -1 when there are no results.
    EXPECT_EQ(Tla::MarkerPosition(fbs, 4, rmd, 2023), 1);
    EXPECT_EQ(Tla::MarkerPosition(fbs, 2, rmd, 2023), 0);
    EXPECT_EQ(Tla::MarkerPosition(fbs, 2, RMD_results_struct(), 2023), -1);

    // Nothing stored: the results held in memory.
    ASSERT_TRUE(Tla::ReadMovementResults(receivers[1], *db, rmd));
    EXPECT_EQ(rmd.fb_idx.size(), 2u);
    EXPECT_TRUE(rmd.data.empty());
}

}  // namespace
