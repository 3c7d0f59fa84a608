#include "compute/Compute.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <exception>
#include <utility>

#include "compute/Rmdprocess.h"
#include "framework/app/Messageservice.h"
#include "framework/utils/Pathutils.h"
#include "model/Recordtexts.h"

TCompute::TCompute(ComputeObserver& observer, tessor_parms_struct& mainParms,
                   tessor_parms_struct& rmdParms, std::vector<source_struct>& sources,
                   std::vector<receiver_struct>& receivers, int& currentRow, bool stepMode,
                   std::vector<std::string>& messages, std::string debugLogPath)
    : observer_(observer),
      mainParms_(mainParms),
      rmdParms_(rmdParms),
      runSources_(sources),
      receivers_(receivers),
      windowRow_(currentRow),
      runMessages_(messages),
      debugLogPath_(std::move(debugLogPath)),
      stepMode_(stepMode)
{
}

TCompute::~TCompute()
{
    Stop();
    if (thread_.joinable())
        thread_.join();
    CloseDebugLog();
}

// ---------------------------------------------------------------------------------------
// Run control
// ---------------------------------------------------------------------------------------

void TCompute::Start()
{
    if (started_)
        return;
    started_ = true;
    thread_ = std::thread([this] { ThreadBody(); });
}

void TCompute::Pause()
{
    std::lock_guard<std::mutex> lock(waitMutex_);
    paused_ = true;
    // A worker released a moment ago that has not woken yet waits on.
    UpdateParkedLocked();
}

void TCompute::Resume()
{
    {
        std::lock_guard<std::mutex> lock(waitMutex_);
        paused_ = false;
        UpdateParkedLocked();
    }
    waitSignal_.notify_all();
}

void TCompute::Stop()
{
    {
        std::lock_guard<std::mutex> lock(waitMutex_);
        terminated_ = true;
        mode_ = RunControlStop;
        paused_ = false;
        UpdateParkedLocked();
    }
    waitSignal_.notify_all();
}

void TCompute::SetStepMode(bool step) { stepMode_ = step; }

void TCompute::SetRunControlMode(int mode)
{
    {
        std::lock_guard<std::mutex> lock(waitMutex_);
        if (terminated_)
            return;
        mode_ = mode;
        UpdateParkedLocked();
    }
    waitSignal_.notify_all();
}

// Blocks the worker until done() holds or the run is stopped. The window thread only
// changes the flags under the mutex and signals, so it never waits here.
void TCompute::Park(const std::function<bool()>& done)
{
    std::unique_lock<std::mutex> lock(waitMutex_);
    if (done() || terminated_)
        return;
    parkCondition_ = &done;
    parked_ = true;
    waitSignal_.wait(lock, [&] { return done() || terminated_.load(); });
    parkCondition_ = nullptr;
    parked_ = false;
}

// With the mutex held: whether the worker waits, as the flags now say. A change that
// releases it ends its parked state at once, and a change that holds it again before it
// woke keeps it parked, so the window never sees a waiting worker as running or the
// other way round.
void TCompute::UpdateParkedLocked()
{
    if (parkCondition_ != nullptr)
        parked_ = !terminated_ && !(*parkCondition_)();
}

bool TCompute::WaitWhilePaused()
{
    if (paused_.load())
        FlushRun(false);
    Park([this] { return !paused_.load(); });
    return !terminated_;
}

void TCompute::WaitAtWindow()
{
    int mode = mode_.load();
    if (mode != RunControlNextWindow && mode != RunControlPreviousWindow)
        return;
    {
        std::lock_guard<std::mutex> lock(waitMutex_);
        // The window may have changed the mode since it was read.
        if (!mode_.compare_exchange_strong(mode, RunControlWaiting))
            return;
    }
    FlushRun(false);
    Park([this] { return mode_.load() != RunControlWaiting; });
}

// ---------------------------------------------------------------------------------------
// Synchronised calls
// ---------------------------------------------------------------------------------------

void TCompute::Sync(const std::function<void()>& call)
{
    std::vector<std::function<void()>> pending = std::exchange(pending_, {});
    std::exception_ptr error;
    // Nothing thrown may reach the window thread's event loop.
    App::GetSynchronizer().Synchronize([&] {
        try {
            for (const std::function<void()>& before : pending)
                before();
            call();
        } catch (...) {
            error = std::current_exception();
        }
    });
    if (error)
        std::rethrow_exception(error);
}

