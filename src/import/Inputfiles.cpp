#include "import/Inputfiles.h"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <exception>
#include <filesystem>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <tuple>

#include "database/Dbmanager.h"
#include "database/Rereadrows.h"
#include "framework/app/Istreamsource.h"
#include "framework/app/Messageservice.h"
#include "framework/utils/Bytedigest.h"
#include "framework/app/Moduleerrorhandler.h"
#include "framework/utils/Datetimeutils.h"
#include "framework/utils/Mathutils.h"
#include "framework/utils/Pathutils.h"
#include "framework/utils/Stringutils.h"
#include "import/reread/Keptmarks.h"
#include "import/reread/Keptconstraints.h"
#include "import/reread/Keptsplits.h"
#include "import/reread/Observationcontent.h"
#include "model/Recordsearch.h"
#include "model/Tessordefinitions.h"

namespace {

constexpr std::int32_t FirstStartYear = 1930;
constexpr std::int64_t NanosecondsPerSecond = 1000000000;

// The whole second a time in nanoseconds falls in, before 1970 too.
std::int64_t FloorSeconds(std::int64_t ns)
{
    return ns >= 0 ? ns / NanosecondsPerSecond : -((-ns + NanosecondsPerSecond - 1) / NanosecondsPerSecond);
}

std::int32_t CurrentYear()
{
    int year = 0;
    int month = 0;
    int day = 0;
    Utils::DecodeDate(Utils::NowDateTime(), year, month, day);
    return year;
}

// Files whose path appears in the list.
std::set<std::string> PathsOf(const std::vector<file_attributes_struct>& files)
{
    std::set<std::string> paths;
    for (const file_attributes_struct& file : files)
        paths.insert(file.path);
    return paths;
}

using ReceiverKey = std::tuple<double, double, std::int32_t>;

// The stored files by id, and each one's place in the order an import reads the files: by
// type, then path. False when the files could not be read (the reason in the manager's errors).
struct ReadOrder {
    std::map<std::int32_t, std::size_t> places;
    std::map<std::int32_t, file_attributes_struct> files;
};
bool ReadOrderOf(DBManager& manager, ReadOrder& order)
{
    std::vector<file_attributes_struct> files;
    if (!manager.ReadFileAttributes(files))
        return false;
    std::stable_sort(files.begin(), files.end(), CompareFilesByTypeAndPath);
    for (std::size_t i = 0; i < files.size(); ++i) {
        order.places.emplace(files[i].id, i);
        order.files.emplace(files[i].id, files[i]);
    }
    return true;
}

// The stored file of the id; one of that id alone where no row holds it.
file_attributes_struct FileOf(const ReadOrder& order, std::int32_t id)
{
    if (const auto found = order.files.find(id); found != order.files.end())
        return found->second;
    file_attributes_struct file;
    file.id = id;
    return file;
}

// Of the files, the one an import reads first; -1 for none.
std::int32_t FirstInReadOrder(const std::vector<std::int32_t>& fileIds, const ReadOrder& readOrder)
{
    const std::map<std::int32_t, std::size_t>& order = readOrder.places;
    std::int32_t first = -1;
    std::size_t firstPlace = 0;
    for (const std::int32_t id : fileIds) {
        const auto found = order.find(id);
        const std::size_t place = found == order.end() ? order.size() : found->second;
        if (first < 0 || place < firstPlace) {
            first = id;
            firstPlace = place;
        }
    }
    return first;
}

bool KeepPointsPositioned(DBManager& manager, std::vector<receiver_struct>& transponders,
                          const std::set<std::int32_t>& gone);

// The position observations of receivers that go pass to the first index of their point
// that stays, as a point's first index holds them.
bool PassOnPositions(DBManager& manager, const std::vector<std::int32_t>& going)
{
    std::vector<receiver_struct> receivers;
    return manager.ReadReceivers(receivers, false, true) &&
           KeepPointsPositioned(manager, receivers, std::set<std::int32_t>(going.begin(), going.end()));
}

// The receivers that go with a file's row (those no other file gives) keep the person's splits
// and constraints, which wait for their rows as those of receivers a re-read empties do, and
// leave their point's position observations to an index that stays.
bool KeepEditsOfFileReceivers(DBManager& manager, std::int32_t fileId)
{
    if (!manager.IsOpen())
        return false;
    std::vector<std::int32_t> going;
    try {
        if (auto rows = manager.GetDatabase()->GetConnection()->Query(
                "select id from receiver", DB::SQLiteFilter(" where file_id = ? order by id", {fileId})))
            do
                going.push_back(rows->GetInt(0));
            while (rows->Next());
    } catch (const std::exception& e) {
        manager.Errors.push_back(e.what());
        return false;
    }
    if (going.empty())
        return true;
    DBManager::ScopedTransaction transaction(manager);
    return Reread::KeepSplits(manager, going) && Reread::KeepConstraints(manager, going) &&
           PassOnPositions(manager, going) && transaction.Commit();
}

// Before a file's rows go: its receivers are handed to the files that still give them
// observations, the person's edits of the others kept, then marked to be solved again, each
// step committed before any row goes.
bool PrepareFileRemoval(DBManager& manager, std::int32_t fileId, std::vector<kept_receiver_struct>* kept)
{
    bool ok = true;
    std::vector<kept_receiver_struct> handed = HandOverSharedReceivers(manager, fileId, ok);
    if (kept)
        *kept = std::move(handed);
    std::vector<std::int32_t> marked;
    return ok && KeepEditsOfFileReceivers(manager, fileId) && manager.MarkFileReceiversUnsolved(fileId, marked);
}

// A file's rows go in steps, each keeping the person's marks on the rows it takes, which
// wait for their records at their points as those of a re-read's rows that went do.
bool RemoveFileObservations(DBManager& manager, std::int32_t fileId, std::int32_t yearLength)
{
    return manager.DeleteFileObservationsInSteps(
        fileId, true, DBManager::ObservationDeleteStepRows, [&](std::int64_t after, std::int64_t upTo) {
            std::vector<FB_struct> marked;
            return RereadRows(manager).VisitFileObservationsWithStatus(
                       fileId, PersonMark, after, upTo, DB::FBMarkColumns(),
                       [&](const FB_struct& fb) { marked.push_back(fb); }) &&
                   Reread::KeepMarks(manager, marked, std::numeric_limits<std::int32_t>::max(), yearLength);
        });
}

// Observations are matched to the sources as a data file is read: a source file taken
// off the page makes every stored data file read again, recorded before anything goes
// (sourcesGo says whether one was).
bool ReadDataFilesAgainWithoutSources(ImportContext& context, DBManager& manager,
                                      std::vector<file_attributes_struct>& stored, const std::set<std::string>& used,
                                      bool& sourcesGo)
{
    sourcesGo = std::any_of(stored.begin(), stored.end(), [&](const file_attributes_struct& row) {
        return row.type == SourceFileType && !used.count(row.path);
    });
    if (!sourcesGo)
        return true;
    DBManager::ScopedTransaction transaction(manager);
    for (file_attributes_struct& row : stored)
        if (row.type == DataFileType && row.status == FileStatusUnchanged) {
            MarkNotRead(row, FileStatusChanged);
            if (!manager.WriteFileAttribute(row))
                return false;
            for (file_attributes_struct& listed : context.State.DbFileList)
                if (listed.id == row.id)
                    listed = row;
        }
    return transaction.Commit();
}

// A row an older program stored for a file read whole, that compares unchanged as it
// would have compared then, takes the time to the nanosecond and the settings it lacks,
// so that from now on it is compared as a row of this program.
void AdoptWhatAnOlderRowLacks(file_attributes_struct& row, const file_attributes_struct& disk)
{
    if (row.status != FileStatusUnchanged || !FileUnchangedSinceRead(disk, row))
        return;
    if (row.mtime_ns < 0) {
        row.mtime_ns = disk.mtime_ns;
        row.read_ns = disk.read_ns;
    }
    if (row.read_settings.empty())
        row.read_settings = disk.read_settings;
}

// A stored file found holding the bytes it was read from takes the time it has now, and
// when it was looked at, so that the next comparison reads nothing while the time stays.
// Its other fields (what the read found in it) stay as the read left them.
bool RecordSameBytes(DBManager& manager, const file_attributes_struct& disk, file_attributes_struct& stored)
{
    file_attributes_struct row = stored;
    row.date_time = disk.date_time;
    row.mtime_ns = disk.mtime_ns;
    row.read_ns = disk.read_ns;
    if (!manager.WriteFileAttribute(row))
        return false;
    stored = row;
    return true;
}

// The stored file list could not be read: the comparison goes no further, and the
// synchronisation after it says why and what stays stored.
void NoteUnreadFileList(ImportContext& context, const DBManager& manager, const std::string& stored)
{
    std::vector<std::string>& errors = context.State.ComparisonErrors;
    errors.insert(errors.end(), manager.Errors.begin(), manager.Errors.end());
    errors.push_back(stored);
}

// What the comparison's steps before its last read of the file list committed.
std::string EarlierStepsText(bool sourcesGone, std::size_t filesTakenOff)
{
    if (!sourcesGone && filesTakenOff == 0)
        return UnreadFileListText;
    std::string text = "The comparison stopped there. What its earlier steps stored stays stored:";
    if (sourcesGone)
        text += " the data files read before are marked to be read again, as a source file was taken off its page";
    if (filesTakenOff > 0)
        text += std::string(sourcesGone ? ";" : "") + " the observations of " + std::to_string(filesTakenOff) +
                (filesTakenOff == 1 ? " file" : " files") + " taken off the pages are removed";
    return text + ". No file was listed or read; the next comparison goes on from there";
}

}  // namespace

