#pragma once
// Thin object layer over the SQLite engine: a connection, prepared statements, a
// forward-only result cursor, statement filters and the one exception of the layer.
// Nothing here catches: turning failures into results is the callers' business.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <sqlite3.h>

#include "framework/utils/Exception.h"

namespace DB {

// Raised by every failure of the database layer. Code is the engine's result code
// of the last call on the connection, 0 when raised without one.
class SQLiteException : public App::Exception {
public:
    // Message "DB error: " + text.
    explicit SQLiteException(const std::string& text);
    // Message "DB error: " + text, with the given code (no connection at hand).
    SQLiteException(const std::string& text, int code);
    // Message "DB error: \"<file>\" - " + text + " - <engine message>,<code>"; the file
    // part is left out when the connection has no file name (an in-memory database).
    SQLiteException(const std::string& text, sqlite3* handle);

    std::int32_t Code = 0;
    // The system's error behind it (errno), 0 when none is known.
    std::int32_t SystemError = 0;
    // True when the disk (or the quota, or the size a file may have) left no room.
    bool NoRoom() const;
};

// True when actual equals expected; otherwise raises "SQL command failed".
bool CheckSQLiteResult(sqlite3* handle, int expected, int actual);
bool CheckSQLiteOk(sqlite3* handle, int code);
bool CheckSQLiteDone(sqlite3* handle, int code);

// One value bound to a statement parameter. Texts are UTF-8; an empty text binds an
// empty text, never NULL.
class SQLiteValue {
public:
    SQLiteValue() = default;  // NULL
    SQLiteValue(bool v) : value_(static_cast<std::int64_t>(v ? 1 : 0)) {}
    SQLiteValue(char v) : value_(std::string(1, v)) {}
    SQLiteValue(int v) : value_(static_cast<std::int64_t>(v)) {}
    SQLiteValue(long v) : value_(static_cast<std::int64_t>(v)) {}
    SQLiteValue(long long v) : value_(static_cast<std::int64_t>(v)) {}
    SQLiteValue(unsigned v) : value_(static_cast<std::int64_t>(v)) {}
    SQLiteValue(double v) : value_(v) {}
    SQLiteValue(float v) : value_(static_cast<double>(v)) {}
    SQLiteValue(std::string v) : value_(std::move(v)) {}
    SQLiteValue(const char* v) : value_(std::string(v ? v : "")) {}
    SQLiteValue(std::string_view v) : value_(std::string(v)) {}

    bool IsNull() const { return std::holds_alternative<std::monostate>(value_); }
    const std::variant<std::monostate, std::int64_t, double, std::string>& Get() const { return value_; }
    bool operator==(const SQLiteValue&) const = default;

private:
    std::variant<std::monostate, std::int64_t, double, std::string> value_;
};

using SQLiteBindings = std::vector<SQLiteValue>;

// A clause appended directly behind a statement's text (no separator is inserted).
// The clause holds "?" placeholders; their values travel with it and are bound, so no
// value is ever pasted into the statement text. With UseId set, Id is bound first.
class SQLiteFilter {
public:
    SQLiteFilter() = default;
    explicit SQLiteFilter(std::string clause, SQLiteBindings values = {})
        : UseClause(true), Clause(std::move(clause)), Values(std::move(values)) {}
    // Clause with one integer parameter bound from Id.
    SQLiteFilter(std::string clause, std::int32_t id) : UseId(true), Id(id), UseClause(true), Clause(std::move(clause)) {}

    // No clause, no id: what every operation called without a filter uses.
    static SQLiteFilter None();

    const std::string& GetClause() const { return Clause; }

    bool UseId = false;
    std::int32_t Id = 0;
    bool UseClause = true;
    std::string Clause;
    SQLiteBindings Values;
};

// One prepared statement. Parameters are bound in order, one call each.
class SQLiteQuery {
public:
    SQLiteQuery(sqlite3* handle, std::string sql, SQLiteFilter filter);
    ~SQLiteQuery();
    SQLiteQuery(const SQLiteQuery&) = delete;
    SQLiteQuery& operator=(const SQLiteQuery&) = delete;

    // The statement text followed by the filter's clause when it is used.
    std::string GetSql() const;
    // Binds the filter's id and clause values behind the caller's parameters and
    // answers the statement handle, ready to step.
    sqlite3_stmt* GetStatement();
    // Back to the start, every parameter NULL, the next bind fills parameter 1.
    void Reset();
    // Back to the start keeping the values bound, for a caller that binds every
    // parameter again: the next bind fills parameter 1. A row that then leaves a parameter
    // unbound is refused when it is run, not stored with the row before's value.
    void Rewind();
    // After a rewind: the next parameter keeps the value the row before bound to it.
    void Keep();

