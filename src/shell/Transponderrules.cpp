/*
 * Splits each index command into an asking step and a deferred work step. Each Ask function runs
 * its checks and prompts where it is called, then returns either an empty IndexWork, when the
 * command ends there, or a lambda that holds its own copies of the rows and the answer.
 * RunIndexWork opens a DBManager for the given parameters, runs that lambda on the receivers and
 * collects the manager's errors. The report and observation reads each open a manager of their
 * own.
 */
#include "shell/Transponderrules.h"

#include "compute/Indexmanager.h"
#include "database/Dbmanager.h"
#include "framework/app/Messageservice.h"
#include "output/Outputreport.h"

namespace TransponderCommands {

IndexWork AskAddIndex(const std::vector<std::int32_t>& rows, const PromptCall& askPivot,
                      std::shared_ptr<bool> pivotRefused)
{
    // No row, or more than one, ends the command before the prompt is shown.
    if (rows.empty() || !IsSingleSelection(rows))
        return {};
    // With no prompt given, the default answer has ok false, so the command counts as cancelled.
    const PromptAnswer answer = askPivot ? askPivot() : PromptAnswer{};
    if (!answer.ok)
        return {};
    const std::int32_t row = rows.front();
    // The shared pointer lets the caller read the refusal flag after the work has run elsewhere;
    // when none was given, get() passes null.
    return [row, text = answer.text, pivotRefused](std::vector<receiver_struct>& receivers, DBManager& db) {
        return AddReceiverIndex(receivers, row, text, db, pivotRefused.get());
    };
}

IndexWork AskDeleteIndexes(const std::vector<std::int32_t>& rows)
{
    if (!ConfirmIndexMerge())
        return {};
    // The rows are copied into the work, so later changes to the window's selection do not reach
    // it.
    return [rows](std::vector<receiver_struct>& receivers, DBManager& db) {
        return MergeReceiverIndexes(receivers, rows, db);
    };
}

IndexWork AskSetIndex(const std::vector<receiver_struct>& receivers, const std::vector<std::int32_t>& rows,
                      const PromptCall& askIndex)
{
    const PromptAnswer answer = askIndex ? askIndex() : PromptAnswer{};
    std::int32_t index = -1;
    if (!ParseReceiverIndexText(answer.ok, answer.text, index)) {
        App::ShowInformationMessage("Invalid index number: " + answer.text);
        return {};
    }
    if (!CanSetReceiverIndex(receivers, rows, index))
        return {};
    // The checks above looked at the list passed in here, but the work acts on whatever list it is
    // handed when it runs.
    return [rows, index](std::vector<receiver_struct>& work, DBManager& db) {
        return SetReceiverIndex(work, rows, index, db);
    };
}

IndexWork AskDeleteTransponders(const std::vector<std::int32_t>& rows)
{
    if (!ConfirmTransponderDeletion())
        return {};
    return [rows](std::vector<receiver_struct>& receivers, DBManager& db) {
        return DeleteTransponderRows(receivers, rows, db);
    };
}

bool RunIndexWork(std::vector<receiver_struct>& receivers, const tessor_parms_struct& parms, const IndexWork& work,
                  std::vector<std::string>* errors)
{
    // An empty work, from a command that ended while asking, opens no database and reports
    // failure.
    if (!work)
        return false;
    DBManager db(parms);
    const bool ok = work(receivers, db);
    // Errors are appended, so earlier entries in the list stay.
    if (errors)
        errors->insert(errors->end(), db.Errors.begin(), db.Errors.end());
    return ok;
}

std::optional<std::vector<std::string>> IndexReportLines(const std::vector<std::int32_t>& rows,
                                                         std::vector<receiver_struct>& receivers,
                                                         const tessor_parms_struct& parms,
                                                         std::vector<std::string>& errors)
{
    DBManager db(parms);
    bool complete = false;
    std::vector<std::string> lines = ComposeIndexReport(
        rows, receivers, [&db](receiver_struct& receiver) { return ReadReceiverObservations(receiver, db); },
        &complete);
    // The manager's errors are handed back only when the report is incomplete; on success they are
    // dropped.
    if (complete)
        return lines;
    errors.insert(errors.end(), db.Errors.begin(), db.Errors.end());
    return std::nullopt;
}

bool ReadObservations(receiver_struct& receiver, const tessor_parms_struct& parms,
                      const std::vector<source_struct>& sources)
{
    DBManager db(parms);
    // Stored shot positions may predate the last source import; the texts find them again.
    db.SetSourceList(&sources);
    return ReadReceiverObservations(receiver, db);
}

}  // namespace TransponderCommands
