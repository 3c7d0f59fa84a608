#pragma once
// The Start button from the stored parameters to a run ready to start, and the database
// side of the run's observer. The window reads its controls, calls PrepareComputeRun,
// opens the panel of a refused check, and starts the run it gets; tests drive the same
// run on their own thread with TCompute::Execute.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "compute/Compute.h"
#include "compute/Computecontrols.h"
#include "database/Dbmanager.h"
#include "framework/db/Busywaitscope.h"
#include "import/Importcontext.h"
#include "model/Tessordefinitions.h"


inline constexpr const char* RmdFailedMessage =
    "RMD failed - check\n\nCheck RMD settings and Position Rejection settings";

// The main window's state that a run uses; the window owns all of it.
struct ComputeRunState {
    tessor_parms_struct& mainParms;
    tessor_parms_struct& rmdParms;
    std::vector<source_struct>& sources;
    std::vector<receiver_struct>& receivers;  // the rows of the transponder list
    ParameterSetLists& parameterSets;
    int& currentRow;
    std::vector<std::string>& messages;
};

// What the window reads from its controls when Start (or Step, or an RMD button) is
// pressed without a run.
struct StartRequest {
    StartSender sender = StartSender::Start;
    bool rmdEnabled = false;                     // Enable RMD checked
    bool rmdBatch = false;                       // Batch checked
    std::int32_t itemIndex = -1;                 // the transponder list's item index
    std::vector<std::int32_t> dataFormatColumn;  // "Format" column of the used data files
    std::string outputFolder;                    // the output folder's text
    // The window's import, whose lists hold the receivers and sources of the run: the
    // input files changed since the last import are read first, and the kinds of
    // observations read decide which checks run. None: nothing is imported, and the two
    // flags below say which kinds the receivers hold.
    ImportContext* import = nullptr;
    // Without an import context: an import of its own on the start's database manager;
    // false stops the start (the import has shown why).
    std::function<bool(DBManager&)> loadInputs;
    bool hasRanges = false;
    bool hasBearings = false;
};

// The import of a start: the used input files compared with the database, then the new
// and changed ones read and the new transponders matched to the preplot. False when the
// observation files could not be read or the database could not be written (the import
// has shown why).
bool ImportChangedInputs(ImportContext& import);

enum class StartOutcome {
    Ready,              // the run may be created
    NoDataFormat,       // a data file without format: show the "Data Files" page
    InputsNotLoaded,    // the import failed
    DatabaseNotWritten, // the receivers' computed records could not be stored
    NoTransponders,     // nothing to adjust
    ParametersRefused,  // open failures.front().panel
};

struct StartPreparation {
    StartOutcome outcome = StartOutcome::Ready;
    std::vector<ParameterCheckFailure> failures;
    bool hasPicks = false;
    bool anyConstrained = false;
};

// Steps of Start up to the run itself, in order: adjustment parameters stored (critical
// values, parameter-set lists), data formats, the receivers' computed records written and
// the inputs imported, the start row, the sources' depths, the output folder, the
// parameter checks (their boxes shown), the sets' used flags and the message list
// cleared. Boxes go through the message seam.
StartPreparation PrepareComputeRun(const StartRequest& request, ComputeRunState& state);

// The run of a prepared start: stepping for Step, stopping at the first RMD window for
// the RMD window buttons. Start it with Start(), or drive it here with Execute().
std::unique_ptr<TCompute> CreateComputeRun(ComputeRunState& state, ComputeObserver& observer,
                                           StartSender sender, const std::string& debugLogPath);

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

    // The run's writes wait for another program's lock once in all, not once each.
    DB::BusyWaitScope busyWait_;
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