std::int64_t FileContentDigest(const std::string& path)
{
    std::unique_ptr<App::IStreamFilter> filter = App::CreateStreamFilter(path);
    if (!filter || !filter->IsOpen())
        return 0;
    const std::int64_t size = filter->GetSize();
    constexpr std::int64_t Block = 1 << 20;
    std::vector<char> buffer(static_cast<std::size_t>(std::clamp<std::int64_t>(size, 1, Block)));
    Utils::ByteDigest digest;
    for (;;) {
        const std::int64_t got = filter->Read(buffer.data(), static_cast<std::int64_t>(buffer.size()));
        if (got < 0)
            return 0;
        if (got == 0)
            break;
        digest.Add(buffer.data(), static_cast<std::size_t>(got));
    }
    return WholeReadDigest(digest, size, filter->GetErrorText().empty());
}

std::int64_t WholeReadDigest(const Utils::ByteDigest& digest, std::int64_t size, bool whole)
{
    // Bytes the file no longer holds, or more than it held when opened: not a whole read.
    if (!whole || static_cast<std::int64_t>(digest.Length()) != size)
        return 0;
    return static_cast<std::int64_t>(digest.Value());
}

bool HoldsTheBytesRead(const file_attributes_struct& disk, const file_attributes_struct& stored)
{
    // What the time alone cannot tell: settings and size still decide without a read.
    if (stored.content_digest == 0 || disk.size != stored.size || stored.read_settings != disk.read_settings)
        return false;
    return FileContentDigest(disk.path) == stored.content_digest;
}

