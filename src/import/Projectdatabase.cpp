#include "import/Projectdatabase.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>

#include "database/Dbmanager.h"
#include "framework/app/Messageservice.h"
#include "framework/utils/Pathutils.h"
#include "framework/utils/Stringutils.h"
#include "import/Fbfiles.h"
#include "import/Inputfiles.h"
#include "import/Legacydb.h"
#include "import/Receiverimport.h"
#include "import/Statustextkeeper.h"
#include "model/Recordsearch.h"
#include "model/Tessorprojectmanager.h"

namespace {

std::string FirstExisting(const tessor_parms_struct& parms, const std::string& suffix)
{
    const std::string named = Utils::JoinPath(parms.Db_Folder, parms.Project_Name + "_" + suffix);
    if (std::filesystem::is_regular_file(named))
        return named;
    const std::string plain = Utils::JoinPath(parms.Db_Folder, suffix);
    if (std::filesystem::is_regular_file(plain))
        return plain;
    return {};
}

// The last line of every failed write, whichever way the database was written.
std::string NothingWritten(const std::string& database)
{
    return "Nothing was written: " + database + " is as it was before";
}

// Under a new name the database starts as a copy of the one the project was in: its
// path, or none when there was none or it is this one.
std::string CopySourceOf(const tessor_parms_struct* previous, const std::string& target)
{
    std::string copyFrom;
    if (previous) {
        const std::string path = DBManager::DatabasePath(*previous);
        std::error_code error;
        if (std::filesystem::is_regular_file(path, error) &&
            !(std::filesystem::exists(target, error) && std::filesystem::equivalent(path, target, error)))
            copyFrom = path;
    }
    return copyFrom;
}

// File ids of the lists, by path, to the ids written now.
struct FileIds {
    std::map<std::int32_t, std::string> pathOfId;
    std::map<std::string, std::int32_t> idOfPath;

    std::int32_t Remap(std::int32_t id) const
    {
        const auto p = pathOfId.find(id);
        if (p == pathOfId.end())
            return id;
        const auto n = idOfPath.find(p->second);
        return n == idOfPath.end() ? id : n->second;
    }
};

// The files' rows; result turns false when they were not written.
FileIds WriteFileRows(DBManager& manager, std::vector<file_attributes_struct>& files, bool& result)
{
    FileIds ids;
    for (const file_attributes_struct& f : files)
        ids.pathOfId[f.id] = f.path;
    if (result && !files.empty() && !manager.WriteFileAttributes(files))
        result = false;
    for (const file_attributes_struct& f : files)
        ids.idOfPath[f.path] = f.id;
    return ids;
}

// The receivers' rows: those the list no longer holds go, the rest are written with their
// files' new ids. Nothing is written once result is false.
void WriteReceiverRows(ImportHost& host, DBManager& manager, const std::vector<file_attributes_struct>& files,
                       std::vector<receiver_struct>& receivers, const FileIds& fileIds, bool& result)
{
    host.SetStatusText("Writing DB: receivers");
    bool dataFileInUse = false;
    for (const file_attributes_struct& f : files)
        dataFileInUse = dataFileInUse || f.type == DataFileType;
    if (result && (!receivers.empty() || !dataFileInUse)) {
        std::set<TransponderKey> kept;
        for (const receiver_struct& r : receivers)
            kept.insert(MakeTransponderKey(r));
        std::vector<receiver_struct> stored;
        if (manager.GetDatabase()->Receiver->SelectAll(stored)) {
            for (const receiver_struct& r : stored)
                if (!kept.count(MakeTransponderKey(r)) && !manager.DeleteReceiver(r))
                    result = false;
        }
    }
    for (receiver_struct& r : receivers) {
        if (!result)
            break;
        r.file_id = fileIds.Remap(r.file_id);
        for (FB_struct& fb : r.fbs)
            fb.file_id = fileIds.Remap(fb.file_id);
        // The stored observations and movement-detection rows stay when not loaded.
        if (!manager.WriteReceiver(r, HasLoadedObservations(r), false))
            result = false;
    }
}

// The sources' rows, with their files' new ids, when all before them was written.
void WriteSourceRows(ImportHost& host, DBManager& manager, std::vector<source_struct>& sources,
                     const FileIds& fileIds, bool& result)
{
    if (result && !sources.empty()) {
        host.SetStatusText("Writing DB: sources ");
        for (source_struct& s : sources)
            s.file_id = fileIds.Remap(s.file_id);
        if (!manager.WriteSources(sources))
            result = false;
    }
}

}  // namespace

