#include "database/Tessordb.h"

#include <filesystem>
#include <mutex>
#include <set>
#include <utility>
#include <system_error>

#include "database/Filerowblocks.h"
#include "database/Mapcounts.h"

namespace DB {
namespace {

// A name beside the database that no file has yet: "<name>.v<version>.backup.db",
// then "<name>.v<version>.backup-2.db" and on.
std::string FreeBackupPath(const std::string& path, std::int32_t version)
{
    const std::filesystem::path original(path);
    const std::filesystem::path folder = original.parent_path();
    const std::string stem = original.stem().string() + ".v" + std::to_string(version) + ".backup";
    std::error_code error;
    for (int n = 1;; ++n) {
        const std::filesystem::path candidate =
            folder / (n == 1 ? stem + ".db" : stem + "-" + std::to_string(n) + ".db");
        if (!std::filesystem::exists(candidate, error))
            return candidate.string();
    }
}

// The schemas (every entry of the file's schema table, as stored) that a full check found
// whole at this version, in any file this process opened. The check reads nothing but
// those entries, so a file that holds the same ones passes it again.
class CheckedSchemas {
public:
    bool Contains(const std::string& schema)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return schemas_.count(schema) != 0;
    }
    void Add(const std::string& schema)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        schemas_.insert(schema);
    }

private:
    std::mutex mutex_;
    std::set<std::string> schemas_;
};

CheckedSchemas& Checked()
{
    static CheckedSchemas checked;
    return checked;
}

// The file's schema entries as one text; empty when they cannot be read.
std::string SchemaText(SQLite& connection)
{
    try {
        auto query = connection.GetQuery(
            "select group_concat(type || char(31) || name || char(31) || tbl_name || char(31) || coalesce(sql, ''), "
            "char(30)) from sqlite_master",
            -1);
        SQLiteResult result(connection.Handle(), query->GetStatement(), false);
        return result.Next() ? std::string(result.GetText(0)) : std::string();
    } catch (const App::Exception&) {
        return {};
    }
}

}  // namespace

const std::vector<std::string>& TessorDB::RecordTableNames()
{
    static const std::vector<std::string> names = {
        ReceiverDao::Name, SPSAttributesDao::Name, ReceiverComputeDao::Name, CoefficientDao::Name,
        FBDao::Name,       SourceDao::Name,        FileDao::Name,            RMDResultsDao::Name,
        RMDDataDao::Name,  RMDFbIdxDao::Name};
    return names;
}

const std::vector<std::string>& TessorDB::TableNames()
{
    static const std::vector<std::string> names = [] {
        std::vector<std::string> all = RecordTableNames();
        for (const char* beside : {SpsOutputTable, FileRowBlocks::Table, MapCounts::Table, PositionDatingTable})
            all.emplace_back(beside);
        return all;
    }();
    return names;
}

std::vector<std::string> TessorDB::CreateStatements()
{
    return {ReceiverDao::CreateSql(), SPSAttributesDao::CreateSql(), ReceiverComputeDao::CreateSql(),
            CoefficientDao::CreateSql(), FBDao::CreateSql(), SourceDao::CreateSql(), FileDao::CreateSql(),
            RMDResultsDao::CreateSql(), RMDDataDao::CreateSql(), RMDFbIdxDao::CreateSql()};
}

std::vector<std::string> TessorDB::IndexStatements()
{
    std::vector<std::string> statements;
    for (auto part : {ReceiverDao::IndexSql(), SPSAttributesDao::IndexSql(), ReceiverComputeDao::IndexSql(),
                      CoefficientDao::IndexSql(), FBDao::IndexSql(), SourceDao::IndexSql(), FileDao::IndexSql(),
                      RMDResultsDao::IndexSql(), RMDDataDao::IndexSql(), RMDFbIdxDao::IndexSql()})
        statements.insert(statements.end(), part.begin(), part.end());
    // A receiver is found by its key on every write of it.
    statements.push_back("create index if not exists receiver_key_idx on receiver (linenum, num, sps_index);");
    // A re-read looks for the person's rejects among the rows that go, a receiver at a time:
    // they are few, and so is this index.
    statements.push_back("create index if not exists fb_reject_idx on fb (receiver_id) where status = " +
                         std::to_string(static_cast<std::int32_t>(ObservationStatus::Reject)) + ";");
    return statements;
}

std::string TessorDB::DropScript()
{
    std::string script;
    for (const std::string& table : TableNames())
        script += "drop table if exists " + table + ";";
    return script;
}