file_attributes_struct UsedFileAttributes(const std::string& folder, const std::string& name, std::int32_t type)
{
    file_attributes_struct file;
    file.path = Utils::JoinPath(folder, name);
    file.type = type;
    file.file_format = -1;
    file.status = FileStatusNotCompared;
    file.fb_format_idx = 0;
    // Taken before the file is looked at: a write after it cannot fall in an earlier second.
    file.read_ns = NowUtcNanoseconds();
    struct stat st {};
    if (::stat(file.path.c_str(), &st) == 0) {
        file.size = static_cast<std::int64_t>(st.st_size);
        file.mtime_ns = static_cast<std::int64_t>(st.st_mtim.tv_sec) * NanosecondsPerSecond +
                        static_cast<std::int64_t>(st.st_mtim.tv_nsec);
        // Whole seconds in local time, as programs before this one stored and compared it.
        file.date_time = Utils::UnixTimeToLocalDateTime(static_cast<std::int64_t>(st.st_mtim.tv_sec));
    }
    return file;
}

std::int64_t NowUtcNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

bool IsRacilyRead(const file_attributes_struct& row)
{
    if (row.mtime_ns < 0)
        return false;
    if (row.read_ns < 0)
        return true;
    return FloorSeconds(row.mtime_ns) >= FloorSeconds(row.read_ns);
}

bool FileUnchangedSinceRead(const file_attributes_struct& disk, const file_attributes_struct& stored)
{
    if (disk.size != stored.size)
        return false;
    // A row stored before the settings were kept was read with those of the project as it is.
    if (!stored.read_settings.empty() && stored.read_settings != disk.read_settings)
        return false;
    // A row stored before the nanoseconds were kept: compared as it was then.
    if (stored.mtime_ns < 0)
        return disk.date_time == stored.date_time;
    return disk.mtime_ns == stored.mtime_ns && !IsRacilyRead(stored);
}

std::string ReadSettingsOf(const import_pages_struct& pages, const tessor_parms_struct& parms, std::int32_t type,
                           std::int32_t formatIndex)
{
    // Only what the readers take from the settings: a value they ignore changes nothing.
    const std::string matching = "matching " + std::to_string(SourceMatchingMode(pages));
    if (type == SourceFileType) {
        if (!pages.SFormatSPS) {
            std::string text = "P1/90 ids";
            for (const char id : parms.P1_Id)
                text += " " + std::to_string(static_cast<unsigned char>(id));
            return text + "; " + matching;
        }
        const int col = pages.SLineParse ? pages.SLineCol : 2;
        const int len = pages.SLineParse ? pages.SLineLen : 10;
        return "SPS line " + std::to_string(col) + " " + std::to_string(len) + "; " + matching;
    }
    if (type == ReceiverFileType) {
        const int col = pages.RLineParse ? pages.RLineCol : 2;
        const int len = pages.RLineParse ? pages.RLineLen : 10;
        return "SPS line " + std::to_string(col) + " " + std::to_string(len);
    }
    std::string text = matching + "; transponders " + std::to_string(pages.TransponderMatchingOption) + "; format ";
    if (formatIndex < 0 || static_cast<std::size_t>(formatIndex) >= parms.Fb_Formats.size())
        return text + "none " + std::to_string(formatIndex);
    // The auxiliary fields' names only label them, and their flags follow from the letters.
    const fbformat_struct& f = parms.Fb_Formats[static_cast<std::size_t>(formatIndex)];
    const auto quoted = [](const std::string& value) { return std::to_string(value.size()) + ":" + value; };
    return text + quoted(f.Format) + " " + std::to_string(f.Fieldtype) + " " + std::to_string(f.Fileformat) + " " +
           quoted(f.Delimiter) + " " + std::to_string(f.Ignoreconsecdelim) + " " + std::to_string(f.Use_Rline_Num) +
           " " + Utils::FormatDoubleDot(f.Rline_Num) + " " + std::to_string(f.SkipLines);
}

bool StartYearChange(const std::string& fieldText, tessor_parms_struct& parms)
{
    const std::int32_t year = Utils::StrToIntTrimmed(fieldText, 0);
    if (year < 1000)
        return false;
    return ApplyStartYear(year, parms);
}

bool ApplyStartYear(std::int32_t year, tessor_parms_struct& parms)
{
    const std::int32_t last = CurrentYear();
    if (!Utils::IsBetween(year, FirstStartYear, last)) {
        App::ShowInformationMessage("Enter a value from " + std::to_string(FirstStartYear) + " to " + std::to_string(last),
                                    App::MB_OK);
        return false;
    }
    parms.Start_Year = year;
    return true;
}

