#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "framework/db/Sqlitewrapper.h"
#include "support/Testutils.h"

using namespace DB;

namespace {

// Records every statement text the engine runs on a connection.
struct StatementLog {
    std::vector<std::string> statements;
    static int Callback(unsigned type, void* context, void* statement, void*)
    {
        if (type == SQLITE_TRACE_STMT) {
            char* sql = sqlite3_expanded_sql(static_cast<sqlite3_stmt*>(statement));
            static_cast<StatementLog*>(context)->statements.push_back(sql ? sql : "");
            sqlite3_free(sql);
        }
        return 0;
    }
    void Attach(SQLite& db) { sqlite3_trace_v2(db.Handle(), SQLITE_TRACE_STMT, &Callback, this); }
    int Count(const std::string& text) const
    {
        int n = 0;
        for (const auto& s : statements)
            n += s == text ? 1 : 0;
        return n;
    }
};

std::string ExpectThrowMessage(const std::function<void()>& call, int* code = nullptr)
{
    try {
        call();
    } catch (const SQLiteException& e) {
        if (code)
            *code = e.Code;
        return e.what();
    }
    ADD_FAILURE() << "no SQLiteException";
    return {};
}

class SQLiteMemory : public ::testing::Test {
protected:
    SQLite db{":memory:", SQLite::ReadWrite};

    void SetUp() override
    {
        db.ExecuteScript("create table t (id integer primary key, i integer, i64 integer, d real, c text, s text, b integer);");
    }
};

TEST_F(SQLiteMemory, BindsAndReadsEveryType)
{
    auto q = db.GetQuery("insert into t (i, i64, d, c, s, b) values (?, ?, ?, ?, ?, ?)", -1);
    q->Bind(std::int32_t(-42));
    q->Bind(std::int64_t(9000000000LL));
    q->Bind(2.5);
    q->Bind('T');
    q->Bind(std::string("Zoë \"q\" 'x'"));
    q->Bind(true);
    EXPECT_EQ(q->NextBindIndex(), 7);
    db.Execute(*q);
    q->Reset();
    q->Bind(std::int32_t(0));
    q->Bind(std::int64_t(0));
    q->Bind(0.0);
    q->Bind('A');
    q->Bind(std::string());
    q->Bind(false);
    db.Execute(*q);
    q.reset();

    auto r = db.Query("select i, i64, d, c, s, b, typeof(s) from t order by id");
    ASSERT_TRUE(r);
    std::int32_t i = 0;
    std::int64_t i64 = 0;
    double d = 0;
    char c = 0;
    std::string s;
    bool b = false;
    r->Get(0, i);
    r->Get(1, i64);
    r->Get(2, d);
    r->Get(3, c);
    r->Get(4, s);
    r->Get(5, b);
    EXPECT_EQ(i, -42);
    EXPECT_EQ(i64, 9000000000LL);
    EXPECT_EQ(d, 2.5);
    EXPECT_EQ(c, 'T');
    EXPECT_EQ(s, "Zoë \"q\" 'x'");
    EXPECT_TRUE(b);
    EXPECT_EQ(r->GetInt(5), 1);
    ASSERT_TRUE(r->Next());
    // An empty text is stored as an empty text, never NULL.
    EXPECT_EQ(r->GetText(6), "text");
    EXPECT_EQ(r->GetText(4), "");
    r->Get(5, b);
    EXPECT_FALSE(b);
    EXPECT_FALSE(r->Next());
}

TEST_F(SQLiteMemory, BooleansReadTrueOnlyAboveZero)
{
    db.ExecuteScript("insert into t (b) values (-1); insert into t (b) values (0); insert into t (b) values (1);"
                     "insert into t (b) values (2);");
    auto r = db.Query("select b from t order by id");
    std::vector<bool> values;
    for (bool more = r != nullptr; more; more = r->Next()) {
        bool v = true;
        r->Get(0, v);
        values.push_back(v);
    }
    EXPECT_EQ(values, (std::vector<bool>{false, false, true, true}));
}

// A statement kept by its text is prepared once, lent to one holder at a time and given
// back reset: a read left half done holds nothing, and a nested use gets its own.
TEST_F(SQLiteMemory, StatementsKeptByTextAreLentOnceAndGivenBackReset)
{
    db.ExecuteScript("insert into t (i) values (1); insert into t (i) values (2);");
    const std::string sql = "select i from t where i >= ? order by i";
    sqlite3_stmt* kept = nullptr;
    {
        auto outer = db.GetCachedQuery(sql);
        outer->BindInt(1);
        kept = outer->GetStatement();
        ASSERT_EQ(sqlite3_step(kept), SQLITE_ROW);
        auto nested = db.GetCachedQuery(sql);
        EXPECT_NE(nested->GetStatement(), kept);
        nested->BindInt(2);
        sqlite3_stmt* own = nested->GetStatement();
        ASSERT_EQ(sqlite3_step(own), SQLITE_ROW);
        EXPECT_EQ(sqlite3_column_int(own, 0), 2);
        EXPECT_EQ(sqlite3_column_int(kept, 0), 1);
    }
    EXPECT_FALSE(sqlite3_stmt_busy(kept));
    auto again = db.GetCachedQuery(sql);
    sqlite3_stmt* statement = again->GetStatement();
    EXPECT_EQ(statement, kept);
    // The bindings went with the reset: parameter 1 is NULL and matches no row.
    EXPECT_EQ(sqlite3_step(statement), SQLITE_DONE);
}

TEST_F(SQLiteMemory, QueryWithoutRowsGivesNullAndLeavesNoStatementOpen)
{
    EXPECT_EQ(db.Query("select * from t"), nullptr);
    EXPECT_EQ(sqlite3_next_stmt(db.Handle(), nullptr), nullptr);
}

TEST_F(SQLiteMemory, FilterValuesAreBoundNotPasted)
{
    db.ExecuteScript("insert into t (s) values ('it''s here'); insert into t (s) values ('other');");
    auto r = db.Query("select count(*) from t", SQLiteFilter(" where s = ?", {"it's here"}));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->GetInt(0), 1);
    // A value that reads as SQL stays a value.
    r = db.Query("select count(*) from t", SQLiteFilter(" where s = ?", {"x' or '1'='1"}));
    EXPECT_EQ(r->GetInt(0), 0);
    // The id of a filter binds as parameter 1.
    r = db.Query("select s from t", SQLiteFilter(" where id = ?", std::int32_t(2)));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->GetText(0), "other");
}

