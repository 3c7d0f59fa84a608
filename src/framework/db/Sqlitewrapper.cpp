#include "framework/db/Sqlitewrapper.h"

#include <cerrno>

#include <atomic>

#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <mutex>

#include "framework/db/Busywait.h"
#include "framework/utils/Pathutils.h"

namespace DB {

namespace {
std::atomic<std::uint64_t> committedWrites{0};
}  // namespace

std::uint64_t CommittedWrites() { return committedWrites.load(std::memory_order_relaxed); }
namespace {

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

std::string ConnectionMessage(const std::string& text, sqlite3* handle)
{
    std::string message = "DB error: ";
    if (handle) {
        const char* file = sqlite3_db_filename(handle, "main");
        if (file && *file)
            message += Quoted(file) + " - ";
    }
    message += text;
    if (handle) {
        const char* engineMessage = sqlite3_errmsg(handle);
        message += " - " + std::string(engineMessage ? engineMessage : "") + "," +
                   std::to_string(sqlite3_errcode(handle));
    }
    return message;
}

// Binds one value at a parameter; answers the engine's code.
int BindValueAt(sqlite3_stmt* statement, int index, const SQLiteValue& value)
{
    static const char empty[] = "";
    const auto& v = value.Get();
    if (std::holds_alternative<std::int64_t>(v))
        return sqlite3_bind_int64(statement, index, std::get<std::int64_t>(v));
    if (std::holds_alternative<double>(v))
        return sqlite3_bind_double(statement, index, std::get<double>(v));
    if (std::holds_alternative<std::string>(v)) {
        // A non-null pointer for an empty text, so it binds as "" and not as NULL.
        const std::string& text = std::get<std::string>(v);
        return sqlite3_bind_text(statement, index, text.empty() ? empty : text.c_str(), static_cast<int>(text.size()),
                                 SQLITE_TRANSIENT);
    }
    return sqlite3_bind_null(statement, index);
}

}  // namespace

// ---------------------------------------------------------------------------------
// Exception and checks

SQLiteException::SQLiteException(const std::string& text) : App::Exception("DB error: " + text) {}

SQLiteException::SQLiteException(const std::string& text, int code)
    : App::Exception("DB error: " + text), Code(code)
{
}

SQLiteException::SQLiteException(const std::string& text, sqlite3* handle)
    : App::Exception(ConnectionMessage(text, handle)),
      Code(handle ? sqlite3_errcode(handle) : 0),
      SystemError(handle ? sqlite3_system_errno(handle) : 0)
{
}

bool SQLiteException::NoRoom() const
{
    return (Code & 0xff) == SQLITE_FULL || SystemError == ENOSPC || SystemError == EFBIG || SystemError == EDQUOT;
}

bool CheckSQLiteResult(sqlite3* handle, int expected, int actual)
{
    if (expected != actual)
        throw SQLiteException("SQL command failed", handle);
    return true;
}

bool CheckSQLiteOk(sqlite3* handle, int code) { return CheckSQLiteResult(handle, SQLITE_OK, code); }

bool CheckSQLiteDone(sqlite3* handle, int code) { return CheckSQLiteResult(handle, SQLITE_DONE, code); }

// ---------------------------------------------------------------------------------
// Filter

SQLiteFilter SQLiteFilter::None()
{
    SQLiteFilter filter;
    filter.UseClause = false;
    return filter;
}

// ---------------------------------------------------------------------------------
// Query

SQLiteQuery::SQLiteQuery(sqlite3* handle, std::string sql, SQLiteFilter filter)
    : handle_(handle), sql_(std::move(sql)), filter_(std::move(filter))
{
    Prepare();
}

SQLiteQuery::~SQLiteQuery() { sqlite3_finalize(statement_); }

std::string SQLiteQuery::GetSql() const { return filter_.UseClause ? sql_ + filter_.Clause : sql_; }

void SQLiteQuery::Prepare()
{
    const std::string sql = GetSql();
    const int rc = sqlite3_prepare_v2(handle_, sql.c_str(), -1, &statement_, nullptr);
    if (rc != SQLITE_OK) {
        // The constructor raises, so the destructor will not run: finalize here.
        SQLiteException error("SQL command failed", handle_);
        sqlite3_finalize(statement_);
        statement_ = nullptr;
        throw error;
    }
    textCount_ = sqlite3_bind_parameter_count(statement_);
    texts_ = std::make_unique<std::string[]>(static_cast<std::size_t>(textCount_) + 1);
}

sqlite3_stmt* SQLiteQuery::GetStatement()
{
    if (filter_.UseClause) {
        if (filter_.UseId)
            BindInt(filter_.Id);
        for (const SQLiteValue& value : filter_.Values)
            BindValue(value);
    }
    // After a rewind every parameter still holds the row before's value: one this row left
    // unbound would store it as this row's.
    if (rewound_ && bindIndex_ <= textCount_)
        throw SQLiteException("SQL command failed: parameter " + std::to_string(bindIndex_) + " of " +
                                  std::to_string(textCount_) + " was not bound for this row of " + Quoted(GetSql()),
                              SQLITE_MISUSE);
    return statement_;
}

void SQLiteQuery::Reset()
{
    CheckSQLiteOk(handle_, sqlite3_reset(statement_));
    CheckSQLiteOk(handle_, sqlite3_clear_bindings(statement_));
    bindIndex_ = 1;
    rewound_ = false;
}

void SQLiteQuery::Rewind()
{
    CheckSQLiteOk(handle_, sqlite3_reset(statement_));
    bindIndex_ = 1;
    rewound_ = true;
}

void SQLiteQuery::Keep()
{
    if (!rewound_)
        throw SQLiteException("SQL command failed: parameter " + std::to_string(bindIndex_) +
                                  " keeps no value of a row before in " + Quoted(GetSql()),
                              SQLITE_MISUSE);
    ++bindIndex_;
}

void SQLiteQuery::Release() noexcept
{
    sqlite3_reset(statement_);
    sqlite3_clear_bindings(statement_);
    bindIndex_ = 1;
    rewound_ = false;
    lent_ = false;
}

void SQLiteQuery::SetFilterValues(const SQLiteFilter& filter)
{
    if (!filter.UseClause)
        return;
    if (filter.UseId)
        filter_.Id = filter.Id;
    filter_.Values = filter.Values;
}

void SQLiteQuery::RaiseBindFailure() const { throw SQLiteException("SQL command failed", handle_); }

void SQLiteQuery::BindChar(char value) { BindText(std::string_view(&value, 1)); }

std::string& SQLiteQuery::NextTextBuffer()
{
    // Past the last parameter the engine refuses the bind; the spare buffer takes the text.
    return texts_[bindIndex_ >= 1 && bindIndex_ <= textCount_ ? bindIndex_ : 0];
}

void SQLiteQuery::BindTextBuffer()
{
    const std::string& text = NextTextBuffer();
    // The buffer lives as long as the statement and changes only when this parameter is
    // bound again, so the engine may keep the pointer (an empty text binds "", not NULL).
    CheckSQLiteOk(handle_, sqlite3_bind_text(statement_, bindIndex_, text.c_str(), static_cast<int>(text.size()),
                                             SQLITE_STATIC));
    ++bindIndex_;
}

void SQLiteQuery::BindText(std::string_view value)
{
    NextTextBuffer().assign(value.data(), value.size());
    BindTextBuffer();
}

void SQLiteQuery::BindBlob(std::string_view bytes)
{
    // A zero-length blob, not NULL, also for no bytes.
    CheckSQLiteOk(handle_, sqlite3_bind_blob64(statement_, bindIndex_, bytes.empty() ? "" : bytes.data(),
                                               bytes.size(), SQLITE_TRANSIENT));
    ++bindIndex_;
}

void SQLiteQuery::BindValue(const SQLiteValue& value)
{
    if (const auto* text = std::get_if<std::string>(&value.Get())) {
        BindText(*text);
        return;
    }
    CheckSQLiteOk(handle_, BindValueAt(statement_, bindIndex_, value));
    ++bindIndex_;
}

// ---------------------------------------------------------------------------------
// Result

SQLiteResult::SQLiteResult(sqlite3* handle, sqlite3_stmt* statement, bool ownsStatement)
    : handle_(handle), statement_(statement), ownsStatement_(ownsStatement)
{
}

SQLiteResult::~SQLiteResult()
{
    if (ownsStatement_)
        sqlite3_finalize(statement_);
}

bool SQLiteResult::Next()
{
    const int rc = sqlite3_step(statement_);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    throw SQLiteException("SQL command failed", handle_);
}

char SQLiteResult::GetChar(int column) const
{
    const unsigned char* text = sqlite3_column_text(statement_, column);
    return text ? static_cast<char>(text[0]) : '\0';
}

std::string SQLiteResult::GetText(int column) const
{
    const unsigned char* text = sqlite3_column_text(statement_, column);
    if (!text)
        return {};
    return std::string(reinterpret_cast<const char*>(text), static_cast<size_t>(sqlite3_column_bytes(statement_, column)));
}

std::string_view SQLiteResult::GetTextView(int column) const
{
    const unsigned char* text = sqlite3_column_text(statement_, column);
    if (!text)
        return {};
    return {reinterpret_cast<const char*>(text), static_cast<size_t>(sqlite3_column_bytes(statement_, column))};
}

std::string_view SQLiteResult::GetBlobView(int column) const
{
    const void* bytes = sqlite3_column_blob(statement_, column);
    if (!bytes)
        return {};
    return {static_cast<const char*>(bytes), static_cast<size_t>(sqlite3_column_bytes(statement_, column))};
}

bool SQLiteResult::IsNull(int column) const { return sqlite3_column_type(statement_, column) == SQLITE_NULL; }

int SQLiteResult::ColumnCount() const { return sqlite3_column_count(statement_); }

// ---------------------------------------------------------------------------------
// Connection

// The log size, in pages, at which a commit copies the log into the file, on the
// committing connection's own thread (the engine's default).
constexpr int CheckpointPages = 1000;

SQLite::SQLite(const std::string& path, int mode) : path_(path), mode_(mode)
{
    if (mode != ReadWrite && mode != ReadOnly)
        throw SQLiteException("invalid DB mode when accessing " + Quoted(path));
    Open();
}

namespace {

// Before the engine's first use in the process: without its memory statistics, which
// nothing here reads, an allocation takes no process-wide lock. Refused (and harmless)
// once the engine has started.
void ConfigureEngine()
{
    static std::once_flag once;
    std::call_once(once, [] { sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0); });
}

}  // namespace

