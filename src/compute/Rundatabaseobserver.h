#pragma once
#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "compute/Compute.h"
#include "database/Dbmanager.h"
#include "framework/db/Busywaitscope.h"
#include "model/Tessordefinitions.h"

struct ComputeRunState;
class ObservationSourceIndex;

// The observer's database side: the run's reads and writes on the run's own thread and
// connection, and the RMD failure notice. The window derives from it for the list, panel
// and map calls; alone it serves a run without a window.
//
// Results are committed in groups of receivers: a group closes once it has been open
// for groupSeconds (0: every receiver alone), when the run waits for the person and
// when it ends. A process killed mid-group loses that group only; its receivers keep
// their solve flags in the database, so the next Start computes them again.
class RunDatabaseObserver : public ComputeObserver {
public:
    static constexpr double DefaultGroupSeconds = 0.2;
    explicit RunDatabaseObserver(ComputeRunState& state, double groupSeconds = DefaultGroupSeconds);
    ~RunDatabaseObserver() override;

    void ShowTransponderResults(int /*row*/) override {}
    void SelectTransponder(int /*row*/) override {}
    void TransponderFinished(int /*row*/, bool /*solved*/, ReceiverStatus /*status*/,
                             const std::string& /*message*/) override {}
    void CheckRmdStatus(int row) override;
    bool ReadTransponderObservations(int row, receiver_struct& receiver) override;
    bool WriteTransponderResults(int row, receiver_struct& receiver) override;
    void FlushResults() override;
    bool CompleteObservations(receiver_struct& receiver) override;
    std::vector<std::string> TakeDatabaseMessages() override;
    void RunEnded() override;

    // Receivers whose results this observer did not store, each counted once: its own
    // write failed, or the commit of its group did.
    std::size_t NotStoredCount() const { return notStored_.size(); }

private:
    // Opened on the first call of the run's thread, closed by RunEnded on that thread.
    DBManager& Database();
    // Commits the open group; when that fails, every receiver of it but the one being
    // written (which the run reports itself) gets its message.
    bool CommitGroup(const std::string* currentLabel);

    struct grouped_receiver_struct {
        std::string standardLabel;
        std::string label;
    };

    // The run's writes wait for another program's lock once in all, not once each: opened
    // with the connection, on the run's thread, whose waits it counts.
    std::optional<DB::BusyWaitScope> busyWait_;
    ComputeRunState& state_;
    tessor_parms_struct parms_;  // the database's folder and name, as the run started
    std::shared_ptr<const ObservationSourceIndex> sourceIndex_;
    std::unique_ptr<DBManager> database_;
    double groupSeconds_;
    std::unique_ptr<DBManager::ScopedTransaction> group_;
    std::chrono::steady_clock::time_point groupStart_;
    std::vector<grouped_receiver_struct> grouped_;
    std::vector<std::string> messages_;
    std::set<std::string> notStored_;  // labels
};
