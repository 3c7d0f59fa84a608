#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "database/Tessordb.h"
#include "support/Testutils.h"

using namespace DB;

namespace {

// Column names and declared types of a table as the engine reports them.
std::vector<std::pair<std::string, std::string>> TableInfo(SQLite& c, const std::string& table)
{
    // Pairs come back in declaration order because of "order by cid"; a column declared without a
    // type reports an empty type, which the spot checks rely on.
    std::vector<std::pair<std::string, std::string>> columns;
    auto r = c.Query("select name, type from pragma_table_info(?) order by cid", SQLiteFilter("", {table}));
    // The loop reads a row before its first Next, so it takes a non-null result as already
    // standing on its first row and null as no rows at all.
    for (bool more = r != nullptr; more; more = r->Next())
        columns.emplace_back(r->GetText(0), r->GetText(1));
    return columns;
}

std::vector<std::string> Tables(SQLite& c)
{
    std::vector<std::string> names;
    // sqlite_sequence is left out because SQLite makes it for any AUTOINCREMENT table; ordering by
    // rowid lists tables in the order their entries were added, which the exact list below depends
    // on.
    auto r = c.Query("select name from sqlite_master where type = 'table' and name <> 'sqlite_sequence' order by rowid");
    for (bool more = r != nullptr; more; more = r->Next())
        names.push_back(r->GetText(0));
    return names;
}

// The table name is concatenated into the SQL, so only names chosen by the tests are passed.
int Count(SQLite& c, const std::string& table) { return c.ExecuteScalar("select count(*) from " + table); }

// The size is above the 32-bit range and the date has a fraction, so reading them back later shows
// 64-bit integers and reals are kept whole.
file_attributes_struct MakeFile(const std::string& path)
{
    file_attributes_struct f;
    f.fb_format_idx = 3;
    f.type = 2;
    f.file_format = 1;
    f.status = 2;
    f.path = path;
    f.size = 5000000000LL;
    f.date_time = 46000.25;
    return f;
}

// Each test gets its own temporary directory; the database path sits one directory further down,
// in "db", and TessorDB is expected to make that directory on open.
class TessorDBTest : public ::testing::Test {
protected:
    TestSupport::TempDir dir;
    std::string path = (dir / "db" / "project.db").string();
};

// The ten tables whose columns are counted below come with four more, so a new file has fourteen.
TEST_F(TessorDBTest, NewFileGetsTheTenTablesOfVersion4)
{
    TessorDB db(path, SQLite::ReadWrite);
    // gtest streams the message only when the assertion fails, so Errors[0] is read only when
    // there is an error to read.
    ASSERT_FALSE(db.HasErrors()) << db.Errors[0];
    EXPECT_TRUE(db.HasTables());
    SQLite& c = *db.GetConnection();
    EXPECT_EQ(db.GetUserVersion(), 4);
    EXPECT_EQ(Tables(c), (std::vector<std::string>{"receiver", "sps_attributes", "receiver_compute", "coefficient",
                                                   "fb", "source", "file", "rmd_results", "rmd_data", "rmd_fb_idx",
                                                   "sps_output", "fb_block", "map_count",
                                                   "position_dating"}));
    // Every table a new database gets is named, in the order it is made.
    EXPECT_EQ(Tables(c), TessorDB::TableNames());
    // A new database has nothing to write out.
    EXPECT_EQ(c.ExecuteScalar("select outdated from sps_output"), 0);
    // Each count includes the id column; the insert texts checked in the next test bind one
    // parameter fewer.
    const std::map<std::string, int> columnCounts = {{"receiver", 33},   {"sps_attributes", 10}, {"receiver_compute", 34},
                                                     {"coefficient", 3}, {"fb", 43},             {"source", 13},
                                                     {"file", 14},       {"rmd_results", 10},    {"rmd_data", 20},
                                                     {"rmd_fb_idx", 5}};
    // ASSERT inside the loop stops at the first table whose width is off, so the index reads below
    // never run past a short column list.
    for (const auto& [table, count] : columnCounts) {
        const auto info = TableInfo(c, table);
        ASSERT_EQ(static_cast<int>(info.size()), count) << table;
        EXPECT_EQ(info[0], (std::pair<std::string, std::string>{"id", "INTEGER"})) << table;
    }
    // Spot checks of names and declared types against the layout.
    EXPECT_EQ(TableInfo(c, "fb")[8], (std::pair<std::string, std::string>{"s_index_name", ""}));
    // The FB struct keeps type as a single char, yet the column is declared TEXT and holds it as a
    // one-character string.
    EXPECT_EQ(TableInfo(c, "fb")[20], (std::pair<std::string, std::string>{"type", "TEXT"}));
    EXPECT_EQ(TableInfo(c, "receiver")[17], (std::pair<std::string, std::string>{"failflags", "INTEGER"}));
    EXPECT_EQ(TableInfo(c, "receiver")[30], (std::pair<std::string, std::string>{"pass", "INTEGER"}));
    EXPECT_EQ(TableInfo(c, "receiver_compute")[19], (std::pair<std::string, std::string>{"extrelob", "INTEGER"}));
    EXPECT_EQ(TableInfo(c, "rmd_data")[19], (std::pair<std::string, std::string>{"dof2", "REAL"}));
    EXPECT_EQ(TableInfo(c, "file")[6], (std::pair<std::string, std::string>{"size", "INTEGER"}));

    // The cascades on both update and delete are what let deleting a file row empty the child
    // tables in a later test.
    EXPECT_EQ(CoefficientDao::CreateSql(),
              "create table if not exists coefficient (id integer primary key autoincrement,receiver_id integer "
              "references receiver(id) on update cascade on delete cascade,value real);");
    // An index on every receiver_id and file_id column, the row digests' too.
    const int indexes = c.ExecuteScalar("select count(*) from sqlite_master where type = 'index' and "
                                        "(sql like '%(receiver_id)' or sql like '%(file_id)')");
    // LIKE '%(receiver_id)' matches only index statements whose column list ends with that single
    // column, so the count of 11 is of one-column indexes on those keys.
    EXPECT_EQ(indexes, 11);
}

TEST_F(TessorDBTest, InsertAndUpdateTextsTakeOneParameterPerColumn)
{
    TessorDB db(path, SQLite::ReadWrite);
    SQLite& c = *db.GetConnection();
    struct Case {
        std::string insert, update;
        int n;
    };
    const std::vector<Case> cases = {
        {db.Receiver->InsertSql(), db.Receiver->UpdateSql(), 32},
        {db.SPSAttributes->InsertSql(), db.SPSAttributes->UpdateSql(), 9},
        {db.ReceiverCompute->InsertSql(), db.ReceiverCompute->UpdateSql(), 33},
        {db.Coefficient->InsertSql(), db.Coefficient->UpdateSql(), 2},
        {db.FB->InsertSql(), db.FB->UpdateSql(), 42},
        {db.Source->InsertSql(), db.Source->UpdateSql(), 12},
        {db.File->InsertSql(), db.File->UpdateSql(), 13},
        {db.RMDResults->InsertSql(), db.RMDResults->UpdateSql(), 9},
        {db.RMDData->InsertSql(), db.RMDData->UpdateSql(), 19},
        {db.RMDFbIdx->InsertSql(), db.RMDFbIdx->UpdateSql(), 4},
    };
    for (const Case& k : cases) {
        // Preparing each text also proves it compiles against the schema just made;
        // sqlite3_bind_parameter_count then counts its placeholders.
        auto insert = c.GetQuery(k.insert, -1);
        EXPECT_EQ(sqlite3_bind_parameter_count(insert->GetStatement()), k.n) << k.insert;
        auto update = c.GetQuery(k.update, -1);
        // An update binds every column an insert does, plus the id in its where clause.
        EXPECT_EQ(sqlite3_bind_parameter_count(update->GetStatement()), k.n + 1) << k.update;
    }
    // The insert lists no id column, so inserting a struct that already carries an id still makes
    // a new row with a new id.
    EXPECT_EQ(db.Coefficient->InsertSql(), "insert into coefficient (receiver_id, value) values (?, ?);");
    EXPECT_EQ(db.Coefficient->UpdateSql(), "update coefficient set receiver_id = ?, value = ? where id = ? ;");
}

TEST_F(TessorDBTest, ReopeningVersion4KeepsRowsAndAddsAMissingTable)
{
    {
        // The scope closes this connection before the file is opened again, so the reopen sees the
        // dropped table on disk.
        TessorDB db(path, SQLite::ReadWrite);
        auto f = MakeFile("a.txt");
        ASSERT_TRUE(db.File->Insert(f, true));
        db.Execute("drop table rmd_fb_idx");
    }
    TessorDB db(path, SQLite::ReadWrite);
    EXPECT_FALSE(db.HasErrors());
    // No warnings means no backup was made: a file of the current version that lacks a table is
    // repaired in place, not upgraded.
    EXPECT_TRUE(db.Warnings.empty());
    EXPECT_EQ(Count(*db.GetConnection(), "file"), 1);
    // Fourteen again, so the dropped table was made anew.
    EXPECT_EQ(Tables(*db.GetConnection()).size(), 14u);
}

// A database from before the SPS output's state was kept gains it; with a solved receiver
// its SPS files are taken as older than its results (nothing tells they are not).
TEST_F(TessorDBTest, AVersion4FileWithoutTheSpsOutputStateTakesItsSolvedResultsAsNotWrittenOut)
{
    struct Case {
        const char* name;
        std::vector<int> statuses;
        int outdated;
    };
    // A status of 3 is what ReceiverStatus::Solved stores, as the receiver round trip shows, so
    // only the last case holds a solved receiver.
    const std::vector<Case> cases = {
        {"no receiver", {}, 0},
        {"receivers not computed and failed", {0, 1}, 0},
        {"a solved receiver", {0, 3}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removing the whole db directory gives each case a new file, which TessorDB makes again
        // with its directory on the next open.
        std::filesystem::remove_all(dir / "db");
        {
            TessorDB db(path, SQLite::ReadWrite);
            auto f = MakeFile("rx.sps");
            ASSERT_TRUE(db.File->Insert(f, true));
            double point = 0;
            for (int status : c.statuses) {
                receiver_struct r;
                r.file_id = f.id;
                r.linenum = 1;
                // Each receiver gets its own point number, 1 then 2, so the rows differ in num.
                r.num = ++point;
                r.sps_index = 1;
                r.status = static_cast<ReceiverStatus>(status);
                ASSERT_TRUE(db.Receiver->Insert(r, true));
            }
            db.Execute("drop table sps_output");
        }
        TessorDB db(path, SQLite::ReadWrite);
        ASSERT_FALSE(db.HasErrors()) << db.Errors[0];
        EXPECT_EQ(Count(*db.GetConnection(), "receiver"), static_cast<int>(c.statuses.size()));
        EXPECT_EQ(db.GetConnection()->ExecuteScalar("select outdated from sps_output"), c.outdated);
        EXPECT_EQ(Count(*db.GetConnection(), "sps_output"), 1);
        // Opened again, it stays as it was set.
        db.Execute("update sps_output set outdated = 1 - outdated");
        // db is still open here, so this is a second connection to the same file; the value it
        // reads shows the state row is derived only when the table is missing.
        TessorDB again(path, SQLite::ReadWrite);
        EXPECT_EQ(again.GetConnection()->ExecuteScalar("select outdated from sps_output"), 1 - c.outdated);
    }
}

// Each step opens its own connection, and a file whose schema was found whole once in the
// process is not checked again; a file of the same version that lacks a part is, whatever
// was opened before it, and gets the part.
TEST_F(TessorDBTest, AFileLackingAPartIsBroughtUpToDateAfterAWholeOneWasOpened)
{
    const auto schema = [](SQLite& c) {
        std::vector<std::string> entries;
        // Each table with its columns, and each index.
        auto r = c.Query("select m.type || ' ' || m.name || ':' || coalesce(group_concat(p.name), '') from sqlite_master m "
                         "left join pragma_table_info(m.name) p group by m.type, m.name order by m.type, m.name");
        for (bool more = r != nullptr; more; more = r->Next())
            entries.push_back(r->GetText(0));
        return entries;
    };
    // The schema of a new file, against which each damaged file is compared once it has been
    // reopened.
    std::vector<std::string> whole;
    {
        TessorDB first(path, SQLite::ReadWrite);
        ASSERT_FALSE(first.HasErrors()) << first.Errors[0];
        whole = schema(*first.GetConnection());
    }
    struct Case {
        const char* name;
        const char* change;
    };
    const Case cases[] = {
        {"an index", "drop index fb_receiver_id_idx"},
        {"a table", "drop table rmd_fb_idx"},
        {"the SPS output state", "drop table sps_output"},
        {"a column", "alter table fb drop column file_index"},
    };
    // n numbers the second file of each case, project1.db to project4.db, so every case has a file
    // that was never opened before.
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The same file, and another one of the same version.
        for (const std::string& file : {path, (dir / "other" / ("project" + std::to_string(++n) + ".db")).string()}) {
            {
                TessorDB db(file, SQLite::ReadWrite);
                ASSERT_FALSE(db.HasErrors()) << db.Errors[0];
                // The change is made with foreign key enforcement off on this connection only.
                db.Execute("pragma foreign_keys = off");
                ASSERT_TRUE(db.Execute(c.change));
                // Confirms the change really took, else the equality after reopening would prove
                // nothing.
                ASSERT_NE(schema(*db.GetConnection()), whole);
            }
            TessorDB again(file, SQLite::ReadWrite);
            ASSERT_FALSE(again.HasErrors()) << again.Errors[0];
            EXPECT_TRUE(again.HasTables());
            // Equal entry for entry: every index, table and column the change took away is back.
            EXPECT_EQ(schema(*again.GetConnection()), whole);
        }
    }
}

TEST_F(TessorDBTest, AVersion4FileWithoutTheFilesOwnIndexKeepsItsRowsAndGainsTheColumn)
{
    {
        TessorDB db(path, SQLite::ReadWrite);
        // Rows of no receiver: only the columns matter here.
        db.Execute("pragma foreign_keys = off");
        auto f = MakeFile("a.txt");
        ASSERT_TRUE(db.File->Insert(f, true));
        auto other = MakeFile("b.txt");
        ASSERT_TRUE(db.File->Insert(other, true));
        FB_struct fb;
        fb.file_id = f.id;
        fb.type = 'T';
        fb.Tindex = 2;
        // LastError is streamed only if the insert fails, to show why.
        ASSERT_TRUE(db.FB->Insert(fb, true)) << db.FB->LastError();
        // The table as a database made before the column was kept holds it.
        db.Execute("alter table fb drop column file_index");
    }
    TessorDB db(path, SQLite::ReadWrite);
    ASSERT_FALSE(db.HasErrors()) << db.Errors[0];
    EXPECT_TRUE(db.Warnings.empty());
    // An empty backup path, like the empty warnings, means the column was added in place without a
    // copy.
    EXPECT_TRUE(db.GetBackupPath().empty());
    SQLite& c = *db.GetConnection();
    EXPECT_EQ(db.GetUserVersion(), 4);
    // The new column goes last, after the columns the old table already had.
    EXPECT_EQ(TableInfo(c, "fb").back(), (std::pair<std::string, std::string>{"file_index", "INTEGER"}));
    // Its row stays, not knowing the index the file gave it; new rows take theirs. Its file
    // is to be read again, to learn it; a file without rows is left as it was.
    EXPECT_EQ(c.ExecuteScalar("select count(*) from fb where Tindex = 2 and file_index = -1"), 1);
    // a.txt has an fb row that lost its index, so its size is set to -1; b.txt has none and keeps
    // its size.
    EXPECT_EQ(c.ExecuteScalar("select count(*) from file where path = 'a.txt' and size = -1"), 1);
    EXPECT_EQ(c.ExecuteScalar("select count(*) from file where path = 'b.txt' and size = 5000000000"), 1);
    db.Execute("pragma foreign_keys = off");
    FB_struct fb;
    fb.type = 'T';
    fb.file_index = 3;
    ASSERT_TRUE(db.FB->Insert(fb, true));
    EXPECT_EQ(c.ExecuteScalar("select count(*) from fb where file_index = 3"), 1);
}

TEST_F(TessorDBTest, AVersion4FileWithoutTheFileTimesToTheNanosecondKeepsItsRowsAndGainsTheColumns)
{
    {
        TessorDB db(path, SQLite::ReadWrite);
        auto f = MakeFile("a.txt");
        ASSERT_TRUE(db.File->Insert(f, true));
        // The table as a database made before the columns were kept holds it (the digest of
        // a file's bytes came later still).
        for (const char* column : {"mtime_ns", "read_ns", "read_settings", "skipped", "read_errors", "content_digest"})
            db.Execute(std::string("alter table file drop column ") + column);
    }
    TessorDB db(path, SQLite::ReadWrite);
    ASSERT_FALSE(db.HasErrors()) << db.Errors[0];
    EXPECT_TRUE(db.Warnings.empty());
    EXPECT_TRUE(db.GetBackupPath().empty());
    SQLite& c = *db.GetConnection();
    EXPECT_EQ(db.GetUserVersion(), 4);
    const auto info = TableInfo(c, "file");
    ASSERT_EQ(info.size(), 14u);
    // Positions 8 to 12 show the columns come back in a fixed order after the old ones.
    EXPECT_EQ(info[8], (std::pair<std::string, std::string>{"mtime_ns", "INTEGER"}));
    EXPECT_EQ(info[10], (std::pair<std::string, std::string>{"read_settings", "TEXT"}));
    EXPECT_EQ(info[11], (std::pair<std::string, std::string>{"skipped", "INTEGER"}));
    EXPECT_EQ(info[12], (std::pair<std::string, std::string>{"read_errors", "TEXT"}));
    // Its row stays as it was, its time to the nanosecond and its settings unknown.
    std::vector<file_attributes_struct> rows;
    ASSERT_TRUE(db.File->SelectAll(rows));
    ASSERT_EQ(rows.size(), 1u);
    const file_attributes_struct expected = MakeFile("a.txt");
    EXPECT_EQ(rows[0].path, "a.txt");
    EXPECT_EQ(rows[0].size, expected.size);
    EXPECT_EQ(rows[0].date_time, expected.date_time);
    EXPECT_EQ(rows[0].status, expected.status);
    // Rows that predate the columns read -1 for the two times, an empty text for the settings and
    // errors, and 0 skipped.
    EXPECT_EQ(rows[0].mtime_ns, -1);
    EXPECT_EQ(rows[0].read_ns, -1);
    EXPECT_EQ(rows[0].read_settings, "");
    EXPECT_EQ(rows[0].skipped, 0);
    EXPECT_EQ(rows[0].read_errors, "");
    // New rows keep theirs.
    auto g = MakeFile("b.txt");
    // Both times are above the 32-bit range, so reading them back shows 64-bit storage.
    g.mtime_ns = 1700000000123456789LL;
    g.read_ns = 1700000001000000000LL;
    g.read_settings = "SPS line 2 10";
    g.skipped = 2;
    g.read_errors = "b.txt line 4: the record did not convert and was skipped";
    ASSERT_TRUE(db.File->Insert(g, true));
    file_attributes_struct back;
    // Insert with true leaves the new row's id in g, which is read here to fetch that row.
    ASSERT_TRUE(db.File->SelectOne(back, IdFilter(g.id)));
    EXPECT_EQ(back.mtime_ns, g.mtime_ns);
    EXPECT_EQ(back.read_ns, g.read_ns);
    EXPECT_EQ(back.read_settings, g.read_settings);
    EXPECT_EQ(back.skipped, g.skipped);
    EXPECT_EQ(back.read_errors, g.read_errors);
}

// A database made before the person's splits were kept: its receivers stay, begun at their
// first rows, and a split made now keeps where it began.
TEST_F(TessorDBTest, AReceiverTableWithoutTheSplitsKeepsItsRowsAndGainsTheColumns)
{
    {
        TessorDB db(path, SQLite::ReadWrite);
        auto f = MakeFile("a.txt");
        ASSERT_TRUE(db.File->Insert(f, true));
        receiver_struct r;
        r.file_id = f.id;
        r.linenum = 1001;
        r.num = 2001;
        r.sps_index = 1;
        ASSERT_TRUE(db.Receiver->Insert(r, true));
        // Both split columns are dropped, so the reopen must add them while keeping the row.
        for (const char* column : {"split_day", "split_time"})
            db.Execute(std::string("alter table receiver drop column ") + column);
    }
    TessorDB db(path, SQLite::ReadWrite);
    ASSERT_FALSE(db.HasErrors()) << db.Errors[0];
    EXPECT_EQ(db.GetUserVersion(), 4);
    std::vector<receiver_struct> rows;
    ASSERT_TRUE(db.Receiver->SelectAll(rows));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].num, 2001);
    // The old receiver reads -1 for its split day.
    EXPECT_EQ(rows[0].split_day, -1);
    // A copy of the read row, changed in sps_index and split values; its id is not written by the
    // insert, which gives it a new one.
    receiver_struct split = rows[0];
    split.sps_index = 2;
    split.split_day = 120;
    split.split_time = 4120.5;
    // After this, split.id is the new row's id, so the select below reads the split and not the
    // original.
    ASSERT_TRUE(db.Receiver->Insert(split, true));
    receiver_struct back;
    ASSERT_TRUE(db.Receiver->SelectOne(back, IdFilter(split.id)));
    EXPECT_EQ(back.split_day, 120);
    EXPECT_EQ(back.split_time, 4120.5);
}