// The statement keeps a bound text in its own buffer, read in place by the engine and
// reused row after row: each row stores its own texts, whatever the caller's text was
// and however long the previous row's was.
TEST_F(SQLiteMemory, TextsReusedAcrossRowsStoreEachRowsOwnText)
{
    struct Row {
        std::string s;
        char c;
    };
    const std::vector<Row> rows = {{"a much longer text than fits inside a short string", 'X'},
                                   {"short", 'Y'},
                                   {"", 'Z'},
                                   {"another long text, longer than every one before it, once more", 'W'}};
    auto q = db.GetQuery("insert into t (c, s, i) values (?, ?, ?)", -1);
    for (std::size_t k = 0; k < rows.size(); ++k) {
        if (k > 0)
            q->Reset();
        {
            // The caller's text is gone before the step.
            const std::string passing = rows[k].s;
            if (k % 2 == 0)
                q->Bind(rows[k].c);
            else
                q->BindValue(SQLiteValue(rows[k].c));
            if (k == 3) {
                q->NextTextBuffer() = passing;
                q->BindTextBuffer();
            } else {
                q->Bind(passing);
            }
        }
        q->Bind(static_cast<std::int32_t>(k));
        db.Execute(*q);
    }
    q.reset();
    auto r = db.Query("select c, s, typeof(s) from t order by i");
    for (const Row& row : rows) {
        ASSERT_TRUE(r);
        EXPECT_EQ(r->GetText(0), std::string(1, row.c));
        EXPECT_EQ(r->GetText(1), row.s);
        EXPECT_EQ(r->GetText(2), "text");
        if (&row != &rows.back()) {
            ASSERT_TRUE(r->Next());
        }
    }
    EXPECT_FALSE(r->Next());
    // A text bound past the last parameter is refused, not kept.
    auto one = db.GetQuery("select ?", -1);
    one->Bind("x");
    EXPECT_THROW(one->Bind("y"), SQLiteException);
}

