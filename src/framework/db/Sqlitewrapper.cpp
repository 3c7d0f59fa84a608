#include "framework/db/Sqlitewrapper.h"

#include <sqlite3.h>

#include <sys/stat.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

#include "framework/app/Responsiveness.h"

namespace DB {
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
    : App::Exception(ConnectionMessage(text, handle)), Code(handle ? sqlite3_errcode(handle) : 0)
{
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
}

sqlite3_stmt* SQLiteQuery::GetStatement()
{
    if (filter_.UseClause) {
        if (filter_.UseId)
            BindInt(filter_.Id);
        for (const SQLiteValue& value : filter_.Values)
            BindValue(value);
    }
    return statement_;
}

void SQLiteQuery::Reset()
{
    CheckSQLiteOk(handle_, sqlite3_reset(statement_));
    CheckSQLiteOk(handle_, sqlite3_clear_bindings(statement_));
    bindIndex_ = 1;
}

void SQLiteQuery::Release() noexcept
{
    sqlite3_reset(statement_);
    sqlite3_clear_bindings(statement_);
    bindIndex_ = 1;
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

void SQLiteQuery::BindInt(std::int32_t value)
{
    CheckSQLiteOk(handle_, sqlite3_bind_int(statement_, bindIndex_, value));
    ++bindIndex_;
}

void SQLiteQuery::BindInt64(std::int64_t value)
{
    CheckSQLiteOk(handle_, sqlite3_bind_int64(statement_, bindIndex_, value));
    ++bindIndex_;
}

void SQLiteQuery::BindDouble(double value)
{
    CheckSQLiteOk(handle_, sqlite3_bind_double(statement_, bindIndex_, value));
    ++bindIndex_;
}

void SQLiteQuery::BindChar(char value)
{
    const char text[2] = {value, '\0'};
    CheckSQLiteOk(handle_, sqlite3_bind_text(statement_, bindIndex_, text, -1, SQLITE_TRANSIENT));
    ++bindIndex_;
}

void SQLiteQuery::BindText(std::string_view value)
{
    // A non-null pointer for an empty text, so it binds as "" and not as NULL.
    static const char empty[] = "";
    const char* data = value.empty() ? empty : value.data();
    CheckSQLiteOk(handle_, sqlite3_bind_text(statement_, bindIndex_, data, static_cast<int>(value.size()),
                                             SQLITE_TRANSIENT));
    ++bindIndex_;
}

void SQLiteQuery::BindValue(const SQLiteValue& value)
{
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

std::int32_t SQLiteResult::GetInt(int column) const { return sqlite3_column_int(statement_, column); }

std::int64_t SQLiteResult::GetInt64(int column) const { return sqlite3_column_int64(statement_, column); }

double SQLiteResult::GetDouble(int column) const { return sqlite3_column_double(statement_, column); }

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

bool SQLiteResult::IsNull(int column) const { return sqlite3_column_type(statement_, column) == SQLITE_NULL; }

int SQLiteResult::ColumnCount() const { return sqlite3_column_count(statement_); }

// ---------------------------------------------------------------------------------
// Connection

// The log size, in pages, past which a commit asks for a checkpoint (the engine's own
// default for its automatic one).
constexpr int CheckpointPages = 1000;
// Statements run this many engine steps between two chances for the window to answer.
constexpr int ResponsiveSteps = 20000;

// Copies the log of one database file into the file on a thread of its own, for every
// connection of this program that writes it. When the last of those closes, the copier
// copies what is left and closes its own connection last, which removes the log: the
// closing thread (the window's) never waits for that copy.
class SQLiteCheckpointer {
public:
    // The copier of a file: the one already running for it, or a new one.
    static std::shared_ptr<SQLiteCheckpointer> Attach(const std::string& path);
    // The one running for a file when there is one; a copier finishing with no
    // connection left takes the new one on, or is waited for when it is closing.
    static std::shared_ptr<SQLiteCheckpointer> Existing(const std::string& path);

    SQLiteCheckpointer(const SQLiteCheckpointer&) = delete;
    SQLiteCheckpointer& operator=(const SQLiteCheckpointer&) = delete;
    ~SQLiteCheckpointer() = default;

    void Request();
    // A connection that used it closes; the last one leaves it to finish.
    void Detach();
    // Whether it holds a connection of its own (the closing one need not copy).
    bool Usable() const { return usable_; }

private:
    struct Registry;
    static Registry& Copiers();
    SQLiteCheckpointer(const std::string& path, std::uint64_t file) : path_(path), file_(file) {}
    void Run(std::shared_ptr<SQLiteCheckpointer> self);

    const std::string path_;
    const std::uint64_t file_;  // the file's identity when made: a file replaced since is not ours
    std::atomic<bool> usable_{false};
    std::mutex mutex_;
    std::condition_variable wake_;
    int users_ = 0;  // connections attached; guarded by the registry's lock
    bool requested_ = false;
    bool closing_ = false;
};

namespace {

// Device and inode of a file; 0 when it cannot be read.
std::uint64_t FileIdentity(const std::string& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return 0;
    return (static_cast<std::uint64_t>(info.st_dev) << 40) ^ static_cast<std::uint64_t>(info.st_ino);
}

}  // namespace

struct SQLiteCheckpointer::Registry {
    std::mutex mutex;
    std::condition_variable changed;
    std::map<std::string, std::shared_ptr<SQLiteCheckpointer>> live;
    int running = 0;
    std::atomic<bool> exiting{false};

    // At the end of the program every copier ends; what one could not copy stays in the
    // log, and the next open of the file takes it from there.
    ~Registry()
    {
        std::unique_lock<std::mutex> lock(mutex);
        exiting = true;
        for (auto& [path, copier] : live) {
            std::lock_guard<std::mutex> inner(copier->mutex_);
            copier->wake_.notify_one();
        }
        changed.wait(lock, [this] { return running == 0; });
    }
};

SQLiteCheckpointer::Registry& SQLiteCheckpointer::Copiers()
{
    static Registry registry;
    return registry;
}

std::shared_ptr<SQLiteCheckpointer> SQLiteCheckpointer::Existing(const std::string& path)
{
    Registry& registry = Copiers();
    std::unique_lock<std::mutex> lock(registry.mutex);
    for (;;) {
        const auto found = registry.live.find(path);
        if (found == registry.live.end())
            return nullptr;
        std::shared_ptr<SQLiteCheckpointer> copier = found->second;
        if (copier->closing_) {
            // Its last close may remove the log by name: nothing opens the file before.
            // That close copies the rest of the log, so the window answers meanwhile.
            lock.unlock();
            App::RunResponsively([&registry, &path, &copier] {
                std::unique_lock<std::mutex> waiting(registry.mutex);
                registry.changed.wait(waiting, [&] {
                    const auto live = registry.live.find(path);
                    return live == registry.live.end() || live->second != copier;
                });
            });
            lock.lock();
            continue;
        }
        if (copier->file_ != FileIdentity(path))
            return nullptr;
        ++copier->users_;
        return copier;
    }
}

std::shared_ptr<SQLiteCheckpointer> SQLiteCheckpointer::Attach(const std::string& path)
{
    if (std::shared_ptr<SQLiteCheckpointer> copier = Existing(path))
        return copier;
    Registry& registry = Copiers();
    std::shared_ptr<SQLiteCheckpointer> copier(new SQLiteCheckpointer(path, FileIdentity(path)));
    std::lock_guard<std::mutex> lock(registry.mutex);
    copier->users_ = 1;
    // A file replaced under an old copier gets its own; the old one ends by itself.
    registry.live[path] = copier;
    ++registry.running;
    std::thread(&SQLiteCheckpointer::Run, copier.get(), copier).detach();
    return copier;
}

void SQLiteCheckpointer::Request()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        requested_ = true;
    }
    wake_.notify_one();
}

void SQLiteCheckpointer::Detach()
{
    Registry& registry = Copiers();
    {
        std::lock_guard<std::mutex> lock(registry.mutex);
        --users_;
    }
    Request();
}

void SQLiteCheckpointer::Run(std::shared_ptr<SQLiteCheckpointer> self)
{
    Registry& registry = Copiers();
    sqlite3* handle = nullptr;
    if (sqlite3_open_v2(path_.c_str(), &handle, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) == SQLITE_OK) {
        // A read opens the log, so this connection counts until its own close.
        sqlite3_exec(handle, "select count(*) from sqlite_master;", nullptr, nullptr, nullptr);
        usable_ = true;
    } else {
        sqlite3_close(handle);
        handle = nullptr;
    }
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [this, &registry] { return requested_ || registry.exiting; });
            requested_ = false;
        }
        // Passive: it copies what no reader still needs and never holds a writer up.
        if (handle != nullptr)
            sqlite3_wal_checkpoint_v2(handle, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
        std::lock_guard<std::mutex> lock(registry.mutex);
        if (registry.exiting || users_ == 0) {
            closing_ = true;
            break;
        }
    }
    // The last close copies what is left and removes the log; a file replaced since
    // (same name, other file) keeps its own log.
    if (handle != nullptr && FileIdentity(path_) != file_)
        sqlite3_db_config(handle, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    sqlite3_close(handle);
    std::lock_guard<std::mutex> lock(registry.mutex);
    const auto found = registry.live.find(path_);
    if (found != registry.live.end() && found->second.get() == this)
        registry.live.erase(found);
    --registry.running;
    registry.changed.notify_all();
    self.reset();  // the last reference may go here; nothing below touches this
}

