#include "compute/Compute.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cmath>
#include <bit>
#include <condition_variable>
#include <deque>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <ostream>
#include <set>
#include <tuple>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>

#include "compute/Rmdprocess.h"
#include "framework/utils/Exception.h"
#include "model/Recordtexts.h"
#include "model/Tessorprojectmanager.h"
#include "support/Pipereadend.h"
#include "support/Recordingmessageservice.h"
#include "support/Testutils.h"

namespace {

using namespace std::chrono_literals;

// Runs the worker's synchronised calls on the test thread, which plays the window thread:
// the calls wait in a queue until the test pumps them.
class PumpedSynchronizer final : public App::Synchronizer {
public:
    PumpedSynchronizer() : owner_(std::this_thread::get_id()), previous_(App::SetSynchronizer(this)) {}
    ~PumpedSynchronizer() override { App::SetSynchronizer(previous_); }

    void Synchronize(const std::function<void()>& call) override
    {
        if (std::this_thread::get_id() == owner_) {
            call();
            return;
        }
        Job job{&call, false};
        std::unique_lock<std::mutex> lock(mutex_);
        ++handOvers;
        queue_.push_back(&job);
        signal_.notify_all();
        signal_.wait(lock, [&job] { return job.done; });
    }

    // Runs queued calls until the condition holds; false when it did not within the limit.
    bool PumpUntil(const std::function<bool()>& condition, std::chrono::seconds limit = 30s)
    {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        for (;;) {
            if (condition())
                return true;
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            Job* job = nullptr;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                // The wait only bounds how often the condition is looked at again.
                signal_.wait_for(lock, 2ms, [this] { return !queue_.empty(); });
                if (!queue_.empty()) {
                    job = queue_.front();
                    queue_.pop_front();
                }
            }
            if (job == nullptr)
                continue;
            (*job->call)();
            {
                std::lock_guard<std::mutex> lock(mutex_);
                job->done = true;
            }
            signal_.notify_all();
        }
    }

    int handOvers = 0;  // calls from another thread; read once the run has ended

private:
    struct Job {
        const std::function<void()>* call;
        bool done;
    };
    std::thread::id owner_;
    App::Synchronizer* previous_;
    std::mutex mutex_;
    std::condition_variable signal_;
    std::deque<Job*> queue_;
};

// The main window as the run sees it: a database of stored observations per row and a
// log of every call.
class FakeObserver : public ComputeObserver {
public:
    std::vector<receiver_struct>* receivers = nullptr;
    std::vector<std::vector<FB_struct>> stored;  // the "database", by row
    std::set<int> unreadable;
    std::set<int> unwritable;
    std::vector<std::string> events;
    std::vector<std::string> finishedLabels;
    // What each adjustment left on the receiver when it was reported.
    std::vector<int> finishedIterations;
    std::vector<FailReasonSet> finishedFailures;
    std::vector<receiver_struct> written;
    std::set<std::thread::id> threads;          // of the window's calls
    std::set<std::thread::id> databaseThreads;  // of the reads and writes
    int* windowRow = nullptr;
    std::vector<int> rowsSeen;  // the window's current row at each window call
    std::function<void(const std::string&)> onEvent;

    void ShowTransponderResults(int row) override { Record("Show", row); }
    void SelectTransponder(int row) override { Record("Select", row); }
    void TransponderFinished(int row, bool solved, ReceiverStatus status, const std::string& message) override
    {
        EXPECT_TRUE(message.empty());
        finishedLabels.push_back(Rx(row).label);
        finishedIterations.push_back(Rx(row).compute.num_iterations);
        finishedFailures.push_back(Rx(row).failflags);
        Record("Finished", row, " " + std::to_string(solved) + " " + std::to_string(static_cast<int>(status)));
    }
    void CheckRmdStatus(int row) override { Record("Rmd", row); }
    bool ReadTransponderObservations(int row, receiver_struct& receiver) override
    {
        EXPECT_EQ(receiver.label, Rx(row).label);
        if (unreadable.count(row) != 0) {
            Record("Read", row, " failed", true);
            return false;
        }
        receiver.fbs = stored[static_cast<std::size_t>(row)];
        RenumberObservations(receiver);
        Record("Read", row, "", true);
        return true;
    }
    bool WriteTransponderResults(int row, receiver_struct& receiver) override
    {
        EXPECT_EQ(receiver.label, Rx(row).label);
        EXPECT_EQ(receiver.id, Rx(row).id);
        // The receiver's own observations, each once, whatever the adjustment made of them.
        EXPECT_EQ(Names(receiver.fbs), Names(stored[static_cast<std::size_t>(row)])) << Rx(row).label;
        if (unwritable.count(row) != 0) {
            Record("Write", row, " failed", true);
            return false;
        }
        written.push_back(receiver);
        stored[static_cast<std::size_t>(row)] = receiver.fbs;
        Record("Write", row, "", true);
        return true;
    }
    void RefreshPlots(bool final) override { events.push_back(final ? "Refresh final" : "Refresh"); }

    int Count(const std::string& prefix) const
    {
        int count = 0;
        for (const std::string& e : events)
            if (e.rfind(prefix, 0) == 0)
                ++count;
        return count;
    }

private:
    static std::multiset<std::tuple<char, std::int32_t, double, double>> Names(const std::vector<FB_struct>& fbs)
    {
        std::multiset<std::tuple<char, std::int32_t, double, double>> names;
        for (const FB_struct& fb : fbs)
            names.emplace(fb.type, fb.day, fb.time, fb.observed);
        return names;
    }
    receiver_struct& Rx(int row) { return (*receivers)[static_cast<std::size_t>(row)]; }
    void Record(const std::string& what, int row, const std::string& extra = "", bool database = false)
    {
        (database ? databaseThreads : threads).insert(std::this_thread::get_id());
        if (windowRow != nullptr && !database)
            rowsSeen.push_back(*windowRow - row);
        const std::string event = what + " " + std::to_string(row) + extra;
        events.push_back(event);
        if (onEvent)
            onEvent(event);
    }
};

constexpr double BaseE = 450000.0;
constexpr double BaseN = 6700000.0;

// Receivers observed by horizontal ranges (or slope ranges from the surface) from sources
// all round, one source per observation; a receiver may move part-way through its
// observations.
struct Project {
    char obsType = 'H';
    static constexpr double ReceiverDepth = 80.0;
    tessor_parms_struct mainParms;
    tessor_parms_struct rmdParms;
    std::vector<source_struct> sources;
    std::vector<receiver_struct> receivers;
    std::vector<std::string> messages;
    int currentRow = -7;
    FakeObserver observer;

    Project()
    {
        ResetProjectParms(mainParms);
        mainParms.Solve_Scale = false;
        mainParms.Solve_CO = false;
        mainParms.Compute_Depth = false;
        mainParms.Convergence = 0.001f;
        mainParms.Max_Iterations = 50;
        mainParms.Min_DoF = 0;
        mainParms.Max_Delta_Pos = 1000.0f;
        mainParms.Max_Sma = 1000.0f;
        mainParms.Max_Extrel = 1000.0f;
        mainParms.Max_Uv = 1000.0f;
        mainParms.Max_Ellipse_Flat = 1.0f;
        mainParms.Default_Acoustic_Sd = 0.5f;
        mainParms.Suppress_Error_Messages = false;
        rmdParms = mainParms;
        rmdParms.Rmd_Parms.RMD_Enable = true;
        rmdParms.Rmd_Parms.RMD_Win_Len = 10;
        rmdParms.Rmd_Parms.RMD_Win_Inc = 1;
        rmdParms.Rmd_Parms.RMD_DR_Threshold = 2.5;
        rmdParms.Rmd_Parms.RMD_DR_Threshold_Len = 3;
        rmdParms.Rmd_Parms.RMD_Max_Failures = 50;
        observer.receivers = &receivers;
        observer.windowRow = &currentRow;
    }