// A database made before the digest of a file's bytes was kept: its rows stay, without a
// digest, so a file whose time moves is read once more and then keeps one.
TEST_F(TessorDBTest, AFileTableWithoutTheDigestKeepsItsRowsAndGainsTheColumn)
{
    {
        TessorDB db(path, SQLite::ReadWrite);
        auto f = MakeFile("a.txt");
        f.mtime_ns = 1700000000123456789LL;
        ASSERT_TRUE(db.File->Insert(f, true));
        db.Execute("alter table file drop column content_digest");
    }
    TessorDB db(path, SQLite::ReadWrite);
    ASSERT_FALSE(db.HasErrors()) << db.Errors[0];
    EXPECT_TRUE(db.Warnings.empty());
    const auto info = TableInfo(*db.GetConnection(), "file");
    EXPECT_EQ(info.back(), (std::pair<std::string, std::string>{"content_digest", "INTEGER"}));
    std::vector<file_attributes_struct> rows;
    ASSERT_TRUE(db.File->SelectAll(rows));
    ASSERT_EQ(rows.size(), 1u);
    // The nanosecond time written before the column went is still there; the digest of the old row
    // reads 0.
    EXPECT_EQ(rows[0].mtime_ns, 1700000000123456789LL);
    EXPECT_EQ(rows[0].content_digest, 0);
    // The full range of a digest is kept.
    auto g = MakeFile("b.txt");
    // The top bit of this value is set, so as an int64 it is negative; reading it back equal shows
    // the column keeps all 64 bits including the sign.
    g.content_digest = static_cast<std::int64_t>(0xfedcba9876543210ull);
    ASSERT_TRUE(db.File->Insert(g, true));
    file_attributes_struct back;
    ASSERT_TRUE(db.File->SelectOne(back, IdFilter(g.id)));
    EXPECT_EQ(back.content_digest, g.content_digest);
}