int SQLiteWalCommitted(void* connection, sqlite3* /*handle*/, const char* /*name*/, int pages)
{
    if (pages < CheckpointPages)
        return SQLITE_OK;
    auto* self = static_cast<SQLite*>(connection);
    try {
        if (!self->checkpointer_)
            self->checkpointer_ = SQLiteCheckpointer::Attach(self->path_);
        self->checkpointer_->Request();
    } catch (...) {
        // Without a thread the commit checkpoints itself, as the engine would.
        sqlite3_wal_checkpoint_v2(self->handle_, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    }
    return SQLITE_OK;
}

// The engine's file layer with the window kept answering: a commit that writes many
// pages or waits for the disk to sync lets the window repaint and answer as a long
// statement does. Everything else is the default layer's.
namespace ResponsiveFiles {

struct File {
    sqlite3_file base;
    sqlite3_file* real;  // the default layer's file, allocated right after this one
};

sqlite3_vfs* Real() { return static_cast<sqlite3_vfs*>(sqlite3_vfs_find(nullptr)); }
sqlite3_file* RealOf(sqlite3_file* f) { return reinterpret_cast<File*>(f)->real; }

int Close(sqlite3_file* f) { return RealOf(f)->pMethods->xClose(RealOf(f)); }
int Read(sqlite3_file* f, void* data, int amount, sqlite3_int64 offset)
{
    const int rc = RealOf(f)->pMethods->xRead(RealOf(f), data, amount, offset);
    App::KeepResponsive();
    return rc;
}
int Write(sqlite3_file* f, const void* data, int amount, sqlite3_int64 offset)
{
    const int rc = RealOf(f)->pMethods->xWrite(RealOf(f), data, amount, offset);
    App::KeepResponsive();
    return rc;
}
int Truncate(sqlite3_file* f, sqlite3_int64 size) { return RealOf(f)->pMethods->xTruncate(RealOf(f), size); }
int Sync(sqlite3_file* f, int flags)
{
    int rc = SQLITE_OK;
    App::RunResponsively([&] { rc = RealOf(f)->pMethods->xSync(RealOf(f), flags); });
    return rc;
}
int FileSize(sqlite3_file* f, sqlite3_int64* size) { return RealOf(f)->pMethods->xFileSize(RealOf(f), size); }
int Lock(sqlite3_file* f, int level) { return RealOf(f)->pMethods->xLock(RealOf(f), level); }
int Unlock(sqlite3_file* f, int level) { return RealOf(f)->pMethods->xUnlock(RealOf(f), level); }
int CheckReservedLock(sqlite3_file* f, int* out) { return RealOf(f)->pMethods->xCheckReservedLock(RealOf(f), out); }
int FileControl(sqlite3_file* f, int op, void* arg) { return RealOf(f)->pMethods->xFileControl(RealOf(f), op, arg); }
int SectorSize(sqlite3_file* f) { return RealOf(f)->pMethods->xSectorSize(RealOf(f)); }
int DeviceCharacteristics(sqlite3_file* f) { return RealOf(f)->pMethods->xDeviceCharacteristics(RealOf(f)); }
int ShmMap(sqlite3_file* f, int region, int size, int extend, void volatile** out)
{
    return RealOf(f)->pMethods->xShmMap(RealOf(f), region, size, extend, out);
}
int ShmLock(sqlite3_file* f, int offset, int n, int flags)
{
    return RealOf(f)->pMethods->xShmLock(RealOf(f), offset, n, flags);
}
void ShmBarrier(sqlite3_file* f) { RealOf(f)->pMethods->xShmBarrier(RealOf(f)); }
int ShmUnmap(sqlite3_file* f, int deleteFlag) { return RealOf(f)->pMethods->xShmUnmap(RealOf(f), deleteFlag); }
int Fetch(sqlite3_file* f, sqlite3_int64 offset, int amount, void** out)
{
    return RealOf(f)->pMethods->xFetch(RealOf(f), offset, amount, out);
}
int Unfetch(sqlite3_file* f, sqlite3_int64 offset, void* page)
{
    return RealOf(f)->pMethods->xUnfetch(RealOf(f), offset, page);
}

const sqlite3_io_methods Methods = {3,        Close,     Read,    Write,   Truncate,   Sync,
                                    FileSize, Lock,      Unlock,  CheckReservedLock,   FileControl,
                                    SectorSize, DeviceCharacteristics, ShmMap, ShmLock, ShmBarrier,
                                    ShmUnmap, Fetch,     Unfetch};

int Open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags)
{
    auto* f = reinterpret_cast<File*>(file);
    f->real = reinterpret_cast<sqlite3_file*>(f + 1);
    f->real->pMethods = nullptr;
    const int rc = Real()->xOpen(Real(), name, f->real, flags, outFlags);
    // The default layer's files are of version 3, with the shared-memory methods.
    f->base.pMethods = f->real->pMethods == nullptr ? nullptr : &Methods;
    return rc;
}

int Delete(sqlite3_vfs*, const char* name, int syncDir) { return Real()->xDelete(Real(), name, syncDir); }
int Access(sqlite3_vfs*, const char* name, int flags, int* out) { return Real()->xAccess(Real(), name, flags, out); }
int FullPathname(sqlite3_vfs*, const char* name, int size, char* out)
{
    return Real()->xFullPathname(Real(), name, size, out);
}
void* DlOpen(sqlite3_vfs*, const char* name) { return Real()->xDlOpen(Real(), name); }
void DlError(sqlite3_vfs*, int size, char* out) { Real()->xDlError(Real(), size, out); }
void (*DlSym(sqlite3_vfs*, void* handle, const char* symbol))(void) { return Real()->xDlSym(Real(), handle, symbol); }
void DlClose(sqlite3_vfs*, void* handle) { Real()->xDlClose(Real(), handle); }
int Randomness(sqlite3_vfs*, int size, char* out) { return Real()->xRandomness(Real(), size, out); }
int Sleep(sqlite3_vfs*, int microseconds) { return Real()->xSleep(Real(), microseconds); }
int CurrentTime(sqlite3_vfs*, double* out) { return Real()->xCurrentTime(Real(), out); }
int GetLastError(sqlite3_vfs*, int size, char* out) { return Real()->xGetLastError(Real(), size, out); }
int CurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* out) { return Real()->xCurrentTimeInt64(Real(), out); }

