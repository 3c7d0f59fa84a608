// A re-read keeps the rows of a receiver unread where the file gives them as it did (their
// digests kept beside them): the result is the one a comparison of every row gives, and
// the one a fresh run gives, whatever changed in the file and whatever was done to the
// stored rows since.
#include "Surveygen.h"
#include "runner/Runproject.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "compute/Indexmanager.h"
#include "database/Dbmanager.h"
#include "model/Recordsearch.h"
#include "framework/db/Sqlitedb.h"
#include "support/Testutils.h"
#include "Runstate.h"
#include "Surveyfiles.h"

namespace {

using namespace SurveyGen;
namespace fs = std::filesystem;
using SurveyFiles::ColumnText;
using SurveyFiles::EditLines;
using SurveyFiles::GiveIndex;
using SurveyFiles::JoinedFields;
using SurveyFiles::OfPoint;
using SurveyFiles::QueryRows;
using SurveyFiles::RecordFields;
using SurveyFiles::RunState;

// The first pick of the point moved by 0.5 ms.
void PickChanged(const fs::path& file, const char* point)
{
    bool done = false;
    EditLines(file, [&](std::string& line) {
        std::vector<std::string> f = RecordFields(line);
        if (!done && OfPoint(line, point) && f[7] == "T") {
            f[8] = std::to_string(std::stod(f[8]) + 0.5);
            line = JoinedFields(f);
            done = true;
        }
        return true;
    });
}

// The file's first records: three picks of another shot before them, or the first three gone.
void RecordsInsertedAtTheStart(const fs::path& file)
{
    std::vector<std::string> first;
    EditLines(file, [&](std::string& line) {
        if (first.size() < 3 && RecordFields(line).size() > 8)
            first.push_back(line);
        return true;
    });
    std::string added;
    for (const std::string& line : first) {
        std::vector<std::string> f = RecordFields(line);
        f[3] = std::to_string(std::stoi(f[3]) + 7000);
        added += JoinedFields(f) + "\n";
    }
    const std::string text = TestSupport::ReadFile(file);
    const auto time = fs::last_write_time(file);
    TestSupport::WriteFile(file, added + text);
    fs::last_write_time(file, time + std::chrono::seconds(10));
}

void RecordsRemovedAtTheStart(const fs::path& file)
{
    int removed = 0;
    EditLines(file, [&](std::string& line) { return RecordFields(line).size() <= 8 || ++removed > 3; });
}

// A record of the point given again: right after itself, or at the file's end (another batch).
void RecordRepeated(const fs::path& file, const char* point, bool atTheEnd)
{
    std::string copy;
    std::string text;
    for (std::istringstream in(TestSupport::ReadFile(file)); std::getline(in, copy);)
        if (OfPoint(copy, point))
            break;
    EditLines(file, [&](std::string& line) {
        if (!atTheEnd && line == copy)
            line += "\n" + copy;
        return true;
    });
    if (atTheEnd) {
        const auto time = fs::last_write_time(file);
        TestSupport::WriteFile(file, TestSupport::ReadFile(file) + copy + "\n");
        fs::last_write_time(file, time + std::chrono::seconds(10));
    }
}

// Every fifth pick of the point changed, and each other record of it moved to the file's
// end: its records come in two runs far apart, each with changed and unchanged picks.
void EveryFifthPickChangedAndAPointInTwoRuns(const fs::path& file, const char* point)
{
    int seen = 0;
    int ofPoint = 0;
    std::string moved;
    EditLines(file, [&](std::string& line) {
        std::vector<std::string> f = RecordFields(line);
        if (!OfPoint(line, point))
            return true;
        if (f[7] == "T" && seen++ % 5 == 0) {
            f[8] = std::to_string(std::stod(f[8]) + 0.5);
            line = JoinedFields(f);
        }
        if (ofPoint++ % 2 == 1) {
            moved += line + "\n";
            return false;
        }
        return true;
    });
    const auto time = fs::last_write_time(file);
    TestSupport::WriteFile(file, TestSupport::ReadFile(file) + moved);
    fs::last_write_time(file, time + std::chrono::seconds(10));
}

// A record of the point made a copy of the one before it: the point gives a row twice.
void RecordMadeACopyOfTheOneBefore(const fs::path& file, const char* point)
{
    std::string before;
    int seen = 0;
    EditLines(file, [&](std::string& line) {
        if (OfPoint(line, point) && ++seen == 5)
            line = before;
        before = line;
        return true;
    });
}

sqlite3* Open(const fs::path& database)
{
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open(database.c_str(), &db), SQLITE_OK);
    return db;
}