TEST_F(TessorDBTest, OlderVersionIsBackedUpBeforeItsTablesAreDropped)
{
    {
        TessorDB db(path, SQLite::ReadWrite);
        // The apostrophe is kept in the text so the backup copy can be checked to hold it
        // unchanged.
        auto f = MakeFile("it's old.txt");
        ASSERT_TRUE(db.File->Insert(f, true));
        // The tables kept beside the ten hold rows of the old ones too.
        db.Execute("insert into map_count (receiver_id, good, bad) values (1, 2, 3)");
        db.Execute("insert into position_dating (id, year_length) values (1, 365)");
        db.Execute("update sps_output set outdated = 1");
        // Version 3 is below 4, so the next open treats the file as older and rebuilds it.
        db.Execute("pragma user_version = 3");
    }
    TessorDB db(path, SQLite::ReadWrite);
    EXPECT_FALSE(db.HasErrors());
    EXPECT_TRUE(db.HasTables());
    EXPECT_EQ(db.GetUserVersion(), 4);
    // Every table as a new database has it.
    for (const std::string& table : TessorDB::TableNames())
        EXPECT_EQ(Count(*db.GetConnection(), table), table == TessorDB::SpsOutputTable ? 1 : 0) << table;
    // The outdated flag set to 1 before the upgrade is not carried over; the new state row reads
    // 0.
    EXPECT_EQ(db.GetConnection()->ExecuteScalar("select outdated from sps_output"), 0);
    ASSERT_FALSE(db.GetBackupPath().empty());
    ASSERT_EQ(db.Warnings.size(), 1u);
    // The one warning names the backup path, so the user is told where the old data went.
    EXPECT_NE(db.Warnings[0].find(db.GetBackupPath()), std::string::npos);

    // The backup keeps the old version number and the old row.
    SQLite backup(db.GetBackupPath(), SQLite::ReadOnly);
    EXPECT_EQ(backup.ExecuteScalar("pragma user_version"), 3);
    EXPECT_EQ(backup.Query("select path from file")->GetText(0), "it's old.txt");

    // A second upgrade does not overwrite the first copy.
    db.Execute("pragma user_version = -2");
    TessorDB again(path, SQLite::ReadWrite);
    // Each upgrade gets its own backup path, and the first copy is still on disk.
    EXPECT_NE(again.GetBackupPath(), db.GetBackupPath());
    EXPECT_TRUE(std::filesystem::exists(db.GetBackupPath()));
    EXPECT_EQ(again.GetUserVersion(), 4);
}

