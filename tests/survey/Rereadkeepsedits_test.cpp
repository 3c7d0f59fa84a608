// What the person did is part of the project: after a run, a point split into two indexes
// and rejected picks, a re-read keeps them. Rows a re-read gives unchanged stay as stored
// with their results; only the receivers whose rows changed are solved again; and no
// receiver ever holds its old and new rows at once, also when the disk fills part way.
#include "Surveygen.h"
#include "runner/Runproject.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <sstream>
#include <string>
#include <vector>

#include "compute/Indexmanager.h"
#include "database/Dbmanager.h"
#include "framework/db/Sqlitedb.h"
#include "model/Recordsearch.h"
#include "model/Tessorprojectmanager.h"
#include "support/Filesizelimit.h"
#include "support/Testutils.h"
#include "Surveyfiles.h"

namespace {

using namespace SurveyGen;
namespace fs = std::filesystem;
using TestSupport::ReadFile;
using TestSupport::WriteFile;
using SurveyFiles::ColumnText;
using SurveyFiles::QueryRows;
using SurveyFiles::RecordFields;

std::string AllColumns(sqlite3_stmt* s, int from = 0)
{
    std::string row;
    for (int c = from; c < sqlite3_column_count(s); ++c)
        row += ColumnText(s, c) + "|";
    return row;
}

// "line point index", as the receiver table spells its key.
std::string KeyOf(double line, double point, int index)
{
    std::ostringstream out;
    out << line << " " << point << " " << index;
    return out.str();
}

struct StoredReceiver {
    std::string row;  // every column of the receiver and its computed record
    int status = -1;
    int solve = -1;
    std::map<std::int64_t, std::string> observations;  // id -> every column
    std::vector<std::string> names;                      // of each observation: day time type value
    std::set<std::string> rejected;                      // names of those rejected
    int positions = 0;                                   // position observations
    std::pair<int, double> first;                        // earliest and latest day and time
    std::pair<int, double> last;
};

// Everything stored of the receivers, by key.
std::map<std::string, StoredReceiver> Stored(const fs::path& database)
{
    std::map<std::string, StoredReceiver> receivers;
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    std::map<std::int64_t, std::string> keys;
    QueryRows(db, "select r.id, r.linenum, r.num, r.sps_index, r.status, r.* from receiver r", [&](sqlite3_stmt* s) {
        const std::string key =
            KeyOf(sqlite3_column_double(s, 1), sqlite3_column_double(s, 2), sqlite3_column_int(s, 3));
        keys[sqlite3_column_int64(s, 0)] = key;
        StoredReceiver& r = receivers[key];
        r.status = sqlite3_column_int(s, 4);
        r.row = AllColumns(s, 5);
    });
    // A run's start writes every receiver's computed record anew: its own row id aside.
    QueryRows(db, "select receiver_id, solve, * from receiver_compute", [&](sqlite3_stmt* s) {
        StoredReceiver& r = receivers[keys[sqlite3_column_int64(s, 0)]];
        r.solve = sqlite3_column_int(s, 1);
        r.row += AllColumns(s, 3);
    });
    QueryRows(db, "select receiver_id, count(*) from fb where type = 'E' or type = 'N' group by receiver_id",
          [&](sqlite3_stmt* s) { receivers[keys[sqlite3_column_int64(s, 0)]].positions = sqlite3_column_int(s, 1); });
    QueryRows(db, "select receiver_id, id, day, time, type, observed, status, * from fb where type <> 'E' and type <> 'N'",
          [&](sqlite3_stmt* s) {
              StoredReceiver& r = receivers[keys[sqlite3_column_int64(s, 0)]];
              r.observations[sqlite3_column_int64(s, 1)] = AllColumns(s, 7);
              const std::pair<int, double> when{sqlite3_column_int(s, 2), sqlite3_column_double(s, 3)};
              const std::string name = ColumnText(s, 2) + " " + ColumnText(s, 3) + " " + ColumnText(s, 4) + " " + ColumnText(s, 5);
              r.names.push_back(name);
              if (sqlite3_column_int(s, 6) == 2)
                  r.rejected.insert(name);
              r.first = r.names.size() == 1 ? when : std::min(r.first, when);
              r.last = r.names.size() == 1 ? when : std::max(r.last, when);
          });
    sqlite3_close(db);
    return receivers;
}

// The file's records with their fields given to edit; its time moved on.
void EditRecords(const fs::path& file, const std::function<void(std::vector<std::string>& fields)>& edit)
{
    SurveyFiles::EditLines(file, [&](std::string& line) {
        std::vector<std::string> fields = RecordFields(line);
        if (fields.size() >= 9) {
            edit(fields);
            line = SurveyFiles::JoinedFields(fields);
        }
        return true;
    });
}

// The last pick of the point in the file, 0.5 ms later.
void LastPickLater(const fs::path& file, const char* point)
{
    int picks = 0;
    EditRecords(file, [&](std::vector<std::string>& f) { picks += f[5] == point && f[7] == "T"; });
    int seen = 0;
    EditRecords(file, [&](std::vector<std::string>& f) {
        if (f[5] == point && f[7] == "T" && ++seen == picks)
            f[8] = std::to_string(std::stod(f[8]) + 0.5);
    });
}

// Every pick of the point in the file 0.5 ms later.
void AllPicksLater(const fs::path& file, const char* point)
{
    EditRecords(file, [&](std::vector<std::string>& f) {
        if (f[5] == point && f[7] == "T")
            f[8] = std::to_string(std::stod(f[8]) + 0.5);
    });
}

// The shot of the point's earliest pick 5 m further east in the source file.
void FirstPicksShotMoved(const fs::path& data, const fs::path& sources, const char* point)
{
    std::pair<int, std::string> first{1 << 30, ""};
    std::string shot[2];
    std::istringstream in(ReadFile(data));
    for (std::string line; std::getline(in, line);) {
        const std::vector<std::string> f = RecordFields(line);
        if (f.size() >= 9 && f[5] == point && f[7] == "T" &&
            std::make_pair(std::stoi(f[0]), f[1]) < first) {
            first = {std::stoi(f[0]), f[1]};
            shot[0] = f[2];
            shot[1] = f[3];
        }
    }
    std::istringstream records(ReadFile(sources));
    std::string out;
    for (std::string line; std::getline(records, line);) {
        // SPS source record: line in columns 2-11, point 12-21, easting 47-55.
        if (line.size() > 55 && line[0] == 'S' && std::stod(line.substr(1, 10)) == std::stod(shot[0]) &&
            std::stod(line.substr(11, 10)) == std::stod(shot[1])) {
            char easting[16];
            std::snprintf(easting, sizeof easting, "%9.1f", std::stod(line.substr(46, 9)) + 5.0);
            line.replace(46, 9, easting);
        }
        out += line + "\n";
    }
    const auto time = fs::last_write_time(sources);
    WriteFile(sources, out);
    fs::last_write_time(sources, time + std::chrono::seconds(10));
}

// The data file's own receiver index of the point's last records.
void LastRecordsGetIndex(const fs::path& file, const char* point, int last, int index)
{
    int records = 0;
    EditRecords(file, [&](std::vector<std::string>& f) { records += f[5] == point; });
    int seen = 0;
    EditRecords(file, [&](std::vector<std::string>& f) {
        if (f[5] == point && ++seen > records - last)
            f[6] = std::to_string(index);
    });
}

struct Project {
    written_survey_struct written;

