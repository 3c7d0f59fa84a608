#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <string>
#include <vector>

#include "framework/db/Sqlitedb.h"
#include "support/Testutils.h"

using namespace DB;

namespace {

// A database with two scripts and one table access object, as a subclass builds it.
class TwoTableDB : public SQLiteDB {
public:
    // The default second script is valid; a test passes a broken one to make the second schema
    // part fail.
    TwoTableDB(const std::string& path, int mode, const std::string& secondScript = "create table b (v text);")
        : SQLiteDB(path, mode)
    {
        AddSchemaStatement("create table if not exists a (id integer primary key autoincrement, v text not null);");
        AddSchemaStatement(secondScript);
        // Building only at user version 0 keeps a stamped database from being rebuilt on reopen,
        // while a failed build leaves 0 so the next open tries again.
        if (!HasErrors() && !IsReadOnly() && GetUserVersion() == 0)
            CreateSchema(4);
        // A stays null whenever the open or the schema build recorded an error.
        if (!HasErrors())
            A = RegisterDao(std::make_unique<SQLiteDBDao>("a"));
    }
    SQLiteDBDao* A = nullptr;
};

std::string Pragma(SQLite& db, const std::string& name)
{
    auto r = db.Query("pragma " + name);
    return r ? r->GetText(0) : "";
}

TEST(SQLiteDB, PathProblemsGoToTheErrorList)
{
    TestSupport::TempDir dir;
    // An empty path records a single error and leaves no connection, and without a connection the
    // database counts as read-only.
    SQLiteDB empty("", SQLite::ReadWrite);
    EXPECT_EQ(empty.Errors, std::vector<std::string>{"No DB path given"});
    EXPECT_EQ(empty.GetConnection(), nullptr);
    EXPECT_TRUE(empty.IsReadOnly());

    // A bare file name with no folder part is reported as a directory failure, and nothing is
    // created.
    SQLiteDB noFolder("bare.db", SQLite::ReadWrite);
    EXPECT_EQ(noFolder.Errors, std::vector<std::string>{"Unable to create directory at bare.db"});
    EXPECT_FALSE(std::filesystem::exists("bare.db"));

    TestSupport::WriteFile(dir / "file", "x");
    // The parent "file" is a plain file, so no folder can be made beneath it.
    const std::string underFile = (dir / "file" / "sub" / "p.db").string();
    SQLiteDB blocked(underFile, SQLite::ReadWrite);
    EXPECT_EQ(blocked.Errors, std::vector<std::string>{"Unable to create directory at " + underFile});

    // Read-only on a missing file: the folder is made, the file is not.
    const auto missing = dir / "new" / "m.db";
    SQLiteDB readOnly(missing.string(), SQLite::ReadOnly);
    EXPECT_EQ(readOnly.Errors, std::vector<std::string>{"DB path not found"});
    EXPECT_TRUE(std::filesystem::is_directory(dir / "new"));
    EXPECT_FALSE(std::filesystem::exists(missing));
}

TEST(SQLiteDB, WritableOpenCreatesFolderAndAppliesAllSettings)
{
    TestSupport::TempDir dir;
    const auto path = dir / "a" / "b" / "p.db";
    SQLiteDB db(path.string(), SQLite::ReadWrite);
    ASSERT_FALSE(db.HasErrors());
    EXPECT_TRUE(std::filesystem::exists(path));
    SQLite& c = *db.GetConnection();
    // Values come back as the engine reports them: synchronous normal reads 1 and temp_store
    // memory reads 2.
    EXPECT_EQ(Pragma(c, "journal_mode"), "wal");
    EXPECT_EQ(Pragma(c, "synchronous"), "1");
    EXPECT_EQ(Pragma(c, "foreign_keys"), "1");
    EXPECT_EQ(Pragma(c, "cache_size"), "10000");
    EXPECT_EQ(Pragma(c, "temp_store"), "2");
    EXPECT_EQ(Pragma(c, "locking_mode"), "normal");
    EXPECT_EQ(db.GetUserVersion(), 0);
}

TEST(SQLiteDB, SettingsRunInOrderAndReadOnlyGetsTheFirstFour)
{
    TestSupport::TempDir dir;
    const std::string path = (dir / "p.db").string();
    { SQLiteDB create(path, SQLite::ReadWrite); }

    std::vector<std::string> seen;
    // Records the prepared text of each statement as the engine starts running it.
    auto trace = [](unsigned, void* context, void* statement, void*) -> int {
        static_cast<std::vector<std::string>*>(context)->push_back(sqlite3_sql(static_cast<sqlite3_stmt*>(statement)));
        return 0;
    };
    for (int mode : {SQLite::ReadWrite, SQLite::ReadOnly}) {
        SQLiteDB db(path, mode);
        seen.clear();
        // The trace is attached after construction, so only the statements from the explicit
        // SetPragmas call below are recorded.
        sqlite3_trace_v2(db.GetConnection()->Handle(), SQLITE_TRACE_STMT, trace, &seen);
        db.SetPragmas();
        // A read-only connection gets only these three; a writable one gets five more, which
        // change durability, keys, journal and cache.
        std::vector<std::string> expected = {"pragma locking_mode = normal;", "pragma temp_store = memory;",
                                             "pragma threads = 4;"};
        if (mode == SQLite::ReadWrite)
            expected.insert(expected.end(), {"pragma synchronous = normal;", "pragma foreign_keys = on;",
                                             "pragma journal_mode = WAL;", "pragma journal_size_limit = 33554432;",
                                             "pragma cache_size = 10000;"});
        EXPECT_EQ(seen, expected) << "mode " << mode;
        EXPECT_EQ(db.IsReadOnly(), mode == SQLite::ReadOnly);
    }
}

TEST(SQLiteDB, CreateSchemaStampsVersionWithTheTables)
{
    TestSupport::TempDir dir;
    const std::string path = (dir / "p.db").string();
    TwoTableDB db(path, SQLite::ReadWrite);
    EXPECT_FALSE(db.HasErrors());
    // CreateSchema(4) stamps version 4 in the same step that creates the tables.
    EXPECT_EQ(db.GetUserVersion(), 4);
    EXPECT_TRUE(db.A->IsEmpty());
}

TEST(SQLiteDB, FailingScriptRollsBackAndLeavesVersionUnstamped)
{
    TestSupport::TempDir dir;
    const std::string path = (dir / "p.db").string();
    {
        TwoTableDB db(path, SQLite::ReadWrite, "create table broken (;");
        // The failing part is the second script added, counted from zero as 1.
        EXPECT_EQ(db.Errors, std::vector<std::string>{"Unable to create schema part (1), 1"});
        EXPECT_EQ(db.GetUserVersion(), 0);
        // Table a from the first script is gone too, so both scripts ran in one transaction that
        // was rolled back.
        EXPECT_EQ(db.ExecuteScalar("select count(*) from sqlite_master where name = 'a'"), 0);
        EXPECT_EQ(db.GetConnection()->TransactionDepth(), 0);
    }
    // The next open tries again.
    TwoTableDB again(path, SQLite::ReadWrite);
    EXPECT_FALSE(again.HasErrors());
    EXPECT_EQ(again.GetUserVersion(), 4);
}

TEST(SQLiteDB, ForwardersAnswerInsteadOfRaising)
{
    TestSupport::TempDir dir;
    SQLiteDB db((dir / "p.db").string(), SQLite::ReadWrite);
    // Execute refuses a statement that yields a row and answers false instead of raising.
    EXPECT_FALSE(db.Execute("select 1"));  // yields a row
    EXPECT_FALSE(db.ExecuteScript("nonsense;"));
    // A scalar query that finds no row answers 0 here.
    EXPECT_EQ(db.ExecuteScalar("select 1 where 0"), 0);
    EXPECT_TRUE(db.Execute("create table x (v)"));
    EXPECT_EQ(db.ExecuteScalar("select 7"), 7);
}

class SQLiteDBDaoTest : public ::testing::Test {
protected:
    TestSupport::TempDir dir;
    // Members initialize in declaration order, so dir must come before db, and db before c.
    TwoTableDB db{(dir / "p.db").string(), SQLite::ReadWrite};
    SQLite& c = *db.GetConnection();

