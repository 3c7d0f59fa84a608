#pragma once
// What the main window's map and observation-list commands do to the records, apart from
// the windows: which receivers, observations and sources the map draws, the threshold
// labels, and the title and size of an observation list.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "compute/Workprogress.h"
#include "model/Tessordefinitions.h"
#include "network/Networkmap.h"

namespace NetworkCommands {

// While a run exists the worker writes the current receiver and its observations, and
// Start has already shown the map: these commands wait for the run to end.
inline constexpr const char* TimeSeriesRefusedText = "Time series disabled when transponder computation is running";
inline constexpr const char* PlotRefusedText = "Network plot disabled when transponder computation is running";
inline constexpr const char* ObservationListRefusedText =
    "Observation list disabled when transponder computation is running";

// The map on request: the receiver at `row` made active (no other is cleared), every
// source's active flag cleared, then every observation marked: a position observation
// takes its receiver's start value and is active when good; any other is active when it
// has no position of its own, its source is in use and it is good, and then its source
// is active too. Observations naming no source, without a position of their own, are
// left as they are. True when some observation is a pick.
bool MarkNetworkContent(std::vector<receiver_struct>& receivers, std::vector<source_struct>& sources, int row);

// One receiver on the map: the map's highlight and active flags cleared on every receiver
// and source, then set on the receiver at `row` and on the sources of its used
// observations that have no position of their own; each of its observations active when
// it was used. A source's use is never touched.
void MarkSingleReceiver(std::vector<receiver_struct>& receivers, std::vector<source_struct>& sources, int row);

// What the map opens with at the end of a project open, done by the worker that read the
// records, on its own copy of them: the content marked as above for no row, every
// receiver counted for the extents (as zoom extents does), and the scene built from them.
// The window makes its current row active when it takes the scene over.
Network::PreparedScene PrepareOpeningMap(std::vector<receiver_struct>& receivers, std::vector<source_struct>& sources,
                                         std::uint64_t ticket);

// The receiver a run leaves on the map, however short the run: the row the list shows,
// else the run's current row, else the first. It alone is active, and it counts for the
// map's extents. Answers the row, -1 without receivers.
int MarkRunEndReceiver(std::vector<receiver_struct>& receivers, int listRow, int runRow);

// Caption "<5<" and Tag 50 of a threshold label.
std::string SmaCaption(std::int32_t metres);
std::int32_t SmaTag(std::int32_t metres);

// Above this many observations the list asks before it opens.
inline constexpr std::int64_t ObservationListAskAbove = 10000;
std::string ObservationListQuestion(std::int64_t total);

struct ObservationListRequest {
    std::string title;
    std::int64_t total = 0;
    int selectedCount = 0;
    bool stopped = false;  // asked to stop: the receivers after it were not read
    bool failed = false;   // a read failed: the list would lack its observations
};

// Copies the selection into the receivers' selected flags; a selected receiver without
// observations in memory has them read by `read`. The title is "Observations - " with
// every selected label appended (and "Multiple Transponders" for more than one), all
// without separators, as the list has always shown it. progress hears of each selected
// receiver; after a stop or a failed read nothing more is read.
ObservationListRequest PrepareObservationList(std::vector<receiver_struct>& receivers,
                                              const std::vector<std::int32_t>& selectedRows,
                                              const std::function<bool(receiver_struct&)>& read,
                                              const WorkProgress& progress = {});

}  // namespace NetworkCommands