void TCompute::Later(std::function<void()> call) { pending_.push_back(std::move(call)); }

void TCompute::WindowCall(std::function<void()> call)
{
    if (holdWindowCalls_)
        Later(std::move(call));
    else
        Sync(call);
}

void TCompute::SyncPending()
{
    if (!pending_.empty())
        Sync([] {});
}

void TCompute::SyncTransponderFinished()
{
    const int row = currentRow_;
    const bool solved = receiver_->solved;
    const ReceiverStatus status = receiver_->status;
    WindowCall([this, row, solved, status] {
        windowRow_ = row;
        observer_.TransponderFinished(row, solved, status, "");
    });
}

void TCompute::SyncShowResults()
{
    const bool clearSolve = clearSolvePending_;
    clearSolvePending_ = false;
    const int row = currentRow_;
    receiver_struct* receiver = receiver_;
    WindowCall([this, row, receiver, clearSolve] {
        windowRow_ = row;
        if (clearSolve) {
            solveClearedByRun_ = solveClearedByRun_ || receiver->compute.solve;
            receiver->compute.solve = false;
        }
        observer_.ShowTransponderResults(row);
    });
}

void TCompute::SyncCheckRmdStatus()
{
    Sync([this] {
        windowRow_ = currentRow_;
        observer_.CheckRmdStatus(currentRow_);
    });
}

namespace {

// The fields of `from` without its observations; `to` keeps its own, so that none is
// released on the window thread.
void CopyWithoutObservations(receiver_struct& to, receiver_struct& from)
{
    std::vector<FB_struct> kept = std::move(to.fbs);
    std::vector<FB_struct> held = std::move(from.fbs);
    to = from;
    from.fbs = std::move(held);
    to.fbs = std::move(kept);
}

}  // namespace

// The receiver is written from a copy on this thread, so the window never waits for the
// database; the window may toggle its solve flag meanwhile.
void TCompute::CopyForWrite(receiver_struct& written)
{
    // The fields only, which the window may change (the solve flag).
    CopyWithoutObservations(written, *receiver_);
}

void TCompute::SyncWriteResults()
{
    writePending_ = false;
    std::vector<std::string> lines = TakeMessages();
    const int row = currentRow_;
    Sync([this, &lines] {
        windowRow_ = currentRow_;
        for (std::string& line : lines)
            runMessages_.push_back(std::move(line));
        CopyForWrite(written_);
    });
    StoreResults(row, written_, true);
}

void TCompute::StoreResults(int row, receiver_struct& written, bool lent)
{
    const auto idBefore = written.id;
    bool ok = false;
    if (lent) {
        // The observations are written where they are, not copied: during the run the
        // window leaves the current receiver's to this thread outside synchronised calls.
        // The write gives rows stored for the first time their ids in place.
        std::swap(written.fbs, receiver_->fbs);
        struct GiveBack {
            std::vector<FB_struct>& a;
            std::vector<FB_struct>& b;
            ~GiveBack() { std::swap(a, b); }
        } giveBack{written.fbs, receiver_->fbs};
        ok = observer_.WriteTransponderResults(row, written);
    } else {
        ok = observer_.WriteTransponderResults(row, written);
    }
    std::vector<std::string> lines = observer_.TakeDatabaseMessages();
    if (!ok)
        lines.push_back("Error writing database for transponder " + StandardReceiverLabel(written));
    // A write that stored the receiver for the first time gave it its id.
    const bool idGiven = written.id != idBefore;
    if (!lent) {
        // The observations left the window with the copy: their storage serves a next read.
        written.fbs.clear();
        if (spare_.capacity() < written.fbs.capacity())
            spare_.swap(written.fbs);
    }
    if (lines.empty() && !idGiven)
        return;
    Later([this, row, lines = std::move(lines), id = written.id, idGiven]() mutable {
        for (std::string& line : lines)
            runMessages_.push_back(std::move(line));
        if (idGiven && row >= 0 && row < static_cast<int>(receivers_.size()))
            receivers_[static_cast<std::size_t>(row)].id = id;
    });
}

