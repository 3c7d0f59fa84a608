#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "database/Dbmanager.h"
#include "database/Filerowblocks.h"
#include "database/Rereadrows.h"
#include "database/Tessordbdao.h"
#include "support/Testutils.h"

namespace {

int Count(DBManager& m, const std::string& table)
{
    return m.GetDatabase()->GetConnection()->ExecuteScalar("select count(*) from " + table);
}

file_attributes_struct MakeFile(const std::string& path, int type = 2)
{
    file_attributes_struct f;
    f.type = type;
    f.path = path;
    f.size = 1234;
    f.date_time = 45000.5;
    f.file_format = 2;
    return f;
}

FB_struct MakeFB(int fileId, int day, double time, double observed)
{
    FB_struct fb;
    fb.file_id = fileId;
    fb.day = day;
    fb.time = time;
    fb.observed = observed;
    fb.type = 'T';
    fb.active = true;
    fb.name = "S" + std::to_string(day);
    return fb;
}

// A database message: the step, then the database file, SQLite's step and its own reason.
std::string DbMessage(const std::string& step, const DBManager& m, const std::string& reason)
{
    return step + ": DB error: \"" + m.GetPath() + "\" - SQL command failed - " + reason;
}

class DBManagerTest : public ::testing::Test {
protected:
    TestSupport::TempDir dir;
    tessor_parms_struct parms;

    void SetUp() override
    {
        parms.Db_Folder = (dir / "Project" / "db").string();
        parms.Project_Name = "survey";
        parms.Start_Year = 2023;
        DBManager m(parms);
        ASSERT_FALSE(m.HasErrors());
        std::vector<file_attributes_struct> files = {MakeFile("/in/rx.sps", 1), MakeFile("/in/obs 'one'.txt")};
        ASSERT_TRUE(m.WriteFileAttributes(files));
        rxFile = files[0];
        obsFile = files[1];
    }

    receiver_struct MakeReceiver(double line, double point, int index, int observations = 3)
    {
        receiver_struct r;
        r.file_id = rxFile.id;
        r.linenum = line;
        r.num = point;
        r.sps_index = index;
        r.label = "T" + std::to_string(static_cast<int>(point));
        r.code = "N1";
        r.status = static_cast<ReceiverStatus>(2);  // any value round-trips, one no status names too
        r.solved = true;
        r.failflags.Include(1).Include(4);
        r.sps_attributes.water_depth = 120.5;
        r.sps_attributes.day_str = "201";
        r.compute.E = 500100.25;
        r.compute.N = 6200100.75;
        r.compute.unit_variance = 1.3;
        r.compute.solve = false;
        r.compute.coefficients = {0.5, -1.25, 2e-6};
        for (int i = 0; i < observations; ++i)
            r.fbs.push_back(MakeFB(obsFile.id, 200 + i, 0.25, 1000.0 + i));
        r.rmd_count = 2;
        r.rmd.threshold = 3.5;
        r.rmd.status = RmdStatus::Incomplete;
        r.rmd.data.resize(2);
        r.rmd.data[0].dE = 0.4;
        r.rmd.data[1].dof2 = 17;
        r.rmd.fb_idx.resize(1);
        r.rmd.fb_idx[0].idx_mid = 9;
        return r;
    }

    file_attributes_struct rxFile, obsFile;

    void GroupWithAFailingReceiver(double point, DBManager::ScopedTransaction::Writes writes, bool replaced);
};

TEST_F(DBManagerTest, OpensTheProjectDatabaseInItsFolder)
{
    DBManager m(parms);
    EXPECT_TRUE(m.IsOpen());
    EXPECT_EQ(m.GetPath(), (dir / "Project" / "db" / "survey.db").string());
    EXPECT_TRUE(std::filesystem::exists(m.GetPath()));
    EXPECT_EQ(m.GetDatabase()->GetUserVersion(), 4);
}

TEST_F(DBManagerTest, UnusableDatabaseIsAnErrorAndEveryOperationAnswersFalse)
{
    TestSupport::WriteFile(dir / "plain", "x");
    tessor_parms_struct underFile = parms;
    underFile.Db_Folder = (dir / "plain" / "db").string();
    tessor_parms_struct folderInTheWay = parms;
    folderInTheWay.Db_Folder = (dir / "other").string();
    std::filesystem::create_directories(dir / "other" / "survey.db");  // a folder where the file should be
    tessor_parms_struct newer = parms;
    newer.Db_Folder = (dir / "newer").string();
    {
        DBManager m(newer);
        m.GetDatabase()->Execute("pragma user_version = 7");
    }

    tessor_parms_struct garbage = parms;
    garbage.Db_Folder = (dir / "garbage").string();
    std::filesystem::create_directories(garbage.Db_Folder);
    const std::string junk(8192, 'x');
    TestSupport::WriteFile(dir / "garbage" / "survey.db", junk);

    struct Case {
        const char* name;
        tessor_parms_struct parms;
        std::string firstError;
    };
    const std::vector<Case> cases = {
        {"folder under a file", underFile, "Unable to create folder " + underFile.Db_Folder},
        {"folder where the file should be", folderInTheWay, "DB error: Unable to open database file"},
        {"newer schema", newer, "The project database"},
        {"not a database", garbage, "Unable to read the project database"},
    };
    for (const Case& c : cases) {
        std::unique_ptr<DBManager> m;
        ASSERT_NO_THROW(m = std::make_unique<DBManager>(c.parms)) << c.name;
        EXPECT_FALSE(m->IsOpen()) << c.name;
        ASSERT_FALSE(m->Errors.empty()) << c.name;
        EXPECT_EQ(m->Errors[0].rfind(c.firstError, 0), 0u) << c.name << ": " << m->Errors[0];
        receiver_struct r = MakeReceiver(1, 1, 1);
        std::vector<receiver_struct> receivers{r};
        std::vector<source_struct> sources(1);
        std::vector<file_attributes_struct> files{MakeFile("x")};
        EXPECT_FALSE(m->WriteReceiverFull(r));
        EXPECT_FALSE(m->ReadReceiver(r, true, true));
        EXPECT_FALSE(m->WriteReceivers(receivers, true, true));
        EXPECT_FALSE(m->WriteSources(sources));
        EXPECT_FALSE(m->ReadSources(sources));
        EXPECT_FALSE(m->WriteFileAttributes(files));
        EXPECT_FALSE(m->DeleteFileRow(files[0]));
        EXPECT_FALSE(m->ReadFBs(r));
        DBManager::ScopedTransaction tx(*m);
        EXPECT_FALSE(tx.Commit());
    }
    // The file that is not a database was not touched.
    EXPECT_EQ(TestSupport::ReadFile(dir / "garbage" / "survey.db"), junk);
    // The newer database was left as it was.
    DB::SQLite check((dir / "newer" / "survey.db").string(), DB::SQLite::ReadOnly);
    EXPECT_EQ(check.ExecuteScalar("pragma user_version"), 7);
}

TEST_F(DBManagerTest, UpgradeWarningReachesTheManager)
{
    {
        DBManager m(parms);
        m.GetDatabase()->Execute("pragma user_version = 2");
    }
    DBManager m(parms);
    EXPECT_TRUE(m.IsOpen());
    EXPECT_FALSE(m.HasErrors());
    ASSERT_EQ(m.Warnings.size(), 1u);
    EXPECT_NE(m.Warnings[0].find(m.GetDatabase()->GetBackupPath()), std::string::npos);
}

TEST_F(DBManagerTest, NewDatabaseReadsAsSpecified)
{
    tessor_parms_struct fresh = parms;
    fresh.Db_Folder = (dir / "fresh").string();
    DBManager m(fresh);
    // Empty tables are read with success and no rows.
    std::vector<receiver_struct> receivers(1);
    EXPECT_TRUE(m.ReadReceivers(receivers, false, false));
    EXPECT_TRUE(receivers.empty());
    std::vector<source_struct> sources(2);
    EXPECT_TRUE(m.ReadSources(sources));
    EXPECT_EQ(sources.size(), 2u);
    std::vector<file_attributes_struct> files(1);
    EXPECT_TRUE(m.ReadFileAttributes(files));
    EXPECT_TRUE(files.empty());
    EXPECT_TRUE(m.Errors.empty());

    // A table that cannot be read is still a failure, and says why.
    m.GetDatabase()->Execute("drop table receiver");
    EXPECT_FALSE(m.ReadReceivers(receivers, false, false));
    ASSERT_EQ(m.Errors.size(), 1u);
    EXPECT_EQ(m.Errors[0].rfind("Error reading receivers: DB error: \"" + m.GetPath() + "\"", 0), 0u) << m.Errors[0];
    EXPECT_NE(m.Errors[0].find("no such table: receiver"), std::string::npos) << m.Errors[0];
}

TEST_F(DBManagerTest, ReceiverWithEverythingRoundTrips)
{
    receiver_struct r = MakeReceiver(1234.5, 100, 2, 5);
    r.fbs[2].day = 210;  // out of time order on purpose (the first two stay in place)
    {
        DBManager m(parms);
        ASSERT_TRUE(m.WriteReceiverFull(r)) << m.GetAllMessages()[0];
        EXPECT_GT(r.id, 0);
    }
    DBManager m(parms);
    std::vector<receiver_struct> receivers;
    ASSERT_TRUE(m.ReadReceivers(receivers, true, true));
    ASSERT_EQ(receivers.size(), 1u);
    const receiver_struct& b = receivers[0];
    EXPECT_EQ(b.id, r.id);
    EXPECT_EQ(b.label, "T100");
    EXPECT_EQ(b.failflags.Bits(), r.failflags.Bits());
    EXPECT_EQ(b.sps_attributes.water_depth, 120.5);
    EXPECT_EQ(b.sps_attributes.day_str, "201");
    EXPECT_EQ(b.compute.E, 500100.25);
    EXPECT_FALSE(b.compute.solve);
    EXPECT_EQ(b.compute.coefficients, (std::vector<double>{0.5, -1.25, 2e-6}));
    ASSERT_EQ(b.fbs.size(), 5u);
    // Sorted by time and renumbered.
    EXPECT_EQ(b.fbs[2].day, 203);
    EXPECT_EQ(b.fbs[4].day, 210);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(b.fbs[static_cast<size_t>(i)].idx, i);
    EXPECT_EQ(b.fbs[0].type, 'T');
    EXPECT_EQ(b.rmd.threshold, 3.5);
    ASSERT_EQ(b.rmd.data.size(), 2u);
    EXPECT_EQ(b.rmd.data[0].dE, 0.4);
    EXPECT_EQ(b.rmd.data[1].dof2, 17);
    ASSERT_EQ(b.rmd.fb_idx.size(), 1u);
    EXPECT_EQ(b.rmd.fb_idx[0].idx_mid, 9);
    EXPECT_TRUE(m.Errors.empty());
}

TEST_F(DBManagerTest, WritingAReceiverTwiceKeepsOneRowOfEach)
{
    DBManager m(parms);
    receiver_struct r = MakeReceiver(10, 20, 1);
    ASSERT_TRUE(m.WriteReceiverFull(r));
    const int id = r.id;
    r.code = "second";
    r.compute.E = 7;
    r.compute.coefficients = {1};
    r.fbs.resize(1);
    ASSERT_TRUE(m.WriteReceiverFull(r));
    EXPECT_EQ(r.id, id);
    EXPECT_EQ(Count(m, "receiver"), 1);
    EXPECT_EQ(Count(m, "sps_attributes"), 1);
    EXPECT_EQ(Count(m, "receiver_compute"), 1);
    EXPECT_EQ(Count(m, "coefficient"), 1);
    EXPECT_EQ(Count(m, "fb"), 1);
    receiver_struct back = MakeReceiver(10, 20, 1);
    back.fbs.clear();
    ASSERT_TRUE(m.ReadReceiver(back, true, true));
    EXPECT_EQ(back.code, "second");
    EXPECT_EQ(back.compute.E, 7);
}

// A receiver to be solved again has no current solution: the pick polynomial of its
// earlier one goes, whether the reset reaches the database by its id (a re-read) or with
// the receiver written as the window holds it; the other receiver keeps its own.
TEST_F(DBManagerTest, AReceiverToBeSolvedAgainKeepsNoCoefficientsOfItsEarlierSolution)
{
    struct Case {
        const char* name;
        std::function<bool(DBManager&, receiver_struct&)> reset;
    };
    double line = 0;
    for (const Case& c : std::vector<Case>{
             {"marked by id", [](DBManager& m, receiver_struct& r) { return m.MarkReceiversUnsolved(std::vector<std::int32_t>{r.id}); }},
             {"written reset", [](DBManager& m, receiver_struct& r) {
                  r.status = ReceiverStatus::NotComputed;
                  r.solved = false;
                  r.compute.solve = true;
                  return m.WriteReceiverFull(r);
              }}}) {
        SCOPED_TRACE(c.name);
        ++line;
        DBManager m(parms);
        const int before = Count(m, "coefficient");
        receiver_struct solved = MakeReceiver(line, 1, 1);
        receiver_struct other = MakeReceiver(line, 2, 1);
        solved.status = other.status = ReceiverStatus::Solved;
        ASSERT_TRUE(m.WriteReceiverFull(solved));
        ASSERT_TRUE(m.WriteReceiverFull(other));
        ASSERT_EQ(Count(m, "coefficient"), before + 6);
        ASSERT_TRUE(c.reset(m, solved)) << m.GetAllMessages().front();
        EXPECT_EQ(Count(m, "coefficient"), before + 3);
        receiver_struct back = MakeReceiver(line, 1, 1);
        ASSERT_TRUE(m.ReadReceiver(back, false, false));
        EXPECT_EQ(back.status, ReceiverStatus::NotComputed);
        EXPECT_TRUE(back.compute.coefficients.empty());
        receiver_struct kept = MakeReceiver(line, 2, 1);
        ASSERT_TRUE(m.ReadReceiver(kept, false, false));
        EXPECT_EQ(kept.compute.coefficients, (std::vector<double>{0.5, -1.25, 2e-6}));
    }
}

TEST_F(DBManagerTest, WriteReceiversDeletesReceiversNoLongerListed)
{
    DBManager m(parms);
    std::vector<receiver_struct> receivers = {MakeReceiver(1, 1, 1), MakeReceiver(1, 2, 1), MakeReceiver(1, 3, 1)};
    ASSERT_TRUE(m.WriteReceivers(receivers, true, true));
    EXPECT_EQ(Count(m, "fb"), 9);
    receivers.erase(receivers.begin() + 1);
    ASSERT_TRUE(m.WriteReceivers(receivers, true, true));
    EXPECT_EQ(Count(m, "receiver"), 2);
    EXPECT_EQ(Count(m, "fb"), 6);
    EXPECT_EQ(Count(m, "coefficient"), 6);
    EXPECT_EQ(Count(m, "rmd_data"), 4);
    EXPECT_FALSE(m.GetDatabase()->Receiver->HasRows(DB::ReceiverFilter(1, 2, 1)));

    // An empty list empties the table and answers false.
    std::vector<receiver_struct> none;
    EXPECT_FALSE(m.WriteReceivers(none, true, true));
    EXPECT_EQ(Count(m, "receiver"), 0);
    EXPECT_EQ(Count(m, "sps_attributes"), 0);
}

TEST_F(DBManagerTest, ReceiverOfAnUnknownFileIsRefusedWhole)
{
    DBManager m(parms);
    receiver_struct r = MakeReceiver(3, 4, 5);
    r.file_id = 999;
    EXPECT_FALSE(m.WriteReceiverFull(r));
    ASSERT_GE(m.Errors.size(), 1u);
    EXPECT_EQ(m.Errors[0], DbMessage("Unable to create receiver R3.00-4.00-5", m, "FOREIGN KEY constraint failed,19"));
    EXPECT_EQ(r.label, "T4");  // naming it in a message does not change its label
    for (const char* table : {"receiver", "sps_attributes", "receiver_compute", "coefficient", "fb", "rmd_results"})
        EXPECT_EQ(Count(m, table), 0) << table;
}

TEST_F(DBManagerTest, FailingWriteInTheMiddleLeavesTheDatabaseAsItWas)
{
    DBManager m(parms);
    receiver_struct r = MakeReceiver(5, 6, 1);
    ASSERT_TRUE(m.WriteReceiverFull(r));

    // Observations whose third row names no file: the old ones stay.
    receiver_struct changed = r;
    changed.fbs = {MakeFB(obsFile.id, 300, 0.1, 1), MakeFB(obsFile.id, 301, 0.1, 2), MakeFB(4242, 302, 0.1, 3),
                   MakeFB(obsFile.id, 303, 0.1, 4)};
    EXPECT_FALSE(m.WriteFBs(changed));
    EXPECT_EQ(m.Errors.front(), DbMessage("Unable to write FBs for receiver R5.00-6.00-1", m, "FOREIGN KEY constraint failed,19"));
    EXPECT_EQ(m.Errors.back(), "The operation was rolled back: the database is as it was before");
    receiver_struct back = r;
    ASSERT_TRUE(m.ReadFBs(back));
    ASSERT_EQ(back.fbs.size(), 3u);
    EXPECT_EQ(back.fbs[0].day, 200);

    // A whole receiver write: its row, computed record and coefficients are kept too.
    changed.code = "new";
    changed.compute.E = -1;
    changed.compute.coefficients = {9, 9, 9, 9};
    m.Errors.clear();
    EXPECT_FALSE(m.WriteReceiverFull(changed));
    receiver_struct stored = MakeReceiver(5, 6, 1);
    ASSERT_TRUE(m.ReadReceiver(stored, true, true));
    EXPECT_EQ(stored.code, "N1");
    EXPECT_EQ(stored.compute.E, 500100.25);
    EXPECT_EQ(stored.compute.coefficients.size(), 3u);
    EXPECT_EQ(stored.fbs.size(), 3u);

    // Sources: a refused one keeps the old list.
    std::vector<source_struct> sources(2);
    for (auto& s : sources)
        s.file_id = obsFile.id;
    ASSERT_TRUE(m.WriteSources(sources));
    std::vector<source_struct> bad(3);
    for (auto& s : bad)
        s.file_id = obsFile.id;
    bad[2].file_id = 4242;
    EXPECT_FALSE(m.WriteSources(bad));
    EXPECT_EQ(Count(m, "source"), 2);
    std::vector<source_struct> none;
    EXPECT_FALSE(m.WriteSources(none));
    EXPECT_EQ(Count(m, "source"), 2);
}

TEST_F(DBManagerTest, StaleIdsNeverReachAnotherRecordsRows)
{
    DBManager m(parms);
    receiver_struct a = MakeReceiver(1, 1, 1), b = MakeReceiver(1, 2, 1);
    b.compute.E = 222;
    ASSERT_TRUE(m.WriteReceiverFull(a));
    ASSERT_TRUE(m.WriteReceiverFull(b));

    // a carrying b's id reads its own children.
    receiver_struct readA = MakeReceiver(1, 1, 1);
    readA.id = b.id;
    ASSERT_TRUE(m.ReadReceiver(readA, true, false));
    EXPECT_EQ(readA.id, a.id);
    EXPECT_EQ(readA.compute.E, 500100.25);

    // ... and writes its computed record to its own row.
    receiver_struct writeA = MakeReceiver(1, 1, 1);
    writeA.id = b.id;
    writeA.compute.E = 111;
    ASSERT_TRUE(m.WriteReceiverCompute(writeA));
    receiver_struct checkB = MakeReceiver(1, 2, 1);
    ASSERT_TRUE(m.ReadReceiver(checkB, false, false));
    EXPECT_EQ(checkB.compute.E, 222);

    // A file record with a stale id updates the row of its path.
    file_attributes_struct staleFile = obsFile;
    staleFile.id = rxFile.id;
    staleFile.size = 777;
    ASSERT_TRUE(m.WriteFileAttribute(staleFile));
    EXPECT_EQ(staleFile.id, obsFile.id);
    std::vector<file_attributes_struct> files;
    ASSERT_TRUE(m.ReadFileAttributes(files));
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0].path, "/in/rx.sps");
    EXPECT_EQ(files[0].size, 1234);
    EXPECT_EQ(files[1].size, 777);
}

