#include "import/Observationimport.h"

#include <algorithm>
#include <optional>
#include <set>
#include <tuple>

#include "database/Dbmanager.h"
#include "framework/app/Messageservice.h"
#include "import/Inputfiles.h"
#include "import/Obsreadersupport.h"
#include "import/Readfbfiles.h"
#include "model/Recordsearch.h"

namespace {

using Key = std::tuple<double, double, std::int32_t>;

Key KeyOf(const receiver_struct& r) { return {r.linenum, r.num, r.sps_index}; }


bool HasLoadedObservations(const receiver_struct& r)
{
    return std::any_of(r.fbs.begin(), r.fbs.end(), [](const FB_struct& fb) { return !IsPositionObservation(fb); });
}

// The observations a receiver keeps from files not read now: those in memory when they are
// loaded, else the stored ones.
std::vector<FB_struct> KeptObservations(const receiver_struct& r, const std::set<std::int32_t>& readIds,
                                        DBManager& manager)
{
    std::vector<FB_struct> kept;
    if (HasLoadedObservations(r)) {
        kept = r.fbs;
    } else if (manager.IsOpen()) {
        receiver_struct stored;
        stored.linenum = r.linenum;
        stored.num = r.num;
        stored.sps_index = r.sps_index;
        if (manager.ReadReceiver(stored, true, false))
            kept = std::move(stored.fbs);
    }
    std::erase_if(kept, [&](const FB_struct& fb) { return !IsPositionObservation(fb) && readIds.count(fb.file_id) > 0; });
    return kept;
}

// Makes each run of records with one key a single record: the first (the one the list
// held before, with its stored state) takes the observations of the others. Answers the
// keys of the records whose observations changed.
std::set<Key> MergeTransponders(std::vector<receiver_struct>& transponders, const std::set<Key>& before,
                                const std::set<std::int32_t>& readIds, DBManager& manager)
{
    std::set<Key> changed;
    std::vector<receiver_struct> merged;
    merged.reserve(transponders.size());
    for (std::size_t i = 0; i < transponders.size();) {
        std::size_t end = i + 1;
        const Key key = KeyOf(transponders[i]);
        while (end < transponders.size() && KeyOf(transponders[end]) == key)
            ++end;
        receiver_struct target = std::move(transponders[i]);
        const bool old = before.count(key) > 0;
        const bool gotNew = end > i + 1 || !old;
        // An old record of a re-read file may have lost observations even without new ones.
        if (old && (gotNew || readIds.count(target.file_id) > 0)) {
            target.fbs = KeptObservations(target, readIds, manager);
            changed.insert(key);
        }
        for (std::size_t j = i + 1; j < end; ++j) {
            receiver_struct& other = transponders[j];
            if (target.offset == NullDoubleValue)
                target.offset = other.offset;
            target.fbs.insert(target.fbs.end(), std::make_move_iterator(other.fbs.begin()),
                              std::make_move_iterator(other.fbs.end()));
        }
        if (gotNew)
            changed.insert(key);
        merged.push_back(std::move(target));
        i = end;
    }
    transponders.swap(merged);
    return changed;
}

}  // namespace

int SourceMatchingMode(const import_pages_struct& pages)
{
    if (pages.SourceMatchingTime && pages.SourceMatchingID)
        return 2;
    return pages.SourceMatchingID ? 1 : 0;
}

void SortSourcesForMatching(std::vector<source_struct>& sources, std::vector<receiver_struct>& transponders, int mode)
{
    SortSourcesFollowingObservations(sources, transponders,
                                     mode == 0 ? SourceTimeLess
                                               : (mode == 1 ? SourceLinePointIndexLess : SourceTimeAndPointLess));
}

