#pragma once
// Runs the window thread's events until a condition holds (a run ends, a worker parks).
#include <QCoreApplication>
#include <QElapsedTimer>
#include <functional>

namespace TestSupport {

inline bool PumpUntil(const std::function<bool()>& condition, int milliseconds = 30000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > milliseconds)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

}  // namespace TestSupport
