#pragma once
// The one way into a project database: whole-record operations on files, sources and
// receivers with their child rows. Nothing raises: each operation answers a bool and
// adds what failed to the error list. Each operation is one transaction that commits
// whole or rolls back whole. The rows of data files are in Dbmanagerobservations.cpp, what
// a computation run reads and writes in Dbmanagerrun.cpp; a re-read's own queries in Rereadrows.h.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "database/Tessordb.h"
#include "framework/app/Moduleerrorhandler.h"
#include "model/Tessordefinitions.h"

class ObservationSourceIndex;
namespace MapCounts {
class TriggersOff;
}

// A receiver's own days, as DateObservations gives them again.
struct ReceiverDays {
    std::int32_t id = 0;
    std::int32_t day = 0;
    std::int32_t splitDay = -1;
    bool solveAgain = false;  // its rows' time order, or its result's day, no longer holds
};

class DBManager : public App::ModuleErrorHandler {
public:
    // Opens (creating when missing) <Db_Folder>/<Project_Name>.db. Never raises: a
    // database that cannot be opened is an error in the list, and every operation then
    // answers false. What the database records itself (schema and upgrade errors, the
    // backup warning) is copied into this object's lists.
    explicit DBManager(const tessor_parms_struct& parms);
    ~DBManager();
    DBManager(const DBManager&) = delete;
    DBManager& operator=(const DBManager&) = delete;

    // Makes several operations one transaction: they nest inside it, and it commits
    // only when Commit is called and nothing inside failed.
    class ScopedTransaction {
    public:
        // Results: only WriteReceiverResults writes inside it. Those set each receiver's map
        // counts from the rows they write, so the counts' per-row triggers are held off (a
        // run changes nearly every row's class: a trigger a row made Start half as dear again).
        enum class Writes { Any, Results };
        explicit ScopedTransaction(DBManager& manager, Writes writes = Writes::Any);
        ~ScopedTransaction();
        ScopedTransaction(const ScopedTransaction&) = delete;
        ScopedTransaction& operator=(const ScopedTransaction&) = delete;
        // False (with the reason in the manager's errors) when it rolled back instead.
        bool Commit();
        bool IsOpen() const { return transaction_ != nullptr; }

    private:
        DBManager& manager_;
        std::unique_ptr<DB::SQLiteTransaction> transaction_;
        std::unique_ptr<MapCounts::TriggersOff> quiet_;
    };

    static std::string DatabasePath(const tessor_parms_struct& parms);
    // The error an operation that rolled back adds last.
    static constexpr const char* RolledBackText = "The operation was rolled back: the database is as it was before";
    const std::string& GetPath() const { return path_; }
    const tessor_parms_struct& Parms() const { return parms_; }
    // True when the database is open with all its tables.
    bool IsOpen() const { return database_ && database_->HasTables(); }
    DB::TessorDB* GetDatabase() const { return database_.get(); }

    bool WriteFileAttributes(std::vector<file_attributes_struct>& files);
    bool ReadFileAttributes(std::vector<file_attributes_struct>& files);
    bool WriteFileAttribute(file_attributes_struct& file);
    bool DeleteFileRecords(const file_attributes_struct& file);
    // True when the file's row existed and was deleted.
    bool DeleteFileRow(const file_attributes_struct& file);

    // Saving under a new name: a whole copy of the database at from, written to the new
    // file to without a log, so that a copy of any size costs no log, every row with its
    // id; this version's databases only. False, with the reason in errors and no file at
    // to, when it could not be made; noRoom (when given) tells that the disk was full.
    static bool CopyDatabaseFile(const std::string& from, const std::string& to, std::vector<std::string>& errors,
                                 bool* noRoom = nullptr);
    // Puts the closed database at from in the place of the one at to, in one step.
    static bool ReplaceDatabaseFile(const std::string& from, const std::string& to, std::vector<std::string>& errors);
    // Removes a database file with its log and shared index.
    static void RemoveDatabaseFile(const std::string& path);

