#pragma once
// One database command of the main window (an index command, the time lapse analysis,
// a movement window's read or Apply, a report's or a list's read) done on the session's
// worker. The work reads and changes a copy of the receivers over a connection it opens
// and closes there; the window takes the copy back once the work has ended, so nothing
// the window shows or iterates changes under it. The work hears of a stop request
// (Escape, a close) through its progress calls, which also move the status bar's bar.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "compute/Workprogress.h"
#include "model/Tessordefinitions.h"

class DBManager;
class ObservationSourceIndex;

class ReceiverJob {
public:
    // show: the progress to the window (the job calls it at most every 50 ms, from the
    // worker); stopRequested: whether the person asked to stop.
    ReceiverJob(const tessor_parms_struct& parms, std::vector<receiver_struct> receivers,
                std::function<void(std::int64_t, std::int64_t)> show, std::function<bool()> stopRequested);
    ReceiverJob(const ReceiverJob&) = delete;
    ReceiverJob& operator=(const ReceiverJob&) = delete;

    tessor_parms_struct Parms;
    std::vector<receiver_struct> Receivers;
    // Set by the window when the work reads observations that point at their shots.
    std::shared_ptr<const ObservationSourceIndex> Sources;
    // Whether the window takes Receivers back; a read that changes nothing clears it.
    bool ChangesReceivers = true;

    // What the work answered, and the database's errors for the window to tell.
    bool Ok = false;
    std::vector<std::string> Errors;
    // Set by the work when the database failed it: what it did not do ("Index not
    // added..."). Said with the errors, in one box, once the work has ended; errors
    // without it are said under the command's name.
    std::string NotDone;
    // What the work threw, which the window has shown; the copy still comes back.
    std::string Failure;
    bool Failed() const { return !Failure.empty(); }
    // The text of that one box: what was not done and why; empty when nothing failed.
    std::string FailureText(const std::string& command) const;

    // On the worker: false once asked to stop.
    bool ReportProgress(std::int64_t done, std::int64_t total);
    bool StopRequested() const;
    // The same as a callable for the core's long passes.
    WorkProgress Progress();
    // The manager's errors kept for the window; the manager stays the work's.
    void KeepErrors(const DBManager& db);

private:
    std::function<void(std::int64_t, std::int64_t)> show_;
    std::function<bool()> stopRequested_;
    std::chrono::steady_clock::time_point shown_{};
};

using ReceiverWork = std::function<void(ReceiverJob&)>;
using ReceiverDone = std::function<void(ReceiverJob&)>;