void SQLite::Open()
{
    // The engine would take a pipe or a device for a database: opened to read, it waits
    // for a writer; otherwise its first read fails with a mere "disk I/O error".
    std::error_code missing;
    if (std::filesystem::exists(path_, missing) && !Utils::IsPlainFile(path_))
        throw SQLiteException("Unable to open database file " + Quoted(path_) + ": " +
                              Utils::FileAccessReason(path_, ENODEV));
    ConfigureEngine();
    // A connection belongs to one thread, so the engine's per-connection locks are not needed.
    const int flags =
        (mode_ == ReadOnly ? SQLITE_OPEN_READONLY : (SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)) | SQLITE_OPEN_NOMUTEX;
    const int rc = sqlite3_open_v2(path_.c_str(), &handle_, flags, nullptr);
    if (rc != SQLITE_OK) {
        SQLiteException error("Unable to open database file " + Quoted(path_), handle_);
        // The engine hands back a handle even when the open fails; it must be closed.
        sqlite3_close(handle_);
        handle_ = nullptr;
        throw error;
    }
    // Before the first read: a file another program is closing (copying its log in) is
    // waited for, not reported locked.
    InstallBusyWait(handle_);
    if (mode_ == ReadWrite)
        sqlite3_wal_autocheckpoint(handle_, CheckpointPages);
}