TEST_F(TessorDBTest, NewerVersionIsRefusedAndLeftUntouched)
{
    {
        TessorDB db(path, SQLite::ReadWrite);
        auto f = MakeFile("new.txt");
        ASSERT_TRUE(db.File->Insert(f, true));
        // 5 is above the version the code builds.
        db.Execute("pragma user_version = 5");
        db.Execute("drop table rmd_data");
    }
    TessorDB db(path, SQLite::ReadWrite);
    ASSERT_EQ(db.Errors.size(), 1u);
    // Exactly one error, and it names the version found.
    EXPECT_NE(db.Errors[0].find("schema version 5"), std::string::npos) << db.Errors[0];
    EXPECT_FALSE(db.HasTables());
    SQLite& c = *db.GetConnection();
    EXPECT_EQ(c.ExecuteScalar("pragma user_version"), 5);
    EXPECT_EQ(Count(c, "file"), 1);
    // Thirteen: on a newer file the missing table is not made, and the row count and version above
    // show nothing else was written.
    EXPECT_EQ(Tables(c).size(), 13u);  // the missing table was not added either
}

TEST_F(TessorDBTest, PathProblemStopsBeforeTables)
{
    // An empty path gives exactly one error and no tables, before any file is touched.
    TessorDB db("", SQLite::ReadWrite);
    EXPECT_EQ(db.Errors, std::vector<std::string>{"No DB path given"});
    EXPECT_FALSE(db.HasTables());
}

