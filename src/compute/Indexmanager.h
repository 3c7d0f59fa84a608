#pragma once
// Index management of receivers: a receiver laid twice at one line and point is told
// apart by its SPS index. These operations split a receiver's observations into a new
// index, merge an index back into its parent, set indexes and delete receivers, on the
// main window's receiver vector (sorted by line, point and index) and on the project
// database. Each one that touches the database is one transaction: when a read or a
// write fails, the database and the vector stay as they were and the manager's error
// list says why.
#include <cstdint>
#include <string>
#include <vector>

#include "compute/Workprogress.h"
#include "database/Dbmanager.h"
#include "model/Tessordefinitions.h"

// "R<line>-<point>-<index>" of the receiver's key, its own label (which may be a name
// given by the data files) left alone.
std::string KeyLabel(double linenum, double num, std::int32_t spsIndex);

// Replaces the receiver's observations by those the database holds for it (sorted by
// time, idx = position). A receiver without any reads as empty, not as a failure.
bool ReadReceiverObservations(receiver_struct& receiver, DBManager& db);

bool IsValidObservationPosition(std::int32_t position, const std::vector<FB_struct>& observations);

// Removes the observations from the higher position down to the lower one, both
// included, when both lie inside the vector; otherwise nothing.
void EraseObservationRange(std::int32_t first, std::int32_t last, std::vector<FB_struct>& observations);

// Splits the receiver at `row` into a new index whose first observation is `pivot`, a
// position in the receiver's observations as the database delivers them (by time). The
// new index is inserted directly after the receiver; every receiver at that line and
// point is numbered afresh from 1 in vector order, set to solve and not computed. A pivot
// below 0 or above the observation count is refused with a message (0 and the count are
// allowed: one of the two indexes then holds every observation). The refusal is shown once
// the transaction has rolled back.
bool SplitReceiverIndex(std::vector<receiver_struct>& receivers, std::int32_t row, std::int32_t pivot,
                        DBManager& db);

// "Add Index": the split of the receiver at `row` at the typed first observation of the
// new index. Only a whole number that leaves each index at least one observation (1 to
// the count less 1) is taken; other text is refused with a message naming the field and
// the text, and nothing changes. A point that already has every index an SPS record can
// hold (35) takes no more, here or in any split. pivotRefused, when given, is set when it
// was the typed text that was refused, so that the prompt can be shown again with it.
bool AddReceiverIndex(std::vector<receiver_struct>& receivers, std::int32_t row, const std::string& pivotText,
                      DBManager& db, bool* pivotRefused = nullptr);

// Several splits (receiver position, pivot) in one transaction. They are applied in
// descending order of receiver, then pivot, so that each position and pivot refers to
// the receivers and observations as they were when the splits were chosen; repeated
// pairs are applied once. progress hears of each split; a stop asked for undoes them all.
bool SplitReceiverIndexes(std::vector<receiver_struct>& receivers, std::vector<int_pair_struct> splits,
                          DBManager& db, const WorkProgress& progress = {});

// The pivot typed into the prompt: -1 for an empty text, else the number (0 when it is
// none).
std::int32_t PivotFromText(const std::string& text);

// Merges each selected row (from the last down) whose index is not 1 into the receiver
// in the row before, when that one has the same line and point: the child's observations
// are appended after the parent's, the child's database row and vector entry go. Rows
// whose previous receiver stands at another point are refused with one message.
bool MergeReceiverIndexes(std::vector<receiver_struct>& receivers, const std::vector<std::int32_t>& rows,
                          DBManager& db);

// The index typed into the "Receiver Index" prompt: true with the number when OK was
// pressed and the text is a whole number from 0 to 35.
bool ParseReceiverIndexText(bool accepted, const std::string& text, std::int32_t& index);

// Gives each selected row's receiver the index and writes it (with its observations and
// movement-detection rows) under the new key. Refused with a message when the index is
// outside 0 to 35 or another receiver at that line and point already has it. The vector
// is sorted again afterwards.
bool SetReceiverIndex(std::vector<receiver_struct>& receivers, const std::vector<std::int32_t>& rows,
                      std::int32_t index, DBManager& db);
// Its refusals alone, without the database, asked before the work starts: false after
// the message.
bool CanSetReceiverIndex(const std::vector<receiver_struct>& receivers, const std::vector<std::int32_t>& rows,
                         std::int32_t index);
// The same from the prompt's answer; "Invalid index number: " and the text when it is no
// index.
bool SetReceiverIndexFromText(std::vector<receiver_struct>& receivers, const std::vector<std::int32_t>& rows,
                              bool accepted, const std::string& text, DBManager& db);

// Removes the receiver from the vector only; the database keeps it until the receiver
// list is next written as a whole.
void DeleteReceiverAt(std::vector<receiver_struct>& receivers, std::int32_t row);
// Removes the selected rows, from the last to the first.
void DeleteReceivers(std::vector<receiver_struct>& receivers, std::vector<std::int32_t> rows);

// The popup commands of the transponder list over the selected rows.
// "Add Index" prompts only for one selected row: several are refused with a message.
bool IsSingleSelection(const std::vector<std::int32_t>& rows);
// The prompt's answer is the typed pivot of AddReceiverIndex for the one selected row.
bool AddIndexToSelection(std::vector<receiver_struct>& receivers, const std::vector<std::int32_t>& rows,
                         bool accepted, const std::string& text, DBManager& db);
// "Delete Index": asks "Merge selected transponders with parent?" (OK, Cancel), then merges.
bool MergeSelectionWithParents(std::vector<receiver_struct>& receivers, const std::vector<std::int32_t>& rows,
                               DBManager& db);
// "Delete Transponder": asks for confirmation (Yes, No), then removes the rows and their
// stored receivers (with their observations) in one transaction.
bool DeleteSelectedTransponders(std::vector<receiver_struct>& receivers, const std::vector<std::int32_t>& rows,
                                DBManager& db);
// The two questions alone, asked before the work starts: true for Yes, for OK.
bool ConfirmTransponderDeletion();
bool ConfirmIndexMerge();
// The deletion alone, once it was confirmed.
bool DeleteTransponderRows(std::vector<receiver_struct>& receivers, const std::vector<std::int32_t>& rows,
                           DBManager& db);