namespace {

// The files of the three pages as they are on disk, sorted by type and path; nothing of
// the database is read.
void ListUsedFiles(ImportContext& context, std::vector<file_attributes_struct>& files)
{
    const import_pages_struct& pages = context.Pages;
    files.clear();
    for (const std::string& name : pages.SDstList)
        files.push_back(UsedFileAttributes(pages.SFolder, name, SourceFileType));
    for (const std::string& name : pages.RDstList)
        files.push_back(UsedFileAttributes(pages.RFolder, name, ReceiverFileType));
    for (const used_data_file_struct& item : pages.XDstList) {
        file_attributes_struct file = UsedFileAttributes(pages.XFolder, item.name, DataFileType);
        file.fb_format_idx = item.format - 1;
        files.push_back(file);
    }
    // A file on two pages has one row: it is read with the settings of both.
    std::map<std::string, std::string> settings;
    for (file_attributes_struct& file : files) {
        std::string& text = settings[file.path];
        text += (text.empty() ? "" : " | ") + ReadSettingsOf(pages, context.Parms, file.type, file.fb_format_idx);
    }
    for (file_attributes_struct& file : files)
        file.read_settings = settings[file.path];
    std::stable_sort(files.begin(), files.end(), CompareFilesByTypeAndPath);
}

}  // namespace

bool CollectUsedFiles(ImportContext& context, std::vector<file_attributes_struct>& files)
{
    ListUsedFiles(context, files);
    // A used file that is missing stops the import before it reads anything: until then
    // nothing stored changes, the data of files taken off the pages included.
    if (!MissingInputFiles(files).empty())
        return false;
    DBManager manager(context.Parms);
    if (manager.HasErrors())
        return false;
    bool sourcesGone = false;       // a source file taken off: the data files are read again
    std::size_t filesTakenOff = 0;  // whose observations are removed in steps
    // The observations of files no longer used go first, in steps: in the transaction
    // below they would grow the log by the whole file. Their receivers that other files
    // still give are handed to those files first, with their position observations. A
    // program ended part way leaves the file's row, so the next comparison goes on with it.
    {
        std::vector<file_attributes_struct> stored;
        const std::set<std::string> used = PathsOf(files);
        // Without the stored list neither step below can be taken, and the rows written
        // after them would drop files no longer used with the receivers others still give.
        if (!manager.ReadFileAttributes(stored)) {
            NoteUnreadFileList(context, manager, UnreadFileListText);
            return false;
        }
        if (!ReadDataFilesAgainWithoutSources(context, manager, stored, used, sourcesGone))
            return false;
        for (const file_attributes_struct& row : stored)
                if (!used.count(row.path)) {
                    if (!PrepareFileRemoval(manager, row.id, nullptr) ||
                        !RemoveFileObservations(manager, row.id, Utils::DaysInYear(context.Parms.Start_Year)))
                        return false;
                    ++filesTakenOff;
                }
    }
    // The rows of files no longer used go with everything that refers to them.
    DBManager::ScopedTransaction transaction(manager);
    std::vector<file_attributes_struct> stored;
    if (!manager.ReadFileAttributes(stored)) {
        NoteUnreadFileList(context, manager, EarlierStepsText(sourcesGone, filesTakenOff));
        return false;
    }
    bool ok = true;
    const std::set<std::string> used = PathsOf(files);
    // A row keeps the size, time and status of the last import that committed the file's
    // rows: comparing files does not read them, so a program ended before the import
    // finds them changed next time. A file new to the table is recorded as never read.
    std::map<std::string, const file_attributes_struct*> byPath;
    for (const file_attributes_struct& row : stored)
        byPath.emplace(row.path, &row);
    std::vector<file_attributes_struct> rows = files;
    for (file_attributes_struct& row : rows) {
        const auto found = byPath.find(row.path);
        if (found == byPath.end()) {
            MarkNotRead(row, FileStatusNew);
        } else {
            const file_attributes_struct& last = *found->second;
            const file_attributes_struct disk = row;
            row.size = last.size;
            row.date_time = last.date_time;
            row.mtime_ns = last.mtime_ns;
            row.read_ns = last.read_ns;
            row.read_settings = last.read_settings;
            row.content_digest = last.content_digest;
            row.skipped = last.skipped;
            row.read_errors = last.read_errors;
            row.status = last.status;
            AdoptWhatAnOlderRowLacks(row, disk);
        }
    }
    ok = ok && manager.WriteFileAttributes(rows);
    for (std::size_t i = 0; i < files.size(); ++i)
        files[i].id = rows[i].id;
    return ok && transaction.Commit();
}

bool InputFilesChanged(ImportContext& context)
{
    ImportState& state = context.State;
    state.ComparisonErrors.clear();
    bool failed = false;
    {
        DBManager manager(context.Parms);
        if (manager.HasErrors())
            return true;
        state.DbFileList.clear();
        failed = !manager.ReadFileAttributes(state.DbFileList);
        if (failed)
            NoteUnreadFileList(context, manager, UnreadFileListText);
    }
    // Without the stored list nothing of the database is compared or changed.
    if (failed) {
        ListUsedFiles(context, state.UsedFileList);
        return true;
    }
    // Files the database could not read or record are taken as changed.
    if (!CollectUsedFiles(context, state.UsedFileList))
        return true;

    bool changed = false;
    for (const file_attributes_struct& db : state.DbFileList) {
        bool found = false;
        for (const file_attributes_struct& used : state.UsedFileList) {
            if (used.path == db.path && used.type == db.type) {
                found = true;
                if (!FileUnchangedSinceRead(used, db))
                    changed = true;
            }
        }
        if (!found)
            changed = true;
    }
    const std::set<std::string> stored = PathsOf(state.DbFileList);
    for (file_attributes_struct& used : state.UsedFileList) {
        if (used.status == FileStatusNew || used.status == FileStatusNotCompared)
            changed = true;
        if (!stored.count(used.path)) {
            used.status = FileStatusNew;
            changed = true;
        }
    }
    return changed;
}

