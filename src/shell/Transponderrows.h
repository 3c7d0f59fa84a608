#pragma once
// What the transponder list and the results panel show and what the list's popup
// commands do, without their controls: one receiver's row texts, the rows each selection
// command selects, the flag commands, and the texts of the results panel.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "model/Tessordefinitions.h"

// --- Rows ------------------------------------------------------------------------------

inline constexpr int TransponderColumnCount = 5;
// Column captions: "Transponders", "Constrain", "Failures", "RMD", "TLA".
const char* TransponderColumnCaption(int column);

// One row of the list, built from one receiver.
struct TransponderRow {
    std::string caption;       // "Line <line> ID <point> Index <index>"
    bool constrained = false;  // the "Constrain" column's image
    std::string failures;      // the failure reasons of a failed receiver
    std::string rmd;           // movement count (empty for 0), a blank, the RMD status text
    std::string tla;           // time-lapse count, empty for 0
    bool solve = false;        // the check box
    bool solved = false;       // the solved image

    bool operator==(const TransponderRow&) const = default;
};
TransponderRow TransponderRowOf(const receiver_struct& receiver);
std::vector<TransponderRow> TransponderRowsOf(const std::vector<receiver_struct>& receivers);

// --- Selection commands: the rows to select, in order ---------------------------------

std::vector<std::int32_t> AllRows(const std::vector<receiver_struct>& receivers);
std::vector<std::int32_t> SolvedRows(const std::vector<receiver_struct>& receivers);
// Failed and never computed alike.
std::vector<std::int32_t> FailureRows(const std::vector<receiver_struct>& receivers);
// The rows of an index typed as a whole number; nothing when the text is none.
std::optional<std::vector<std::int32_t>> RowsOfIndexText(const std::vector<receiver_struct>& receivers,
                                                          std::string_view text);
std::vector<std::int32_t> RmdIncompleteRows(const std::vector<receiver_struct>& receivers);
std::vector<std::int32_t> RmdFoundRows(const std::vector<receiver_struct>& receivers);
std::vector<std::int32_t> TlaNotDoneRows(const std::vector<receiver_struct>& receivers);
std::vector<std::int32_t> TlaFoundRows(const std::vector<receiver_struct>& receivers);
std::vector<std::int32_t> InvertedRows(std::int32_t rowCount, const std::vector<std::int32_t>& selected);

// --- Flag commands on the selected rows -----------------------------------------------

void SetSolveOfRows(std::vector<receiver_struct>& receivers, const std::vector<std::int32_t>& rows, bool solve);
void SetAllReceiversToSolve(std::vector<receiver_struct>& receivers);
// A solve flag ticked while work runs on copies of the lists; set again, on the same
// receiver, on the lists the work gives back. The last tick of a receiver counts.
struct SolveFlagEdit {
    double linenum = 0.0;
    double num = 0.0;
    std::int32_t sps_index = 0;
    bool solve = false;
};
void NoteSolveFlagEdit(std::vector<SolveFlagEdit>& edits, const receiver_struct& receiver);
// The same with the flag the tick gave, which the receiver does not hold yet.
void NoteSolveFlagEdit(std::vector<SolveFlagEdit>& edits, const receiver_struct& receiver, bool solve);
// A receiver the lists no longer hold is passed over.
void ApplySolveFlagEdits(std::vector<receiver_struct>& receivers, const std::vector<SolveFlagEdit>& edits);
// Not yet solved rows become solved and pass; solved ones keep their pass flag.
void MarkRowsSolved(std::vector<receiver_struct>& receivers, const std::vector<std::int32_t>& rows);
void MarkRowsFailed(std::vector<receiver_struct>& receivers, const std::vector<std::int32_t>& rows);
// The receivers must be written again (their saved flag is cleared).
void SetConstrainedOfRows(std::vector<receiver_struct>& receivers, const std::vector<std::int32_t>& rows,
                          bool constrained);

// --- Results panel ---------------------------------------------------------------------

// The texts of the result labels and the "Used" labels, by the labels' names, and the
// coefficient lines.
struct ResultsPanelTexts {
    std::vector<std::pair<std::string, std::string>> labels;
    std::vector<std::string> coefficients;

    // The text of one label; empty for a name that is not there.
    std::string Text(std::string_view name) const;
};

// Numeric pictures: "0.0" style with the given decimals, and the coefficient picture
// "0.000 000".
std::string PictureText(double value, int decimals);
std::string CoefficientText(double value);

// The results of one receiver. Depth shows when the receiver computed it; scale and C-O
// when the main set solves them. The "Used" labels come from the parameter sets that
// computed the receiver (the last of each list when its position lies beyond, the first
// while RMD is on) and are empty when a list is empty.
ResultsPanelTexts FormatResultsPanel(const receiver_struct& receiver, const tessor_parms_struct& mainParms,
                                     const std::vector<comparmset_struct>& compSets,
                                     const std::vector<rejparmset_struct>& rejSets,
                                     const std::vector<source_struct>& sources);
// Every label of the panel, empty, and no coefficients.
ResultsPanelTexts EmptyResultsPanel();
// What the panel shows for a receiver: its results once it was computed, else its line,
// station and index alone, so the panel never keeps another receiver's results.
ResultsPanelTexts ResultsPanelOf(const receiver_struct& receiver, const tessor_parms_struct& mainParms,
                                 const std::vector<comparmset_struct>& compSets,
                                 const std::vector<rejparmset_struct>& rejSets,
                                 const std::vector<source_struct>& sources);
