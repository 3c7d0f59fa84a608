#pragma once
// A read of the inputs while the data page lists no file would take from the project
// database the observations of every data file read before, and with them every
// transponder, its result and the observations the person rejected: a folder typed wrong
// empties the page as surely as a person who means it. That removal is made only when the
// person confirms it; with no one to ask (a run without windows) the read is refused. A
// read that is refused reads, stores and removes nothing.
#include <cstdint>
#include <string>

#include "import/Importcontext.h"

// What a read without data files would remove from the project database.
struct data_file_removal_struct {
    std::int64_t dataFiles = 0;     // data files the database holds as read (or being read)
    std::int64_t transponders = 0;  // receivers, each with its observations
    std::int64_t results = 0;       // receivers adjusted (solved or failed)
    std::int64_t rejections = 0;    // observations the person rejected
    std::int64_t observations = 0;  // observations of every kind
    // Whether anything of the project would go.
    bool Any() const { return dataFiles > 0 || transponders > 0; }
};

// Counts what the database at the set's path holds of the data files. True with nothing
// counted when there is no database yet; false with the reason when it cannot be read.
bool CountDataFileRemoval(const tessor_parms_struct& parms, data_file_removal_struct& removal, std::string& error);

// The question asked before the removal, naming what goes.
std::string RemoveEveryDataFileQuestion(const data_file_removal_struct& removal);

enum class DataFilesCheck {
    Listed,            // the data page lists files: the read goes on
    NothingToRemove,   // none listed, and the database holds nothing of data files
    RemovalConfirmed,  // none listed, and the person confirmed the removal
    Refused,           // the read must not go on; the person has been told why
};

// Before a read compares the input files with the database (and removes what files no
// longer listed gave). With Refused the caller reads nothing.
// `asked`, when given, takes what the question named.
DataFilesCheck CheckDataFilesBeforeRead(const ImportContext& context, data_file_removal_struct* asked = nullptr);
// After the read that followed a confirmed removal: tells what went, by what the database
// held when asked and holds now, and what it still holds when something stayed.
void TellDataFileRemoval(const ImportContext& context, DataFilesCheck check, const data_file_removal_struct& asked);
// The text of it.
std::string DataFileRemovalText(const data_file_removal_struct& asked, const data_file_removal_struct& now);
// Whether a read may go on after the check.
inline bool MayRead(DataFilesCheck check) { return check != DataFilesCheck::Refused; }
// The read's report flag: a person who confirmed reading without data files is not told
// again that none is selected.
inline bool ReportNoDataFiles(DataFilesCheck check) { return check != DataFilesCheck::RemovalConfirmed; }