    // count observations; from moveAt on the receiver sits moveE, moveN further.
    int AddReceiver(int count, int moveAt = -1, double moveE = 0.0, double moveN = 0.0)
    {
        const int row = static_cast<int>(receivers.size());
        const double e = BaseE + 1000.0 * row;
        const double n = BaseN;
        receiver_struct rx;
        rx.linenum = 1001;
        rx.num = 2000 + row;
        rx.sps_index = 1;
        rx.compute.E0 = e + 6.0;
        rx.compute.N0 = n - 4.0;
        rx.compute.Z0 = 80.0;
        std::vector<FB_struct> fbs;
        for (int k = 0; k < count; ++k) {
            const double bearing = (k * 137.5 + 11.0) * pi / 180.0;
            const double distance = 300.0 + 40.0 * (k % 7);
            source_struct s;
            s.E = e + distance * std::sin(bearing);
            s.N = n + distance * std::cos(bearing);
            sources.push_back(s);
            const bool moved = moveAt >= 0 && k >= moveAt;
            const double re = moved ? e + moveE : e;
            const double rn = moved ? n + moveN : n;
            FB_struct fb;
            fb.type = obsType;
            const double horizontal = std::hypot(re - s.E, rn - s.N);
            fb.observed = (obsType == 'L' ? std::hypot(horizontal, ReceiverDepth) : horizontal) +
                          0.01 * ((k * 7) % 5 - 2);
            fb.s_idx = static_cast<int>(sources.size()) - 1;
            fb.status = ObservationStatus::Good;
            fb.day = 100;
            fb.time = 3600.0 + 10.0 * k;
            fb.name = "H" + std::to_string(row) + "-" + std::to_string(k);
            fbs.push_back(fb);
        }
        receivers.push_back(rx);
        observer.stored.push_back(fbs);
        return row;
    }

    std::unique_ptr<TCompute> Make(bool step = false, const std::string& debugLog = "")
    {
        return std::make_unique<TCompute>(observer, mainParms, rmdParms, sources, receivers,
                                          currentRow, step, messages, debugLog);
    }

    void EnableRmd(bool batch)
    {
        mainParms.Rmd_Parms.RMD_Enable = true;
        mainParms.Rmd_Batch = batch;
        rmdParms.Rmd_Batch = batch;
    }
};

// A run on its own thread with the test thread as the window thread.
struct ThreadedRun {
    PumpedSynchronizer sync;
    std::unique_ptr<TCompute> compute;
    bool ended = false;

    explicit ThreadedRun(std::unique_ptr<TCompute> c) : compute(std::move(c))
    {
        compute->OnTerminate = [this] { ended = true; };
    }
    ~ThreadedRun()
    {
        // Never leave a worker waiting for the window thread.
        compute->Stop();
        sync.PumpUntil([this] { return ended; });
    }
    void Start() { compute->Start(); }
    bool PumpUntilParked()
    {
        return sync.PumpUntil([this] { return compute->Parked() || ended; }) && !ended;
    }
    bool PumpUntilEnded() { return sync.PumpUntil([this] { return ended; }); }
};

// A run of receivers 0 .. count - 1, all solved: each is read while the one before it is
// adjusted, and its reports and write go with the hand-over that takes the next one.
std::vector<std::string> LongRunEvents(int count)
{
    const auto r = [](int row) { return std::to_string(row); };
    std::vector<std::string> events = {"Read 0", "Select 0"};
    if (count > 1)
        events.push_back("Read 1");
    for (int k = 1; k <= count; ++k) {
        events.insert(events.end(), {"Finished " + r(k - 1) + " 1 3", "Show " + r(k - 1), "Refresh"});
        if (k < count)
            events.push_back("Select " + r(k));
        events.push_back("Write " + r(k - 1));
        if (k + 1 < count)
            events.push_back("Read " + r(k + 1));
    }
    return events;
}

// ---------------------------------------------------------------------------------------
// The run without movement detection
// ---------------------------------------------------------------------------------------

TEST(TCompute, WalksTheReceiversToSolveAndReportsEachStepOnTheWindowThread)
{
    TestSupport::ScopedRecordingMessageService boxes;
    Project p;
    p.AddReceiver(12);
    p.AddReceiver(12);
    p.AddReceiver(1);  // too few observations
    p.AddReceiver(12);
    p.receivers[1].compute.solve = false;
    p.observer.unwritable = {2, 3};
    p.messages.push_back("kept");
    p.mainParms.Has_Picks = true;

    ThreadedRun run(p.Make());
    run.Start();
    ASSERT_TRUE(run.PumpUntilEnded());

    // Row 1 is left out of the reading ahead too.
    EXPECT_EQ(p.observer.events,
              (std::vector<std::string>{"Read 0", "Select 0", "Read 2", "Finished 0 1 3", "Show 0", "Refresh",
                                        "Select 2", "Write 0", "Read 3", "Finished 2 0 1", "Select 3",
                                        "Write 2 failed", "Finished 3 1 3", "Show 3", "Refresh",
                                        "Write 3 failed"}));
    EXPECT_EQ(p.observer.threads, std::set<std::thread::id>{std::this_thread::get_id()});
    // The database waits on the run's thread, never on the window's.
    ASSERT_EQ(p.observer.databaseThreads.size(), 1u);
    EXPECT_NE(*p.observer.databaseThreads.begin(), std::this_thread::get_id());
    // The window's row follows the receiver in every call.
    for (int delta : p.observer.rowsSeen)
        EXPECT_EQ(delta, 0);
    EXPECT_EQ(p.currentRow, 4);
    EXPECT_EQ(p.messages, (std::vector<std::string>{
                              "kept", "Error writing database for transponder R1001.00-2002.00-1",
                              "Error writing database for transponder R1001.00-2003.00-1"}));

    const receiver_struct& solved = p.receivers[0];
    EXPECT_EQ(solved.status, ReceiverStatus::Solved);
    EXPECT_NEAR(solved.compute.E, BaseE, 0.05);
    EXPECT_NEAR(solved.compute.N, BaseN, 0.05);
    EXPECT_FALSE(solved.compute.solve);  // not adjusted again by a later run
    EXPECT_EQ(solved.day, 100);
    EXPECT_DOUBLE_EQ(solved.time, 3600.0);
    // Only the last receiver's observations stay loaded.
    EXPECT_TRUE(solved.fbs.empty());
    EXPECT_FALSE(p.receivers[3].fbs.empty());
    EXPECT_TRUE(p.receivers[3].compute.active);
    EXPECT_FALSE(solved.compute.active);
    EXPECT_EQ(p.receivers[1].status, ReceiverStatus::NotComputed);

    const receiver_struct& tooFew = p.receivers[2];
    EXPECT_EQ(tooFew.status, ReceiverStatus::Failed);
    EXPECT_TRUE(tooFew.failflags.Contains(FailInsufficientObs));
    EXPECT_EQ(tooFew.compute.E, tooFew.compute.E0);
    EXPECT_EQ(tooFew.compute.N, tooFew.compute.N0);
    // Ranges are no picks.
    EXPECT_FALSE(p.mainParms.Has_Picks);
    EXPECT_FALSE(p.rmdParms.Has_Picks);
    EXPECT_TRUE(boxes.Texts().empty());
    EXPECT_TRUE(run.compute->Finished());
}

// Each hand-over waits until the window thread is scheduled, which on a loaded machine
// costs more than the calls: on a long run a receiver is finished and the next one taken
// in one, its reports travelling with it in the order they were made.
TEST(TCompute, EachReceiverCostsOneHandOverAndItsReportsKeepTheirOrder)
{
    std::vector<int> handOvers;
    for (const int receivers : {2, 6}) {
        SCOPED_TRACE(receivers);
        Project p;
        for (int k = 0; k < receivers; ++k)
            p.AddReceiver(12);
        ThreadedRun run(p.Make());
        run.Start();
        ASSERT_TRUE(run.PumpUntilEnded());
        EXPECT_EQ(p.observer.events, LongRunEvents(receivers));
        for (int delta : p.observer.rowsSeen)
            EXPECT_EQ(delta, 0);
        EXPECT_FALSE(p.receivers.back().fbs.empty());
        handOvers.push_back(run.sync.handOvers);
    }
    EXPECT_EQ(handOvers[1] - handOvers[0], 4);
    // The run's start, the first read, the last write, its end and the last receiver's
    // completion.
    EXPECT_LE(handOvers[0] - 2, 6) << handOvers[0];
}