    bool WriteSources(std::vector<source_struct>& sources);
    bool ReadSources(std::vector<source_struct>& sources);

    bool WriteFBs(receiver_struct& receiver);
    // Removes the observations a data file gave, the position observations (which belong
    // to their receivers whatever file made them) aside unless withPositions, in steps of at most
    // rowsPerStep rows, each its own transaction, so that the log stays small however large
    // the file. Steps committed stay when a later one fails: the caller first records that
    // the file needs reading (or removing) again. Inside an open transaction the steps are
    // part of it. beforeStep, when given, runs in each step's transaction before its rows
    // go, with the step's row ids (after, upTo], upTo 0 for the rest; false fails the step.
    static constexpr std::int64_t ObservationDeleteStepRows = 50000;
    using DeleteStepHook = std::function<bool(std::int64_t after, std::int64_t upTo)>;
    bool DeleteFileObservationsInSteps(std::int32_t fileId, bool withPositions,
                                       std::int64_t rowsPerStep = ObservationDeleteStepRows,
                                       const DeleteStepHook& beforeStep = {});
    // The highest observation and receiver row ids stored, 0 when there are none. Row ids
    // only grow, so every row stored later has a higher one.
    bool LastRowIds(std::int32_t& observationId, std::int32_t& receiverId);
    // A data file read in steps, each its own commit so that the log stays small: up to
    // limit of the rows of its earlier read (ids up to lastId, position observations
    // aside), or of the rows an unfinished read stored (ids after firstId, position
    // observations included). deleted gets how many rows went.
    bool DeleteEarlierFileObservations(std::int32_t fileId, std::int32_t lastId, std::int32_t limit,
                                       std::int32_t& deleted);
    bool DeleteLaterFileObservations(std::int32_t fileId, std::int32_t firstId, std::int32_t limit,
                                     std::int32_t& deleted);
    // Removes the receivers stored after receiverId with every row of theirs.
    bool DeleteReceiversAfter(std::int32_t receiverId);
    // The receivers holding rows of the file, before those rows change: each is to be solved
    // again, its stored result no longer current. Answers their ids.
    bool MarkFileReceiversUnsolved(std::int32_t fileId, std::vector<std::int32_t>& ids);
    // The receivers holding rows of the file up to row lastId, position observations aside.
    bool ReceiversOfEarlierFileRows(std::int32_t fileId, std::int32_t lastId, std::vector<std::int32_t>& ids);
    // How many of a file's rows up to row upToId, position observations aside, each receiver holds.
    bool CountFileRowsByReceiver(std::int32_t fileId, std::int32_t upToId,
                                 std::vector<std::pair<std::int32_t, std::int64_t>>& counts);
    // Each of the receivers is to be solved again, its stored result no longer current.
    bool MarkReceiversUnsolved(std::span<const std::int32_t> ids);
    // The files of a receiver's observations, its position observations aside.
    bool ObservationFilesOf(std::int32_t receiverId, std::vector<std::int32_t>& fileIds);
    // How many of a receiver's rows, position observations aside, the files gave.
    bool CountReceiverRowsOfFiles(std::int32_t receiverId, std::span<const std::int32_t> fileIds,
                                  std::int64_t& count);
    // The receiver's count of observations read (num_obs), its other stored values left alone.
    bool WriteObservationsRead(std::int32_t receiverId, std::int32_t count);
    // The receiver given to another file, its position observations with it.
    bool MoveReceiverToFile(std::int32_t receiverId, const file_attributes_struct& file);
    // A receiver's position observations given to another index of its point, whose file
    // they take, in place of any it holds.
    bool GivePositionObservations(std::int32_t fromReceiver, std::int32_t toReceiver, std::int32_t toIndex,
                                  std::int32_t toFile);
    // Receivers of data files that hold no observation but their position ones, or none at
    // all: a read of the files would not make them.
    bool ReceiversWithoutObservations(std::vector<std::int32_t>& ids);
    // Removes those. Answers their ids.
    bool DeleteReceiversWithoutObservations(std::vector<std::int32_t>& ids);
    bool DeleteReceiverById(std::int32_t receiverId);
    // True when a stored observation has that type; with a receiver id, one of its own.
    bool HasObservationsOfType(char type, std::int32_t receiverId = -1);
    // Where a data file's read put each receiver the filter picks, as its easting row keeps
    // it (E in I, N in J), by receiver id. A split's index holds none: it takes that of its
    // point's first index holding one. Receivers without either are left out; a read that
    // fails leaves none.
    bool ReadPositionsAsRead(std::span<const receiver_struct> receivers,
                             const std::function<bool(const receiver_struct&)>& picked,
                             std::map<std::int32_t, std::pair<double, double>>& positions);
    // The map's counts of each receiver's stored observations (map_obs_counts_struct),
    // for receivers read without them: kept per receiver as the rows are written
    // (Mapcounts.h), so this reads one row a receiver.
    bool ReadMapObservationCounts(std::vector<receiver_struct>& receivers);
    // Stored observations keep the source positions of the list they were written with;
    // with a source list given, the observations read find their shots in it again by
    // key. Set it again after the list changes; nullptr leaves stored positions as they are.
    void SetSourceList(const std::vector<source_struct>* sources);
    // The same from an index built elsewhere (on another thread).
    void SetSourceIndex(std::shared_ptr<const ObservationSourceIndex> index);
    bool ReadFBs(receiver_struct& receiver);
    // A computation run's read: the columns the adjustment uses, not the receiver texts.
    // Sorted, numbered and matched to the source list as ReadFBs does.
    bool ReadRunObservations(receiver_struct& receiver);
    // Fills the columns the run's read left out into the observations it read, by row id,
    // so that they are whole again (the run's results in them kept). False when a row
    // held is no longer stored or the read failed.
    bool CompleteRunObservations(receiver_struct& receiver);
    // A computation run's write, one transaction: the receiver row with its computed
    // values and movement-detection rows, and the result columns of its observation rows,
    // updated by row id. Observations held without rows (made in memory) are written
    // whole; stored rows added or removed since the read make it fail and roll back.
    // Inside an open transaction (a group of receivers) only this receiver's part is
    // rolled back, and the group stays usable.
    bool WriteReceiverResults(receiver_struct& receiver);
    // For a manager whose only writes are WriteReceiverResults (a run's own connection):
    // the map counts' triggers stay off until its connection closes, as each of those
    // writes sets its receiver's counts itself. Held off a group at a time instead, every
    // statement of the connection is prepared again around each group. False when they
    // cannot be held off; each group then holds them off itself.
    bool HoldCountTriggersOff();
    bool WriteRMD(receiver_struct& receiver);
    bool ReadRMD(receiver_struct& receiver);

