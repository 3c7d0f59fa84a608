#include "import/Observationimport.h"

#include <algorithm>
#include <optional>
#include <set>
#include <tuple>

#include "database/Dbmanager.h"
#include "framework/db/Busywait.h"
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

void ReleaseObservations(receiver_struct& r) { std::vector<FB_struct>().swap(r.fbs); }

// Writes each data file's observations as soon as the file is read, then releases them,
// so that the import holds one file's observations at a time. A receiver spread over
// several files keeps one record in the list and gets the rows of each file; the file's
// earlier rows go first, so a file read again replaces its own rows only.
class FileObservationWriter {
public:
    FileObservationWriter(DBManager& manager, std::vector<receiver_struct>& transponders, std::set<Key> before)
        : manager_(manager), transponders_(transponders), before_(std::move(before))
    {
    }

    // After a file was read: the records the reader made for it (the only ones holding
    // observations) merged into the list and their observations stored.
    void Flush(const file_attributes_struct& file)
    {
        const std::vector<std::size_t> touched = MergeFileRecords();
        bool ok = manager_.IsOpen();
        if (ok) {
            DBManager::ScopedTransaction transaction(manager_);
            ok = manager_.DeleteFileObservations(file.id);
            for (const std::size_t i : touched) {
                receiver_struct& r = transponders_[i];
                if (!ok || r.fbs.empty())
                    continue;
                const Key key = KeyOf(r);
                const bool stored = before_.count(key) > 0 || written_.count(key) > 0;
                // A receiver first stored now gets its row, and position observations first.
                if (!stored || r.id <= 0)
                    ok = manager_.WriteReceiver(r, false, false);
                if (ok && (!stored || !manager_.HasObservationsOfType('E', r.id)))
                    AddPositionObservations(r);
                RenumberObservations(r);
                ok = ok && manager_.AddFBs(r);
                written_.insert(key);
            }
            ok = ok && transaction.Commit();
        }
        if (!ok)
            failed_ = true;
        for (const std::size_t i : touched)
            ReleaseObservations(transponders_[i]);
    }

    // The receivers that got observations.
    const std::set<Key>& Written() const { return written_; }
    bool Failed() const { return failed_; }

private:
    // Makes each run of records with one key a single record: the first (the one the
    // list held before, with its stored state) takes the observations of the others.
    // Answers the positions of the records that may hold observations, in key order.
    std::vector<std::size_t> MergeFileRecords()
    {
        if (!indexed_)
            return MergeWholeList();
        // The list up to merged_ has one record per key; the reader appended this file's
        // records after it, sorted. Only those are looked at.
        const auto keyLess = [](const receiver_struct& a, const receiver_struct& b) { return KeyOf(a) < KeyOf(b); };
        std::stable_sort(transponders_.begin() + static_cast<std::ptrdiff_t>(merged_), transponders_.end(), keyLess);
        std::vector<std::size_t> touched;
        std::size_t write = merged_;
        for (std::size_t i = merged_; i < transponders_.size();) {
            std::size_t end = i + 1;
            const Key key = KeyOf(transponders_[i]);
            while (end < transponders_.size() && KeyOf(transponders_[end]) == key)
                ++end;
            std::size_t target = 0;
            std::size_t from = i;
            if (const auto found = positions_.find(key); found != positions_.end()) {
                target = static_cast<std::size_t>(found->second);
            } else {
                // A receiver new to the list keeps its first record, moved down over the
                // records already merged away.
                target = write++;
                if (target != i)
                    transponders_[target] = std::move(transponders_[i]);
                positions_.emplace(key, static_cast<int>(target));
                from = i + 1;
            }
            for (std::size_t j = from; j < end; ++j)
                MergeInto(transponders_[target], transponders_[j]);
            touched.push_back(target);
            i = end;
        }
        transponders_.erase(transponders_.begin() + static_cast<std::ptrdiff_t>(write), transponders_.end());
        merged_ = transponders_.size();
        return touched;
    }

    // The first file: the list as the import found it is sorted and merged whole, and
    // every record may hold observations (position observations of an earlier import).
    std::vector<std::size_t> MergeWholeList()
    {
        std::stable_sort(transponders_.begin(), transponders_.end(),
                         [](const receiver_struct& a, const receiver_struct& b) { return KeyOf(a) < KeyOf(b); });
        std::vector<receiver_struct> merged;
        merged.reserve(transponders_.size());
        for (std::size_t i = 0; i < transponders_.size();) {
            std::size_t end = i + 1;
            const Key key = KeyOf(transponders_[i]);
            while (end < transponders_.size() && KeyOf(transponders_[end]) == key)
                ++end;
            receiver_struct target = std::move(transponders_[i]);
            for (std::size_t j = i + 1; j < end; ++j)
                MergeInto(target, transponders_[j]);
            merged.push_back(std::move(target));
            i = end;
        }
        transponders_.swap(merged);
        std::vector<std::size_t> touched(transponders_.size());
        positions_.reserve(transponders_.size());
        for (std::size_t i = 0; i < transponders_.size(); ++i) {
            touched[i] = i;
            positions_.emplace(KeyOf(transponders_[i]), static_cast<int>(i));
        }
        merged_ = transponders_.size();
        indexed_ = true;
        return touched;
    }