void Execute(const fs::path& database, const std::string& sql)
{
    sqlite3* db = Open(database);
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db) << "\n" << sql;
    sqlite3_close(db);
}

long long Scalar(const fs::path& database, const std::string& sql)
{
    sqlite3* db = Open(database);
    long long value = -1;
    QueryRows(db, sql, [&](sqlite3_stmt* s) { value = sqlite3_column_int64(s, 0); });
    sqlite3_close(db);
    return value;
}

// Every stored observation with its id, receiver's key and the columns a read or a person
// gives it, in the order of the ids; the adjustment's results aside (a receiver whose rows
// changed is solved again), its rejects not.
std::vector<std::string> Observations(const fs::path& database)
{
    std::vector<std::string> rows;
    sqlite3* db = Open(database);
    QueryRows(db,
              "select fb.id, r.linenum, r.num, r.sps_index, fb.file_id, fb.file_index, fb.s_line_name, fb.s_id_name, "
              "fb.day, fb.time, fb.type, fb.observed, fb.status = 2 from fb join receiver r on r.id = fb.receiver_id "
              "where fb.type <> 'E' and fb.type <> 'N' order by fb.id",
              [&](sqlite3_stmt* s) {
                  std::string row;
                  for (int c = 0; c < sqlite3_column_count(s); ++c)
                      row += ColumnText(s, c) + "|";
                  rows.push_back(row);
              });
    sqlite3_close(db);
    return rows;
}

// What is done to the stored rows after the first run, before the file changes.
using StoredEdit = std::function<void(const tessor_parms_struct& parms)>;

// A row of receiver 1001/2003 gone, as a write the re-read does not know of would leave it.
void RowOfAKeptReceiverDeleted(const tessor_parms_struct& parms)
{
    Execute(DBManager::DatabasePath(parms),
            "delete from fb where id = (select fb.id from fb join receiver r on r.id = fb.receiver_id "
            "where r.num = 2003 and r.linenum = 1001 and fb.type = 'T' order by fb.id limit 1 offset 5)");
}

// Receiver 1001/2003 written again with its observations: its rows take new ids.
void KeptReceiverWrittenAgain(const tessor_parms_struct& parms)
{
    DBManager manager(parms);
    ASSERT_FALSE(manager.HasErrors()) << manager.Errors.front();
    std::vector<receiver_struct> receivers;
    ASSERT_TRUE(manager.ReadReceivers(receivers, true, false));
    for (receiver_struct& r : receivers)
        if (r.linenum == 1001 && r.num == 2003) {
            ASSERT_TRUE(manager.WriteReceiver(r, true, false));
            return;
        }
    FAIL() << "no receiver 1001/2003";
}

// The person's split of 1001/2003 before its 11th observation (its position observations
// come first, so before its 13th row).
void PersonsSplit(const tessor_parms_struct& parms) { SurveyFiles::PersonsSplit(parms, 1001, 2003, 11); }

// The first pick of the point's index 2 moved by 0.5 ms.
void PickOfIndex2Changed(const fs::path& file, const char* point)
{
    bool done = false;
    EditLines(file, [&](std::string& line) {
        std::vector<std::string> f = RecordFields(line);
        if (!done && OfPoint(line, point) && f[6] == "2" && f[7] == "T") {
            f[8] = std::to_string(std::stod(f[8]) + 0.5);
            line = JoinedFields(f);
            done = true;
        }
        return true;
    });
}