TessorDB::TessorDB(const std::string& path, int mode) : SQLiteDB(path, mode)
{
    if (HasErrors())
        return;
    try {
        // Reads the file's header: a file that is not a database (or is damaged) is
        // reported here instead of being taken for a new one.
        Connection->ExecuteScalar("pragma schema_version");
    } catch (const SQLiteException& e) {
        Errors.push_back("Unable to read the project database \"" + path + "\": " + e.what());
        return;
    }
    if (!IsReadOnly()) {
        const std::int32_t version = GetUserVersion();
        if (version > SchemaVersion) {
            Errors.push_back("The project database \"" + path + "\" has schema version " + std::to_string(version) +
                             ", newer than this program knows (" + std::to_string(SchemaVersion) +
                             "). It was left unchanged; open it with a newer version of the program.");
            return;
        }
        // A file of this version whose schema a check in this process found whole needs no
        // second check: each step opens its own connection.
        const std::string schema = version == SchemaVersion ? SchemaText(*Connection) : std::string();
        if (schema.empty() || !Checked().Contains(schema)) {
            for (const std::string& statement : CreateStatements())
                AddSchemaStatement(statement);
            for (const std::string& statement : IndexStatements())
                AddSchemaStatement(statement);
            if (version == 0 || version == SchemaVersion)
                CreateSchema(SchemaVersion);
            else if (!UpgradeSchema(version))
                return;
            if (!AddMissingColumns() || !AddSpsOutputState() || !AddFileBlocks() || !AddMapCounts() ||
                !AddPositionDating())
                return;
            if (!HasErrors() && GetUserVersion() == SchemaVersion)
                if (const std::string whole = SchemaText(*Connection); !whole.empty())
                    Checked().Add(whole);
        }
    }
    Receiver = AddDao(std::make_unique<ReceiverDao>());
    SPSAttributes = AddDao(std::make_unique<SPSAttributesDao>());
    ReceiverCompute = AddDao(std::make_unique<ReceiverComputeDao>());
    Coefficient = AddDao(std::make_unique<CoefficientDao>());
    FB = AddDao(std::make_unique<FBDao>());
    Source = AddDao(std::make_unique<SourceDao>());
    File = AddDao(std::make_unique<FileDao>());
    RMDResults = AddDao(std::make_unique<RMDResultsDao>());
    RMDData = AddDao(std::make_unique<RMDDataDao>());
    RMDFbIdx = AddDao(std::make_unique<RMDFbIdxDao>());
}

bool TessorDB::AddMissingColumns()
{
    // A database of this version made before the data file's own index was kept: its rows
    // stay, marked as not knowing it (a re-read then learns it from the file).
    try {
        if (Connection->ExecuteScalar("select count(*) from pragma_table_info('" + std::string(FBDao::Name) +
                                      "') where name = 'file_index'") == 0) {
            // Every file that gave rows is read again once, its size cleared, to learn them.
            Connection->BeginTransaction();
            try {
                Connection->Execute("alter table " + std::string(FBDao::Name) +
                                    " add column file_index integer not null default -1");
                Connection->Execute("update " + std::string(FileDao::Name) + " set size = -1, date_time = 0 where id in "
                                    "(select distinct file_id from " + std::string(FBDao::Name) + ")");
                Connection->EndTransaction();
            } catch (...) {
                Connection->Rollback();
                throw;
            }
        }
        // A database made before a file's time was kept to the nanosecond, with when it was
        // read and the settings it was read with: its rows stay and are compared as before,
        // on the whole-second local time, until their files are next read. One made before
        // a read's faults were kept takes its files as read without any.
        const std::string file(FileDao::Name);
        const std::vector<std::pair<std::string, std::string>> fileColumns = {
            {"mtime_ns", "integer not null default -1"},
            {"read_ns", "integer not null default -1"},
            {"read_settings", "text not null default ''"},
            {"skipped", "integer not null default 0"},
            {"read_errors", "text not null default ''"},
            // Without a digest a file whose time moved is read once more, and stores one.
            {"content_digest", "integer not null default 0"}};
        // One made before the person's splits were kept: its indexes begin at their first rows.
        const std::string receiver(ReceiverDao::Name);
        const std::vector<std::pair<std::string, std::string>> receiverColumns = {
            {"split_day", "integer not null default -1"}, {"split_time", "real not null default 0"}};
        std::vector<std::string> missing;
        for (const auto& [table, columns] : {std::pair{file, fileColumns}, std::pair{receiver, receiverColumns}})
            for (const auto& [name, declaration] : columns)
                if (Connection->ExecuteScalar("select count(*) from pragma_table_info('" + table +
                                              "') where name = '" + name + "'") == 0)
                    missing.push_back("alter table " + table + " add column " + name + " " + declaration);
        if (!missing.empty()) {
            SQLiteTransaction transaction(*Connection);
            for (const std::string& statement : missing)
                Connection->Execute(statement);
            transaction.Commit();
        }
    } catch (const App::Exception& e) {
        Errors.push_back("Unable to bring the project database \"" + Path + "\" up to date: " + e.what());
        return false;
    }
    return true;
}

