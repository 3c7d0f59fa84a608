#pragma once
// Input-file change detection: the files in use on the three file pages compared with
// those the project database records, so that only new and changed files are read again
// and what came from files no longer in use is removed. Also the survey's start year.
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "import/Importcontext.h"

namespace App {
class ModuleErrorHandler;
}
class DBManager;
namespace Utils {
class ByteDigest;
}

// A used file as the change detection sees it: size and last modification time on disk,
// the time in nanoseconds since 1970 UTC (and as the whole-second local date-time older
// programs compared), with the time it was looked at as the time of its read.
file_attributes_struct UsedFileAttributes(const std::string& folder, const std::string& name, std::int32_t type);
std::int64_t NowUtcNanoseconds();
// A stored row whose file's time falls in the second it was read in, or later: a write
// made in that second after the read can leave size and time as they were, so the file
// counts as changed until a read in a later second.
bool IsRacilyRead(const file_attributes_struct& row);
// Whether the file on disk is as it was when the stored row's read took it: same size,
// same time to the nanosecond, not read racily, read with the same settings. A row an
// older program stored is compared on its size and whole-second local time, and taken
// as read with the present settings.
bool FileUnchangedSinceRead(const file_attributes_struct& disk, const file_attributes_struct& stored);
// Whether a file whose time says it may have changed still holds the bytes its stored row
// was read from: same size, same settings, and the digest of its bytes (read once) equal
// to the stored one. False for a row without a digest, which is then read again.
bool HoldsTheBytesRead(const file_attributes_struct& disk, const file_attributes_struct& stored);
// The digest of the bytes a file (or zip member) holds, read once; 0 when it could not be
// read whole.
std::int64_t FileContentDigest(const std::string& path);
// The digest the file table keeps of a read, fed the bytes as they were read: only of a
// whole read, one that took every byte the file held when opened (size), no more, and
// reached its end without a failure (whole); else 0, and the file is read again.
std::int64_t WholeReadDigest(const Utils::ByteDigest& digest, std::int64_t size, bool whole);
// The settings that decide how a file of the type is read, as text: for source files
// their type (SPS or P1/90) with its line-number columns or record identifiers, for
// receiver files their line-number columns, for data files their format's fields and
// how transponders are matched; source matching for sources and data files. A file read
// with other settings than the page now holds is changed.
std::string ReadSettingsOf(const import_pages_struct& pages, const tessor_parms_struct& parms, std::int32_t type,
                           std::int32_t formatIndex);

// The start-year field changed: a value of 1000 or more is applied, smaller ones (a year
// still being typed) are ignored. True when Start_Year changed.
bool StartYearChange(const std::string& fieldText, tessor_parms_struct& parms);
// Takes the year when it lies between 1930 and the current year, else says which years
// are allowed. True when Start_Year was set (the project is then modified).
bool ApplyStartYear(std::int32_t year, tessor_parms_struct& parms);

// The files of the three pages, sorted by type and path; the database's file table is
// made to hold exactly these files, each of which gets its row's id. A stored row keeps
// the size and time it was last read with; a new row is recorded as never read. False
// when the database could not be opened or written.
bool CollectUsedFiles(ImportContext& context, std::vector<file_attributes_struct>& files);
// Reads the database's file list and the used files; true when they differ (or the
// database cannot be opened or written). Used files the database does not hold get status 2.
// A stored list that cannot be read stops the comparison, its reasons in the state's
// ComparisonErrors, and SyncInputFiles then refuses with them.
bool InputFilesChanged(ImportContext& context);
// Gives every used file its database id and status (4 unchanged, 1 changed, 2 new),
// removes the data of database files no longer used and reads the transponder list
// again. False when the database cannot be opened, read or written; then the database's
// path and errors go to problems.
bool SyncInputFiles(ImportContext& context, std::vector<std::string>* problems = nullptr);
// Removes what came from one input file, in the database and in the lists. A receiver
// that also holds observations of other files stays, now belonging to one of them.
// False (the lists untouched, the reason in the manager's errors) when the database failed.
bool PurgeFileData(ImportContext& context, const file_attributes_struct& file, DBManager& manager);
// Records the files as changed in the project database, so the next import reads them
// again: for files whose data could not be stored, or that must be read again. False
// when the record could not be written; errors then name the files and say why.
// The data files whose import began but was never recorded (still new in the list): their
// receivers are not matched to their preplot yet.
std::set<std::int32_t> UnrecordedDataFiles(const std::vector<file_attributes_struct>& files);
// Whether any stored file row says its file is still to be read: an import that stopped
// before its end (a close, a full disk) or a read that failed.
bool AnyFileNotReadWhole(const std::vector<file_attributes_struct>& rows);