// The small survey every case here reads: two lines of four receivers, 24 picks each.
survey_spec_struct BlocksSpec()
{
    survey_spec_struct spec;
    spec.name = "Blocks";
    spec.receiverLines = 2;
    spec.receiversPerLine = 4;
    spec.observationsPerReceiver = 24;
    return spec;
}

struct BlockCase {
    const char* name;
    std::function<void(const fs::path& dataFile)> change;
    StoredEdit edit = {};
    std::function<void(const fs::path& dataFile)> prepare = {};  // before the first run
    bool persons = false;  // the edit is the person's: the fresh run gets it too, and is run again
};

void PrintTo(const BlockCase& c, std::ostream* os) { *os << c.name; }

class RereadBlocks : public ::testing::TestWithParam<std::tuple<BlockCase, std::size_t>> {
protected:
    run_report_struct Run(const fs::path& work, bool resume)
    {
        run_options_struct options;
        options.workFolder = work;
        options.resume = resume;
        options.observationBatch = std::get<1>(GetParam());
        return RunProject(written.projectFile, options);
    }

    fs::path Database(const fs::path& work) const { return work / "Database" / (spec.name + ".db"); }

    survey_spec_struct spec = BlocksSpec();
    TestSupport::TempDir dir;
    written_survey_struct written;
};

