#include "import/Observationimport.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <set>

#include "database/Dbmanager.h"
#include "framework/app/Messageservice.h"
#include "framework/db/Busywait.h"
#include "framework/db/Sqlitewrapper.h"
#include "framework/utils/Datetimeutils.h"
#include "framework/utils/Pathutils.h"
#include "import/Inputfiles.h"
#include "import/Obsreadersupport.h"
#include "import/Readfbfiles.h"
#include "import/Statustextkeeper.h"
#include "import/Datafileend.h"
#include "import/reread/Observationrows.h"
#include "import/reread/Keptconstraints.h"
#include "import/reread/Keptmarks.h"
#include "import/reread/Keptsplits.h"
#include "import/reread/Rereadstorer.h"
#include "import/reread/Rowblocks.h"
#include "model/Recordsearch.h"

namespace {

using Key = TransponderKey;

Key KeyOf(const receiver_struct& r) { return MakeTransponderKey(r); }

// Stores each data file's observations while the file is read, one batch per commit, and
// releases them, so that the import holds one batch of observations at a time and the
// database's log stays as small as one commit. A receiver spread over several files keeps
// one record in the list and gets the rows of each file; each receiver's rows of a file
// follow the file's order, its position observations first.
//
// A new file's first step marks its row as not read, so that a program ended part way
// leaves it to be read again (its partial rows removed then with the rest of it). A file
// read before is compared with what it stored (Reread::Storer).
class FileObservationWriter {
public:
    // step: the most rows a commit adds or removes; progress: called between the steps that
    // remove a file's earlier rows; yearLength: that of the survey's start year.
    FileObservationWriter(DBManager& manager, std::vector<receiver_struct>& transponders, std::set<Key> before,
                          std::size_t step, std::function<void()> progress, std::int32_t yearLength)
        : rows_(manager, transponders, std::move(before), step, std::move(progress)), reread_(rows_, yearLength),
          manager_(manager), transponders_(transponders), list_(rows_.Merge()), step_(rows_.Step()),
          blocks_(manager, yearLength), splitsHeld_(Reread::HoldsSplits(manager))
    {
    }

    // Before a file read before is read again: its comparison readied.
    void Prepare(const file_attributes_struct& file)
    {
        if (ReadBefore(file))
            reread_.Prepare(file);
    }

    // While a file is read: the observations its records hold stored as one step, or
    // compared with what the file stored before.
    bool StoreBatch(const file_attributes_struct& file)
    {
        bool ok = manager_.IsOpen();
        if (ok && ReadBefore(file)) {
            ok = reread_.Compare(file);
        } else if (ok) {
            DBManager::ScopedTransaction transaction(manager_);
            ok = BeginFile(file) && StoreHeld(file) && transaction.Commit();
        }
        rows_.ReleaseHeld();
        if (!ok) {
            failed_ = true;
            rows_.FailFile();
        }
        return ok;
    }

    // After a file was read whole: what it gave stored. False when a step failed: the
    // file's rows are then not what it gave.
    bool Finish(const file_attributes_struct& file)
    {
        reread_.ForgetPoints();
        const bool ok = ReadBefore(file) ? reread_.Finish(file) : FinishNew(file);
        if (!ok)
            failed_ = true;
        EndFile();
        filesStored_ += ok ? 1 : 0;
        return ok;
    }

    // After a file that was not read whole: the rows its steps stored are removed. The
    // records it gave stay in the list only when the database failed, as the reason.
    void Abandon(const file_attributes_struct& file)
    {
        reread_.ForgetPoints();
        rows_.ReleaseHeld();
        reread_.End();
        RemoveStepRows(file);
        if (rows_.FileFailed()) {
            list_.MergeFileRecords();
        } else {
            transponders_.erase(transponders_.begin() + static_cast<std::ptrdiff_t>(rows_.FileStart()),
                                transponders_.end());
            if (!list_.FoundListMerged())
                list_.MergeFileRecords();
        }
        EndFile();
    }

    // Whether the file being read gave any observation, stored or held.
    bool FileGaveObservations() const { return rows_.FileGaveObservations(); }