std::string LegacyTransponderPath(const tessor_parms_struct& parms) { return FirstExisting(parms, "trans.db"); }
std::string LegacyObservationPath(const tessor_parms_struct& parms) { return FirstExisting(parms, "obs.db"); }

bool LegacyDatabaseExists(const tessor_parms_struct& parms)
{
    return std::filesystem::is_regular_file(Utils::JoinPath(parms.Db_Folder, parms.Project_Name + "_trans.db"));
}

namespace {

// Receivers an import stored from a new data file that it could not record as read are not
// matched to their preplot yet: they wait for the next import, which reads their file again.
// files takes the stored file rows.
bool LeaveOutUnrecordedReceivers(DBManager& manager, std::vector<receiver_struct>& receivers,
                                 std::vector<file_attributes_struct>& files)
{
    files.clear();
    if (!manager.ReadFileAttributes(files))
        return false;
    const std::set<std::int32_t> unrecorded = UnrecordedDataFiles(files);
    if (!unrecorded.empty())
        std::erase_if(receivers, [&](const receiver_struct& r) { return unrecorded.count(r.file_id) > 0; });
    return true;
}

}  // namespace

bool ReadDatabase(ImportContext& context, std::string* problem)
{
    ImportState& state = context.State;
    StatusTextKeeper status(context.Host, "Reading DB");
    if (LegacyDatabaseExists(context.Parms)) {
        const bool ok = ReadLegacyDatabase(context);
        if (!ok && problem)
            *problem = "The old project files in " + context.Parms.Db_Folder + " could not be read";
        return ok;
    }

    DBManager manager(context.Parms);
    if (manager.HasErrors()) {
        if (problem)
            *problem = manager.GetPath() + ":\n" + Utils::JoinLines(manager.Errors);
        return false;
    }

    state.Transponders.clear();
    context.Host.SetStatusText("Reading DB: receivers");
    // A database without receivers is not used: the input files are read instead.
    // The file rows say which files an import left not read to their end.
    bool result = manager.ReadReceivers(state.Transponders, false, false) &&
                  LeaveOutUnrecordedReceivers(manager, state.Transponders, state.DbFileList) &&
                  !state.Transponders.empty() &&
                  (!context.CountsForMap || manager.ReadMapObservationCounts(state.Transponders));
    SortReceivers(state.Transponders);
    // The observations are not loaded here: the stored rows tell whether picks exist.
    state.PicksPresent = HasTravelTimeObservations(context) || manager.HasObservationsOfType('T');
    if (result) {
        context.Host.RefreshTransponderList();
        context.Host.TranspondersLoaded();
        BuildLineIndex(state.Transponders, state.TransponderLines);
        state.Preplot = state.Transponders;
        state.PreplotFromFiles = false;
        state.PreplotLines = state.TransponderLines;
        // Repeats of a preplot read from files (maybe another project's) must not come back
        // into this one.
        state.PreplotRepeats.clear();
        // No receiver file is read: the codes come from the receivers stored.
        state.InputComponents = ReceiverPointCodes(state.Preplot);
    }

    if (!manager.ReadSpsOutputOutdated(state.SpsOutputOutdated))
        result = false;

    state.Sources.clear();
    context.Host.SetStatusText("Reading DB: sources ");
    if (!manager.ReadSources(state.Sources))
        result = false;
    if (!result && problem)
        *problem = manager.GetPath() + ":\n" +
                   (manager.HasErrors() ? Utils::JoinLines(manager.Errors) : std::string("the database holds no receivers"));
    return result;
}

