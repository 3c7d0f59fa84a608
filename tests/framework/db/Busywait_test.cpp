// Waiting for another program's lock: the wait lasts the busy timeout, and an operation
// of many steps waits the timeout once.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <atomic>
#include <optional>
#include <thread>

#include "framework/db/Busywait.h"
#include "framework/db/Busywaitscope.h"
#include "framework/db/Sqlitedb.h"
#include "support/Testutils.h"
#include "support/Writingprocess.h"

namespace {

using namespace DB;
using Clock = std::chrono::steady_clock;

double MillisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

class BusyWait : public ::testing::Test {
protected:
    BusyWait()
    {
        { SQLiteDB create(path, SQLite::ReadWrite); }
        BusyTimeoutMilliseconds = 400;
    }
    ~BusyWait() override { BusyTimeoutMilliseconds = 60000; }

    // Tries to begin a write on a connection of its own; true when it began.
    static bool TryWrite(const std::string& path, int* code = nullptr)
    {
        SQLiteDB db(path, SQLite::ReadWrite);
        try {
            db.GetConnection()->BeginTransaction();
            db.GetConnection()->EndTransaction();
            return true;
        } catch (const SQLiteException& e) {
            if (code)
                *code = e.Code;
            return false;
        }
    }

    TestSupport::TempDir dir;
    std::string path = (dir / "p.db").string();
};

TEST_F(BusyWait, AWriteWaitsTheTimeoutAndThenGivesUp)
{
    const Clock::time_point start = Clock::now();
    TestSupport::WritingProcess other(path, 30000);
    ASSERT_TRUE(other.Locked());

    int code = 0;
    EXPECT_FALSE(TryWrite(path, &code));
    const double elapsed = MillisecondsSince(start);
    EXPECT_EQ(code & 0xff, SQLITE_BUSY);
    EXPECT_TRUE(BusyWaitGaveUp());
    EXPECT_GE(BusyWaitedMilliseconds(), 400);
    EXPECT_LE(BusyWaitedMilliseconds(), elapsed + 1);
}

TEST_F(BusyWait, AWriteThatEndsWithinTheTimeoutIsWaitedFor)
{
    TestSupport::WritingProcess other(path, 150);
    ASSERT_TRUE(other.Locked());
    // An allowance no loaded machine runs out of before the other program's commit.
    BusyTimeoutMilliseconds = 60000;
    EXPECT_TRUE(TryWrite(path));
    EXPECT_FALSE(BusyWaitGaveUp());
    EXPECT_GT(BusyWaitedMilliseconds(), 50);
}

TEST_F(BusyWait, OpeningWaitsForAnotherProgramHoldingTheWholeFile)
{
    {
        SQLiteDB writer(path, SQLite::ReadWrite);
        writer.AddSchemaStatement("create table if not exists t(x); insert into t values (1);");
        writer.CreateSchema(3);
        ASSERT_FALSE(writer.HasErrors());
    }
    // As another program's last close holds the file while it copies its log in.
    TestSupport::WritingProcess other(path, 1500, "pragma locking_mode = exclusive; begin exclusive;");
    ASSERT_TRUE(other.Locked());
    BusyTimeoutMilliseconds = 60000;
    SQLiteDB again(path, SQLite::ReadWrite);
    again.AddSchemaStatement("create table if not exists t(x);");
    again.CreateSchema(3);
    EXPECT_FALSE(again.HasErrors());
    EXPECT_FALSE(BusyWaitGaveUp());
    EXPECT_EQ(again.ExecuteScalar("select count(*) from t"), 1);
}

TEST_F(BusyWait, AnOperationOfManyStepsWaitsTheTimeoutOnceInAll)
{
    TestSupport::WritingProcess other(path, 30000);
    ASSERT_TRUE(other.Locked());
    const Clock::time_point start = Clock::now();
    std::int64_t spent = 0;
    {
        BusyWaitScope operation;
        EXPECT_FALSE(TryWrite(path));
        EXPECT_TRUE(BusyWaitGaveUp());
        spent = BusyWaitedMilliseconds();
        EXPECT_GE(spent, 400);
        // The allowance is spent: every later step gives up without waiting at all.
        for (int step = 1; step < 4; ++step) {
            EXPECT_FALSE(TryWrite(path)) << step;
            EXPECT_EQ(BusyWaitedMilliseconds(), spent) << step;
        }
        {
            BusyWaitScope inner;  // an inner step shares the allowance
            EXPECT_FALSE(TryWrite(path));
            EXPECT_EQ(BusyWaitedMilliseconds(), spent);
        }
        EXPECT_TRUE(BusyWaitGaveUp());
    }
    const double elapsed = MillisecondsSince(start);
    // The operation's wait is the one allowance, and it is time that passed.
    EXPECT_EQ(BusyWaitedMilliseconds(), spent);
    EXPECT_LE(BusyWaitedMilliseconds(), elapsed + 1);
    EXPECT_TRUE(BusyWaitGaveUp());

    // A new operation has the whole allowance again.
    BusyWaitScope next;
    EXPECT_FALSE(BusyWaitGaveUp());
    EXPECT_EQ(BusyWaitedMilliseconds(), 0);
}

TEST_F(BusyWait, EachThreadsConnectionsWaitFromTheirOwnAllowance)
{
    TestSupport::WritingProcess other(path, 30000);
    ASSERT_TRUE(other.Locked());
    // A long operation on another thread (a run, the session's worker) has spent its
    // allowance and holds its scope open.
    bool otherGaveUp = false;
    bool otherSecondGaveUp = false;
    std::atomic<bool> spent{false};
    std::atomic<bool> release{false};
    std::thread worker([&] {
        BusyWaitScope operation;
        EXPECT_FALSE(TryWrite(path));
        otherGaveUp = BusyWaitGaveUp();
        const std::int64_t waited = BusyWaitedMilliseconds();
        spent = true;
        while (!release)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // Still its own: what this thread waited meanwhile was not drawn from it, and
        // with its allowance spent it gives up without waiting again.
        EXPECT_EQ(BusyWaitedMilliseconds(), waited);
        EXPECT_FALSE(TryWrite(path));
        EXPECT_EQ(BusyWaitedMilliseconds(), waited);
        otherSecondGaveUp = BusyWaitGaveUp();
    });
    while (!spent)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));

    // This thread's connection still waits its whole timeout, alone and in a scope of its own.
    for (const bool scoped : {false, true}) {
        SCOPED_TRACE(scoped ? "in a scope" : "alone");
        std::optional<BusyWaitScope> operation;
        if (scoped)
            operation.emplace();
        EXPECT_FALSE(BusyWaitGaveUp());
        const Clock::time_point start = Clock::now();
        EXPECT_FALSE(TryWrite(path));
        EXPECT_GE(MillisecondsSince(start), 380.0);
        EXPECT_GE(BusyWaitedMilliseconds(), 380);
        EXPECT_TRUE(BusyWaitGaveUp());
    }
    release = true;
    worker.join();
    EXPECT_TRUE(otherGaveUp);
    EXPECT_TRUE(otherSecondGaveUp);
}

