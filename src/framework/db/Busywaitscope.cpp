#include "framework/db/Busywaitscope.h"

#include <mutex>

#include "framework/db/Busystate.h"

namespace DB {

BusyWaitScope::BusyWaitScope()
{
    BusyState& state = SharedBusyState();
    std::lock_guard<std::mutex> lock(state.mutex);
    if (state.scopes++ == 0) {
        state.scopeWaited = 0;
        state.scopeGaveUp = false;
    }
}

BusyWaitScope::~BusyWaitScope()
{
    BusyState& state = SharedBusyState();
    std::lock_guard<std::mutex> lock(state.mutex);
    if (--state.scopes == 0) {
        state.lastWaited = state.scopeWaited;
        state.lastGaveUp = state.scopeGaveUp;
    }
}

}  // namespace DB