void TCompute::FlushRun(bool final, std::vector<std::string> lines)
{
    if (writePending_)
        SyncWriteResults();
    observer_.FlushResults();
    for (std::string& line : observer_.TakeDatabaseMessages())
        lines.push_back(std::move(line));
    const int row = lastReadRow_;
    lastReadRow_ = -1;
    receiver_struct completed;
    bool complete = false;
    if (row >= 0) {
        Sync([this, row, &completed, &complete] {
            if (row >= static_cast<int>(receivers_.size()))
                return;
            const receiver_struct& receiver = receivers_[static_cast<std::size_t>(row)];
            complete = !receiver.fbs.empty();
            if (complete)
                completed = receiver;
        });
    }
    const bool completedOk = complete && observer_.CompleteObservations(completed);
    Sync([this, row, final, complete, completedOk, &completed, &lines] {
        for (std::string& line : lines)
            runMessages_.push_back(std::move(line));
        if (complete && row < static_cast<int>(receivers_.size())) {
            receiver_struct& receiver = receivers_[static_cast<std::size_t>(row)];
            // In place: the engine may hold references into them between windows.
            if (completedOk && completed.fbs.size() == receiver.fbs.size())
                std::copy(completed.fbs.begin(), completed.fbs.end(), receiver.fbs.begin());
            else if (final || receiver_ != &receiver)
                ClearReceiverObservations(receiver);
            else
                lastReadRow_ = row;  // the engine still works on them: the next flush tries again
        }
        observer_.ResultsFlushed();
    });
}

void TCompute::SyncAppendMessage(const std::string& line)
{
    Sync([this, &line] { runMessages_.push_back(line); });
}

void TCompute::SyncRefreshPlots()
{
    Sync([this] { observer_.RefreshPlots(false); });
}

void TCompute::SyncRefreshPlotsFinal()
{
    Sync([this] { observer_.RefreshPlots(true); });
}

void TCompute::ReportTransponderFinished() { SyncTransponderFinished(); }

void TCompute::ReportResults() { SyncShowResults(); }

void TCompute::PublishHasPicks(bool hasPicks)
{
    // The sets only change when the value does.
    if (publishedHasPicks_ == hasPicks)
        return;
    publishedHasPicks_ = hasPicks;
    // Read on the window thread only (the plots) and by the next receiver's snapshot, which
    // a later hand-over takes after this call: it waits for one, as the other reports do.
    WindowCall([this, hasPicks] {
        mainParms_.Has_Picks = hasPicks;
        rmdParms_.Has_Picks = hasPicks;
    });
}

bool TCompute::MainRmdEnabled()
{
    bool enabled = false;
    Sync([this, &enabled] { enabled = mainParms_.Rmd_Parms.RMD_Enable; });
    return enabled;
}

// The window keeps the RMD panel enabled during a run, so a set is copied only while the
// window thread runs this call.
void TCompute::TakeParms(const tessor_parms_struct& from)
{
    Sync([this, &from] { working_ = from; });
}

// ---------------------------------------------------------------------------------------
// The run
// ---------------------------------------------------------------------------------------

void TCompute::ThreadBody()
{
    try {
        Execute();
    } catch (const std::exception& e) {
        try {
            SyncAppendMessage(std::string("Computation stopped: ") + e.what());
        } catch (...) {
        }
    } catch (...) {
        try {
            SyncAppendMessage("Computation stopped: unexpected error");
        } catch (...) {
        }
    }
    CloseDebugLog();
    finished_ = true;
    parked_ = false;
    if (OnTerminate) {
        try {
            Sync(OnTerminate);
        } catch (...) {
        }
    }
}