TEST_F(SQLiteMemory, ANumberBoundPastTheLastParameterIsRefusedWhereItWouldGo)
{
    const std::vector<std::function<void(SQLiteQuery&)>> binds = {
        [](SQLiteQuery& q) { q.BindInt(2); },
        [](SQLiteQuery& q) { q.BindInt64(std::int64_t{1} << 40); },
        [](SQLiteQuery& q) { q.BindDouble(2.5); },
    };
    for (std::size_t k = 0; k < binds.size(); ++k) {
        SCOPED_TRACE(k);
        auto q = db.GetQuery("select ?", -1);
        binds[k](*q);
        EXPECT_EQ(q->NextBindIndex(), 2);
        EXPECT_THROW(binds[k](*q), SQLiteException);
        EXPECT_EQ(q->NextBindIndex(), 2);
    }
}

TEST_F(SQLiteMemory, ResetClearsBindingsAndRestartsAtParameterOne)
{
    auto q = db.GetQuery("insert into t (i, s) values (?, ?)", -1);
    q->Bind(std::int32_t(7));
    q->Bind("a");
    db.Execute(*q);
    q->Reset();
    EXPECT_EQ(q->NextBindIndex(), 1);
    db.Execute(*q);  // nothing bound: both NULL
    auto r = db.Query("select typeof(i), typeof(s) from t where id = 2");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->GetText(0), "null");
    EXPECT_EQ(r->GetText(1), "null");
}

// Rewind keeps every value bound for a writer that binds each row whole; a row that skips
// a parameter is refused when run, never stored with the row before's value.
TEST_F(SQLiteMemory, ARewoundRowThatSkipsAParameterIsRefused)
{
    auto q = db.GetQuery("insert into t (i, s, d) values (?, ?, ?)", -1);
    q->Bind(std::int32_t(1));
    q->Bind("first");
    q->Bind(1.5);
    db.Execute(*q);
    q->Rewind();
    q->Bind(std::int32_t(2));
    q->Bind("second");
    q->Bind(2.5);
    db.Execute(*q);  // a whole row after a rewind runs

    q->Rewind();
    q->Bind(std::int32_t(3));
    q->Bind("third");  // the third parameter is skipped
    const std::string message = ExpectThrowMessage([&] { db.Execute(*q); });
    EXPECT_NE(message.find("parameter 3 of 3 was not bound"), std::string::npos) << message;
    auto r = db.Query("select count(*), max(i) from t");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->GetInt(0), 2);
    EXPECT_EQ(r->GetInt(1), 2);

    // A reset clears the values: what is left unbound is stored as NULL, as asked.
    q->Reset();
    q->Bind(std::int32_t(4));
    db.Execute(*q);
    r = db.Query("select typeof(s), typeof(d) from t where i = 4");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->GetText(0), "null");
    EXPECT_EQ(r->GetText(1), "null");
}

// A writer of many like rows keeps the values a row shares with the row before bound; only
// after a rewind is there a value to keep.
TEST_F(SQLiteMemory, ARewoundRowKeepsTheValuesItDoesNotBindAgain)
{
    auto q = db.GetQuery("insert into t (i, s, d) values (?, ?, ?)", -1);
    q->Bind(std::int32_t(1));
    const std::string message = ExpectThrowMessage([&] { q->Keep(); });
    EXPECT_NE(message.find("parameter 2 keeps no value"), std::string::npos) << message;
    q->Reset();
    q->Bind(std::int32_t(1));
    q->Bind("first");
    q->Bind(1.5);
    db.Execute(*q);
    q->Rewind();
    q->Bind(std::int32_t(2));
    q->Keep();
    q->Bind(2.5);
    db.Execute(*q);
    q->Rewind();
    q->Keep();
    q->Bind("third");
    q->Keep();
    db.Execute(*q);
    auto r = db.Query("select group_concat(i || ' ' || s || ' ' || d, ', ') from (select * from t order by id)");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->GetText(0), "1 first 1.5, 2 first 2.5, 2 third 2.5");
}

TEST_F(SQLiteMemory, StatementCacheKeepsFirstTextAndBindsCurrentFilterValues)
{
    db.ExecuteScript("insert into t (i) values (10); insert into t (i) values (20); insert into t (i) values (30);");
    auto first = db.GetQuery("select i from t", SQLiteFilter(" where id = ?", std::int32_t(1)), 5);
    sqlite3_stmt* st = first->GetStatement();
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(st, 0), 10);
    SQLiteQuery* raw = first.get();
    first.reset();  // a cached statement is not deleted by its pointer

    auto second = db.GetQuery("select 'ignored'", SQLiteFilter(" where id = ?", std::int32_t(3)), 5);
    EXPECT_EQ(second.get(), raw);
    EXPECT_EQ(second->GetSql(), "select i from t where id = ?");
    st = second->GetStatement();
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(st, 0), 30);

    // A clause with values: each request binds the values it brings.
    auto byValue = db.GetQuery("select id from t", SQLiteFilter(" where i = ?", {20}), 6);
    st = byValue->GetStatement();
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(st, 0), 2);
    byValue = db.GetQuery("select id from t", SQLiteFilter(" where i = ?", {10}), 6);
    st = byValue->GetStatement();
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(st, 0), 1);
}

