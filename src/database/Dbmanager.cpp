/*
 * Keeps the project database for one folder and project name. It opens the database and runs
 * scoped transactions. It reads and writes file rows, sources, and receivers with their child rows
 * (SPS attributes, computed record, coefficients, observations, movement detection). It also
 * redates observation days when the year length the database was dated with changes. Each public
 * write wraps a Step method in RunWrite, and Step methods dereference database_ without checking,
 * so they must run inside such a call. Receivers are found by their key (line, point, index)
 * rather than by the id a record carries. Failures add text to Errors instead of throwing.
 */
#include "database/Dbmanager.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string_view>
#include <tuple>

#include "database/Dbmanagersteps.h"
#include "database/Filerowblocks.h"
#include "database/Mapcounts.h"
#include "framework/utils/Datetimeutils.h"
#include "framework/utils/Pathutils.h"
#include "model/Computedvalues.h"
#include "model/Recordsearch.h"
#include "model/Recordtexts.h"

namespace {

using DBManagerSteps::Because;
using DBManagerSteps::Label;

using ReceiverKey = std::tuple<double, double, std::int32_t>;

// The key that WriteReceivers compares: line number, point number and SPS index, in that order.
ReceiverKey KeyOf(const receiver_struct& receiver)
{
    return {receiver.linenum, receiver.num, receiver.sps_index};
}

constexpr const char* RolledBackMessage = DBManager::RolledBackText;

}  // namespace

// ---------------------------------------------------------------------------------
// Life cycle

std::string DBManager::DatabasePath(const tessor_parms_struct& parms)
{
    // The database file is the project name plus ".db" inside Db_Folder.
    return Utils::JoinPath(parms.Db_Folder, parms.Project_Name + ".db");
}

// Any failure here returns with a message in Errors and database_ left empty, which IsOpen
// reports. A successful open still copies the engine's own errors and warnings.
DBManager::DBManager(const tessor_parms_struct& parms) : parms_(parms), path_(DatabasePath(parms))
{
    if (parms_.Db_Folder.empty()) {
        Errors.push_back("No folder is set for the project database");
        return;
    }
    if (!Utils::EnsureFolderExists(parms_.Db_Folder)) {
        Errors.push_back("Unable to create folder " + parms_.Db_Folder);
        return;
    }
    try {
        database_ = std::make_unique<DB::TessorDB>(path_, DB::SQLite::ReadWrite);
    } catch (const std::exception& e) {
        Errors.push_back(e.what());
        return;
    }
    Errors.insert(Errors.end(), database_->Errors.begin(), database_->Errors.end());
    Warnings.insert(Warnings.end(), database_->Warnings.begin(), database_->Warnings.end());
}

DBManager::~DBManager() { DeleteDatabase(); }

void DBManager::DeleteDatabase() { database_.reset(); }

// ---------------------------------------------------------------------------------
// Transactions

DBManager::ScopedTransaction::ScopedTransaction(DBManager& manager, Writes writes) : manager_(manager)
{
    // A manager with no open database gets no transaction, so Commit on it answers false.
    if (!manager_.IsOpen())
        return;
    try {
        transaction_ = std::make_unique<DB::SQLiteTransaction>(*manager_.database_->GetConnection());
        // Only a Results write holds a MapCounts::TriggersOff, and only for as long as the
        // transaction lives.
        if (writes == Writes::Results)
            quiet_ = std::make_unique<MapCounts::TriggersOff>(*manager_.database_->GetConnection());
    } catch (const std::exception& e) {
        manager_.Errors.push_back(e.what());
        transaction_.reset();
    }
}

DBManager::ScopedTransaction::~ScopedTransaction()
{
    // The trigger guard is released before the transaction ends, both here and in Commit. After a
    // transaction that was never committed, the temporary store is reset.
    quiet_.reset();
    if (!transaction_)
        return;
    transaction_.reset();
    manager_.ResetTempStore();
}

bool DBManager::ScopedTransaction::Commit()
{
    quiet_.reset();
    if (!transaction_)
        return false;
    // Moving the transaction out means a second Commit, or the destructor afterwards, finds no
    // transaction and does nothing with it.
    auto transaction = std::move(transaction_);
    DB::SQLite& connection = *manager_.database_->GetConnection();
    // When the connection already has a rollback pending, the transaction is rolled back instead
    // of committed. The message is added only once the outermost transaction is gone (depth 0), so
    // a nested one adds none.
    if (connection.RollbackPending()) {
        transaction->Rollback();
        if (connection.TransactionDepth() == 0)
            manager_.Errors.push_back(RolledBackMessage);
        return false;
    }
    try {
        transaction->Commit();
        transaction.reset();
        manager_.ResetTempStore();
        return true;
    } catch (const std::exception& e) {
        manager_.Errors.push_back(e.what());
        manager_.Errors.push_back(RolledBackMessage);
        return false;
    }
}

// ---------------------------------------------------------------------------------
// Files

