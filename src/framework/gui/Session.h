#pragma once
// What the main window is doing, and the one worker thread its long work runs on.
// A piece of work runs on the worker with data of its own; what it ends with is taken
// over on the window thread by a queued call at the top of the event loop. Until then
// the state tells the windows which commands to refuse. The window thread never waits
// for the worker, and lets go of large data (a project's lists) on a thread of its own.
#include <QObject>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace Gui {

// Reading: a read of the database for a list or a report. Analysing: the time lapse
// analysis and the auto-index, which store each receiver's counts. Indexing: receivers
// split, merged, given an index or deleted.
enum class SessionState { Idle, Opening, Importing, Saving, WritingOutput, Running, Reading, Analysing, Indexing };

class Session : public QObject {
public:
    explicit Session(QObject* parent = nullptr);
    ~Session() override;
    // The window goes: a worker still running is stopped and joined, what it still asks
    // of the window answered meanwhile; its end is not taken over.
    void Shutdown();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    SessionState State() const { return state_; }
    bool IsIdle() const { return state_ == SessionState::Idle; }
    // A piece of work is on the worker: what it copies or reads of the window's data stays
    // as it is until its finished call begins.
    bool WorkerBusy() const { return worker_.joinable(); }

    // Runs work on the worker. finished runs on the window thread once the worker has
    // ended, with the state still set; the session is idle after it unless finished ran
    // the next piece or a run. Refused (false, nothing run) unless idle or inside finished.
    // An exception of the work is shown in an error box and finished is not called.
    // What work and finished hold is let go of off the window thread (the worker's copy
    // of the lists, the lists the window gave back): they own no window.
    bool Run(SessionState state, std::function<void()> work, std::function<void()> finished);

    // Lets go of held off the window thread, so that freeing millions of records does not
    // stop the window; held owns no window. Whatever is still waiting goes at Shutdown.
    void Dispose(std::shared_ptr<const void> held);
    // The same for a value that is no longer needed, taken over without a copy.
    template <class T>
    void DisposeValue(T&& value)
    {
        Dispose(std::make_shared<const std::decay_t<T>>(std::forward<T>(value)));
    }

    // The adjustment keeps its own thread; the session only holds the state for it.
    void SetRunning(bool running);

    // Escape or a close: the worker checks it between records and files. Cleared when
    // the next piece of work starts from idle.
    void RequestStop() { stop_ = true; }
    bool StopRequested() const { return stop_; }

    // While not idle: an information box "<command> disabled while ..." and true. The end
    // of a piece of work may go on with another command (Save As shows the map).
    bool Refused(const std::string& command) const;
    static std::string RefusalText(const std::string& command, SessionState state);

    // Called on the window thread whenever the state changes.
    std::function<void(SessionState)> OnStateChanged;

private:
    void Finish(std::function<void()>& finished);
    void SetState(SessionState state);
    void DisposeLoop();
    void StopDisposing();

    SessionState state_ = SessionState::Idle;
    std::atomic<bool> stop_{false};
    std::atomic<bool> done_{true};  // set by the worker as its last act
    std::thread worker_;
    std::string failure_;  // what the last work threw
    int active_ = 0;       // pieces started whose finished has not returned
    int finishing_ = 0;    // finished calls on the stack
    bool running_ = false;
    bool tearingDown_ = false;

    // What waits to be let go of, and the thread that does it (started when first needed).
    std::mutex disposeMutex_;
    std::condition_variable disposeWake_;
    std::deque<std::shared_ptr<const void>> disposals_;
    bool disposerStopping_ = false;
    std::thread disposer_;
};

}  // namespace Gui