// ---------------------------------------------------------------------------------
// Table access objects

class TableAccess : public TessorDBTest {
protected:
    // The database is built in SetUp, so it is held through a unique_ptr; an ASSERT failing here
    // stops the test before its body runs.
    void SetUp() override
    {
        db = std::make_unique<TessorDB>(path, SQLite::ReadWrite);
        ASSERT_TRUE(db->HasTables());
        // Backslashes and an apostrophe in the path let the filter test below show such texts are
        // matched exactly.
        file = MakeFile("C:\\data\\it's here.txt");
        ASSERT_TRUE(db->File->Insert(file, true));
    }
    // Shorthand for the open connection, used for raw SQL checks against what the access objects
    // wrote.
    SQLite& C() { return *db->GetConnection(); }

    // Fills every stored receiver field with a value unlike its default, so a field that is not
    // written or read would show.
    receiver_struct MakeReceiver(double line, double point, int index)
    {
        receiver_struct r;
        r.file_id = file.id;
        r.version = 2.1;
        r.linename = "L" + std::to_string(static_cast<int>(line));
        r.linenum = line;
        r.num = point;
        r.sps_index = index;
        r.code = "N1";
        r.last_ndx = 7;
        r.filename = "rx.sps";
        r.label = "lbl";
        r.offset = -12.5;
        r.can_output = true;
        r.model_use = true;
        r.status = ReceiverStatus::Solved;
        r.solved = true;
        r.depth_computed = true;
        // Bits 0 and 3 give 1 + 8 = 9, the value the failflags column is expected to hold.
        r.failflags.Include(0).Include(3);
        r.comp_parm_set = 2;
        r.rej_parm_set = 4;
        r.obs_input = 120;
        r.obs_rejected = 6;
        r.day = 200;
        r.time = 0.75;
        r.selected = true;
        r.elem_id = 11;
        r.rmd_count = 2;
        r.tla_count = 1;
        r.rmd_status = static_cast<RmdStatus>(5);
        r.tla_done = true;
        r.pass = true;
        return r;
    }

    std::unique_ptr<TessorDB> db;
    file_attributes_struct file;
};

TEST_F(TableAccess, ReceiverRoundTripsEveryStoredField)
{
    receiver_struct r = MakeReceiver(1234.5, 100, 2);
    // map_x has no column, so it comes back as 0.
    r.map_x = 99;  // not stored
    ASSERT_TRUE(db->Receiver->Insert(r, true));
    EXPECT_GT(r.id, 0);

    // Each field lands in the column of its name.
    const std::vector<std::pair<std::string, SQLiteValue>> stored = {
        {"file_id", file.id},   {"version", 2.1},        {"linename", "L1234"},  {"linenum", 1234.5},
        {"num", 100.0},         {"sps_index", 2},        {"code", "N1"},         {"last_ndx", 7},
        {"filename", "rx.sps"}, {"label", "lbl"},        {"offset", -12.5},      {"can_output", 1},
        {"model_use", 1},       {"status", 3},           {"solved", 1},          {"depth_computed", 1},
        {"failflags", 9},       {"comp_parm_set", 2},    {"rej_parm_set", 4},    {"obs_input", 120},
        {"obs_rejected", 6},    {"day", 200},            {"time", 0.75},         {"selected", 1},
        {"elem_id", 11},        {"rmd_count", 2},        {"tla_count", 1},       {"rmd_status", 5},
        {"tla_done", 1},        {"pass", 1}};
    // There is one receiver row, so a count of 1 for each column-equals-value query shows that
    // field landed in the column of its name.
    for (const auto& [column, value] : stored) {
        auto q = C().GetQuery("select count(*) from receiver where " + column + " = ?", -1);
        // The value is bound, so a double such as 1234.5 is compared exactly and a bool matches
        // its stored 1.
        q->BindValue(value);
        sqlite3_stmt* st = q->GetStatement();
        ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
        EXPECT_EQ(sqlite3_column_int(st, 0), 1) << column;
    }

    std::vector<receiver_struct> all;
    ASSERT_TRUE(db->Receiver->SelectAll(all));
    ASSERT_EQ(all.size(), 1u);
    const receiver_struct& b = all[0];
    EXPECT_EQ(b.id, r.id);
    EXPECT_EQ(b.linename, "L1234");
    EXPECT_EQ(b.offset, -12.5);
    EXPECT_TRUE(b.failflags.Contains(0));
    EXPECT_TRUE(b.failflags.Contains(3));
    EXPECT_EQ(b.failflags.Bits(), 9);
    EXPECT_TRUE(b.pass);
    EXPECT_TRUE(b.tla_done);
    EXPECT_EQ(b.rmd_status, static_cast<RmdStatus>(5));
    EXPECT_EQ(b.map_x, 0);
}

