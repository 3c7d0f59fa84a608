/*
 * Checks the time-lapse analysis: the threshold built from whole days plus hours, the search for
 * gaps within one receiver's observations, and a run over the selected receivers that stores their
 * break counts and appends to a report. It also checks the list drawn from a run's result and the
 * splitting of receivers at checked breaks. The fixture tests share a database, parameters,
 * message recorder and folder. Each fixture test stores its receivers before a run, because the
 * run reads observations back from the store rather than from memory. Splits are checked against
 * the run's result, so that result must be kept until they are applied.
 */
#include "compute/Tlaanalysis.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "compute/Indexfixture.h"
#include "framework/utils/Stringutils.h"

namespace {

using TestSupport::IndexFixture;

TEST(TlaThresholdTest, WholeDaysPlusHours)
{
    EXPECT_EQ(Tla::ThresholdSeconds(0, 0), 0);
    // The day count is cut to whole days before the hours are added: 1.9 days gives 86400 s, plus
    // 2.5 h = 9000 s, 95400 in all; 0.5 days gives 0, leaving only 0.25 h = 900 s.
    EXPECT_EQ(Tla::ThresholdSeconds(1.9, 2.5), 95400);
    EXPECT_EQ(Tla::ThresholdSeconds(1, 0), 86400);
    EXPECT_EQ(Tla::ThresholdSeconds(0.5, 0.25), 900);
}

// Adds to IndexFixture a gapped series, index numbering and the report's location; the helpers,
// parms, db, dir and messages used below come from the fixture.
class TlaAnalysisTest : public IndexFixture {
protected:
    // Day 200 unless said. Position and index-gated observations are skipped; a gap equal
    // to one hour is no break; a range-gated observation after a gap makes one without
    // being counted; 90061.7 s is a break of 90061 s.
    std::vector<FB_struct> Gapped()
    {
        // With a 3600 s threshold: 2 to 4 is 3600, not above it; 4 to 5 is 4400, a break at 5; 5
        // to 6 is 100; 6 to 7 crosses into day 201, 86400 + 12761.7 - 9100 = 90061.7.
        return {
            Obs(200, 0, 'E'),                  // 0 skipped
            Obs(200, 0, 'N'),                  // 1 skipped
            Obs(200, 1000),                    // 2 first considered
            Obs(200, 2000, 'T', ObservationStatus::IndexGated),  // 3 index gated
            Obs(200, 4600),                    // 4 exactly one hour after 2
            Obs(200, 9000, 'T', ObservationStatus::Good, true),  // 5 break, range gated
            Obs(200, 9100),                    // 6
            Obs(201, 9100 + 90061.7 - 86400),  // 7 break
            Obs(201, 12800),                   // 8
        };
    }

    // Sets idx to each observation's place, so a break's fb names the same position as in Gapped;
    // the list is taken by value and returned changed.
    std::vector<FB_struct> Numbered(std::vector<FB_struct> fbs)
    {
        for (std::size_t i = 0; i < fbs.size(); ++i)
            fbs[i].idx = static_cast<int>(i);
        return fbs;
    }

