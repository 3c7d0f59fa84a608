/*
 * Finds time-lapse breaks: gaps between consecutive observations of a receiver longer than a
 * threshold. RunAnalysis reads each selected receiver's stored observations into a copy, and
 * AnalyseReceiver records its breaks and report lines. RunAnalysis then stores each receiver's
 * count and writes the report. Receivers with breaks keep their observations in the result for
 * listing, marker placement and the RMD matcher. Checked breaks become (receiver, observation)
 * pairs that CanApplySplits checks against the current receivers before SplitAt splits and
 * renumbers them.
 */
#include "compute/Tlaanalysis.h"

#include <cmath>

#include "compute/Indexmanager.h"
#include "framework/app/Messageservice.h"
#include "framework/utils/Datetimeutils.h"
#include "framework/utils/Pathutils.h"
#include "framework/utils/Stringutils.h"
#include "model/Recordsearch.h"
#include "model/Recordtexts.h"

namespace Tla {

namespace {

// Position observations and index-gated ones play no part: they neither open a gap nor count as
// used.
bool IsConsidered(const FB_struct& fb)
{
    return !IsPositionObservation(fb) && fb.status != ObservationStatus::IndexGated;
}

std::string BreakReportLine(double linenum, double num, const FB_struct& fb)
{
    return Utils::FormatText("%10.2f %10.2f %7d %s", linenum, num, fb.idx, ObservationDayTimeText(fb).c_str());
}

}  // namespace

const analysed_receiver_struct* analysis_result_struct::Find(std::int32_t receiver) const
{
    // Linear search for the first entry; null for a receiver with no break, since only those are
    // added.
    for (const analysed_receiver_struct& analysed : receivers) {
        if (analysed.receiver == receiver)
            return &analysed;
    }
    return nullptr;
}

std::string analysis_result_struct::NotDoneText() const
{
    constexpr std::size_t Shown = 10;
    std::string text;
    // At most ten labels per list; the text stays empty when every receiver was read and stored.
    if (!notRead.empty())
        text += "Not analysed (their observations could not be read):\n" +
                Utils::JoinFirstLines(notRead, Shown, "receivers") + "\n";
    if (!notStored.empty())
        text += "Counts not stored:\n" + Utils::JoinFirstLines(notStored, Shown, "receivers") + "\n";
    if (!text.empty())
        text = "Time lapse analysis - not done:\n\n" + text;
    return text;
}

double ThresholdSeconds(double deltaDays, double deltaHours)
{
    // Days are truncated, hours are not: 1.7 days and 2.5 hours give 86400 + 9000 = 95400 seconds.
    return std::trunc(deltaDays) * 86400.0 + deltaHours * 3600.0;
}

std::int32_t AnalyseReceiver(const std::vector<FB_struct>& observations, std::int32_t receiver, double linenum,
                             double num, double threshold, std::int32_t year,
                             std::vector<obs_time_delta_struct>& breaks, std::vector<std::string>& lines)
{
    std::int32_t used = 0;
    std::int32_t count = 0;
    const FB_struct* previous = nullptr;
    // Each considered observation is compared only with the previous considered one, skipping
    // those in between.
    for (std::size_t i = 0; i < observations.size(); ++i) {
        const FB_struct& fb = observations[i];
        if (!IsConsidered(fb))
            continue;
        // Range-gated observations take part in the gap test but are not counted.
        if (!fb.range_gated)
            ++used;
        if (previous) {
            const double gap = SecondsBetween(ObservationTimeOf(*previous), ObservationTimeOf(fb), year);
            // Strictly greater: a gap exactly at the threshold is no break.
            if (gap > threshold) {
                // The break records the later observation's index into observations, the gap in
                // whole seconds, and the used count so far, which includes that later observation.
                obs_time_delta_struct found(receiver, static_cast<std::int32_t>(i),
                                            static_cast<std::int32_t>(std::trunc(gap)), used);
                lines.push_back(BreakReportLine(linenum, num, *previous));
                found.text = BreakReportLine(linenum, num, fb) + " " + std::to_string(used);
                lines.push_back(found.text);
                lines.emplace_back();
                breaks.push_back(std::move(found));
                // Counting restarts after the break: for a, b, then c after a long gap, then d,
                // none range-gated, the break reports 3 and d starts the next count at 1.
                used = 0;
                ++count;
            }
        }
        previous = &fb;
    }
    return count;
}

namespace {

std::int64_t SelectedCount(const std::vector<receiver_struct>& receivers)
{
    std::int64_t count = 0;
    for (const receiver_struct& receiver : receivers)
        count += receiver.selected ? 1 : 0;
    return count;
}

// Reads the receiver's observations into a copy, analyses them and writes the receiver
// with its counts; the receiver's own observations (shown ones, say) stay as they are.
void AnalyseStored(receiver_struct& receiver, std::int32_t position, double threshold, std::int32_t year,
                   DBManager& db, analysis_result_struct& result)
{
    receiver_struct reading;
    reading.id = receiver.id;
    reading.linenum = receiver.linenum;
    reading.num = receiver.num;
    reading.sps_index = receiver.sps_index;
    if (ReadReceiverObservations(reading, db)) {
        const std::size_t before = result.breaks.size();
        const std::int32_t count = AnalyseReceiver(reading.fbs, position, receiver.linenum, receiver.num, threshold,
                                                   year, result.breaks, result.lines);
        // Only receivers with at least one new break are kept, with their observations moved in.
        if (result.breaks.size() > before) {
            result.receivers.push_back(
                {position, receiver.linenum, receiver.num, receiver.sps_index, std::move(reading.fbs)});
        }
        receiver.tla_count = count;
        receiver.tla_done = true;
    } else {
        result.notRead.push_back(KeyLabel(receiver.linenum, receiver.num, receiver.sps_index));
    }
    // The receiver is written even when its read failed, then with its earlier count and flag
    // unchanged.
    if (!db.WriteReceiver(receiver, false, false))
        result.notStored.push_back(KeyLabel(receiver.linenum, receiver.num, receiver.sps_index));
}

}  // namespace

analysis_result_struct RunAnalysis(std::vector<receiver_struct>& receivers, const tessor_parms_struct& parms,
                                   DBManager& db, const WorkProgress& progress)
{
    analysis_result_struct result;
    result.lines.push_back("Tessor - Time Lapse Analysis - " + Utils::NowAsText());
    result.lines.push_back("Line       Receiver   Obs idx Day Time     Obs Used");
    // TLA_Delta_Min is passed as the days part of the threshold.
    const double threshold = ThresholdSeconds(parms.TLA_Delta_Min, parms.TLA_Delta_Hour);

    const std::int64_t total = SelectedCount(receivers);
    std::int64_t done = 0;
    for (std::size_t r = 0; r < receivers.size(); ++r) {
        if (!receivers[r].selected)
            continue;
        // Between receivers: each one analysed is stored whole, the others keep their counts.
        if (!GoOn(progress, done, total)) {
            result.stopped = true;
            result.lines.push_back(Utils::FormatText("Stopped after %lld of %lld selected receivers",
                                                     static_cast<long long>(done), static_cast<long long>(total)));
            break;
        }
        // The receiver's position in the full vector, not among the selected, identifies it in
        // breaks and splits.
        AnalyseStored(receivers[r], static_cast<std::int32_t>(r), threshold, parms.Start_Year, db, result);
        ++done;
    }
    // A completed analysis reports total of total once; a stopped one leaves progress where it
    // stopped.
    if (!result.stopped)
        GoOn(progress, total, total);

    const std::string folder = Utils::JoinPath(parms.Db_Folder, "Report");
    // Without the folder the report is not written and reportFolderMade stays false, which makes
    // the RMD matcher ignore the breaks.
    if (!Utils::EnsureFolderExists(folder)) {
        App::ShowErrorMessage("Cannot create path:\n\n" + folder);
        return result;
    }
    result.reportFolderMade = true;
    result.lines.emplace_back();
    result.reportPath = Utils::JoinPath(folder, ReportFileName);
    Utils::WriteLinesToFile(result.reportPath, result.lines, true);  // a failed write is not reported
    return result;
}

std::vector<list_row_struct> FillList(const analysis_result_struct& result)
{
    std::vector<list_row_struct> rows;
    rows.reserve(result.breaks.size());
    // One row per break in break order; receiver and day-time stay empty when the receiver or
    // observation cannot be found.
    for (const obs_time_delta_struct& found : result.breaks) {
        list_row_struct row;
        row.obsIdx = std::to_string(found.fb);
        row.elapsed = Utils::FormatDayTime(found.gap);
        row.obsUsed = std::to_string(found.used_count);
        if (const analysed_receiver_struct* analysed = result.Find(found.receiver)) {
            row.receiver = KeyLabel(analysed->linenum, analysed->num, analysed->sps_index);
            if (found.fb >= 0 && found.fb < static_cast<std::int32_t>(analysed->fbs.size()))
                row.dayTime = ObservationDayTimeText(analysed->fbs[found.fb]);
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

bool IsAnalysedReceiver(const std::vector<receiver_struct>& receivers, const analysed_receiver_struct& analysed)
{
    if (analysed.receiver < 0 || analysed.receiver >= static_cast<std::int32_t>(receivers.size()))
        return false;
    // The position could since hold another receiver, so the line, number and SPS index must all
    // agree too.
    const receiver_struct& receiver = receivers[analysed.receiver];
    return receiver.linenum == analysed.linenum && receiver.num == analysed.num &&
           receiver.sps_index == analysed.sps_index;
}

bool ReadMovementResults(const receiver_struct& receiver, DBManager& db, RMD_results_struct& rmd)
{
    receiver_struct copy;
    copy.id = receiver.id;
    copy.linenum = receiver.linenum;
    copy.num = receiver.num;
    copy.sps_index = receiver.sps_index;
    // The current movement count and results are carried into the copy; with a positive count the
    // results are cleared before the read.
    copy.rmd_count = receiver.rmd_count;
    copy.rmd = receiver.rmd;
    if (copy.rmd_count > 0)
        ClearRmdResults(copy.rmd);
    if (!db.ReadRMD(copy))
        return false;
    // rmd is assigned only after a successful read; on failure it keeps what the caller passed.
    rmd = std::move(copy.rmd);
    return true;
}

double MarkerPosition(const std::vector<FB_struct>& observations, std::int32_t observation,
                      const RMD_results_struct& rmd, std::int32_t year)
{
    return NearestRmdWindow(observations, observation, rmd.data, year);
}

bool CanApplySplits(const std::vector<receiver_struct>& receivers, const analysis_result_struct& result,
                    const std::vector<int_pair_struct>& splits)
{
    // A single unknown or changed receiver refuses all splits.
    for (const int_pair_struct& split : splits) {
        const analysed_receiver_struct* analysed = result.Find(split.first);
        if (!analysed || !IsAnalysedReceiver(receivers, *analysed)) {
            App::ShowInformationMessage(
                "The receivers have changed since the analysis ran\n\nRun the analysis again");
            return false;
        }
    }
    if (splits.empty()) {
        App::ShowInformationMessage("Check items to select");
        return false;
    }
    return true;
}

bool SplitAt(std::vector<receiver_struct>& receivers, std::vector<int_pair_struct> splits, DBManager& db,
             const WorkProgress& progress)
{
    const bool ok = SplitReceiverIndexes(receivers, std::move(splits), db, progress);
    // Receivers are renumbered even when the split reports a failure.
    RenumberReceivers(receivers);
    return ok;
}

std::vector<int_pair_struct> CheckedSplits(const std::vector<obs_time_delta_struct>& breaks)
{
    std::vector<int_pair_struct> splits;
    // Pairs keep break order; the observation is the later one of each gap.
    for (const obs_time_delta_struct& found : breaks) {
        if (found.checked)
            splits.emplace_back(found.receiver, found.fb);
    }
    return splits;
}

}  // namespace Tla