TEST_F(DBManagerTest, FileListAndFileRows)
{
    DBManager m(parms);
    receiver_struct r = MakeReceiver(1, 1, 1);
    ASSERT_TRUE(m.WriteReceiverFull(r));
    std::vector<source_struct> sources(1);
    sources[0].file_id = obsFile.id;
    ASSERT_TRUE(m.WriteSources(sources));

    // Dropping the receiver file from the list takes its receivers and their children.
    std::vector<file_attributes_struct> files = {obsFile, MakeFile("/in/new.txt")};
    ASSERT_TRUE(m.WriteFileAttributes(files));
    EXPECT_EQ(Count(m, "file"), 2);
    EXPECT_EQ(Count(m, "receiver"), 0);
    EXPECT_EQ(Count(m, "fb"), 0);
    EXPECT_EQ(Count(m, "source"), 1);
    EXPECT_EQ(files[0].id, obsFile.id);
    EXPECT_GT(files[1].id, obsFile.id);

    EXPECT_TRUE(m.DeleteFileRecords(obsFile));
    EXPECT_EQ(Count(m, "source"), 0);
    EXPECT_EQ(Count(m, "file"), 1);
    EXPECT_FALSE(m.DeleteFileRow(obsFile));  // already gone
    EXPECT_TRUE(m.DeleteFileRow(files[1]));
    EXPECT_EQ(Count(m, "file"), 0);
}

TEST_F(DBManagerTest, MovementDetectionRows)
{
    DBManager m(parms);
    receiver_struct r = MakeReceiver(1, 1, 1);
    ASSERT_TRUE(m.WriteReceiverFull(r));
    EXPECT_EQ(Count(m, "rmd_results"), 1);
    r.rmd_count = 0;
    ASSERT_TRUE(m.WriteRMD(r));
    EXPECT_EQ(Count(m, "rmd_results"), 0);
    EXPECT_EQ(Count(m, "rmd_data"), 0);
    EXPECT_EQ(Count(m, "rmd_fb_idx"), 0);
    r.rmd.threshold = -5;
    EXPECT_TRUE(m.ReadRMD(r));
    EXPECT_EQ(r.rmd.threshold, -5);  // nothing read

    // A refused RMD data row inside a whole write: the receiver is stored, without RMD.
    m.GetDatabase()->ExecuteScript("create trigger refuse before insert on rmd_data when new.dE = 666 "
                                   "begin select raise(abort, 'refused'); end;");
    receiver_struct s = MakeReceiver(2, 2, 2);
    s.rmd.data[1].dE = 666;
    EXPECT_TRUE(m.WriteReceiverFull(s));
    EXPECT_EQ(m.Errors, std::vector<std::string>{DbMessage("Unable to write RMD data for receiver R2.00-2.00-2", m, "refused,19")});
    EXPECT_EQ(s.rmd_count, 0);
    EXPECT_EQ(Count(m, "rmd_results"), 0);
    EXPECT_EQ(Count(m, "rmd_data"), 0);
    receiver_struct back = MakeReceiver(2, 2, 2);
    ASSERT_TRUE(m.ReadReceiver(back, true, true));
    EXPECT_EQ(back.rmd_count, 0);
    EXPECT_EQ(back.fbs.size(), 3u);
}