    // The report goes under the Report folder of the database folder; a later test puts a file at
    // that folder's path to block it.
    std::filesystem::path ReportPath() { return dir / "db" / "Report" / "TLA Report.txt"; }
};

TEST_F(TlaAnalysisTest, BreaksAreGapsAboveTheThresholdBetweenConsideredObservations)
{
    std::vector<obs_time_delta_struct> breaks;
    std::vector<std::string> lines;
    const std::vector<FB_struct> fbs = Numbered(Gapped());
    EXPECT_EQ(Tla::AnalyseReceiver(fbs, 4, 1234.5, 100, 3600, 2023, breaks, lines), 2);
    ASSERT_EQ(breaks.size(), 2u);
    EXPECT_EQ(breaks[0].receiver, 4);
    EXPECT_EQ(breaks[0].fb, 5);
    EXPECT_EQ(breaks[0].gap, 4400);
    // The first break counts 2 and 4; the second counts 6 and 7, because the range-gated 5 that
    // opened that stretch is left out while the break observation itself is counted, as the
    // threshold-0 case shows with 3.
    EXPECT_EQ(breaks[0].used_count, 2);
    EXPECT_FALSE(breaks[0].checked);
    EXPECT_EQ(breaks[1].fb, 7);
    EXPECT_EQ(breaks[1].gap, 90061);
    EXPECT_EQ(breaks[1].used_count, 2);
    // Each break writes the observation before it, then the break observation with its used count,
    // then a blank line: 4600 s is 01:16:40, 9000 s is 02:30:00, and 12761.7 s on day 201 prints
    // 03:32:41 with the fraction dropped.
    const std::vector<std::string> expected = {
        "   1234.50     100.00       4  200-01:16:40",
        "   1234.50     100.00       5  200-02:30:00 2",
        "",
        "   1234.50     100.00       6  200-02:31:40",
        "   1234.50     100.00       7  201-03:32:41 2",
        "",
    };
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(breaks[1].text, expected[4]);

    // Threshold 0: every positive gap is a break, equal times are not.
    breaks.clear();
    lines.clear();
    const std::vector<FB_struct> same = Numbered({Obs(200, 10), Obs(200, 10), Obs(200, 11)});
    // 10 to 10 is no gap; 10 to 11 is 1 s, above 0, so there is one break at index 2 with all
    // three counted.
    EXPECT_EQ(Tla::AnalyseReceiver(same, 0, 1, 1, 0, 2023, breaks, lines), 1);
    ASSERT_EQ(breaks.size(), 1u);
    EXPECT_EQ(breaks[0].fb, 2);
    EXPECT_EQ(breaks[0].used_count, 3);

    // Across a year end: day 1 follows day 365 by 800 s.
    breaks.clear();
    const std::vector<FB_struct> newYear = Numbered({Obs(365, 86000), Obs(1, 400)});
    // 2023 has 365 days, so the gap is 86400 - 86000 + 400 = 800 s, not above 3600 but above 799;
    // breaks is not cleared between the calls, and each return counts only its own call.
    EXPECT_EQ(Tla::AnalyseReceiver(newYear, 0, 1, 1, 3600, 2023, breaks, lines), 0);
    EXPECT_EQ(Tla::AnalyseReceiver(newYear, 0, 1, 1, 799, 2023, breaks, lines), 1);

    // Nothing but position and gated observations: no break.
    breaks.clear();
    const std::vector<FB_struct> none =
        Numbered({Obs(200, 0, 'E'), Obs(210, 0, 'N'), Obs(220, 0, 'T', ObservationStatus::IndexGated)});
    EXPECT_EQ(Tla::AnalyseReceiver(none, 0, 1, 1, 0, 2023, breaks, lines), 0);
    EXPECT_TRUE(breaks.empty());
}

TEST_F(TlaAnalysisTest, RunAnalysesTheSelectedReceiversWritesThemAndAppendsTheReport)
{
    parms.TLA_Delta_Min = 0.9;  // whole days only: 0
    parms.TLA_Delta_Hour = 1;
    // Receivers 1 and 2 hold the same Gapped series, but only 1 is selected; both start with a
    // stored count of 9 so that any change shows.
    std::vector<receiver_struct> receivers = {Receiver(10, 1, 1, Minutes(3)), Receiver(1234.5, 100, 1, Gapped()),
                                              Receiver(1234.5, 101, 1, Gapped())};
    receivers[1].tla_count = 9;
    receivers[2].tla_count = 9;
    Store(receivers);
    receivers[0].selected = true;
    receivers[1].selected = true;
    // Observations held for display are no business of the analysis.
    receivers[1].fbs = {Obs(1, 1)};

    std::vector<std::int64_t> reported;
    // The callback gets done and total, total being the 2 selected receivers; it is called before
    // the first receiver and after each one (0, 1, 2), and returning true lets the run go on.
    const Tla::analysis_result_struct result =
        Tla::RunAnalysis(receivers, parms, *db, [&](std::int64_t done, std::int64_t total) {
            EXPECT_EQ(total, 2);
            reported.push_back(done);
            return true;
        });
    EXPECT_TRUE(result.reportFolderMade);
    EXPECT_FALSE(result.stopped);
    EXPECT_EQ(reported, (std::vector<std::int64_t>{0, 1, 2}));
    ASSERT_EQ(result.breaks.size(), 2u);
    EXPECT_EQ(result.breaks[0].receiver, 1);
    EXPECT_EQ(receivers[1].fbs.size(), 1u);
    // An analysed receiver takes its break count and tla_done both in memory and in the store; the
    // unselected one keeps 9 and stays not done.
    EXPECT_EQ(receivers[0].tla_count, 0);
    EXPECT_TRUE(receivers[0].tla_done);
    EXPECT_EQ(receivers[1].tla_count, 2);
    EXPECT_TRUE(receivers[1].tla_done);
    EXPECT_EQ(receivers[2].tla_count, 9);
    EXPECT_FALSE(receivers[2].tla_done);
    EXPECT_EQ(Stored(1234.5, 100, 1).tla_count, 2);
    EXPECT_TRUE(Stored(1234.5, 100, 1).tla_done);
    EXPECT_EQ(Stored(1234.5, 101, 1).tla_count, 9);

    // The list reads the analysed copies of the observations.
    ASSERT_EQ(result.receivers.size(), 1u);
    // The single copy holds the nine stored observations, not the one observation held in
    // receivers[1].
    EXPECT_EQ(result.receivers[0].fbs.size(), 9u);
    const std::vector<Tla::list_row_struct> rows = Tla::FillList(result);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].receiver, "R1234.50-100.00-1");
    EXPECT_EQ(rows[1].obsIdx, "7");
    EXPECT_EQ(rows[1].dayTime, " 201-03:32:41");
    // elapsed is the gap as day-hh:mm:ss: 90061 s = 1 day + 3661 s = 001-01:01:01.
    EXPECT_EQ(rows[1].elapsed, " 001-01:01:01");
    EXPECT_EQ(rows[1].obsUsed, "2");
    EXPECT_EQ(receivers[1].label, "T100-1");

    // A second run follows the first in the file; each run has its own header.
    EXPECT_EQ(result.lines.size(), 2u + 6u + 1u);
    EXPECT_EQ(result.lines[0].rfind("Tessor - Time Lapse Analysis - ", 0), 0u);
    EXPECT_EQ(result.lines[1], "Line       Receiver   Obs idx Day Time     Obs Used");
    EXPECT_EQ(result.reportPath, ReportPath().string());
    receivers[1].selected = false;
    // Only receiver 0 is still selected, and it has no break, so this run writes just the header
    // and closing lines.
    const Tla::analysis_result_struct second = Tla::RunAnalysis(receivers, parms, *db);
    EXPECT_TRUE(second.breaks.empty());
    EXPECT_EQ(second.lines.size(), 3u);
    std::string expected;
    for (const auto* run : {&result, &second})
        for (const std::string& line : run->lines)
            expected += line + "\r\n";
    // The file holds both runs' lines in order, each ended by CR LF, so a run appends rather than
    // overwrites.
    EXPECT_EQ(TestSupport::ReadFile(ReportPath()), expected);
    EXPECT_TRUE(messages.Texts().empty());
}