bool ReadLegacyDatabase(ImportContext& context)
{
    if (!ReadLegacyTransponders(context)) {
        App::ShowErrorMessage("Error reading transponder binary database", App::MB_OK);
        return false;
    }
    if (!ReadLegacyObservations(context)) {
        App::ShowErrorMessage("Error reading observation binary database", App::MB_OK);
        return false;
    }
    return true;
}

bool ReadLegacyTransponders(ImportContext& context)
{
    ImportState& state = context.State;
    StatusTextKeeper status(context.Host, "Reading transponder DB");
    const std::string path = LegacyTransponderPath(context.Parms);
    if (path.empty())
        return false;
    std::vector<receiver_struct_old> records;
    if (!ReadLegacyTransponderDb(path, records))
        return false;
    state.Transponders.clear();
    state.Transponders.reserve(records.size());
    for (const receiver_struct_old& old : records) {
        receiver_struct receiver;
        ConvertOldReceiver(old, receiver);
        state.Transponders.push_back(std::move(receiver));
    }
    context.Host.RefreshTransponderList();
    context.Host.TranspondersLoaded();
    BuildLineIndex(state.Transponders, state.TransponderLines);
    state.Preplot = state.Transponders;
    state.PreplotFromFiles = false;
    state.PreplotLines = state.TransponderLines;
    state.PreplotRepeats.clear();
    state.InputComponents = ReceiverPointCodes(state.Preplot);
    return true;
}

bool ReadLegacyObservations(ImportContext& context)
{
    StatusTextKeeper status(context.Host, "Reading observation DB");
    const std::string path = LegacyObservationPath(context.Parms);
    if (path.empty())
        return false;
    std::vector<FB_struct_old> records;
    return ReadLegacyObservationDb(path, records);
}

namespace {

// What stands where the new name's database goes, in a surveyor's words.
std::string InTheWay(const std::string& target)
{
    std::error_code error;
    if (std::filesystem::is_directory(target, error))
        return target + " is a folder, where its database would go";
    if (std::filesystem::exists(target, error))
        return target + " is already there and is not a project database; it was left as it is";
    return "its database could not be put in " + Utils::GetFolderOf(target);
}

// Why no copy of the database could be made at target's folder, when that can be told.
std::string CopyFailureReason(const std::string& target)
{
    const std::string folder = Utils::GetFolderOf(target);
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error))
        return "the folder " + folder + " cannot be made";
    return "no copy of its database could be made in " + folder;
}

// Under a new name: the database the project was in, copied whole beside the new one
// without a log, takes the lists' receiver, source and file rows, and only then replaces
// the new name's database. The observations are the stored ones: whatever the lists
// hold of them (read for display, or left by a step that failed) is not written. A copy
// that fails leaves the new name's database as it was.
bool WriteDatabaseCopy(ImportContext& context, const std::string& copyFrom, std::vector<receiver_struct>& receivers,
                       std::vector<source_struct>& sources, std::vector<std::string>& errors, std::string& reason)
{
    tessor_parms_struct saving = context.Parms;
    saving.Project_Name += ".saving";
    const std::string target = DBManager::DatabasePath(context.Parms);
    const std::string temporary = DBManager::DatabasePath(saving);
    context.Host.SetStatusText("Writing DB: copying " + copyFrom);
    bool noRoom = false;
    if (!DBManager::CopyDatabaseFile(copyFrom, temporary, errors, &noRoom)) {
        reason = noRoom ? "the disk has no room for a copy of its database" : CopyFailureReason(target);
        errors.push_back(NothingWritten(target));
        return false;
    }
    bool result = true;
    {
        DBManager manager(saving);
        result = manager.IsOpen();
        if (result) {
            DBManager::ScopedTransaction transaction(manager);
            // The file rows stay as the copy has them: they say what was read, with which ids.
            const FileIds sameIds;
            std::vector<file_attributes_struct> stored;
            // Without them the receivers of data files would be taken for no file's and deleted.
            result = manager.ReadFileAttributes(stored);
            for (receiver_struct& r : receivers)
                r.fbs.erase(std::remove_if(r.fbs.begin(), r.fbs.end(),
                                           [](const FB_struct& fb) { return !IsPositionObservation(fb); }),
                            r.fbs.end());
            WriteReceiverRows(context.Host, manager, stored, receivers, sameIds, result);
            WriteSourceRows(context.Host, manager, sources, sameIds, result);
            result = result && transaction.Commit();
        }
        const std::vector<std::string> messages = manager.GetAllMessages();
        errors.insert(errors.end(), messages.begin(), messages.end());
    }
    const bool written = result;
    result = result && DBManager::ReplaceDatabaseFile(temporary, target, errors);
    if (!result) {
        reason = written ? InTheWay(target) : "its database could not be written";
        DBManager::RemoveDatabaseFile(temporary);
        errors.push_back(NothingWritten(target));
    }
    return result;
}

}  // namespace

