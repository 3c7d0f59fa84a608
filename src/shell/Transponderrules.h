#pragma once
// The transponder list's index commands and the index report between the window and the
// core: each opens a database manager of the main parameter set for its own duration and
// leaves the asking and refusing to the core's index operations. Prompts are handed in,
// so the window shows its dialogs and tests answer them.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "model/Tessordefinitions.h"

struct PromptAnswer {
    bool ok = false;
    std::string text;
};
using PromptCall = std::function<PromptAnswer()>;

namespace TransponderCommands {

// "Add Index": one selected row only (several are refused with a message); the prompt
// gives the pivot, the first observation of the new index. True when split.
bool AddIndex(std::vector<receiver_struct>& receivers, const std::vector<std::int32_t>& rows,
              const tessor_parms_struct& parms, const PromptCall& askPivot);
// Splits the receiver at the row into a new index from the pivot observation.
bool SplitIndex(std::vector<receiver_struct>& receivers, std::int32_t row, std::int32_t pivot,
                const tessor_parms_struct& parms);
// "Delete Index": merges each selected index into the one before it, after asking.
bool DeleteIndexes(std::vector<receiver_struct>& receivers, const std::vector<std::int32_t>& rows,
                   const tessor_parms_struct& parms);
// "Set Index": the prompt's answer becomes the index of the selected rows.
bool SetIndex(std::vector<receiver_struct>& receivers, const std::vector<std::int32_t>& rows,
              const tessor_parms_struct& parms, const PromptCall& askIndex);
// "Delete Transponder": after asking, removes the selected rows and their stored receivers.
bool DeleteTransponders(std::vector<receiver_struct>& receivers, const std::vector<std::int32_t>& rows,
                        const tessor_parms_struct& parms);

// The index report of the selected rows, the observations read from the project database.
std::vector<std::string> IndexReportLines(const std::vector<std::int32_t>& rows,
                                          std::vector<receiver_struct>& receivers,
                                          const tessor_parms_struct& parms);

// Reads the receiver's observations from the project database (sorted by time), each
// pointing at its shot in the current source list.
bool ReadObservations(receiver_struct& receiver, const tessor_parms_struct& parms,
                      const std::vector<source_struct>& sources);

}  // namespace TransponderCommands