// What a comparison that could not read the stored file list did not do.
inline constexpr const char* UnreadFileListText =
    "The comparison stopped there: no data file was marked to be read again for a source file taken off its "
    "page, nothing of the files taken off the pages was removed, and no file was listed or read. Nothing stored "
    "changed";
// What a comparison of the input files that failed part way left stored: the data of
// purged files removed, newRows rows of new files listed as not read.
std::string ComparisonStoredText(std::size_t purged, std::size_t newRows);

// The database's reasons appended to lines, then what is stored (instead). The line that
// says the database is as it was before speaks of the one operation that failed, not of
// the import, whose earlier steps (the file rows it listed, the rows it committed) stay:
// it is left out.
void AppendDatabaseErrors(std::vector<std::string>& lines, const std::vector<std::string>& errors,
                          const std::string& instead);

bool KeepFilesChanged(const tessor_parms_struct& parms, const std::vector<file_attributes_struct>& files,
                      std::vector<std::string>& errors);
// A row that says its file still needs reading (status changed, or new when it was never read).
void MarkNotRead(file_attributes_struct& row, std::int32_t status);
// Keeps with the file what its read found wrong: the records skipped and the errors told.
void KeepReadFaults(file_attributes_struct& file, const App::ModuleErrorHandler& errors);
// The errors the last read of each used file told, for the files read whole before and not
// read again now (readNow): a file read with errors fails every import until it changes.
std::vector<std::string> StoredReadErrors(const std::vector<file_attributes_struct>& used,
                                          const std::vector<file_attributes_struct>& readNow);
// What a file list shows of a used file's last read, from its row: empty for a file read
// whole without faults (or never compared); else that it was not read, or what the read
// skipped and told.
std::string FileReadStateText(const file_attributes_struct& file);
// Writes the rows of files an import handled, inside the caller's transaction so that they
// commit with the file's data: a file of status 4 (read) with its size and time, any other
// as not read. The files take their rows' ids.
bool RecordFilesRead(DBManager& manager, std::vector<file_attributes_struct>& files);
// A receiver whose result no longer follows from its stored observations: to be solved again.
void MarkForSolving(receiver_struct& receiver);
// Makes the stored receivers what a fresh read of the files makes of them, in the caller's
// transaction and in the list: a touched receiver left without observations goes with its
// position observations, the others belong to the first file in read order that gives
// them observations; a receiver of a data file without any row goes. False when the
// database failed (the reason in the manager's errors).
bool ReconcileReceivers(DBManager& manager, std::vector<receiver_struct>& transponders,
                        const std::set<std::int32_t>& touched);
// After the person moved observations between receivers (a split, a merge): each of them
// belongs to the first file in read order that gives it observations, as a fresh read with
// the same edit makes it; one left without observations keeps its file.
bool GiveReceiversToFirstFiles(DBManager& manager, std::vector<receiver_struct>& transponders,
                               const std::set<std::int32_t>& ids);

// The data files whose format gives several observations a record: their reader counts a
// transponder's observations (num_obs), the single-observation reader none.
std::vector<std::int32_t> MultiObservationFiles(const tessor_parms_struct& parms,
                                                const std::vector<file_attributes_struct>& files);
// Each receiver's count of observations read, as a fresh read gives it to a transponder
// that no preplot point gives one: the rows the files (MultiObservationFiles) gave it,
// wherever its records lie, position observations aside. Stored, and given to the list's
// record. False when the database failed.
bool GiveObservationsRead(DBManager& manager, std::vector<receiver_struct>& transponders,
                          const std::set<std::int32_t>& ids, const std::vector<std::int32_t>& files);
// The same after the person moved rows between the indexes of a point (a split, a merge),
// of the files the project records.
bool GiveObservationsRead(DBManager& manager, std::vector<receiver_struct>& transponders,
                          const std::set<std::int32_t>& ids);

// The used files that are not on disk, one line each in list order: "Source file <path>
// not found", "Receiver file ..." or "Data file ..."; "... is a folder" for a folder of
// that name, "... is not a plain file" for a pipe, socket or device.
std::vector<std::string> MissingInputFiles(const std::vector<file_attributes_struct>& files);
// The error box for them: the first lines, how many more, and that no file was read.
std::string MissingInputFilesMessage(const std::vector<std::string>& missing);
bool HasTravelTimeObservations(const ImportContext& context);

// Before a file's row goes (and the engine deletes its rows with it): each receiver of
// the file that also has observations of another file is handed to that file. Answers
// the receivers kept, with their new files; false in ok when the database failed.
struct kept_receiver_struct {
    double linenum = 0.0;
    double num = 0.0;
    std::int32_t sps_index = 0;
    file_attributes_struct file;
};
std::vector<kept_receiver_struct> HandOverSharedReceivers(DBManager& manager, std::int32_t fileId, bool& ok);
