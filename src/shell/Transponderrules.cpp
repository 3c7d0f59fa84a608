#include "shell/Transponderrules.h"

#include "compute/Indexmanager.h"
#include "framework/app/Messageservice.h"
#include "database/Dbmanager.h"
#include "output/Outputreport.h"

namespace TransponderCommands {

bool AddIndex(std::vector<receiver_struct>& receivers, const std::vector<std::int32_t>& rows,
              const tessor_parms_struct& parms, const PromptCall& askPivot)
{
    if (rows.empty() || !IsSingleSelection(rows))
        return false;
    const PromptAnswer answer = askPivot ? askPivot() : PromptAnswer{};
    if (!answer.ok)
        return false;
    DBManager db(parms);
    return AddIndexToSelection(receivers, rows, answer.ok, answer.text, db);
}

bool SplitIndex(std::vector<receiver_struct>& receivers, std::int32_t row, std::int32_t pivot,
                const tessor_parms_struct& parms)
{
    DBManager db(parms);
    return SplitReceiverIndex(receivers, row, pivot, db);
}

bool DeleteIndexes(std::vector<receiver_struct>& receivers, const std::vector<std::int32_t>& rows,
                   const tessor_parms_struct& parms)
{
    DBManager db(parms);
    return MergeSelectionWithParents(receivers, rows, db);
}

bool SetIndex(std::vector<receiver_struct>& receivers, const std::vector<std::int32_t>& rows,
              const tessor_parms_struct& parms, const PromptCall& askIndex)
{
    const PromptAnswer answer = askIndex ? askIndex() : PromptAnswer{};
    DBManager db(parms);
    return SetReceiverIndexFromText(receivers, rows, answer.ok, answer.text, db);
}

bool DeleteTransponders(std::vector<receiver_struct>& receivers, const std::vector<std::int32_t>& rows,
                        const tessor_parms_struct& parms)
{
    DBManager db(parms);
    if (DeleteSelectedTransponders(receivers, rows, db))
        return true;
    // A declined question has said all; a failed write leaves its reasons in the manager.
    if (db.HasErrors()) {
        std::string text = "Transponders not deleted:\n";
        for (const std::string& error : db.Errors)
            text += "\n" + error;
        App::ShowErrorMessage(text);
    }
    return false;
}

std::vector<std::string> IndexReportLines(const std::vector<std::int32_t>& rows,
                                          std::vector<receiver_struct>& receivers,
                                          const tessor_parms_struct& parms)
{
    DBManager db(parms);
    return ComposeIndexReport(rows, receivers,
                              [&db](receiver_struct& receiver) { return ReadReceiverObservations(receiver, db); });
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