std::string TessorDB::SolvedReceiverExists(std::string_view condition)
{
    return "exists (select 1 from " + std::string(ReceiverDao::Name) + " where " +
           (condition.empty() ? std::string() : std::string(condition) + " and ") +
           "status = " + std::to_string(static_cast<int>(ReceiverStatus::Solved)) + ")";
}

bool TessorDB::AddSpsOutputState()
{
    try {
        if (Connection->HasTable(SpsOutputTable))
            return true;
        // A database made before this was kept cannot tell whether the SPS files on disk
        // hold its results: with solved receivers they are taken as older, so that a
        // needless output is the worst that follows, never files older than the results.
        SQLiteTransaction transaction(*Connection);
        // Another connection may be adding it at the same time.
        Connection->Execute("create table if not exists " + std::string(SpsOutputTable) +
                            " (id integer primary key check (id = 1), outdated integer not null default 0)");
        Connection->Execute("insert or ignore into " + std::string(SpsOutputTable) + " (id, outdated) values (1, " +
                            SolvedReceiverExists() + ")");
        transaction.Commit();
    } catch (const App::Exception& e) {
        Errors.push_back("Unable to bring the project database \"" + Path + "\" up to date: " + e.what());
        return false;
    }
    return true;
}

bool TessorDB::BackupBeforeUpgrade(std::int32_t versionFound)
{
    const std::string backup = FreeBackupPath(Path, versionFound);
    try {
        // A consistent copy through the engine, whatever the journal holds.
        auto query = Connection->GetQuery("vacuum into ?", -1);
        query->Bind(backup);
        Connection->Execute(*query);
    } catch (const App::Exception& e) {
        Errors.push_back("Unable to keep a copy of the project database \"" + Path +
                         "\" before upgrading it, so it was left unchanged: " + e.what());
        return false;
    }
    backupPath_ = backup;
    Warnings.push_back("The project database \"" + Path + "\" had schema version " + std::to_string(versionFound) +
                       "; its tables were re-created empty for version " + std::to_string(SchemaVersion) +
                       ". A copy of the old database was kept as \"" + backup + "\".");
    return true;
}

bool TessorDB::AddFileBlocks()
{
    try {
        FileRowBlocks::AddTable(*Connection);
    } catch (const App::Exception& e) {
        Errors.push_back("Unable to bring the project database \"" + Path + "\" up to date: " + e.what());
        return false;
    }
    return true;
}

bool TessorDB::AddMapCounts()
{
    try {
        if (!MapCounts::Present(*Connection))
            MapCounts::Rebuild(*Connection);
    } catch (const App::Exception& e) {
        Errors.push_back("Unable to bring the project database \"" + Path + "\" up to date: " + e.what());
        return false;
    }
    return true;
}

bool TessorDB::AddPositionDating()
{
    try {
        if (Connection->HasTable(PositionDatingTable))
            return true;
        // Without a row the days are taken as given with the project's year: the next read
        // records its length.
        Connection->Execute("create table if not exists " + std::string(PositionDatingTable) +
                            " (id integer primary key check (id = 1), year_length integer not null)");
    } catch (const App::Exception& e) {
        Errors.push_back("Unable to bring the project database \"" + Path + "\" up to date: " + e.what());
        return false;
    }
    return true;
}

bool TessorDB::UpgradeSchema(std::int32_t versionFound)
{
    if (versionFound < SchemaVersion && !BackupBeforeUpgrade(versionFound))
        return false;
    Execute("pragma foreign_keys = off");
    // The tables beside the ten go too: their rows name ids of the rows dropped, which the new
    // tables give again, and an empty database has nothing to write out.
    if (versionFound < SchemaVersion)
        ExecuteScript(DropScript());
    CreateSchema(SchemaVersion);
    Execute("pragma foreign_keys = on");
    Execute("vacuum");
    return true;
}

}  // namespace DB