    // The receivers that got observations.
    const std::set<Key>& Written() const { return rows_.Written(); }
    // The stored receivers whose rows a file changed.
    const std::set<std::int32_t>& Touched() const { return rows_.Touched(); }
    const std::set<std::int32_t>& FilesMayChange() const { return rows_.FilesMayChange(); }
    bool Failed() const { return failed_; }
    // The files whose rows were stored whole.
    std::size_t FilesStored() const { return filesStored_; }
    // The person's rejects dropped as their records were picked again.
    std::size_t MarksDropped() const { return reread_.MarksDropped(); }
    // What the last file read before and not stored whole left (see Reread::Storer).
    std::size_t PointsApplied() const { return reread_.PointsApplied(); }
    std::size_t PointsLeft() const { return reread_.PointsLeft(); }

    // What the last removal of a file's stored steps left when it failed; told once.
    void TellWhatStays(data_file_read_end_struct& end)
    {
        end.removalFailed = removalFailed_;
        end.rowsLeft = rowsLeft_;
        end.receiversLeft = receiversLeft_;
        removalFailed_ = false;
    }

    // Once every file is read (see Reread::Storer).
    void DropUnstoredRecords() { reread_.DropUnstoredRecords(); }

private:
    // A new file of a project the person split is compared too: its rows of a split point go
    // by the split's time, and a kept split takes its rows back, as in a file read before.
    bool ReadBefore(const file_attributes_struct& file) const { return file.status != FileStatusNew || splitsHeld_; }

    // The file's first step: its row marked as not read, and the last rows stored before it.
    bool BeginFile(const file_attributes_struct& file)
    {
        if (started_)
            return true;
        file_attributes_struct row = file;
        MarkNotRead(row, file.status == FileStatusNew ? FileStatusNew : FileStatusChanged);
        // The digests of the rows an earlier read left go with its rows' first change.
        started_ = manager_.LastRowIds(lastObservation_, lastReceiver_) && manager_.WriteFileAttribute(row) &&
                   blocks_.Begin(file.id);
        return started_;
    }

    // A new file read whole: its last observations stored and its records merged into the
    // list, then the rows of its earlier read removed, the first of them in the same commit
    // (all of them for a file of one step, as one operation).
    bool FinishNew(const file_attributes_struct& file)
    {
        bool ok = manager_.IsOpen() && !rows_.FileFailed();
        std::optional<DBManager::ScopedTransaction> transaction;
        if (ok) {
            transaction.emplace(manager_);
            ok = BeginFile(file) && StoreHeld(file);
        }
        rows_.ReleaseHeld();
        // The first file merges the list the import found, whose records may hold position
        // observations of an earlier import: those are stored here.
        for (const std::size_t i : list_.MergeFileRecords()) {
            receiver_struct& r = transponders_[i];
            if (ok && !r.fbs.empty())
                ok = rows_.StoreOwned(r, KeyOf(r));
            ReleaseObservations(r);
        }
        // The receivers whose rows the file changes are solved again: marked with the
        // commit that first removes rows of an earlier, unfinished read.
        if (ok)
            ok = MarkUnsolved(file);
        std::int32_t deleted = 0;
        ok = ok && manager_.DeleteEarlierFileObservations(file.id, lastObservation_, step_, deleted);
        // The digests of the file's rows, once no row of an earlier read is left: with the
        // last rows where they are the last to go, else in a step of their own.
        const bool blocksNow = deleted < step_;
        ok = ok && (!blocksNow || blocks_.Write(file.id)) && transaction->Commit();
        transaction.reset();
        if (!ok) {
            failed_ = true;
            RemoveStepRows(file);
        }
        // The file's new rows are whole, and its row says not read until the import records
        // it: rows of the earlier read that a failure or an ended program leaves go with the
        // next read. A stop waits for the rest, so that a stopped import leaves either read.
        while (ok && deleted == step_) {
            rows_.ShowProgress();
            if (!manager_.DeleteEarlierFileObservations(file.id, lastObservation_, step_, deleted)) {
                ok = false;
                failed_ = true;
            }
        }
        if (ok && !blocksNow)
            blocks_.WriteAlone(file.id);
        blocks_.Clear();
        return ok;
    }