    void EditDataFileList(const std::function<void(tessor_parms_struct&)>& edit) const
    {
        SurveyFiles::EditProject(written.projectFile, edit);
    }
};

// The disk fills up once the re-read has stored its first step of what changed (the changed
// file is then marked not read): its later steps fail as on a full disk (SQLITE_FULL).
void FullDiskPartWay(run_options_struct& options, const fs::path& database)
{
    auto limit = std::make_shared<std::unique_ptr<TestSupport::FileSizeLimit>>();
    options.importEvent = [limit, database] {
        if (*limit)
            return;
        sqlite3* db = nullptr;
        int marked = 0;
        if (sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK)
            QueryRows(db, "select count(*) from file where size = -1", [&](sqlite3_stmt* s) { marked = sqlite3_column_int(s, 0); });
        sqlite3_close(db);
        if (marked == 0)
            return;
        // The log emptied into the database, so that the next commit must grow it, and no
        // file may grow past its first page: the commit's write stops short (SQLITE_FULL).
        ASSERT_EQ(sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, "pragma wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
        *limit = std::make_unique<TestSupport::FileSizeLimit>(4096);
    };
    options.stageEvent = [limit](const std::string&) { limit->reset(); };
}

using Injection = std::function<void(run_options_struct&, const fs::path& database)>;

// A run that went through: the SPS output leaves out the split's second index, which no
// preplot receiver has, and says so.
bool WentThrough(const run_report_struct& report)
{
    return report.ok || report.error.find("has no preplot receiver and was not written: Line 1001 ID 2002 Index 2") !=
                            std::string::npos;
}

struct EditCase {
    const char* name;
    std::function<void(Project&)> change;
    std::set<std::string> changed;  // the receivers solved again
    Injection inject;               // a failure during the first resume after the change
    bool addsReceivers = false;     // the change gives receivers the project did not have
    bool othersMayChange = false;   // receivers beyond those named may be solved again
};

void PrintTo(const EditCase& c, std::ostream* os) { *os << c.name; }

const std::string Split1 = KeyOf(1001, 2002, 1);
const std::string Split2 = KeyOf(1001, 2002, 2);
const std::string Rejecting = KeyOf(1001, 2003, 1);

class RereadKeepsEdits : public ::testing::TestWithParam<EditCase> {
protected:
    RereadKeepsEdits()
    {
        spec.name = "Edits";
        spec.receiverLines = 3;
        spec.receiversPerLine = 4;
        spec.observationsPerReceiver = 24;
        spec.kinds = ObservationKinds::Mixed;
    }

    run_report_struct Run(bool resume, const Injection& inject = {})
    {
        run_options_struct options;
        options.workFolder = dir.Path() / "work";
        options.resume = resume;
        options.observationBatch = 16;
        if (inject)
            inject(options, Database());
        return RunProject(project.written.projectFile, options);
    }

    fs::path Database() const { return dir.Path() / "work" / "Database" / (spec.name + ".db"); }

    // The person's edits with the program's own commands: 1001/2002 split at its 12th
    // observation, three picks of 1001/2003 rejected; then a run solves them.
    void Edit(const tessor_parms_struct& parms)
    {
        DBManager db(parms);
        std::vector<receiver_struct> receivers;
        ASSERT_TRUE(db.ReadReceivers(receivers, false, true));
        SortReceivers(receivers);
        std::int32_t row = -1;
        for (std::size_t i = 0; i < receivers.size(); ++i)
            if (receivers[i].linenum == 1001 && receivers[i].num == 2002)
                row = static_cast<std::int32_t>(i);
        ASSERT_GE(row, 0);
        ASSERT_TRUE(SplitReceiverIndex(receivers, row, 12, db));
        for (const receiver_struct& r : receivers)
            if (r.linenum == 1001 && r.num == 2003) {
                db.GetDatabase()->GetConnection()->Execute(
                    "update fb set status = 2 where id in (select id from fb where receiver_id = " +
                    std::to_string(r.id) + " and type = 'T' order by day, time limit 3)");
                ASSERT_TRUE(db.MarkReceiversUnsolved(std::vector<std::int32_t>{r.id}));
            }
    }

    survey_spec_struct spec;
    TestSupport::TempDir dir;
    Project project;
};

TEST_P(RereadKeepsEdits, UnchangedRowsStayAndTheEditsAreKept)
{
    const EditCase& c = GetParam();
    project.written = WriteSurveyProject(Survey(spec), dir.Path() / "project");
    const fs::path third = project.written.dataFiles.at(2);
    // The third line's data file joins the project later.
    project.EditDataFileList([](tessor_parms_struct& p) {
        p.Fb_Files.pop_back();
        p.Fb_Indexes.pop_back();
    });
    const run_report_struct first = Run(false);
    ASSERT_TRUE(first.ok) << first.error;
    Edit(first.parms);
    const run_report_struct edited = Run(true);
    ASSERT_TRUE(WentThrough(edited)) << edited.error;
    const std::map<std::string, StoredReceiver> before = Stored(Database());
    ASSERT_EQ(before.at(Split2).names.size(), 14u);  // the pivot counts the two position observations
    ASSERT_EQ(before.at(Rejecting).rejected.size(), 3u);

    if (c.change)
        c.change(project);
    if (c.addsReceivers)
        project.EditDataFileList([&](tessor_parms_struct& p) {
            p.Fb_Files.push_back(third.filename().string());
            p.Fb_Indexes.push_back(p.Fb_Indexes.back());
        });
    if (c.inject) {
        const run_report_struct failed = Run(true, c.inject);
        EXPECT_FALSE(failed.ok);
        std::string messages = failed.error + "\n";
        for (const std::string& m : failed.messages)
            messages += m + "\n";
        EXPECT_NE(messages.find("keep their earlier ones; the next import reads the file again"), std::string::npos)
            << messages;
        EXPECT_EQ(messages.find("the database is as it was before"), std::string::npos) << messages;
        // Each receiver holds its earlier rows or its new ones, never both.
        for (const auto& [key, stored] : Stored(Database())) {
            ASSERT_TRUE(before.count(key)) << key;
            EXPECT_EQ(stored.names.size(), before.at(key).names.size()) << key;
        }
    }
    const run_report_struct resumed = Run(true);
    ASSERT_TRUE(WentThrough(resumed)) << resumed.error;
    const std::map<std::string, StoredReceiver> after = Stored(Database());

    for (const auto& [key, was] : before) {
        SCOPED_TRACE(key);
        ASSERT_TRUE(after.count(key));
        const StoredReceiver& now = after.at(key);
        EXPECT_EQ(now.positions, was.positions);
        if (c.changed.count(key)) {
            EXPECT_NE(now.status, 0);
            EXPECT_EQ(now.solve, 0);
            EXPECT_NE(now.observations, was.observations);
        } else if (!c.othersMayChange) {
            EXPECT_EQ(now.row, was.row);
            EXPECT_EQ(now.observations, was.observations);
        }
    }
    // The split stays, each index with the observations of its time span.
    EXPECT_EQ(after.at(Split1).names.size() + after.at(Split2).names.size(), 24u);
    EXPECT_LT(after.at(Split1).last, after.at(Split2).first);
    // The rejects stay, and none waits for a row: every rejected pick is given.
    EXPECT_EQ(after.at(Rejecting).rejected, before.at(Rejecting).rejected);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(Database().c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    int waiting = 0;
    QueryRows(db, "select count(*) from sqlite_master where name = 'kept_mark'", [&](sqlite3_stmt* s) {
        if (sqlite3_column_int(s, 0) > 0)
            QueryRows(db, "select count(*) from kept_mark", [&](sqlite3_stmt* k) { waiting = sqlite3_column_int(k, 0); });
    });
    sqlite3_close(db);
    EXPECT_EQ(waiting, 0);
    if (c.addsReceivers) {
        EXPECT_EQ(after.size(), before.size() + 4);
        for (const auto& [key, now] : after)
            if (!before.count(key)) {
                EXPECT_EQ(now.status, 3) << key;
            }
    } else {
        EXPECT_EQ(after.size(), before.size());
    }
}

// Rows stored in the kept-mark table, waiting for their records.
int WaitingMarks(const fs::path& database)
{
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    int waiting = 0;
    QueryRows(db, "select count(*) from sqlite_master where name = 'kept_mark'", [&](sqlite3_stmt* s) {
        if (sqlite3_column_int(s, 0) > 0)
            QueryRows(db, "select count(*) from kept_mark", [&](sqlite3_stmt* k) { waiting = sqlite3_column_int(k, 0); });
    });
    sqlite3_close(db);
    return waiting;
}

// A data file taken off the list takes its rows, not the person's rejects of them: they wait
// for their records, and a run with the file listed again holds them as a fresh run of it
// with the same rejects does.
TEST_F(RereadKeepsEdits, RejectsOfAFileTakenOffTheListComeBackWithIt)
{
    project.written = WriteSurveyProject(Survey(spec), dir.Path() / "project");
    const run_report_struct first = Run(false);
    ASSERT_TRUE(first.ok) << first.error;
    Edit(first.parms);
    ASSERT_TRUE(WentThrough(Run(true)));
    const std::map<std::string, StoredReceiver> before = Stored(Database());
    ASSERT_EQ(before.at(Rejecting).rejected.size(), 3u);

    tessor_parms_struct listed;
    project.EditDataFileList([&](tessor_parms_struct& p) {
        listed = p;
        p.Fb_Files.erase(p.Fb_Files.begin());
        p.Fb_Indexes.erase(p.Fb_Indexes.begin());
    });
    const run_report_struct off = Run(true);
    ASSERT_TRUE(off.ok) << off.error;
    EXPECT_FALSE(Stored(Database()).count(Rejecting));
    EXPECT_EQ(WaitingMarks(Database()), 3);

    project.EditDataFileList([&](tessor_parms_struct& p) {
        p.Fb_Files = listed.Fb_Files;
        p.Fb_Indexes = listed.Fb_Indexes;
    });
    ASSERT_TRUE(WentThrough(Run(true)));
    const std::map<std::string, StoredReceiver> after = Stored(Database());
    ASSERT_TRUE(after.count(Rejecting));
    EXPECT_EQ(after.at(Rejecting).rejected, before.at(Rejecting).rejected);
    EXPECT_EQ(WaitingMarks(Database()), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, RereadKeepsEdits,
    ::testing::Values(
        EditCase{"Touched",
                 [](Project& p) {
                     for (const fs::path& file : {p.written.dataFiles.at(0), p.written.dataFiles.at(1)})
                         fs::last_write_time(file, fs::last_write_time(file) + std::chrono::seconds(10));
                 },
                 {}},
        EditCase{"AnotherReceiversPickChanged",
                 [](Project& p) { LastPickLater(p.written.dataFiles.at(0), "2004"); },
                 {KeyOf(1001, 2004, 1)}},
        EditCase{"PicksOfTheSplitAndTheRejectingReceiverChanged",
                 [](Project& p) {
                     LastPickLater(p.written.dataFiles.at(0), "2002");
                     LastPickLater(p.written.dataFiles.at(0), "2003");
                 },
                 {Split2, Rejecting}},
        EditCase{"DataFileAdded", {}, {}, {}, true},
        // The file itself now gives the split's later records the split's index: they stay
        // where the person put them, read again.
        EditCase{"TheFileGivesTheSplitsIndexItself",
                 [](Project& p) { LastRecordsGetIndex(p.written.dataFiles.at(0), "2002", 14, 2); },
                 {Split2}},
        // The rejected picks are given again with their shot's new position: the marks follow.
        EditCase{"ARejectedPicksShotMoved",
                 [](Project& p) {
                     FirstPicksShotMoved(p.written.dataFiles.at(0), p.written.sourceFile, "2003");
                 },
                 {Rejecting}, {}, false, true},
        // Enough rows change at the split point to fill the first step alone.
        EditCase{"FullDiskPartWayThroughTheReread",
                 [](Project& p) {
                     AllPicksLater(p.written.dataFiles.at(0), "2002");
                     LastPickLater(p.written.dataFiles.at(0), "2003");
                 },
                 {Split1, Split2, Rejecting}, FullDiskPartWay}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