bool DBManager::WriteFileAttributeStep(file_attributes_struct& file)
{
    // An existing row is matched by path and updated under its stored id. Otherwise the record is
    // inserted.
    DB::TessorDB& db = *database_;
    const DB::FileNameFilter byPath(file.path);
    if (db.File->HasRows(byPath)) {
        // The row found by path is the one written, whatever id the record carries.
        file_attributes_struct stored;
        if (!db.File->SelectOne(stored, byPath))
            return false;
        file.id = stored.id;
        return db.File->Update(file);
    }
    return db.File->Insert(file, true);
}

bool DBManager::WriteFileAttributes(std::vector<file_attributes_struct>& files)
{
    // Makes the table match the list. Stored rows whose path is not in the list are deleted first,
    // then every file is written. A file that fails does not stop the rest, but the result becomes
    // false.
    return RunWrite([&] {
        DB::TessorDB& db = *database_;
        std::vector<file_attributes_struct> stored;
        db.File->SelectAll(stored);
        std::set<std::string> paths;
        for (const file_attributes_struct& file : files)
            paths.insert(file.path);
        for (const file_attributes_struct& row : stored) {
            if (!paths.count(row.path))
                db.File->DeleteWhere(DB::IdFilter(row.id));
        }
        bool result = true;
        for (file_attributes_struct& file : files) {
            if (!WriteFileAttributeStep(file))
                result = false;
        }
        return result;
    });
}

bool DBManager::ReadFileAttributes(std::vector<file_attributes_struct>& files)
{
    // An empty table is a success with no rows.
    const bool ok = RunRead([&] { return database_->File->SelectAll(files) || database_->File->LastError().empty(); });
    // The reason is appended only while the database is open, since Because reads the table
    // object.
    if (!ok)
        Errors.push_back("Error reading file attributes" + (IsOpen() ? Because(*database_->File) : std::string()));
    return ok;
}

bool DBManager::WriteFileAttribute(file_attributes_struct& file)
{
    return RunWrite([&] { return WriteFileAttributeStep(file); });
}

// 1 deleted, 0 no such row, -1 the delete failed.
static int DeleteFileRowIn(DB::TessorDB& db, const file_attributes_struct& file)
{
    // Each outcome is checked by id; the delete is attempted only when a row exists.
    const DB::IdFilter byId(file.id);
    if (!db.File->HasRows(byId))
        return 0;
    return db.File->DeleteWhere(byId) ? 1 : -1;
}

// A missing row counts as success for the step.
bool DBManager::DeleteFileRowStep(const file_attributes_struct& file) { return DeleteFileRowIn(*database_, file) >= 0; }

bool DBManager::DeleteFileRecords(const file_attributes_struct& file)
{
    // Deletes the file's rows from sources, receivers and observations, touching only tables that
    // have such rows. The file row is deleted even when one of those deletes failed; the answer is
    // then false.
    return RunWrite([&] {
        DB::TessorDB& db = *database_;
        const DB::FileIdFilter byFile(file.id);
        bool ok = true;
        for (DB::SQLiteDBDao* table : {static_cast<DB::SQLiteDBDao*>(db.Source), static_cast<DB::SQLiteDBDao*>(db.Receiver),
                                       static_cast<DB::SQLiteDBDao*>(db.FB)}) {
            if (table->HasRows(byFile) && !table->DeleteWhere(byFile))
                ok = false;
        }
        return DeleteFileRowStep(file) && ok;
    });
}

bool DBManager::DeleteFileRow(const file_attributes_struct& file)
{
    // Answers true only when a row was actually deleted. A missing row still completes the write
    // but answers false.
    int outcome = -1;
    const bool ok = RunWrite([&] {
        outcome = DeleteFileRowIn(*database_, file);
        return outcome >= 0;
    });
    return ok && outcome == 1;
}

// ---------------------------------------------------------------------------------
// A copy of another project database

void DBManager::RemoveDatabaseFile(const std::string& path)
{
    // Removes the database together with its log, index and journal files. Removal errors are
    // ignored, so missing files are fine.
    std::error_code error;
    for (const char* suffix : {"", "-wal", "-shm", "-journal"})
        std::filesystem::remove(path + suffix, error);
}

// Copies a database of the current schema version by running vacuum into. noRoom is optional and
// is set only on an engine error.
bool DBManager::CopyDatabaseFile(const std::string& from, const std::string& to, std::vector<std::string>& errors,
                                 bool* noRoom)
{
    // Anything already at the target is removed first, because vacuum into needs the target file
    // to be new or empty.
    RemoveDatabaseFile(to);
    try {
        // Not read-only: a read-only last connection leaves the source's -wal and -shm behind.
        DB::SQLite source(from, DB::SQLite::ReadWrite);
        const std::int32_t version = source.ExecuteScalar("pragma user_version");
        // The schema version is read from user_version. A mismatch copies nothing and reports both
        // versions.
        if (version != DB::TessorDB::SchemaVersion) {
            errors.push_back("The database " + from + " is of version " + std::to_string(version) + ", not " +
                             std::to_string(DB::TessorDB::SchemaVersion) + ": its rows were not copied");
            return false;
        }
        source.Query("vacuum into ?", DB::SQLiteFilter("", {to}));
    } catch (const DB::SQLiteException& e) {
        if (noRoom)
            *noRoom = e.NoRoom();
        errors.push_back("Unable to copy the database " + from + " to " + to + ": " + e.what());
        // A partly written copy is removed on either kind of failure.
        RemoveDatabaseFile(to);
        return false;
    } catch (const std::exception& e) {
        errors.push_back("Unable to copy the database " + from + " to " + to + ": " + e.what());
        RemoveDatabaseFile(to);
        return false;
    }
    return true;
}