    // Whether the results changed since the SPS files were last written, kept with the
    // results so that it holds over a restart: set in the transaction of a change (a run's
    // write, a solved receiver to be solved again or removed by a re-read, an index command),
    // cleared once every SPS file was written.
    bool ReadSpsOutputOutdated(bool& outdated);
    bool MarkSpsOutputOutdated();
    bool MarkSpsOutputWritten();
    // Where the year's length the stored days were given with differs from the project's (its
    // year changed since), gives every stored observation the day a read with the project's
    // year gives it, and each receiver its own days (its time, a split's start) from them; one
    // transaction. `from` gets the length they had (0 when they stood), `changed` the
    // receivers whose own days changed. alsoDated gives days kept elsewhere again (from, to),
    // in the same transaction, while the stored observations still hold their earlier days.
    // Out of a year of 365 days into a leap year, a row stored on the next year's first day (1,
    // or 366 past the year's end) may be of a file's day 366, which only the file tells:
    // readAgain gets the data files of such rows, stored as to be read again.
    using DaysDating = std::function<void(DB::SQLite& connection, std::int32_t from, std::int32_t to)>;
    bool DateObservations(std::int32_t& from, std::vector<ReceiverDays>& changed, const DaysDating& alsoDated = {},
                          std::vector<std::int32_t>* readAgain = nullptr);