// A receiver whose movement-detection rows were released from memory (as a run leaves
// each receiver it wrote) keeps its stored rows through every whole write.
TEST_F(DBManagerTest, ReleasedMovementDetectionRowsStay)
{
    DBManager m(parms);
    receiver_struct r = MakeReceiver(1, 1, 1);
    ASSERT_TRUE(m.WriteReceiverFull(r));
    ClearReceiverObservations(r);
    ASSERT_EQ(r.rmd_count, 2);
    for (bool withObservations : {false, true}) {
        if (withObservations) {
            ASSERT_TRUE(m.ReadFBs(r));
        }
        r.label = withObservations ? "with" : "without";
        ASSERT_TRUE(m.WriteReceiver(r, withObservations, true)) << withObservations;
        EXPECT_EQ(Count(m, "rmd_results"), 1) << withObservations;
        EXPECT_EQ(Count(m, "rmd_data"), 2) << withObservations;
        EXPECT_EQ(Count(m, "rmd_fb_idx"), 1) << withObservations;
    }
    receiver_struct back = MakeReceiver(1, 1, 1);
    ClearRmdResults(back.rmd);
    ASSERT_TRUE(m.ReadReceiver(back, true, true));
    EXPECT_EQ(back.label, "with");
    EXPECT_EQ(back.rmd.threshold, 3.5);
    ASSERT_EQ(back.rmd.data.size(), 2u);
    EXPECT_EQ(back.rmd.data[1].dof2, 17);

    // Rows held in memory still replace the stored ones, and a count of 0 removes them.
    back.rmd.data.resize(1);
    ASSERT_TRUE(m.WriteReceiverFull(back));
    EXPECT_EQ(Count(m, "rmd_data"), 1);
    back.rmd_count = 0;
    ASSERT_TRUE(m.WriteReceiverFull(back));
    EXPECT_EQ(Count(m, "rmd_results"), 0);
}

TEST_F(DBManagerTest, ReadFailuresNameTheReceiver)
{
    DBManager m(parms);
    receiver_struct noObs = MakeReceiver(1, 1, 1, 0);
    ASSERT_TRUE(m.WriteReceiverFull(noObs));
    receiver_struct back = MakeReceiver(1, 1, 1);
    EXPECT_FALSE(m.ReadFBs(back));
    EXPECT_TRUE(back.fbs.empty());
    EXPECT_FALSE(m.ReadReceiver(back, true, false));
    std::vector<receiver_struct> all;
    EXPECT_FALSE(m.ReadReceivers(all, true, false));
    EXPECT_EQ(m.Errors, std::vector<std::string>{"Error reading receivers"});

    m.Errors.clear();
    m.GetDatabase()->Execute("delete from sps_attributes");
    receiver_struct noSps = MakeReceiver(1, 1, 1);
    EXPECT_FALSE(m.ReadReceiver(noSps, true, false));
    EXPECT_EQ(m.Errors, (std::vector<std::string>{"Unable to read compute attributes for receiverR1.00-1.00-1",
                                                  "Unable to read compute attributes for receiverR1.00-1.00-1"}));

    m.Errors.clear();
    receiver_struct missing = MakeReceiver(8, 8, 8);
    EXPECT_FALSE(m.ReadReceiver(missing, false, false));
    EXPECT_EQ(m.Errors, std::vector<std::string>{"Unable to read receiver R8.00-8.00-8"});
}

// A damaged database whose observation rows break off part way: the read says why, naming
// the receiver, and keeps none of the rows it had read.
TEST_F(DBManagerTest, AnObservationReadCutShortSaysWhyAndKeepsNone)
{
    receiver_struct r = MakeReceiver(1, 1, 1, 400);
    {
        DBManager m(parms);
        ASSERT_TRUE(m.WriteReceiverFull(r));
    }
    const std::string path = (std::filesystem::path(parms.Db_Folder) / "survey.db").string();
    std::int64_t page = 0, pageSize = 0;
    {
        DB::SQLite connection(path, DB::SQLite::ReadWrite);
        const std::string leaves = "from dbstat where name = 'fb' and pagetype = 'leaf'";
        const int count = connection.ExecuteScalar("select count(*) " + leaves);
        ASSERT_GE(count, 3);
        page = connection.ExecuteScalar("select pageno " + leaves + " order by path limit 1 offset " +
                                        std::to_string(count / 2));
        pageSize = connection.ExecuteScalar("pragma page_size");
    }
    std::string bytes = TestSupport::ReadFile(path);
    ASSERT_GE(static_cast<std::int64_t>(bytes.size()), page * pageSize);
    bytes.replace(static_cast<std::size_t>((page - 1) * pageSize), static_cast<std::size_t>(pageSize),
                  static_cast<std::size_t>(pageSize), '\xFF');
    TestSupport::WriteFile(path, bytes);

    DBManager m(parms);
    receiver_struct back = r;
    EXPECT_FALSE(m.ReadFBs(back));
    EXPECT_TRUE(back.fbs.empty());
    ASSERT_EQ(m.Errors.size(), 1u);
    EXPECT_EQ(m.Errors[0].rfind("Unable to read the observations of receiver R1.00-1.00-1: ", 0), 0u) << m.Errors[0];
    EXPECT_NE(m.Errors[0].find("malformed"), std::string::npos) << m.Errors[0];
}

TEST_F(DBManagerTest, ScopedTransactionMakesSeveralOperationsOne)
{
    DBManager m(parms);
    {
        DBManager::ScopedTransaction tx(m);
        receiver_struct a = MakeReceiver(1, 1, 1), b = MakeReceiver(1, 2, 1);
        ASSERT_TRUE(m.WriteReceiverFull(a));
        ASSERT_TRUE(m.WriteReceiverFull(b));
        EXPECT_TRUE(tx.Commit());
    }
    EXPECT_EQ(Count(m, "receiver"), 2);
    {
        DBManager::ScopedTransaction tx(m);
        receiver_struct c = MakeReceiver(1, 3, 1), bad = MakeReceiver(1, 4, 1);
        bad.file_id = 4242;
        ASSERT_TRUE(m.WriteReceiverFull(c));
        EXPECT_FALSE(m.WriteReceiverFull(bad));
        EXPECT_FALSE(tx.Commit());
    }
    EXPECT_EQ(Count(m, "receiver"), 2);
    {
        DBManager::ScopedTransaction tx(m);
        receiver_struct d = MakeReceiver(1, 5, 1);
        ASSERT_TRUE(m.WriteReceiverFull(d));
        // Left without Commit: rolled back.
    }
    EXPECT_EQ(Count(m, "receiver"), 2);
    EXPECT_EQ(m.GetDatabase()->GetConnection()->TransactionDepth(), 0);
}

TEST_F(DBManagerTest, ComputedRecordsOfKnownReceiversOnly)
{
    DBManager m(parms);
    receiver_struct a = MakeReceiver(1, 1, 1);
    ASSERT_TRUE(m.WriteReceiverFull(a));
    std::vector<receiver_struct> receivers = {a, MakeReceiver(9, 9, 9)};
    receivers[0].compute.Zf = -33;
    receivers[1].compute.Zf = -44;
    EXPECT_TRUE(m.WriteReceiverComputes(receivers));
    EXPECT_EQ(Count(m, "receiver_compute"), 1);
    EXPECT_EQ(m.GetDatabase()->GetConnection()->ExecuteScalar("select Zf from receiver_compute"), -33);
    EXPECT_TRUE(m.DeleteReceiver(a));
    EXPECT_EQ(Count(m, "receiver_compute"), 0);
}

}  // namespace

TEST_F(DBManagerTest, RunWritesResultsIntoTheRowsItReadAndRefusesRowsThatChanged)
{
    DBManager m(parms);
    receiver_struct stored = MakeReceiver(10, 5, 1, 3);
    ASSERT_TRUE(m.WriteReceiverFull(stored));
    receiver_struct other = MakeReceiver(10, 6, 1, 2);
    ASSERT_TRUE(m.WriteReceiverFull(other));

    receiver_struct run = stored;
    run.fbs.clear();
    ASSERT_TRUE(m.ReadRunObservations(run));
    ASSERT_EQ(run.fbs.size(), 3u);
    std::vector<std::int32_t> ids;
    for (FB_struct& fb : run.fbs) {
        EXPECT_GT(fb.id, 0);
        EXPECT_EQ(ObservationName(fb), "S" + std::to_string(fb.day));  // the adjustment's debug lines name them
        ids.push_back(fb.id);
        fb.status = ObservationStatus::AutoRej;
        fb.resid = 0.125;
    }
    run.compute.E = 1.5;
    ASSERT_TRUE(m.WriteReceiverResults(run));

    // Updated in place: same ids, the results stored, what the run did not read kept.
    receiver_struct back = stored;
    back.fbs.clear();
    ASSERT_TRUE(m.ReadReceiver(back, true, false));
    ASSERT_EQ(back.fbs.size(), 3u);
    for (std::size_t i = 0; i < back.fbs.size(); ++i) {
        EXPECT_EQ(back.fbs[i].id, ids[i]);
        EXPECT_EQ(back.fbs[i].status, ObservationStatus::AutoRej);
        EXPECT_EQ(back.fbs[i].resid, 0.125);
        EXPECT_EQ(back.fbs[i].observed, stored.fbs[i].observed);
    }
    EXPECT_EQ(back.compute.E, 1.5);
    EXPECT_EQ(Count(m, "fb"), 5);

    // A row gone since the read: nothing of the receiver is written.
    m.GetDatabase()->GetConnection()->Execute("delete from fb where id = " + std::to_string(ids[2]));
    run.compute.E = 2.5;
    EXPECT_FALSE(m.WriteReceiverResults(run));
    EXPECT_TRUE(m.HasErrors());
    ASSERT_TRUE(m.ReadReceiver(back, false, false));
    EXPECT_EQ(back.compute.E, 1.5);

    // Observations never stored are written whole.
    receiver_struct fresh = MakeReceiver(10, 7, 1, 2);
    ASSERT_TRUE(m.WriteReceiver(fresh, false, false));
    ASSERT_TRUE(m.WriteReceiverResults(fresh));
    EXPECT_EQ(Count(m, "fb"), 6);
}

// Rows of the same time (a record copied into another file, one repeated) come back in
// their files' order, then the order they were stored in, whichever ids the files and
// rows were given: a file listed again later gets a higher id than a file after it. The
// run's read and the whole read agree.
TEST_F(DBManagerTest, RowsOfTheSameTimeFollowTheirFilesOrder)
{
    DBManager m(parms);
    DB::SQLite& connection = *m.GetDatabase()->GetConnection();
    connection.Execute("insert into file (type, path) values (2, '/in/aa.txt')");
    const int before = static_cast<int>(connection.ExecuteScalar("select max(id) from file"));
    receiver_struct stored = MakeReceiver(10, 8, 1, 0);
    // observed names the row: file, then the order it was stored in.
    stored.fbs = {MakeFB(obsFile.id, 200, 5.0, 11), MakeFB(before, 200, 5.0, 1), MakeFB(obsFile.id, 200, 5.0, 12),
                  MakeFB(obsFile.id, 200, 9.0, 13), MakeFB(before, 200, 2.0, 2), MakeFB(before, 200, 5.0, 3)};
    ASSERT_TRUE(m.WriteReceiverFull(stored));
    const std::vector<double> expected = {2, 1, 3, 11, 12, 13};
    for (const bool run : {true, false}) {
        SCOPED_TRACE(run ? "the run's read" : "the whole read");
        receiver_struct back = stored;
        back.fbs.clear();
        ASSERT_TRUE(run ? m.ReadRunObservations(back) : m.ReadFBs(back));
        std::vector<double> order;
        for (const FB_struct& fb : back.fbs)
            if (fb.type == 'T')
                order.push_back(fb.observed);
        EXPECT_EQ(order, expected);
    }
}

