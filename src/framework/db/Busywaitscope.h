#pragma once
// One allowance of waiting for other programs' locks over an operation of many steps
// (Busywait.h tells how the waits draw from it).
#include <memory>

namespace DB {

struct BusyState;

class BusyWaitScope {
public:
    // Scopes nest: an inner one shares the outermost one's allowance. The allowance is
    // the opening thread's: only the waits of that thread's connections draw from it.
    BusyWaitScope();
    ~BusyWaitScope();
    BusyWaitScope(const BusyWaitScope&) = delete;
    BusyWaitScope& operator=(const BusyWaitScope&) = delete;

private:
    std::shared_ptr<BusyState> state_;  // kept: the scope may close on another thread
};

}  // namespace DB