namespace {

std::string FileCount(std::size_t n) { return std::to_string(n) + (n == 1 ? " file" : " files"); }

}  // namespace

std::string ComparisonStoredText(std::size_t purged, std::size_t newRows)
{
    if (purged == 0 && newRows == 0)
        return "The comparison changed nothing stored";
    std::string text = "What the comparison stored before that stays stored:";
    if (purged > 0)
        text += " the data of " + FileCount(purged) + " no longer in the project is removed";
    if (newRows > 0)
        text += std::string(purged > 0 ? ";" : "") + " " + FileCount(newRows) + " new to the project " +
                (newRows == 1 ? "is" : "are") + " listed as not read yet";
    return text + ". No file was recorded as read, so the next import compares and reads them again";
}

bool SyncInputFiles(ImportContext& context, std::vector<std::string>* problems)
{
    ImportState& state = context.State;
    DBManager manager(context.Parms);
    std::vector<file_attributes_struct> purged;
    std::size_t newRows = 0;
    // Each removal and new file row commits on its own: the message says what stays.
    const auto fail = [&] {
        if (problems) {
            problems->push_back("The input files could not be compared with the project database " +
                                manager.GetPath() + ":");
            AppendDatabaseErrors(*problems, manager.Errors, ComparisonStoredText(purged.size(), newRows));
        }
        return false;
    };
    if (manager.HasErrors())
        return fail();
    // Compared with a stored list that could not be read, files would be taken as new
    // and the data of files no longer used would go unhanded: nothing is changed.
    if (!state.ComparisonErrors.empty()) {
        if (problems) {
            problems->push_back("The input files could not be compared with the project database " +
                                manager.GetPath() + ": its list of the files read could not be read.");
            problems->insert(problems->end(), state.ComparisonErrors.begin(), state.ComparisonErrors.end());
        }
        return false;
    }
    // The import that follows stops on a missing file; nothing stored changes before it.
    if (!MissingInputFiles(state.UsedFileList).empty())
        return true;

    bool ok = true;
    for (file_attributes_struct& db : state.DbFileList) {
        bool found = false;
        // Asked once per stored file, whichever pages list it.
        std::optional<bool> sameBytes;
        for (auto used = state.UsedFileList.rbegin(); used != state.UsedFileList.rend(); ++used) {
            if (used->path != db.path)
                continue;
            found = true;
            used->id = db.id;
            bool unchanged = FileUnchangedSinceRead(*used, db);
            if (!unchanged && db.status == FileStatusUnchanged) {
                if (!sameBytes) {
                    sameBytes = HoldsTheBytesRead(*used, db);
                    // Its new time is recorded, so the next comparison needs no read while
                    // the file keeps it.
                    if (*sameBytes && !RecordSameBytes(manager, *used, db))
                        ok = false;
                }
                unchanged = *sameBytes;
            }
            used->status = unchanged ? FileStatusUnchanged : FileStatusChanged;
            // The list carries what a row of it written back must keep.
            used->content_digest = unchanged ? db.content_digest : 0;
            used->skipped = db.skipped;
            used->read_errors = db.read_errors;
            // An import of a new file that never finished: its receivers are still new.
            if (db.status == FileStatusNew)
                used->status = FileStatusNew;
        }
        // A file whose data could not be removed stays listed, so the next sync tries again.
        if (!found) {
            if (PurgeFileData(context, db, manager))
                purged.push_back(db);
            else
                ok = false;
        }
    }
    // The list says what the database holds: purged files are gone from it.
    const std::set<std::string> gone = PathsOf(purged);
    std::erase_if(state.DbFileList, [&](const file_attributes_struct& f) { return gone.count(f.path) > 0; });

    const std::set<std::string> stored = PathsOf(state.DbFileList);
    for (file_attributes_struct& used : state.UsedFileList) {
        if (stored.count(used.path))
            continue;
        used.status = FileStatusNew;
        file_attributes_struct row = used;
        MarkNotRead(row, FileStatusNew);
        if (manager.WriteFileAttribute(row)) {
            ++newRows;
            used.id = row.id;
            state.DbFileList.push_back(row);
        } else {
            ok = false;
        }
    }

    state.Transponders.clear();
    // A database without receivers answers false too.
    if (manager.GetDatabase()->Receiver->HasRows(DB::SQLiteDBFilter()) &&
        (!manager.ReadReceivers(state.Transponders, false, true) ||
         (context.CountsForMap && !manager.ReadMapObservationCounts(state.Transponders))))
        ok = false;
    SortReceivers(state.Transponders);
    context.Host.RefreshTransponderList();
    return ok || fail();
}