// The same resume, on a database with the digests and on one without them (made before they
// were kept), gives the same rows with the same ids and rejects, and what a fresh run gives.
TEST_P(RereadBlocks, AResumeKeepsWhatAComparisonOfEveryRowKeeps)
{
    const BlockCase& c = std::get<0>(GetParam());
    const bool singleRuns = std::get<1>(GetParam()) > 24;
    written = WriteSurveyProject(Survey(spec), dir.Path() / "project");
    if (c.prepare)
        c.prepare(written.dataFiles.at(0));
    const fs::path work = dir.Path() / "work";
    const run_report_struct first = Run(work, false);
    ASSERT_TRUE(first.ok) << first.error;
    // The first run stored digests: with a batch larger than a receiver's rows, of every receiver.
    if (singleRuns)
        EXPECT_EQ(Scalar(Database(work), "select count(*) from fb_block"), c.prepare ? 9 : 8);
    if (c.edit)
        c.edit(first.parms);
    const fs::path plain = dir.Path() / "plain";
    fs::copy(work, plain, fs::copy_options::recursive);
    // The person's rejects, on rows of every receiver.
    Execute(Database(work), "update fb set status = 2 where type = 'T' and id % 7 = 3");
    const fs::path without = dir.Path() / "without";
    fs::copy(work, without, fs::copy_options::recursive);
    Execute(Database(without), "drop table fb_block");
    const std::vector<std::string> before = Observations(Database(work));

    c.change(written.dataFiles.at(0));
    const run_report_struct resumed = Run(work, true);
    const run_report_struct compared = Run(without, true);
    EXPECT_EQ(resumed.ok, compared.ok) << resumed.error << "\n" << compared.error;
    const std::vector<std::string> after = Observations(Database(work));
    EXPECT_EQ(after, Observations(Database(without)));
    // The database without them gained them.
    if (singleRuns)
        EXPECT_GT(Scalar(Database(without), "select count(*) from fb_block"), 0);
    // Most rows stay as stored: the file changed a few.
    std::size_t kept = 0;
    for (const std::string& row : after)
        kept += std::find(before.begin(), before.end(), row) != before.end() ? 1 : 0;
    EXPECT_GT(kept, before.size() * 3 / 4);

    // Without the person's rejects, what a fresh run gives.
    const run_report_struct plainResumed = Run(plain, true);
    const fs::path freshWork = dir.Path() / "fresh";
    run_report_struct fresh = Run(freshWork, false);
    if (c.persons) {
        c.edit(fresh.parms);
        fresh = Run(freshWork, true);
    }
    const RunState expected = SurveyFiles::StateOf(fresh, freshWork, {.rowsPerFile = true});
    const RunState got = SurveyFiles::StateOf(plainResumed, plain, {.rowsPerFile = true});
    EXPECT_FALSE(expected.receivers.empty());
    EXPECT_EQ(got, expected) << "resumed:\n" << SurveyFiles::Describe(got) << "fresh:\n" << SurveyFiles::Describe(expected);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, RereadBlocks,
    ::testing::Combine(
        ::testing::Values(
            BlockCase{"OnePickChanged", [](const fs::path& f) { PickChanged(f, "2002"); }},
            BlockCase{"RecordsInsertedAtTheStart", RecordsInsertedAtTheStart},
            BlockCase{"RecordsRemovedAtTheStart", RecordsRemovedAtTheStart},
            BlockCase{"ARecordRepeatedAfterItself", [](const fs::path& f) { RecordRepeated(f, "2002", false); }},
            BlockCase{"ARecordRepeatedAtTheEnd", [](const fs::path& f) { RecordRepeated(f, "2001", true); }},
            BlockCase{"EveryFifthPickChangedAndAPointInTwoRuns",
                      [](const fs::path& f) { EveryFifthPickChangedAndAPointInTwoRuns(f, "2002"); }},
            BlockCase{"ARecordMadeACopyOfTheOneBefore",
                      [](const fs::path& f) { RecordMadeACopyOfTheOneBefore(f, "2004"); }},
            BlockCase{"ARowOfAnUnchangedReceiverDeletedMeanwhile", [](const fs::path& f) { PickChanged(f, "2002"); },
                      RowOfAKeptReceiverDeleted},
            BlockCase{"AnUnchangedReceiverWrittenAgainMeanwhile", [](const fs::path& f) { PickChanged(f, "2002"); },
                      KeptReceiverWrittenAgain},
            BlockCase{"APickOfAReceiverThePersonSplitChanged", [](const fs::path& f) { PickChanged(f, "2003"); },
                      PersonsSplit, {}, true},
            BlockCase{"APickChangedBesideAReceiverThePersonSplit", [](const fs::path& f) { PickChanged(f, "2002"); },
                      PersonsSplit, {}, true},
            BlockCase{"APickOfOneIndexOfAPointChangedTheOtherKept",
                      [](const fs::path& f) { PickOfIndex2Changed(f, "2002"); }, {},
                      [](const fs::path& f) { GiveIndex(f, "2002", 2, 10); }},
            BlockCase{"APickOfOneIndexOfASplitPointChanged",
                      [](const fs::path& f) { PickOfIndex2Changed(f, "2003"); }, PersonsSplit,
                      [](const fs::path& f) { GiveIndex(f, "2003", 2, 6); }, true}),
        ::testing::Values(std::size_t{16}, std::size_t{4096})),
    [](const ::testing::TestParamInfo<std::tuple<BlockCase, std::size_t>>& info) {
        return std::string(std::get<0>(info.param).name) + "_Batch" + std::to_string(std::get<1>(info.param));
    });

// The survey run once, in batches that hold each point whole; resumed from then on.
class RereadBlocksRunOnce : public ::testing::Test {
protected:
    void SetUp() override
    {
        written = WriteSurveyProject(Survey(BlocksSpec()), dir.Path() / "project");
        options.workFolder = dir.Path() / "work";
        options.observationBatch = 4096;
        ASSERT_TRUE(RunProject(written.projectFile, options).ok);
        database = options.workFolder / "Database" / "Blocks.db";
        options.resume = true;
    }

    TestSupport::TempDir dir;
    written_survey_struct written;
    run_options_struct options;
    fs::path database;
};

// The same, one row in five rejected by the person.
class RereadBlocksOnePick : public RereadBlocksRunOnce {
protected:
    void SetUp() override
    {
        RereadBlocksRunOnce::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_EQ(Scalar(database, "select count(*) from fb_block"), 8);
        Execute(database, "update fb set status = 2 where type = 'T' and id % 5 = 1");
    }
};

using RereadBlocksGained = RereadBlocksRunOnce;