// A run's write stores every row's status, changed or not, as a group of results and a run's
// own connection write them: rows solved again to the status they hold, rows whose status
// changes (the first of them after many that did not, and runs of them), and rows whose
// stored status another write changed since the read. The map counts follow.
TEST_F(DBManagerTest, RunWritesEveryStatusWhetherItChangedOrNot)
{
    using S = ObservationStatus;
    constexpr int Rows = 60;
    double point = 40;
    for (const bool group : {true, false}) {
        SCOPED_TRACE(group ? "a group of results" : "a run's own connection");
        DBManager m(parms);
        receiver_struct stored = MakeReceiver(10, ++point, 1, Rows);
        for (FB_struct& fb : stored.fbs)
            fb.status = S::Good;
        ASSERT_TRUE(m.WriteReceiverFull(stored));
        DBManager run(parms);
        if (!group)
            ASSERT_TRUE(run.HoldCountTriggersOff());
        receiver_struct r = stored;
        r.fbs.clear();
        ASSERT_TRUE(run.ReadRunObservations(r));
        ASSERT_EQ(r.fbs.size(), static_cast<std::size_t>(Rows));
        std::map<std::int32_t, S> expected;
        for (int i = 0; i < Rows; ++i) {
            FB_struct& fb = r.fbs[static_cast<std::size_t>(i)];
            // Unchanged, then one that changes, unchanged again, then a run of changes.
            if (i == 20 || (i >= 40 && i < 52))
                fb.status = i % 2 == 0 ? S::AutoRej : S::AutoWt;
            fb.resid = 0.5 + i;
            expected[fb.id] = fb.status;
        }
        // Changed behind the run's back: the run's status is stored over it.
        for (const int i : {3, 30, 55})
            m.GetDatabase()->GetConnection()->Execute("update fb set status = " +
                                                      std::to_string(static_cast<int>(S::Reject)) + " where id = " +
                                                      std::to_string(r.fbs[static_cast<std::size_t>(i)].id));
        if (group) {
            DBManager::ScopedTransaction results(run, DBManager::ScopedTransaction::Writes::Results);
            ASSERT_TRUE(run.WriteReceiverResults(r)) << Utils::JoinLines(run.Errors);
            ASSERT_TRUE(results.Commit());
        } else {
            ASSERT_TRUE(run.WriteReceiverResults(r)) << Utils::JoinLines(run.Errors);
        }
        receiver_struct back = stored;
        back.fbs.clear();
        ASSERT_TRUE(m.ReadReceiver(back, true, false));
        ASSERT_EQ(back.fbs.size(), static_cast<std::size_t>(Rows));
        for (const FB_struct& fb : back.fbs) {
            EXPECT_EQ(fb.status, expected.at(fb.id)) << "row " << fb.id;
            EXPECT_EQ(fb.resid, 0.5 + (fb.day - 200)) << "row " << fb.id;
        }
        std::vector<receiver_struct> receivers = {back};
        ASSERT_TRUE(m.ReadMapObservationCounts(receivers));
        EXPECT_EQ(receivers[0].map_counts, MapObservationCounts(back));
    }
}

// A group of results writes each row on its own (no trigger fires); in either group a row
// gone since the read undoes the receiver alone, and so does one replaced by another.
TEST_F(DBManagerTest, AReceiverThatFailsInsideAGroupIsUndoneAloneAndTheGroupCommits)
{
    using Writes = DBManager::ScopedTransaction::Writes;
    double point = 5;
    for (const Writes writes : {Writes::Any, Writes::Results})
        for (const bool replaced : {false, true}) {
            SCOPED_TRACE(std::string(writes == Writes::Any ? "any writes" : "results") +
                         (replaced ? ", a row replaced" : ", a row gone"));
            point += 2;
            GroupWithAFailingReceiver(point, writes, replaced);
        }
}

void DBManagerTest::GroupWithAFailingReceiver(double point, DBManager::ScopedTransaction::Writes writes,
                                              bool replaced)
{
    DBManager m(parms);
    receiver_struct first = MakeReceiver(10, point, 1, 2);
    receiver_struct second = MakeReceiver(10, point + 1, 1, 2);
    ASSERT_TRUE(m.WriteReceiverFull(first));
    ASSERT_TRUE(m.WriteReceiverFull(second));
    receiver_struct runFirst = first, runSecond = second;
    runFirst.fbs.clear();
    runSecond.fbs.clear();
    ASSERT_TRUE(m.ReadRunObservations(runFirst));
    ASSERT_TRUE(m.ReadRunObservations(runSecond));
    m.GetDatabase()->GetConnection()->Execute("delete from fb where id = " + std::to_string(runSecond.fbs[0].id));
    if (replaced)
        m.GetDatabase()->GetConnection()->Execute("insert into fb (receiver_id, file_id, day, type) values (" +
                                                  std::to_string(second.id) + ", " + std::to_string(obsFile.id) +
                                                  ", 9, 'T')");

    DBManager::ScopedTransaction group(m, writes);
    runFirst.compute.E = 1.5;
    runSecond.compute.E = 2.5;
    EXPECT_TRUE(m.WriteReceiverResults(runFirst));
    EXPECT_FALSE(m.WriteReceiverResults(runSecond));
    runFirst.compute.N = 3.5;  // the group goes on after the failure
    EXPECT_TRUE(m.WriteReceiverResults(runFirst));
    ASSERT_TRUE(group.Commit());

    receiver_struct back = first;
    ASSERT_TRUE(m.ReadReceiver(back, false, false));
    EXPECT_EQ(back.compute.E, 1.5);
    EXPECT_EQ(back.compute.N, 3.5);
    back = second;
    ASSERT_TRUE(m.ReadReceiver(back, false, false));
    EXPECT_NE(back.compute.E, 2.5);
}