SQLite::~SQLite()
{
    cache_.clear();
    textCache_.clear();
    if (depth_ > 0 && sqlite3_get_autocommit(handle_) == 0)
        sqlite3_exec(handle_, "ROLLBACK TRANSACTION;", nullptr, nullptr, nullptr);
    // The last connection to the file copies the log in and removes it here, before the
    // close returns; the engine leaves a file moved or replaced since with its own log.
    const int closed = sqlite3_close(handle_);
    if (closed != SQLITE_OK) {
        // A statement or result is still open. A destructor must not throw: report it
        // and let the engine close the file once the last statement is finalized.
        std::fprintf(stderr, "%s\n", SQLiteException("SQL command failed", handle_).what());
        sqlite3_close_v2(handle_);
    }
}

SQLiteQueryPtr SQLite::GetQuery(const std::string& sql, const SQLiteFilter& filter, int cacheId)
{
    if (cacheId == -1)
        return SQLiteQueryPtr(new SQLiteQuery(handle_, sql, filter), SQLiteQueryDeleter{true});
    auto found = cache_.find(cacheId);
    if (found == cache_.end()) {
        auto query = std::make_unique<SQLiteQuery>(handle_, sql, filter);
        SQLiteQuery* raw = query.get();
        cache_.emplace(cacheId, std::move(query));
        return SQLiteQueryPtr(raw, SQLiteQueryDeleter{false});
    }
    SQLiteQuery* query = found->second.get();
    query->Reset();
    query->SetFilterValues(filter);
    return SQLiteQueryPtr(query, SQLiteQueryDeleter{false});
}

