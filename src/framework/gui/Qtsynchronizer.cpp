#include "framework/gui/Qtsynchronizer.h"

#include <QCoreApplication>
#include <QThread>

namespace Gui {

bool OnWindowThread()
{
    return QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
}

QtSynchronizer::QtSynchronizer(QObject* parent) : QObject(parent) {}

void QtSynchronizer::Synchronize(const std::function<void()>& call)
{
    if (OnWindowThread()) {
        call();
        return;
    }
    // The call is handed over and answered through standard locks only, so a thread
    // checker sees everything the two threads pass each other.
    Job job{&call, false, nullptr};
    {
        std::lock_guard<std::mutex> lock(mutex_);
        pending_.push_back(&job);
    }
    QMetaObject::invokeMethod(this, [this] { RunPending(); }, Qt::QueuedConnection);
    std::unique_lock<std::mutex> lock(mutex_);
    ran_.wait(lock, [&job] { return job.done; });
    if (job.error)
        std::rethrow_exception(job.error);
}

void QtSynchronizer::RunPending()
{
    for (;;) {
        Job* job = nullptr;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (pending_.empty())
                return;
            job = pending_.front();
            pending_.pop_front();
        }
        std::exception_ptr error;  // nothing thrown may cross the event loop
        try {
            (*job->call)();
        } catch (...) {
            error = std::current_exception();
        }
        {
            std::lock_guard<std::mutex> lock(mutex_);
            job->error = error;
            job->done = true;
        }
        ran_.notify_all();
    }
}

}  // namespace Gui
