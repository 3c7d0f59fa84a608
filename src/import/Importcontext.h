#pragma once
// What the import of input files works on: the main window's lists, the values its file
// pages hold, and the one interface through which the import asks the window for
// anything that needs the screen. The window owns all of it and hands it in; tests
// build it themselves with a fake window.
#include <cstdint>
#include <string>
#include <vector>

#include "import/Fbfiles.h"
#include "import/Importhost.h"
#include "import/Readprogress.h"
#include "model/Settings.h"
#include "model/Tessordefinitions.h"

// The main window's lists that the import fills and the rest of the program reads.
struct ImportState {
    std::vector<source_struct> Sources;         // sorted in the source-matching order
    std::vector<receiver_struct> Preplot;       // from the SPS receiver files
    // Repeats of preplot receivers that other files gave as well: when the file of the
    // copy kept is read again, the copy of another file takes its place.
    std::vector<receiver_struct> PreplotRepeats;
    // Whether Preplot holds what the receiver files gave; a project opened from its database
    // starts with a copy of the stored transponders, which the next import replaces.
    bool PreplotFromFiles = false;
    std::vector<receiver_struct> Transponders;  // the receivers that have observations
    std::vector<line_struct> PreplotLines;
    std::vector<line_struct> TransponderLines;
    std::vector<file_attributes_struct> UsedFileList;  // the files of the three pages
    std::vector<file_attributes_struct> DbFileList;    // the files the database holds
    std::vector<std::string> InputComponents;          // the "Components" list: point codes
    // The SPS revision of the first receiver file read (also set by the SPS output).
    std::int32_t CurrentSpsRevision = -1;
    // Which observation kinds the last observation pass read; the run's start checks use them.
    bool PicksPresent = false;
    bool RangesPresent = false;
    bool BearingsPresent = false;
    // What the last import found wrong with its input files beyond a record's warning: a
    // file that gave no record at all, a data file's records that did not convert.
    std::vector<std::string> FileErrors;
    // Why the last comparison of the input files could not read the stored file list
    // (empty when it could): the database's reasons, which the synchronisation reports.
    std::vector<std::string> ComparisonErrors;
    // Whether the database held results newer than the SPS files when the project was read
    // from it; the window shows it on opening.
    bool SpsOutputOutdated = false;
};

// One file of the data page's "Files Used" list.
struct used_data_file_struct {
    std::string name;
    std::int32_t format = 0;  // the "Format" column, counted from 1; 0 when empty
};

// The values of the file pages' controls, read by the window before each import.
struct import_pages_struct {
    std::string SFolder;
    std::vector<std::string> SDstList;
    bool SFormatSPS = true;  // SPS source files, else P1/90
    bool SLineParse = false;
    std::int32_t SLineCol = 0;  // 0 when the field is not a number
    std::int32_t SLineLen = 0;

    std::string RFolder;
    std::vector<std::string> RDstList;
    bool RLineParse = false;
    std::int32_t RLineCol = 0;
    std::int32_t RLineLen = 0;

    std::string XFolder;
    std::vector<used_data_file_struct> XDstList;

    bool SourceMatchingTime = true;
    bool SourceMatchingID = false;
    std::int32_t TransponderMatchingOption = 0;  // 0 "Offset", 1 "ID Number"
};

// The file pages as the main window fills them from the project file's parameters.
import_pages_struct PagesOf(const tessor_parms_struct& parms);

// 0 when only "Time" is checked, 1 when only "ID" is, 2 when both are.
int SourceMatchingMode(const import_pages_struct& pages);

// The remembered SPS revision per file, kept in the application settings file under the
// file's canonical absolute path (RememberedRevisionName).
using SpsRevisionMap = App::FormatList;

// Everything one import call works on.
struct ImportContext {
    ImportContext(tessor_parms_struct& parameters, ImportState& lists, ImportHost& window)
        : Parms(parameters), State(lists), Host(window)
    {
    }

    tessor_parms_struct& Parms;  // the main parameter set
    ImportState& State;
    ImportHost& Host;
    import_pages_struct Pages;
    App::Settings* Settings = nullptr;  // the remembered revisions; none remembered without it
    double ProjectVersion = 0.0;  // version of the opened project file
    std::string ProjectPath;      // the project file's full path
    // Observations read before they are stored, one commit each.
    std::size_t ObservationBatch = DefaultObservationBatch;
    // No person at the screen (a run without windows): a step that needs one to confirm it
    // is refused instead of asked.
    bool Unattended = false;
    // The map counts what unloaded receivers stored, which takes a read of every stored
    // row; a run without windows draws no map.
    bool CountsForMap = true;

    // A reader's progress: the window's answer, and stop once it is closing.
    ReadProgress Progress() const;
    SpsRevisionMap LoadRevisions() const;
    void SaveRevisions(const SpsRevisionMap& revisions) const;
    // The folder the project's relative folders belong to; empty with no project open.
    std::string WorkingFolder() const;
};

// File status values.
inline constexpr std::int32_t FileStatusNotCompared = 0;
inline constexpr std::int32_t FileStatusChanged = 1;
inline constexpr std::int32_t FileStatusNew = 2;
inline constexpr std::int32_t FileStatusUnchanged = 4;

// File types.
inline constexpr std::int32_t SourceFileType = 0;
inline constexpr std::int32_t ReceiverFileType = 1;
inline constexpr std::int32_t DataFileType = 2;

// A file of the given type qualifies for reading when it is changed or new, or always
// when reading is forced.
bool IsQualifyingFile(const file_attributes_struct& file, std::int32_t type, bool force);
std::vector<file_attributes_struct*> QualifyingFiles(std::vector<file_attributes_struct>& files,
                                                    std::int32_t type, bool force);

// The name a revision chosen for an SPS file is remembered under: the file's canonical
// absolute path, a relative one taken from the project's working folder (from the current
// folder with none). Two surveys' files of the same relative name are two files.
std::string RememberedRevisionName(const std::string& path, const std::string& workingFolder);
// The revision remembered for the file of that name: an entry under its name, or under
// another absolute path to the same file. An entry under a relative path (as earlier
// versions wrote them) does not say which survey's file it meant and is never taken.
bool FindRememberedRevision(const SpsRevisionMap& remembered, const std::string& name, std::int32_t& revision);

// The revision of an SPS file: detected from the file, else remembered for it, else asked
// of the person, naming the file by its full path (and then remembered for it). Stored in
// the file's file_format.
std::int32_t SettleSpsRevision(file_attributes_struct& file, SpsRevisionMap& remembered, ImportHost& host,
                               const std::string& workingFolder);
