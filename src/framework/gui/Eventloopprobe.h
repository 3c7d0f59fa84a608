#pragma once
// Measures how long the window thread goes without running its event loop: a timer that
// ticks every few milliseconds arrives late by as much as the thread was busy.
#include <QElapsedTimer>
#include <functional>
#include <QObject>
#include <QTimer>
#include <vector>

namespace Gui {

class EventLoopProbe final : public QObject {
public:
    explicit EventLoopProbe(int intervalMs = 5, QObject* parent = nullptr);

    // Starts a new measurement: the longest gap is counted from now.
    void Reset();
    // The longest time between two ticks (or from the last tick to now) in ms.
    double LongestGapMs() const;
    // Gaps longer than the given time seen since the reset.
    int GapsOver(double ms) const;
    // Called at the end of each gap longer than the limit given, with the gap in ms.
    void OnLongGap(double limitMs, std::function<void(double)> call);

private:
    void Tick();

    QTimer timer_;
    QElapsedTimer clock_;
    qint64 lastNs_ = 0;
    double longestMs_ = 0.0;
    std::vector<double> gapsMs_;
    double longGapMs_ = 0.0;
    std::function<void(double)> onLongGap_;
};

}  // namespace Gui