TEST_F(TableAccess, ChildTablesRoundTrip)
{
    receiver_struct r = MakeReceiver(10, 20, 1);
    ASSERT_TRUE(db->Receiver->Insert(r, true));
    // One filter by receiver id reads back the rows of each child table below.
    const ReceiverIdFilter mine(r.id);

    sps_attributes_struct sps;
    sps.receiver_id = r.id;
    sps.static_correction = -3;
    sps.point_depth = 45.5;
    sps.seismic_datum = 7;
    sps.uphole_time = 9;
    sps.water_depth = 101.25;
    sps.surface_elevation = -2.5;
    sps.day_str = "123";
    sps.time_str = "";
    ASSERT_TRUE(db->SPSAttributes->Insert(sps));
    sps_attributes_struct spsBack;
    ASSERT_TRUE(db->SPSAttributes->SelectOne(spsBack, mine));
    EXPECT_EQ(spsBack.receiver_id, r.id);
    EXPECT_EQ(spsBack.static_correction, -3);
    EXPECT_EQ(spsBack.point_depth, 45.5);
    EXPECT_EQ(spsBack.water_depth, 101.25);
    EXPECT_EQ(spsBack.surface_elevation, -2.5);
    EXPECT_EQ(spsBack.day_str, "123");
    // An empty time_str is stored as an empty text, not as NULL.
    EXPECT_EQ(C().ExecuteScalar("select count(*) from sps_attributes where time_str = ''"), 1);

    receiver_compute_struct comp;
    comp.receiver_id = r.id;
    comp.E0 = 500000.125;
    comp.Zf = -50.5;
    comp.extrel = 0.33;
    comp.extrelob = 12;
    comp.deg_freedom = 17;
    comp.solve = false;
    comp.active = true;
    comp.constrained = true;
    comp.num_obs = 300;
    comp.poly_order = 3;
    comp.slope_range = true;
    ASSERT_TRUE(db->ReceiverCompute->Insert(comp));
    receiver_compute_struct compBack;
    // solve is preset to true so that reading back false shows the select overwrote it.
    compBack.solve = true;
    ASSERT_TRUE(db->ReceiverCompute->SelectOne(compBack, mine));
    EXPECT_EQ(compBack.E0, 500000.125);
    EXPECT_EQ(compBack.Zf, -50.5);
    EXPECT_EQ(compBack.extrelob, 12);
    EXPECT_EQ(compBack.deg_freedom, 17);
    EXPECT_FALSE(compBack.solve);
    EXPECT_TRUE(compBack.active);
    EXPECT_TRUE(compBack.constrained);
    EXPECT_EQ(compBack.poly_order, 3);
    EXPECT_TRUE(compBack.slope_range);

    // The values are 1.5, 3 and 4.5; the third read back being 4.5 shows the rows come back in the
    // order written.
    std::vector<coeff_struct> coefficients(3);
    for (int i = 0; i < 3; ++i) {
        coefficients[static_cast<size_t>(i)].receiver_id = r.id;
        coefficients[static_cast<size_t>(i)].value = 1.5 * (i + 1);
    }
    ASSERT_TRUE(db->Coefficient->InsertAll(coefficients));
    std::vector<coeff_struct> coeffBack;
    ASSERT_TRUE(db->Coefficient->Select(coeffBack, mine));
    ASSERT_EQ(coeffBack.size(), 3u);
    EXPECT_EQ(coeffBack[2].value, 4.5);

    FB_struct fb;
    fb.receiver_id = r.id;
    fb.file_id = file.id;
    fb.idx = 4;
    fb.ndx = 5;
    fb.name = "S1-2";
    fb.s_index_name = "1";
    fb.r_index_name = "2";
    fb.day = 199;
    fb.time = 0.5;
    fb.s_idx = 33;
    fb.Tline = 10;
    fb.Tnum = 20;
    fb.Tindex = 1;
    fb.observed = 1.234;
    // reduced has no column, so it reads back as 0.
    fb.reduced = 7;  // not stored
    fb.type = 'T';
    fb.SD = 0.002;
    fb.wasused = true;
    fb.status = ObservationStatus::Reject;
    fb.active = true;
    fb.has_position = true;
    fb.E = 400000;
    fb.J = -1;
    fb.selected = true;
    fb.range_gated = true;
    fb.aux2 = 8;
    fb.format_idx = 6;
    std::vector<FB_struct> fbs{fb};
    ASSERT_TRUE(db->FB->InsertAll(fbs));
    // The char type is stored as a one-character text.
    EXPECT_EQ(C().ExecuteScalar("select count(*) from fb where type = 'T' and length(type) = 1"), 1);
    // s_index_name has no declared type, and what the access object writes there is text.
    EXPECT_EQ(C().ExecuteScalar("select count(*) from fb where typeof(s_index_name) = 'text'"), 1);
    std::vector<FB_struct> fbBack;
    ASSERT_TRUE(db->FB->Select(fbBack, mine));
    ASSERT_EQ(fbBack.size(), 1u);
    const FB_struct& f = fbBack[0];
    EXPECT_EQ(f.type, 'T');
    EXPECT_EQ(ObservationName(f), "S1-2");
    EXPECT_EQ(f.s_index_name, "1");
    EXPECT_EQ(f.r_index_name, "2");
    EXPECT_EQ(f.s_idx, 33);
    EXPECT_EQ(f.observed, 1.234);
    EXPECT_EQ(f.reduced, 0.0);
    EXPECT_EQ(f.SD, 0.002);
    EXPECT_TRUE(f.wasused && f.active && f.has_position && f.selected && f.range_gated);
    EXPECT_EQ(f.J, -1);
    EXPECT_EQ(f.aux2, 8);
    EXPECT_EQ(f.format_idx, 6);

    RMD_results_struct rmd;
    rmd.receiver_id = r.id;
    rmd.version = 3;
    rmd.win_len = 20;
    rmd.threshold = 2.5;
    rmd.max_consecutive_failures = 4;
    ASSERT_TRUE(db->RMDResults->Insert(rmd));
    RMD_results_struct rmdBack;
    ASSERT_TRUE(db->RMDResults->SelectOne(rmdBack, mine));
    EXPECT_EQ(rmdBack.version, 3);
    EXPECT_EQ(rmdBack.win_len, 20);
    EXPECT_EQ(rmdBack.threshold, 2.5);
    EXPECT_EQ(rmdBack.max_consecutive_failures, 4);

    RMD_data_struct data;
    data.receiver_id = r.id;
    data.lo_max_fb_idx = 8;
    data.dR = 1.25;
    data.prej2 = 0.5;
    data.dof1 = 14;
    data.dof2 = -3;
    std::vector<RMD_data_struct> datas{data};
    ASSERT_TRUE(db->RMDData->InsertAll(datas));
    // dof1 is stored as a real, yet reads back as the 14 it was given.
    EXPECT_EQ(C().ExecuteScalar("select count(*) from rmd_data where typeof(dof1) = 'real'"), 1);
    std::vector<RMD_data_struct> dataBack;
    ASSERT_TRUE(db->RMDData->Select(dataBack, mine));
    EXPECT_EQ(dataBack[0].dof1, 14);
    EXPECT_EQ(dataBack[0].dof2, -3);
    EXPECT_EQ(dataBack[0].lo_max_fb_idx, 8);
    EXPECT_EQ(dataBack[0].prej2, 0.5);

    RMD_fb_idx_struct ids;
    ids.receiver_id = r.id;
    ids.idx_1 = 1;
    ids.idx_2 = 2;
    ids.idx_mid = 3;
    std::vector<RMD_fb_idx_struct> idsAll{ids};
    ASSERT_TRUE(db->RMDFbIdx->InsertAll(idsAll));
    std::vector<RMD_fb_idx_struct> idsBack;
    ASSERT_TRUE(db->RMDFbIdx->Select(idsBack, mine));
    EXPECT_EQ(idsBack[0].idx_mid, 3);

    source_struct s;
    s.file_id = file.id;
    s.linenum = 3000.5;
    s.num = 1001;
    s.sps_index = 2;
    s.E = 1.5;
    s.water_depth = 88;
    s.use = false;
    s.active = true;
    s.day = 3;
    s.time = 0.125;
    // Two identical sources: InsertAll with true gives each its own id, and the ids follow one
    // another.
    std::vector<source_struct> sources{s, s};
    ASSERT_TRUE(db->Source->InsertAll(sources, true));
    EXPECT_EQ(sources[1].id, sources[0].id + 1);
    std::vector<source_struct> sourceBack;
    ASSERT_TRUE(db->Source->SelectAll(sourceBack));
    ASSERT_EQ(sourceBack.size(), 2u);
    EXPECT_EQ(sourceBack[0].linenum, 3000.5);
    EXPECT_FALSE(sourceBack[0].use);
    EXPECT_TRUE(sourceBack[0].active);
    EXPECT_EQ(sourceBack[1].time, 0.125);

    std::vector<file_attributes_struct> files;
    ASSERT_TRUE(db->File->SelectAll(files));
    EXPECT_EQ(files[0].size, 5000000000LL);
    EXPECT_EQ(files[0].date_time, 46000.25);
    EXPECT_EQ(files[0].file_format, 1);

    // Deleting the file row takes everything that came from it.
    EXPECT_TRUE(db->File->DeleteWhere(IdFilter(file.id)));
    for (const std::string& table : TessorDB::RecordTableNames())
        EXPECT_EQ(Count(C(), table), 0) << table;
}