std::vector<kept_receiver_struct> HandOverSharedReceivers(DBManager& manager, std::int32_t fileId, bool& ok)
{
    std::vector<kept_receiver_struct> kept;
    if (!manager.IsOpen()) {
        ok = false;
        return kept;
    }
    DB::TessorDB& db = *manager.GetDatabase();
    // A fresh read gives a receiver to the first file, in read order, that has it.
    ReadOrder order;
    if (!ReadOrderOf(manager, order)) {
        ok = false;
        return kept;
    }
    DBManager::ScopedTransaction transaction(manager);
    try {
        std::vector<std::int32_t> receivers;
        auto rows = db.GetConnection()->Query("select id from receiver", DB::SQLiteFilter(" where file_id = ?", {fileId}));
        if (rows) {
            do {
                receivers.push_back(rows->GetInt(0));
            } while (rows->Next());
        }
        rows.reset();
        for (const std::int32_t receiverId : receivers) {
            std::vector<std::int32_t> files;
            if (!manager.ObservationFilesOf(receiverId, files))
                throw App::Exception("Unable to read the files of receiver " + std::to_string(receiverId));
            std::erase(files, fileId);
            const std::int32_t otherFile = FirstInReadOrder(files, order);
            if (otherFile < 0)
                continue;
            receiver_struct receiver;
            if (!db.Receiver->SelectOne(receiver, DB::IdFilter(receiverId)))
                throw App::Exception("Unable to read receiver " + std::to_string(receiverId));
            const file_attributes_struct other = FileOf(order, otherFile);
            if (!manager.MoveReceiverToFile(receiverId, other))
                throw App::Exception("Unable to hand receiver " + std::to_string(receiverId) + " to file " +
                                     std::to_string(otherFile));
            kept.push_back({receiver.linenum, receiver.num, receiver.sps_index, other});
        }
    } catch (const std::exception& e) {
        manager.Errors.push_back(e.what());
        ok = false;
        return {};
    }
    if (!transaction.Commit()) {
        ok = false;
        return {};
    }
    return kept;
}

bool PurgeFileData(ImportContext& context, const file_attributes_struct& file, DBManager& manager)
{
    ImportState& state = context.State;
    bool ok = true;
    std::map<ReceiverKey, file_attributes_struct> kept;
    // The receivers other files still give are handed to them first: the delete would
    // take their rows along. Then the file's observations, in steps (see CollectUsedFiles).
    std::vector<kept_receiver_struct> handed;
    if (!PrepareFileRemoval(manager, file.id, &handed) ||
        !RemoveFileObservations(manager, file.id, Utils::DaysInYear(context.Parms.Start_Year)))
        return false;
    for (const kept_receiver_struct& k : handed)
        kept[{k.linenum, k.num, k.sps_index}] = k.file;
    // A count of observations read that no preplot point gave (none gives one but 0) follows
    // the rows left: of every such receiver, as a removal stopped part way left some too.
    std::vector<receiver_struct> counted;
    std::set<std::int32_t> countedIds;
    for (const receiver_struct& r : state.Transponders)
        if (r.id > 0 && r.compute.num_obs != 0) {
            receiver_struct& c = counted.emplace_back();
            c.id = r.id;
            c.compute.num_obs = r.compute.num_obs;
            countedIds.insert(r.id);
        }
    {
        DBManager::ScopedTransaction transaction(manager);
        ok = manager.DeleteFileRecords(file) && GiveObservationsRead(manager, counted, countedIds) &&
             transaction.Commit();
    }
    // The lists keep what the database still holds.
    if (!ok)
        return false;
    std::map<std::int32_t, std::int32_t> countOf;
    for (const receiver_struct& c : counted)
        countOf[c.id] = c.compute.num_obs;
    for (receiver_struct& r : state.Transponders)
        if (const auto c = countOf.find(r.id); r.id > 0 && c != countOf.end())
            r.compute.num_obs = c->second;

    std::erase_if(state.Sources, [&](const source_struct& s) { return s.file_id == file.id; });
    std::erase_if(state.Transponders, [&](receiver_struct& r) {
        std::erase_if(r.fbs, [&](const FB_struct& fb) { return fb.file_id == file.id; });
        if (r.file_id != file.id)
            return false;
        const auto k = kept.find({r.linenum, r.num, r.sps_index});
        if (k == kept.end())
            return true;
        GiveReceiverToFile(r, k->second);
        return false;
    });
    context.Host.ClearTransponderList();
    context.Host.RefreshTransponderList();
    return true;
}

bool KeepFilesChanged(const tessor_parms_struct& parms, const std::vector<file_attributes_struct>& files,
                      std::vector<std::string>& errors)
{
    if (files.empty())
        return true;
    DBManager manager(parms);
    bool ok = manager.IsOpen();
    std::string reason;
    if (ok) {
        DBManager::ScopedTransaction transaction(manager);
        for (file_attributes_struct row : files) {
            MarkNotRead(row, row.status == FileStatusNew ? FileStatusNew : FileStatusChanged);
            if (!(ok = manager.WriteFileAttribute(row))) {
                reason = manager.GetDatabase()->File->LastError();
                break;
            }
        }
        ok = ok && transaction.Commit();
    }
    if (!ok) {
        errors.push_back("Not recorded as still to be read in " + manager.GetPath() + ":");
        for (const file_attributes_struct& file : files)
            errors.push_back("  " + file.path);
        errors.insert(errors.end(), manager.Errors.begin(), manager.Errors.end());
        if (!reason.empty())
            errors.push_back(reason);
    }
    return ok;
}

std::set<std::int32_t> UnrecordedDataFiles(const std::vector<file_attributes_struct>& files)
{
    std::set<std::int32_t> ids;
    for (const file_attributes_struct& file : files)
        if (file.type == DataFileType && file.status == FileStatusNew)
            ids.insert(file.id);
    return ids;
}

bool AnyFileNotReadWhole(const std::vector<file_attributes_struct>& rows)
{
    return std::any_of(rows.begin(), rows.end(), [](const file_attributes_struct& row) {
        return row.status == FileStatusNew || row.status == FileStatusChanged;
    });
}

