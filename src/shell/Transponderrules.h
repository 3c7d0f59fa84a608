#pragma once
// The transponder list's index commands and the index report between the window and the
// core. Each command has two halves: what it asks on the window thread before any
// transaction (the prompt, the question, the refusals), and the work it then does on the
// receivers and the project database, which the window runs on the session's worker with
// a connection of its own. Prompts are handed in, so the window shows its dialogs and
// tests answer them.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/Tessordefinitions.h"

class DBManager;

struct PromptAnswer {
    bool ok = false;
    std::string text;
};
using PromptCall = std::function<PromptAnswer()>;

namespace TransponderCommands {

// What an index command does once asked and answered: the receivers and the database
// changed in one transaction (both as they were when it fails).
using IndexWork = std::function<bool(std::vector<receiver_struct>& receivers, DBManager& db)>;

// The asking halves: empty when the command ends there (refused, declined or cancelled,
// after its message).
// "Add Index": one selected row only (several are refused with a message); the prompt
// gives the pivot, the first observation of the new index.
// pivotRefused, when given, is set by the work when the typed pivot was refused.
IndexWork AskAddIndex(const std::vector<std::int32_t>& rows, const PromptCall& askPivot,
                      std::shared_ptr<bool> pivotRefused = nullptr);
// "Delete Index": merges each selected index into the one before it, once OK is pressed.
IndexWork AskDeleteIndexes(const std::vector<std::int32_t>& rows);
// "Set Index": the prompt's answer becomes the index of the selected rows, unless it is
// no index or meets another receiver's.
IndexWork AskSetIndex(const std::vector<receiver_struct>& receivers, const std::vector<std::int32_t>& rows,
                      const PromptCall& askIndex);
// "Delete Transponder": removes the selected rows and their stored receivers, once Yes is pressed.
IndexWork AskDeleteTransponders(const std::vector<std::int32_t>& rows);

// The work with a manager of the main set's database, on the calling thread; the
// manager's errors into errors when given.
bool RunIndexWork(std::vector<receiver_struct>& receivers, const tessor_parms_struct& parms, const IndexWork& work,
                  std::vector<std::string>* errors = nullptr);

// The index report of the selected rows, the observations read from the project database.
// When a read fails: none, and the database's errors in errors.
std::optional<std::vector<std::string>> IndexReportLines(const std::vector<std::int32_t>& rows,
                                                         std::vector<receiver_struct>& receivers,
                                                         const tessor_parms_struct& parms,
                                                         std::vector<std::string>& errors);

// Reads the receiver's observations from the project database (sorted by time), each
// pointing at its shot in the current source list.
bool ReadObservations(receiver_struct& receiver, const tessor_parms_struct& parms,
                      const std::vector<source_struct>& sources);

}  // namespace TransponderCommands