    static void MergeInto(receiver_struct& target, receiver_struct& other)
    {
        if (target.offset == NullDoubleValue)
            target.offset = other.offset;
        if (target.fbs.empty())
            target.fbs = std::move(other.fbs);
        else
            target.fbs.insert(target.fbs.end(), std::make_move_iterator(other.fbs.begin()),
                              std::make_move_iterator(other.fbs.end()));
    }

    DBManager& manager_;
    std::vector<receiver_struct>& transponders_;
    const std::set<Key> before_;
    std::set<Key> written_;
    bool failed_ = false;
    // Where each receiver of the merged list is, once the first file was merged.
    TransponderKeyMap positions_;
    std::size_t merged_ = 0;
    bool indexed_ = false;
};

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
    // A database that stayed busy stores nothing more: the files left are not read.
    reading.stop = [host] { return host->IsClosing() || DB::BusyWaitGaveUp(); };

    std::set<Key> before;
    for (const receiver_struct& r : state.Transponders)
        before.insert(KeyOf(r));

    // Opened only when there is something to read: it creates a missing database.
    std::optional<DBManager> database;
    if (!files.empty()) {
        database.emplace(context.Parms);
        DBManager& manager = *database;
        // Observations held for display are read again once the files are stored.
        std::set<Key> shown;
        for (receiver_struct& r : state.Transponders)
            if (HasLoadedObservations(r)) {
                shown.insert(KeyOf(r));
                ReleaseObservations(r);
            }
        FileObservationWriter writer(manager, state.Transponders, before);
        const auto fileCount = static_cast<std::int64_t>(files.size());
        // What a file gave before goes in steps before it is read; the writer's own delete
        // then finds nothing, and still removes it when a step failed.
        reading.fileStarting = [&](std::size_t i) { ClearFileObservations(manager, files[i]); };
        reading.fileRead = [&](std::size_t i) {
            writer.Flush(files[i]);
            context.Host.ReportProgress(static_cast<std::int64_t>(i) + 1, fileCount);
        };
        context.Host.ReportProgress(0, fileCount);
        if (!ReadFbFiles(reading))
            result = false;
        std::stable_sort(state.Transponders.begin(), state.Transponders.end(),
                         [](const receiver_struct& a, const receiver_struct& b) { return KeyOf(a) < KeyOf(b); });

        std::set<std::int32_t> readIds;
        for (const file_attributes_struct& file : files)
            readIds.insert(file.id);
        bool written = manager.IsOpen() && !writer.Failed();
        if (written) {
            DBManager::ScopedTransaction transaction(manager);
            // The receiver rows as the whole import left them; a receiver of a file read
            // again may have lost observations without getting new ones.
            for (receiver_struct& r : state.Transponders) {
                if ((writer.Written().count(KeyOf(r)) || (before.count(KeyOf(r)) && readIds.count(r.file_id))) &&
                    !manager.WriteReceiver(r, false, true))
                    written = false;
            }
            // A file that failed is stored as not read, so the next import reads it again.
            // One read whole is recorded by the caller with the rest of its import.
            std::vector<file_attributes_struct> failed;
            for (const file_attributes_struct& file : files)
                if (file.status != FileStatusUnchanged)
                    failed.push_back(file);
            if (!RecordFilesRead(manager, failed))
                written = false;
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
        if (!shown.empty()) {
            manager.SetSourceList(&state.Sources);
            for (receiver_struct& r : state.Transponders)
                if (shown.count(KeyOf(r)))
                    manager.ReadReceiver(r, true, false);
        }
    }
    warnings.insert(warnings.end(), reading.parms.messages.begin(), reading.parms.messages.end());
    state.FileErrors.insert(state.FileErrors.end(), reading.parms.file_errors.begin(), reading.parms.file_errors.end());
    context.Host.RefreshTransponderList();

    context.Parms.has_pinger_positions = reading.parms.has_pinger_positions;
    context.Parms.has_receiver_positions = reading.parms.has_receiver_positions;
    state.PicksPresent = reading.parms.picks_read;
    state.RangesPresent = reading.parms.ranges_read;
    state.BearingsPresent = reading.parms.bearings_read;
    BuildLineIndex(state.Transponders, state.TransponderLines);
    return result;
}
