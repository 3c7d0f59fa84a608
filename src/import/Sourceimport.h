#pragma once
// The source step of the import: the used source files that need reading (SPS, each file
// in its own revision, or P1/90 in the order of their first record's time) read into the
// source list, the duplicate check in the source-matching mode, and the list written to
// the project database.
#include <cstdint>
#include <string>
#include <vector>

#include "import/Importcontext.h"
#include "model/Recordsearch.h"

// Reads the source files and writes the source list when the pass succeeded. The import
// driver calls it with report false. False as well when the list could not be stored: then
// the database's path and errors are in the warnings, *stored (when given) is false, and
// the files read are recorded as changed so the next import reads them again.
// Each file is judged on its own: one that fails (cut in a record, a unit that cannot be
// used, or giving no source) keeps the sources it gave before, is named in the warnings,
// and its id goes to *failed (when given), so that it is not recorded as read. A pass in
// which no file could be put in place, that was stopped, or that met a file it could not
// open answers false and changes nothing.
bool ReadSourceFiles(ImportContext& context, bool report, bool force, std::vector<std::string>& warnings,
                     bool* stored = nullptr, std::vector<std::int32_t>* failed = nullptr);
bool ReadSpsSourceFiles(ImportContext& context, bool report, bool force, std::vector<std::string>& warnings,
                        std::vector<std::int32_t>* failed = nullptr);
bool ReadP190SourceFiles(ImportContext& context, bool report, bool force, std::vector<std::string>& warnings,
                         std::vector<std::int32_t>* failed = nullptr);

// Sorts the source list in the source-matching order the observation readers search in
// and reports sources that would match the same observations. Nothing is removed.
void CheckDuplicateSources(ImportContext& context, std::vector<std::string>& warnings);

// a before b by day, time, line, point, then index (SourceTimeLess, by day and time, is
// shared with the searches).
inline bool SourceTimePointLess(const source_struct& a, const source_struct& b)
{
    return SourceTimeAndPointLess(a, b);
}
