#pragma once
// Base of every table access object and of the query filters built on a condition.
#include <cstdint>
#include <string>

#include "framework/db/Sqlitewrapper.h"

namespace DB {

// A condition that begins with "where ", with "?" placeholders and the values bound
// to them: no value is ever pasted into the condition text.
class SQLiteDBFilter {
public:
    SQLiteDBFilter() = default;
    explicit SQLiteDBFilter(std::string clause, SQLiteBindings values = {})
        : Clause(std::move(clause)), Values(std::move(values))
    {
    }
    virtual ~SQLiteDBFilter() = default;

    const std::string& GetClause() const { return Clause; }
    const SQLiteBindings& GetValues() const { return Values; }

    std::string Clause;
    SQLiteBindings Values;
};

// Names one table and offers the table-wide operations on it.
class SQLiteDBDao {
public:
    explicit SQLiteDBDao(std::string tableName) : TableName(std::move(tableName)) {}
    virtual ~SQLiteDBDao() = default;
    SQLiteDBDao(const SQLiteDBDao&) = delete;
    SQLiteDBDao& operator=(const SQLiteDBDao&) = delete;

    void SetConnection(SQLite* connection) { Connection = connection; }
    SQLite* GetConnection() const { return Connection; }
    const std::string& GetTableName() const { return TableName; }

    // The row id of the last insert on the connection; raises on failure.
    std::int64_t LastInsertRowId();
    // True when the table holds no row. Raises when the query fails, so a broken
    // table is never taken for an empty one.
    bool IsEmpty();
    // True when a row matches the filter's condition; raises when the query fails.
    bool HasRows(const SQLiteDBFilter& filter);
    // Deletes the matching rows inside a (nested) transaction. False when the delete,
    // the begin or the end failed; a failed delete rolls the outermost transaction back.
    bool DeleteWhere(const SQLiteDBFilter& filter);
    bool DeleteAll();

    // Why the last operation that answered false failed: the database, the step and
    // SQLite's own reason; empty when it failed for want of rows or did not fail.
    const std::string& LastError() const { return lastError_; }

protected:
    void ClearLastError() { lastError_.clear(); }
    void SetLastError(const std::string& text) { lastError_ = text; }

    std::string TableName;
    SQLite* Connection = nullptr;

private:
    std::string lastError_;
    bool DeleteWithCondition(const std::string& condition, const SQLiteBindings& values);
};

}  // namespace DB
