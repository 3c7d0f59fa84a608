/*
 * Reads the stored movement detection results of the selected receivers into list rows. Later,
 * before plotting or splitting, it checks each row against the current receivers. Rows remember
 * the receiver's vector position and key, and IsListedReceiver compares them with the receivers
 * passed in. This lets ReadRowObservations and CheckedSplits refuse a row whose receiver has moved
 * or been replaced.
 */
#include "shell/Rmdresults.h"

#include "compute/Indexmanager.h"
#include "framework/app/Messageservice.h"
#include "model/Recordsearch.h"
#include "model/Recordtexts.h"

namespace RmdResults {

namespace {

bool IsPosition(const std::vector<FB_struct>& observations, std::int32_t position)
{
    // Guards the index: a stored pivot of 120 with only 100 observations read leaves the day-time
    // empty.
    return position >= 0 && position < static_cast<std::int32_t>(observations.size());
}

// A copy carrying only what the database reads go by, so the receiver itself is left alone.
receiver_struct ReadingCopy(const receiver_struct& receiver)
{
    // Only id, line, number and SPS index are set; the observation read fills this copy's fbs.
    receiver_struct copy;
    copy.id = receiver.id;
    copy.linenum = receiver.linenum;
    copy.num = receiver.num;
    copy.sps_index = receiver.sps_index;
    return copy;
}

}  // namespace

fill_result_struct Fill(const std::vector<receiver_struct>& receivers, bool showAll, DBManager& db,
                        const WorkProgress& progress)
{
    fill_result_struct result;
    // total counts only selected receivers; with 3 selected of 10, progress hears done 0, 1, 2
    // against total 3.
    std::int64_t total = 0;
    for (const receiver_struct& receiver : receivers)
        total += receiver.selected ? 1 : 0;
    std::int64_t done = 0;
    for (std::size_t r = 0; r < receivers.size(); ++r) {
        const receiver_struct& receiver = receivers[r];
        if (!receiver.selected)
            continue;
        // A stop keeps the rows already pushed; a read error, below, skips only that receiver.
        if (!GoOn(progress, done++, total)) {
            result.stopped = true;
            break;
        }
        RMD_results_struct rmd;
        receiver_struct reading = ReadingCopy(receiver);
        if (!Tla::ReadMovementResults(receiver, db, rmd) || !ReadReceiverObservations(reading, db)) {
            result.readError = true;
            continue;
        }
        row_struct row;
        // r is the position in the whole vector, not among the selected ones, so the row points
        // back into the same receivers.
        row.key = {static_cast<std::int32_t>(r), receiver.linenum, receiver.num, receiver.sps_index, {}};
        row.receiverText = KeyLabel(receiver.linenum, receiver.num, receiver.sps_index);
        if (rmd.fb_idx.empty()) {
            if (!showAll)
                continue;
            row.pivotText = "None";
            row.rmd = std::move(rmd);
            result.rows.push_back(std::move(row));
            continue;
        }
        // Each movement becomes its own row carrying a full copy of rmd; movements at 40 and 95
        // give rows with pivots 40 and 95.
        for (const RMD_fb_idx_struct& movement : rmd.fb_idx) {
            row_struct moved = row;
            moved.pivot = movement.idx_mid;
            moved.pivotText = std::to_string(movement.idx_mid);
            if (IsPosition(reading.fbs, movement.idx_mid))
                moved.dayTime = ObservationDayTimeText(reading.fbs[movement.idx_mid]);
            moved.rmd = rmd;
            result.rows.push_back(std::move(moved));
        }
    }
    return result;
}

bool IsListedReceiver(const std::vector<receiver_struct>& receivers, const row_struct& row)
{
    return Tla::IsAnalysedReceiver(receivers, row.key);
}

bool ReadRowObservations(const std::vector<receiver_struct>& receivers, const row_struct& row, DBManager& db,
                         std::vector<FB_struct>& observations)
{
    observations.clear();
    if (!IsListedReceiver(receivers, row))
        return false;
    receiver_struct reading = ReadingCopy(receivers[row.key.receiver]);
    if (!ReadReceiverObservations(reading, db))
        return false;
    observations = std::move(reading.fbs);
    return true;
}

double MarkerPosition(const row_struct& row, const std::vector<FB_struct>& observations, std::int32_t year)
{
    if (row.pivot < 0)
        return -1.0;
    return NearestRmdWindow(observations, row.pivot, row.rmd.data, year);
}

bool CheckedSplits(const std::vector<receiver_struct>& receivers, const std::vector<row_struct>& rows,
                   std::vector<int_pair_struct>& splits)
{
    splits.clear();
    for (const row_struct& row : rows) {
        // Unchecked rows and "None" rows are passed over before the receiver check, so a changed
        // receiver on such a row does not stop the others.
        if (!row.checked || row.pivot < 0)
            continue;
        if (!IsListedReceiver(receivers, row)) {
            App::ShowInformationMessage(ChangedText);
            return false;
        }
        splits.emplace_back(row.key.receiver, row.pivot);
    }
    if (splits.empty()) {
        App::ShowInformationMessage("Check items to select");
        return false;
    }
    return true;
}

}  // namespace RmdResults