// Escape during the analysis: it ends between receivers; those analysed are stored with
// their counts, the others keep theirs, and the report says how far it came.
TEST_F(TlaAnalysisTest, AStopEndsTheAnalysisBetweenReceivers)
{
    parms.TLA_Delta_Hour = 1;
    std::vector<receiver_struct> receivers = {Receiver(10, 1, 1, Gapped()), Receiver(10, 2, 1, Gapped()),
                                              Receiver(10, 3, 1, Gapped())};
    for (receiver_struct& r : receivers)
        r.tla_count = 9;
    Store(receivers);
    for (receiver_struct& r : receivers)
        r.selected = true;
    const Tla::analysis_result_struct result =
        Tla::RunAnalysis(receivers, parms, *db, [](std::int64_t done, std::int64_t) { return done < 1; });
    EXPECT_TRUE(result.stopped);
    EXPECT_EQ(result.breaks.size(), 2u);
    EXPECT_EQ(receivers[0].tla_count, 2);
    EXPECT_EQ(Stored(10, 1, 1).tla_count, 2);
    for (double point : {2.0, 3.0}) {
        EXPECT_EQ(Stored(10, point, 1).tla_count, 9) << point;
        EXPECT_FALSE(Stored(10, point, 1).tla_done) << point;
    }
    ASSERT_GE(result.lines.size(), 2u);
    // The stop notice is the next-to-last report line.
    EXPECT_EQ(result.lines[result.lines.size() - 2], "Stopped after 1 of 3 selected receivers");
    EXPECT_TRUE(result.reportFolderMade);
}

