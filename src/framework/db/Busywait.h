#pragma once
// Waiting for another program's lock on a database. Every connection waits through one
// handler that sleeps in short steps, so a wait ends soon after the lock is free and
// the time waited is counted as it goes.
// An operation of many steps (a Start, an import, opening a project) opens a
// BusyWaitScope: all waits inside it draw from one allowance of BusyTimeoutMilliseconds,
// and once that is spent every further wait gives up at once, so the operation as a
// whole waits at most the timeout. Outside a scope each wait has the full timeout.
#include <cstdint>
#include <string>

struct sqlite3;

namespace DB {

// How long a connection waits for another program's lock before it gives up. Tests shorten it.
inline int BusyTimeoutMilliseconds = 60000;

// The longest single sleep of a wait.
inline constexpr int BusyWaitStepMilliseconds = 20;

// Milliseconds spent waiting for other programs' locks: within the open scope so far,
// else in the last wait that ended (the last scope's total when it was the last).
std::int64_t BusyWaitedMilliseconds();

// True when a wait gave up: within the open scope so far, else in the last wait.
bool BusyWaitGaveUp();

// The time waited as a person reads it: "2.0 s".
std::string BusyWaitedText();

// Makes a connection wait through the handler above (it replaces the engine's own).
void InstallBusyWait(sqlite3* handle);

}  // namespace DB
