#include "import/Importdriver.h"

#include <algorithm>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <tuple>

#include "database/Databaseinuse.h"
#include "database/Dbmanager.h"
#include "framework/app/Messageservice.h"
#include "framework/db/Busywait.h"
#include "framework/db/Busywaitscope.h"
#include "framework/db/Sqlitewrapper.h"
#include "framework/utils/Stringutils.h"
#include "import/Fbfiles.h"
#include "import/Inputfiles.h"
#include "import/Observationimport.h"
#include "import/Receiverimport.h"
#include "import/Sourceimport.h"
#include "model/Recordsearch.h"

namespace {

// What the import's last step leaves stored when it rolls back: the rows its earlier steps
// committed (keptPart), of dataFiles data files with newReceivers receivers new to the project.
std::string LastStepRolledBackText(bool keptPart, std::size_t dataFiles, std::size_t newReceivers)
{
    if (!keptPart)
        return "That last step was rolled back: this import stored none of what it read, and the files are not "
               "recorded as read, so the next import reads them again";
    std::string text = "That last step was rolled back, but what the import's earlier steps stored stays stored";
    if (dataFiles > 0)
        text += ": the observations of " + std::to_string(dataFiles) + " data file" + (dataFiles == 1 ? "" : "s");
    if (newReceivers > 0)
        text += ", with " + std::to_string(newReceivers) + " receiver" + (newReceivers == 1 ? "" : "s") +
                " new to the project. Those are not matched to the preplot yet, so the project does not show them "
                "until the next import, which reads their files again and matches them";
    else
        text += ". The files are not recorded as read, so the next import reads them again";
    return text;
}

// The window stays busy for the whole import, whichever way it ends.
class BusyScope {
public:
    explicit BusyScope(ImportHost& host) : host_(host) { host_.SetImportBusy(true); }
    ~BusyScope() { host_.SetImportBusy(false); }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    ImportHost& host_;
};

std::vector<file_attributes_struct> Qualifying(ImportContext& context, std::int32_t type, bool force)
{
    std::vector<file_attributes_struct> files;
    for (const file_attributes_struct* file : QualifyingFiles(context.State.UsedFileList, type, force))
        files.push_back(*file);
    return files;
}

// The last commit of an import: the transponders the matching changed, and the rows that
// say which files were read, together. A program ended before it leaves every file of the
// import not read, so the next import reads them again and matches their transponders.
// keptPart: whether the import's earlier steps committed rows, which a failure here leaves stored.
bool StoreImport(ImportContext& context, std::vector<file_attributes_struct>& files, const TransponderFilter& matched,
                 const std::set<TransponderKey>& rematched, bool keptPart, std::vector<std::string>& warnings)
{
    bool any = !files.empty();
    std::size_t newStored = 0;  // receivers new to the project whose rows the import stored
    for (const receiver_struct& r : context.State.Transponders) {
        any = any || matched(r);
        newStored += matched(r) && r.id > 0 ? 1 : 0;
    }
    if (!any)
        return true;
    const auto dataFiles = static_cast<std::size_t>(std::count_if(
        files.begin(), files.end(), [](const file_attributes_struct& f) { return f.type == DataFileType; }));
    DBManager manager(context.Parms);
    bool ok = manager.IsOpen();
    if (ok) {
        DBManager::ScopedTransaction transaction(manager);
        for (receiver_struct& r : context.State.Transponders) {
            const bool again = rematched.count(MakeTransponderKey(r)) > 0;
            // One matched again is solved again: its movement detection goes (MarkForSolving).
            if ((matched(r) || again) && !manager.WriteReceiver(r, false, again))
                ok = false;
        }
        // No receiver is stored without its observations (a data file not stored whole).
        ok = ok && ReconcileReceivers(manager, context.State.Transponders, {});
        // Each row takes what its file's read found wrong, kept by the readers in the list.
        for (file_attributes_struct& file : files)
            for (const file_attributes_struct& used : context.State.UsedFileList)
                if (used.path == file.path && used.type == file.type) {
                    file.skipped = used.skipped;
                    file.read_errors = used.read_errors;
                }
        ok = RecordFilesRead(manager, files) && ok;
        ok = ok && transaction.Commit();
    }
    if (!ok) {
        warnings.emplace_back("The input files read could not be recorded in the project database " +
                              manager.GetPath() + ":");
        AppendDatabaseErrors(warnings, manager.Errors, LastStepRolledBackText(keptPart, dataFiles, newStored));
        return false;
    }
    for (const file_attributes_struct& file : files)
        for (file_attributes_struct& used : context.State.UsedFileList)
            if (used.path == file.path && used.type == file.type && file.status == FileStatusUnchanged)
                used.status = FileStatusUnchanged;
    return true;
}

// Where a data file's read put a receiver before any matching, as its position observations
// keep it (the E row: easting in I, northing in J).
using ReadPosition = std::pair<double, double>;

// The line and point numbers of the preplot's receivers on its lines.
std::set<std::pair<double, double>> PreplotPoints(const std::vector<receiver_struct>& preplot,
                                                  const std::vector<line_struct>& lines)
{
    std::set<std::pair<double, double>> points;
    for (const line_struct& line : lines) {
        // A line the matching passes over gives none.
        if (line.first < 0 || line.last < line.first || static_cast<std::size_t>(line.last) >= preplot.size())
            continue;
        for (std::int32_t i = line.first; i <= line.last; ++i)
            points.emplace(line.linenum, preplot[static_cast<std::size_t>(i)].num);
    }
    return points;
}

// A held transponder (held without observations) as a data file's read gives it before the
// matching: none of what a preplot receiver gave it (line name, code, SPS attributes,
// computed record), its row ids kept. The matching starts from the position the read gave
// it (asRead; without it, from its stored initial position), which it leaves alone when no
// preplot fits: a point gone from the preplot is solved from where a fresh read puts it.
receiver_struct AsReadBeforeMatching(const receiver_struct& r, std::int32_t observationsRead,
                                     const ReadPosition* asRead)
{
    receiver_struct c = r;
    const receiver_struct read;
    c.linename = read.linename;
    c.code = read.code;
    c.sps_attributes = read.sps_attributes;
    c.sps_attributes.id = r.sps_attributes.id;
    c.sps_attributes.receiver_id = r.sps_attributes.receiver_id;
    c.compute = read.compute;
    c.compute.id = r.compute.id;
    c.compute.receiver_id = r.compute.receiver_id;
    c.compute.num_obs = observationsRead;
    if (asRead) {
        c.compute.E0 = c.compute.E = asRead->first;
        c.compute.N0 = c.compute.N = asRead->second;
        return c;
    }
    c.compute.E0 = c.compute.E = r.compute.E0;
    c.compute.N0 = c.compute.N = r.compute.N0;
    c.compute.Z0 = c.compute.Z = r.compute.Z0;
    return c;
}

// What the matching gives a transponder: what a preplot receiver gives, and the initial
// position.
auto MatchedFields(const receiver_struct& r)
{
    const sps_attributes_struct& a = r.sps_attributes;
    return std::tie(r.linename, r.code, a.static_correction, a.point_depth, a.seismic_datum, a.uphole_time,
                    a.water_depth, a.surface_elevation, a.day_str, a.time_str, r.compute.E0, r.compute.N0,
                    r.compute.Z0);
}

// A preplot read from the files again may have moved, changed or lost the receivers that
// stored transponders were matched to: each whose match now gives it something else takes
// what a fresh read gives it and is solved again. Its position observations stay: the read
// of its data files made them, before any matching.
std::set<TransponderKey> RematchHeldTransponders(ImportContext& context, const std::set<TransponderKey>& held,
                                                 const TransponderMatcher& match)
{
    ImportState& state = context.State;
    // The multi-observation reader counts each transponder's observations, which an exact
    // match then replaced with the preplot's count: the stored rows of those files give it
    // again, of every file that holds its records.
    std::map<std::int32_t, std::int64_t> read;
    std::map<std::int32_t, ReadPosition> positions;
    {
        DBManager manager(context.Parms);
        // Wanted only where the matching may leave a transponder where it stood: one at a
        // preplot point takes the point's fields whole (a reopened project reads its preplot
        // again at its first Plot, and a read a receiver costs a look far into the file).
        const std::set<std::pair<double, double>> atPoints = PreplotPoints(state.Preplot, state.PreplotLines);
        const auto wanted = [&](const receiver_struct& r) {
            return held.count(MakeTransponderKey(r)) > 0 && !atPoints.count({r.linenum, r.num});
        };
        // An index the person's split made holds none: it began as a copy of the point's
        // receiver, so the read put it where it put the point's receiver that holds them.
        // A read that fails leaves none: those transponders start from their stored positions.
        if (std::any_of(state.Transponders.begin(), state.Transponders.end(), wanted))
            (void)manager.ReadPositionsAsRead(state.Transponders, wanted, positions);
        std::vector<std::pair<std::int32_t, std::int64_t>> counts;
        for (const std::int32_t file : MultiObservationFiles(context.Parms, state.UsedFileList))
            if (manager.IsOpen() && manager.CountFileRowsByReceiver(file, std::numeric_limits<std::int32_t>::max(), counts))
                for (const auto& [receiver, count] : counts)
                    read[receiver] += count;
    }
    std::vector<receiver_struct> copies;
    copies.reserve(state.Transponders.size());
    for (receiver_struct& r : state.Transponders) {
        // Copied without the observations it may hold for display.
        std::vector<FB_struct> shown = std::move(r.fbs);
        const auto counted = read.find(r.id);
        const auto position = positions.find(r.id);
        copies.push_back(AsReadBeforeMatching(r, counted == read.end() ? 0 : static_cast<std::int32_t>(counted->second),
                                              position == positions.end() ? nullptr : &position->second));
        r.fbs = std::move(shown);
    }
    std::vector<line_struct> lines;
    BuildLineIndex(copies, lines);
    const TransponderFilter isHeld = [&held](const receiver_struct& r) { return held.count(MakeTransponderKey(r)) > 0; };
    match(state.Preplot, copies, state.PreplotLines, lines, false, isHeld);
    std::set<TransponderKey> changed;
    for (std::size_t i = 0; i < copies.size(); ++i) {
        receiver_struct& r = state.Transponders[i];
        receiver_struct& c = copies[i];
        if (!isHeld(r) || MatchedFields(c) == MatchedFields(r))
            continue;
        // The person's constraint is no preplot's.
        c.compute.constrained = r.compute.constrained;
        c.fbs = std::move(r.fbs);
        r = std::move(c);
        MarkForSolving(r);
        changed.insert(MakeTransponderKey(r));
    }
    return changed;
}

// Observations are matched to the sources as a data file is read: when sources are read
// again, so is every stored data file, recorded as changed before anything else changes.
// False, with errors, when that record could not be written.
bool ReadDataFilesAgain(ImportContext& context, std::vector<std::string>& errors)
{
    std::vector<file_attributes_struct> stored;
    for (const file_attributes_struct& used : context.State.UsedFileList)
        if (used.type == DataFileType && used.status == FileStatusUnchanged)
            stored.push_back(used);
    if (!KeepFilesChanged(context.Parms, stored, errors))
        return false;
    for (file_attributes_struct& used : context.State.UsedFileList)
        if (used.type == DataFileType && used.status == FileStatusUnchanged)
            used.status = FileStatusChanged;
    return true;
}

// Whether the readers took the offsets from the point numbers: by the project's matching,
// or because the files held none (every stored transponder's offset is its point).
bool OffsetsFollowPointNumbers(const ImportContext& context)
{
    const std::vector<receiver_struct>& transponders = context.State.Transponders;
    return context.Pages.TransponderMatchingOption == 1 ||
           (!transponders.empty() && std::all_of(transponders.begin(), transponders.end(),
                                                 [](const receiver_struct& r) { return r.offset == r.num; }));
}

// The digest of the bytes a step's reader parsed, which it left in the used-file list.
std::int64_t DigestAsRead(const ImportContext& context, const file_attributes_struct& file)
{
    for (const file_attributes_struct& used : context.State.UsedFileList)
        if (used.path == file.path && used.type == file.type)
            return used.content_digest;
    return 0;
}

// The files of one step as the step left them in the used-file list.
void AppendStepFiles(const ImportContext& context, const std::vector<file_attributes_struct>& step,
                     std::vector<file_attributes_struct>& files)
{
    for (file_attributes_struct file : step) {
        for (const file_attributes_struct& used : context.State.UsedFileList)
            if (used.path == file.path && used.type == file.type) {
                file.status = used.status;
                file.content_digest = used.content_digest;
            }
        files.push_back(file);
    }
}

// The transponders the list held before the import, less those of a new file whose import
// never finished, which the list holds from the database.
std::set<TransponderKey> TranspondersHeldBefore(ImportState& state)
{
    std::set<TransponderKey> before;
    const std::set<std::int32_t> unfinished = UnrecordedDataFiles(state.UsedFileList);
    for (const receiver_struct& r : state.Transponders)
        if (!unfinished.count(r.file_id))
            before.insert(MakeTransponderKey(r));
    // The project's opening copied them into the preplot list unmatched: they are no preplot.
    if (!unfinished.empty() &&
        std::erase_if(state.Preplot, [&](const receiver_struct& r) { return unfinished.count(r.file_id) > 0; }) > 0)
        BuildLineIndex(state.Preplot, state.PreplotLines);
    return before;
}

// The source step; false when what it read could not be stored. The files it read join filesRead.
bool LoadSources(ImportContext& context, bool force, std::vector<std::string>& warnings,
                 std::vector<file_attributes_struct>& filesRead)
{
    bool result = true;
    const std::vector<file_attributes_struct> sourceFiles = Qualifying(context, SourceFileType, force);
    bool sourcesStored = true;
    std::vector<std::int32_t> failed;
    if (ReadSourceFiles(context, false, force, warnings, &sourcesStored, &failed)) {
        for (file_attributes_struct file : sourceFiles) {
            // A file that failed (cut, or giving no source: read with settings that do not
            // fit it, say) kept what it gave before: it stays to be read again.
            if (std::find(failed.begin(), failed.end(), file.id) != failed.end())
                continue;
            file.status = FileStatusUnchanged;
            file.content_digest = DigestAsRead(context, file);
            filesRead.push_back(file);
        }
    } else if (!sourcesStored) {
        result = false;
    }
    return result;
}

// The receiver step; false when a receiver file could not be read. The files it read join
// filesRead; those read again unchanged (a preplot copied from the stored transponders is
// read again whole) join readAgain, their stored faults told by this read. receiversRead
// says whether the step succeeded, preplotRead whether it read a file into the preplot.
bool LoadReceivers(ImportContext& context, bool force, std::vector<std::string>& warnings,
                   std::vector<file_attributes_struct>& filesRead, std::vector<file_attributes_struct>& readAgain,
                   bool& receiversRead, bool& preplotRead)
{
    bool result = true;
    const std::vector<file_attributes_struct> receiverFiles = Qualifying(context, ReceiverFileType, force);
    const std::vector<file_attributes_struct> wholeAgain =
        Qualifying(context, ReceiverFileType, force || !context.State.PreplotFromFiles);
    const bool anyToRead = !wholeAgain.empty();
    bool receiverFileFailed = false;
    receiversRead = ReadReceiverFiles(context, false, force, warnings, &receiverFileFailed);
    preplotRead = receiversRead && anyToRead;
    if (receiverFileFailed) {
        result = false;
    } else if (receiversRead) {
        for (file_attributes_struct file : receiverFiles) {
            file.status = FileStatusUnchanged;
            file.content_digest = DigestAsRead(context, file);
            filesRead.push_back(file);
        }
    }
    if (receiversRead || receiverFileFailed)
        readAgain.insert(readAgain.end(), wholeAgain.begin(), wholeAgain.end());
    return result;
}

// The observation step; false when a data file was not stored whole. The files whose
// observations were stored join filesRead.
bool LoadObservations(ImportContext& context, bool report, bool force, std::vector<std::string>& warnings,
                      std::vector<file_attributes_struct>& filesRead)
{
    bool result = true;
    const std::vector<file_attributes_struct> dataFiles = Qualifying(context, DataFileType, force);
    if (!ReadDataFiles(context, report, force, warnings))
        result = false;
    // Data files whose observations were stored; the others ReadDataFiles marked not read.
    std::vector<file_attributes_struct> dataRead;
    AppendStepFiles(context, dataFiles, dataRead);
    for (const file_attributes_struct& file : dataRead)
        if (file.status == FileStatusUnchanged)
            filesRead.push_back(file);
    return result;
}

}  // namespace

