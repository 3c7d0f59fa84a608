#pragma once
// What the busy handler and the open scopes share: the lock waits of one thread's
// connections.
#include <cstdint>
#include <memory>
#include <mutex>

namespace DB {

// One per thread. A connection is used by one thread only, so its waits draw from the
// allowance of the operation on that thread: a run's worker, the session's worker and
// the window thread each wait their own, and none spends another's.
struct BusyState {
    std::mutex mutex;  // a scope may close on another thread than the one it counts for
    int scopes = 0;               // open scopes
    std::int64_t scopeWaited = 0; // microseconds waited in the open scope
    std::int64_t lastWaited = 0;  // microseconds of the last wait, or of the last scope
    bool scopeGaveUp = false;
    bool lastGaveUp = false;
};

// The calling thread's; held by a scope for as long as it is open.
const std::shared_ptr<BusyState>& ThreadBusyState();

}  // namespace DB