TEST_F(SQLiteMemory, ExecuteRefusesRowsAndScalarRefusesNoRows)
{
    EXPECT_EQ(ExpectThrowMessage([&] { db.Execute("pragma user_version"); }).rfind("DB error: SQL command failed - ", 0),
              0u);
    int code = -1;
    const std::string message = ExpectThrowMessage([&] { db.ExecuteScalar("select i from t"); }, &code);
    EXPECT_EQ(message.rfind("DB error: execute scalar sql \"select i from t\" failed - ", 0), 0u) << message;
    EXPECT_EQ(db.ExecuteScalar("select 41 + 1"), 42);
    EXPECT_EQ(sqlite3_next_stmt(db.Handle(), nullptr), nullptr);
}

// A name is a value, never SQL: a quote in it finds no table and runs nothing.
TEST_F(SQLiteMemory, HasTableNamesOnlyTablesOfThatName)
{
    db.ExecuteScript("create index t_i on t (i); create view v as select i from t;");
    EXPECT_TRUE(db.HasTable("t"));
    EXPECT_FALSE(db.HasTable("v"));
    EXPECT_FALSE(db.HasTable("t_i"));
    EXPECT_FALSE(db.HasTable("u"));
    EXPECT_FALSE(db.HasTable("t' or '1' = '1"));
}

TEST_F(SQLiteMemory, ErrorMessageEndsWithEngineMessageCommaAndCode)
{
    int code = 0;
    const std::string message = ExpectThrowMessage([&] { db.Execute("insert into nowhere values (1)"); }, &code);
    // An in-memory database has no file name: no quoted path.
    EXPECT_EQ(message, "DB error: SQL command failed - no such table: nowhere,1");
    EXPECT_EQ(code, SQLITE_ERROR);
    const std::string query = ExpectThrowMessage([&] { db.Query("select missingcol from t"); });
    EXPECT_EQ(query, "DB error: SQL command failed - no such column: missingcol,1");
}

TEST_F(SQLiteMemory, StepErrorWhileReadingRaises)
{
    // abs() of the smallest integer overflows at the second row.
    db.ExecuteScript("insert into t (i64) values (1); insert into t (i64) values (-9223372036854775808);");
    auto r = db.Query("select abs(i64) from t order by id");
    ASSERT_TRUE(r);
    EXPECT_THROW(r->Next(), SQLiteException);
}

TEST(SQLiteConnection, InvalidModeAndUnopenableFile)
{
    TestSupport::TempDir dir;
    int code = -1;
    const std::string path = (dir / "x.db").string();
    EXPECT_EQ(ExpectThrowMessage([&] { SQLite bad(path, 2); }, &code),
              "DB error: invalid DB mode when accessing \"" + path + "\"");
    EXPECT_EQ(code, 0);

    TestSupport::WriteFile(dir / "plain", "x");
    const std::string under = (dir / "plain" / "x.db").string();
    const std::string message = ExpectThrowMessage([&] { SQLite bad(under, SQLite::ReadWrite); }, &code);
    EXPECT_EQ(message.rfind("DB error: Unable to open database file \"" + under + "\"", 0), 0u) << message;
    EXPECT_NE(code, 0);

    // A read-only open of a missing file fails and creates nothing.
    const std::string missing = (dir / "missing.db").string();
    EXPECT_THROW(SQLite(missing, SQLite::ReadOnly), SQLiteException);
    EXPECT_FALSE(std::filesystem::exists(missing));
}