bool ReadDataFiles(ImportContext& context, bool report, bool force, std::vector<std::string>& warnings)
{
    ImportState& state = context.State;
    StatusTextKeeper status(context.Host, "Reading data files");
    if (context.Pages.XDstList.empty()) {
        if (report)
            App::ShowErrorMessage("No data files selected", App::MB_OK);
        return false;
    }
    for (source_struct& s : state.Sources) {
        s.has_obs = false;
        s.use = false;
    }
    state.PicksPresent = state.RangesPresent = state.BearingsPresent = false;
    TWaitCursor wait;

    std::vector<file_attributes_struct> files;
    for (const file_attributes_struct* file : QualifyingFiles(state.UsedFileList, DataFileType, force))
        files.push_back(*file);

    // The source step sorts only when it read something; the matching mode may have changed since.
    SortSourcesForMatching(state.Sources, state.Transponders, SourceMatchingMode(context.Pages));

    bool result = true;
    fb_read_context_struct reading(context.Parms, files, state.Sources, state.Preplot, state.Transponders);
    reading.parms.report = report;
    reading.parms.has_pinger_positions = context.Parms.has_pinger_positions;
    reading.parms.has_receiver_positions = context.Parms.has_receiver_positions;
    reading.parms.source_matching = SourceMatchingMode(context.Pages);
    reading.parms.transponder_matching = context.Pages.TransponderMatchingOption;
    reading.force = force;
    ImportHost* host = &context.Host;
    reading.stop = [host] { return host->IsClosing(); };

    std::set<Key> before;
    for (const receiver_struct& r : state.Transponders)
        before.insert(KeyOf(r));

    // Opened only when there is something to read: it creates a missing database.
    std::optional<DBManager> database;
    std::set<Key> changed;
    if (!files.empty()) {
        database.emplace(context.Parms);
        database->SetSourceList(&state.Sources);
        if (!ReadFbFiles(reading))
            result = false;
        std::set<std::int32_t> readIds;
        for (const file_attributes_struct& file : files)
            readIds.insert(file.id);
        std::stable_sort(state.Transponders.begin(), state.Transponders.end(),
                         [](const receiver_struct& a, const receiver_struct& b) { return KeyOf(a) < KeyOf(b); });
        changed = MergeTransponders(state.Transponders, before, readIds, *database);
    }
    warnings.insert(warnings.end(), reading.parms.messages.begin(), reading.parms.messages.end());

    AddPositionObservations(state.Transponders);
    for (receiver_struct& r : state.Transponders)
        SortObservationsByTime(r.fbs, context.Parms.Start_Year);
    RenumberAllObservations(state.Transponders);
    context.Host.RefreshTransponderList();

    if (database) {
        DBManager& manager = *database;
        bool written = manager.IsOpen();
        if (written) {
            DBManager::ScopedTransaction transaction(manager);
            for (receiver_struct& r : state.Transponders) {
                if (changed.count(KeyOf(r)) && !manager.WriteReceiverFull(r))
                    written = false;
            }
            for (file_attributes_struct& file : files) {
                file_attributes_struct row = file;
                if (file.status != FileStatusUnchanged) {
                    // Stored as changed, so the next import reads it again.
                    row.size = -1;
                    row.date_time = 0.0;
                }
                if (!manager.WriteFileAttribute(row))
                    written = false;
            }
            written = written && transaction.Commit();
        }
        if (!written) {
            warnings.emplace_back("The data read could not be stored in the project database " + manager.GetPath() +
                                  ":");
            for (const std::string& line : manager.Errors)
                warnings.push_back(line);
            result = false;
            KeepFilesChanged(context.Parms, files);
        }
        // A file whose observations were not stored still needs reading.
        for (const file_attributes_struct& file : files) {
            for (file_attributes_struct& used : state.UsedFileList)
                if (written && used.path == file.path && used.type == file.type)
                    used.status = file.status;
        }
    }

    context.Parms.has_pinger_positions = reading.parms.has_pinger_positions;
    context.Parms.has_receiver_positions = reading.parms.has_receiver_positions;
    state.PicksPresent = reading.parms.picks_read;
    state.RangesPresent = reading.parms.ranges_read;
    state.BearingsPresent = reading.parms.bearings_read;
    BuildLineIndex(state.Transponders, state.TransponderLines);
    return result;
}