    void Insert(const std::string& v)
    {
        // Binding NULL for id lets autoincrement assign 1, 2 and so on.
        auto q = c.GetQuery("insert into a values (NULL, ?)", -1);
        q->Bind(v);
        c.Execute(*q);
    }
};

TEST_F(SQLiteDBDaoTest, TableWideOperations)
{
    SQLiteDBDao& a = *db.A;
    EXPECT_EQ(a.GetTableName(), "a");
    EXPECT_TRUE(a.IsEmpty());
    EXPECT_TRUE(a.DeleteAll());  // on an empty table

    Insert("x");
    Insert("it's");
    EXPECT_EQ(a.LastInsertRowId(), 2);
    EXPECT_FALSE(a.IsEmpty());
    // The quoted value is bound, not pasted into the SQL, so the apostrophe needs no escaping.
    const SQLiteDBFilter apostrophe("where v = ?", {"it's"});
    EXPECT_TRUE(a.HasRows(apostrophe));
    EXPECT_FALSE(a.HasRows(SQLiteDBFilter("where v = ?", {"y"})));
    EXPECT_TRUE(a.DeleteWhere(apostrophe));
    EXPECT_FALSE(a.HasRows(apostrophe));
    EXPECT_TRUE(a.HasRows(SQLiteDBFilter("where id = ?", {1})));
    EXPECT_TRUE(a.DeleteAll());
    EXPECT_TRUE(a.IsEmpty());
}

TEST_F(SQLiteDBDaoTest, FailingQueriesRaiseInsteadOfAnswering)
{
    // This object is not registered with the database; SetConnection attaches it straight to the
    // fixture's connection.
    SQLiteDBDao missing("no_such_table");
    missing.SetConnection(&c);
    EXPECT_THROW(missing.IsEmpty(), SQLiteException);
    EXPECT_THROW(missing.HasRows(SQLiteDBFilter("where id = ?", {1})), SQLiteException);
}

TEST_F(SQLiteDBDaoTest, RefusedDeleteAnswersFalseAndKeepsDepth)
{
    // foreign_keys is on after the open, so this reference blocks deleting parent row 1.
    c.ExecuteScript("create table child (id integer primary key, a_id integer references a(id));");
    Insert("parent");
    c.Execute("insert into child values (NULL, 1)");
    c.BeginTransaction();
    EXPECT_FALSE(db.A->DeleteWhere(SQLiteDBFilter("where id = ?", {1})));  // foreign key
    EXPECT_EQ(c.TransactionDepth(), 1);
    // Inside a transaction the failure marks the whole of it for rollback.
    EXPECT_THROW(c.EndTransaction(), SQLiteException);

    // On its own it is its own transaction.
    EXPECT_FALSE(db.A->DeleteWhere(SQLiteDBFilter("where id = ?", {1})));
    // Outside a transaction the refused delete undoes only itself, and the depth stays at 0.
    EXPECT_EQ(c.TransactionDepth(), 0);
    EXPECT_TRUE(db.A->HasRows(SQLiteDBFilter("where id = ?", {1})));
    // Why it failed names the database, the step and SQLite's reason; a success clears it.
    EXPECT_EQ(db.A->LastError(), "DB error: \"" + std::filesystem::canonical(dir / "p.db").string() +
                                     "\" - SQL command failed - FOREIGN KEY constraint failed,19");
    // Deleting an id that matches no row still succeeds, and that success clears LastError.
    EXPECT_TRUE(db.A->DeleteWhere(SQLiteDBFilter("where id = ?", {2})));
    EXPECT_EQ(db.A->LastError(), "");
}

}  // namespace