void AppendDatabaseErrors(std::vector<std::string>& lines, const std::vector<std::string>& errors,
                          const std::string& instead)
{
    for (const std::string& line : errors)
        if (line != DBManager::RolledBackText)
            lines.push_back(line);
    lines.push_back(instead);
}

void MarkNotRead(file_attributes_struct& row, std::int32_t status)
{
    row.status = status;
    row.size = -1;
    row.date_time = 0.0;
    row.mtime_ns = -1;
    row.read_ns = -1;
    row.read_settings.clear();
    row.content_digest = 0;
    row.skipped = 0;
    row.read_errors.clear();
}

void KeepReadFaults(file_attributes_struct& file, const App::ModuleErrorHandler& errors)
{
    file.skipped = errors.SkippedRecords;
    file.read_errors = Utils::JoinLines(errors.Errors);
}

std::vector<std::string> StoredReadErrors(const std::vector<file_attributes_struct>& used,
                                          const std::vector<file_attributes_struct>& readNow)
{
    std::vector<std::string> errors;
    std::set<std::pair<std::int32_t, std::string>> read;
    for (const file_attributes_struct& file : readNow)
        read.emplace(file.type, file.path);
    for (const file_attributes_struct& file : used) {
        if (file.status != FileStatusUnchanged || file.read_errors.empty() || read.count({file.type, file.path}))
            continue;
        for (const std::string& line : Utils::SplitText(file.read_errors, '\n', false))
            if (!line.empty())
                errors.push_back(line + " (as read before; the file has not changed since)");
    }
    return errors;
}

std::string FileReadStateText(const file_attributes_struct& file)
{
    if (file.status == FileStatusNew || file.status == FileStatusChanged)
        return "Not read: its last read failed or did not finish; the next import reads it again";
    if (file.status != FileStatusUnchanged || (file.skipped <= 0 && file.read_errors.empty()))
        return {};
    std::string text = "Read with faults";
    if (file.skipped > 0)
        text += ": " + std::to_string(file.skipped) + (file.skipped == 1 ? " record" : " records") + " skipped";
    if (!file.read_errors.empty())
        text += "\n" + file.read_errors;
    return text;
}

bool RecordFilesRead(DBManager& manager, std::vector<file_attributes_struct>& files)
{
    bool ok = true;
    for (file_attributes_struct& file : files) {
        file_attributes_struct row = file;
        if (row.status != FileStatusUnchanged)
            MarkNotRead(row, row.status == FileStatusNew ? FileStatusNew : FileStatusChanged);
        if (!manager.WriteFileAttribute(row))
            ok = false;
        file.id = row.id;
    }
    return ok;
}

void MarkForSolving(receiver_struct& receiver)
{
    receiver.status = ReceiverStatus::NotComputed;
    receiver.solved = false;
    receiver.compute.solve = true;
    // The movement detection of what it held before is out of date with its result: a run
    // without it leaves none, as a fresh read does.
    DropMovementDetection(receiver);
}

namespace {

// Each receiver to the first file, in read order, that gives it observations; those that
// have none left are collected in `without` and keep their file.
bool MoveToFirstFiles(DBManager& manager, const std::set<std::int32_t>& ids, std::set<std::int32_t>& without,
                      std::map<std::int32_t, file_attributes_struct>& moved)
{
    ReadOrder order;
    if (!ReadOrderOf(manager, order))
        return false;
    for (const std::int32_t id : ids) {
        std::vector<std::int32_t> files;
        if (!manager.ObservationFilesOf(id, files))
            return false;
        const std::int32_t first = FirstInReadOrder(files, order);
        if (first < 0) {
            without.insert(id);
            continue;
        }
        const file_attributes_struct file = FileOf(order, first);
        if (!manager.MoveReceiverToFile(id, file))
            return false;
        moved[id] = file;
    }
    return true;
}

void FollowMoves(std::vector<receiver_struct>& transponders, const std::map<std::int32_t, file_attributes_struct>& moved)
{
    for (receiver_struct& r : transponders)
        if (const auto m = moved.find(r.id); r.id > 0 && m != moved.end())
            GiveReceiverToFile(r, m->second);
}

// MoveToFirstFiles over the receivers, the list following; those without observations in
// `without`.
bool GiveToFirstFiles(DBManager& manager, std::vector<receiver_struct>& transponders,
                      const std::set<std::int32_t>& ids, std::set<std::int32_t>& without)
{
    if (!manager.IsOpen())
        return false;
    std::map<std::int32_t, file_attributes_struct> moved;
    if (!MoveToFirstFiles(manager, ids, without, moved))
        return false;
    FollowMoves(transponders, moved);
    return true;
}

// A point's position observations are held by its first index, as a split leaves them with
// the index it splits (a split numbers its new index after it). A split's index gives them
// to a lower index of the point that stays (which drops any it got anew when its rows came
// back), and an index that goes leaves them to the first that stays where none that stays
// has any.
bool KeepPointsPositioned(DBManager& manager, std::vector<receiver_struct>& transponders,
                          const std::set<std::int32_t>& gone)
{
    std::vector<std::int32_t> holders;  // those that may hold them where they should not
    for (const receiver_struct& r : transponders)
        if (r.id > 0 && (gone.count(r.id) || r.split_day >= 0) && manager.HasObservationsOfType('E', r.id))
            holders.push_back(r.id);
    for (const std::int32_t id : holders) {
        const auto holder = std::find_if(transponders.begin(), transponders.end(),
                                         [&](const receiver_struct& r) { return r.id == id; });
        receiver_struct* first = nullptr;
        bool positioned = false;
        for (receiver_struct& r : transponders) {
            if (r.id <= 0 || r.id == id || gone.count(r.id) || r.linenum != holder->linenum || r.num != holder->num)
                continue;
            positioned = positioned || manager.HasObservationsOfType('E', r.id);
            if (first == nullptr || r.sps_index < first->sps_index)
                first = &r;
        }
        if (first == nullptr)
            continue;
        const bool stays = gone.count(id) == 0;
        if (stays ? first->sps_index > holder->sps_index : positioned)
            continue;
        if (!manager.GivePositionObservations(id, first->id, first->sps_index, first->file_id))
            return false;
        // Their results and movement detection were made with other position observations.
        for (receiver_struct* r : {first, stays ? &*holder : first}) {
            MarkForSolving(*r);
            if (!manager.WriteReceiver(*r, false, false))
                return false;
        }
    }
    return true;
}

}  // namespace

