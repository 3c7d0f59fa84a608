/*
 * Marks, in place on the caller's vectors, which receivers, observations and sources the network
 * map and the observation list act on. MarkNetworkContent is the shared marking step:
 * PrepareOpeningMap runs it for no row, marks every receiver and then builds the scene from the
 * result. Each source index an observation carries is checked by NamesSource before sources is
 * indexed with it. PrepareObservationList walks the selected receivers in list order, reporting
 * each one to the progress callback and reading missing observations through the read callback.
 */
#include "shell/Networkrules.h"

#include <algorithm>

#include "model/Recordtexts.h"

namespace NetworkCommands {

namespace {

// A negative index, or one at or past the end (5 with five sources), names no source.
bool NamesSource(const FB_struct& fb, const std::vector<source_struct>& sources)
{
    return fb.s_idx >= 0 && static_cast<std::size_t>(fb.s_idx) < sources.size();
}

}  // namespace

bool MarkNetworkContent(std::vector<receiver_struct>& receivers, std::vector<source_struct>& sources, int row)
{
    // An out-of-range row, such as the -1 from PrepareOpeningMap, activates no receiver, but every
    // observation is still marked below.
    if (row >= 0 && static_cast<std::size_t>(row) < receivers.size())
        receivers[static_cast<std::size_t>(row)].compute.active = true;
    for (source_struct& s : sources)
        s.active = false;
    bool picks = false;
    for (receiver_struct& r : receivers) {
        for (FB_struct& fb : r.fbs) {
            if (IsPositionObservation(fb)) {
                // dist takes the receiver's E0 for type 'E' and its N0 for any other position
                // observation.
                fb.dist = fb.type == 'E' ? r.compute.E0 : r.compute.N0;
                fb.active = fb.status == ObservationStatus::Good;
                continue;
            }
            if (fb.type == 'T')
                picks = true;
            // From here on, an observation either has a position of its own or names a valid
            // source. With a position, the && below stops at has_position, so sources is not
            // indexed and the observation is simply made inactive.
            const bool named = NamesSource(fb, sources);
            if (!fb.has_position && !named)
                continue;
            fb.active = !fb.has_position && sources[static_cast<std::size_t>(fb.s_idx)].use &&
                        fb.status == ObservationStatus::Good;
            if (fb.active)
                sources[static_cast<std::size_t>(fb.s_idx)].active = true;
        }
    }
    // Only non-position observations are checked for picks, and the check comes before the source
    // test, so a 'T' naming no source still counts.
    return picks;
}

Network::PreparedScene PrepareOpeningMap(std::vector<receiver_struct>& receivers, std::vector<source_struct>& sources,
                                         std::uint64_t ticket)
{
    MarkNetworkContent(receivers, sources, -1);
    for (receiver_struct& r : receivers)
        r.marked = true;
    return Network::PrepareScene(sources, receivers, ticket);
}

void MarkSingleReceiver(std::vector<receiver_struct>& receivers, std::vector<source_struct>& sources, int row)
{
    for (receiver_struct& r : receivers) {
        r.marked = false;
        r.compute.active = false;
    }
    for (source_struct& s : sources) {
        s.marked = false;
        s.active = false;
    }
    // Everything is cleared before the range check, so an out-of-range row leaves the map with
    // nothing marked or active.
    if (row < 0 || static_cast<std::size_t>(row) >= receivers.size())
        return;
    receiver_struct& r = receivers[static_cast<std::size_t>(row)];
    r.marked = true;
    r.compute.active = true;
    for (FB_struct& fb : r.fbs) {
        // wasused decides activity for every observation, position ones included. Only the others,
        // without a position of their own and with a valid source, light a source.
        fb.active = fb.wasused;
        if (fb.wasused && !fb.has_position && !IsPositionObservation(fb) && NamesSource(fb, sources)) {
            source_struct& s = sources[static_cast<std::size_t>(fb.s_idx)];
            s.marked = true;
            s.active = true;
        }
    }
}

int MarkRunEndReceiver(std::vector<receiver_struct>& receivers, int listRow, int runRow)
{
    const auto count = static_cast<int>(receivers.size());
    const auto isRow = [count](int row) { return row >= 0 && row < count; };
    // With three receivers, listRow 5 and runRow 1 give row 1. With both rows out of range the
    // answer is 0, and with no receivers it is -1.
    const int row = isRow(listRow) ? listRow : isRow(runRow) ? runRow : count > 0 ? 0 : -1;
    for (int k = 0; k < count; ++k)
        receivers[static_cast<std::size_t>(k)].compute.active = k == row;
    if (row >= 0)
        receivers[static_cast<std::size_t>(row)].marked = true;
    return row;
}

std::string SmaCaption(std::int32_t metres) { return "<" + std::to_string(metres) + "<"; }

std::int32_t SmaTag(std::int32_t metres) { return metres * 10; }

std::string ObservationListQuestion(std::int64_t total)
{
    return "Listing " + std::to_string(total) +
           " observations\n\nThis may take some time - are you sure you want to continue?";
}

ObservationListRequest PrepareObservationList(std::vector<receiver_struct>& receivers,
                                              const std::vector<std::int32_t>& selectedRows,
                                              const std::function<bool(receiver_struct&)>& read,
                                              const WorkProgress& progress)
{
    ObservationListRequest request;
    request.title = "Observations - ";
    // Duplicate and out-of-range rows collapse: rows {2, 2, 9} over four receivers select row 2
    // alone, so total is 1.
    std::vector<bool> selected(receivers.size(), false);
    for (std::int32_t row : selectedRows)
        if (row >= 0 && static_cast<std::size_t>(row) < receivers.size())
            selected[static_cast<std::size_t>(row)] = true;
    const auto total = static_cast<std::int64_t>(std::count(selected.begin(), selected.end(), true));
    for (std::size_t k = 0; k < receivers.size(); ++k) {
        receiver_struct& r = receivers[k];
        r.selected = selected[k];
        if (!r.selected)
            continue;
        // GoOn is told the count before this receiver is added (0 of total for the first). Once it
        // refuses, stopped stays set for the rest of the loop.
        if (!request.stopped && !GoOn(progress, request.selectedCount, total))
            request.stopped = true;
        // A stopped or failed request still counts each later selected receiver and adds its
        // label; only the reading stops.
        if (r.fbs.empty() && read && !request.stopped && !request.failed && !read(r))
            request.failed = true;
        request.total += ReceiverObservationCount(r);
        // The label made of line, point and index, whatever label the receiver carries.
        request.title += StandardReceiverLabel(r);
        ++request.selectedCount;
    }
    if (request.selectedCount > 1)
        request.title += "Multiple Transponders";
    return request;
}

}  // namespace NetworkCommands