bool WriteDatabase(ImportContext& context, const tessor_parms_struct* previous, std::string* plainReason)
{
    ImportState& state = context.State;
    StatusTextKeeper status(context.Host, "Writing DB");
    // Written on copies: the lists take this database's ids only once all of it is in, so
    // a failed write leaves them naming the rows of the database they came from.
    std::vector<file_attributes_struct> files = state.UsedFileList;
    std::vector<receiver_struct> receivers = state.Transponders;
    std::vector<source_struct> sources = state.Sources;

    const std::string copyFrom = CopySourceOf(previous, DBManager::DatabasePath(context.Parms));
    std::vector<std::string> messages;
    std::string reason = "its database could not be written";
    bool result = false;
    if (copyFrom.empty()) {
        DBManager manager(context.Parms);
        {
            result = manager.IsOpen();
            if (result) {
                DBManager::ScopedTransaction transaction(manager);
                const FileIds fileIds = WriteFileRows(manager, files, result);
                WriteReceiverRows(context.Host, manager, files, receivers, fileIds, result);
                WriteSourceRows(context.Host, manager, sources, fileIds, result);
                // Anything short of all of it is rolled back as it goes out of scope.
                result = result && transaction.Commit();
                if (!result)
                    manager.Errors.push_back(NothingWritten(manager.GetPath()));
            }
            messages = manager.GetAllMessages();
        }
    }
    // Under a new name the database starts as a copy of the one the project was in, ids
    // and all: what the lists do not hold (observations and movement-detection rows not
    // loaded, the files' rows) comes from there, and the lists' ids name the same rows.
    if (!copyFrom.empty()) {
        result = WriteDatabaseCopy(context, copyFrom, receivers, sources, messages, reason);
        // The lists take the ids written; the observations they hold stay held.
        if (result)
            for (std::size_t i = 0; i < receivers.size(); ++i)
                receivers[i].fbs = std::move(state.Transponders[i].fbs);
    }
    if (result) {
        if (copyFrom.empty())
            state.UsedFileList = std::move(files);
        state.Transponders = std::move(receivers);
        state.Sources = std::move(sources);
    }

    // The box names the reason itself; the window with every message opens once it is
    // answered, so that the main window, active again, does not cover it.
    // A caller that tells in its own words gets the reason; the details go to the window.
    if (!result && plainReason)
        *plainReason = reason;
    else if (!result)
        App::ShowErrorMessage(
            messages.empty() ? "Error writing database"
                             : "Error writing database\n\n" + Utils::JoinFirstLines(messages, 5, "messages"),
            App::MB_OK);
    if (!messages.empty())
        context.Host.ShowLogWindow("Write Database", messages);
    return result;
}

std::string ProjectFileDatabasePath(const std::string& projectFile)
{
    tessor_parms_struct parms;
    double version = 0.0;
    LoadProjectFile(projectFile, version, parms);
    parms.Project_Name = Utils::GetFileNameWithoutExtension(projectFile);
    parms.Db_Folder = ProjectDatabaseFolder(parms);
    if (parms.Db_Folder.empty())
        return {};
    return ResolveProjectPath(ProjectWorkingFolder(projectFile), DBManager::DatabasePath(parms));
}