    // A new file: the receivers stored before that it gave rows, and those holding rows of
    // an earlier read of it that did not finish.
    bool MarkUnsolved(const file_attributes_struct& file)
    {
        std::vector<std::int32_t> ids;
        if (!manager_.ReceiversOfEarlierFileRows(file.id, lastObservation_, ids))
            return false;
        std::set<std::int32_t> marked(ids.begin(), ids.end());
        marked.insert(rows_.FileBeforeIds().begin(), rows_.FileBeforeIds().end());
        if (marked.empty())
            return true;
        if (!manager_.MarkReceiversUnsolved(std::vector<std::int32_t>(marked.begin(), marked.end())))
            return false;
        rows_.Touch(marked);
        return true;
    }

    // Stores the observations the file's records hold, receiver by receiver in key order,
    // each record's with the receiver the list holds for its key.
    bool StoreHeld(const file_attributes_struct& file)
    {
        rows_.SetFileIndexesAndCountHeldRows();
        std::vector<std::size_t> holding;
        for (std::size_t i = rows_.FileStart(); i < transponders_.size(); ++i)
            if (!transponders_[i].fbs.empty())
                holding.push_back(i);
        std::sort(holding.begin(), holding.end(),
                  [&](std::size_t a, std::size_t b) { return KeyOf(transponders_[a]) < KeyOf(transponders_[b]); });
        for (std::size_t k = 0; k < holding.size(); ++k) {
            receiver_struct& record = transponders_[holding[k]];
            const Key key = KeyOf(record);
            receiver_struct& owner = transponders_[list_.RecordOf(key, rows_.FileStart()).value_or(holding[k])];
            // Records of one key joined: their order in the step is not the file's.
            const bool joined = (k > 0 && KeyOf(transponders_[holding[k - 1]]) == key) ||
                                (k + 1 < holding.size() && KeyOf(transponders_[holding[k + 1]]) == key) ||
                                (&owner != &record && !owner.fbs.empty());
            if (&owner != &record) {
                if (owner.fbs.empty())
                    owner.fbs.swap(record.fbs);
                else
                    owner.fbs.insert(owner.fbs.end(), std::make_move_iterator(record.fbs.begin()),
                                     std::make_move_iterator(record.fbs.end()));
                ReleaseObservations(record);
            }
            const bool ok = rows_.StoreOwned(owner, key);
            if (ok)
                blocks_.Stored(owner, joined, file.id);
            ReleaseObservations(owner);
            if (!ok)
                return false;
        }
        return true;
    }

    // Best effort: what the file's steps stored is removed, in steps, its new receivers last.
    // Should that fail, the file's row still says it was not read, and the next import
    // removes it.
    void RemoveStepRows(const file_attributes_struct& file)
    {
        rows_.ForgetUncommitted();
        removalFailed_ = false;
        if (!started_)
            return;
        bool ok = manager_.IsOpen();
        for (std::int32_t deleted = step_; ok && deleted == step_;)
            ok = manager_.DeleteLaterFileObservations(file.id, lastObservation_, step_, deleted);
        if (!ok || !manager_.DeleteReceiversAfter(lastReceiver_)) {
            failed_ = true;
            removalFailed_ = true;
            if (!CountRowsLeft(file.id))
                rowsLeft_ = -1;
        }
        rows_.ForgetReceiversAfter(lastReceiver_);
    }

    // What the file's read left stored: its rows after the last stored before it, and the
    // receivers stored after the last before it. False when they cannot be counted.
    bool CountRowsLeft(std::int32_t fileId)
    {
        if (!manager_.IsOpen())
            return false;
        try {
            DB::SQLite& connection = *manager_.GetDatabase()->GetConnection();
            rowsLeft_ = connection.ExecuteScalar("select count(*) from fb where file_id = ? and id > ?",
                                                 {fileId, lastObservation_});
            receiversLeft_ = connection.ExecuteScalar("select count(*) from receiver where id > ?", {lastReceiver_});
            return true;
        } catch (const std::exception&) {
            return false;
        }
    }

    void EndFile()
    {
        reread_.End();
        rows_.EndFile();
        started_ = false;
    }

    ObservationRows rows_;
    Reread::Storer reread_;
    DBManager& manager_;
    std::vector<receiver_struct>& transponders_;
    ReceiverListMerge& list_;
    const std::int32_t step_;
    bool failed_ = false;
    std::size_t filesStored_ = 0;
    Reread::BlockRecorder blocks_;  // the digests of the new file's rows stored so far
    const bool splitsHeld_;         // the project holds a person's split