bool ReconcileReceivers(DBManager& manager, std::vector<receiver_struct>& transponders,
                        const std::set<std::int32_t>& touched)
{
    std::set<std::int32_t> gone;
    if (!GiveToFirstFiles(manager, transponders, touched, gone))
        return false;
    std::vector<std::int32_t> empty;
    if (!manager.ReceiversWithoutObservations(empty))
        return false;
    gone.insert(empty.begin(), empty.end());
    // A person's split outlives its index while the index's rows are gone.
    const std::vector<std::int32_t> going(gone.begin(), gone.end());
    if (!Reread::KeepSplits(manager, going))
        return false;
    // So does the person's constraint.
    if (!Reread::KeepConstraints(manager, going))
        return false;
    if (!KeepPointsPositioned(manager, transponders, gone))
        return false;
    for (const std::int32_t id : going)
        if (!manager.DeleteReceiverById(id))
            return false;
    std::erase_if(transponders, [&](const receiver_struct& r) { return r.id > 0 && gone.count(r.id) > 0; });
    return true;
}

bool GiveReceiversToFirstFiles(DBManager& manager, std::vector<receiver_struct>& transponders,
                               const std::set<std::int32_t>& ids)
{
    std::set<std::int32_t> without;
    return GiveToFirstFiles(manager, transponders, ids, without);
}

std::vector<std::int32_t> MultiObservationFiles(const tessor_parms_struct& parms,
                                                const std::vector<file_attributes_struct>& files)
{
    std::vector<std::int32_t> ids;
    for (const file_attributes_struct& file : files) {
        const auto format = static_cast<std::size_t>(file.fb_format_idx);
        if (file.type != DataFileType || file.id <= 0 || file.fb_format_idx < 0 || format >= parms.Fb_Formats.size() ||
            parms.Fb_Formats[format].Fileformat == 0 || parms.Fb_Formats[format].Fileformat == 6)
            continue;
        ids.push_back(file.id);
    }
    return ids;
}

bool GiveObservationsRead(DBManager& manager, std::vector<receiver_struct>& transponders,
                          const std::set<std::int32_t>& ids, const std::vector<std::int32_t>& files)
{
    for (receiver_struct& r : transponders) {
        if (r.id <= 0 || !ids.count(r.id))
            continue;
        std::int64_t count = 0;
        if (!manager.CountReceiverRowsOfFiles(r.id, files, count))
            return false;
        const auto read = static_cast<std::int32_t>(count);
        if (read != r.compute.num_obs && !manager.WriteObservationsRead(r.id, read))
            return false;
        r.compute.num_obs = read;
    }
    return true;
}

bool GiveObservationsRead(DBManager& manager, std::vector<receiver_struct>& transponders,
                          const std::set<std::int32_t>& ids)
{
    if (ids.empty())
        return true;
    std::vector<file_attributes_struct> files;
    return manager.ReadFileAttributes(files) &&
           GiveObservationsRead(manager, transponders, ids, MultiObservationFiles(manager.Parms(), files));
}

std::vector<std::string> MissingInputFiles(const std::vector<file_attributes_struct>& files)
{
    std::vector<std::string> missing;
    for (const file_attributes_struct& file : files) {
        std::error_code error;
        const std::filesystem::file_status status = std::filesystem::status(std::filesystem::path(file.path), error);
        if (std::filesystem::is_regular_file(status))
            continue;
        const char* kind = file.type == SourceFileType     ? "Source file "
                           : file.type == ReceiverFileType ? "Receiver file "
                                                           : "Data file ";
        // A pipe, socket or device would hold the reader in open(): named, never opened.
        const char* why = std::filesystem::is_directory(status) ? " is a folder"
                          : std::filesystem::exists(status)     ? " is not a plain file"
                                                                : " not found";
        missing.push_back(kind + file.path + why);
    }
    return missing;
}

std::string MissingInputFilesMessage(const std::vector<std::string>& missing)
{
    // A whole folder gone names hundreds of files: ten of them keep the box on the screen.
    return Utils::JoinFirstLines(missing, 10, "input files not found") + "\n\nNo input file was read.";
}

bool HasTravelTimeObservations(const ImportContext& context)
{
    for (const receiver_struct& r : context.State.Transponders)
        for (const FB_struct& fb : r.fbs)
            if (fb.type == 'T')
                return true;
    return false;
}
