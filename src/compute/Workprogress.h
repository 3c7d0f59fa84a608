#pragma once
// Called by long work between its steps (receivers, splits) with the steps done and
// their count; answering false asks the work to stop there. Empty: neither shown nor
// stopped.
#include <cstdint>
#include <functional>

using WorkProgress = std::function<bool(std::int64_t done, std::int64_t total)>;

// Reports the step when there is someone to report to; false when asked to stop.
inline bool GoOn(const WorkProgress& progress, std::int64_t done, std::int64_t total)
{
    return !progress || progress(done, total);
}
