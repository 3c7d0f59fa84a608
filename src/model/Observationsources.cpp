/*
 * Resets each observation's s_idx (its position in the source list) so that it points at the right
 * source again. Observations that refer to no source are skipped, and the rest take the position
 * an ObservationSourceIndex finds from their key. The receiver overload builds one index over the
 * sources and shares it across every receiver. A separate remap moves positions along after the
 * list is permuted.
 */
#include "model/Observationsources.h"

#include <algorithm>

bool RefersToSource(const FB_struct& fb)
{
    if (IsPositionObservation(fb)) return false;
    return fb.s_idx >= 0 || !fb.s_line_name.empty();
}

std::int32_t ResolveObservationSources(std::vector<FB_struct>& observations, const ObservationSourceIndex& index)
{
    std::int32_t lost = 0;
    for (FB_struct& fb : observations) {
        if (!RefersToSource(fb)) continue;
        // A miss stores -1 and is counted. An observation already at -1 whose texts name a line is
        // still tried again, because RefersToSource accepts it.
        fb.s_idx = index.Find(fb);
        if (fb.s_idx < 0) ++lost;
    }
    return lost;
}

std::int32_t ResolveObservationSources(std::vector<receiver_struct>& receivers, const std::vector<source_struct>& sources)
{
    bool any = false;
    for (const receiver_struct& r : receivers)
        any = any || std::any_of(r.fbs.begin(), r.fbs.end(), RefersToSource);
    if (!any) return 0;  // spare building the index when no observations are loaded
    const ObservationSourceIndex index(sources);
    std::int32_t lost = 0;
    for (receiver_struct& r : receivers) lost += ResolveObservationSources(r.fbs, index);
    return lost;
}

void RemapObservationSources(std::vector<receiver_struct>& receivers, const std::vector<std::int32_t>& newPosition)
{
    const auto count = static_cast<std::int32_t>(newPosition.size());
    // For example, with newPosition {2,0,1}, an s_idx of 0 becomes 2, one of 3 or more becomes -1,
    // and -1 stays as it is. Position observations are moved too.
    for (receiver_struct& r : receivers)
        for (FB_struct& fb : r.fbs)
            if (fb.s_idx >= 0) fb.s_idx = fb.s_idx < count ? newPosition[static_cast<std::size_t>(fb.s_idx)] : -1;
}