bool DBManager::ReplaceDatabaseFile(const std::string& from, const std::string& to, std::vector<std::string>& errors)
{
    std::error_code error;
    // Only a database (or an empty file) is replaced: anything else there is the person's.
    // Its type is known before a byte is read: a pipe would hold the read.
    if (std::filesystem::exists(to, error)) {
        // Refuses a target that cannot be opened or that does not start with the SQLite header. An
        // empty file (got 0) counts as a database and is replaced.
        std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(Utils::OpenPlainFile(to), &std::fclose);
        if (!in) {
            errors.push_back(to + " is not a project database (" + Utils::FileAccessReason(to) +
                             "): it was left as it is");
            return false;
        }
        char header[16] = {};
        const std::size_t got = std::fread(header, 1, sizeof header, in.get());
        if (got != 0 && std::string_view(header, got) != std::string_view("SQLite format 3\0", 16)) {
            errors.push_back(to + " is not a project database: it was left as it is");
            return false;
        }
    }
    // The log and index of the database replaced would be taken as the new one's.
    for (const char* suffix : {"-wal", "-shm", "-journal"})
        std::filesystem::remove(to + suffix, error);
    // The rename is the only step that moves from into place; on failure both files stay where
    // they were.
    std::filesystem::rename(from, to, error);
    if (error) {
        errors.push_back("Unable to put " + from + " in the place of " + to + ": " + error.message());
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------
// Sources

bool DBManager::WriteSources(std::vector<source_struct>& sources)
{
    // An empty list is refused without touching the table. Otherwise all rows are deleted and the
    // list is inserted, inside one write.
    if (sources.empty())
        return false;
    return RunWrite([&] {
        if (database_->Source->DeleteAll() && database_->Source->InsertAll(sources, true))
            return true;
        Errors.push_back("Unable to write sources" + Because(*database_->Source));
        return false;
    });
}

bool DBManager::ReadSources(std::vector<source_struct>& sources)
{
    // A closed manager answers false and adds no message. An empty table succeeds and leaves
    // sources as it was.
    if (!IsOpen())
        return false;
    const bool ok = RunRead([&] {
        if (database_->Source->IsEmpty())
            return true;
        return database_->Source->SelectAll(sources);
    });
    if (!ok)
        Errors.push_back("Error reading sources" + (IsOpen() ? Because(*database_->Source) : std::string()));
    return ok;
}

// ---------------------------------------------------------------------------------
// Receivers

// A value that is not a number is never stored: the receiver's write is refused and says so.
bool DBManager::RefuseNonFiniteResults(const receiver_struct& receiver)
{
    // FirstNonFiniteComputedValue names the first offending field; an empty name means all values
    // are finite.
    const std::string name = FirstNonFiniteComputedValue(receiver.compute);
    if (name.empty())
        return false;
    Errors.push_back("The results of receiver " + Label(receiver) + " were not written: its computed " + name +
                     " is not a number");
    return true;
}

// The same for the observation rows a write stores (the columns given); what names the
// rows in the message ("results", "observations").
bool DBManager::RefuseNonFiniteObservations(const receiver_struct& receiver,
                                            const std::vector<DB::ColumnDef<FB_struct>>& columns, const char* what)
{
    // Stops at the first observation with a non-finite column among those given. It is named by
    // ObservationName, or by its 1-based position when that is empty; for example, the third
    // observation shows as "number 3".
    for (std::size_t i = 0; i < receiver.fbs.size(); ++i) {
        const FB_struct& fb = receiver.fbs[i];
        const std::string_view name = DB::FirstNonFiniteColumn(fb, columns);
        if (name.empty())
            continue;
        const std::string observation = ObservationName(fb);
        Errors.push_back(std::string("The ") + what + " of receiver " + Label(receiver) + " were not written: the " +
                         std::string(name) + " of its observation " +
                         (observation.empty() ? "number " + std::to_string(i + 1) : observation) +
                         " is not a number");
        return true;
    }
    return false;
}

// And for its movement-detection rows, when it has rows to store.
bool DBManager::RefuseNonFiniteRmd(const receiver_struct& receiver)
{
    // Nothing is checked when there are no movement-detection rows to store.
    if (receiver.rmd_count <= 0)
        return false;
    std::string what;
    // The results row is checked first, then the window rows in order. The loop stops at the first
    // hit, so what names the row that failed.
    std::string_view name = DB::FirstNonFiniteColumn(receiver.rmd, DB::RMDResultsDao::Columns());
    if (!name.empty())
        what = "movement-detection";
    for (std::size_t i = 0; name.empty() && i < receiver.rmd.data.size(); ++i) {
        const RMD_data_struct& row = receiver.rmd.data[i];
        name = DB::FirstNonFiniteColumn(row, DB::RMDDataDao::Columns());
        what = "movement-detection windows " + std::to_string(row.lo_min) + "-" + std::to_string(row.hi_max);
    }
    if (name.empty())
        return false;
    Errors.push_back("The results of receiver " + Label(receiver) + " were not written: the " + std::string(name) +
                     " of its " + what + " is not a number");
    return true;
}

// Writes one receiver and replaces its child rows, all under the id of the stored row with the
// same key. A failure to write the receiver row stops there. A failure in any child table is
// reported and the other child tables are still written, with the answer becoming false.
bool DBManager::WriteReceiverStep(receiver_struct& receiver, bool withObservations, bool withRmd)
{
    // Refused before anything is written: a movement-detection write that fails later
    // would otherwise leave the receiver stored without its rows.
    if (RefuseNonFiniteResults(receiver) || (withRmd && RefuseNonFiniteRmd(receiver)))
        return false;
    DB::TessorDB& db = *database_;
    const DB::ReceiverFilter key(receiver);
    bool written;
    // Updates the row matched by key under its stored id; a receiver with no stored row is
    // inserted.
    if (db.Receiver->HasRows(key)) {
        // The row found by key is the one written, whatever id the record carries.
        receiver_struct stored;
        written = db.Receiver->SelectOne(stored, key);
        if (written) {
            receiver.id = stored.id;
            written = db.Receiver->Update(receiver);
        }
    } else {
        written = db.Receiver->Insert(receiver, true);
    }
    if (!written) {
        Errors.push_back("Unable to create receiver " + Label(receiver) + Because(*db.Receiver));
        return false;
    }

    bool result = true;
    const DB::ReceiverIdFilter mine(receiver.id);

    // Each child table is rewritten by deleting the receiver's rows and inserting new ones stamped
    // with the receiver id.
    receiver.sps_attributes.receiver_id = receiver.id;
    if (!db.SPSAttributes->DeleteWhere(mine) || !db.SPSAttributes->Insert(receiver.sps_attributes)) {
        Errors.push_back("Unable to write sps attributes for receiver " + Label(receiver) + Because(*db.SPSAttributes));
        result = false;
    }

    receiver.compute.receiver_id = receiver.id;
    if (!db.ReceiverCompute->DeleteWhere(mine) || !db.ReceiverCompute->Insert(receiver.compute)) {
        Errors.push_back("Unable to write compute results for receiver " + Label(receiver) + Because(*db.ReceiverCompute));
        result = false;
    }

    // A receiver to be solved again has no current solution, so no pick polynomial either.
    if (receiver.status == ReceiverStatus::NotComputed)
        receiver.compute.coefficients.clear();
    // Each coefficient value becomes its own row, in order. An empty list leaves the receiver with
    // no coefficient rows.
    std::vector<coeff_struct> coefficients;
    coefficients.reserve(receiver.compute.coefficients.size());
    for (double value : receiver.compute.coefficients) {
        coeff_struct row;
        row.receiver_id = receiver.id;
        row.value = value;
        coefficients.push_back(row);
    }
    if (!db.Coefficient->DeleteWhere(mine) || !db.Coefficient->InsertAll(coefficients)) {
        Errors.push_back("Unable to write coefficients for receiver " + Label(receiver) + Because(*db.Coefficient));
        result = false;
    }

    if (withObservations && !WriteFBsStep(receiver))
        result = false;

    if (withRmd && !WriteRMDStep(receiver)) {
        // Its outcome leaves the result alone, but what is stored must agree: no
        // movement-detection rows, and a receiver row that says so.
        receiver.rmd_count = 0;
        // All three movement-detection tables are cleared, and the receiver row is updated so that
        // its zero count is stored.
        if (!db.RMDResults->DeleteWhere(mine) || !db.RMDData->DeleteWhere(mine) || !db.RMDFbIdx->DeleteWhere(mine) ||
            !db.Receiver->Update(receiver))
            result = false;
    }
    return result;
}

bool DBManager::WriteReceiver(receiver_struct& receiver, bool withObservations, bool withRmd)
{
    // One receiver is written in one write; WriteReceiverFull below asks for observations and
    // movement detection too.
    return RunWrite([&] { return WriteReceiverStep(receiver, withObservations, withRmd); });
}

bool DBManager::WriteReceiverFull(receiver_struct& receiver) { return WriteReceiver(receiver, true, true); }

// Makes the receiver table match the list. Stored receivers whose key is not in the list are
// deleted, then every receiver is written. One failing receiver does not stop the others.
bool DBManager::WriteReceivers(std::vector<receiver_struct>& receivers, bool withObservations, bool withRmd)
{
    const bool ok = RunWrite([&] {
        DB::TessorDB& db = *database_;
        std::vector<receiver_struct> stored;
        db.Receiver->SelectAll(stored);
        std::set<ReceiverKey> keys;
        for (const receiver_struct& receiver : receivers)
            keys.insert(KeyOf(receiver));
        for (auto row = stored.rbegin(); row != stored.rend(); ++row) {
            if (!keys.count(KeyOf(*row)))
                db.Receiver->DeleteWhere(DB::ReceiverFilter(*row));
        }
        bool result = true;
        for (receiver_struct& receiver : receivers) {
            if (!WriteReceiverStep(receiver, withObservations, withRmd))
                result = false;
        }
        return result;
    });
    // An empty list empties the table; that is done, yet it answers false.
    return ok && !receivers.empty();
}

// Rewrites only the computed record. A receiver without a stored row succeeds with nothing
// written, and the record takes the stored id.
bool DBManager::WriteReceiverComputeStep(receiver_struct& receiver)
{
    if (RefuseNonFiniteResults(receiver))
        return false;
    DB::TessorDB& db = *database_;
    const DB::ReceiverFilter key(receiver);
    if (!db.Receiver->HasRows(key))
        return true;
    receiver_struct stored;
    if (!db.Receiver->SelectOne(stored, key))
        return false;
    receiver.id = stored.id;
    receiver.compute.receiver_id = receiver.id;
    const DB::ReceiverIdFilter mine(receiver.id);
    return db.ReceiverCompute->DeleteWhere(mine) && db.ReceiverCompute->Insert(receiver.compute);
}

bool DBManager::WriteReceiverCompute(receiver_struct& receiver)
{
    return RunWrite([&] { return WriteReceiverComputeStep(receiver); });
}

bool DBManager::WriteReceiverComputes(std::vector<receiver_struct>& receivers)
{
    return RunWrite([&] {
        bool result = true;
        for (receiver_struct& receiver : receivers) {
            if (!WriteReceiverComputeStep(receiver))
                result = false;
        }
        return result;
    });
}

// Fills the record from the row matched by key and then reads each child table in turn. Each step
// runs only if the one before it succeeded, so the first failure skips the rest.
bool DBManager::ReadReceiverStep(receiver_struct& receiver, bool withObservations, bool withRmd)
{
    DB::TessorDB& db = *database_;
    const DB::ReceiverFilter key(receiver);
    // Reading the row gives the receiver its row's id: the child rows are read by it,
    // never by an id the caller brought along.
    bool chain = db.Receiver->SelectOne(receiver, key);
    // Checked after the select, so a key with no row fails here whatever the select returned.
    if (!db.Receiver->HasRows(key)) {
        Errors.push_back("Unable to read receiver " + Label(receiver));
        return false;
    }
    const DB::ReceiverIdFilter mine(receiver.id);

    if (chain)
        chain = db.SPSAttributes->SelectOne(receiver.sps_attributes, mine);
    else
        Errors.push_back("Unable to read SPS attributes for receiver" + Label(receiver) + Because(*db.Receiver));

    if (chain)
        chain = db.ReceiverCompute->SelectOne(receiver.compute, mine);
    else
        Errors.push_back("Unable to read compute attributes for receiver" + Label(receiver) + Because(*db.SPSAttributes));

    // A failed coefficient select leaves the list empty without breaking the chain.
    if (chain) {
        // A receiver without rows has no coefficients, whatever the record held before.
        receiver.compute.coefficients.clear();
        std::vector<coeff_struct> rows;
        if (db.Coefficient->Select(rows, mine)) {
            for (const coeff_struct& row : rows)
                receiver.compute.coefficients.push_back(row.value);
        }
    } else {
        Errors.push_back("Unable to read compute attributes for receiver" + Label(receiver) + Because(*db.ReceiverCompute));
    }

    // Observations and movement detection are read only on request and only after the receiver's
    // own rows succeeded.
    if (chain && withObservations)
        chain = ReadFBsStep(receiver);
    if (chain && withRmd)
        chain = ReadRMDStep(receiver);
    return chain;
}

bool DBManager::ReadReceiver(receiver_struct& receiver, bool withObservations, bool withRmd)
{
    return RunRead([&] { return ReadReceiverStep(receiver, withObservations, withRmd); });
}

bool DBManager::ReadReceivers(std::vector<receiver_struct>& receivers, bool withObservations, bool withRmd)
{
    // Every receiver is read, even after one fails; the answer is false if any failed.
    const bool ok = RunRead([&] {
        // An empty table is a success with no rows.
        bool result = database_->Receiver->SelectAll(receivers) || database_->Receiver->LastError().empty();
        for (receiver_struct& receiver : receivers) {
            if (!ReadReceiverStep(receiver, withObservations, withRmd))
                result = false;
        }
        return result;
    });
    if (!ok)
        Errors.push_back("Error reading receivers" + (IsOpen() ? Because(*database_->Receiver) : std::string()));
    return ok;
}

// outdated starts false, so a failed read answers false with it unset.
bool DBManager::ReadSpsOutputOutdated(bool& outdated)
{
    outdated = false;
    return RunRead([&] {
        DB::SQLite& connection = *database_->GetConnection();
        const std::string table(DB::TessorDB::SpsOutputTable);
        // A database opened read-only may be of a version from before it was kept.
        if (!connection.HasTable(table))
            outdated = connection.ExecuteScalar("select " + DB::TessorDB::SolvedReceiverExists()) != 0;
        else
            outdated = connection.ExecuteScalar("select outdated from " + table + " where id = 1") != 0;
        return true;
    });
}

// Only flips a clear flag, so running it again changes nothing.
void DBManager::MarkSpsOutputOutdatedStep()
{
    // Once per receiver of a run: kept prepared.
    database_->GetConnection()->ExecuteCached("update " + std::string(DB::TessorDB::SpsOutputTable) +
                                              " set outdated = 1 where outdated = 0");
}

// Sets the flag only when the receiver with this id is solved, per SolvedReceiverExists.
void DBManager::MarkSpsOutputOutdatedIfSolved(std::int32_t receiverId)
{
    database_->GetConnection()->Query("update " + std::string(DB::TessorDB::SpsOutputTable) +
                                          " set outdated = 1 where outdated = 0 and " +
                                          DB::TessorDB::SolvedReceiverExists("id = ?"),
                                      DB::SQLiteFilter("", {receiverId}));
}

bool DBManager::MarkSpsOutputOutdated()
{
    return RunWrite([&] {
        MarkSpsOutputOutdatedStep();
        return true;
    });
}

// A split point's rows go by its splits' times: where the year's length puts a row of one
// index on another side of a split (a day the year no longer has is the next year's first),
// the row goes to the index whose time holds it, as a read of the rows would place it.
bool DBManager::RouteSplitPointRows(std::int32_t yearLength, std::vector<ReceiverDays>& changed)
{
    // Collects every point that has at least one index with a split day.
    DB::SQLite& connection = *database_->GetConnection();
    std::vector<std::pair<double, double>> points;
    if (auto row = connection.Query("select distinct linenum, num from receiver where split_day >= 0"))
        do
            points.emplace_back(row->GetDouble(0), row->GetDouble(1));
        while (row->Next());
    std::set<std::int32_t> moved;
    for (const auto& [line, point] : points) {
        struct Start {
            std::int32_t id;
            std::int32_t day;
            double time;
        };
        std::vector<Start> starts;
        // Indexes with split_day >= 0 are the split starts; the one below 0 is the point's unsplit
        // first index.
        std::int32_t unsplit = 0;
        std::int32_t unsplitCount = 0;
        if (auto row = connection.Query("select id, split_day, split_time from receiver where linenum = ? and num = ?",
                                        DB::SQLiteFilter("", {line, point})))
            do {
                if (row->GetInt(1) >= 0) {
                    starts.push_back({row->GetInt(0), row->GetInt(1), row->GetDouble(2)});
                } else {
                    unsplit = row->GetInt(0);
                    ++unsplitCount;
                }
            } while (row->Next());
        // Only the point's first index begins before every split.
        if (unsplitCount != 1 || starts.empty())
            continue;
        std::vector<FB_struct> rows;
        std::vector<std::int32_t> holders;
        if (auto row = connection.Query("select fb.id, fb.receiver_id, fb.type, fb.day, fb.time from fb join receiver r "
                                        "on r.id = fb.receiver_id where r.linenum = ? and r.num = ?",
                                        DB::SQLiteFilter("", {line, point})))
            do {
                FB_struct& fb = rows.emplace_back();
                fb.id = row->GetInt(0);
                holders.push_back(row->GetInt(1));
                fb.type = row->GetChar(2);
                fb.day = row->GetInt(3);
                fb.time = row->GetDouble(4);
            } while (row->Next());
        // The latest day of the year, over the point's non-position rows and its split days. It
        // places the year end for DayAfterYearWrap so that days after it keep their time order.
        std::int32_t maxDay = 0;
        for (const FB_struct& fb : rows)
            if (!IsPositionObservation(fb))
                maxDay = std::max(maxDay, DayOfYear(fb.day, yearLength));
        for (const Start& start : starts)
            maxDay = std::max(maxDay, DayOfYear(start.day, yearLength));
        // Compares (day, time) pairs with the day unwrapped, so a row early in the next year sorts
        // after one late in the year.
        const auto wrapped = [&](std::int32_t day, double time) {
            return std::make_pair(DayAfterYearWrap(DayOfYear(day, yearLength), maxDay, yearLength), time);
        };
        // Starts are sorted by their unwrapped time, so the last start not after a row is its
        // index.
        std::sort(starts.begin(), starts.end(), [&](const Start& a, const Start& b) {
            return wrapped(a.day, a.time) < wrapped(b.day, b.time);
        });
        for (std::size_t k = 0; k < rows.size(); ++k) {
            if (IsPositionObservation(rows[k]))
                continue;
            // For example, with starts on day 10 and day 20, a row on day 15 goes to the day-10
            // index and a row on day 5 to the unsplit one. The comparison is <=, so a row at a
            // start's exact time belongs to that start.
            std::int32_t target = unsplit;
            for (const Start& start : starts)
                if (wrapped(start.day, start.time) <= wrapped(rows[k].day, rows[k].time))
                    target = start.id;
            // A row already held by its target is left alone, and no receiver is marked for it.
            if (target == holders[k])
                continue;
            // The row names its index as a split's rows do.
            connection.Query("update fb set receiver_id = r.id, Tindex = r.sps_index, r_index_name = case when "
                             "fb.r_index_name = '' then '' else cast(r.sps_index as text) end from receiver r "
                             "where r.id = ? and fb.id = ?",
                             DB::SQLiteFilter("", {target, rows[k].id}));
            // Both the index gaining a row and the one losing it have to be solved again.
            moved.insert(target);
            moved.insert(holders[k]);
        }
    }
    // Each moved index has its output flag set if it was solved and is marked unsolved. It is then
    // flagged in changed, or added there with its stored day and split day.
    for (const std::int32_t id : moved) {
        MarkSpsOutputOutdatedIfSolved(id);
        if (!MarkReceiverUnsolvedStep(id))
            return false;
        const auto found =
            std::find_if(changed.begin(), changed.end(), [&](const ReceiverDays& r) { return r.id == id; });
        if (found != changed.end()) {
            found->solveAgain = true;
            continue;
        }
        ReceiverDays days;
        days.id = id;
        days.solveAgain = true;
        if (auto row = connection.Query("select day, split_day from receiver where id = ?", DB::SQLiteFilter("", {id}))) {
            days.day = row->GetInt(0);
            days.splitDay = row->GetInt(1);
        }
        changed.push_back(days);
    }
    return true;
}

bool DBManager::DateObservations(std::int32_t& from, std::vector<ReceiverDays>& changed, const DaysDating& alsoDated,
                                 std::vector<std::int32_t>* readAgain)
{
    // The year length comes from the project's start year, for example 366 for a leap year.
    const std::int32_t yearLength = Utils::DaysInYear(parms_.Start_Year);
    // Cleared before the write, so a failed or unopened write leaves from at 0 and changed empty.
    from = 0;
    changed.clear();
    return RunWrite([&] {
        changed.clear();
        if (readAgain)
            readAgain->clear();
        DB::SQLite& connection = *database_->GetConnection();
        const std::string table = DB::TessorDB::PositionDatingTable;
        // Already dated with this year length: nothing is done.
        if (connection.ExecuteScalar("select count(*) from " + table + " where id = 1 and year_length = ?",
                                     {yearLength}) != 0)
            return true;
        // A database that never kept it was dated with the year it is opened with.
        if (connection.ExecuteScalar("select count(*) from " + table) != 0) {
            const std::int32_t was = connection.ExecuteScalar("select year_length from " + table + " where id = 1");
            // The caller's hook runs before any row here is redated and sees both lengths.
            if (alsoDated)
                alsoDated(connection, was, yearLength);
            // When a 365-day dating becomes 366, every file with a non-position row on day 1 or
            // day 366 has its size, times and digest reset. readAgain lists those files.
            if (was == 365 && yearLength == 366) {
                std::vector<std::int32_t> files;
                if (auto row = connection.Query("select distinct file_id from fb where day in (1, 366) and " +
                                                DB::NotPositionRowSql()))
                    do
                        files.push_back(row->GetInt(0));
                    while (row->Next());
                for (const std::int32_t id : files)
                    connection.Query(std::string("update ") + DB::FileDao::Name +
                                         " set size = -1, mtime_ns = -1, read_ns = -1, content_digest = 0 where id = ?",
                                     DB::SQLiteFilter("", {id}));
                if (readAgain)
                    *readAgain = files;
            }
            // A file's row blocks describe its rows as read with the year they were read in:
            // a day of the year can read otherwise now, and the next read compares the rows.
            connection.Execute(std::string("delete from ") + FileRowBlocks::Table);
            std::vector<ReceiverDays> receivers;
            std::vector<double> times;
            std::vector<std::pair<double, double>> points;
            if (auto row = connection.Query("select id, day, split_day, time, linenum, num from receiver order by id"))
                do {
                    receivers.push_back({row->GetInt(0), row->GetInt(1), row->GetInt(2)});
                    times.push_back(row->GetDouble(3));
                    points.emplace_back(row->GetDouble(4), row->GetDouble(5));
                } while (row->Next());
            std::vector<FB_struct> rows;
            // A split's start is a moment of its point: the year end is placed from the days
            // of the point's rows, every index's, before any of them changes.
            std::map<std::int32_t, std::int32_t> splitDays;
            // Split days are redated first, from all of the point's rows across every index, so
            // every index of the point sees the year end before its own rows change.
            for (std::size_t i = 0; i < receivers.size(); ++i) {
                const ReceiverDays& r = receivers[i];
                // A receiver with no split day is skipped here and keeps its own.
                if (r.splitDay <= 0)
                    continue;
                rows = PointDatingRows(connection, points[i]);
                std::int32_t day = r.splitDay;
                std::int32_t* const split[] = {&day};
                RedateObservationDays(rows, was, yearLength, split);
                splitDays[r.id] = day;
            }
            for (std::size_t i = 0; i < receivers.size(); ++i) {
                const ReceiverDays& r = receivers[i];
                rows.clear();
                if (auto row = connection.Query("select id, type, day, time from fb where receiver_id = ? order by id",
                                                DB::SQLiteFilter("", {r.id})))
                    do {
                        FB_struct& fb = rows.emplace_back();
                        fb.id = row->GetInt(0);
                        fb.type = row->GetChar(1);
                        fb.day = row->GetInt(2);
                        fb.time = row->GetDouble(3);
                    } while (row->Next());
                // The days before redating are kept, to find changed rows and compare time orders.
                std::vector<std::int32_t> before;
                before.reserve(rows.size());
                for (const FB_struct& fb : rows)
                    before.push_back(fb.day);
                ReceiverDays now = r;
                if (const auto split = splitDays.find(r.id); split != splitDays.end())
                    now.splitDay = split->second;
                // The result's day is its first dated observation's, as the adjustment took it.
                const ObservedDay result[] = {{&now.day, times[i]}};
                RedateObservationDays(rows, was, yearLength, {}, result);
                // The adjustment took the rows in time order and its day from the first dated:
                // where a day of the year now reads otherwise (a leap year's last day) and that
                // order or that day changed, its result no longer follows from its rows.
                std::vector<std::size_t> order;
                for (std::size_t k = 0; k < rows.size(); ++k)
                    if (!IsPositionObservation(rows[k]))
                        order.push_back(k);
                const auto inTime = [&](const auto& dayOf) {
                    std::vector<std::size_t> sorted = order;
                    std::stable_sort(sorted.begin(), sorted.end(), [&](std::size_t a, std::size_t b) {
                        return std::make_pair(dayOf(a), rows[a].time) < std::make_pair(dayOf(b), rows[b].time);
                    });
                    return sorted;
                };
                // A receiver must be solved again when it lost its result day, or when its
                // non-position rows sort into a different time order. For example, rows on day 366
                // and day 1 swap order once 366 reads as this year's last day.
                now.solveAgain = (r.day > 0 && now.day <= 0) ||
                                 inTime([&](std::size_t k) { return before[k]; }) !=
                                     inTime([&](std::size_t k) { return rows[k].day; });
                if (now.solveAgain && !MarkReceiverUnsolvedStep(r.id))
                    return false;
                // Only rows whose day changed are written, through one cached statement that is
                // reset between uses.
                auto update = connection.GetCachedQuery("update fb set day = ? where id = ?");
                bool first = true;
                for (std::size_t k = 0; k < rows.size(); ++k) {
                    if (rows[k].day == before[k])
                        continue;
                    if (!first)
                        update->Reset();
                    first = false;
                    update->BindInt(rows[k].day);
                    update->BindInt(rows[k].id);
                    connection.Execute(*update);
                }
                // An unchanged receiver row is still reported in changed when it must be solved
                // again.
                if (now.day == r.day && now.splitDay == r.splitDay) {
                    if (now.solveAgain)
                        changed.push_back(now);
                    continue;
                }
                // The SPS files write the receiver's day.
                MarkSpsOutputOutdatedIfSolved(r.id);
                connection.Query("update receiver set day = ?, split_day = ? where id = ?",
                                 DB::SQLiteFilter("", {now.day, now.splitDay, r.id}));
                changed.push_back(now);
            }
            // Routing runs only when some split day was redated; a failure there abandons the
            // write.
            if (!splitDays.empty() && !RouteSplitPointRows(yearLength, changed))
                return false;
            // A non-zero from tells the caller that redating happened and with which previous
            // length.
            from = was;
        }
        // Row 1 records the current year length, so the next call with the same length returns at
        // once.
        auto keep = connection.GetQuery("insert or replace into " + table + " (id, year_length) values (1, ?)", -1);
        keep->BindInt(yearLength);
        connection.Execute(*keep);
        return true;
    });
}

bool DBManager::MarkSpsOutputWritten()
{
    // Clears the outdated flag set by the marking methods above.
    return RunWrite([&] {
        database_->GetConnection()->Execute("update " + std::string(DB::TessorDB::SpsOutputTable) +
                                            " set outdated = 0 where outdated = 1");
        return true;
    });
}

bool DBManager::DeleteReceiver(const receiver_struct& receiver)
{
    return RunWrite([&] {
        // The receiver is found by key, not by its record's id.
        if (database_->Receiver->DeleteWhere(DB::ReceiverFilter(receiver)))
            return true;
        Errors.push_back("Unable to delete receiver " + Label(receiver) + Because(*database_->Receiver));
        return false;
    });
}
