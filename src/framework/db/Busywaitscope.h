#pragma once
// One allowance of waiting for other programs' locks over an operation of many steps
// (Busywait.h tells how the waits draw from it).
namespace DB {

class BusyWaitScope {
public:
    // Scopes nest: an inner one shares the outermost one's allowance.
    BusyWaitScope();
    ~BusyWaitScope();
    BusyWaitScope(const BusyWaitScope&) = delete;
    BusyWaitScope& operator=(const BusyWaitScope&) = delete;
};

}  // namespace DB
