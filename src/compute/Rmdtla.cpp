/*
 * Confirms time-lapse breaks with stored movement results. Run has Tla::RunAnalysis find the
 * breaks. For each break it reads that receiver's movement results, and MatchBreak compares the
 * break's observation with every movement pivot, by observation count or by elapsed time. Each
 * match adds a row, a (receiver, observation) pair and a report line, and each miss adds a report
 * line. CheckedSplits later turns the checked rows into split pairs.
 */
#include "compute/Rmdtla.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "compute/Indexmanager.h"
#include "framework/app/Messageservice.h"
#include "framework/utils/Datetimeutils.h"
#include "framework/utils/Pathutils.h"
#include "framework/utils/Stringutils.h"
#include "model/Recordtexts.h"

namespace RmdTla {

namespace {

// True only for a valid index into observations, so the matchers can reject a break or pivot
// before indexing.
bool IsPosition(const std::vector<FB_struct>& observations, std::int32_t position)
{
    return position >= 0 && position < static_cast<std::int32_t>(observations.size());
}

std::string ValueText(const options_struct& options, std::int32_t value)
{
    // Elapsed-time values are seconds and show as a day-time text; observation counts show as
    // plain numbers.
    return options.matchType == MatchByElapsedTime ? Utils::FormatDayTime(value) : std::to_string(value);
}

// One break of the analysis matched against the receiver's stored movements.
void MatchStoredBreak(const std::vector<receiver_struct>& receivers, const obs_time_delta_struct& found,
                      const tessor_parms_struct& parms, const options_struct& options, DBManager& db,
                      run_result_struct& result)
{
    // Find only knows receivers in which the analysis found a break, and the position is checked
    // again before indexing receivers, so a break failing either adds nothing.
    const Tla::analysed_receiver_struct* analysed = result.analysis.Find(found.receiver);
    if (!analysed || found.receiver < 0 || found.receiver >= static_cast<std::int32_t>(receivers.size()))
        return;
    const std::string label = KeyLabel(analysed->linenum, analysed->num, analysed->sps_index);
    RMD_results_struct rmd;
    // A failed read gives one line per break, so a receiver with three breaks reports it three
    // times; a receiver with no movement pivots adds no line at all.
    if (!Tla::ReadMovementResults(receivers[found.receiver], db, rmd)) {
        result.lines.push_back(label + ": RMD: no data - run RMD");
        return;
    }
    if (!rmd.fb_idx.empty())
        MatchBreak(options, label, *analysed, found.fb, rmd, parms.Start_Year, result);
}

}  // namespace

options_struct OptionsFrom(const tessor_parms_struct& parms)
{
    options_struct options;
    // Values outside 0..1 are pulled in: 5 becomes 1 (elapsed time), -3 becomes 0 (count).
    options.matchType = std::clamp(parms.TLA_RMD_Match_Type, 0, 1);
    options.deltaCount = parms.TLA_RMD_Delta_Count;
    options.deltaHours = parms.TLA_RMD_Delta_Hour;
    return options;
}

std::string MatchTypeText(std::int32_t matchType)
{
    return matchType == MatchByElapsedTime ? "Delta Time" : "Delta Obs";
}

bool MatchByTime(const std::vector<FB_struct>& observations, std::int32_t t, std::int32_t m,
                 std::int32_t maxSeconds, std::int32_t& value, std::int32_t year)
{
    value = 0;
    // t must have a predecessor, since the gap before t runs from t - 1 to t.
    if (t < 1 || !IsPosition(observations, t) || !IsPosition(observations, m))
        return false;
    const ObservationTime movement = ObservationTimeOf(observations[m]);
    // Signed seconds, as SecondsBetween gives them for the start year, truncated toward zero: 90.8
    // becomes 90, -90.8 becomes -90.
    const auto d1 = static_cast<std::int32_t>(std::trunc(SecondsBetween(movement, ObservationTimeOf(observations[t]), year)));
    const auto d2 =
        static_cast<std::int32_t>(std::trunc(SecondsBetween(movement, ObservationTimeOf(observations[t - 1]), year)));
    // The nearer end of the gap: a pivot at t itself is 0 away from the break, not a whole
    // gap away. On equal distances the earlier end counts.
    const std::int32_t a1 = std::abs(d1);
    const std::int32_t a2 = std::abs(d2);
    // Example: d1 = -40 and d2 = 300 give value -40; with d1 = 60 and d2 = -60 the distances tie
    // and the smaller signed value, -60, is kept.
    value = a1 < a2 ? d1 : (a2 < a1 ? d2 : std::min(d1, d2));
    return std::abs(value) <= maxSeconds;
}

bool MatchByCount(const std::vector<FB_struct>& observations, std::int32_t t, std::int32_t m,
                  std::int32_t maxCount, std::int32_t& value)
{
    value = 0;
    if (t == m)
        return true;
    if (!IsPosition(observations, t) || !IsPosition(observations, m))
        return false;
    value = 1;
    // Both ends are counted: for t = 5, m = 7 with all three observations Good, ungated and not
    // positions, the value is 1 + 3 = 4, no match with maxCount 3.
    for (std::int32_t i = std::min(t, m); i <= std::max(t, m); ++i) {
        const FB_struct& fb = observations[i];
        if (!fb.range_gated && !IsPositionObservation(fb) && fb.status == ObservationStatus::Good)
            ++value;
    }
    return value <= maxCount;
}

void MatchBreak(const options_struct& options, const std::string& label, const Tla::analysed_receiver_struct& analysed,
                std::int32_t t, const RMD_results_struct& rmd, std::int32_t year, run_result_struct& result)
{
    const bool byTime = options.matchType == MatchByElapsedTime;
    // Hours become seconds once per break: 2 hours give 7200, and the limit then holds either way.
    const std::int32_t maxSeconds = options.deltaHours * 3600;
    const std::vector<FB_struct>& fbs = analysed.fbs;
    // Every movement is tested separately, so one break can produce several rows or several miss
    // lines.
    for (const RMD_fb_idx_struct& movement : rmd.fb_idx) {
        const std::int32_t m = movement.idx_mid;
        std::int32_t value = 0;
        const bool match = byTime ? MatchByTime(fbs, t, m, maxSeconds, value, year)
                                  : MatchByCount(fbs, t, m, options.deltaCount, value);
        if (!match) {
            result.lines.push_back(label + ": No match between RMD and TLA");
            continue;
        }
        // A match implies both positions lie inside the observations.
        result.confirmed.emplace_back(analysed.receiver, t);
        row_struct row;
        row.receiver = analysed.receiver;
        row.tlaObs = t;
        row.rmdObs = m;
        row.value = value;
        row.receiverText = label;
        row.tlaDayTime = IsPosition(fbs, t) ? ObservationDayTimeText(fbs[t]) : std::string();
        row.rmdDayTime = IsPosition(fbs, m) ? ObservationDayTimeText(fbs[m]) : std::string();
        row.valueText = ValueText(options, value);
        result.lines.emplace_back();
        result.lines.push_back(Utils::FormatText("%s %7d %12s %7d  %s", label.c_str(), t, row.tlaDayTime.c_str(), m,
                                                 row.valueText.c_str()));
        result.rows.push_back(std::move(row));
    }
}

run_result_struct Run(std::vector<receiver_struct>& receivers, const tessor_parms_struct& parms,
                      const options_struct& options, DBManager& db, const WorkProgress& progress)
{
    run_result_struct result;
    // The analysis runs first and writes its own report; its breaks, receivers and lines are kept
    // in the result for the caller.
    result.analysis = Tla::RunAnalysis(receivers, parms, db, progress);
    // Without its report folder the analysis hands back no breaks; stopped, it matches none.
    const std::vector<obs_time_delta_struct> noBreaks;
    const std::vector<obs_time_delta_struct>& breaks =
        result.analysis.reportFolderMade && !result.analysis.stopped ? result.analysis.breaks : noBreaks;

    result.lines.push_back("Tessor - RMD-TLA Auto-index Utility - " + Utils::NowAsText());
    result.lines.emplace_back();
    if (result.analysis.stopped) {
        result.stopped = true;
        result.lines.push_back("Stopped during the time lapse analysis");
    }

    const auto total = static_cast<std::int64_t>(breaks.size());
    // Progress is asked before each break, so a stop keeps the rows of the breaks already matched;
    // done counts from 0 and total is the break count.
    for (std::int64_t done = 0; done < total; ++done) {
        if (!GoOn(progress, done, total)) {
            result.stopped = true;
            result.lines.push_back(Utils::FormatText("Stopped after %lld of %lld breaks",
                                                     static_cast<long long>(done), static_cast<long long>(total)));
            break;
        }
        MatchStoredBreak(receivers, breaks[static_cast<std::size_t>(done)], parms, options, db, result);
    }

    result.lines.emplace_back();
    result.reportPath = Utils::JoinPath(Utils::JoinPath(parms.Db_Folder, "Report"), ReportFileName);
    Utils::WriteLinesToFile(result.reportPath, result.lines, true);  // a failed write is not reported
    return result;
}

std::vector<int_pair_struct> CheckedSplits(const run_result_struct& result)
{
    std::vector<int_pair_struct> splits;
    // Pairs follow the rows' order; rows whose checked flag is unset are left out, so an empty
    // result means nothing was checked.
    for (const row_struct& row : result.rows) {
        if (row.checked)
            splits.emplace_back(row.receiver, row.tlaObs);
    }
    return splits;
}

}  // namespace RmdTla