void TCompute::Execute()
{
    // However the run ends, the observer closes what it opened on this thread.
    struct RunEnd {
        ComputeObserver& observer;
        ~RunEnd()
        {
            try {
                observer.RunEnded();
            } catch (...) {
            }
        }
    } runEnd{observer_};
    OpenDebugLog();
    Sync([this] {
        datumOffset = static_cast<double>(mainParms_.Pinger_Depth) - mainParms_.Cable_Depth;
        for (receiver_struct& rx : receivers_)
            rx.compute.active = false;
        windowRow_ = -1;
    });
    currentRow_ = -1;

    for (;;) {
        if (!WaitWhilePaused())
            break;
        if (!NextReceiver())
            break;
        receiver_struct& rx = *receiver_;
        const bool rmd = mainSnapshot_.Rmd_Parms.RMD_Enable;

        if (!readOk_) {
            FailUnreadReceiver();
        } else {
            // A receiver adjusted without movement detection keeps none of an earlier run's:
            // it described the solution this one replaces.
            if (rmd)
                RunRMD();
            else
                DropMovementDetection(rx);
            // A stop cut its movement detection short: it goes back to what it held when
            // taken, and nothing of it is written.
            if (detectionStopped_) {
                GiveBackStoppedReceiver();
                break;
            }
            SolveReceiver();
            std::vector<question_struct> questions = TakeQuestions();
            if (!questions.empty())
                SyncPending();  // the window shows the receiver the question is about
            for (const question_struct& question : questions)
                Answer(question, observer_.AskPerson(question.text, question.buttons));
            if (rx.failflags.Contains(FailError) || rx.failflags.Contains(FailInsufficientObs) ||
                rx.failflags.Contains(FailConvergence)) {
                rx.compute.E = rx.compute.E0;
                rx.compute.N = rx.compute.N0;
            }
            // Written once the next receiver is taken, or before the run waits or ends.
            writePending_ = true;
        }

        // Without batch mode a run with movement detection handles one receiver.
        if (rmd && !mainSnapshot_.Rmd_Batch)
            break;
        if (StopRequested() || terminated_)
            break;
        if (stepMode_ && AnotherReceiverToSolve()) {
            std::lock_guard<std::mutex> lock(waitMutex_);
            if (!terminated_)
                paused_ = true;
        }
    }
    FlushRun(true, TakeMessages());
    aheadRow_ = -1;
    aheadRead_ = false;
    ahead_ = receiver_struct();
    CloseDebugLog();
}

bool TCompute::NextReceiver()
{
    bool found = false;
    bool taken = false;  // its observations were read ahead and went to the window
    receiver_struct read;
    // The previous receiver's write: its copy is taken in the same hand-over.
    const bool write = std::exchange(writePending_, false);
    const int writtenRow = currentRow_;
    bool lent = false;
    std::vector<std::string> lines;
    if (write)
        lines = TakeMessages();
    // The solve flags are toggled by the window's list during a run: read them there. On
    // a long run one call finishes the previous receiver, takes this one with the
    // observations read ahead, shows it and hands over its settings, and chooses the next,
    // so the worker hands over to the window once a receiver.
    Sync([this, &found, &taken, &read, write, &lent, &lines] {
        const int count = static_cast<int>(receivers_.size());
        if (write) {
            for (std::string& line : lines)
                runMessages_.push_back(std::move(line));
            CopyForWrite(written_);
        }
        while (currentRow_ < count) {
            ++currentRow_;
            if (currentRow_ < count && receivers_[static_cast<std::size_t>(currentRow_)].compute.solve)
                break;
        }
        windowRow_ = currentRow_;
        if (currentRow_ >= count) {
            // The last receiver keeps its observations: they are lent to its write.
            lent = write;
            return;
        }
        found = true;
        if (previousRow_ >= 0 && previousRow_ < count) {
            receiver_struct& previous = receivers_[static_cast<std::size_t>(previousRow_)];
            // Its observations go with its write, or their storage to the next read, rather
            // than being released here, on the window thread.
            KeepMapCounts(previous);
            if (write)
                written_.fbs.swap(previous.fbs);
            else
                spare_.swap(previous.fbs);
            ClearReceiverObservations(previous);
            previous.compute.active = false;
        }
        previousRow_ = currentRow_;
        receiver_ = &receivers_[static_cast<std::size_t>(currentRow_)];
        if (aheadRead_ && aheadRow_ == currentRow_) {
            taken = true;
            TakeObservations(ahead_, aheadOk_);
        } else {
            // The copy the read fills, without the observations the receiver may hold.
            CopyWithoutObservations(read, *receiver_);
        }
        aheadRead_ = false;
        aheadRow_ = -1;
        // A run that waits after this receiver reads nothing ahead.
        if (stepMode_ || (mainParms_.Rmd_Parms.RMD_Enable && !mainParms_.Rmd_Batch))
            return;
        for (int r = currentRow_ + 1; r < count; ++r) {
            receiver_struct& next = receivers_[static_cast<std::size_t>(r)];
            if (!next.compute.solve)
                continue;
            aheadRow_ = r;
            CopyWithoutObservations(ahead_, next);
            break;
        }
    });
    if (write)
        StoreResults(writtenRow, written_, lent);
    if (found && !taken)
        ReadReceiverObservations(read);
    if (aheadRow_ >= 0)
        ReadAhead();
    return found;
}

