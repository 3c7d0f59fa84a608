#pragma once
// A computation run that exists but never starts: the window refuses what it refuses
// during a run, and nothing runs. Undone when it goes.
#include <string>
#include <vector>

#include "compute/Compute.h"
#include "shell/Fbmainform.h"

class IdleRun {
public:
    explicit IdleRun(TFBMain& window)
        : window_(window),
          run_(observer_, window.mainParms, window.rmdParms, window.sources, window.receivers, window.currentRow,
               false, messages_, "")
    {
        window_.computeThread = &run_;
    }
    ~IdleRun() { window_.computeThread = nullptr; }
    IdleRun(const IdleRun&) = delete;
    IdleRun& operator=(const IdleRun&) = delete;

private:
    struct NoObserver final : ComputeObserver {
        void ShowTransponderResults(int) override {}
        void SelectTransponder(int) override {}
        void TransponderFinished(int, bool, ReceiverStatus, const std::string&) override {}
        void CheckRmdStatus(int) override {}
        bool ReadTransponderObservations(int, receiver_struct&) override { return false; }
        bool WriteTransponderResults(int, receiver_struct&) override { return false; }
    };
    TFBMain& window_;
    NoObserver observer_;
    std::vector<std::string> messages_;
    TCompute run_;
};