// Each unchanged row keeps its id, receiver and reject; the changed pick's row alone is new.
TEST_F(RereadBlocksOnePick, EveryOtherRowStaysAsStored)
{
    const std::vector<std::string> before = Observations(database);

    PickChanged(written.dataFiles.at(0), "2003");
    ASSERT_TRUE(RunProject(written.projectFile, options).ok);
    const std::vector<std::string> after = Observations(database);
    ASSERT_EQ(after.size(), before.size());
    std::vector<std::string> gone;
    for (const std::string& row : before)
        if (std::find(after.begin(), after.end(), row) == after.end())
            gone.push_back(row);
    ASSERT_EQ(gone.size(), 1u);
    // The new row took the place (the id) of the row it replaced, of the same receiver, with
    // the pick moved.
    const std::string id = gone.front().substr(0, gone.front().find('|') + 1);
    const auto changed =
        std::find_if(after.begin(), after.end(), [&](const std::string& row) { return row.starts_with(id); });
    ASSERT_NE(changed, after.end());
    EXPECT_EQ(std::find(before.begin(), before.end(), *changed), before.end());
    EXPECT_NE(gone.front().find("|1001.0|2003.0|"), std::string::npos) << gone.front();
    EXPECT_NE(changed->find("|1001.0|2003.0|"), std::string::npos) << *changed;
    // The unchanged receivers' digests stay; the changed one's goes.
    EXPECT_EQ(Scalar(database, "select count(*) from fb_block"), 7);
}

// Every pick of a point changed, as a line picked again: the point's rows are written over in
// their places, and the file's row digests no longer hold them; the person's rejects of its
// picks are dropped from them, and the run says how many. Put back, the file gives each row
// as it was, in its place, with the person's rejects (none of them was taken for the rows it
// replaced).
TEST_F(RereadBlocksOnePick, APointPickedAgainThenPutBackIsAsBefore)
{
    const std::vector<std::string> before = Observations(database);
    const fs::path data = written.dataFiles.at(0);
    const std::string original = TestSupport::ReadFile(data);
    const auto rejectedPicks = [&] {
        return Scalar(database, "select count(*) from fb join receiver r on r.id = fb.receiver_id where r.linenum = "
                                "1001 and r.num = 2003 and fb.type = 'T' and fb.status = 2");
    };
    const long long rejected = rejectedPicks();
    ASSERT_GT(rejected, 1);

    EditLines(data, [&](std::string& line) {
        std::vector<std::string> f = RecordFields(line);
        if (OfPoint(line, "2003") && f.size() > 8 && f[7] == "T") {
            f[8] = std::to_string(std::stod(f[8]) + 0.5);
            line = JoinedFields(f);
        }
        return true;
    });
    const run_report_struct repicked = RunProject(written.projectFile, options);
    ASSERT_TRUE(repicked.ok) << repicked.error;
    EXPECT_NE(std::find(repicked.messages.begin(), repicked.messages.end(),
                        std::to_string(rejected) + " rejects of records whose values changed were dropped"),
              repicked.messages.end());
    EXPECT_EQ(rejectedPicks(), 0);
    const std::vector<std::string> picked = Observations(database);
    ASSERT_EQ(picked.size(), before.size());
    std::size_t changed = 0;
    for (std::size_t k = 0; k < before.size(); ++k) {
        // Each row in its place: the same id, receiver and shot.
        const auto shot = [](const std::string& row) { return row.substr(0, row.find("|T|")); };
        EXPECT_EQ(shot(picked[k]), shot(before[k]));
        if (picked[k] != before[k]) {
            ++changed;
            EXPECT_NE(picked[k].find("|1001.0|2003.0|"), std::string::npos) << picked[k];
        }
    }
    EXPECT_GT(changed, 1u);
    EXPECT_EQ(Scalar(database, "select count(*) from fb_block"), 7);

    TestSupport::WriteFile(data, original);
    fs::last_write_time(data, fs::last_write_time(data) + std::chrono::seconds(10));
    ASSERT_TRUE(RunProject(written.projectFile, options).ok);
    EXPECT_EQ(Observations(database), before);
}