SQLiteQueryPtr SQLite::GetQuery(const std::string& sql, int cacheId)
{
    return GetQuery(sql, SQLiteFilter::None(), cacheId);
}

SQLiteQueryPtr SQLite::GetCachedQuery(const std::string& sql)
{
    // Texts are fixed (values are bound), so the cache stays small; the bound is a guard.
    constexpr std::size_t MaxCachedTexts = 128;
    auto found = textCache_.find(sql);
    if (found == textCache_.end()) {
        if (textCache_.size() >= MaxCachedTexts)
            return SQLiteQueryPtr(new SQLiteQuery(handle_, sql, SQLiteFilter::None()), SQLiteQueryDeleter{true, false});
        found = textCache_.emplace(sql, std::make_unique<SQLiteQuery>(handle_, sql, SQLiteFilter::None())).first;
    } else if (found->second->IsLent()) {
        return SQLiteQueryPtr(new SQLiteQuery(handle_, sql, SQLiteFilter::None()), SQLiteQueryDeleter{true, false});
    }
    SQLiteQuery* query = found->second.get();
    query->Lend();
    return SQLiteQueryPtr(query, SQLiteQueryDeleter{false, true});
}

void SQLite::CheckTransactionAlive()
{
    if (depth_ > 0 && sqlite3_get_autocommit(handle_) != 0) {
        rollbackPending_ = true;
        throw SQLiteException("transaction was rolled back by the database engine", rollbackCode_);
    }
}

void SQLite::Execute(const std::string& sql)
{
    CheckTransactionAlive();
    sqlite3_stmt* statement = nullptr;
    int rc = sqlite3_prepare_v2(handle_, sql.c_str(), -1, &statement, nullptr);
    if (rc != SQLITE_OK) {
        SQLiteException error("SQL command failed", handle_);
        sqlite3_finalize(statement);
        throw error;
    }
    rc = sqlite3_step(statement);
    if (rc != SQLITE_DONE) {
        // Built before the finalize, which would replace the engine's message.
        SQLiteException error("SQL command failed", handle_);
        sqlite3_finalize(statement);
        throw error;
    }
    sqlite3_finalize(statement);
}

