#pragma once
// The import steps a start runs before an adjustment, for tests that take files through
// the Start path without a window: the change detection, the source and receiver steps,
// the data files read and written, and the transponders matched to the preplot.
#include <string>
#include <vector>

#include "compute/Transpondermatch.h"
#include "database/Dbmanager.h"
#include "import/Fbfiles.h"
#include "import/Importcontext.h"
#include "import/Inputfiles.h"
#include "import/Readfbfiles.h"
#include "import/Receiverimport.h"
#include "import/Sourceimport.h"
#include "model/Recordsearch.h"

namespace TestSupport {

inline bool ImportChangedInputs(ImportContext& import, DBManager& db, int sourceMatching,
                                int transponderMatching, std::vector<std::string>& warnings)
{
    ImportState& lists = import.State;
    InputFilesChanged(import);
    if (!SyncInputFiles(import) || !ReadSourceFiles(import, false, false, warnings))
        return false;
    const bool report = ReadReceiverFiles(import, false, false, warnings);
    std::vector<file_attributes_struct> dataFiles;
    for (const file_attributes_struct& f : lists.UsedFileList)
        if (f.type == DataFileType)
            dataFiles.push_back(f);
    fb_read_context_struct reading(import.Parms, dataFiles, lists.Sources, lists.Preplot,
                                   lists.Transponders);
    reading.parms.source_matching = sourceMatching;
    reading.parms.transponder_matching = transponderMatching;
    if (!ReadFbFiles(reading))
        return false;
    warnings.insert(warnings.end(), reading.parms.messages.begin(), reading.parms.messages.end());
    BuildLineIndex(lists.Transponders, lists.TransponderLines);
    MatchTranspondersToPreplot(lists.Preplot, lists.Transponders, lists.PreplotLines,
                               lists.TransponderLines, report);
    return db.WriteReceivers(lists.Transponders, true, false);
}

}  // namespace TestSupport