// The default layer's reads: one on the window thread that must wait for the disk waits
// on a helper thread, so the window answers meanwhile.
ssize_t ReadAt(int fd, void* data, size_t bytes, off_t offset)
{
    return static_cast<ssize_t>(App::ReadAtResponsively(fd, data, bytes, offset));
}

// The layer's name for sqlite3_open_v2, registered at the first use.
const char* Name()
{
    static sqlite3_vfs vfs;
    static const bool registered = [] {
        sqlite3_vfs* real = Real();
        vfs.iVersion = 2;
        vfs.szOsFile = static_cast<int>(sizeof(File)) + real->szOsFile;
        vfs.mxPathname = real->mxPathname;
        vfs.zName = "tessor-responsive";
        vfs.xOpen = Open;
        vfs.xDelete = Delete;
        vfs.xAccess = Access;
        vfs.xFullPathname = FullPathname;
        vfs.xDlOpen = DlOpen;
        vfs.xDlError = DlError;
        vfs.xDlSym = DlSym;
        vfs.xDlClose = DlClose;
        vfs.xRandomness = Randomness;
        vfs.xSleep = Sleep;
        vfs.xCurrentTime = CurrentTime;
        vfs.xGetLastError = GetLastError;
        vfs.xCurrentTimeInt64 = CurrentTimeInt64;
        // The engine's own hook for its system calls; a build that reads otherwise keeps
        // its reads.
        if (real->iVersion >= 3 && real->xSetSystemCall != nullptr && real->xGetSystemCall(real, "pread64") != nullptr)
            real->xSetSystemCall(real, "pread64", reinterpret_cast<sqlite3_syscall_ptr>(&ReadAt));
        return sqlite3_vfs_register(&vfs, 0) == SQLITE_OK;
    }();
    return registered ? "tessor-responsive" : nullptr;
}

}  // namespace ResponsiveFiles