void SQLite::ExecuteCached(const std::string& sql)
{
    auto query = GetCachedQuery(sql);
    Execute(*query);
}

void SQLite::Execute(SQLiteQuery& query)
{
    CheckTransactionAlive();
    sqlite3_stmt* statement = query.GetStatement();
    CheckSQLiteDone(handle_, sqlite3_step(statement));
}

void SQLite::ExecuteScript(const std::string& script)
{
    CheckTransactionAlive();
    CheckSQLiteOk(handle_, sqlite3_exec(handle_, script.c_str(), nullptr, nullptr, nullptr));
}

std::int32_t SQLite::ExecuteScalar(const std::string& sql) { return ExecuteScalar(sql, {}); }

std::int32_t SQLite::ExecuteScalar(const std::string& sql, const SQLiteBindings& values)
{
    SQLiteQuery query(handle_, sql, SQLiteFilter::None());
    for (const SQLiteValue& value : values)
        query.BindValue(value);
    sqlite3_stmt* statement = query.GetStatement();
    if (sqlite3_step(statement) != SQLITE_ROW)
        throw SQLiteException("execute scalar sql " + Quoted(sql) + " failed", handle_);
    return sqlite3_column_int(statement, 0);
}

bool SQLite::HasTable(const std::string& name)
{
    return ExecuteScalar("select count(*) from sqlite_master where type = 'table' and name = ?", {name}) != 0;
}

std::unique_ptr<SQLiteResult> SQLite::Query(const std::string& sql, const SQLiteFilter& filter)
{
    const std::string text = filter.UseClause ? sql + filter.Clause : sql;
    sqlite3_stmt* statement = nullptr;
    int rc = sqlite3_prepare_v2(handle_, text.c_str(), -1, &statement, nullptr);
    if (rc != SQLITE_OK) {
        SQLiteException error("SQL command failed", handle_);
        sqlite3_finalize(statement);
        throw error;
    }
    // The result owns the statement from here on, so every raise below finalizes it.
    auto result = std::make_unique<SQLiteResult>(handle_, statement, true);
    int index = 1;
    if (filter.UseId)
        CheckSQLiteOk(handle_, sqlite3_bind_int(statement, index++, filter.Id));
    if (filter.UseClause) {
        for (const SQLiteValue& value : filter.Values)
            CheckSQLiteOk(handle_, BindValueAt(statement, index++, value));
    }
    rc = sqlite3_step(statement);
    if (rc == SQLITE_ROW)
        return result;
    if (rc == SQLITE_DONE)
        return nullptr;
    throw SQLiteException("execute query sql " + Quoted(text) + " failed", handle_);
}

std::unique_ptr<SQLiteResult> SQLite::Query(const std::string& sql) { return Query(sql, SQLiteFilter::None()); }

void SQLite::VisitCachedRows(const std::string& sql, const SQLiteBindings& values,
                             const std::function<void(const SQLiteResult&)>& visit)
{
    auto query = GetCachedQuery(sql);
    for (const SQLiteValue& value : values)
        query->BindValue(value);
    SQLiteResult rows(handle_, query->GetStatement(), false);
    while (rows.Next())
        visit(rows);
}

void SQLite::BeginTransaction(bool write)
{
    if (depth_ == 0) {
        try {
            // A writable connection takes the write lock at once: the busy timeout then
            // waits for another program's write, where a read turned write mid-way would
            // be refused at once.
            ExecuteCached(IsReadOnly() || !write ? "BEGIN TRANSACTION;" : "BEGIN IMMEDIATE TRANSACTION;");
        } catch (const App::Exception&) {
            throw SQLiteException("begin transaction failed", handle_);
        }
        rollbackPending_ = false;
        rollbackCode_ = 0;
        changesAtBegin_ = sqlite3_total_changes64(handle_);
    } else {
        try {
            CheckTransactionAlive();
        } catch (const SQLiteException&) {
            throw SQLiteException("begin transaction failed - the enclosing transaction was rolled back",
                                  rollbackCode_);
        }
    }
    ++depth_;
}