    // Inline: a row binds dozens of numbers, and each call through here cost as much again
    // as the engine's own bind.
    void BindInt(std::int32_t value) { Bound(sqlite3_bind_int(statement_, bindIndex_, value)); }
    void BindInt64(std::int64_t value) { Bound(sqlite3_bind_int64(statement_, bindIndex_, value)); }
    void BindDouble(double value) { Bound(sqlite3_bind_double(statement_, bindIndex_, value)); }
    void BindChar(char value);
    // The text is copied into the statement's buffer for this parameter, which the
    // engine reads in place until the parameter is bound again.
    void BindText(std::string_view value);
    // The bytes are copied by the engine.
    void BindBlob(std::string_view bytes);
    void BindValue(const SQLiteValue& value);
    // The buffer of the next parameter, for a caller that writes its text there itself
    // and then binds it with BindTextBuffer.
    std::string& NextTextBuffer();
    void BindTextBuffer();

    void Bind(bool value) { BindInt(value ? 1 : 0); }
    void Bind(std::int32_t value) { BindInt(value); }
    void Bind(std::int64_t value) { BindInt64(value); }
    void Bind(double value) { BindDouble(value); }
    void Bind(float value) { BindDouble(value); }
    void Bind(char value) { BindChar(value); }
    void Bind(const std::string& value) { BindText(value); }
    void Bind(std::string_view value) { BindText(value); }
    void Bind(const char* value) { BindText(value ? value : ""); }

    int NextBindIndex() const { return bindIndex_; }
    const SQLiteFilter& Filter() const { return filter_; }
    // A cached statement takes the current request's values for its clause.
    void SetFilterValues(const SQLiteFilter& filter);
    // Lending of a statement cached by its text: at most one holder at a time; given back
    // reset, so that a read left half done keeps no snapshot of the database.
    bool IsLent() const { return lent_; }
    void Lend() { lent_ = true; }
    void Release() noexcept;

private:
    void Prepare();
    // After a bind: on to the next parameter, or the engine's refusal raised.
    void Bound(int code)
    {
        if (code != SQLITE_OK) [[unlikely]]
            RaiseBindFailure();
        ++bindIndex_;
    }
    [[noreturn]] void RaiseBindFailure() const;

    sqlite3* handle_;
    sqlite3_stmt* statement_ = nullptr;
    std::string sql_;
    SQLiteFilter filter_;
    int bindIndex_ = 1;
    bool rewound_ = false;  // bindings kept from the row before
    bool lent_ = false;
    // One text buffer per parameter, sized once: rows bound in turn reuse them, so the
    // engine neither copies nor allocates a text per row.
    std::unique_ptr<std::string[]> texts_;
    int textCount_ = 0;
};

// Forward-only cursor over the rows of one statement, positioned on a row.
class SQLiteResult {
public:
    SQLiteResult(sqlite3* handle, sqlite3_stmt* statement, bool ownsStatement);
    ~SQLiteResult();
    SQLiteResult(const SQLiteResult&) = delete;
    SQLiteResult& operator=(const SQLiteResult&) = delete;

    // Moves to the next row: true on a row, false at the end of the rows. A step error
    // raises, so a partial read is never taken for a complete one.
    bool Next();

    // Column getters by zero-based index; none raises. NULL reads as 0, "" or '\0'.
    std::int32_t GetInt(int column) const { return sqlite3_column_int(statement_, column); }
    std::int64_t GetInt64(int column) const { return sqlite3_column_int64(statement_, column); }
    double GetDouble(int column) const { return sqlite3_column_double(statement_, column); }
    char GetChar(int column) const;
    std::string GetText(int column) const;
    // The column's text, valid until the next step; "" for NULL.
    std::string_view GetTextView(int column) const;
    // The column's bytes, valid until the next step; empty for NULL.
    std::string_view GetBlobView(int column) const;
    bool IsNull(int column) const;
    int ColumnCount() const;

    // True when the column's integer value is greater than 0.
    void Get(int column, bool& value) const { value = GetInt64(column) > 0; }
    void Get(int column, std::int32_t& value) const { value = GetInt(column); }
    void Get(int column, std::int64_t& value) const { value = GetInt64(column); }
    void Get(int column, double& value) const { value = GetDouble(column); }
    void Get(int column, float& value) const { value = static_cast<float>(GetDouble(column)); }
    void Get(int column, char& value) const { value = GetChar(column); }
    void Get(int column, std::string& value) const { value = GetText(column); }

private:
    sqlite3* handle_;
    sqlite3_stmt* statement_;
    bool ownsStatement_;
};

// Deletes an uncached statement; leaves a cached one to its connection, reset and free
// for the next request when it was lent by text.
struct SQLiteQueryDeleter {
    bool owned = true;
    bool lent = false;
    void operator()(SQLiteQuery* query) const
    {
        if (owned)
            delete query;
        else if (lent)
            query->Release();
    }
};
using SQLiteQueryPtr = std::unique_ptr<SQLiteQuery, SQLiteQueryDeleter>;

// One open database file, from its constructor to its destructor. It is used and
// destroyed by one thread; its last close copies the log into the file on that thread.
class SQLite {
public:
    static constexpr int ReadWrite = 0;  // the file is created when missing
    static constexpr int ReadOnly = 1;

    SQLite(const std::string& path, int mode);
    ~SQLite();
    SQLite(const SQLite&) = delete;
    SQLite& operator=(const SQLite&) = delete;