TEST_F(TableAccess, FiltersBindTheirValues)
{
    file_attributes_struct found;
    // The path is matched exactly with its backslashes and apostrophe.
    ASSERT_TRUE(db->File->SelectOne(found, FileNameFilter("C:\\data\\it's here.txt")));
    EXPECT_EQ(found.id, file.id);
    EXPECT_TRUE(db->File->HasRows(FileNameFilter("C:\\data\\it's here.txt")));
    // This text would change a query if pasted into the SQL; it finds nothing because the filter
    // binds it as a value.
    EXPECT_FALSE(db->File->HasRows(FileNameFilter("x' or '1'='1")));

    // A number that prints differently at 15 digits is still found exactly.
    const double line = 0.1 + 0.2;
    receiver_struct r = MakeReceiver(line, 1e-7 * 3, 2);
    ASSERT_TRUE(db->Receiver->Insert(r, true));
    receiver_struct back;
    ASSERT_TRUE(db->Receiver->SelectOne(back, ReceiverFilter(line, 1e-7 * 3, 2)));
    EXPECT_EQ(back.id, r.id);
    EXPECT_FALSE(db->Receiver->HasRows(ReceiverFilter(0.3, 1e-7 * 3, 2)));
    // The filter also compares sps_index: the row has 2, so 1 finds nothing.
    EXPECT_FALSE(db->Receiver->HasRows(ReceiverFilter(line, 1e-7 * 3, 1)));
}