// A resume in a child process killed at the given step of its import; false when it got past
// the import without being killed.
bool KilledResume(const fs::path& project, run_options_struct options, int killAt)
{
    const pid_t child = ::fork();
    if (child == 0) {
        int events = 0;
        options.importEvent = [&] {
            if (++events == killAt)
                ::kill(::getpid(), SIGKILL);
        };
        RunProject(project, options);
        ::_exit(3);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child)
        return false;
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

// Two points picked again, each written over in a commit of its own, in a resume killed at
// each step of its import in turn; the file then put back: the rows are as before, in their
// places with the person's rejects. A kill after a commit that wrote rows over and before
// the read's blocks are gained leaves no block of the rows as they were over the rows
// written over, which the file giving them again would keep.
TEST_F(RereadBlocksOnePick, APickedLineKilledPartWayThenPutBackIsAsBefore)
{
    const std::vector<std::string> before = Observations(database);
    const fs::path data = written.dataFiles.at(0);
    const std::string original = TestSupport::ReadFile(data);
    EditLines(data, [&](std::string& line) {
        std::vector<std::string> f = RecordFields(line);
        if ((OfPoint(line, "2002") || OfPoint(line, "2003")) && f.size() > 8 && f[7] == "T") {
            f[8] = std::to_string(std::stod(f[8]) + 0.5);
            line = JoinedFields(f);
        }
        return true;
    });
    const std::string picked = TestSupport::ReadFile(data);
    const fs::path pristine = dir.Path() / "pristine";
    fs::copy(options.workFolder, pristine, fs::copy_options::recursive);
    options.observationBatch = 16;
    fs::file_time_type time = fs::last_write_time(data);
    const auto write = [&](const std::string& text) {
        TestSupport::WriteFile(data, text);
        fs::last_write_time(data, time += std::chrono::seconds(10));
    };
    int kills = 0;
    for (int step = 1; step < 500; ++step) {
        fs::remove_all(options.workFolder);
        fs::copy(pristine, options.workFolder, fs::copy_options::recursive);
        write(picked);
        if (!KilledResume(written.projectFile, options, step))
            break;
        ++kills;
        write(original);
        // Read as the blocks were written, each point's records in one batch: a block left of
        // the rows as they were would be met and kept.
        run_options_struct whole = options;
        whole.observationBatch = 4096;
        ASSERT_TRUE(RunProject(written.projectFile, whole).ok) << "killed at step " << step;
        EXPECT_EQ(Observations(database), before) << "killed at step " << step;
    }
    EXPECT_GT(kills, 2);
}

// The observation rows of each receiver ("line point index").
std::map<std::string, long long> RowsPerReceiver(const fs::path& database)
{
    std::map<std::string, long long> rows;
    sqlite3* db = Open(database);
    QueryRows(db,
              "select r.linenum, r.num, r.sps_index, count(*) from fb join receiver r on r.id = fb.receiver_id "
              "where fb.type <> 'E' and fb.type <> 'N' group by r.id",
              [&](sqlite3_stmt* s) {
                  rows[ColumnText(s, 0) + " " + ColumnText(s, 1) + " " + ColumnText(s, 2)] = sqlite3_column_int64(s, 3);
              });
    sqlite3_close(db);
    return rows;
}

// The rows of a block's id range that are not its key's (another point, or another index of
// the file's): none where every block holds its own rows alone.
long long RowsOfOtherKeysInBlocks(const fs::path& database)
{
    return Scalar(database,
                  "select count(*) from fb_block b join fb f on f.file_id = b.file_id and f.id between b.first_id "
                  "and b.last_id join receiver r on r.id = f.receiver_id where r.linenum <> b.linenum or "
                  "r.num <> b.num or (f.type <> 'E' and f.type <> 'N' and f.file_index <> b.sps_index)");
}

// The nth pick row (from 0) of receiver 1001/point/index, by id.
long long PickRowId(const fs::path& database, const char* point, int index, int nth)
{
    return Scalar(database, std::string("select fb.id from fb join receiver r on r.id = fb.receiver_id where "
                                         "r.linenum = 1001 and r.num = ") +
                                point + " and r.sps_index = " + std::to_string(index) +
                                " and fb.type = 'T' order by fb.id limit 1 offset " + std::to_string(nth));
}

// Two rows of two receivers holding each other's ids, as a repair made by hand can leave them.
void SwapIds(const tessor_parms_struct& parms, long long a, long long b)
{
    ASSERT_GT(a, 0);
    ASSERT_GT(b, 0);
    Execute(DBManager::DatabasePath(parms), "update fb set id = -1 where id = " + std::to_string(a) +
                                                "; update fb set id = " + std::to_string(a) + " where id = " +
                                                std::to_string(b) + "; update fb set id = " + std::to_string(b) +
                                                " where id = -1");
}

// Of receivers 1001/2001 and 1001/2002.
void RowsOfTwoReceiversSwapIds(const tessor_parms_struct& parms)
{
    const fs::path database = DBManager::DatabasePath(parms);
    SwapIds(parms, PickRowId(database, "2001", 1, 4), PickRowId(database, "2002", 1, 6));
}

// Of the two indexes the file gives point 1001/2002.
void RowsOfTwoIndexesOfAPointSwapIds(const tessor_parms_struct& parms)
{
    const fs::path database = DBManager::DatabasePath(parms);
    SwapIds(parms, PickRowId(database, "2002", 1, 4), PickRowId(database, "2002", 2, 3));
}

INSTANTIATE_TEST_SUITE_P(
    HandRepairs, RereadBlocks,
    ::testing::Combine(::testing::Values(BlockCase{"RowsOfTwoReceiversHoldingEachOthersIds",
                                                   [](const fs::path& f) { PickChanged(f, "2002"); },
                                                   RowsOfTwoReceiversSwapIds},
                                         BlockCase{"RowsOfTwoIndexesOfAPointHoldingEachOthersIds",
                                                   [](const fs::path& f) { PickOfIndex2Changed(f, "2002"); },
                                                   RowsOfTwoIndexesOfAPointSwapIds,
                                                   [](const fs::path& f) { GiveIndex(f, "2002", 2, 10); }}),
                       ::testing::Values(std::size_t{16}, std::size_t{4096})),
    [](const ::testing::TestParamInfo<std::tuple<BlockCase, std::size_t>>& info) {
        return std::string(std::get<0>(info.param).name) + "_Batch" + std::to_string(std::get<1>(info.param));
    });

// Every pick of the point changed (a line picked again).
void EveryPickChanged(const fs::path& file, const char* point)
{
    EditLines(file, [&](std::string& line) {
        std::vector<std::string> f = RecordFields(line);
        if (OfPoint(line, point) && f[7] == "T") {
            f[8] = std::to_string(std::stod(f[8]) + 0.5);
            line = JoinedFields(f);
        }
        return true;
    });
}

// The file's last pick of the point moved by 0.5 ms.
void LastPickChanged(const fs::path& file, const char* point)
{
    int picks = 0;
    EditLines(file, [&](std::string& line) {
        picks += OfPoint(line, point) && RecordFields(line)[7] == "T";
        return true;
    });
    int seen = 0;
    EditLines(file, [&](std::string& line) {
        std::vector<std::string> f = RecordFields(line);
        if (OfPoint(line, point) && f[7] == "T" && ++seen == picks) {
            f[8] = std::to_string(std::stod(f[8]) + 0.5);
            line = JoinedFields(f);
        }
        return true;
    });
}

// Blocks a re-read gains from the rows it compared: a receiver whose rows were all new comes
// in one run of ids and gains one, which a later re-read keeps; a receiver whose last pick
// went to the end of the ids holds other receivers' rows between its own and gains none.
// Three re-reads end where a fresh run of the last files ends.
TEST_F(RereadBlocksGained, ABlockGainedByAReReadServesTheNext)
{
    const fs::path data = written.dataFiles.at(0);
    const std::string gained = "select min(first_id) from fb_block where linenum = 1001 and num = 2002";

    EveryPickChanged(data, "2002");
    LastPickChanged(data, "2003");
    ASSERT_TRUE(RunProject(written.projectFile, options).ok);
    EXPECT_EQ(RowsOfOtherKeysInBlocks(database), 0);
    EXPECT_EQ(Scalar(database, gained), 0) << "its rows were compared, none given again";

    PickChanged(data, "2004");
    ASSERT_TRUE(RunProject(written.projectFile, options).ok);
    EXPECT_EQ(RowsOfOtherKeysInBlocks(database), 0);
    const long long block = Scalar(database, gained);
    EXPECT_GT(block, 0) << "the rows all new at the last re-read, given again in one run";

    PickChanged(data, "2001");
    const std::vector<std::string> before = Observations(database);
    ASSERT_TRUE(RunProject(written.projectFile, options).ok);
    EXPECT_EQ(RowsOfOtherKeysInBlocks(database), 0);
    EXPECT_EQ(Scalar(database, gained), block) << "kept by the last re-read";
    std::size_t same = 0;
    const std::vector<std::string> after = Observations(database);
    for (const std::string& row : after)
        same += std::find(before.begin(), before.end(), row) != before.end() && row.find("|1001.0|2002.0|") != std::string::npos;
    EXPECT_EQ(same, 24u) << "the receiver's rows stay as stored";

    run_options_struct freshOptions = options;
    freshOptions.workFolder = dir.Path() / "fresh";
    freshOptions.resume = false;
    const run_report_struct fresh = RunProject(written.projectFile, freshOptions);
    const fs::path freshDatabase = freshOptions.workFolder / "Database" / "Blocks.db";
    EXPECT_EQ(RowsPerReceiver(database), RowsPerReceiver(freshDatabase));
    options.resume = true;
    const run_report_struct resumed = RunProject(written.projectFile, options);
    EXPECT_EQ(SurveyFiles::StateOf(resumed, options.workFolder, {.rowsPerFile = true}),
              SurveyFiles::StateOf(fresh, freshOptions.workFolder, {.rowsPerFile = true}));
}

// The point's last record given twice: the point's records stay one run.
void LastRecordRepeated(const fs::path& file, const char* point)
{
    int records = 0;
    EditLines(file, [&](std::string& line) {
        records += OfPoint(line, point) && RecordFields(line).size() > 8;
        return true;
    });
    int seen = 0;
    EditLines(file, [&](std::string& line) {
        if (OfPoint(line, point) && RecordFields(line).size() > 8 && ++seen == records)
            line += "\n" + line;
        return true;
    });
}

// A receiver whose last row was added by an earlier re-read holds other receivers' rows
// between its own: the re-read that compares its rows, each with its twin in the order of
// their ids, gains no block over them.
TEST_F(RereadBlocksGained, NoneOverRowsOfOtherReceivers)
{
    const fs::path data = written.dataFiles.at(0);
    const std::string ofThePoint = "select count(*) from fb_block where linenum = 1001 and num = 2002";

    LastRecordRepeated(data, "2002");
    ASSERT_TRUE(RunProject(written.projectFile, options).ok);
    EXPECT_EQ(Scalar(database, ofThePoint), 0) << "its new row took no twin";
    ASSERT_GT(Scalar(database, "select max(id) from fb"),
              Scalar(database, "select max(fb.id) from fb join receiver r on r.id = fb.receiver_id where r.num <> 2002 "
                               "and fb.type = 'T'"))
        << "the new row last";

    PickChanged(data, "2004");
    ASSERT_TRUE(RunProject(written.projectFile, options).ok);
    EXPECT_EQ(RowsOfOtherKeysInBlocks(database), 0);
    EXPECT_EQ(Scalar(database, ofThePoint), 0);
    EXPECT_GT(Scalar(database, "select count(*) from fb_block"), 0);
}

}  // namespace
