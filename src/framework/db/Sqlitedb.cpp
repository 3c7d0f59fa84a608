#include "framework/db/Sqlitedb.h"

#include <filesystem>
#include <string>
#include <system_error>

#include "framework/utils/Pathutils.h"

namespace DB {
namespace {

// The size the log is cut back to when it starts over.
constexpr long long LogSizeLimitBytes = 32LL << 20;

// Creates the folder of a database path; false when the path has no folder part or
// the folder cannot be made (a regular file in the way, for one).
bool EnsureDatabaseFolder(const std::string& path)
{
    const std::string folder = Utils::GetFolderOf(path);
    return !folder.empty() && Utils::EnsureFolderExists(folder);
}

bool FileExists(const std::string& path)
{
    std::error_code error;
    return std::filesystem::exists(path, error);
}

}  // namespace

SQLiteDB::SQLiteDB(const std::string& path, int mode) : Path(path)
{
    if (path.empty()) {
        Errors.push_back("No DB path given");
        return;
    }
    if (!EnsureDatabaseFolder(path)) {
        Errors.push_back("Unable to create directory at " + path);
        return;
    }
    if (mode == SQLite::ReadOnly && !FileExists(path)) {
        Errors.push_back("DB path not found");
        return;
    }
    Connection = std::make_unique<SQLite>(path, mode);
    SetPragmas();
}

SQLiteDB::~SQLiteDB()
{
    // The connection goes first: no table access object uses it while it is destroyed.
    Connection.reset();
    Daos.clear();
}

bool SQLiteDB::IsReadOnly() const { return !Connection || Connection->IsReadOnly(); }

void SQLiteDB::AddSchemaStatement(const std::string& script) { SchemaScripts.push_back(script); }

void SQLiteDB::SetPragmas()
{
    ExecuteScalar("pragma locking_mode = normal;");
    Execute("pragma temp_store = memory;");
    ExecuteScalar("pragma threads = 4;");
    if (IsReadOnly())
        return;
    // A write-ahead log with normal synchronisation: a crash or a power loss cannot
    // corrupt the file, at little cost in speed.
    Execute("pragma synchronous = normal;");
    Execute("pragma foreign_keys = on;");
    ExecuteScalar("pragma journal_mode = WAL;");
    // A log that a large commit once grew is cut back to this when it starts over, rather
    // than keeping its largest size while the file is open.
    ExecuteScalar("pragma journal_size_limit = " + std::to_string(LogSizeLimitBytes) + ";");
    Execute("pragma cache_size = 10000;");
}

void SQLiteDB::CreateSchema(std::int32_t version)
{
    if (!IsReadOnly()) {
        // A database stamped with this version normally has every table, and checking
        // that takes no write lock: opening it then never waits for another program's
        // write. Should something be missing, the pass is made again holding the lock.
        const bool stamped = version != 0 && GetUserVersion() == version;
        std::vector<std::string> errors;
        if (!stamped || !CreateSchemaPass(version, false, errors)) {
            errors.clear();
            CreateSchemaPass(version, true, errors);
        }
        Errors.insert(Errors.end(), errors.begin(), errors.end());
    }
    if (Connection)
        SetPragmas();
}

bool SQLiteDB::CreateSchemaPass(std::int32_t version, bool write, std::vector<std::string>& errors)
{
    bool began = false;
    try {
        Connection->BeginTransaction(write);
        began = true;
        bool ok = true;
        for (size_t i = 0; i < SchemaScripts.size(); ++i) {
            if (!ExecuteScript(SchemaScripts[i])) {
                errors.push_back("Unable to create schema part (1), " + std::to_string(i));
                ok = false;
            }
        }
        // The version is stamped in the same transaction as the tables it describes.
        if (ok && write && !Execute("pragma user_version = " + std::to_string(version) + ";"))
            ok = false;
        began = false;
        if (!ok) {
            Connection->Rollback();
            return false;
        }
        Connection->EndTransaction();
        return true;
    } catch (const App::Exception&) {
        if (began)
            Connection->Rollback();
        errors.push_back("Unable to create schema (2)");
        return false;
    }
}

std::int32_t SQLiteDB::GetUserVersion() { return ExecuteScalar("PRAGMA user_version"); }

bool SQLiteDB::Execute(const std::string& sql)
{
    if (!Connection)
        return false;
    try {
        Connection->Execute(sql);
        return true;
    } catch (const App::Exception&) {
        return false;
    }
}

bool SQLiteDB::ExecuteScript(const std::string& script)
{
    if (!Connection)
        return false;
    try {
        Connection->ExecuteScript(script);
        return true;
    } catch (const App::Exception&) {
        return false;
    }
}

std::int32_t SQLiteDB::ExecuteScalar(const std::string& sql)
{
    if (!Connection)
        return 0;
    try {
        return Connection->ExecuteScalar(sql);
    } catch (const App::Exception&) {
        return 0;
    }
}

void SQLiteDB::BeginTransaction()
{
    if (!Connection)
        throw SQLiteException("no database connection");
    Connection->BeginTransaction();
}

void SQLiteDB::EndTransaction()
{
    if (!Connection)
        throw SQLiteException("no database connection");
    Connection->EndTransaction();
}

void SQLiteDB::Rollback() noexcept
{
    if (Connection)
        Connection->Rollback();
}

}  // namespace DB