// The list's check boxes stay live during a run: the receiver read ahead is taken only
// when it is still the next one to solve.
TEST(TCompute, AReceiverReadAheadIsTakenOnlyWhileTheSolveFlagsMakeItTheNext)
{
    // Receiver 1's solve flag flips as receiver 0 is shown.
    struct Case {
        const char* name;
        bool solveAtStart;
        std::vector<std::string> events;
    };
    const std::vector<Case> cases = {
        {"the next one unticked", true,
         {"Read 0", "Select 0", "Read 1", "Finished 0 1 3", "Show 0", "Refresh", "Write 0", "Read 2", "Select 2",
          "Finished 2 1 3", "Show 2", "Refresh", "Write 2"}},
        {"an earlier one ticked", false,
         {"Read 0", "Select 0", "Read 2", "Finished 0 1 3", "Show 0", "Refresh", "Write 0", "Read 1", "Select 1",
          "Read 2", "Finished 1 1 3", "Show 1", "Refresh", "Select 2", "Write 1", "Finished 2 1 3", "Show 2",
          "Refresh", "Write 2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Project p;
        for (int r = 0; r < 3; ++r)
            p.AddReceiver(12);
        p.receivers[1].compute.solve = c.solveAtStart;
        p.observer.onEvent = [&p, &c](const std::string& event) {
            if (event == "Select 0")
                p.receivers[1].compute.solve = !c.solveAtStart;
        };
        ThreadedRun run(p.Make());
        run.Start();
        ASSERT_TRUE(run.PumpUntilEnded());
        EXPECT_EQ(p.observer.events, c.events);
        for (int delta : p.observer.rowsSeen)
            EXPECT_EQ(delta, 0);
        EXPECT_EQ(p.receivers[1].status, c.solveAtStart ? ReceiverStatus::NotComputed : ReceiverStatus::Solved);
        // A receiver read ahead and not taken never reached the window.
        EXPECT_TRUE(p.receivers[1].fbs.empty());
        EXPECT_FALSE(p.receivers[2].fbs.empty());
    }
}

TEST(TCompute, NoReceiverToSolveEndsAtOnce)
{
    Project p;
    p.AddReceiver(12);
    p.receivers[0].compute.solve = false;
    ThreadedRun run(p.Make());
    run.Start();
    ASSERT_TRUE(run.PumpUntilEnded());
    EXPECT_TRUE(p.observer.events.empty());
    EXPECT_EQ(p.currentRow, 1);
}

TEST(TCompute, UnreadableObservationsFailTheReceiverWithAMessageAndAreNotWritten)
{
    Project p;
    p.AddReceiver(12);
    p.AddReceiver(12);
    p.observer.unreadable = {0};
    p.receivers[0].fbs = {FB_struct()};  // whatever the window held before
    const std::vector<FB_struct> storedBefore = p.observer.stored[0];

    ThreadedRun run(p.Make());
    run.Start();
    ASSERT_TRUE(run.PumpUntilEnded());

    EXPECT_EQ(p.observer.events,
              (std::vector<std::string>{"Read 0 failed", "Read 1", "Finished 0 0 1", "Select 1", "Finished 1 1 3",
                                        "Show 1", "Refresh", "Write 1"}));
    EXPECT_EQ(p.receivers[0].status, ReceiverStatus::Failed);
    EXPECT_TRUE(p.receivers[0].failflags.Contains(FailError));
    EXPECT_EQ(p.observer.stored[0].size(), storedBefore.size());
    EXPECT_EQ(p.messages,
              std::vector<std::string>{"Error reading database for transponder R1001.00-2000.00-1"});
}

TEST(TCompute, AnErrorInAWindowCallEndsTheRunWithAMessageAndStillNotifiesTheEnd)
{
    Project p;
    p.AddReceiver(12);
    p.AddReceiver(12);
    p.observer.onEvent = [](const std::string& event) {
        if (event == "Write 0")
            throw App::Exception("database is locked");
    };
    ThreadedRun run(p.Make());
    run.Start();
    ASSERT_TRUE(run.PumpUntilEnded());
    EXPECT_EQ(p.observer.events.back(), "Write 0");
    EXPECT_EQ(p.messages, std::vector<std::string>{"Computation stopped: database is locked"});
    EXPECT_TRUE(run.compute->Finished());
}

// ---------------------------------------------------------------------------------------
// Pause, step, stop
// ---------------------------------------------------------------------------------------

TEST(TCompute, StepModeParksAfterEachReceiverUntilResumedAndEndsAfterTheLast)
{
    Project p;
    for (int r = 0; r < 3; ++r)
        p.AddReceiver(12);
    ThreadedRun run(p.Make(true));
    run.Start();
    for (int written = 1; written <= 2; ++written) {
        ASSERT_TRUE(run.PumpUntilParked());
        EXPECT_EQ(p.observer.Count("Write"), written);
        EXPECT_EQ(p.observer.events.back(), "Write " + std::to_string(written - 1));
        EXPECT_TRUE(run.compute->Paused());
        run.compute->Resume();
    }
    // No step waits after the last receiver.
    ASSERT_TRUE(run.PumpUntilEnded());
    EXPECT_EQ(p.observer.Count("Write"), 3);
}

TEST(TCompute, StopWhileSteppingEndsTheRun)
{
    Project p;
    for (int r = 0; r < 3; ++r)
        p.AddReceiver(12);
    ThreadedRun run(p.Make(true));
    run.Start();
    ASSERT_TRUE(run.PumpUntilParked());
    run.compute->Stop();
    ASSERT_TRUE(run.PumpUntilEnded());
    EXPECT_EQ(p.observer.Count("Write"), 1);
    EXPECT_TRUE(run.compute->Terminated());
    EXPECT_EQ(run.compute->RunControlMode(), RunControlStop);
}

TEST(TCompute, APauseRightAfterAResumeLeavesTheWorkerSeenAsWaiting)
{
    Project p;
    for (int r = 0; r < 3; ++r)
        p.AddReceiver(12);
    ThreadedRun run(p.Make(true));
    run.Start();
    for (int loop = 0; loop < 2; ++loop) {
        ASSERT_TRUE(run.PumpUntilParked());
        run.compute->SetStepMode(false);
        // Resume and pause again, as two quick clicks do: the worker waits on, whether or
        // not it woke in between, and the window sees it waiting.
        run.compute->Resume();
        run.compute->Pause();
    }
    ASSERT_TRUE(run.PumpUntilParked());
    run.compute->Resume();
    ASSERT_TRUE(run.PumpUntilEnded());
    EXPECT_EQ(p.observer.Count("Write"), 3);
}

TEST(TCompute, PauseTakesEffectAtTheNextReceiverAndResumeGoesOn)
{
    Project p;
    for (int r = 0; r < 4; ++r)
        p.AddReceiver(12);
    ThreadedRun run(p.Make());
    // Pressed as the list shows receiver 0 finished and receiver 1 taken.
    p.observer.onEvent = [&run](const std::string& event) {
        if (event == "Finished 0 1 3")
            run.compute->Pause();
    };
    run.Start();
    ASSERT_TRUE(run.PumpUntilParked());
    // The receiver under way is finished and written first; the next one was read ahead.
    EXPECT_EQ(p.observer.events,
              (std::vector<std::string>{"Read 0", "Select 0", "Read 1", "Finished 0 1 3", "Show 0", "Refresh",
                                        "Select 1", "Write 0", "Read 2", "Finished 1 1 3", "Show 1", "Refresh",
                                        "Write 1"}));
    // Step mode switched on while paused: one receiver per resume.
    run.compute->SetStepMode(true);
    run.compute->Resume();
    ASSERT_TRUE(run.PumpUntilParked());
    EXPECT_EQ(p.observer.Count("Write"), 3);
    run.compute->SetStepMode(false);
    run.compute->Resume();
    ASSERT_TRUE(run.PumpUntilEnded());
    EXPECT_EQ(p.observer.Count("Write"), 4);
    // The receiver read ahead before the pause was taken as it was read.
    EXPECT_EQ(p.observer.Count("Read"), 4);
}

TEST(TCompute, NoToContinueAdjustmentStopsTheRunAfterTheReceiverIsWritten)
{
    for (const int answer : {App::IDYES, App::IDNO}) {
        SCOPED_TRACE(answer);
        TestSupport::ScopedRecordingMessageService boxes;
        Project p;
        p.AddReceiver(12);
        // Held by two easting constraints only: the normal matrix is singular.
        const int singular = p.AddReceiver(0);
        p.receivers[static_cast<std::size_t>(singular)].compute.constrained = true;
        for (int k = 0; k < 2; ++k) {
            FB_struct fb;
            fb.type = 'E';
            fb.status = ObservationStatus::Good;
            p.observer.stored[static_cast<std::size_t>(singular)].push_back(fb);
        }
        p.AddReceiver(12);
        boxes.ScriptAnswers({App::IDOK, answer});

        ThreadedRun run(p.Make());
        run.Start();
        ASSERT_TRUE(run.PumpUntilEnded());
        ASSERT_EQ(boxes.Texts().size(), 2u);
        EXPECT_NE(boxes.Texts()[1].find("Continue adjustment?"), std::string::npos);
        EXPECT_EQ(p.observer.events.back(), answer == App::IDNO ? "Write 1" : "Write 2");
        EXPECT_EQ(p.receivers[1].status, ReceiverStatus::Failed);
    }
}

// ---------------------------------------------------------------------------------------
// Debug log
// ---------------------------------------------------------------------------------------

double TraceOf(const std::string& log)
{
    const std::string key = "ATWV trace:";
    const std::size_t at = log.rfind(key);
    return at == std::string::npos ? 1e9 : std::stod(log.substr(at + key.size()));
}

TEST(TCompute, DebugLogHoldsTheMatricesOfEachReceiversLastPass)
{
    TestSupport::TempDir dir;
    const std::string path = (dir / "debug_network.txt").string();
    TestSupport::WriteFile(path, "old contents\n");
    Project p;
    p.AddReceiver(6);
    p.AddReceiver(1);  // too few observations: nothing logged
    auto compute = p.Make(false, path);
    compute->Execute();  // on this thread, with the inline synchroniser

    const std::string log = TestSupport::ReadFile(path);
    EXPECT_EQ(log.find("old contents"), std::string::npos);
    EXPECT_EQ(log.rfind("NODES:\r\n", 0), 0u);
    char line[160];
    std::snprintf(line, sizeof line, "%4s %40s %9s %9s\r\n", "Num", "Name", "E", "N");
    EXPECT_NE(log.find(line), std::string::npos);
    // The node row, then one line per unknown: the adjusted E and N.
    std::snprintf(line, sizeof line, "%4d %40.2f %9.1f \r\n%9.1f \r\nOBSERVATIONS:", 0, 2000.0,
                  p.receivers[0].compute.E, p.receivers[0].compute.N);
    EXPECT_NE(log.find(line), std::string::npos);
    for (const char* group : {"OBSERVATIONS:", "A MATRIX:", "ATWA:", "ATWb:", "ATWA INVERSE:", "X:",
                              "RESIDUALS:"})
        EXPECT_EQ(log.find(std::string("\n") + group + "\r\n") != std::string::npos, true) << group;
    EXPECT_NE(log.find(" H0-5 "), std::string::npos);
    EXPECT_EQ(log.find("H1-0"), std::string::npos);
    // At the solution the residuals are orthogonal to the design: the trace vanishes.
    EXPECT_NEAR(TraceOf(log), 0.0, 1e-6);
    // Every line ends in CR LF.
    std::size_t lines = 0;
    std::size_t crlf = 0;
    for (std::size_t k = 0; k < log.size(); ++k)
        if (log[k] == '\n') {
            ++lines;
            crlf += k > 0 && log[k - 1] == '\r' ? 1 : 0;
        }
    EXPECT_EQ(crlf, lines);
    EXPECT_GT(lines, 40u);
    EXPECT_FALSE(compute->DebugLogOpen());
}

TEST(TCompute, ADebugLogThatCannotBeOpenedIsReportedOnceAndTheRunGoesOn)
{
    TestSupport::ScopedRecordingMessageService boxes;
    TestSupport::TempDir dir;
    TestSupport::WriteFile(dir / "file", "x");
    const std::string path = (dir / "file" / "debug_network.txt").string();
    Project p;
    p.AddReceiver(8);
    p.AddReceiver(8);
    auto compute = p.Make(false, path);
    compute->Execute();
    ASSERT_EQ(boxes.Messages().size(), 1u);
    EXPECT_EQ(boxes.Messages()[0].buttons, App::MB_OKCANCEL);
    EXPECT_NE(boxes.Texts()[0].find(path), std::string::npos);
    EXPECT_EQ(p.observer.Count("Write"), 2);
    EXPECT_EQ(p.receivers[1].status, ReceiverStatus::Solved);
}

// A pipe at the log's name would hold the run until something read it.
TEST(TCompute, ADebugLogAtAPipeIsRefusedByNameAndTheRunGoesOn)
{
    TestSupport::ScopedRecordingMessageService boxes;
    TestSupport::TempDir dir;
    const std::string path = (dir / "debug_network.txt").string();
    ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
    Project p;
    p.AddReceiver(8);
    std::size_t moved = 0;
    {
        TestSupport::PipeReadEnd reader(path);
        ASSERT_TRUE(reader.IsOpen());
        p.Make(false, path)->Execute();
        moved = reader.Stop();
        EXPECT_FALSE(reader.LetGo()) << "the run waited on the pipe";
    }
    EXPECT_EQ(moved, 0u);
    ASSERT_EQ(boxes.Messages().size(), 1u);
    EXPECT_EQ(boxes.Texts()[0], "File: " + path + " - it is not a plain file");
    EXPECT_EQ(p.receivers[0].status, ReceiverStatus::Solved);
}

// ---------------------------------------------------------------------------------------
// Movement detection within the run
// ---------------------------------------------------------------------------------------

TEST(TCompute, MovementDetectionWithoutBatchModeHandlesOneReceiverInItsOrder)
{
    Project p;
    p.AddReceiver(30);
    p.AddReceiver(30);
    p.EnableRmd(false);
    p.rmdParms.Rmd_Parms.RMD_Win_Len = 5;
    p.rmdParms.Rmd_Parms.RMD_Win_Inc = 5;
    ThreadedRun run(p.Make());
    run.Start();
    ASSERT_TRUE(run.PumpUntilEnded());

    // (30 - 2) / 4 = 7 usable, length 5: pairs at 0, 5, 10, 15 (hi_max 9 .. 24 < 29).
    std::vector<std::string> expected = {"Read 0", "Select 0"};
    for (int pair = 0; pair < 4; ++pair)
        for (const char* refresh : {"Refresh", "Refresh final"})
            expected.insert(expected.end(), {"Finished 0 1 3", "Show 0", refresh});
    expected.insert(expected.end(),
                    {"Refresh", "Rmd 0", "Finished 0 1 3", "Show 0", "Refresh", "Write 0"});
    EXPECT_EQ(p.observer.events, expected);
    EXPECT_EQ(p.observer.finishedLabels.front(), "Win 0-4");
    EXPECT_EQ(p.observer.finishedLabels[1], "Win 5-9");
    EXPECT_EQ(p.observer.finishedLabels[2], "Win 5-9");
    EXPECT_EQ(p.observer.finishedLabels.back(), "R1001.00-2000.00-1");

    const receiver_struct& rx = p.receivers[0];
    ASSERT_EQ(rx.rmd.data.size(), 4u);
    EXPECT_EQ(rx.rmd.data[3].lo_min, 15);
    EXPECT_EQ(rx.rmd.data[3].hi_max, 24);
    EXPECT_EQ(rx.rmd.data[1].lo_max_fb_idx, 9);
    EXPECT_EQ(rx.rmd.status, RmdStatus::Ok);
    EXPECT_EQ(rx.rmd_status, RmdStatus::Ok);
    EXPECT_EQ(rx.rmd_count, 0);
    EXPECT_EQ(rx.rmd.win_len, 5);
    EXPECT_EQ(rx.status, ReceiverStatus::Solved);
    // Every observation is used again for the receiver's own adjustment.
    EXPECT_EQ(rx.compute.deg_freedom, 28);
    EXPECT_EQ(p.receivers[1].status, ReceiverStatus::NotComputed);
    ASSERT_EQ(p.observer.written.size(), 1u);
    EXPECT_EQ(p.observer.written[0].rmd.data.size(), 4u);
}

// One receiver of 40 observations and windows of 8, started by the next-window button.
class WindowStepping : public testing::Test {
protected:
    Project p;
    std::unique_ptr<ThreadedRun> run;

    void SetUp() override
    {
        p.AddReceiver(40);
        p.EnableRmd(false);
        p.rmdParms.Rmd_Parms.RMD_Win_Len = 8;
        auto compute = p.Make();
        compute->SetRunControlMode(RunControlNextWindow);
        run = std::make_unique<ThreadedRun>(std::move(compute));
        run->Start();
    }
    bool WaitAtWindow()
    {
        return run->PumpUntilParked() && run->compute->RunControlMode() == RunControlWaiting;
    }
    void Press(int mode) { run->compute->SetRunControlMode(mode); }
};

TEST_F(WindowStepping, WaitsAtEachWindowStepsBackAndStopsWithoutDeadlock)
{
    ASSERT_TRUE(WaitAtWindow());
    EXPECT_EQ(p.observer.finishedLabels, std::vector<std::string>{"Win 0-7"});
    const std::size_t eventsAtFirstWait = p.observer.events.size();
    Press(RunControlNextWindow);
    ASSERT_TRUE(WaitAtWindow());
    EXPECT_EQ(p.observer.finishedLabels.back(), "Win 8-15");
    EXPECT_GT(p.observer.events.size(), eventsAtFirstWait);
    // Back from the first pair: the windows stay where they are.
    Press(RunControlPreviousWindow);
    ASSERT_TRUE(WaitAtWindow());
    EXPECT_EQ(p.observer.finishedLabels.back(), "Win 0-7");
    Press(RunControlNextWindow);
    ASSERT_TRUE(WaitAtWindow());
    Press(RunControlNextWindow);
    ASSERT_TRUE(WaitAtWindow());
    EXPECT_EQ(p.observer.finishedLabels.back(), "Win 1-8");

    // Stopped while waiting: the pair under way ends, then the window loop. The pairs seen
    // were three of 24: the receiver is shown again as it was taken, and not written.
    run->compute->Stop();
    ASSERT_TRUE(run->PumpUntilEnded());
    ASSERT_EQ(p.observer.finishedLabels.size(), 7u);
    EXPECT_EQ(p.observer.finishedLabels[5], "Win 9-16");
    EXPECT_EQ(p.observer.finishedLabels.back(), "");
    EXPECT_EQ(p.observer.Count("Write"), 0);
    EXPECT_EQ(p.observer.Count("Rmd"), 0);  // no word on a detection left unfinished
    EXPECT_EQ(p.observer.events.back(), "Show 0");
    EXPECT_TRUE(p.receivers[0].rmd.data.empty());
    EXPECT_EQ(p.receivers[0].rmd_status, RmdStatus::None);
    EXPECT_EQ(p.receivers[0].status, ReceiverStatus::NotComputed);
    EXPECT_TRUE(p.receivers[0].compute.solve);
}

TEST_F(WindowStepping, ResumeRunsTheRestWithoutWaiting)
{
    ASSERT_TRUE(WaitAtWindow());
    Press(RunControlRun);
    ASSERT_TRUE(run->PumpUntilEnded());
    EXPECT_EQ(p.receivers[0].rmd.data.size(), 24u);  // hi_max 15 .. 38
    EXPECT_EQ(p.receivers[0].rmd_status, RmdStatus::Ok);
}

// A batch of three receivers of 40 observations, windows of 8; the second has results of
// an earlier run (a movement found, solved, its tick set again). The run is stopped during
// the second receiver's movement detection at the moment each case names.
struct StopMomentCase {
    const char* name;
    const char* at;      // the window label at whose report the case acts
    bool pauseFirst;     // paused there, and stopped once the run waits
    bool untick;         // the person unticks the receiver there, stopped at "Win 9-16"
    bool finishes;       // the detection had reached the last observation
    bool mathError = false;  // its first windows meet a math error, which the run would tell
};

void PrintTo(const StopMomentCase& c, std::ostream* os) { *os << c.name; }

class StopInMovementDetection : public testing::TestWithParam<StopMomentCase> {};

auto RunResultsOf(const receiver_struct& r)
{
    return std::make_tuple(r.status, r.solved, r.compute.E, r.compute.N, r.compute.sma, r.compute.num_iterations,
                           r.depth_computed, r.failflags.Contains(FailSma), r.comp_parm_set, r.rej_parm_set,
                           r.obs_input, r.obs_rejected, r.day, r.time, r.pass, r.label, r.rmd_status, r.rmd_count,
                           r.rmd.status, r.rmd.data.size(), r.rmd.data.empty() ? 0.0 : r.rmd.data[0].dR,
                           r.rmd.fb_idx.size());
}

TEST_P(StopInMovementDetection, GivesTheReceiverBackAsItWasUnlessItsWindowsWereDone)
{
    const StopMomentCase& c = GetParam();
    TestSupport::ScopedRecordingMessageService boxes;
    Project p;
    if (c.mathError)
        p.obsType = 'T';
    for (int k = 0; k < 3; ++k)
        p.AddReceiver(40);
    if (c.mathError)
        p.sources[static_cast<std::size_t>(p.observer.stored[1][3].s_idx)].N = std::numeric_limits<double>::quiet_NaN();
    p.EnableRmd(true);
    p.rmdParms.Rmd_Parms.RMD_Win_Len = 8;
    receiver_struct& earlier = p.receivers[1];
    earlier.status = ReceiverStatus::Solved;
    earlier.solved = true;
    earlier.compute.E = earlier.compute.E0 - 1.5;
    earlier.compute.N = earlier.compute.N0 + 2.5;
    earlier.compute.sma = 1.25;
    earlier.compute.num_iterations = 7;
    earlier.depth_computed = true;
    earlier.failflags.Include(FailSma);
    earlier.comp_parm_set = 2;
    earlier.rej_parm_set = 3;
    earlier.obs_input = 40;
    earlier.obs_rejected = 1;
    earlier.day = 99;
    earlier.time = 1234.5;
    earlier.pass = true;
    earlier.label = "R1001.00-2001.00-1";
    earlier.rmd_status = RmdStatus::Incomplete;
    earlier.rmd_count = 1;
    earlier.rmd.status = RmdStatus::Incomplete;
    earlier.rmd.data.resize(1);
    earlier.rmd.data[0].dR = 3.5;
    earlier.rmd.fb_idx.resize(1);
    const auto before = RunResultsOf(earlier);

    auto run = std::make_unique<ThreadedRun>(p.Make());
    bool acted = false;
    p.observer.onEvent = [&](const std::string& event) {
        const std::string& label = p.receivers[1].label;
        if (event.rfind("Finished 1", 0) != 0)
            return;
        if (!acted && label == c.at) {
            acted = true;
            if (c.untick)
                p.receivers[1].compute.solve = false;  // as the list's check box does
            else if (c.pauseFirst)
                run->compute->Pause();
            else
                run->compute->Stop();
        } else if (acted && c.untick && label == "Win 9-16") {
            run->compute->Stop();
        }
    };
    run->Start();
    if (c.pauseFirst) {
        ASSERT_TRUE(run->PumpUntilParked());
        run->compute->Stop();
    }
    ASSERT_TRUE(run->PumpUntilEnded());
    ASSERT_TRUE(acted);

    const receiver_struct& worked = p.receivers[1];
    EXPECT_EQ(p.observer.Count("Write 0"), 1);
    EXPECT_EQ(p.observer.Count("Write 2"), 0);
    EXPECT_EQ(p.receivers[2].status, ReceiverStatus::NotComputed);
    EXPECT_TRUE(p.receivers[2].compute.solve);
    if (c.finishes) {
        // Stopped after its last window: the receiver is done and written, then the run ends.
        EXPECT_EQ(p.observer.Count("Write 1"), 1);
        EXPECT_EQ(worked.rmd.data.size(), 24u);
        EXPECT_EQ(worked.rmd_status, RmdStatus::Ok);
        EXPECT_FALSE(worked.compute.solve);
        return;
    }
    // The pairs seen so far are no result: nothing of it is written or kept.
    EXPECT_EQ(p.observer.Count("Write 1"), 0);
    EXPECT_EQ(p.observer.Count("Rmd"), 0);
    EXPECT_EQ(RunResultsOf(worked), before);
    EXPECT_EQ(worked.compute.solve, !c.untick);
    // Its observations, tested by the windows, are read again from the store when needed.
    EXPECT_TRUE(worked.fbs.empty());
    // The list is shown it back.
    EXPECT_EQ(p.observer.finishedLabels.back(), "R1001.00-2001.00-1");
    EXPECT_EQ(p.observer.events.back(), "Show 1");
    EXPECT_TRUE(p.messages.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Moments, StopInMovementDetection,
    testing::Values(StopMomentCase{"AtItsFirstWindow", "Win 0-7", false, false, false},
                    StopMomentCase{"AfterThreePairs", "Win 10-17", false, false, false},
                    StopMomentCase{"WhilePausedInItsWindows", "Win 0-7", true, false, false},
                    StopMomentCase{"UntickedByThePersonMeanwhile", "Win 0-7", false, true, false},
                    StopMomentCase{"AfterItsLastWindow", "Win 31-38", false, false, true},
                    StopMomentCase{"AfterWindowsThatMetAMathError", "Win 2-9", false, false, false, true}),
    [](const testing::TestParamInfo<StopMomentCase>& info) { return std::string(info.param.name); });

// The receiver moves 5 m after half of its observations.
struct MovementCase {
    const char* name;
    int moveAt;
    double moveE;
    double moveN;
};

void PrintTo(const MovementCase& c, std::ostream* os) { *os << c.name; }

class MovementTest : public testing::TestWithParam<MovementCase> {};

TEST_P(MovementTest, FindsAMoveNearWhereItHappenedAndNothingElse)
{
    const MovementCase& c = GetParam();
    Project p;
    p.AddReceiver(120, c.moveAt, c.moveE, c.moveN);
    p.AddReceiver(120);  // stationary
    p.EnableRmd(true);
    auto compute = p.Make();
    compute->Execute();

    // Taking the next receiver releases the previous one's observations and RMD rows:
    // look at what was written.
    ASSERT_EQ(p.observer.written.size(), 2u);
    const receiver_struct& moving = p.observer.written[0];
    EXPECT_TRUE(p.receivers[0].rmd.data.empty());
    const int length = p.rmdParms.Rmd_Parms.RMD_Win_Len;
    ASSERT_EQ(moving.rmd.data.size(), 100u);  // hi_max from 19 to 118
    EXPECT_EQ(moving.rmd_status, RmdStatus::Ok);
    ASSERT_EQ(moving.rmd_count, 1);
    ASSERT_EQ(moving.rmd.fb_idx.size(), 1u);
    const RMD_fb_idx_struct& movement = moving.rmd.fb_idx[0];
    EXPECT_LE(std::abs(movement.idx_mid - c.moveAt), length);
    EXPECT_LE(movement.idx_1, movement.idx_mid);
    EXPECT_LE(movement.idx_mid, movement.idx_2);
    // The pair that splits at the move sees the whole move.
    const auto at = std::find_if(moving.rmd.data.begin(), moving.rmd.data.end(),
                                 [&c](const RMD_data_struct& row) { return row.lo_max == c.moveAt - 1; });
    ASSERT_NE(at, moving.rmd.data.end());
    const RMD_data_struct& split = *at;
    EXPECT_EQ(split.lo_max_fb_idx, c.moveAt - 1);
    EXPECT_NEAR(split.dR, std::hypot(c.moveE, c.moveN), 0.1);
    EXPECT_NEAR(split.dE, c.moveE, 0.1);

    const receiver_struct& still = p.observer.written[1];
    EXPECT_EQ(still.rmd_status, RmdStatus::Ok);
    EXPECT_EQ(still.rmd_count, 0);
    EXPECT_TRUE(still.rmd.fb_idx.empty());
    EXPECT_EQ(still.rmd.data.size(), 100u);
    for (const RMD_data_struct& row : still.rmd.data)
        EXPECT_LT(row.dR, 0.1);
    EXPECT_EQ(still.status, ReceiverStatus::Solved);
}

INSTANTIATE_TEST_SUITE_P(Moves, MovementTest,
                         testing::Values(MovementCase{"Halfway", 60, 3.0, 4.0},
                                         MovementCase{"EarlyWest", 35, -5.0, 0.0},
                                         MovementCase{"LateSouth", 90, 0.0, -5.0}),
                         [](const testing::TestParamInfo<MovementCase>& info) {
                             return std::string(info.param.name);
                         });

// A stationary receiver seen by slope ranges with its depth solved: each window is
// adjusted from the receiver's start values (negative depth, no failure reasons), not from
// what the window before left.
class DepthWindows : public testing::Test {
protected:
    Project p;

    void SetUp() override
    {
        p.obsType = 'L';
        for (tessor_parms_struct* parms : {&p.mainParms, &p.rmdParms}) {
            parms->Compute_Depth = true;
            parms->Suppress_Error_Messages = true;
        }
        p.AddReceiver(80);
        p.EnableRmd(true);
        p.rmdParms.Rmd_Parms.RMD_Win_Len = 10;
        p.rmdParms.Rmd_Parms.RMD_Win_Inc = 10;
    }
    // The window reports, without the receiver's own adjustment at the end.
    std::size_t Windows() const { return p.observer.finishedLabels.size() - 1; }
    std::string Finished(std::size_t w) const
    {
        std::vector<std::string> finished;
        for (const std::string& e : p.observer.events)
            if (e.rfind("Finished", 0) == 0)
                finished.push_back(e);
        return finished.at(w);
    }
};

TEST_F(DepthWindows, EveryWindowConvergesQuicklyAndNoMovementIsFound)
{
    p.Make()->Execute();

    // (80 - 3) / 4 = 19 usable, length 10: pairs at 0, 10, .., 50 (hi_max 19 .. 69 < 79).
    EXPECT_EQ(Windows(), 12u);
    for (std::size_t w = 0; w < Windows(); ++w) {
        SCOPED_TRACE(p.observer.finishedLabels[w]);
        EXPECT_EQ(Finished(w), "Finished 0 1 3");
        EXPECT_LE(p.observer.finishedIterations[w], 5);
        EXPECT_TRUE(p.observer.finishedFailures[w].Empty());
    }
    ASSERT_EQ(p.observer.written.size(), 1u);
    const receiver_struct& rx = p.observer.written[0];
    EXPECT_TRUE(rx.depth_computed);
    EXPECT_EQ(rx.rmd.data.size(), 6u);
    EXPECT_EQ(rx.rmd.max_consecutive_failures, 0);
    EXPECT_EQ(rx.rmd_status, RmdStatus::Ok);
    EXPECT_EQ(rx.rmd_count, 0);
    for (const RMD_data_struct& row : rx.rmd.data)
        EXPECT_LT(row.dR, 0.1);
    EXPECT_EQ(rx.status, ReceiverStatus::Solved);
    EXPECT_NEAR(rx.compute.Z, Project::ReceiverDepth, 0.1);
}

TEST_F(DepthWindows, AnAdjustmentWithoutDetectionKeepsNoneOfAnEarlierRun)
{
    p.AddReceiver(80);
    p.Make()->Execute();
    ASSERT_EQ(p.observer.written.size(), 2u);
    for (const receiver_struct& rx : p.observer.written) {
        ASSERT_EQ(rx.rmd_status, RmdStatus::Ok);
        ASSERT_EQ(rx.rmd.data.size(), 6u);
    }

    // Ticked again (a reject, a constraint) and adjusted with detection switched off.
    p.mainParms.Rmd_Parms.RMD_Enable = false;
    p.receivers[0].compute.solve = true;
    p.observer.written.clear();
    p.Make()->Execute();

    ASSERT_EQ(p.observer.written.size(), 1u);
    for (const receiver_struct* rx : {&p.observer.written[0], &p.receivers[0]}) {
        EXPECT_EQ(rx->status, ReceiverStatus::Solved);
        EXPECT_EQ(rx->rmd_status, RmdStatus::None);
        EXPECT_EQ(rx->rmd.status, RmdStatus::None);
        EXPECT_EQ(rx->rmd_count, 0);
        EXPECT_TRUE(rx->rmd.data.empty());
    }
    // The receiver the run did not adjust keeps its detection.
    EXPECT_EQ(p.receivers[1].rmd_status, RmdStatus::Ok);
    EXPECT_EQ(p.receivers[1].rmd.status, RmdStatus::Ok);
}

TEST_F(DepthWindows, AFailedWindowLeavesNoFailureReasonToTheNext)
{
    // Every observation of the second window comes from one source: that window cannot be
    // solved (pairs 1 and 2 fail), the others can.
    std::vector<FB_struct>& fbs = p.observer.stored[0];
    const source_struct& one = p.sources[static_cast<std::size_t>(fbs[10].s_idx)];
    const receiver_compute_struct& cp = p.receivers[0].compute;
    for (int k = 10; k < 20; ++k) {
        FB_struct& fb = fbs[static_cast<std::size_t>(k)];
        fb.s_idx = fbs[10].s_idx;
        fb.observed = std::hypot(std::hypot(cp.E0 - 6.0 - one.E, cp.N0 + 4.0 - one.N),
                                 Project::ReceiverDepth);
    }
    p.Make()->Execute();

    // Window 1 of the second pair fails, so its window 2 is not tried.
    EXPECT_EQ(Windows(), 11u);
    const std::vector<std::string>& labels = p.observer.finishedLabels;
    for (std::size_t w = 0; w < Windows(); ++w) {
        SCOPED_TRACE(labels[w]);
        const bool bad = labels[w] == "Win 10-19";
        EXPECT_EQ(Finished(w), bad ? "Finished 0 0 1" : "Finished 0 1 3");
        EXPECT_EQ(p.observer.finishedFailures[w].Empty(), !bad);
        if (!bad) {
            EXPECT_LE(p.observer.finishedIterations[w], 5);
        }
    }
    const receiver_struct& rx = p.observer.written[0];
    ASSERT_EQ(rx.rmd.data.size(), 4u);
    EXPECT_EQ(rx.rmd.data[0].lo_min, 20);
    EXPECT_EQ(rx.rmd.max_consecutive_failures, 2);
    EXPECT_EQ(rx.rmd.status, RmdStatus::Ok);
    EXPECT_EQ(rx.rmd_status, RmdStatus::Ok);
    EXPECT_EQ(rx.rmd_count, 0);
    EXPECT_EQ(rx.status, ReceiverStatus::Solved);
    EXPECT_TRUE(rx.failflags.Empty());
}

// Movement detection adjusts every window from the receiver's start values: a start value
// that is not a number makes the first window meet a math error, and that window counts as
// not solved: its report carries the error reason, the message names the receiver (never
// the window), its pair is not recorded, and no recorded row holds such a value.
TEST(RMDProcess, AWindowWhoseValuesAreNotNumbersCountsAsUnsolved)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        double receiver_compute_struct::*value;
        double spoilt;
    };
    const Case cases[] = {
        {"EastingNotANumber", &receiver_compute_struct::E0, nan},
        {"NorthingInfinite", &receiver_compute_struct::N0, -inf},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestSupport::ScopedRecordingMessageService boxes;
        Project p;
        p.AddReceiver(40);
        p.EnableRmd(true);
        p.rmdParms.Rmd_Parms.RMD_Win_Len = 8;
        p.rmdParms.Rmd_Parms.RMD_Win_Inc = 8;
        p.receivers[0].compute.*c.value = c.spoilt;
        p.Make()->Execute();

        ASSERT_FALSE(p.observer.finishedLabels.empty());
        EXPECT_EQ(p.observer.finishedLabels[0], "Win 0-7");
        EXPECT_TRUE(p.observer.finishedFailures[0].Contains(FailError));
        ASSERT_FALSE(p.messages.empty());
        EXPECT_EQ(p.messages[0].rfind("Transponder R1001.00-2000.00-1 failed: Math error type ", 0), 0u)
            << p.messages[0];
        for (const std::string& message : p.messages)
            EXPECT_EQ(message.find("Win "), std::string::npos) << message;
        // Every window starts from that value: none is solved, no pair is recorded and the
        // detection fails; the value itself stays as it was given, never becoming a start
        // position of 0 for the windows after.
        const receiver_struct& rx = p.receivers[0];
        EXPECT_TRUE(rx.rmd.data.empty());
        EXPECT_EQ(rx.rmd_status, RmdStatus::Fail);
        EXPECT_EQ(std::bit_cast<std::uint64_t>(rx.compute.*c.value), std::bit_cast<std::uint64_t>(c.spoilt));
    }
}

// A window whose own observations meet a math error (a pick whose shot is not a number)
// counts as not solved: the error is named, its pair is not recorded, no recorded row
// holds a value that is not a number, and the windows without that pick are solved.
TEST(RMDProcess, AWindowMeetingAMathErrorCountsAsUnsolved)
{
    TestSupport::ScopedRecordingMessageService boxes;
    Project p;
    p.obsType = 'T';
    p.AddReceiver(40);
    p.EnableRmd(true);
    p.rmdParms.Rmd_Parms.RMD_Win_Len = 8;
    p.rmdParms.Rmd_Parms.RMD_Win_Inc = 8;
    p.sources[static_cast<std::size_t>(p.observer.stored[0][3].s_idx)].N = std::numeric_limits<double>::quiet_NaN();
    p.Make()->Execute();

    ASSERT_FALSE(p.observer.finishedLabels.empty());
    EXPECT_EQ(p.observer.finishedLabels[0], "Win 0-7");
    EXPECT_TRUE(p.observer.finishedFailures[0].Contains(FailError));
    ASSERT_FALSE(p.messages.empty());
    EXPECT_EQ(p.messages[0], "Transponder R1001.00-2000.00-1 failed: Math error type DOMAIN: sqrt; NAN, 0");
    const receiver_struct& rx = p.receivers[0];
    ASSERT_FALSE(rx.rmd.data.empty());
    for (const RMD_data_struct& row : rx.rmd.data) {
        EXPECT_NE(row.lo_min, 0);
        for (double value : {row.dE, row.dN, row.dR, row.uv1, row.uv2, row.sma1, row.sma2, row.flat1, row.flat2,
                             row.prej1, row.prej2})
            EXPECT_TRUE(std::isfinite(value)) << row.lo_min;
    }
    EXPECT_GE(rx.rmd.max_consecutive_failures, 1);
}

// Observations whose equations meet a math error (here, two whose sources are not numbers)
// take no part; the run counts them on one message line per receiver, naming the error,
// also when movement detection adjusts its windows first, and the receiver is solved from
// the rest.
TEST(TCompute, ObservationsLeftOutForAMathErrorAreCountedOncePerReceiver)
{
    for (const bool rmd : {false, true}) {
        SCOPED_TRACE(rmd ? "with movement detection" : "without");
        TestSupport::ScopedRecordingMessageService boxes;
        Project p;
        p.AddReceiver(40);
        p.AddReceiver(12);
        if (rmd) {
            p.EnableRmd(true);
            p.rmdParms.Rmd_Parms.RMD_Win_Len = 8;
            p.rmdParms.Rmd_Parms.RMD_Win_Inc = 8;
        }
        for (const int k : {5, 12})
            p.sources[static_cast<std::size_t>(p.observer.stored[0][static_cast<std::size_t>(k)].s_idx)].E =
                std::numeric_limits<double>::quiet_NaN();
        p.Make()->Execute();
        EXPECT_EQ(p.messages,
                  std::vector<std::string>{"Transponder R1001.00-2000.00-1: 2 observations met a math error and "
                                           "were not used: Math error type DOMAIN: sqrt; NAN, 0"});
        EXPECT_EQ(p.receivers[0].status, ReceiverStatus::Solved);
        EXPECT_EQ(p.receivers[1].status, ReceiverStatus::Solved);
    }
}

struct SettingsCase {
    const char* name;
    int observations;
    int length;
    int increment;
    RmdStatus status;
    int winLen;  // of the results when pairs were recorded, else -1
};

void PrintTo(const SettingsCase& c, std::ostream* os) { *os << c.name; }

class RmdSettingsTest : public testing::TestWithParam<SettingsCase> {};

TEST_P(RmdSettingsTest, GivesTheStatusAndNeverLoops)
{
    const SettingsCase& c = GetParam();
    Project p;
    p.AddReceiver(c.observations);
    p.EnableRmd(true);
    p.rmdParms.Rmd_Parms.RMD_Win_Len = c.length;
    p.rmdParms.Rmd_Parms.RMD_Win_Inc = c.increment;
    p.receivers[0].rmd.data.resize(3);  // left from an earlier run
    auto compute = p.Make();
    compute->Execute();
    const receiver_struct& rx = p.receivers[0];
    EXPECT_EQ(rx.rmd.status, c.status);
    EXPECT_EQ(rx.rmd_status, c.winLen < 0 ? RmdStatus::Fail : c.status);
    if (c.winLen >= 0)
        EXPECT_EQ(rx.rmd.win_len, c.winLen);
    else
        EXPECT_TRUE(rx.rmd.data.empty());
    EXPECT_EQ(p.observer.events.back(), "Write 0");
}

INSTANTIATE_TEST_SUITE_P(
    Settings, RmdSettingsTest,
    testing::Values(SettingsCase{"Ok", 40, 8, 2, RmdStatus::Ok, 8},
                    // (40 - 2) / 4 = 9: the window shrinks.
                    SettingsCase{"WindowShortened", 40, 10, 1, RmdStatus::Winsize, 9},
                    SettingsCase{"ZeroIncrement", 40, 5, 0, RmdStatus::Fail, -1},
                    SettingsCase{"NegativeIncrement", 40, 5, -3, RmdStatus::Fail, -1},
                    SettingsCase{"ZeroLength", 40, 0, 1, RmdStatus::Fail, -1},
                    // (9 - 2) / 4 = 1: windows of one observation cannot be solved.
                    SettingsCase{"TooFewForAPair", 9, 10, 1, RmdStatus::Fail, -1},
                    // Too few to build at all: the receiver fails.
                    SettingsCase{"TooFewToBuild", 1, 10, 1, RmdStatus::Fail, -1}),
    [](const testing::TestParamInfo<SettingsCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------
// Movement runs and pivots
// ---------------------------------------------------------------------------------------

std::vector<RMD_data_struct> RowsOf(const std::string& pattern)
{
    std::vector<RMD_data_struct> rows;
    for (char c : pattern) {
        RMD_data_struct row;
        row.lo_max_fb_idx = static_cast<int>(rows.size()) + 10;
        row.dR = c == 'x' ? 5.0 : (c == '=' ? 2.0 : 0.1);
        rows.push_back(row);
    }
    return rows;
}

struct RunCase {
    const char* name;
    const char* pattern;  // x exceeds, = equals the threshold, . below
    int thresholdLen;
    std::vector<std::pair<int, int>> movements;  // idx_1, idx_2
};

void PrintTo(const RunCase& c, std::ostream* os) { *os << c.name; }

class MovementRunTest : public testing::TestWithParam<RunCase> {};

TEST_P(MovementRunTest, FindsTheRuns)
{
    const RunCase& c = GetParam();
    std::vector<FB_struct> fbs(60);
    const auto found = RMDProcess::FindMovementRuns(RowsOf(c.pattern), 2.0, c.thresholdLen, fbs);
    std::vector<std::pair<int, int>> got;
    for (const RMD_fb_idx_struct& m : found) {
        got.emplace_back(m.idx_1, m.idx_2);
        EXPECT_EQ(m.idx_mid, RMDProcess::MiddlePivot(fbs, m.idx_1, m.idx_2));
    }
    EXPECT_EQ(got, c.movements);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, MovementRunTest,
    testing::Values(RunCase{"ExactLengthInTheMiddleIsNoMovement", "..xxx..", 3, {}},
                    RunCase{"OneMoreInTheMiddleIs", "..xxxx..", 3, {{12, 15}}},
                    RunCase{"ExactLengthAtTheEndIs", "....xxx", 3, {{14, 16}}},
                    RunCase{"ShorterAtTheEndIsNot", ".....xx", 3, {}},
                    RunCase{"EqualToTheThresholdDoesNotExceed", "..x=xx=xx..", 2, {}},
                    RunCase{"TwoRuns", "xxxx..xxxxx.xxx", 3, {{10, 13}, {16, 20}, {22, 24}}},
                    RunCase{"LengthZeroTakesSingleRows", ".x.x", 0, {{11, 11}, {13, 13}}},
                    RunCase{"NoRows", "", 3, {}}),
    [](const testing::TestParamInfo<RunCase>& info) { return std::string(info.param.name); });

TEST(RMDProcess, MiddlePivotTakesTheEligibleObservationJustPastTheMiddle)
{
    std::vector<FB_struct> fbs(12);
    for (FB_struct& fb : fbs) {
        fb.type = 'H';
        fb.status = ObservationStatus::Good;
    }
    fbs[2].type = 'E';
    fbs[3].status = ObservationStatus::IndexGated;
    // Eligible from 0 to 6: 0, 1, 4, 5, 6.
    EXPECT_EQ(RMDProcess::MiddlePivot(fbs, 0, 6), 5);   // of five the fourth
    EXPECT_EQ(RMDProcess::MiddlePivot(fbs, 0, 5), 4);   // of four the third
    EXPECT_EQ(RMDProcess::MiddlePivot(fbs, 1, 5), 5);   // of three the third
    EXPECT_EQ(RMDProcess::MiddlePivot(fbs, 1, 3), 1);   // a single one is the pivot
    EXPECT_EQ(RMDProcess::MiddlePivot(fbs, 2, 3), -1);  // none
    EXPECT_EQ(RMDProcess::MiddlePivot(fbs, 10, 40), 11);  // bounds kept inside the vector
    EXPECT_EQ(RMDProcess::MiddlePivot({}, 0, 3), -1);
}

}  // namespace