// In a hand-over: the observations read go to the current receiver, which is shown, and
// the settings to adjust it with are taken.
void TCompute::TakeObservations(receiver_struct& read, bool ok)
{
    readOk_ = ok;
    lastReadRow_ = ok ? currentRow_ : -1;
    // What the receiver held goes with the copy, on this thread.
    std::swap(receiver_->fbs, read.fbs);
    if (ok && receiver_->compute.solve)
        observer_.SelectTransponder(currentRow_);
    mainSnapshot_ = mainParms_;
    snapshotCurrent_ = true;
}

std::vector<FB_struct> TCompute::TakeSpareStorage()
{
    // The storage of an earlier receiver's observations, emptied: a read that fails early
    // must not leave them to this receiver.
    std::vector<FB_struct> storage = std::move(spare_);
    storage.clear();
    spare_ = {};
    return storage;
}

// Read on this thread into a copy; the window takes the observations, shows the receiver
// and hands over its settings in one call.
void TCompute::ReadReceiverObservations(receiver_struct& read)
{
    read.fbs = TakeSpareStorage();
    const bool ok = observer_.ReadTransponderObservations(currentRow_, read);
    Sync([this, &read, ok] { TakeObservations(read, ok); });
}

void TCompute::ReadAhead()
{
    // What the window's receiver held before it took the last read goes here, off the
    // window thread; the larger storage serves the read.
    ahead_.fbs.clear();
    std::vector<FB_struct> spare = TakeSpareStorage();
    if (ahead_.fbs.capacity() < spare.capacity())
        ahead_.fbs.swap(spare);
    aheadOk_ = observer_.ReadTransponderObservations(aheadRow_, ahead_);
    aheadRead_ = true;
}

bool TCompute::AnotherReceiverToSolve()
{
    bool another = false;
    Sync([this, &another] {
        for (std::size_t r = static_cast<std::size_t>(currentRow_) + 1; r < receivers_.size(); ++r)
            if (receivers_[r].compute.solve) {
                another = true;
                return;
            }
    });
    return another;
}

// Observations that could not be read are not adjusted and not written, so the stored
// ones stay as they are.
void TCompute::FailUnreadReceiver()
{
    receiver_struct& rx = *receiver_;
    Sync([this, &rx] {
        rx.status = ReceiverStatus::Failed;
        rx.solved = false;
        rx.failflags.Include(FailError);
        rx.compute.E = rx.compute.E0;
        rx.compute.N = rx.compute.N0;
        windowRow_ = currentRow_;
        observer_.TransponderFinished(currentRow_, rx.solved, rx.status, "");
        runMessages_.push_back("Error reading database for transponder " + StandardReceiverLabel(rx));
    });
}

bool TCompute::SolveReceiver()
{
    // The main set as the receiver was taken, unless movement detection ran since.
    if (snapshotCurrent_)
        working_ = mainSnapshot_;
    else
        TakeParms(mainParms_);
    snapshotCurrent_ = false;
    // Its reports reach the window with its write (movement detection's windows are shown
    // one by one).
    holdWindowCalls_ = true;
    struct Release {
        bool& hold;
        ~Release() { hold = false; }
    } release{holdWindowCalls_};
    Attach(*receiver_, runSources_, working_);
    keepPasses = debug_;
    PrepareReceiver();
    if (!BuildObservations()) {
        FreeMatrices();
        return false;
    }
    NameUnknowns();
    AdjustAndReport();
    if (debug_)
        WriteDebugGroups();
    if (receiver_->status == ReceiverStatus::Solved)
        CheckPositionRejection();
    SetReceiverTime();
    Later([this] { observer_.RefreshPlots(false); });
    FreeMatrices();
    return true;
}

