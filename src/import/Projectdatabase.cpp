#include "import/Projectdatabase.h"

#include <filesystem>
#include <map>
#include <optional>
#include <set>

#include "database/Dbmanager.h"
#include "framework/app/Messageservice.h"
#include "framework/utils/Pathutils.h"
#include "framework/utils/Stringutils.h"
#include "import/Fbfiles.h"
#include "import/Inputfiles.h"
#include "import/Legacydb.h"
#include "import/Receiverimport.h"
#include "model/Recordsearch.h"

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

bool HasLoadedObservations(const receiver_struct& r)
{
    for (const FB_struct& fb : r.fbs)
        if (!IsPositionObservation(fb))
            return true;
    return false;
}

bool HasLoadedRmd(const receiver_struct& r) { return r.rmd_count <= 0 || !r.rmd.data.empty(); }

}  // namespace

std::string LegacyTransponderPath(const tessor_parms_struct& parms) { return FirstExisting(parms, "trans.db"); }
std::string LegacyObservationPath(const tessor_parms_struct& parms) { return FirstExisting(parms, "obs.db"); }

bool LegacyDatabaseExists(const tessor_parms_struct& parms)
{
    return std::filesystem::is_regular_file(Utils::JoinPath(parms.Db_Folder, parms.Project_Name + "_trans.db"));
}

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
    bool result = manager.ReadReceivers(state.Transponders, false, false) && !state.Transponders.empty();
    SortReceivers(state.Transponders);
    // The observations are not loaded here: the stored rows tell whether picks exist.
    state.PicksPresent = HasTravelTimeObservations(context) || manager.HasObservationsOfType('T');
    if (result) {
        context.Host.RefreshTransponderList();
        context.Host.TranspondersLoaded();
        BuildLineIndex(state.Transponders, state.TransponderLines);
        state.Preplot = state.Transponders;
        state.PreplotLines = state.TransponderLines;
        // Repeats of a preplot read from files (maybe another project's) must not come back
        // into this one.
        state.PreplotRepeats.clear();
        // No receiver file is read: the codes come from the receivers stored.
        state.InputComponents = ReceiverPointCodes(state.Preplot);
    }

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

bool WriteDatabase(ImportContext& context, const tessor_parms_struct* previous)
{
    ImportState& state = context.State;
    StatusTextKeeper status(context.Host, "Writing DB");
    DBManager manager(context.Parms);
    std::optional<DBManager> from;
    if (previous && DBManager::DatabasePath(*previous) != manager.GetPath())
        from.emplace(*previous);

    bool result = manager.IsOpen();
    if (result) {
        DBManager::ScopedTransaction transaction(manager);

        // File ids of the lists and of the rows copied, by path, to the ids written now.
        std::map<std::int32_t, std::string> pathOfId;
        std::map<std::int32_t, std::string> pathOfPreviousId;
        for (const file_attributes_struct& f : state.UsedFileList)
            pathOfId[f.id] = f.path;
        if (from && from->IsOpen()) {
            std::vector<file_attributes_struct> rows;
            if (!from->ReadFileAttributes(rows)) {
                manager.Errors.push_back("The input files of " + from->GetPath() + " could not be read");
                result = false;
            }
            for (const file_attributes_struct& f : rows)
                pathOfPreviousId[f.id] = f.path;
        }
        if (!state.UsedFileList.empty() && !manager.WriteFileAttributes(state.UsedFileList))
            result = false;
        std::map<std::string, std::int32_t> idOfPath;
        for (const file_attributes_struct& f : state.UsedFileList)
            idOfPath[f.path] = f.id;
        auto remap = [&](std::int32_t id, const std::map<std::int32_t, std::string>& paths) {
            const auto p = paths.find(id);
            if (p == paths.end())
                return id;
            const auto n = idOfPath.find(p->second);
            return n == idOfPath.end() ? id : n->second;
        };

        context.Host.SetStatusText("Writing DB: receivers");
        bool dataFileInUse = false;
        for (const file_attributes_struct& f : state.UsedFileList)
            dataFileInUse = dataFileInUse || f.type == DataFileType;
        if (!state.Transponders.empty() || !dataFileInUse) {
            std::set<TransponderKey> kept;
            for (const receiver_struct& r : state.Transponders)
                kept.insert(MakeTransponderKey(r));
            std::vector<receiver_struct> stored;
            if (manager.GetDatabase()->Receiver->SelectAll(stored)) {
                for (const receiver_struct& r : stored)
                    if (!kept.count(MakeTransponderKey(r)) && !manager.DeleteReceiver(r))
                        result = false;
            }
        }
        for (receiver_struct& r : state.Transponders) {
            r.file_id = remap(r.file_id, pathOfId);
            const bool loaded = HasLoadedObservations(r);
            for (FB_struct& fb : r.fbs)
                fb.file_id = remap(fb.file_id, pathOfId);
            if (!from) {
                // The stored observations stay where they are when they are not loaded.
                if (!manager.WriteReceiver(r, loaded, false))
                    result = false;
                continue;
            }
            // Another database: what is not loaded comes from the one the project was in.
            receiver_struct copy = r;
            if (!loaded || !HasLoadedRmd(r)) {
                receiver_struct stored;
                stored.linenum = r.linenum;
                stored.num = r.num;
                stored.sps_index = r.sps_index;
                if (from->IsOpen() && from->GetDatabase()->Receiver->HasRows(DB::ReceiverFilter(stored)) &&
                    from->ReadReceiver(stored, !loaded, !HasLoadedRmd(r))) {
                    if (!loaded) {
                        copy.fbs = std::move(stored.fbs);
                        for (FB_struct& fb : copy.fbs)
                            fb.file_id = remap(fb.file_id, pathOfPreviousId);
                    }
                    if (!HasLoadedRmd(r))
                        copy.rmd = std::move(stored.rmd);
                } else if (from->IsOpen()) {
                    manager.Errors.push_back("Observations of receiver " + r.label +
                                             " could not be copied from " + from->GetPath());
                    result = false;
                }
            }
            if (!manager.WriteReceiver(copy, true, true))
                result = false;
            r.id = copy.id;
        }

        if (!state.Sources.empty()) {
            context.Host.SetStatusText("Writing DB: sources ");
            for (source_struct& s : state.Sources)
                s.file_id = remap(s.file_id, pathOfId);
            if (!manager.WriteSources(state.Sources))
                result = false;
        }
        result = result && transaction.Commit();
    }

    if (manager.HasErrors() || manager.HasWarnings())
        context.Host.ShowLogWindow("Write Database", manager.GetAllMessages());
    if (!result)
        App::ShowErrorMessage("Error writing database", App::MB_OK);
    return result;
}