TEST(SQLiteConnection, FileDatabaseNamesItsFileInMessages)
{
    TestSupport::TempDir dir;
    const std::string path = (dir / "it's.db").string();
    SQLite db(path, SQLite::ReadWrite);
    const std::string message = ExpectThrowMessage([&] { db.Execute("bogus"); });
    EXPECT_NE(message.find("DB error: \"" + std::filesystem::canonical(path).string() + "\" - SQL command failed - "),
              std::string::npos)
        << message;

    db.ExecuteScript("create table t (s text);");
    auto q = db.GetQuery("insert into t values (?)", -1);
    q->Bind("kept");
    db.Execute(*q);
    q.reset();
    SQLite reader(path, SQLite::ReadOnly);
    EXPECT_TRUE(reader.IsReadOnly());
    EXPECT_EQ(reader.Query("select s from t")->GetText(0), "kept");
    EXPECT_THROW(reader.Execute("insert into t values ('no')"), SQLiteException);
}

// A commit that leaves a long log copies it into the file on the committing thread,
// and the last close copies the rest and removes the log before it returns.
TEST(SQLiteConnection, LargeCommitCopiesItsLogInAndTheCloseRemovesIt)
{
    TestSupport::TempDir dir;
    const std::string path = (dir / "large.db").string();
    const std::string log = path + "-wal";
    {
        SQLite db(path, SQLite::ReadWrite);
        db.ExecuteScript("pragma journal_mode = WAL; create table t (v blob);");
        db.BeginTransaction();
        for (int i = 0; i < 3000; ++i)
            db.Execute("insert into t values (randomblob(2000))");
        db.EndTransaction();
        // Most of the rows' bytes are in the file already, not only in the log.
        EXPECT_GT(std::filesystem::file_size(path), 3000u * 2000u / 2);
        db.Execute("insert into t values (randomblob(10))");
        EXPECT_TRUE(std::filesystem::exists(log));
    }
    EXPECT_FALSE(std::filesystem::exists(log));
    SQLite reader(path, SQLite::ReadOnly);
    EXPECT_EQ(reader.ExecuteScalar("select count(*) from t"), 3001);
}

// A pass over a table larger than the bound holds the cache to it, and the connection gets
// its own size back; a bound above the cache's size leaves it as it is.
TEST(SQLiteConnection, CacheBoundHoldsAScanAndGivesTheSizeBack)
{
    TestSupport::TempDir dir;
    const std::string path = (dir / "cache.db").string();
    {
        SQLite db(path, SQLite::ReadWrite);
        db.ExecuteScript("create table t (v blob);");
        db.BeginTransaction();
        for (int i = 0; i < 2000; ++i)
            db.Execute("insert into t values (randomblob(4000))");
        db.EndTransaction();
    }
    SQLite db(path, SQLite::ReadWrite);
    db.Execute("pragma cache_size = 10000");
    const auto cacheUsed = [&] {
        int used = 0;
        int highwater = 0;
        sqlite3_db_status(db.Handle(), SQLITE_DBSTATUS_CACHE_USED, &used, &highwater, 0);
        return used;
    };
    {
        const ScopedCacheBound bound(db, 1024);
        EXPECT_EQ(db.ExecuteScalar("pragma cache_size"), -1024);
        EXPECT_EQ(db.ExecuteScalar("select count(*) from t where length(v) = 4000"), 2000);
        EXPECT_LT(cacheUsed(), 2 * 1024 * 1024);
    }
    EXPECT_EQ(db.ExecuteScalar("pragma cache_size"), 10000);
    // Without the bound the same pass fills the cache far past it.
    EXPECT_EQ(db.ExecuteScalar("select count(*) from t where length(v) = 4000"), 2000);
    EXPECT_GT(cacheUsed(), 4 * 1024 * 1024);

    db.Execute("pragma cache_size = -512");
    {
        const ScopedCacheBound bound(db, 1024);
        EXPECT_EQ(db.ExecuteScalar("pragma cache_size"), -512);
    }
    EXPECT_EQ(db.ExecuteScalar("pragma cache_size"), -512);
}

// ---------------------------------------------------------------------------------
// Transactions

class SQLiteTransactions : public ::testing::Test {
protected:
    TestSupport::TempDir dir;
    SQLite db{(dir / "tx.db").string(), SQLite::ReadWrite};
    StatementLog log;

    void SetUp() override
    {
        db.ExecuteScript("create table t (v integer not null);");
        log.Attach(db);
    }
    int Rows() { return db.ExecuteScalar("select count(*) from t"); }
    void Insert(const char* value) { db.Execute(std::string("insert into t values (") + value + ")"); }
};