bool LoadInputFiles(ImportContext& context, bool report, bool force, const TransponderMatcher& match)
{
    ImportState& state = context.State;
    BusyScope busy(context.Host);
    // The import's writes wait for another program's lock from one allowance; once a
    // wait gave up, the rest fail at once and nothing more is stored.
    DB::BusyWaitScope busyWait;
    const std::uint64_t commitsBefore = DB::CommittedWrites();
    state.FileErrors.clear();
    // A folder moved or a drive not mounted stops the import before a step reads, and so
    // replaces, anything: what the database holds of those files stays.
    const std::vector<std::string> missing = MissingInputFiles(state.UsedFileList);
    if (!missing.empty()) {
        state.FileErrors = missing;
        App::ShowErrorMessage(MissingInputFilesMessage(missing), App::MB_OK);
        return false;
    }
    bool result = true;
    std::vector<std::string> warnings;

    // Transponders not held before are matched; so are those of a new file whose import
    // never finished, which the list holds from the database.
    const std::set<TransponderKey> before = TranspondersHeldBefore(state);

    // A database write that failed fails the import; a file that could not be read does not,
    // unless it is a receiver file: without its receivers the run would match nothing.
    // Without that record a stop part way would leave data files matched to the old sources.
    std::vector<std::string> notRecorded;
    if (!Qualifying(context, SourceFileType, force).empty() && !ReadDataFilesAgain(context, notRecorded)) {
        App::ShowErrorMessage(DatabaseFailureMessage(DBManager::DatabasePath(context.Parms),
                                                     "The import stopped before it changed anything:\n\n" +
                                                         Utils::JoinLines(notRecorded)),
                              App::MB_OK);
        return false;
    }
    std::vector<file_attributes_struct> filesRead;
    if (!LoadSources(context, force, warnings, filesRead))
        result = false;

    bool receiversRead = false;
    bool preplotRead = false;
    std::vector<file_attributes_struct> readAgain;
    if (!LoadReceivers(context, force, warnings, filesRead, readAgain, receiversRead, preplotRead))
        result = false;

    const bool dataFilesRead = !Qualifying(context, DataFileType, force).empty();
    if (!LoadObservations(context, report, force, warnings, filesRead))
        result = false;
    // The data readers number the preplot's offsets as they read: a preplot read again
    // without them takes the offsets a read would give it.
    if (receiversRead && !dataFilesRead && OffsetsFollowPointNumbers(context))
        SetOffsetsFromPointNumbers(state.Preplot);

    const TransponderFilter isNew = [&before](const receiver_struct& r) {
        return !before.count(MakeTransponderKey(r));
    };
    // Without a transponder there is no line to match, and nothing to say of it.
    if (match)
        match(state.Preplot, state.Transponders, state.PreplotLines, state.TransponderLines,
              receiversRead && !state.Transponders.empty(), isNew);
    // Only a preplot read again can have moved what the held transponders were matched to:
    // the preplot as it stands (a copy of the stored transponders, say) is no new preplot.
    std::set<TransponderKey> rematched;
    if (match && preplotRead)
        rematched = RematchHeldTransponders(context, before, match);
    // Files not read again keep failing while their stored read's errors stay true.
    readAgain.insert(readAgain.end(), filesRead.begin(), filesRead.end());
    const std::vector<std::string> stillWrong = StoredReadErrors(state.UsedFileList, readAgain);
    state.FileErrors.insert(state.FileErrors.end(), stillWrong.begin(), stillWrong.end());
    const TransponderFilter none = [](const receiver_struct&) { return false; };
    if (!StoreImport(context, filesRead, match ? isNew : none, rematched, DB::CommittedWrites() != commitsBefore,
                     warnings))
        result = false;
    // The map counts what the rows now stored hold; the counts read before the import
    // know nothing of the receivers it made or changed.
    if (context.CountsForMap && DB::CommittedWrites() != commitsBefore) {
        DBManager manager(context.Parms);
        manager.ReadMapObservationCounts(state.Transponders);
    }

    if (!warnings.empty())
        context.Host.ShowLogWindow("Warnings", warnings);
    if (DB::BusyWaitGaveUp()) {
        const std::string path = DBManager::DatabasePath(context.Parms);
        App::ShowErrorMessage(
            DatabaseInUseMessage(path, FindDatabaseLockHolder(path), DB::CommittedWrites() != commitsBefore),
            App::MB_OK);
        result = false;
    }
    return result;
}
