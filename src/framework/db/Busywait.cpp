/*
 * Implements the SQLite busy handler, which sleeps in short steps while another connection holds a
 * lock, and the queries that report how long this thread waited. Each thread's BusyState sets the
 * budget. While a scope is open, every wait in it draws from one allowance kept in scopeWaited.
 * Otherwise each wait gets its own allowance, tracked in waitWaited.
 */
#include "framework/db/Busywait.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

#include "framework/db/Busystate.h"

namespace DB {

const std::shared_ptr<BusyState>& ThreadBusyState()
{
    // A shared_ptr, so a scope can keep the state alive and update it from another thread.
    thread_local const std::shared_ptr<BusyState> state = std::make_shared<BusyState>();
    return state;
}

namespace {

using Clock = std::chrono::steady_clock;

// Microseconds the current wait of this thread's connection has lasted; the engine
// counts the calls of one wait, so the first call starts it afresh.
thread_local std::int64_t waitWaited = 0;

int WaitForLock(void* /*context*/, int calls)
{
    BusyState& state = *ThreadBusyState();
    if (calls == 0)
        waitWaited = 0;
    // A negative timeout counts as 0, which makes the first call give up.
    const std::int64_t allowance = static_cast<std::int64_t>(std::max(BusyTimeoutMilliseconds, 0)) * 1000;
    std::int64_t left = 0;
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        left = allowance - (state.scopes > 0 ? state.scopeWaited : waitWaited);
        // Returning 0 makes SQLite stop retrying and report the lock as busy; the give-up is
        // recorded so that BusyWaitGaveUp can report it.
        if (left <= 0) {
            if (state.scopes > 0)
                state.scopeGaveUp = true;
            else
                state.lastWaited = waitWaited;
            state.lastGaveUp = true;
            return 0;
        }
        if (state.scopes == 0)
            state.lastGaveUp = false;
    }
    // Short sleeps: the lock is taken soon after the other program lets it go.
    const Clock::time_point start = Clock::now();
    // The last step is cut to what is left, so a wait ends near the allowance rather than a full
    // step past it.
    const std::int64_t step = std::min<std::int64_t>(left, BusyWaitStepMilliseconds * 1000);
    std::this_thread::sleep_for(std::chrono::microseconds(step));
    const std::int64_t waited =
        std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count();
    // The measured sleep, not the requested step, is charged, so oversleeping counts against the
    // allowance.
    waitWaited += waited;
    std::lock_guard<std::mutex> lock(state.mutex);
    if (state.scopes > 0) {
        state.scopeWaited += waited;
        state.lastWaited = state.scopeWaited;
    } else {
        state.lastWaited = waitWaited;
    }
    return 1;
}

}  // namespace

std::int64_t BusyWaitedMilliseconds()
{
    BusyState& state = *ThreadBusyState();
    std::lock_guard<std::mutex> lock(state.mutex);
    return (state.scopes > 0 ? state.scopeWaited : state.lastWaited) / 1000;
}

bool BusyWaitGaveUp()
{
    BusyState& state = *ThreadBusyState();
    std::lock_guard<std::mutex> lock(state.mutex);
    return state.scopes > 0 ? state.scopeGaveUp : state.lastGaveUp;
}

std::string BusyWaitedText()
{
    char text[32];
    // Milliseconds are already truncated; 1234 gives "1.2 s".
    std::snprintf(text, sizeof text, "%.1f s", static_cast<double>(BusyWaitedMilliseconds()) / 1000.0);
    return text;
}

void InstallBusyWait(sqlite3* handle) { sqlite3_busy_handler(handle, &WaitForLock, nullptr); }

}  // namespace DB