// The run reads what the adjustment uses; the receiver it leaves in memory gets the rest
// back without losing its results, and a row gone since the read is told.
TEST_F(DBManagerTest, RunReadLeavesOutWhatTheAdjustmentDoesNotUseAndCompletionRestoresIt)
{
    DBManager m(parms);
    receiver_struct stored = MakeReceiver(10, 5, 1, 3);
    for (std::size_t i = 0; i < stored.fbs.size(); ++i) {
        FB_struct& fb = stored.fbs[i];
        SetReceiverLineText(fb, 10);
        SetReceiverPointText(fb, 5);
        fb.r_index_name.SetNumber(1);
        fb.Tline = 10.0;
        fb.Tnum = 5.0 + static_cast<double>(i);
        fb.I = 500000.5;
        fb.J = 6200000.5;
        fb.selected = i == 1;
        fb.aux1 = 1.5 + static_cast<double>(i);
        fb.aux2 = -2.5;
        fb.format_idx = 3;
    }
    ASSERT_TRUE(m.WriteReceiverFull(stored));
    EXPECT_EQ(DB::FBAdjustmentSelectSql().find("aux1"), std::string::npos);
    EXPECT_EQ(DB::FBAdjustmentSelectSql().find("r_line_name"), std::string::npos);

    receiver_struct run = stored;
    run.fbs.clear();
    ASSERT_TRUE(m.ReadRunObservations(run));
    ASSERT_EQ(run.fbs.size(), 3u);
    for (FB_struct& fb : run.fbs) {
        EXPECT_EQ(fb.aux1, 0.0);
        EXPECT_EQ(fb.Tline, 0.0);
        // The file is read: rows of the same time follow their files' order.
        EXPECT_EQ(fb.file_id, obsFile.id);
        fb.resid = 0.5 * fb.day;
    }
    ASSERT_TRUE(m.CompleteRunObservations(run));
    receiver_struct whole = stored;
    whole.fbs.clear();
    ASSERT_TRUE(m.ReadFBs(whole));
    ASSERT_EQ(whole.fbs.size(), run.fbs.size());
    for (std::size_t i = 0; i < run.fbs.size(); ++i) {
        const FB_struct& a = run.fbs[i];
        const FB_struct& b = whole.fbs[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(a.id, b.id);
        EXPECT_EQ(a.file_id, obsFile.id);
        EXPECT_EQ(a.r_line_name.str(), b.r_line_name.str());
        EXPECT_EQ(a.r_id_name.str(), b.r_id_name.str());
        EXPECT_FALSE(a.r_id_name.str().empty());
        EXPECT_EQ(a.r_index_name.str(), b.r_index_name.str());
        EXPECT_EQ(a.Tnum, b.Tnum);
        EXPECT_EQ(a.I, 500000.5);
        EXPECT_EQ(a.J, 6200000.5);
        EXPECT_EQ(a.selected, b.selected);
        EXPECT_EQ(a.aux1, b.aux1);
        EXPECT_EQ(a.aux2, -2.5);
        EXPECT_EQ(a.format_idx, 3);
        EXPECT_EQ(a.resid, 0.5 * a.day);  // what the run changed stays
    }

    m.GetDatabase()->GetConnection()->Execute("delete from fb where id = " + std::to_string(run.fbs[0].id));
    EXPECT_FALSE(m.CompleteRunObservations(run));
}

TEST_F(DBManagerTest, MapCountsOfStoredObservationsAreThoseOfTheLoadedOnes)
{
    DBManager m(parms);
    std::vector<file_attributes_struct> files = {MakeFile("/in/rx.sps", 1), MakeFile("/in/obs.txt")};
    ASSERT_TRUE(m.WriteFileAttributes(files));
    receiver_struct r = MakeReceiver(10, 5, 1, 0);
    receiver_struct empty = MakeReceiver(10, 6, 1, 0);
    r.file_id = empty.file_id = files[0].id;
    ASSERT_TRUE(m.WriteReceiver(r, false, false));
    ASSERT_TRUE(m.WriteReceiver(empty, false, false));
    const ObservationStatus statuses[] = {ObservationStatus::Good,    ObservationStatus::Good,
                                          ObservationStatus::Good,    ObservationStatus::AutoRej,
                                          ObservationStatus::AutoRej, ObservationStatus::Reject,
                                          ObservationStatus::AutoWt,  ObservationStatus::IndexGated};
    for (std::size_t i = 0; i < std::size(statuses); ++i) {
        r.fbs.push_back(MakeFB(files[1].id, 100 + static_cast<int>(i), 0.5, 1.0 + static_cast<double>(i)));
        r.fbs.back().status = statuses[i];
    }
    for (const auto& [type, status] : {std::pair{'E', ObservationStatus::Good}, std::pair{'N', ObservationStatus::Good},
                                       std::pair{'N', ObservationStatus::AutoRej}}) {
        FB_struct position = MakeFB(files[1].id, 0, 0.0, 0.0);
        position.type = type;
        position.status = status;
        r.fbs.push_back(position);
    }
    ASSERT_TRUE(RereadRows(m).AddFBs(r)) << Utils::JoinLines(m.Errors);
    const map_obs_counts_struct loaded = MapObservationCounts(r);
    EXPECT_EQ(loaded, (map_obs_counts_struct{6, 3}));

    std::vector<receiver_struct> read;
    ASSERT_TRUE(m.ReadReceivers(read, false, false));
    ASSERT_EQ(read.size(), 2u);
    DB::SQLite& connection = *m.GetDatabase()->GetConnection();
    const std::int32_t cacheSize = connection.ExecuteScalar("pragma cache_size");
    ASSERT_TRUE(m.ReadMapObservationCounts(read));
    // The count runs through a small cache; every later read has the whole one again.
    EXPECT_EQ(connection.ExecuteScalar("pragma cache_size"), cacheSize);
    const map_obs_counts_struct none{0, 0};
    for (const receiver_struct& x : read)
        EXPECT_EQ(x.map_counts, x.id == r.id ? loaded : none) << x.id;

    // Letting the observations go keeps what the map counted of them.
    ClearReceiverObservations(r);
    EXPECT_TRUE(r.fbs.empty());
    EXPECT_EQ(r.map_counts, loaded);

    // Rows of receivers stored in turns count each to its own receiver.
    receiver_struct other = MakeReceiver(10, 7, 1, 0);
    other.file_id = files[0].id;
    ASSERT_TRUE(m.WriteReceiver(other, false, false));
    other.fbs.push_back(MakeFB(files[1].id, 200, 0.5, 1.0));
    other.fbs.back().status = ObservationStatus::AutoRej;
    ASSERT_TRUE(RereadRows(m).AddFBs(other));
    r.fbs.push_back(MakeFB(files[1].id, 201, 0.5, 1.0));
    r.fbs.back().status = ObservationStatus::Good;
    ASSERT_TRUE(RereadRows(m).AddFBs(r));
    other.fbs.clear();
    other.fbs.push_back(MakeFB(files[1].id, 202, 0.5, 1.0));
    other.fbs.back().status = ObservationStatus::Good;
    ASSERT_TRUE(RereadRows(m).AddFBs(other));
    read.clear();
    ASSERT_TRUE(m.ReadReceivers(read, false, false));
    ASSERT_TRUE(m.ReadMapObservationCounts(read));
    for (const receiver_struct& x : read)
        EXPECT_EQ(x.map_counts, x.id == r.id       ? (map_obs_counts_struct{7, 3})
                                : x.id == other.id ? (map_obs_counts_struct{1, 1})
                                                   : none)
            << x.id;
}

TEST_F(DBManagerTest, AFileGivesRowsToSeveralReceiversAndTakesOnlyItsOwnBack)
{
    DBManager m(parms);
    std::vector<file_attributes_struct> files = {MakeFile("/in/rx.sps", 1), MakeFile("/in/obs 'one'.txt"),
                                                 MakeFile("/in/two.txt")};
    ASSERT_TRUE(m.WriteFileAttributes(files));
    const std::int32_t second = files[2].id;
    receiver_struct r = MakeReceiver(10, 5, 1, 2);
    ASSERT_TRUE(m.WriteReceiver(r, false, false));
    FB_struct position = MakeFB(second, 0, 0.0, 0.0);
    position.type = 'E';
    r.fbs.push_back(position);
    ASSERT_TRUE(RereadRows(m).AddFBs(r));
    r.fbs = {MakeFB(second, 210, 0.5, 7.0)};
    ASSERT_TRUE(RereadRows(m).AddFBs(r));
    EXPECT_EQ(Count(m, "fb"), 4);
    EXPECT_TRUE(m.HasObservationsOfType('E', r.id));
    EXPECT_FALSE(m.HasObservationsOfType('L'));

    // The second file's observations removed: its position observation stays.
    ASSERT_TRUE(m.DeleteFileObservationsInSteps(second, false));
    EXPECT_EQ(Count(m, "fb"), 3);
    EXPECT_TRUE(m.HasObservationsOfType('E', r.id));
}

// A file's rows read a part at a time come in the order of their ids, each once, position
// observations and other files' rows aside; the rows stored before the file's index was kept
// are counted.
TEST_F(DBManagerTest, AFilesRowsReadAPartAtATimeComeEachOnceInOrder)
{
    DBManager m(parms);
    std::vector<file_attributes_struct> files = {MakeFile("/in/rx.sps", 1), MakeFile("/in/one.txt"),
                                                 MakeFile("/in/two.txt")};
    ASSERT_TRUE(m.WriteFileAttributes(files));
    const std::int32_t one = files[1].id;
    const std::int32_t two = files[2].id;
    receiver_struct r = MakeReceiver(10, 5, 1, 2);
    ASSERT_TRUE(m.WriteReceiver(r, false, false));
    FB_struct position = MakeFB(one, 0, 0.0, 0.0);
    position.type = 'E';
    r.fbs = {MakeFB(one, 210, 0.1, 1.0), MakeFB(two, 210, 0.2, 2.0), position, MakeFB(one, 210, 0.3, 3.0),
             MakeFB(one, 210, 0.4, 4.0), MakeFB(two, 210, 0.5, 5.0), MakeFB(one, 210, 0.6, 6.0)};
    for (FB_struct& fb : r.fbs)
        fb.file_index = 1;
    r.fbs[4].file_index = -1;
    ASSERT_TRUE(RereadRows(m).AddFBs(r));
    for (const std::int32_t part : {1, 2, 3, 10}) {
        std::vector<double> observed;
        std::int32_t last = 0;
        for (std::size_t before = 0;; before = observed.size()) {
            ASSERT_TRUE(RereadRows(m).VisitFileObservationValues(
                one, last, part, {"observed"}, [&](const DB::SQLiteResult& row) {
                    EXPECT_GT(row.GetInt(0), last);
                    last = row.GetInt(0);
                    EXPECT_EQ(row.GetInt(1), r.id);
                    EXPECT_EQ(row.GetInt(2), row.GetDouble(3) == 4.0 ? -1 : 1);
                    observed.push_back(row.GetDouble(3));
                }));
            if (observed.size() - before < static_cast<std::size_t>(part))
                break;
        }
        EXPECT_EQ(observed, (std::vector<double>{1.0, 3.0, 4.0, 6.0})) << "part " << part;
    }
    std::int64_t withoutIndex = 0;
    ASSERT_TRUE(RereadRows(m).CountFileRowsWithoutIndex(one, withoutIndex));
    EXPECT_EQ(withoutIndex, 1);
    ASSERT_TRUE(RereadRows(m).CountFileRowsWithoutIndex(two, withoutIndex));
    EXPECT_EQ(withoutIndex, 0);
}

// The pass over a file's rows that checks its blocks and counts its rows by receiver, and the
// read of a block's rows, give the file's rows alone, each once: where the ranges fill most of
// their ids (read along the table, other files' rows among them), where they do not (through
// the file's index), and at the seams between the two.
TEST_F(DBManagerTest, AFilesRowRangesGiveItsRowsAloneReadAlongTheTableOrThroughItsIndex)
{
    DBManager m(parms);
    std::vector<file_attributes_struct> files = {MakeFile("/in/rx.sps", 1), MakeFile("/in/one.txt"),
                                                 MakeFile("/in/two.txt")};
    ASSERT_TRUE(m.WriteFileAttributes(files));
    const std::int32_t one = files[1].id;
    const std::int32_t two = files[2].id;
    const auto rowsOf = [](std::int32_t file, int count, std::int32_t index) {
        std::vector<FB_struct> rows;
        for (int k = 0; k < count; ++k) {
            rows.push_back(MakeFB(file, 210, 0.1 * k, 100.0 * file + k));
            rows.back().file_index = index;
        }
        return rows;
    };
    receiver_struct r1 = MakeReceiver(10, 5, 1, 0);
    receiver_struct r2 = MakeReceiver(10, 6, 1, 0);
    ASSERT_TRUE(m.WriteReceiver(r1, false, false));
    ASSERT_TRUE(m.WriteReceiver(r2, false, false));
    // Ids 1 (a position observation), 2-4 and 5-6 of the other file; 7-10 and 11 of the other
    // file; 12-13.
    FB_struct position = MakeFB(one, 0, 0.0, 0.0);
    position.type = 'E';
    r1.fbs = {position};
    for (const FB_struct& fb : rowsOf(one, 3, 1))
        r1.fbs.push_back(fb);
    for (const FB_struct& fb : rowsOf(two, 2, 1))
        r1.fbs.push_back(fb);
    ASSERT_TRUE(RereadRows(m).AddFBs(r1));
    r2.fbs = rowsOf(one, 4, 2);
    r2.fbs.push_back(rowsOf(two, 1, 1).front());
    ASSERT_TRUE(RereadRows(m).AddFBs(r2));
    r1.fbs = rowsOf(one, 2, 1);
    ASSERT_TRUE(RereadRows(m).AddFBs(r1));
    ASSERT_EQ(m.GetDatabase()->GetConnection()->ExecuteScalar("select max(id) from fb"), 13);

    struct Case {
        const char* name;
        std::vector<std::pair<std::int32_t, std::int32_t>> ranges;
        std::vector<std::int64_t> rows;  // the file's rows in each range
        std::vector<std::int32_t> index;
    };
    for (const Case& c : {Case{"along the table", {{2, 4}, {7, 9}}, {3, 3}, {1, 2}},
                          Case{"through the index", {{2, 2}, {9, 9}}, {1, 1}, {1, 2}}}) {
        SCOPED_TRACE(c.name);
        for (const bool counted : {true, false}) {
            std::vector<FileRowRange> held;
            FileRowCounts counts;
            counts.upToId = 13;
            ASSERT_TRUE(RereadRows(m).ReadFileRowRanges(one, c.ranges, held, counted ? &counts : nullptr));
            ASSERT_EQ(held.size(), c.ranges.size());
            for (std::size_t k = 0; k < held.size(); ++k) {
                EXPECT_EQ(held[k].rows, c.rows[k]) << k;
                EXPECT_EQ(held[k].observations, c.rows[k]) << k;
                EXPECT_EQ(held[k].receivers, std::vector<std::int32_t>{k == 0 ? r1.id : r2.id}) << k;
                EXPECT_EQ(held[k].lowestIndex, c.index[k]) << k;
                EXPECT_EQ(held[k].highestIndex, c.index[k]) << k;
            }
            if (counted)
                EXPECT_EQ(counts.byReceiver,
                          (std::map<std::int32_t, std::int64_t>{{r1.id, 5}, {r2.id, 4}}));
        }
    }
    std::vector<std::int32_t> ids;
    ASSERT_TRUE(RereadRows(m).VisitFileRangeObservationValues(
        one, 1, 10, {"observed"}, [&](const DB::SQLiteResult& row) { ids.push_back(row.GetInt(0)); }));
    EXPECT_EQ(ids, (std::vector<std::int32_t>{2, 3, 4, 7, 8, 9}));
}

// Observations set aside come back by group in the order they were set aside, less those
// taken back; once the table aside is closed, within a transaction or not, nothing of it is
// left to a later file's table.
TEST_F(DBManagerTest, ObservationsSetAsideComeBackByGroupAndGoWhenClosed)
{
    for (const bool inTransaction : {false, true}) {
        SCOPED_TRACE(inTransaction ? "closed within a transaction" : "closed outside a transaction");
        DBManager m(parms);
        ASSERT_TRUE(RereadRows(m).OpenObservationStage());
        const std::vector<FB_struct> first = {MakeFB(obsFile.id, 200, 0.25, 1.0), MakeFB(obsFile.id, 201, 0.5, 2.0)};
        const std::vector<FB_struct> second = {MakeFB(obsFile.id, 202, 0.75, 3.0)};
        std::vector<std::int64_t> rows;
        ASSERT_TRUE(RereadRows(m).StageObservations(1, first, &rows));
        ASSERT_TRUE(RereadRows(m).StageObservations(2, second, &rows));
        ASSERT_TRUE(RereadRows(m).StageObservations(1, second));
        ASSERT_EQ(rows.size(), 3u);
        ASSERT_TRUE(RereadRows(m).UnstageObservations(std::vector<std::int64_t>{rows[1]}));
        const auto observed = [&](std::int32_t group) {
            std::vector<FB_struct> staged;
            EXPECT_TRUE(RereadRows(m).ReadStagedObservations(group, staged));
            std::vector<double> values;
            for (const FB_struct& fb : staged)
                values.push_back(fb.observed);
            return values;
        };
        EXPECT_EQ(observed(1), (std::vector<double>{1.0, 3.0}));
        EXPECT_EQ(observed(2), (std::vector<double>{3.0}));
        {
            DBManager::ScopedTransaction transaction(m);
            if (inTransaction)
                RereadRows(m).CloseObservationStage();
            ASSERT_TRUE(transaction.Commit());
        }
        if (!inTransaction)
            RereadRows(m).CloseObservationStage();
        ASSERT_TRUE(RereadRows(m).OpenObservationStage());
        EXPECT_TRUE(observed(1).empty());
        EXPECT_TRUE(observed(2).empty());
        ASSERT_TRUE(RereadRows(m).StageObservations(1, second));
        EXPECT_EQ(observed(1), (std::vector<double>{3.0}));
        RereadRows(m).CloseObservationStage();
        EXPECT_FALSE(m.HasErrors());
    }
}

// A row set aside comes back as it is stored: each row, set aside, read back and stored
// beside the row itself, holds the same value in every column (a field the table aside
// left out would come back as a new row has it). Texts kept as numbers and as texts, names
// made, given and none.
TEST_F(DBManagerTest, ObservationsSetAsideComeBackAsStored)
{
    std::vector<FB_struct> rows;
    for (int k = 0; k < 4; ++k) {
        FB_struct fb = MakeFB(obsFile.id, 200 + k, 0.125 * k, 1000.25 + k);
        fb.idx = 7 + k;
        fb.ndx = 11 + k;
        fb.s_idx = 3 + k;
        fb.Tindex = 2;
        fb.file_index = k == 3 ? -1 : 2;
        fb.status = static_cast<ObservationStatus>(k + 2);
        fb.format_idx = 5;
        SetSourceLineText(fb, 5007.25 + k);
        SetSourcePointText(fb, 1031 + k);
        SetSourceIndexText(fb, 1 + k);
        SetReceiverLineText(fb, 1001);
        SetReceiverPointText(fb, 2001.5);
        fb.r_index_name = "2";
        if (k == 1) {
            fb.s_line_name = "L-12A";  // kept as a text
            fb.r_id_name = "E";
        }
        if (k == 0)
            BuildObservationName(fb);
        else if (k == 2)
            fb.name = "";
        double v = 1.5;
        for (double* field : {&fb.Tline, &fb.Tnum, &fb.dist, &fb.gyro, &fb.depth, &fb.SD, &fb.comp, &fb.resid,
                              &fb.Wstat, &fb.MDE, &fb.tat, &fb.E, &fb.N, &fb.I, &fb.J, &fb.aux1, &fb.aux2})
            *field = (v += 1.0) * (k + 1);
        fb.type = "TLHB"[k];
        fb.wasused = k % 2 == 0;
        fb.active = k % 2 == 1;
        fb.has_position = k == 1;
        fb.selected = k == 2;
        fb.range_gated = k == 3;
        rows.push_back(std::move(fb));
    }
    DBManager m(parms);
    ASSERT_TRUE(RereadRows(m).OpenObservationStage());
    ASSERT_TRUE(RereadRows(m).StageObservations(4, rows));
    std::vector<FB_struct> back;
    ASSERT_TRUE(RereadRows(m).ReadStagedObservations(4, back));
    RereadRows(m).CloseObservationStage();
    ASSERT_EQ(back.size(), rows.size());
    receiver_struct original = MakeReceiver(1001, 2001, 1, 0);
    receiver_struct setAside = MakeReceiver(1001, 2002, 1, 0);
    ASSERT_TRUE(m.WriteReceiver(original, false, false));
    ASSERT_TRUE(m.WriteReceiver(setAside, false, false));
    original.fbs = rows;
    setAside.fbs = back;
    ASSERT_TRUE(RereadRows(m).AddFBs(original));
    ASSERT_TRUE(RereadRows(m).AddFBs(setAside));
    std::string columns;
    for (const DB::ColumnDef<FB_struct>& column : DB::FBDao::Columns())
        if (column.name != "receiver_id")
            columns += std::string(columns.empty() ? "" : " || '|' || ") + "quote(" + std::string(column.name) + ")";
    const auto stored = [&](std::int32_t receiver) {
        std::vector<std::string> texts;
        auto result = m.GetDatabase()->GetConnection()->Query(
            "select " + columns + " from fb where receiver_id = ? order by id", DB::SQLiteFilter("", {receiver}));
        if (result) {
            do
                texts.push_back(result->GetText(0));
            while (result->Next());
        }
        return texts;
    };
    EXPECT_EQ(stored(setAside.id), stored(original.id));
    EXPECT_EQ(stored(original.id).size(), rows.size());
    EXPECT_FALSE(m.HasErrors());
}

// The table aside keeps the connection's temporary storage on file only while it is open:
// closed (inside a transaction: once it ends), or failing to open, the storage is in memory
// again, as every connection starts.
TEST_F(DBManagerTest, TemporaryStorageIsInMemoryAgainOnEveryPathOfTheTableAside)
{
    DBManager m(parms);
    DB::SQLite& connection = *m.GetDatabase()->GetConnection();
    const auto storage = [&] { return connection.ExecuteScalar("pragma temp_store"); };
    const std::int64_t memory = storage();
    ASSERT_EQ(memory, 2);
    ASSERT_TRUE(RereadRows(m).OpenObservationStage());
    EXPECT_EQ(storage(), 1);
    RereadRows(m).CloseObservationStage();
    EXPECT_EQ(storage(), memory) << "closed";

    ASSERT_TRUE(RereadRows(m).OpenObservationStage());
    {
        DBManager::ScopedTransaction transaction(m);
        RereadRows(m).CloseObservationStage();
        ASSERT_TRUE(transaction.Commit());
    }
    EXPECT_EQ(storage(), memory) << "closed inside a transaction";

    // A table of that name in another shape, on file already: the table aside cannot open.
    connection.Execute("pragma temp_store = file");
    connection.Execute("create temp table fb_stage (x)");
    EXPECT_FALSE(RereadRows(m).OpenObservationStage());
    EXPECT_EQ(storage(), memory) << "failed to open";
    EXPECT_TRUE(RereadRows(m).OpenObservationStage()) << "opens again";
    RereadRows(m).CloseObservationStage();
    EXPECT_EQ(storage(), memory);
}

// Rows of two files interleaved over two receivers, position observations among them:
// deleting one file's rows in steps of any size takes exactly its rows, however the step
// boundaries fall.
TEST_F(DBManagerTest, AFilesObservationsDeletedInStepsAreExactlyItsOwn)
{
    struct step_case_struct {
        std::int64_t rowsPerStep;
        bool withPositions;
    };
    for (const step_case_struct c : {step_case_struct{1, false}, {2, false}, {3, true}, {4, false}, {7, true},
                                     {1000, false}, {1000, true}}) {
        SCOPED_TRACE("steps of " + std::to_string(c.rowsPerStep) + (c.withPositions ? " with positions" : ""));
        std::filesystem::remove_all(parms.Db_Folder);
        DBManager m(parms);
        std::vector<file_attributes_struct> files = {MakeFile("/in/rx.sps", 1), MakeFile("/in/one.txt"),
                                                     MakeFile("/in/two.txt")};
        ASSERT_TRUE(m.WriteFileAttributes(files));
        const std::int32_t one = files[1].id;
        const std::int32_t two = files[2].id;
        rxFile = files[0];
        std::vector<receiver_struct> receivers{MakeReceiver(10, 5, 1, 0), MakeReceiver(10, 6, 1, 0)};
        for (receiver_struct& r : receivers)
            ASSERT_TRUE(m.WriteReceiver(r, false, false));
        for (int round = 0; round < 4; ++round)
            for (receiver_struct& r : receivers) {
                r.fbs = {MakeFB(one, 200 + round, 0.1, 1.0), MakeFB(two, 200 + round, 0.2, 2.0),
                         MakeFB(one, 200 + round, 0.3, 3.0)};
                if (round == 1)
                    r.fbs[2].type = 'E';
                ASSERT_TRUE(RereadRows(m).AddFBs(r));
            }
        DB::SQLite& connection = *m.GetDatabase()->GetConnection();
        const std::int32_t all = Count(m, "fb");
        const std::int32_t ofTwo = connection.ExecuteScalar("select count(*) from fb where file_id = ?", {two});
        ASSERT_EQ(all, 24);

        ASSERT_TRUE(m.DeleteFileObservationsInSteps(one, c.withPositions, c.rowsPerStep));
        EXPECT_FALSE(m.HasErrors());
        EXPECT_EQ(connection.ExecuteScalar("select count(*) from fb where file_id = ?", {two}), ofTwo);
        EXPECT_EQ(connection.ExecuteScalar("select count(*) from fb where file_id = ?", {one}),
                  c.withPositions ? 0 : 2);
        EXPECT_EQ(Count(m, "fb"), ofTwo + (c.withPositions ? 0 : 2));
    }
}

// A file read again in steps: the rows of its earlier read go a few at a time, position
// observations aside; what an unfinished read stored goes the same way, position
// observations and the receivers it made too. Another file's rows stay.
TEST_F(DBManagerTest, AFileReadInStepsRemovesItsRowsAFewAtATime)
{
    DBManager m(parms);
    std::vector<file_attributes_struct> files = {MakeFile("/in/rx.sps", 1), MakeFile("/in/a.txt"),
                                                 MakeFile("/in/b.txt")};
    ASSERT_TRUE(m.WriteFileAttributes(files));
    const std::int32_t a = files[1].id;
    const std::int32_t b = files[2].id;
    receiver_struct kept = MakeReceiver(10, 5, 1, 0);
    ASSERT_TRUE(m.WriteReceiver(kept, false, false));
    FB_struct position = MakeFB(a, 0, 0.0, 0.0);
    position.type = 'E';
    kept.fbs = {position, MakeFB(a, 200, 0.5, 1.0), MakeFB(a, 201, 0.5, 2.0), MakeFB(a, 202, 0.5, 3.0),
                MakeFB(b, 203, 0.5, 4.0)};
    ASSERT_TRUE(RereadRows(m).AddFBs(kept));
    std::int32_t lastRow = 0;
    std::int32_t lastReceiver = 0;
    ASSERT_TRUE(m.LastRowIds(lastRow, lastReceiver));
    EXPECT_EQ(lastRow, 5);  // a fresh database numbers its rows from 1
    EXPECT_EQ(lastReceiver, kept.id);

    // The new read of a: a row for the receiver there was, and a receiver of its own.
    receiver_struct added = MakeReceiver(10, 6, 1, 0);
    ASSERT_TRUE(m.WriteReceiver(added, false, false));
    kept.fbs = {MakeFB(a, 300, 0.5, 5.0)};
    added.fbs = {position, MakeFB(a, 301, 0.5, 6.0)};
    ASSERT_TRUE(RereadRows(m).AddFBs(kept));
    ASSERT_TRUE(RereadRows(m).AddFBs(added));
    std::int32_t deleted = 0;
    std::vector<std::int32_t> steps;
    do {
        ASSERT_TRUE(m.DeleteEarlierFileObservations(a, lastRow, 2, deleted));
        steps.push_back(deleted);
    } while (deleted == 2);
    EXPECT_EQ(steps, (std::vector<std::int32_t>{2, 1}));
    EXPECT_EQ(Count(m, "fb"), 5);  // the position observation, b's row and the new read's three

    // Had the new read not finished: its rows go, and the receiver it made with them.
    steps.clear();
    do {
        ASSERT_TRUE(m.DeleteLaterFileObservations(a, lastRow, 2, deleted));
        steps.push_back(deleted);
    } while (deleted == 2);
    EXPECT_EQ(steps, (std::vector<std::int32_t>{2, 1}));
    ASSERT_TRUE(m.DeleteReceiversAfter(lastReceiver));
    EXPECT_EQ(Count(m, "fb"), 2);
    EXPECT_EQ(Count(m, "receiver"), 1);
    EXPECT_TRUE(m.HasObservationsOfType('E', kept.id));
}

TEST_F(DBManagerTest, ComputedValuesThatAreNotNumbersAreNeverStored)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        void (*spoil)(receiver_struct&, double);
        double value;
        const char* field;
        bool (*write)(DBManager&, receiver_struct&);
    };
    const auto results = [](DBManager& m, receiver_struct& r) { return m.WriteReceiverResults(r); };
    const auto compute = [](DBManager& m, receiver_struct& r) { return m.WriteReceiverCompute(r); };
    const auto full = [](DBManager& m, receiver_struct& r) { return m.WriteReceiverFull(r); };
    const Case cases[] = {
        {"easting not a number, results", [](receiver_struct& r, double v) { r.compute.E = v; }, nan, "E", results},
        // An a-priori position a math error left as it was read is not stored either.
        {"a-priori easting not a number, results", [](receiver_struct& r, double v) { r.compute.E0 = v; }, nan, "E0",
         results},
        {"northing infinite, computed record", [](receiver_struct& r, double v) { r.compute.N = v; }, inf, "N", compute},
        {"variance infinite, whole receiver", [](receiver_struct& r, double v) { r.compute.unit_variance = v; }, -inf,
         "unit_variance", full},
        {"coefficient not a number, results", [](receiver_struct& r, double v) { r.compute.coefficients[1] = v; }, nan,
         "coefficient", results},
    };
    DBManager m(parms);
    receiver_struct stored = MakeReceiver(1, 1, 1);
    ASSERT_TRUE(m.WriteReceiverFull(stored));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m.Errors.clear();
        receiver_struct r = MakeReceiver(1, 1, 1);
        c.spoil(r, c.value);
        EXPECT_FALSE(c.write(m, r));
        ASSERT_FALSE(m.Errors.empty());
        EXPECT_EQ(m.Errors[0].rfind("The results of receiver ", 0), 0u) << m.Errors[0];
        EXPECT_NE(m.Errors[0].find(std::string(" were not written: its computed ") + c.field + " is not a number"),
                  std::string::npos)
            << m.Errors[0];
        receiver_struct check = MakeReceiver(1, 1, 1);
        check.compute = receiver_compute_struct();
        ASSERT_TRUE(m.ReadReceiver(check, true, false));
        EXPECT_EQ(check.compute.E, 500100.25);
        EXPECT_EQ(check.compute.N, 6200100.75);
        EXPECT_EQ(check.compute.unit_variance, 1.3);
        EXPECT_EQ(check.compute.coefficients, (std::vector<double>{0.5, -1.25, 2e-6}));
    }
}