TEST_F(SQLiteTransactions, OnlyOutermostBeginAndEndReachTheEngine)
{
    db.BeginTransaction();
    db.BeginTransaction();
    Insert("1");
    db.EndTransaction();
    EXPECT_EQ(db.TransactionDepth(), 1);
    db.EndTransaction();
    EXPECT_EQ(db.TransactionDepth(), 0);
    db.EndTransaction();  // at depth 0: nothing
    // A writable connection takes the write lock as it begins.
    EXPECT_EQ(log.Count("BEGIN IMMEDIATE TRANSACTION;"), 1);
    EXPECT_EQ(log.Count("END TRANSACTION;"), 1);
    EXPECT_EQ(Rows(), 1);
}

TEST_F(SQLiteTransactions, FailureInNestedLevelRollsBackEverything)
{
    db.BeginTransaction();
    Insert("1");
    db.BeginTransaction();
    Insert("2");
    try {
        Insert("NULL");  // refused by the not-null constraint
        FAIL();
    } catch (const SQLiteException&) {
        db.Rollback();
    }
    EXPECT_EQ(db.TransactionDepth(), 1);
    EXPECT_TRUE(db.RollbackPending());
    Insert("3");
    // The outermost end rolls back and reports.
    EXPECT_THROW(db.EndTransaction(), SQLiteException);
    EXPECT_EQ(db.TransactionDepth(), 0);
    EXPECT_FALSE(db.RollbackPending());
    EXPECT_EQ(Rows(), 0);
    // The connection is usable again.
    db.BeginTransaction();
    Insert("4");
    db.EndTransaction();
    EXPECT_EQ(Rows(), 1);
}

TEST_F(SQLiteTransactions, OutermostRollbackUndoesAtOnce)
{
    db.BeginTransaction();
    Insert("1");
    db.Rollback();
    EXPECT_EQ(db.TransactionDepth(), 0);
    EXPECT_EQ(Rows(), 0);
    db.Rollback();  // at depth 0: nothing
    EXPECT_EQ(db.TransactionDepth(), 0);
}

TEST_F(SQLiteTransactions, ScopedTransactionRollsBackUnlessCommitted)
{
    try {
        SQLiteTransaction outer(db);
        Insert("1");
        {
            SQLiteTransaction inner(db);
            Insert("2");
            inner.Commit();
        }
        throw std::runtime_error("caller fails");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(db.TransactionDepth(), 0);
    EXPECT_EQ(Rows(), 0);
    {
        SQLiteTransaction tx(db);
        Insert("5");
        tx.Commit();
    }
    EXPECT_EQ(Rows(), 1);
}

TEST_F(SQLiteTransactions, EngineRollbackKeepsDepthInStep)
{
    db.BeginTransaction();
    Insert("1");
    db.BeginTransaction();
    // Something rolls the engine's transaction back behind the counter's back.
    sqlite3_exec(db.Handle(), "ROLLBACK", nullptr, nullptr, nullptr);
    // Writing on would commit row by row: refused instead.
    EXPECT_THROW(Insert("2"), SQLiteException);
    EXPECT_THROW(db.BeginTransaction(), SQLiteException);
    db.EndTransaction();
    EXPECT_THROW(db.EndTransaction(), SQLiteException);
    EXPECT_EQ(db.TransactionDepth(), 0);
    EXPECT_EQ(Rows(), 0);
    Insert("3");
    EXPECT_EQ(Rows(), 1);
}

TEST_F(SQLiteTransactions, FailedBeginLeavesDepthAtZero)
{
    sqlite3_exec(db.Handle(), "BEGIN", nullptr, nullptr, nullptr);  // already inside one
    const std::string message = ExpectThrowMessage([&] { db.BeginTransaction(); });
    EXPECT_NE(message.find("begin transaction failed"), std::string::npos) << message;
    EXPECT_EQ(db.TransactionDepth(), 0);
    sqlite3_exec(db.Handle(), "ROLLBACK", nullptr, nullptr, nullptr);
}

TEST_F(SQLiteTransactions, ClosingWithOpenStatementDoesNotThrow)
{
    auto* db2 = new SQLite((dir / "other.db").string(), SQLite::ReadWrite);
    db2->ExecuteScript("create table u (v); insert into u values (1); insert into u values (2);");
    auto result = db2->Query("select v from u");
    ASSERT_TRUE(result);
    EXPECT_NO_THROW(delete db2);
    // The engine closes the file once the last statement goes.
    EXPECT_NO_THROW(result.reset());
}

}  // namespace