TEST_F(TableAccess, ObservationTextsComeBackExactlyAsAnyProgramStoredThem)
{
    receiver_struct r = MakeReceiver(10, 20, 1);
    ASSERT_TRUE(db->Receiver->Insert(r, true));
    const std::string texts = "name, s_line_name, s_id_name, s_index_name, r_line_name, r_id_name, r_index_name";
    // Our own texts, another program's ways of writing the numbers, a missing text, and
    // a name that is not what the texts make.
    for (const char* values : {"'1001.00-2002.00--10.00-20.00-1', '1001.00', '2002.00', '1', '10.00', '20.00', '1'",
                               "'1001.5-2002--10.0-20-01', '1001.5', '2002', '+1', '10.0', '20', '01'",
                               "'E--10.00-20.00-1', '', 'E', '', '10.00', '20.00', '1'",
                               "NULL, NULL, NULL, NULL, NULL, NULL, NULL",
                               "'S1-2', '1001.00', '2002.00', 1, '10.00', '20.00', 1"})
        C().Execute("insert into fb (receiver_id, file_id, Tindex, " + texts + ") values (" + std::to_string(r.id) +
                    ", " + std::to_string(file.id) + ", 1, " + values + ")");
    // quote() writes each value with its kind showing: a text in apostrophes, NULL as NULL, an
    // integer bare.
    auto stored = [&] {
        std::vector<std::string> rows;
        auto r = C().Query("select quote(name) || quote(s_line_name) || quote(s_id_name) || quote(s_index_name) || "
                           "quote(r_line_name) || quote(r_id_name) || quote(r_index_name) from fb order by id");
        for (bool more = r != nullptr; more; more = r->Next())
            rows.push_back(r->GetText(0));
        return rows;
    };
    // What the raw inserts left, taken before any update so only the rows the access object
    // changes differ from it.
    std::vector<std::string> expected = stored();
    std::vector<FB_struct> fbs;
    ASSERT_TRUE(db->FB->Select(fbs, ReceiverIdFilter(r.id)));
    ASSERT_EQ(fbs.size(), 5u);
    // The first row's texts are as this program writes them; the second's are another program's
    // numbers, which are not taken as built or as numbers.
    EXPECT_TRUE(fbs[0].name.IsBuilt() && fbs[0].s_line_name.IsNumber() && fbs[0].r_index_name.IsNumber());
    EXPECT_FALSE(fbs[1].name.IsBuilt() || fbs[1].s_line_name.IsNumber() || fbs[1].r_index_name.IsNumber());
    EXPECT_TRUE(fbs[2].name.IsBuilt());
    EXPECT_FALSE(fbs[4].name.IsBuilt());
    // Every row read is written back unchanged, so only what is stored differently shows in the
    // comparison below.
    for (const FB_struct& fb : fbs)
        ASSERT_TRUE(db->FB->Update(fb));
    // Written back as texts: a NULL as "" and a number as its text, as they always were.
    expected[3] = std::string(14, '\'');
    // The last row's bare integers 1 come back as the text '1'.
    expected[4] = "'S1-2''1001.00''2002.00''1''10.00''20.00''1'";
    EXPECT_EQ(stored(), expected);
}

TEST_F(TableAccess, SelectsClearAndAnswerWhetherRowsWereRead)
{
    // Both vectors start non-empty, so coming back empty shows the selects clear them before
    // reading.
    std::vector<receiver_struct> receivers(2);
    EXPECT_FALSE(db->Receiver->SelectAll(receivers));
    EXPECT_TRUE(receivers.empty());
    std::vector<FB_struct> fbs(3);
    EXPECT_FALSE(db->FB->Select(fbs, ReceiverIdFilter(77)));
    EXPECT_TRUE(fbs.empty());
    receiver_struct untouched = MakeReceiver(1, 2, 3);
    // A select of one that finds no row answers false and leaves the struct as it was.
    EXPECT_FALSE(db->Receiver->SelectOne(untouched, ReceiverFilter(9, 9, 9)));
    EXPECT_EQ(untouched.linenum, 1);
}

TEST_F(TableAccess, IdsKeepGrowingAndUpdateOfMissingRowIsHarmless)
{
    receiver_struct a = MakeReceiver(1, 1, 1), b = MakeReceiver(1, 2, 1);
    ASSERT_TRUE(db->Receiver->Insert(a, true));
    ASSERT_TRUE(db->Receiver->Insert(b, true));
    ASSERT_TRUE(db->Receiver->DeleteWhere(IdFilter(b.id)));
    receiver_struct c = MakeReceiver(1, 3, 1);
    ASSERT_TRUE(db->Receiver->Insert(c, true));
    // b was the largest id when deleted, and c still gets a larger one.
    EXPECT_GT(c.id, b.id);  // autoincrement: a deleted id is never reused

    a.code = "changed";
    EXPECT_TRUE(db->Receiver->Update(a));
    receiver_struct ghost = MakeReceiver(5, 5, 5);
    ghost.id = 999;
    // An update of an id with no row reports success and adds no row, as the count of two shows.
    EXPECT_TRUE(db->Receiver->Update(ghost));
    EXPECT_EQ(Count(C(), "receiver"), 2);
    EXPECT_EQ(C().ExecuteScalar("select count(*) from receiver where code = 'changed'"), 1);
}

TEST_F(TableAccess, RefusedRowsFailTheWrite)
{
    // A receiver of a file that does not exist is refused by the foreign key.
    receiver_struct orphan = MakeReceiver(1, 1, 1);
    orphan.file_id = 4242;
    // The insert answers false and no row is left.
    EXPECT_FALSE(db->Receiver->Insert(orphan, true));
    EXPECT_EQ(Count(C(), "receiver"), 0);

    receiver_struct r = MakeReceiver(1, 1, 1);
    ASSERT_TRUE(db->Receiver->Insert(r, true));
    std::vector<coeff_struct> rows(4);
    for (auto& row : rows)
        row.receiver_id = r.id;
    // The third of four rows points at a receiver that does not exist.
    rows[2].receiver_id = 4242;
    EXPECT_FALSE(db->Coefficient->InsertAll(rows));
    // The two rows before the refused one are kept and the fourth is not written, so InsertAll
    // stops at the first failure without undoing the rest.
    EXPECT_EQ(Count(C(), "coefficient"), 2);  // the rows before the refused one stay
    // No transaction is left open after the failure.
    EXPECT_EQ(C().TransactionDepth(), 0);

    std::vector<coeff_struct> none;
    // Inserting no rows succeeds.
    EXPECT_TRUE(db->Coefficient->InsertAll(none));
}

}  // namespace
