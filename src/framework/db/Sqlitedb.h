#pragma once
// Base of the system's databases: checks the path, opens one connection with the
// standard engine settings, creates the registered schema and owns the table access
// objects. Path problems go to the error list instead of being raised.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/app/Moduleerrorhandler.h"
#include "framework/db/Busywait.h"
#include "framework/db/Sqlitedbdao.h"
#include "framework/db/Sqlitewrapper.h"

namespace DB {

class SQLiteDB : public App::ModuleErrorHandler {
public:
    // mode: SQLite::ReadWrite (the file is created when missing) or SQLite::ReadOnly.
    // An exception from opening the connection leaves the constructor.
    SQLiteDB(const std::string& path, int mode);
    virtual ~SQLiteDB();
    SQLiteDB(const SQLiteDB&) = delete;
    SQLiteDB& operator=(const SQLiteDB&) = delete;

    // True when there is no connection or it is read-only.
    bool IsReadOnly() const;
    const std::string& GetPath() const { return Path; }
    SQLite* GetConnection() const { return Connection.get(); }

    void AddSchemaStatement(const std::string& script);
    // Runs every registered script in one transaction and stamps the version with it.
    // A failing script rolls everything back and leaves the version as it was, so the
    // next open tries again. Then applies the standard settings.
    void CreateSchema(std::int32_t version);
    void SetPragmas();
    // "PRAGMA user_version"; 0 for a new database and when the query fails.
    std::int32_t GetUserVersion();

    // Forwarders that answer false (or 0) instead of raising.
    bool Execute(const std::string& sql);
    bool ExecuteScript(const std::string& script);
    std::int32_t ExecuteScalar(const std::string& sql);
    // These raise like the connection's.
    void BeginTransaction();
    void EndTransaction();
    void Rollback() noexcept;

private:
    // One pass of the schema scripts in one transaction, taking the write lock at its
    // start or only when a script writes; false, rolled back, when a script failed.
    bool CreateSchemaPass(std::int32_t version, bool write, std::vector<std::string>& errors);

protected:
    // Gives the object this database's connection and takes ownership of it.
    template <typename Dao>
    Dao* RegisterDao(std::unique_ptr<Dao> dao)
    {
        Dao* raw = dao.get();
        raw->SetConnection(Connection.get());
        Daos.push_back(std::move(dao));
        return raw;
    }

    std::string Path;
    std::unique_ptr<SQLite> Connection;
    std::vector<std::unique_ptr<SQLiteDBDao>> Daos;
    std::vector<std::string> SchemaScripts;
};

}  // namespace DB