    // A new file being read.
    bool started_ = false;               // its first step is stored
    bool removalFailed_ = false;         // removing its stored steps failed, leaving these
    std::int64_t rowsLeft_ = 0;
    std::int64_t receiversLeft_ = 0;
    std::int32_t lastObservation_ = 0;  // the last rows stored before its first step
    std::int32_t lastReceiver_ = 0;
};

}  // namespace

void SortSourcesForMatching(std::vector<source_struct>& sources, std::vector<receiver_struct>& transponders, int mode)
{
    SortSourcesFollowingObservations(sources, transponders,
                                     mode == 0 ? SourceTimeLess
                                               : (mode == 1 ? SourceLinePointIndexLess : SourceTimeAndPointLess));
}

namespace {

// How the data files are read: the file pages' matching and what the project knows of positions.
void SetDataReadParms(fb_read_context_struct& reading, ImportContext& context, bool report, bool force)
{
    reading.parms.report = report;
    reading.parms.has_pinger_positions = context.Parms.has_pinger_positions;
    reading.parms.has_receiver_positions = context.Parms.has_receiver_positions;
    reading.parms.source_matching = SourceMatchingMode(context.Pages);
    reading.parms.transponder_matching = context.Pages.TransponderMatchingOption;
    reading.force = force;
    ImportHost* host = &context.Host;
    // A database that stayed busy stores nothing more: the files left are not read.
    reading.stop = [host] { return host->IsClosing() || DB::BusyWaitGaveUp(); };
}

// Observations held for display are read again once the files are stored.
std::set<Key> ReleaseShownObservations(std::vector<receiver_struct>& transponders)
{
    std::set<Key> shown;
    for (receiver_struct& r : transponders)
        if (HasLoadedObservations(r)) {
            shown.insert(KeyOf(r));
            ReleaseObservations(r);
        }
    return shown;
}

// The sources a multi-observation file matched in this read are stored as used: its
// observations carry no position of their own and take part only through a used source,
// also in a later run that opens the project, or reads only other files.
bool StoreSourcesUsed(DBManager& manager, const std::vector<source_struct>& sources,
                      const std::vector<bool>& usedBefore)
{
    try {
        DB::SQLite& connection = *manager.GetDatabase()->GetConnection();
        auto query = connection.GetCachedQuery("update source set use = 1 where id = ? and use = 0");
        bool first = true;
        for (std::size_t k = 0; k < sources.size(); ++k) {
            if (!sources[k].use || sources[k].id < 0 || (k < usedBefore.size() && usedBefore[k]))
                continue;
            if (!first)
                query->Reset();
            first = false;
            query->BindInt(sources[k].id);
            connection.Execute(*query);
        }
        return true;
    } catch (const std::exception& e) {
        manager.Errors.push_back(std::string("Unable to store the sources in use: ") + e.what());
        return false;
    }
}

// Which receivers' count of observations read follows their rows (no preplot point gave
// them one), and the files whose rows count.
struct ObservationsReadCount {
    std::function<bool(const receiver_struct&)> follows;
    std::vector<std::int32_t> files;
};

// The receiver rows, the sources used and the files that failed, in one transaction; false
// when not stored.
bool StoreReceiversAndFailedFiles(DBManager& manager, std::vector<receiver_struct>& transponders,
                                  const std::vector<source_struct>& sources, const std::vector<bool>& usedBefore,
                                  const FileObservationWriter& writer,
                                  const std::vector<file_attributes_struct>& files, std::int32_t yearLength,
                                  const ObservationsReadCount& counted)
{
    bool written = manager.IsOpen() && !writer.Failed();
    if (written) {
        DBManager::ScopedTransaction transaction(manager);
        written = StoreSourcesUsed(manager, sources, usedBefore);
        // A person's mark whose row went in an earlier file or import, on the row come back.
        written = written && Reread::GiveKeptMarks(manager, transponders, yearLength);
        // A person's constraint of a receiver that went, on its receiver back.
        written = written && Reread::GiveKeptConstraints(manager, transponders);
        // The receiver rows as the whole import left them: those that got their first rows,
        // and those whose rows changed (to be solved again), not the others.
        for (receiver_struct& r : transponders) {
            if (written && (writer.Written().count(KeyOf(r)) || (r.id > 0 && writer.Touched().count(r.id))) &&
                !manager.WriteReceiver(r, false, true))
                written = false;
        }
        // What the changed rows leave of each receiver, as a fresh read would make it.
        if (written && !ReconcileReceivers(manager, transponders, writer.FilesMayChange()))
            written = false;
        // Their count of observations read follows their rows, wherever these lie now.
        std::set<std::int32_t> recount;
        for (const receiver_struct& r : transponders)
            if (r.id > 0 && (writer.Written().count(KeyOf(r)) || writer.Touched().count(r.id)) && counted.follows(r))
                recount.insert(r.id);
        if (written && !GiveObservationsRead(manager, transponders, recount, counted.files))
            written = false;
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
    return written;
}

// What a data step that rolled back leaves stored: the earlier steps' rows (keptPart), the
// files read whole, and the rows that list files new to the project.
std::string WhatTheDataStepKept(bool keptPart, std::size_t filesStored, std::size_t newReceivers,
                                const std::vector<file_attributes_struct>& files)
{
    std::string text;
    if (keptPart) {
        text = "That step was rolled back; what the import's earlier steps stored stays stored";
        if (filesStored > 0)
            text += " (the observations of " + std::to_string(filesStored) + " data file" +
                    (filesStored == 1 ? "" : "s") + " read whole)";
        if (newReceivers > 0)
            text += ", with " + std::to_string(newReceivers) + " receiver" + (newReceivers == 1 ? "" : "s") +
                    " new to the project, which the project does not show until the next import has read their "
                    "files again and matched them to the preplot";
    } else {
        text = "That step was rolled back: none of the observations read was stored, and the project keeps the "
               "observations it held";
    }
    if (std::any_of(files.begin(), files.end(), [](const file_attributes_struct& f) { return f.status == FileStatusNew; }))
        text += "; the data files new to the project are listed in it as not read yet";
    return text;
}

// The files a data step that rolled back recorded as still to be read.
std::string FilesLeftToReadText(const std::vector<file_attributes_struct>& files)
{
    std::string names;
    for (const file_attributes_struct& file : files)
        if (file.status != FileStatusUnchanged)
            names += (names.empty() ? "" : ", ") + Utils::GetFileNameOf(file.path);
    return "The project database records these data files as still to be read, so the next import reads them "
           "again: " + names;
}

// A data file whose reader is done: what it gave applied, or abandoned when it gave
// nothing or was not read whole. False when it was not stored as it is.
bool EndDataFile(FileObservationWriter& writer, const fb_read_context_struct& reading,
                 const file_attributes_struct& file, bool whole, std::vector<std::string>& messages)
{
    data_file_read_end_struct end;
    end.name = Utils::GetFileNameOf(file.path);
    end.status = file.status;
    end.whole = whole;
    end.gaveObservations = whole && writer.FileGaveObservations();
    const bool applied = AppliesWhatItGave(end, messages);
    if (!applied)
        writer.Abandon(file);
    if (applied && writer.Finish(file))
        return true;
    end.cutShort = reading.fileIncomplete;
    end.stopRequested = reading.StopRequested();
    writer.TellWhatStays(end);
    AppendUnstoredFileMessages(end, applied, writer.PointsApplied(), writer.PointsLeft(), messages);
    return false;
}

// A transponder at a point of a preplot read from the files takes that point's count (the
// matching copies it); the others count the rows the multi-observation files gave them.
ObservationsReadCount ObservationsReadCountOf(const ImportContext& context)
{
    std::set<std::pair<double, double>> points;
    if (context.State.PreplotFromFiles)
        for (const receiver_struct& p : context.State.Preplot)
            points.emplace(p.linenum, p.num);
    return {[points = std::move(points)](const receiver_struct& r) { return !points.count({r.linenum, r.num}); },
            MultiObservationFiles(context.Parms, context.State.UsedFileList)};
}

// Reads the qualifying files into the transponders and stores each in committed batches;
// false when a file was not stored whole.
bool ReadAndStoreDataFiles(ImportContext& context, DBManager& manager, fb_read_context_struct& reading,
                           std::vector<file_attributes_struct>& files, const std::set<Key>& before,
                           std::vector<std::string>& warnings)
{
    ImportState& state = context.State;
    bool result = true;
    const std::uint64_t commitsBefore = DB::CommittedWrites();
    const std::set<Key> shown = ReleaseShownObservations(state.Transponders);
    // The read's progress as the files are read; shown again between the steps that store a file.
    std::int64_t progressDone = 0;
    std::int64_t progressTotal = 0;
    reading.progress = [&](std::int64_t done, std::int64_t total) {
        progressDone = done;
        progressTotal = total;
        context.Host.ReportProgress(done, total);
    };
    FileObservationWriter writer(manager, state.Transponders, before, context.ObservationBatch,
                                 [&] { context.Host.ReportProgress(progressDone, progressTotal); },
                                 Utils::DaysInYear(context.Parms.Start_Year));
    // The files as they qualified: the read sets the status of those it read.
    const std::vector<file_attributes_struct> qualified = files;
    reading.batchObservations = context.ObservationBatch;
    reading.storeBatch = [&](const file_attributes_struct& file) { return writer.StoreBatch(file); };
    reading.prepareFile = [&](const file_attributes_struct& file) { writer.Prepare(file); };
    reading.fileRead = [&](std::size_t i, bool whole) {
        if (!EndDataFile(writer, reading, qualified[i], whole, reading.parms.messages)) {
            result = false;
            files[i].status = StatusToReadAgain(qualified[i].status);
        }
    };
    std::vector<bool> usedBefore;
    for (const source_struct& s : state.Sources)
        usedBefore.push_back(s.use);
    if (!ReadFbFiles(reading))
        result = false;
    writer.DropUnstoredRecords();
    std::stable_sort(state.Transponders.begin(), state.Transponders.end(),
                     [](const receiver_struct& a, const receiver_struct& b) { return KeyOf(a) < KeyOf(b); });

    const bool written =
        StoreReceiversAndFailedFiles(manager, state.Transponders, state.Sources, usedBefore, writer, files,
                                     Utils::DaysInYear(context.Parms.Start_Year), ObservationsReadCountOf(context));
    // Stored with the points that dropped them, whatever the rest of the step did.
    if (writer.MarksDropped() > 0)
        warnings.push_back(Reread::DroppedRejectsText(writer.MarksDropped()));
    if (!written) {
        // The step rolled back records no file of it as read: each is read again, a new one
        // as new, so that its receivers stay out of the project until then.
        for (std::size_t i = 0; i < files.size(); ++i)
            if (files[i].status == FileStatusUnchanged)
                files[i].status = StatusToReadAgain(qualified[i].status);
        warnings.emplace_back("The data read could not be stored in the project database " + manager.GetPath() +
                              ":");
        std::size_t newReceivers = 0;
        for (const Key& key : writer.Written())
            newReceivers += before.count(key) == 0 ? 1 : 0;
        AppendDatabaseErrors(warnings, manager.Errors,
                             WhatTheDataStepKept(DB::CommittedWrites() != commitsBefore, writer.FilesStored(),
                                                 newReceivers, files));
        result = false;
        std::vector<std::string> notMarked;
        if (KeepFilesChanged(context.Parms, files, notMarked))
            warnings.push_back(FilesLeftToReadText(files));
        else
            AppendDatabaseErrors(warnings, notMarked,
                                 "That was rolled back too; the next import reads these files again all the same");
    }
    // A file whose observations were not stored still needs reading.
    for (const file_attributes_struct& file : files) {
        for (file_attributes_struct& used : state.UsedFileList)
            if (written && used.path == file.path && used.type == file.type) {
                used.status = file.status;
                used.content_digest = file.content_digest;
                used.skipped = file.skipped;
                used.read_errors = file.read_errors;
            }
    }
    if (!shown.empty()) {
        manager.SetSourceList(&state.Sources);
        for (receiver_struct& r : state.Transponders)
            if (shown.count(KeyOf(r)))
                manager.ReadReceiver(r, true, false);
    }
    return result;
}

// Days stored with another year's length are given again, the list's receivers' own days
// with them, before anything is read into them: the year decides how a data file's days are
// read. The list holds no observations here (the comparison before read it again).
bool DateObservationsForYear(DBManager& manager, ImportState& state)
{
    std::int32_t from = 0;
    std::vector<ReceiverDays> changed;
    std::vector<std::int32_t> readAgain;
    if (!manager.DateObservations(from, changed, Reread::DateKeptSplits, &readAgain))
        return false;
    if (from == 0)
        return true;
    for (file_attributes_struct& used : state.UsedFileList)
        if (used.type == DataFileType && used.status == FileStatusUnchanged &&
            std::find(readAgain.begin(), readAgain.end(), used.id) != readAgain.end()) {
            used.status = FileStatusChanged;
            used.content_digest = 0;
        }
    std::map<std::int32_t, const ReceiverDays*> byId;
    for (const ReceiverDays& days : changed)
        byId.emplace(days.id, &days);
    for (receiver_struct& r : state.Transponders)
        if (const auto found = byId.find(r.id); r.id > 0 && found != byId.end()) {
            r.day = found->second->day;
            r.split_day = found->second->splitDay;
            if (found->second->solveAgain)
                MarkForSolving(r);
        }
    return true;
}

// What the read found, for the warnings, the file errors and the run's start checks.
void TakeDataReadResults(ImportContext& context, const fb_read_context_struct& reading,
                         std::vector<std::string>& warnings)
{
    ImportState& state = context.State;
    warnings.insert(warnings.end(), reading.parms.messages.begin(), reading.parms.messages.end());
    state.FileErrors.insert(state.FileErrors.end(), reading.parms.file_errors.begin(), reading.parms.file_errors.end());
    context.Host.RefreshTransponderList();

    context.Parms.has_pinger_positions = reading.parms.has_pinger_positions;
    context.Parms.has_receiver_positions = reading.parms.has_receiver_positions;
    state.PicksPresent = reading.parms.picks_read;
    state.RangesPresent = reading.parms.ranges_read;
    state.BearingsPresent = reading.parms.bearings_read;
    BuildLineIndex(state.Transponders, state.TransponderLines);
}

}  // namespace

bool ReadDataFiles(ImportContext& context, bool report, bool force, std::vector<std::string>& warnings)
{
    ImportState& state = context.State;
    StatusTextKeeper status(context.Host, "Reading data files");
    if (context.Pages.XDstList.empty()) {
        if (report)
            App::ShowErrorMessage("No data files selected", App::MB_OK);
        return false;
    }
    // A source's use stays: the files not read this time still hold observations of it.
    for (source_struct& s : state.Sources)
        s.has_obs = false;
    state.PicksPresent = state.RangesPresent = state.BearingsPresent = false;
    TWaitCursor wait;

    bool result = true;
    // Opened only when there is something to read: it creates a missing database.
    std::optional<DBManager> database;
    // Rows stored with another year's length are dated again before anything is read into
    // them, and the files whose days only a read tells are read again.
    std::error_code missing;
    if (std::filesystem::exists(DBManager::DatabasePath(context.Parms), missing)) {
        database.emplace(context.Parms);
        if (database->IsOpen() && !DateObservationsForYear(*database, state)) {
            for (const std::string& error : database->Errors)
                warnings.push_back(error);
            database->Errors.clear();
            result = false;
        }
    }

    std::vector<file_attributes_struct> files;
    for (const file_attributes_struct* file : QualifyingFiles(state.UsedFileList, DataFileType, force))
        files.push_back(*file);

    // The source step sorts only when it read something; the matching mode may have changed since.
    SortSourcesForMatching(state.Sources, state.Transponders, SourceMatchingMode(context.Pages));

    fb_read_context_struct reading(context.Parms, files, state.Sources, state.Preplot, state.Transponders);
    SetDataReadParms(reading, context, report, force);

    std::set<Key> before;
    for (const receiver_struct& r : state.Transponders)
        before.insert(KeyOf(r));

    if (!files.empty()) {
        const bool created = !database;
        if (created)
            database.emplace(context.Parms);
        if (!ReadAndStoreDataFiles(context, *database, reading, files, before, warnings))
            result = false;
        // A new database keeps the year's length its rows are dated with from the start.
        if (created && database->IsOpen() && !DateObservationsForYear(*database, state))
            result = false;
    }
    TakeDataReadResults(context, reading, warnings);
    return result;
}
