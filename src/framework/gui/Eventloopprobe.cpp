/*
 * Measures event loop stalls with a precise repeating timer. Each Tick records the time since the
 * previous tick, keeps the longest gap and reports gaps over a set limit to the callback, and
 * Reset starts a fresh measurement.
 */
#include "framework/gui/Eventloopprobe.h"

#include <algorithm>

namespace Gui {

EventLoopProbe::EventLoopProbe(int intervalMs, QObject* parent) : QObject(parent)
{
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(intervalMs);
    connect(&timer_, &QTimer::timeout, this, [this] { Tick(); });
    // The clock runs before Reset reads it, so the first gap counts from construction.
    clock_.start();
    timer_.start();
    Reset();
}

void EventLoopProbe::Reset()
{
    lastNs_ = clock_.nsecsElapsed();
    longestMs_ = 0.0;
    gapsMs_.clear();
}

void EventLoopProbe::Tick()
{
    const qint64 now = clock_.nsecsElapsed();
    const double gap = static_cast<double>(now - lastNs_) / 1e6;
    lastNs_ = now;
    longestMs_ = std::max(longestMs_, gap);
    gapsMs_.push_back(gap);
    if (onLongGap_ && gap > longGapMs_)
        onLongGap_(gap);
}

void EventLoopProbe::OnLongGap(double limitMs, std::function<void(double)> call)
{
    longGapMs_ = limitMs;
    onLongGap_ = std::move(call);
}

double EventLoopProbe::LongestGapMs() const
{
    // Includes the gap still open, so a thread that is busy right now shows up before its next
    // tick.
    return std::max(longestMs_, static_cast<double>(clock_.nsecsElapsed() - lastNs_) / 1e6);
}

int EventLoopProbe::GapsOver(double ms) const
{
    return static_cast<int>(std::count_if(gapsMs_.begin(), gapsMs_.end(), [ms](double g) { return g > ms; }));
}

}  // namespace Gui