// Observation and movement-detection rows refuse such values the same way: the write
// fails naming the receiver and the row, and what is stored stays as it was.
TEST_F(DBManagerTest, ObservationAndMovementRowsThatAreNotNumbersAreNeverStored)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    using Write = bool (*)(DBManager&, receiver_struct&);
    struct Case {
        const char* name;
        void (*spoil)(receiver_struct&, double);
        double value;
        const char* message;
        Write write;
        bool run;  // the receiver as a run holds it: observations read back with their rows
    };
    const Write results = [](DBManager& m, receiver_struct& r) { return m.WriteReceiverResults(r); };
    const Write full = [](DBManager& m, receiver_struct& r) { return m.WriteReceiverFull(r); };
    const Write fbs = [](DBManager& m, receiver_struct& r) { return m.WriteFBs(r); };
    const Write add = [](DBManager& m, receiver_struct& r) { return RereadRows(m).AddFBs(r); };
    const Write rmd = [](DBManager& m, receiver_struct& r) { return m.WriteRMD(r); };
    const Case cases[] = {
        {"residual not a number, results", [](receiver_struct& r, double v) { r.fbs[1].resid = v; }, nan,
         "The results of receiver R1.00-1.00-1 were not written: the resid of its observation S201 is not a number",
         results, true},
        {"w-statistic infinite, results", [](receiver_struct& r, double v) { r.fbs[2].Wstat = v; }, inf,
         "The results of receiver R1.00-1.00-1 were not written: the Wstat of its observation S202 is not a number",
         results, true},
        {"observed not a number, whole receiver", [](receiver_struct& r, double v) { r.fbs[0].observed = v; }, nan,
         "The observations of receiver R1.00-1.00-1 were not written: the observed of its observation S200 is not "
         "a number",
         full, false},
        {"source easting infinite, observations", [](receiver_struct& r, double v) { r.fbs[1].E = v; }, -inf,
         "The observations of receiver R1.00-1.00-1 were not written: the E of its observation S201 is not a number",
         fbs, false},
        {"time not a number, added observations",
         [](receiver_struct& r, double v) {
             r.fbs[2].time = v;
             r.fbs[2].name = "";
         },
         nan,
         "The observations of receiver R1.00-1.00-1 were not written: the time of its observation number 3 is not "
         "a number",
         add, false},
        {"radial difference not a number, results", [](receiver_struct& r, double v) { r.rmd.data[1].dR = v; }, nan,
         "The results of receiver R1.00-1.00-1 were not written: the dR of its movement-detection windows 0-0 is "
         "not a number",
         results, true},
        {"window variance infinite, whole receiver", [](receiver_struct& r, double v) { r.rmd.data[0].uv2 = v; },
         inf,
         "The results of receiver R1.00-1.00-1 were not written: the uv2 of its movement-detection windows 0-0 is "
         "not a number",
         full, false},
        {"threshold not a number, movement rows", [](receiver_struct& r, double v) { r.rmd.threshold = v; }, nan,
         "The results of receiver R1.00-1.00-1 were not written: the threshold of its movement-detection is not a "
         "number",
         rmd, false},
    };
    DBManager m(parms);
    receiver_struct stored = MakeReceiver(1, 1, 1);
    ASSERT_TRUE(m.WriteReceiverFull(stored));
    const auto rows = [&m] {
        return std::vector<int>{Count(m, "fb"), Count(m, "rmd_results"), Count(m, "rmd_data"), Count(m, "rmd_fb_idx")};
    };
    const std::vector<int> before = rows();
    ASSERT_EQ(before, (std::vector<int>{3, 1, 2, 1}));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m.Errors.clear();
        receiver_struct r = MakeReceiver(1, 1, 1);
        if (c.run) {
            r.id = stored.id;
            ASSERT_TRUE(m.ReadRunObservations(r));
            for (FB_struct& fb : r.fbs)
                fb.resid = 9.5;  // results the run would write
        }
        r.compute.E = 1.5;
        c.spoil(r, c.value);
        EXPECT_FALSE(c.write(m, r));
        ASSERT_FALSE(m.Errors.empty());
        EXPECT_EQ(m.Errors[0], c.message);
        EXPECT_EQ(rows(), before);
        receiver_struct check = MakeReceiver(1, 1, 1);
        check.fbs.clear();
        check.rmd = RMD_results_struct();
        ASSERT_TRUE(m.ReadReceiver(check, true, true));
        EXPECT_EQ(check.compute.E, 500100.25);
        ASSERT_EQ(check.fbs.size(), 3u);
        for (std::size_t i = 0; i < check.fbs.size(); ++i) {
            EXPECT_EQ(check.fbs[i].observed, 1000.0 + static_cast<double>(i));
            EXPECT_EQ(check.fbs[i].resid, 0.0);
            EXPECT_EQ(check.fbs[i].time, 0.25);
        }
        EXPECT_EQ(check.rmd.threshold, 3.5);
        ASSERT_EQ(check.rmd.data.size(), 2u);
        EXPECT_EQ(check.rmd.data[0].dE, 0.4);
        EXPECT_EQ(check.rmd.data[0].uv2, 0.0);
        EXPECT_EQ(check.rmd.data[1].dR, 0.0);
    }
}