TEST_F(TlaAnalysisTest, ReportFolderThatCannotBeMadeIsAnErrorAndNothingIsWritten)
{
    std::vector<receiver_struct> receivers = {Receiver(1, 1, 1, Gapped())};
    Store(receivers);
    receivers[0].selected = true;
    // A plain file where the Report folder must go makes that folder impossible to create.
    TestSupport::WriteFile(dir / "db" / "Report", "a file in the way");
    parms.TLA_Delta_Hour = 1;
    const Tla::analysis_result_struct result = Tla::RunAnalysis(receivers, parms, *db);
    EXPECT_FALSE(result.reportFolderMade);
    // The analysis still runs and returns its breaks; only the report is left out, and the
    // blocking file is left unchanged.
    EXPECT_EQ(result.breaks.size(), 2u);
    EXPECT_EQ(messages.Texts(), (std::vector<std::string>{"Cannot create path:\n\n" + (dir / "db" / "Report").string()}));
    EXPECT_EQ(TestSupport::ReadFile(dir / "db" / "Report"), "a file in the way");
}

// As the window applies the checked breaks: asked before the work, then split.
bool ApplyChecked(std::vector<receiver_struct>& receivers, const Tla::analysis_result_struct& result,
                  const std::vector<obs_time_delta_struct>& breaks, DBManager& db)
{
    const std::vector<int_pair_struct> splits = Tla::CheckedSplits(breaks);
    // && short-circuits, so SplitAt runs only when CanApplySplits accepts the splits against the
    // receivers the run analysed.
    return Tla::CanApplySplits(receivers, result, splits) && Tla::SplitAt(receivers, splits, db);
}

TEST_F(TlaAnalysisTest, ApplyingCheckedBreaksSplitsEachReceiverAtThemInOneGo)
{
    parms.TLA_Delta_Hour = 1;
    std::vector<receiver_struct> receivers = {Receiver(1, 1, 1, Gapped()), Receiver(1, 2, 1, Gapped())};
    Store(receivers);
    receivers[0].selected = true;
    receivers[1].selected = true;
    const Tla::analysis_result_struct result = Tla::RunAnalysis(receivers, parms, *db);
    std::vector<obs_time_delta_struct> breaks = result.breaks;
    ASSERT_EQ(breaks.size(), 4u);

    // No break is checked yet, so nothing is split and a message is shown.
    EXPECT_FALSE(ApplyChecked(receivers, result, breaks, *db));
    EXPECT_EQ(messages.Texts(), (std::vector<std::string>{"Check items to select"}));

    // Both breaks of the first receiver, the second break of the other.
    breaks[0].checked = breaks[1].checked = breaks[3].checked = true;
    ASSERT_TRUE(ApplyChecked(receivers, result, breaks, *db)) << db->GetAllMessages().front();
    // Three splits add three receivers to the two, giving 5, renumbered 0 to 4 in list order.
    ASSERT_EQ(receivers.size(), 5u);
    for (std::size_t i = 0; i < receivers.size(); ++i)
        EXPECT_EQ(receivers[i].idx, static_cast<int>(i));
    // Each checked break observation starts a new index: receiver 1's breaks at 5 and 7 give
    // indexes 2 and 3, and the other's break at 7 gives index 2 while 5 stays in index 1.
    EXPECT_EQ(Observed(1, 1, 1), Range(0, 4));
    EXPECT_EQ(Observed(1, 1, 2), Range(5, 6));
    EXPECT_EQ(Observed(1, 1, 3), Range(7, 8));
    EXPECT_EQ(Observed(1, 2, 1), Range(0, 6));
    EXPECT_EQ(Observed(1, 2, 2), Range(7, 8));
}

TEST_F(TlaAnalysisTest, BreaksOfReceiversThatHaveChangedSinceTheAnalysisAreRefused)
{
    parms.TLA_Delta_Hour = 1;
    std::vector<receiver_struct> receivers = {Receiver(1, 1, 1, Gapped()), Receiver(1, 2, 1, Gapped())};
    Store(receivers);
    receivers[1].selected = true;
    const Tla::analysis_result_struct result = Tla::RunAnalysis(receivers, parms, *db);
    std::vector<obs_time_delta_struct> breaks = result.breaks;
    ASSERT_FALSE(breaks.empty());
    breaks[0].checked = true;
    // Removing the first receiver after the run makes the list differ from the one analysed, so
    // the checked break is refused and no index 2 is made.
    receivers.erase(receivers.begin());
    EXPECT_FALSE(ApplyChecked(receivers, result, breaks, *db));
    ASSERT_EQ(messages.Texts().size(), 1u);
    EXPECT_EQ(messages.Texts()[0].rfind("The receivers have changed since the analysis ran", 0), 0u);
    EXPECT_EQ(receivers.size(), 1u);
    EXPECT_FALSE(Exists(1, 2, 2));
}

}  // namespace
