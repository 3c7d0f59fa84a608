#include "framework/gui/Session.h"

#include <QCoreApplication>
#include <exception>

#include "framework/app/Messageservice.h"

namespace Gui {

Session::Session(QObject* parent) : QObject(parent) {}

Session::~Session() { Shutdown(); }

void Session::Shutdown()
{
    tearingDown_ = true;
    if (worker_.joinable()) {
        stop_ = true;
        while (!done_)
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 10);
        if (worker_.joinable())
            worker_.join();
    }
    StopDisposing();
}

bool Session::Run(SessionState state, std::function<void()> work, std::function<void()> finished)
{
    if (worker_.joinable() || (state_ != SessionState::Idle && finishing_ == 0))
        return false;
    if (state_ == SessionState::Idle)
        stop_ = false;
    ++active_;
    SetState(state);
    failure_.clear();
    done_ = false;
    worker_ = std::thread([this, work = std::move(work), finished = std::move(finished)]() mutable {
        std::string failure;
        try {
            work();
        } catch (const std::exception& e) {
            failure = e.what();
        } catch (...) {
            failure = "unexpected error";
        }
        // What the work held goes here, on the worker.
        work = nullptr;
        // Queued to the session's own thread; dropped when the session has gone.
        QMetaObject::invokeMethod(
            this,
            [this, failure, finished = std::move(finished)]() mutable {
                failure_ = failure;
                Finish(finished);
            },
            Qt::QueuedConnection);
        done_ = true;  // the last touch of this
    });
    return true;
}

void Session::Finish(std::function<void()>& finished)
{
    if (worker_.joinable())
        worker_.join();
    if (tearingDown_)
        return;
    ++finishing_;
    if (!failure_.empty())
        App::ShowErrorMessage(failure_, App::MB_OK);
    else if (finished)
        finished();
    --finishing_;
    // What the piece held (its copies of the lists, the lists it replaced) is let go of
    // elsewhere: freeing them here would stop the window.
    if (finished)
        DisposeValue(std::move(finished));
    if (--active_ == 0 && !running_)
        SetState(SessionState::Idle);
}

void Session::Dispose(std::shared_ptr<const void> held)
{
    if (!held)
        return;
    std::unique_lock lock(disposeMutex_);
    // The window is going: what comes now goes at once.
    if (disposerStopping_) {
        lock.unlock();
        return;
    }
    disposals_.push_back(std::move(held));
    if (!disposer_.joinable())
        disposer_ = std::thread([this] { DisposeLoop(); });
    lock.unlock();
    disposeWake_.notify_one();
}

void Session::DisposeLoop()
{
    std::unique_lock lock(disposeMutex_);
    for (;;) {
        disposeWake_.wait(lock, [this] { return disposerStopping_ || !disposals_.empty(); });
        if (disposals_.empty())
            return;
        std::shared_ptr<const void> held = std::move(disposals_.front());
        disposals_.pop_front();
        lock.unlock();
        held.reset();
        lock.lock();
    }
}

void Session::StopDisposing()
{
    {
        std::lock_guard lock(disposeMutex_);
        disposerStopping_ = true;
    }
    disposeWake_.notify_one();
    // What still waits goes before the window does.
    if (disposer_.joinable())
        disposer_.join();
}

void Session::SetRunning(bool running)
{
    running_ = running;
    if (running)
        SetState(SessionState::Running);
    else if (active_ == 0)
        SetState(SessionState::Idle);
}

void Session::SetState(SessionState state)
{
    if (state == state_)
        return;
    state_ = state;
    if (OnStateChanged)
        OnStateChanged(state);
    // A "stop it?" box still open about work that has ended goes.
    App::WorkStateChanged();
}

std::string Session::RefusalText(const std::string& command, SessionState state)
{
    switch (state) {
    case SessionState::Opening:
        return command + " disabled while the project is opening";
    case SessionState::Importing:
        return command + " disabled while input files are read";
    case SessionState::Saving:
        return command + " disabled while the database is written";
    case SessionState::WritingOutput:
        return command + " disabled while the SPS files are written";
    case SessionState::Running:
        return command + " disabled when transponder computation is running";
    case SessionState::Reading:
        return command + " disabled while the database is read";
    case SessionState::Analysing:
        return command + " disabled while the time lapse analysis runs";
    case SessionState::Indexing:
        return command + " disabled while receiver indexes are changed";
    case SessionState::Idle:
        break;
    }
    return {};
}

bool Session::Refused(const std::string& command) const
{
    // The end of a piece of work may go on with the next command of the same operation.
    if (state_ == SessionState::Idle || finishing_ > 0)
        return false;
    App::ShowInformationMessage(RefusalText(command, state_), App::MB_OK);
    return true;
}

}  // namespace Gui
