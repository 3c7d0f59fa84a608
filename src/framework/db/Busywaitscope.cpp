/*
 * Opens and closes one allowance of lock waits on the state of the thread that opened it, changing
 * that state only under its mutex.
 */
#include "framework/db/Busywaitscope.h"

#include <mutex>

#include "framework/db/Busystate.h"

namespace DB {

BusyWaitScope::BusyWaitScope() : state_(ThreadBusyState())
{
    std::lock_guard<std::mutex> lock(state_->mutex);
    // Only the outermost scope starts a fresh tally.
    if (state_->scopes++ == 0) {
        state_->scopeWaited = 0;
        state_->scopeGaveUp = false;
    }
}

BusyWaitScope::~BusyWaitScope()
{
    std::lock_guard<std::mutex> lock(state_->mutex);
    // The outermost close keeps the scope's tally as the thread's last wait, which the query
    // functions then report.
    if (--state_->scopes == 0) {
        state_->lastWaited = state_->scopeWaited;
        state_->lastGaveUp = state_->scopeGaveUp;
    }
}

}  // namespace DB
