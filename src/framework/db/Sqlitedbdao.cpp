/*
 * Carries out a table access object's table-wide operations on the connection its database gave
 * it. The queries raise when that connection is missing or the engine fails. The deletes answer
 * false instead and keep the reason in the last error. HasRows and the deletes go through the
 * connection's prepared-statement cache, binding the filter's values in order after its condition
 * text.
 */
#include "framework/db/Sqlitedbdao.h"

#include <sqlite3.h>

namespace DB {

std::int64_t SQLiteDBDao::LastInsertRowId()
{
    if (!Connection)
        throw SQLiteException("no connection for table " + TableName);
    // Read from the engine directly: the 32-bit scalar would wrap past 2^31 rows.
    return sqlite3_last_insert_rowid(Connection->Handle());
}

bool SQLiteDBDao::IsEmpty()
{
    if (!Connection)
        throw SQLiteException("no connection for table " + TableName);
    return Connection->ExecuteScalar("select exists (select 1 from " + TableName + ")") == 0;
}

bool SQLiteDBDao::HasRows(const SQLiteDBFilter& filter)
{
    if (!Connection)
        throw SQLiteException("no connection for table " + TableName);
    // Asked per receiver and per file: the statement is kept prepared. It stops at the
    // first row instead of counting them all.
    auto query = Connection->GetCachedQuery("select exists (select 1 from " + TableName + " " + filter.GetClause() + ")");
    for (const SQLiteValue& value : filter.GetValues())
        query->BindValue(value);
    sqlite3_stmt* statement = query->GetStatement();
    // An exists query answers exactly one row holding 0 or 1, so anything but a row is an engine
    // failure.
    if (sqlite3_step(statement) != SQLITE_ROW)
        throw SQLiteException("SQL command failed", Connection->Handle());
    return sqlite3_column_int(statement, 0) != 0;
}

bool SQLiteDBDao::DeleteWithCondition(const std::string& condition, const SQLiteBindings& values)
{
    ClearLastError();
    if (!Connection) {
        SetLastError("DB error: no connection for table " + TableName);
        return false;
    }
    try {
        // Inside a caller's transaction this only deepens it, so the delete commits together with
        // the caller's work.
        Connection->BeginTransaction();
    } catch (const App::Exception& e) {
        SetLastError(e.what());
        return false;
    }
    try {
        std::string sql = "delete from " + TableName;
        if (!condition.empty())
            sql += " " + condition;
        auto query = Connection->GetCachedQuery(sql);
        for (const SQLiteValue& value : values)
            query->BindValue(value);
        Connection->Execute(*query);
    } catch (const App::Exception& e) {
        SetLastError(e.what());
        // Inside a caller's transaction this marks it for rollback at its end rather than undoing
        // it now.
        Connection->Rollback();
        return false;
    }
    try {
        Connection->EndTransaction();
    } catch (const App::Exception& e) {
        SetLastError(e.what());
        return false;
    }
    return true;
}

bool SQLiteDBDao::DeleteWhere(const SQLiteDBFilter& filter)
{
    return DeleteWithCondition(filter.GetClause(), filter.GetValues());
}

bool SQLiteDBDao::DeleteAll() { return DeleteWithCondition({}, {}); }

}  // namespace DB