// Whether the SPS files are older than the results is stored with them: each change that
// makes them so sets it in its own transaction (and not when it rolls back), a change of
// receivers without a solved result does not, the output's record clears it, and a new
// connection reads what the last one left.
TEST_F(DBManagerTest, TheSpsOutputIsOutdatedByChangedResultsUntilWrittenAndOverReopening)
{
    auto outdated = [&] {
        DBManager fresh(parms);
        bool value = false;
        EXPECT_TRUE(fresh.ReadSpsOutputOutdated(value)) << fresh.GetAllMessages().front();
        return value;
    };
    EXPECT_FALSE(outdated());
    struct Case {
        const char* name;
        std::function<bool(DBManager&, receiver_struct&)> change;
        bool ok;
        bool outdated;
    };
    auto storeStatus = [](DBManager& m, const receiver_struct& r, ReceiverStatus status) {
        m.GetDatabase()->GetConnection()->Execute("update receiver set status = " +
                                                  std::to_string(static_cast<int>(status)) +
                                                  " where id = " + std::to_string(r.id));
    };
    const std::vector<Case> cases = {
        {"a run's write", [](DBManager& m, receiver_struct& r) { return m.WriteReceiverResults(r); }, true, true},
        {"a run's write that rolls back",
         [](DBManager& m, receiver_struct& r) {
             m.GetDatabase()->GetConnection()->Execute("delete from fb where id = " + std::to_string(r.fbs[0].id));
             return m.WriteReceiverResults(r);
         },
         false, false},
        {"a solved receiver to be solved again",
         [](DBManager& m, receiver_struct& r) { return m.MarkReceiversUnsolved(std::vector<std::int32_t>{r.id}); },
         true, true},
        {"a receiver without a result to be solved again",
         [&](DBManager& m, receiver_struct& r) {
             storeStatus(m, r, ReceiverStatus::NotComputed);
             return m.MarkReceiversUnsolved(std::vector<std::int32_t>{r.id});
         },
         true, false},
        {"a failed receiver to be solved again",
         [&](DBManager& m, receiver_struct& r) {
             storeStatus(m, r, ReceiverStatus::Failed);
             return m.MarkReceiversUnsolved(std::vector<std::int32_t>{r.id});
         },
         true, false},
        {"the receivers of a changed file to be solved again",
         [&](DBManager& m, receiver_struct&) {
             std::vector<std::int32_t> ids;
             return m.MarkFileReceiversUnsolved(obsFile.id, ids) && ids.size() == 1;
         },
         true, true},
        {"a solved receiver removed", [](DBManager& m, receiver_struct& r) { return m.DeleteReceiverById(r.id); },
         true, true},
        {"a solved receiver left without observations",
         [](DBManager& m, receiver_struct& r) {
             std::vector<std::int32_t> ids;
             DB::SQLite& c = *m.GetDatabase()->GetConnection();
             c.Execute("delete from fb where receiver_id = " + std::to_string(r.id));
             c.Execute("update receiver set file_id = (select id from file where type = 2) where id = " +
                       std::to_string(r.id));
             return m.DeleteReceiversWithoutObservations(ids) && ids.size() == 1;
         },
         true, true},
        {"the project saved", [](DBManager& m, receiver_struct& r) { return m.WriteReceiver(r, false, false); },
         true, false},
    };
    double line = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ++line;
        receiver_struct r = MakeReceiver(line, 1, 1);
        {
            DBManager m(parms);
            r.status = ReceiverStatus::Solved;
            ASSERT_TRUE(m.WriteReceiverFull(r));
            ASSERT_TRUE(m.MarkSpsOutputWritten());
            r.fbs.clear();
            ASSERT_TRUE(m.ReadRunObservations(r));
        }
        ASSERT_FALSE(outdated());
        {
            DBManager m(parms);
            EXPECT_EQ(c.change(m, r), c.ok);
        }
        EXPECT_EQ(outdated(), c.outdated);
        {
            DBManager m(parms);
            ASSERT_TRUE(m.MarkSpsOutputWritten());
            ASSERT_TRUE(m.DeleteReceiverById(r.id));
            ASSERT_TRUE(m.MarkSpsOutputWritten());
        }
    }
    // Set again and read back by another connection, as after a restart.
    {
        DBManager m(parms);
        ASSERT_TRUE(m.MarkSpsOutputOutdated());
    }
    EXPECT_TRUE(outdated());
}

// A receiver over the year's end whose result took its day from its first dated observation,
// then the project's year given another length: the result's day is that observation's new
// day. Its own position (time 0, before a pick of the same day and time) is dated by the
// year's length; a pick keeps its day; a day whose observation has gone follows the year-end
// rule; a receiver never solved has none. Out of a leap year, its last day is the next year's
// first, as a fresh read in that year dates it: the receiver's rows are then all of one day.
struct ResultDayCase {
    const char* name;
    int first;
    int second;
    double time;  // of the observation the result's day came from
    int before;
    int after;
    bool positionUndated = false;  // its position rows stored with day 0
};

void PrintTo(const ResultDayCase& c, std::ostream* os) { *os << c.name; }

class ResultDayOverAYearChange : public DBManagerTest, public ::testing::WithParamInterface<ResultDayCase> {};

