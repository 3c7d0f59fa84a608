#pragma once
// The main window's lists loaded from and saved to the project database, and the old
// fixed-record files of projects from before the database.
#include <string>

#include "import/Importcontext.h"

// The old files in the database folder: "<project>_trans.db" and "<project>_obs.db", else
// "trans.db" and "obs.db"; empty when neither exists.
std::string LegacyTransponderPath(const tessor_parms_struct& parms);
std::string LegacyObservationPath(const tessor_parms_struct& parms);
// True when "<project>_trans.db" exists (the plain "trans.db" alone does not count).
bool LegacyDatabaseExists(const tessor_parms_struct& parms);

// Fills the transponder and source lists from the old files when they exist, else from the
// database; the preplot list becomes a copy of the transponders. Observations are left in
// the database until a receiver is shown or adjusted. False when anything could not be
// read; the lists then hold what was read, and problem (when given) says which database
// and why, for the caller to choose between the input files and what was read.
bool ReadDatabase(ImportContext& context, std::string* problem = nullptr);
bool ReadLegacyDatabase(ImportContext& context);
bool ReadLegacyTransponders(ImportContext& context);
bool ReadLegacyObservations(ImportContext& context);

// Writes the lists to the project database: the file rows first (receivers, observations
// and sources take their ids), then every receiver, with its observations when they are
// loaded (the stored ones stay otherwise), then the sources. With previous set (saving under
// a new name) the database first becomes a copy of previous's, every row with its id, so
// that it holds what the lists do not (observations and movement-detection rows not loaded)
// and the lists' ids stay right. Stored receivers missing from the list are deleted, except
// that an empty list deletes nothing while a data file is in use. All or nothing: a failed
// write leaves the database and the lists as they were. Answers whether everything was
// written. A failure is reported by itself, or, with plainReason given, said there in a
// surveyor's words ("the disk has no room for a copy of its database") for the caller to
// tell; the details go to the "Write Database" window either way.
bool WriteDatabase(ImportContext& context, const tessor_parms_struct* previous = nullptr,
                   std::string* plainReason = nullptr);

// The database a project file names: the database folder as the main window takes it from
// the file (a missing file gives the defaults), and the project's name with ".db"; a
// relative folder taken from the project's working folder. Empty while the file names no
// database folder.
std::string ProjectFileDatabasePath(const std::string& projectFile);