    bool WriteReceivers(std::vector<receiver_struct>& receivers, bool withObservations, bool withRmd);
    bool WriteReceiverFull(receiver_struct& receiver);
    bool WriteReceiver(receiver_struct& receiver, bool withObservations, bool withRmd);
    bool WriteReceiverComputes(std::vector<receiver_struct>& receivers);
    bool WriteReceiverCompute(receiver_struct& receiver);
    bool ReadReceivers(std::vector<receiver_struct>& receivers, bool withObservations, bool withRmd);
    bool ReadReceiver(receiver_struct& receiver, bool withObservations, bool withRmd);
    bool DeleteReceiver(const receiver_struct& receiver);

    void DeleteDatabase();

private:
    // A re-read's operations run as the manager's do, in its connection (Rereadrows.h).
    friend class RereadRows;

    // Runs body inside one (nested) transaction: committed when it answers true,
    // rolled back when it answers false or raises (Dbmanagersteps.h).
    template <typename Body>
    bool RunWrite(Body body);
    template <typename Body>
    bool RunRead(Body body);

    bool WriteFileAttributeStep(file_attributes_struct& file);
    bool DeleteFileRowStep(const file_attributes_struct& file);
    bool WriteFBsStep(receiver_struct& receiver);
    bool ReadFBsStep(receiver_struct& receiver);
    void PrepareObservationsRead(receiver_struct& receiver);
    bool ReadRunObservationsStep(receiver_struct& receiver);
    bool CompleteRunObservationsStep(receiver_struct& receiver);
    bool UpdateObservationResultsStep(receiver_struct& receiver);
    bool WriteRMDStep(receiver_struct& receiver);
    bool ReadRMDStep(receiver_struct& receiver);
    bool WriteReceiverStep(receiver_struct& receiver, bool withObservations, bool withRmd);
    bool RefuseNonFiniteResults(const receiver_struct& receiver);
    bool RefuseNonFiniteObservations(const receiver_struct& receiver,
                                     const std::vector<DB::ColumnDef<FB_struct>>& columns, const char* what);
    bool RefuseNonFiniteRmd(const receiver_struct& receiver);
    bool WriteReceiverComputeStep(receiver_struct& receiver);
    void MarkSpsOutputOutdatedStep();
    // Marks the output outdated when the receiver holds a solved result, before that changes.
    void MarkSpsOutputOutdatedIfSolved(std::int32_t receiverId);
    // MarkReceiversUnsolved of one receiver, in the caller's transaction.
    bool MarkReceiverUnsolvedStep(std::int32_t id);
    // A split point's rows moved to the index whose time holds them after its days changed.
    bool RouteSplitPointRows(std::int32_t yearLength, std::vector<ReceiverDays>& changed);
    bool ReadReceiverStep(receiver_struct& receiver, bool withObservations, bool withRmd);

    // Puts the connection's temporary storage back in memory where the table aside closed
    // and left it on file, once no transaction is open (see RereadRows::CloseObservationStage).
    void ResetTempStore();

    std::unique_ptr<DB::TessorDB> database_;
    tessor_parms_struct parms_;
    std::string path_;
    std::shared_ptr<const ObservationSourceIndex> sourceIndex_;
    bool tempStoreResetPending_ = false;
    // Rows a run's result writes leave before they try again to keep a row's stored status,
    // and how many after the next miss (UpdateObservationResultsStep).
    std::size_t keepingWait_ = 0;
    std::size_t keepingNextWait_ = 8;
};
