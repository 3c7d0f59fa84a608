#pragma once
// Waiting for another program's lock on a database. Every connection waits through one
// handler that sleeps in short steps, so a wait ends soon after the lock is free and
// the time waited is counted as it goes.
// An operation of many steps (a Start, an import, opening a project) opens a
// BusyWaitScope: all waits inside it draw from one allowance of BusyTimeoutMilliseconds,
// and once that is spent every further wait gives up at once, so the operation as a
// whole waits at most the timeout. Outside a scope each wait has the full timeout.
// Scopes and waits are counted per thread: a connection is used by one thread only, and
// an operation on one thread never spends the allowance of another (a run beside the
// session's worker, a read on the window thread).
#include <cstdint>
#include <string>

struct sqlite3;

namespace DB {

// How long a connection waits for another program's lock before it gives up. Tests shorten it.
inline int BusyTimeoutMilliseconds = 60000;

// The longest single sleep of a wait.
inline constexpr int BusyWaitStepMilliseconds = 20;

// Milliseconds this thread spent waiting for other programs' locks: within its open
// scope so far, else in its last wait that ended (the last scope's total when it was the last).
std::int64_t BusyWaitedMilliseconds();

// True when a wait of this thread gave up: within its open scope so far, else in its last wait.
bool BusyWaitGaveUp();

// The time waited as a person reads it: "2.0 s".
std::string BusyWaitedText();

// Makes a connection wait through the handler above (it replaces the engine's own).
void InstallBusyWait(sqlite3* handle);

}  // namespace DB