bool TCompute::RunRMD()
{
    receiver_struct& rx = *receiver_;
    snapshotCurrent_ = false;
    // The receiver as taken is kept in the same hand-over, so that a stop in the middle of
    // the windows can give it back.
    Sync([this, &rx] {
        working_ = rmdParms_;
        CopyWithoutObservations(taken_, rx);
        solveClearedByRun_ = false;
    });
    Attach(rx, runSources_, working_);
    mainSlopeRange = mainSnapshot_.Slope_Range;
    keepPasses = false;
    PrepareReceiver();
    if (!BuildObservations()) {
        // Results of an earlier run would no longer describe these observations.
        ClearRmdResults(rx.rmd);
        rx.rmd.status = RmdStatus::Fail;
        rx.rmd_status = RmdStatus::Fail;
        rx.rmd_count = 0;
        FreeMatrices();
        return false;
    }
    NameUnknowns();
    ClearRmdResults(rx.rmd);

    bool ok = false;
    {
        RMDProcess process(*this, *this, rx, rx.rmd, working_.Rmd_Parms);
        ok = process.Run();
        detectionStopped_ = process.Stopped();
    }
    FreeMatrices();
    // Cut short by a stop: nothing to tell of it, the receiver is given back.
    if (detectionStopped_)
        return false;
    rx.rmd_status = ok ? rx.rmd.status : RmdStatus::Fail;
    SyncRefreshPlots();
    if (ok && !working_.Rmd_Batch)
        SyncCheckRmdStatus();
    return true;
}

namespace {

// What the adjustment and movement detection write on a receiver: its results, its RMD
// state and the label its windows show. The tick, the marks of the list and the map and
// the observations stay where they are.
void CopyRunResults(receiver_struct& to, const receiver_struct& from)
{
    const bool solve = to.compute.solve;
    to.compute = from.compute;
    to.compute.solve = solve;
    to.status = from.status;
    to.solved = from.solved;
    to.depth_computed = from.depth_computed;
    to.failflags = from.failflags;
    to.comp_parm_set = from.comp_parm_set;
    to.rej_parm_set = from.rej_parm_set;
    to.obs_input = from.obs_input;
    to.obs_rejected = from.obs_rejected;
    to.day = from.day;
    to.time = from.time;
    to.pass = from.pass;
    to.label = from.label;
    to.rmd_count = from.rmd_count;
    to.rmd_status = from.rmd_status;
    to.rmd = from.rmd;
}

}  // namespace

void TCompute::GiveBackStoppedReceiver()
{
    // What the windows said of it goes with them: none of it is stored.
    TakeMessages();
    std::vector<FB_struct> released;
    receiver_struct& rx = *receiver_;
    Sync([this, &rx, &released] {
        CopyRunResults(rx, taken_);
        // The tick as the person left it: set again where only a window's adjustment
        // cleared it.
        rx.compute.solve = rx.compute.solve || solveClearedByRun_;
        // Its observations carry the windows' tests: they go, to be read again as stored
        // (released on this thread, after the call).
        released.swap(rx.fbs);
        windowRow_ = currentRow_;
        observer_.TransponderFinished(windowRow_, rx.solved, rx.status, "");
        observer_.ShowTransponderResults(windowRow_);
    });
    taken_ = receiver_struct();
}

// ---------------------------------------------------------------------------------------
// Debug log
// ---------------------------------------------------------------------------------------

void TCompute::OpenDebugLog()
{
    if (debugLogPath_.empty() || debugLog_ != nullptr)
        return;
    errno = 0;
    debugLog_ = Utils::OpenPlainFileToWrite(debugLogPath_);
    if (debugLog_ == nullptr) {
        // Reported once; the run goes on without a log.
        App::ShowFileAccessError(debugLogPath_);
        debug_ = false;
        return;
    }
    debug_ = true;
}

void TCompute::CloseDebugLog()
{
    if (debugLog_ != nullptr) {
        std::fclose(debugLog_);
        debugLog_ = nullptr;
    }
    debug_ = false;
}

