#pragma once
// The receiver step of the import: the used SPS receiver files that need reading read
// into the preplot receiver list, which is then sorted, cleared of repeated receivers
// and indexed by line; the point codes found fill the "Components" list.
#include <string>
#include <vector>

#include "import/Importcontext.h"

// Each file is read in its own SPS revision; the window's current revision becomes that
// of the first file. Lines for the "Warnings" window go to warnings. Its result is the
// message flag of the transponder matching that follows. fileFailed, when given, is set
// when a file could not be read or gave no receiver: the run must not go on without it.
bool ReadReceiverFiles(ImportContext& context, bool report, bool force, std::vector<std::string>& warnings,
                       bool* fileFailed = nullptr);

// The "Components" list of receivers: each point code that is not blank, once, in order
// of first appearance (codes compared exactly).
std::vector<std::string> ReceiverPointCodes(const std::vector<receiver_struct>& receivers);

// Removes every receiver whose line name, point and index equal those of the receiver
// before it (the list is sorted); the first of each run stays. The receivers removed are
// appended to removed when given. Answers how many went.
std::size_t RemoveRepeatedReceivers(std::vector<receiver_struct>& receivers,
                                    std::vector<receiver_struct>* removed = nullptr);

// A receiver listed more than once with different positions: one warning line for each
// later record, naming both records' positions, files and lines and saying that the
// first is kept (the list is sorted, records of one receiver in reading order).
void ReportConflictingRepeats(const std::vector<receiver_struct>& receivers,
                              const std::vector<file_attributes_struct>& files, std::vector<std::string>& warnings);