namespace {
int LetWindowAnswer(void*)
{
    App::KeepResponsive();
    return 0;
}
}  // namespace

SQLite::SQLite(const std::string& path, int mode) : path_(path), mode_(mode)
{
    if (mode != ReadWrite && mode != ReadOnly)
        throw SQLiteException("invalid DB mode when accessing " + Quoted(path));
    Open();
}

void SQLite::Open()
{
    // A connection is used by one thread at a time (a run's worker reaches it only inside
    // synchronised calls), so the engine's per-connection locks are not needed.
    const int flags =
        (mode_ == ReadOnly ? SQLITE_OPEN_READONLY : (SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)) | SQLITE_OPEN_NOMUTEX;
    const int rc = sqlite3_open_v2(path_.c_str(), &handle_, flags, ResponsiveFiles::Name());
    if (rc != SQLITE_OK) {
        SQLiteException error("Unable to open database file " + Quoted(path_), handle_);
        // The engine hands back a handle even when the open fails; it must be closed.
        sqlite3_close(handle_);
        handle_ = nullptr;
        throw error;
    }
    if (mode_ == ReadWrite) {
        sqlite3_wal_hook(handle_, &SQLiteWalCommitted, this);
        // A copier still finishing this file's log works for this connection too.
        checkpointer_ = SQLiteCheckpointer::Existing(path_);
    }
    // A long statement on the window thread (an import deleting a file's rows) lets the
    // window repaint and answer; elsewhere the call does nothing.
    sqlite3_progress_handler(handle_, ResponsiveSteps, &LetWindowAnswer, nullptr);
}

SQLite::~SQLite()
{
    cache_.clear();
    textCache_.clear();
    if (depth_ > 0 && sqlite3_get_autocommit(handle_) == 0)
        sqlite3_exec(handle_, "ROLLBACK TRANSACTION;", nullptr, nullptr, nullptr);
    // With a copier, the log left is its to copy on its own thread after this close.
    if (checkpointer_ && checkpointer_->Usable())
        sqlite3_db_config(handle_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    const int closed = sqlite3_close(handle_);
    if (checkpointer_) {
        checkpointer_->Detach();
        checkpointer_.reset();
    }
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
    Execute("SAVEPOINT " + name + ";");
}

void SQLite::ReleaseSavepoint(const std::string& name) { Execute("RELEASE " + name + ";"); }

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