TEST_P(ResultDayOverAYearChange, IsTheDayItsObservationTakes)
{
    const ResultDayCase& c = GetParam();
    const int length = c.first % 4 == 0 ? 366 : 365;
    parms.Start_Year = c.first;
    {
        DBManager m(parms);
        receiver_struct r = MakeReceiver(1001, 2001, 1, 0);
        const int positionDay = c.positionUndated ? 0 : length;
        FB_struct east = MakeFB(obsFile.id, positionDay, 0.0, 450000.0);
        east.type = 'E';
        FB_struct north = MakeFB(obsFile.id, positionDay, 0.0, 6700000.0);
        north.type = 'N';
        r.fbs = {MakeFB(obsFile.id, length, 0.0, 118.5), east, north, MakeFB(obsFile.id, length, 84700.0, 121.5),
                 MakeFB(obsFile.id, length + 1, 3600.0, 125.5)};
        r.day = c.before;
        r.time = c.time;
        r.rmd_count = 0;
        ASSERT_TRUE(m.WriteReceiverFull(r));
        std::int32_t from = 0;
        std::vector<ReceiverDays> changed;
        ASSERT_TRUE(m.DateObservations(from, changed));
    }
    parms.Start_Year = c.second;
    DBManager m(parms);
    std::int32_t from = 0;
    std::vector<ReceiverDays> changed;
    ASSERT_TRUE(m.DateObservations(from, changed));
    EXPECT_EQ(from, length);
    std::vector<receiver_struct> receivers;
    ASSERT_TRUE(m.ReadReceivers(receivers, false, false));
    ASSERT_EQ(receivers.size(), 1u);
    EXPECT_EQ(receivers[0].day, c.after);
    EXPECT_EQ(receivers[0].time, c.time);
}

// A point split at the year's end, its later index holding only rows of the new year: the
// split's start is a moment of the point, dated again over the year's end from the rows of
// every index of the point, as the split was made.
TEST_F(DBManagerTest, ASplitsStartOverAYearChangeIsDatedFromItsPoint)
{
    for (const auto& [was, now] : {std::pair{2023, 2024}, std::pair{2024, 2023}}) {
        SCOPED_TRACE(was);
        const int before = was % 4 == 0 ? 366 : 365;
        const int after = now % 4 == 0 ? 366 : 365;
        parms.Start_Year = was;
        {
            DBManager m(parms);
            for (const char* table : {"fb", "receiver", "position_dating"})
                m.GetDatabase()->GetConnection()->Execute(std::string("delete from ") + table);
            receiver_struct first = MakeReceiver(1001, 2001, 1, 0);
            first.fbs = {MakeFB(obsFile.id, before, 80000.0, 118.5), MakeFB(obsFile.id, before + 1, 600.0, 120.5)};
            receiver_struct second = MakeReceiver(1001, 2001, 2, 0);
            second.fbs = {MakeFB(obsFile.id, 1, 3600.0, 121.5), MakeFB(obsFile.id, 1, 7200.0, 125.5)};
            second.split_day = before + 1;
            second.split_time = 3600.0;
            ASSERT_TRUE(m.WriteReceiverFull(first));
            ASSERT_TRUE(m.WriteReceiverFull(second));
            std::int32_t from = 0;
            std::vector<ReceiverDays> changed;
            ASSERT_TRUE(m.DateObservations(from, changed));
        }
        parms.Start_Year = now;
        DBManager m(parms);
        std::int32_t from = 0;
        std::vector<ReceiverDays> changed;
        ASSERT_TRUE(m.DateObservations(from, changed));
        std::vector<receiver_struct> receivers;
        ASSERT_TRUE(m.ReadReceivers(receivers, false, false));
        ASSERT_EQ(receivers.size(), 2u);
        for (const receiver_struct& r : receivers)
            EXPECT_EQ(r.split_day, r.sps_index == 2 ? after + 1 : -1) << r.sps_index;
    }
}

// A point split late on a leap year's last day, then the year made one of 365 days: its last
// day and the next year's first read as one day, so that a row of the new year now comes
// before the split. It goes to the index whose time holds it, as a fresh read places it, and
// both indexes are solved again; where no row crosses the split, the rows stay.
TEST_F(DBManagerTest, AYearChangeGivesARowThatCrossesASplitToTheIndexWhoseTimeHoldsIt)
{
    struct Case {
        bool newYearRow;  // the later index holds a row of the new year
        std::vector<double> first, second;
    } cases[] = {{true, {600.0, 80000.0, 84000.0}, {85000.0}}, {false, {80000.0, 84000.0}, {85000.0, 86000.0}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.newYearRow);
        parms.Start_Year = 2024;
        {
            DBManager m(parms);
            for (const char* table : {"fb", "receiver", "position_dating"})
                m.GetDatabase()->GetConnection()->Execute(std::string("delete from ") + table);
            receiver_struct first = MakeReceiver(1001, 2001, 1, 0);
            first.fbs = {MakeFB(obsFile.id, 366, 80000.0, 118.5), MakeFB(obsFile.id, 366, 84000.0, 119.5)};
            // Its result's day is dated again (its rows' order holds): solved again only for the row it takes.
            first.day = 366;
            first.time = 80000.0;
            receiver_struct second = MakeReceiver(1001, 2001, 2, 0);
            second.fbs = {MakeFB(obsFile.id, 366, 85000.0, 121.5),
                          c.newYearRow ? MakeFB(obsFile.id, 367, 600.0, 125.5) : MakeFB(obsFile.id, 366, 86000.0, 125.5)};
            second.split_day = 366;
            second.split_time = 85000.0;
            ApplyReceiverIndexToObservations(first);
            ApplyReceiverIndexToObservations(second);
            ASSERT_TRUE(m.WriteReceiverFull(first));
            ASSERT_TRUE(m.WriteReceiverFull(second));
            std::int32_t from = 0;
            std::vector<ReceiverDays> changed;
            ASSERT_TRUE(m.DateObservations(from, changed));
        }
        parms.Start_Year = 2023;
        DBManager m(parms);
        std::int32_t from = 0;
        std::vector<ReceiverDays> changed;
        ASSERT_TRUE(m.DateObservations(from, changed));
        std::vector<receiver_struct> receivers;
        ASSERT_TRUE(m.ReadReceivers(receivers, true, false));
        ASSERT_EQ(receivers.size(), 2u);
        for (const receiver_struct& r : receivers) {
            std::vector<double> times;
            for (const FB_struct& fb : r.fbs) {
                times.push_back(fb.time);
                EXPECT_EQ(fb.Tindex, r.sps_index) << fb.time;
            }
            std::sort(times.begin(), times.end());
            EXPECT_EQ(times, r.sps_index == 1 ? c.first : c.second) << r.sps_index;
            const auto days = std::find_if(changed.begin(), changed.end(),
                                           [&](const ReceiverDays& d) { return d.id == r.id && d.solveAgain; });
            EXPECT_EQ(days != changed.end(), c.newYearRow) << r.sps_index;
        }
    }
}

// A solved receiver over the year's end, then the project's year given another length: out
// of a leap year its last day reads as the next year's first, so that its rows' time order
// (and the result taken in it) changes: it is to be solved again. Into a leap year, or where
// the result's observation keeps a day, the order holds and so does its result.
TEST_F(DBManagerTest, AYearChangeThatReordersAReceiversRowsSolvesItAgain)
{
    struct Case {
        int was, now;
        int resultDay;      // of the observation its day came from, from the year's last (-1:
                            // a row of the day before it, which holds its day)
        double resultTime;
        bool newYearRow;    // a row after the year's end, else its last day's alone
        bool solveAgain;
    } cases[] = {{2024, 2023, 0, 80000.0, true, true},
                 {2023, 2024, 0, 80000.0, true, false},
                 {2024, 2023, 0, 80000.0, false, false},
                 // its result's day stays, its rows' order does not
                 {2024, 2023, -1, 50000.0, true, true},
                 // its own position, which then holds no day
                 {2024, 2023, 0, 0.0, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.was) + " " + std::to_string(c.resultTime));
        const int length = c.was % 4 == 0 ? 366 : 365;
        parms.Start_Year = c.was;
        {
            DBManager m(parms);
            for (const char* table : {"fb", "receiver", "receiver_compute", "position_dating"})
                m.GetDatabase()->GetConnection()->Execute(std::string("delete from ") + table);
            receiver_struct r = MakeReceiver(1001, 2001, 1, 0);
            FB_struct east = MakeFB(obsFile.id, length, 0.0, 450000.0);
            east.type = 'E';
            FB_struct north = MakeFB(obsFile.id, length, 0.0, 6700000.0);
            north.type = 'N';
            r.fbs = {east, north, MakeFB(obsFile.id, length, 80000.0, 118.5),
                     MakeFB(obsFile.id, c.newYearRow ? length + 1 : length, 600.0, 121.5)};
            if (c.resultDay < 0)
                r.fbs.push_back(MakeFB(obsFile.id, length - 1, 50000.0, 117.5));
            r.status = ReceiverStatus::Solved;
            r.solved = true;
            r.day = length + c.resultDay;
            r.time = c.resultTime;
            ASSERT_TRUE(m.WriteReceiverFull(r));
            std::int32_t from = 0;
            std::vector<ReceiverDays> changed;
            ASSERT_TRUE(m.DateObservations(from, changed));
        }
        parms.Start_Year = c.now;
        DBManager m(parms);
        std::int32_t from = 0;
        std::vector<ReceiverDays> changed;
        ASSERT_TRUE(m.DateObservations(from, changed));
        EXPECT_EQ(std::count_if(changed.begin(), changed.end(), [](const ReceiverDays& d) { return d.solveAgain; }),
                  c.solveAgain ? 1 : 0);
        std::vector<receiver_struct> receivers;
        ASSERT_TRUE(m.ReadReceivers(receivers, false, false));
        ASSERT_EQ(receivers.size(), 1u);
        EXPECT_EQ(receivers[0].solved, !c.solveAgain);
    }
}

// A point shot again over the year's end, its row of the new year stored past the year's end
// and naming the other shot: a read finds the shot of its day of the year and time.
TEST_F(DBManagerTest, AReadFindsTheShotOfARowsDayOfTheYear)
{
    parms.Start_Year = 2023;
    DBManager m(parms);
    std::vector<source_struct> shots(2);
    shots[0].linenum = 1001;
    shots[0].num = 10;
    shots[0].sps_index = 1;
    shots[0].day = 300;
    shots[0].time = 3600.0;
    shots[1] = shots[0];
    shots[1].day = 1;
    receiver_struct r = MakeReceiver(1001, 2001, 1, 0);
    FB_struct fb = MakeFB(obsFile.id, 366, 3600.0, 118.5);
    SetSourceLineText(fb, 1001);
    SetSourcePointText(fb, 10);
    SetSourceIndexText(fb, 1);
    fb.s_idx = 0;
    r.fbs = {MakeFB(obsFile.id, 365, 80000.0, 120.5), fb};
    ASSERT_TRUE(m.WriteReceiverFull(r));
    m.SetSourceList(&shots);
    r.fbs.clear();
    ASSERT_TRUE(m.ReadReceiver(r, true, false));
    const auto row = std::find_if(r.fbs.begin(), r.fbs.end(), [](const FB_struct& f) { return f.time == 3600.0; });
    ASSERT_NE(row, r.fbs.end());
    EXPECT_EQ(row->s_idx, 1);
}

INSTANTIATE_TEST_SUITE_P(Years, ResultDayOverAYearChange,
                         ::testing::Values(ResultDayCase{"PositionIntoALeapYear", 2023, 2024, 0.0, 365, 366},
                                           ResultDayCase{"PositionOutOfALeapYear", 2024, 2023, 0.0, 366, 0},
                                           ResultDayCase{"PickIntoALeapYear", 2023, 2024, 84700.0, 365, 365},
                                           ResultDayCase{"PickAfterTheEndIntoALeapYear", 2023, 2024, 3600.0, 366,
                                                         367},
                                           ResultDayCase{"PickAfterTheEndOutOfALeapYear", 2024, 2023, 3600.0, 367,
                                                         1},
                                           ResultDayCase{"ItsObservationGone", 2023, 2024, 7200.0, 366, 367},
                                           ResultDayCase{"NeverSolved", 2023, 2024, 0.0, 0, 0, true}),
                         [](const ::testing::TestParamInfo<ResultDayCase>& info) { return info.param.name; });