TEST_F(BusyWait, OpeningAStampedDatabaseTakesNoWriteLock)
{
    // Its schema is already there: reading it must not wait for another program's write.
    SQLiteDB stamped(path, SQLite::ReadWrite);
    stamped.AddSchemaStatement("create table if not exists t(x);");
    stamped.CreateSchema(3);
    ASSERT_FALSE(stamped.HasErrors());
    TestSupport::WritingProcess other(path, 30000);
    ASSERT_TRUE(other.Locked());
    std::optional<SQLiteDB> again;
    {
        // Counted from nothing: the open waits not at all.
        BusyWaitScope opening;
        again.emplace(path, SQLite::ReadWrite);
        again->AddSchemaStatement("create table if not exists t(x);");
        again->CreateSchema(3);
        EXPECT_FALSE(again->HasErrors());
        EXPECT_EQ(BusyWaitedMilliseconds(), 0);
        EXPECT_FALSE(BusyWaitGaveUp());
    }
    EXPECT_EQ(again->GetUserVersion(), 3);

    // A table missing takes the lock, and waits for it.
    SQLiteDB grown(path, SQLite::ReadWrite);
    grown.AddSchemaStatement("create table if not exists u(x);");
    grown.CreateSchema(3);
    EXPECT_TRUE(grown.HasErrors());
    EXPECT_TRUE(BusyWaitGaveUp());
}

}  // namespace