// Formats like printf; line ends are written as CR LF like every text file of the system.
void TCompute::DebugWrite(const char* format, ...)
{
    if (debugLog_ == nullptr)
        return;
    char stack[512];
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    const int size = std::vsnprintf(stack, sizeof stack, format, args);
    va_end(args);
    std::string text;
    if (size < 0) {
        va_end(copy);
        return;
    }
    if (static_cast<std::size_t>(size) < sizeof stack) {
        text.assign(stack, static_cast<std::size_t>(size));
    } else {
        text.resize(static_cast<std::size_t>(size) + 1);
        std::vsnprintf(text.data(), text.size(), format, copy);
        text.resize(static_cast<std::size_t>(size));
    }
    va_end(copy);
    for (char c : text) {
        if (c == '\n')
            std::fputc('\r', debugLog_);
        std::fputc(c, debugLog_);
    }
}

void TCompute::DebugMatrix(const EngineMatrix& m, const char* rowFormat)
{
    DebugWrite("    ");
    for (int j = 0; j < m.Cols(); ++j)
        DebugWrite("%12d", j);
    DebugWrite("\n");
    for (int i = 0; i < m.Rows(); ++i) {
        DebugWrite(rowFormat, i);
        for (int j = 0; j < m.Cols(); ++j)
            DebugWrite("%12.3f", m[i][j]);
        DebugWrite("\n");
    }
}

// The matrices of the last pass of the receiver's final adjustment.
void TCompute::WriteDebugGroups()
{
    const std::vector<adjustment_pass_struct>& passes = Passes();
    if (passes.empty())
        return;
    const adjustment_pass_struct& pass = passes.back();
    const receiver_struct& rx = *receiver_;
    const std::vector<std::string>& unknowns = UnknownNames();
    const int u = static_cast<int>(pass.x.size());
    const int n = static_cast<int>(pass.index.size());
    auto nameOf = [&rx, &pass](int i) {
        return ObservationName(rx.fbs[static_cast<std::size_t>(pass.index[static_cast<std::size_t>(i)])]);
    };

    DebugWrite("NODES:\n");
    DebugWrite("%4s %40s", "Num", "Name");
    for (const std::string& name : unknowns)
        DebugWrite(" %9s", name.c_str());
    DebugWrite("\n");
    DebugWrite("%4d %40.2f ", 0, rx.num);
    for (double value : pass.solution)
        DebugWrite("%9.1f \n", value);

    DebugWrite("OBSERVATIONS:\n");
    DebugWrite("%5s %40s %13s %10s %10s\n", "Num", "Name", "Value", "b", "W");
    for (int i = 0; i < n; ++i)
        DebugWrite("%5d %40s %13.5f %10.5f %10.5f\n", i, nameOf(i).c_str(), pass.L[static_cast<std::size_t>(i)],
                   pass.w[static_cast<std::size_t>(i)], pass.P[static_cast<std::size_t>(i)]);
    DebugWrite("A MATRIX:\n");
    DebugMatrix(pass.A, "%5d");

    DebugWrite("ATWA:\n");
    DebugMatrix(pass.N, "%4d");
    DebugWrite("ATWb:\n");
    for (int j = 0; j < u; ++j)
        DebugWrite("%4d %40.2f %12.3f\n", j, rx.num, pass.AtPw[static_cast<std::size_t>(j)]);

    DebugWrite("ATWA INVERSE:\n");
    DebugMatrix(pass.Ninv, "%4d");
    DebugWrite("X:\n");
    for (int j = 0; j < u; ++j)
        DebugWrite("%4d %40.2f %12.3f\n", j, rx.num, pass.x[static_cast<std::size_t>(j)]);

    DebugWrite("RESIDUALS:\n");
    DebugWrite("%5s %40s %13s\n", "Num", "Name", "Residual");
    const bool haveResiduals = static_cast<int>(pass.v.size()) == n;
    double trace = 0.0;
    for (int i = 0; i < n; ++i) {
        const double v = haveResiduals ? pass.v[static_cast<std::size_t>(i)] : 0.0;
        DebugWrite("%5d %40s %13.5f\n", i, nameOf(i).c_str(), v);
        for (int j = 0; j < u; ++j)
            trace += pass.A[i][j] * pass.P[static_cast<std::size_t>(i)] * v;
    }
    DebugWrite("\nATWV trace: %25.12f\n", trace);
    std::fflush(debugLog_);
}
