#pragma once
// The movements that movement detection stored for the selected receivers, one list row
// per movement, and the splits at the movements the user checks. Each row keeps its own
// copy of the receiver's results, so a plot needs no database read of them.
#include <cstdint>
#include <string>
#include <vector>

#include "compute/Tlaanalysis.h"
#include "compute/Workprogress.h"
#include "database/Dbmanager.h"
#include "model/Tessordefinitions.h"

namespace RmdResults {

inline constexpr const char* ReadErrorText = "Errors reading RMD results";
inline constexpr const char* ChangedText = "The receivers have changed since the list was filled\n\nFill the list again";

struct row_struct {
    Tla::analysed_receiver_struct key;  // position and key of the receiver at the fill; no observations
    std::int32_t pivot = -1;            // first observation after the movement; -1: none
    RMD_results_struct rmd;
    std::string receiverText;  // "Receiver"
    std::string pivotText;     // "RMD Obs": the pivot or "None"
    std::string dayTime;       // "RMD Day-Time"
    bool checked = false;
};

struct fill_result_struct {
    std::vector<row_struct> rows;
    bool readError = false;  // some receiver's results or observations could not be read
    bool stopped = false;    // asked to stop: the rows are those of the receivers read before
};

// One row per detected movement of each selected receiver, in vector order; with showAll
// a receiver without movement gets one "None" row. Observations are read into copies.
// progress hears of each selected receiver; a stop ends the fill there.
fill_result_struct Fill(const std::vector<receiver_struct>& receivers, bool showAll, DBManager& db,
                        const WorkProgress& progress = {});

// True when the receiver at the row's position is still the one listed.
bool IsListedReceiver(const std::vector<receiver_struct>& receivers, const row_struct& row);

// The row's receiver's observations, read into a copy.
bool ReadRowObservations(const std::vector<receiver_struct>& receivers, const row_struct& row, DBManager& db,
                         std::vector<FB_struct>& observations);

// Where the "RMD" marker stands: the window pair nearest in time to the pivot; -1 for a
// row without movement or without window pairs.
double MarkerPosition(const row_struct& row, const std::vector<FB_struct>& observations, std::int32_t year);

// The (receiver position, pivot) pairs of the checked rows, for Tla::SplitAt. Rows
// without movement are left out: a split without a pivot would copy the receiver with all
// its observations. False after the message when no checked row has a movement ("Check
// items to select") or a listed receiver has changed; asked before the work starts.
bool CheckedSplits(const std::vector<receiver_struct>& receivers, const std::vector<row_struct>& rows,
                   std::vector<int_pair_struct>& splits);

}  // namespace RmdResults
