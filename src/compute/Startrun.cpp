#include "compute/Startrun.h"

#include <optional>

#include "compute/Transpondermatch.h"
#include "database/Databaseinuse.h"
#include "database/Dbmanager.h"
#include "framework/db/Busywaitscope.h"
#include "framework/app/Messageservice.h"
#include "framework/utils/Pathutils.h"
#include "framework/utils/Stringutils.h"
#include "import/Datafileremoval.h"
#include "import/Importdriver.h"
#include "import/Inputfiles.h"

bool ImportChangedInputs(ImportContext& import)
{
    // With no data file listed, nothing is compared (and so removed) unless confirmed.
    data_file_removal_struct asked;
    const DataFilesCheck check = CheckDataFilesBeforeRead(import, &asked);
    if (!MayRead(check))
        return false;
    // Whether anything changed decides nothing here: the driver reads only what did.
    InputFilesChanged(import);
    std::vector<std::string> problems;
    if (!SyncInputFiles(import, &problems)) {
        App::ShowErrorMessage(
            DatabaseFailureMessage(DBManager::DatabasePath(import.Parms), Utils::JoinLines(problems)), App::MB_OK);
        return false;
    }
    const bool read = LoadInputFiles(import, ReportNoDataFiles(check), false, MatchTranspondersToPreplot);
    TellDataFileRemoval(import, check, asked);
    return read;
}

StartPreparation PrepareComputeRun(const StartRequest& request, ComputeRunState& state)
{
    // Every step below that meets another program's lock waits from one allowance.
    DB::BusyWaitScope busyWait;
    StartPreparation result;
    // The window has read its adjustment controls into the set in use.
    StoreAdjustmentParms(request.rmdEnabled, state.mainParms, state.parameterSets);

    if (!AllDataFilesHaveFormats(request.dataFormatColumn)) {
        App::ShowWarningMessage(DataFileWithoutFormatMessage, App::MB_OK);
        result.outcome = StartOutcome::NoDataFormat;
        return result;
    }

    // Each step below opens a connection of its own, and the last one to close copies the
    // log into the file, syncs it and removes it, for the next step to make and sync again.
    // One connection held open, idle, through the steps keeps the log between them; it is
    // copied in once, as this closes (or as a longer-held one of the caller's does). Where it
    // cannot be opened, each step meets what it meets as before and says so itself.
    std::optional<DBManager> own;
    std::optional<DBManager>& held = request.heldDatabase ? *request.heldDatabase : own;
    held.emplace(state.mainParms);
    if (!held->IsOpen())
        held.reset();

    {
        DBManager database(state.mainParms);
        if (!database.WriteReceiverComputes(state.receivers)) {
            App::ShowErrorMessage(
                DatabaseFailureMessage(database.GetPath(), "The receivers could not be written to the project database " +
                                                               database.GetPath() + ":\n" +
                                                               Utils::JoinLines(database.Errors)),
                App::MB_OK);
            result.outcome = StartOutcome::DatabaseNotWritten;
            return result;
        }
        if (!request.import && request.loadInputs && !request.loadInputs(database)) {
            result.outcome = StartOutcome::InputsNotLoaded;
            return result;
        }
    }
    bool hasRanges = request.hasRanges;
    bool hasBearings = request.hasBearings;
    if (request.import) {
        if (!ImportChangedInputs(*request.import)) {
            result.outcome = StartOutcome::InputsNotLoaded;
            return result;
        }
        hasRanges = request.import->State.RangesPresent;
        hasBearings = request.import->State.BearingsPresent;
    }
    if (state.receivers.empty()) {
        App::ShowErrorMessage(NoTranspondersMessage, App::MB_OK);
        result.outcome = StartOutcome::NoTransponders;
        return result;
    }

    state.currentRow = StartRow(request.sender, request.itemIndex, request.rmdBatch, state.receivers);
    state.receivers[static_cast<std::size_t>(state.currentRow)].compute.active = true;
    PrepareSourcesForRun(state.sources, state.mainParms);
    if (!request.outputFolder.empty())
        Utils::EnsureFolderExists(request.outputFolder);

    // The import stores observations as it reads them: the database tells what is there.
    result.hasPicks = AnyReceiverHasPicks(state.receivers);
    if (!result.hasPicks) {
        DBManager database(state.mainParms);
        result.hasPicks = database.HasObservationsOfType('T');
    }
    result.anyConstrained = AnyReceiverConstrained(state.receivers);
    ParameterCheckValues values = ParameterCheckValuesOf(
        request.rmdEnabled ? state.rmdParms : state.mainParms, state.mainParms, request.rmdEnabled);
    values.hasPicks = result.hasPicks;
    values.hasRanges = hasRanges;
    values.hasBearings = hasBearings;
    values.anyConstrained = result.anyConstrained;
    result.failures = CheckRunParameters(values);
    if (!ShowParameterCheckFailures(result.failures)) {
        result.outcome = StartOutcome::ParametersRefused;
        return result;
    }

    ClearParameterSetsUsed(state.parameterSets);
    state.messages.clear();
    return result;
}

std::unique_ptr<TCompute> CreateComputeRun(ComputeRunState& state, ComputeObserver& observer,
                                           StartSender sender, const std::string& debugLogPath)
{
    auto run = std::make_unique<TCompute>(observer, state.mainParms, state.rmdParms, state.sources,
                                          state.receivers, state.currentRow,
                                          sender == StartSender::Step, state.messages, debugLogPath);
    if (sender == StartSender::RmdForward || sender == StartSender::RmdBack)
        run->SetRunControlMode(RunControlNextWindow);
    return run;
}
