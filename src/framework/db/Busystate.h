#pragma once
// What the busy handler and the open scopes share: the lock waits of the whole process.
#include <cstdint>
#include <mutex>

namespace DB {

// Shared by every connection of the process: a run's worker and the window thread may
// both meet a lock.
struct BusyState {
    std::mutex mutex;
    int scopes = 0;               // open scopes
    std::int64_t scopeWaited = 0; // microseconds waited in the open scope
    std::int64_t lastWaited = 0;  // microseconds of the last wait, or of the last scope
    bool scopeGaveUp = false;
    bool lastGaveUp = false;
};

BusyState& SharedBusyState();

}  // namespace DB