    bool IsReadOnly() const { return mode_ == ReadOnly; }
    const std::string& Path() const { return path_; }
    sqlite3* Handle() const { return handle_; }

    // Id -1: a new statement that the returned pointer deletes. Any other id: the
    // statement cached under it, created on the first request; later requests reset
    // it and bind the given filter's values (the text given then is ignored).
    SQLiteQueryPtr GetQuery(const std::string& sql, const SQLiteFilter& filter, int cacheId);
    SQLiteQueryPtr GetQuery(const std::string& sql, int cacheId);
    // The statement of this text, prepared once per connection and lent until the
    // pointer goes; a text already lent (a nested use) or past the cache's size gets a
    // statement of its own. Statements repeated per record or per receiver use this.
    SQLiteQueryPtr GetCachedQuery(const std::string& sql);

    // Steps once; the statement must not yield a row.
    void Execute(const std::string& sql);
    // Steps the query once without resetting it; it must not yield a row.
    void Execute(SQLiteQuery& query);
    // Execute of a statement kept prepared (one repeated per operation).
    void ExecuteCached(const std::string& sql);
    // Runs several statements; no rows are read.
    void ExecuteScript(const std::string& script);
    // Integer in column 0 of the first row; no row raises.
    std::int32_t ExecuteScalar(const std::string& sql);
    std::int32_t ExecuteScalar(const std::string& sql, const SQLiteBindings& values);
    // Whether the database holds a table of that name (tables added by later versions).
    bool HasTable(const std::string& name);
    // A cursor on the first row, or null when the statement yields none.
    std::unique_ptr<SQLiteResult> Query(const std::string& sql, const SQLiteFilter& filter);
    std::unique_ptr<SQLiteResult> Query(const std::string& sql);
    // Each row of a statement kept prepared (GetCachedQuery), for reads repeated per step or
    // per receiver, whose compile would cost as much as their rows.
    void VisitCachedRows(const std::string& sql, const SQLiteBindings& values,
                         const std::function<void(const SQLiteResult&)>& visit);

    // Transactions nest: only the outermost begin and end reach the engine. A writable
    // connection takes the write lock at the outermost begin unless write is false.
    void BeginTransaction(bool write = true);
    // Ends one level. The outermost end commits, or, when an inner level was rolled
    // back, rolls the whole transaction back and raises.
    void EndTransaction();
    // Ends one level after a failure: the outermost transaction is rolled back, at
    // once when this is the outermost level, else when the outermost end comes.
    // Never raises.
    void Rollback() noexcept;
    int TransactionDepth() const { return depth_; }
    // True while an inner failure has marked the open transaction for rollback.
    bool RollbackPending() const { return rollbackPending_; }

    // A savepoint inside the open transaction lets one part of it fail alone. Rolling
    // back to it undoes what followed and clears the failure that part left pending;
    // false when the engine had already rolled the whole transaction back.
    void Savepoint(const std::string& name);
    void ReleaseSavepoint(const std::string& name);
    bool RollbackToSavepoint(const std::string& name) noexcept;

private:
    void Open();
    // An open transaction that the engine rolled back by itself (a full disk, an I/O
    // error) leaves the depth counter out of step; catch that before writing more.
    void CheckTransactionAlive();
    void RollbackNow() noexcept;

    std::string path_;
    int mode_;
    sqlite3* handle_ = nullptr;
    int depth_ = 0;
    bool rollbackPending_ = false;
    int rollbackCode_ = 0;
    std::int64_t changesAtBegin_ = 0;
    std::map<int, std::unique_ptr<SQLiteQuery>> cache_;
    std::map<std::string, std::unique_ptr<SQLiteQuery>, std::less<>> textCache_;
};

// Begins a transaction on construction; ends it with Commit, or rolls it back when it
// goes out of scope uncommitted (an exception or an early return).
class SQLiteTransaction {
public:
    explicit SQLiteTransaction(SQLite& connection);
    ~SQLiteTransaction();
    SQLiteTransaction(const SQLiteTransaction&) = delete;
    SQLiteTransaction& operator=(const SQLiteTransaction&) = delete;

    void Commit();
    void Rollback() noexcept;

private:
    SQLite* connection_;
    bool open_ = true;
};

// The connection's page cache held to at most kib KiB while it lives, and given back the
// size it had: a pass over a large table fills the cache whole, and the pages it reads once
// are not worth the memory. Best effort: a pragma that fails leaves the cache as it was.
class ScopedCacheBound {
public:
    ScopedCacheBound(SQLite& connection, std::int32_t kib) noexcept;
    ~ScopedCacheBound();
    ScopedCacheBound(const ScopedCacheBound&) = delete;
    ScopedCacheBound& operator=(const ScopedCacheBound&) = delete;

private:
    SQLite* connection_;
    std::optional<std::int32_t> before_;  // the cache_size it had
};

// Transactions of this process that committed changes: an operation that stops can tell
// whether it left anything behind.
std::uint64_t CommittedWrites();

}  // namespace DB