void SQLite::EndTransaction()
{
    if (depth_ < 1)
        return;
    --depth_;
    if (depth_ > 0)
        return;
    if (rollbackPending_) {
        const int code = rollbackCode_;
        RollbackNow();
        throw SQLiteException("end transaction failed - the transaction was rolled back after an earlier failure",
                              code);
    }
    if (sqlite3_get_autocommit(handle_) != 0)
        throw SQLiteException("end transaction failed - the transaction was rolled back by the database engine", 0);
    try {
        ExecuteCached("END TRANSACTION;");
    } catch (const App::Exception&) {
        SQLiteException error("end transaction failed", handle_);
        // A commit that failed leaves the transaction open; close it so the depth
        // counter and the engine agree again.
        RollbackNow();
        throw error;
    }
    if (sqlite3_total_changes64(handle_) != changesAtBegin_)
        committedWrites.fetch_add(1, std::memory_order_relaxed);
}

void SQLite::Rollback() noexcept
{
    if (depth_ < 1)
        return;
    --depth_;
    if (depth_ > 0) {
        if (!rollbackPending_)
            rollbackCode_ = sqlite3_errcode(handle_);
        rollbackPending_ = true;
        return;
    }
    RollbackNow();
}

void SQLite::Savepoint(const std::string& name)
{
    CheckTransactionAlive();
    // Kept prepared: a run sets one per receiver.
    ExecuteCached("SAVEPOINT " + name + ";");
}

void SQLite::ReleaseSavepoint(const std::string& name) { ExecuteCached("RELEASE " + name + ";"); }

bool SQLite::RollbackToSavepoint(const std::string& name) noexcept
{
    if (depth_ < 1 || sqlite3_get_autocommit(handle_) != 0)
        return false;
    const std::string sql = "ROLLBACK TO " + name + "; RELEASE " + name + ";";
    if (sqlite3_exec(handle_, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
        return false;
    rollbackPending_ = false;
    rollbackCode_ = 0;
    return true;
}

void SQLite::RollbackNow() noexcept
{
    rollbackPending_ = false;
    rollbackCode_ = 0;
    if (sqlite3_get_autocommit(handle_) == 0)
        sqlite3_exec(handle_, "ROLLBACK TRANSACTION;", nullptr, nullptr, nullptr);
}

// ---------------------------------------------------------------------------------
// Scoped transaction

SQLiteTransaction::SQLiteTransaction(SQLite& connection) : connection_(&connection)
{
    connection_->BeginTransaction();
}

SQLiteTransaction::~SQLiteTransaction()
{
    if (open_)
        connection_->Rollback();
}

ScopedCacheBound::ScopedCacheBound(SQLite& connection, std::int32_t kib) noexcept : connection_(&connection)
{
    try {
        const std::int32_t before = connection.ExecuteScalar("pragma cache_size");
        // Negative sizes count KiB, positive ones pages.
        const std::int64_t beforeKib =
            before < 0 ? -static_cast<std::int64_t>(before)
                       : static_cast<std::int64_t>(before) * connection.ExecuteScalar("pragma page_size") / 1024;
        if (beforeKib <= kib)
            return;
        connection.Execute("pragma cache_size = " + std::to_string(-static_cast<std::int64_t>(kib)));
        before_ = before;
    } catch (const std::exception&) {
    }
}

ScopedCacheBound::~ScopedCacheBound()
{
    if (!before_)
        return;
    try {
        connection_->Execute("pragma cache_size = " + std::to_string(*before_));
    } catch (const std::exception&) {
    }
}

void SQLiteTransaction::Commit()
{
    if (!open_)
        return;
    open_ = false;
    connection_->EndTransaction();
}

void SQLiteTransaction::Rollback() noexcept
{
    if (!open_)
        return;
    open_ = false;
    connection_->Rollback();
}

}  // namespace DB
