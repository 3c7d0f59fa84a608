#pragma once
// The Start button from the stored parameters to a run ready to start. The window reads
// its controls, calls PrepareComputeRun, opens the panel of a refused check, and starts
// the run it gets; tests drive the same run on their own thread with TCompute::Execute.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "compute/Compute.h"
#include "compute/Computecontrols.h"
#include "database/Dbmanager.h"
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
    // Where given, the connection the steps hold open is the caller's and stays open after
    // the start (a run without windows holds it through its adjustment). Not made where the
    // start refuses before it opens the database.
    std::optional<DBManager>* heldDatabase = nullptr;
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
