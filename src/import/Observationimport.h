#pragma once
// The observation step of the import: the used data files that need reading read into the
// transponder list, one record per transponder whatever files it appears in, observations
// prepared for the adjustment, and what changed written to the project database.
#include <string>
#include <vector>

#include "import/Importcontext.h"

// Sorts the sources in the order the readers search them in for that mode; observations
// already in the transponder list follow their shots.
void SortSourcesForMatching(std::vector<source_struct>& sources, std::vector<receiver_struct>& transponders,
                            int mode);

// Reads the qualifying data files (changed or new, or all when forced). Observations that
// a re-read file gave before are replaced, those of other files kept. A file's observations
// are stored while it is read, one batch per commit (the context's ObservationBatch), with
// the receivers that got them. A file not read whole stores nothing and keeps what it gave
// before. Each file read gets its size and time stored so it is not read again, a file that
// failed is stored as changed so it is. False when no data file is in use, a file failed or
// the database did not take what was read; the reasons go to warnings.
bool ReadDataFiles(ImportContext& context, bool report, bool force, std::vector<std::string>& warnings);
