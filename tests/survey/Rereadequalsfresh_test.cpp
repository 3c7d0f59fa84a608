// After any change of the input files, and after an import that stopped, a resumed run
// gives what a fresh run on the same files gives: the same exit status, rows, receivers,
// positions and SPS bytes. An import that stops changes nothing stored, or says what it kept.
#include "Surveygen.h"
#include "runner/Runproject.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "compute/Indexmanager.h"
#include "compute/Transpondermatch.h"
#include "database/Dbmanager.h"
#include "import/Importdriver.h"
#include "import/Importtestsupport.h"
#include "import/Inputfiles.h"
#include "import/Projectdatabase.h"
#include "framework/db/Sqlitedb.h"
#include "model/Recordsearch.h"
#include "model/Tessorprojectmanager.h"
#include "support/Filesizelimit.h"
#include "support/Testutils.h"
#include "support/Writingprocess.h"
#include "Runstate.h"
#include "Surveyfiles.h"

namespace {

using namespace SurveyGen;
namespace fs = std::filesystem;
using TestSupport::ReadFile;
using TestSupport::WriteFile;
using SurveyFiles::ColumnText;
using SurveyFiles::EditLines;
using SurveyFiles::GiveIndex;
using SurveyFiles::JoinedFields;
using SurveyFiles::OfPoint;
using SurveyFiles::QueryRows;
using SurveyFiles::RecordFields;
using SurveyFiles::RunState;

RunState StateOf(const run_report_struct& report, const fs::path& work)
{
    return SurveyFiles::StateOf(report, work, {.rowsPerFile = true});
}

struct Project {
    written_survey_struct written;

    fs::path DataFile(int k) const { return written.dataFiles.at(static_cast<std::size_t>(k)); }

    // The data files the project lists, edited.
    void EditDataFileList(const std::function<void(tessor_parms_struct&)>& edit) const
    {
        SurveyFiles::EditProject(written.projectFile, edit);
    }
};

void RedeployedPartWay(Project& p) { GiveIndex(p.DataFile(0), "2002", 2, 12); }
void RedeployedWhole(Project& p) { GiveIndex(p.DataFile(0), "2002", 2); }
void IndexGivenBack(Project& p) { GiveIndex(p.DataFile(0), "2002", 1); }

// The data file's own receiver index of the point's first records.
void GiveFirstIndex(const fs::path& file, const char* point, int index, int first)
{
    int seen = 0;
    EditLines(file, [&](std::string& line) {
        if (OfPoint(line, point) && ++seen <= first) {
            std::vector<std::string> f = RecordFields(line);
            f[6] = std::to_string(index);
            line = JoinedFields(f);
        }
        return true;
    });
}

// A later deployment of 1001/2003 corrected in the file: its first 8 records index 2; or
// every record index 2, then given back.
void EarlyRecordsRedeployed(Project& p) { GiveFirstIndex(p.DataFile(0), "2003", 2, 8); }
void PointRedeployed(Project& p) { GiveIndex(p.DataFile(0), "2003", 2); }
void PointGivenBack(Project& p) { GiveIndex(p.DataFile(0), "2003", 1); }

// The person's split of 1001/2003 with Add Index, at the time of its 13th observation of
// every index.
void PersonsSplit(const tessor_parms_struct& parms) { SurveyFiles::PersonsSplit(parms, 1001, 2003, 13); }

// The last record of 1001/2003, after the person's split, moved from its own file to the
// end of the other, which never gave the point.
void SplitPointsLastRecordMovedToTheOtherFile(Project& p)
{
    std::string last;
    EditLines(p.DataFile(0), [&](std::string& line) {
        if (OfPoint(line, "2003"))
            last = line;
        return true;
    });
    ASSERT_FALSE(last.empty());
    bool dropped = false;
    EditLines(p.DataFile(0), [&](std::string& line) { return dropped || !(dropped = line == last); });
    const auto time = fs::last_write_time(p.DataFile(1));
    WriteFile(p.DataFile(1), ReadFile(p.DataFile(1)) + last + "\n");
    fs::last_write_time(p.DataFile(1), time + std::chrono::seconds(10));
}

// The person's marks and splits outlive the rows they were made on: a row gone for a run, or
// moved to the other file, comes back with them. The record of 1001/2002 that the person
// rejects is its 5th in the first data file; the split of 1001/2003 begins at its 13th.
constexpr int RejectedRecord = 5;
constexpr int SplitRecord = 13;

std::string RecordOfPoint(const fs::path& file, const char* point, int k)
{
    std::string found;
    int seen = 0;
    EditLines(file, [&](std::string& line) {
        if (OfPoint(line, point) && ++seen == k)
            found = line;
        return true;
    });
    EXPECT_FALSE(found.empty()) << point << " " << k;
    return found;
}

// A data file as the first run read it: a change keeps a copy of it beside.
fs::path DataFileAsRead(const tessor_parms_struct& parms, std::size_t k = 0)
{
    const fs::path file = fs::path(parms.Fb_Folder) / parms.Fb_Files.at(k);
    const fs::path whole = file.string() + ".whole";
    return fs::exists(whole) ? whole : file;
}

// The person's reject of the observation that the 5th record of point 2002 gave, as the k-th
// data file (of line 1001 + k) gave it at first, in the data file named so (in any when none
// is named): the rows rejected.
int RejectsOfTheRecord(const tessor_parms_struct& parms, const std::string& fileName = "", std::size_t k = 0)
{
    const std::vector<std::string> f = RecordFields(RecordOfPoint(DataFileAsRead(parms, k), "2002", RejectedRecord));
    EXPECT_GE(f.size(), 9u);
    if (f.size() < 9)
        return 0;
    const double time = std::stoi(f[1].substr(0, 2)) * 3600.0 + std::stoi(f[1].substr(3, 2)) * 60.0 +
                        std::stoi(f[1].substr(6, 2));
    DBManager db(parms);
    std::vector<receiver_struct> receivers;
    std::vector<file_attributes_struct> files;
    EXPECT_TRUE(db.ReadReceivers(receivers, false, true));
    EXPECT_TRUE(db.ReadFileAttributes(files));
    const auto named = [&](std::int32_t fileId) {
        for (const file_attributes_struct& file : files)
            if (file.id == fileId)
                return fileName.empty() || fs::path(file.path).filename() == fileName;
        return false;
    };
    int rejected = 0;
    for (receiver_struct& r : receivers) {
        if (r.linenum != 1001.0 + static_cast<double>(k) || r.num != 2002)
            continue;
        EXPECT_TRUE(ReadReceiverObservations(r, db));
        for (FB_struct& fb : r.fbs)
            if (fb.type == f[7][0] && fb.time == time && std::fabs(fb.observed - std::stod(f[8])) < 1e-9 &&
                named(fb.file_id)) {
                fb.status = ObservationStatus::Reject;
                r.compute.solve = true;
                EXPECT_TRUE(db.WriteReceiverFull(r));
                ++rejected;
            }
    }
    return rejected;
}

void PersonsReject(const tessor_parms_struct& parms) { ASSERT_EQ(RejectsOfTheRecord(parms), 1); }

void PersonsRejectAndSplit(const tessor_parms_struct& parms)
{
    PersonsReject(parms);
    PersonsSplit(parms);
}

// The record the person rejects given twice in the first data file, right after itself.
void RejectedRecordGivenTwice(Project& p)
{
    const std::string record = RecordOfPoint(p.DataFile(0), "2002", RejectedRecord);
    EditLines(p.DataFile(0), [&](std::string& line) {
        if (line == record)
            line += "\n" + record;
        return true;
    });
}
void PersonsRejectOfBothCopies(const tessor_parms_struct& parms) { ASSERT_EQ(RejectsOfTheRecord(parms), 2); }

// Its second copy, or both, taken out; the first data file as it was kept beside it.
void CopiesTakenOut(Project& p, int kept)
{
    const std::string record = RecordOfPoint(p.DataFile(0), "2002", RejectedRecord);
    fs::copy_file(p.DataFile(0), fs::path(p.DataFile(0).string() + ".whole"));
    int seen = 0;
    EditLines(p.DataFile(0), [&](std::string& line) { return line != record || ++seen <= kept; });
}
void SecondCopyTakenOut(Project& p) { CopiesTakenOut(p, 1); }
void BothCopiesTakenOut(Project& p) { CopiesTakenOut(p, 0); }

// The marked records taken out of the first data file, and put back.
void MarkedRecordsTakenOut(Project& p)
{
    const std::string rejected = RecordOfPoint(p.DataFile(0), "2002", RejectedRecord);
    const std::string split = RecordOfPoint(p.DataFile(0), "2003", SplitRecord);
    fs::copy_file(p.DataFile(0), fs::path(p.DataFile(0).string() + ".whole"));
    EditLines(p.DataFile(0), [&](std::string& line) { return line != rejected && line != split; });
}

void MarkedRecordsPutBack(Project& p)
{
    const fs::path whole = p.DataFile(0).string() + ".whole";
    const auto time = fs::last_write_time(p.DataFile(0));
    fs::copy_file(whole, p.DataFile(0), fs::copy_options::overwrite_existing);
    fs::remove(whole);
    fs::last_write_time(p.DataFile(0), time + std::chrono::seconds(10));
}

// The rejected record moved to the end of the other data file.
void RejectedRecordMovedToTheOtherFile(Project& p)
{
    const std::string rejected = RecordOfPoint(p.DataFile(0), "2002", RejectedRecord);
    fs::copy_file(p.DataFile(0), fs::path(p.DataFile(0).string() + ".whole"));
    EditLines(p.DataFile(0), [&](std::string& line) { return line != rejected; });
    const auto time = fs::last_write_time(p.DataFile(1));
    WriteFile(p.DataFile(1), ReadFile(p.DataFile(1)) + rejected + "\n");
    fs::last_write_time(p.DataFile(1), time + std::chrono::seconds(10));
}

fs::path Kept(const fs::path& file) { return fs::path(file.string() + ".kept"); }

// Records of 1001/2003 (the k-th of it from first to last, counted from 1) taken out of the
// first data file, which is kept whole beside it to be put back (MarkedRecordsPutBack): the
// later index of the person's split, or its first.
void RecordsOfTheSplitPointTakenOut(Project& p, int first, int last)
{
    fs::copy_file(p.DataFile(0), fs::path(p.DataFile(0).string() + ".whole"));
    int seen = 0;
    EditLines(p.DataFile(0), [&](std::string& line) {
        if (!OfPoint(line, "2003"))
            return true;
        ++seen;
        return seen < first || seen > last;
    });
}
void SplitsLaterIndexTakenOut(Project& p) { RecordsOfTheSplitPointTakenOut(p, SplitRecord, 1 << 30); }
// The same of multi-observation files, which give 1001/2003 fewer observations (its ranges):
// the person splits it at its 6th.
void PersonsSplitAtTheSixth(const tessor_parms_struct& parms) { SurveyFiles::PersonsSplit(parms, 1001, 2003, 6); }
void SplitsLaterIndexOfTheSixthTakenOut(Project& p) { RecordsOfTheSplitPointTakenOut(p, 6, 1 << 30); }
void SplitsFirstIndexTakenOut(Project& p) { RecordsOfTheSplitPointTakenOut(p, 1, SplitRecord - 1); }
void SplitsFirstIndexOfTheSixthTakenOut(Project& p) { RecordsOfTheSplitPointTakenOut(p, 1, 5); }

// The records taken out of the first data file put at the end of the second, which never gave
// the point.
// The records taken out of the first data file, those it no longer holds beside it.
std::string TakenOutRecords(Project& p)
{
    const fs::path whole = p.DataFile(0).string() + ".whole";
    std::set<std::string> left;
    std::istringstream now(ReadFile(p.DataFile(0)));
    for (std::string line; std::getline(now, line);)
        left.insert(line);
    std::string moved;
    std::istringstream before(ReadFile(whole));
    for (std::string line; std::getline(before, line);)
        if (!left.count(line))
            moved += line + "\n";
    fs::remove(whole);
    return moved;
}

// A data file new to the project, listed last, that holds these records.
void NewDataFile(Project& p, const std::string& records)
{
    const fs::path added = p.DataFile(0).parent_path() / "Reread_extra.txt";
    WriteFile(added, records);
    p.EditDataFileList([&](tessor_parms_struct& parms) {
        parms.Fb_Files.push_back(added.filename().string());
        parms.Fb_Indexes.push_back(parms.Fb_Indexes.back());
    });
}

void TakenOutRecordsPutIntoANewFile(Project& p)
{
    const std::string moved = TakenOutRecords(p);
    ASSERT_FALSE(moved.empty());
    NewDataFile(p, moved);
}

void TakenOutRecordsPutIntoTheOtherFile(Project& p)
{
    const std::string moved = TakenOutRecords(p);
    ASSERT_FALSE(moved.empty());
    const auto time = fs::last_write_time(p.DataFile(1));
    WriteFile(p.DataFile(1), ReadFile(p.DataFile(1)) + moved);
    fs::last_write_time(p.DataFile(1), time + std::chrono::seconds(10));
}
void SplitsLaterIndexMovedToTheOtherFile(Project& p)
{
    SplitsLaterIndexTakenOut(p);
    TakenOutRecordsPutIntoTheOtherFile(p);
}

// Every record of 1001/2003 moved from the first data file to a new one: the index the split
// began from keeps only the point's position observations meanwhile.
void SplitPointsRecordsMovedToANewFile(Project& p)
{
    RecordsOfTheSplitPointTakenOut(p, 1, 1 << 30);
    TakenOutRecordsPutIntoANewFile(p);
}

// The same moved to the end of the second data file, which never gave the point.
void SplitPointsRecordsMovedToTheOtherFile(Project& p)
{
    RecordsOfTheSplitPointTakenOut(p, 1, 1 << 30);
    TakenOutRecordsPutIntoTheOtherFile(p);
}

// The person's split of 1001/2003 at the time of the k-th record of the point in the first
// data file, whatever other files give the point before it.
void PersonsSplitAtTheRecordsTime(const tessor_parms_struct& parms, int k)
{
    const std::vector<std::string> f = RecordFields(RecordOfPoint(DataFileAsRead(parms), "2003", k));
    ASSERT_GE(f.size(), 9u);
    const int day = std::stoi(f[0]);
    const double time = std::stoi(f[1].substr(0, 2)) * 3600.0 + std::stoi(f[1].substr(3, 2)) * 60.0 +
                        std::stoi(f[1].substr(6, 2));
    DBManager db(parms);
    std::vector<receiver_struct> receivers;
    ASSERT_TRUE(db.ReadReceivers(receivers, false, true));
    std::size_t before = 0;
    for (receiver_struct& r : receivers)
        if (r.linenum == 1001 && r.num == 2003) {
            ASSERT_TRUE(ReadReceiverObservations(r, db));
            before += static_cast<std::size_t>(std::count_if(r.fbs.begin(), r.fbs.end(), [&](const FB_struct& fb) {
                return !IsPositionObservation(fb) && std::make_pair(fb.day, fb.time) < std::make_pair(day, time);
            }));
        }
    SurveyFiles::PersonsSplit(parms, 1001, 2003, before + 1);
}
void PersonsSplitAtTheThirteenthRecordsTime(const tessor_parms_struct& parms)
{
    PersonsSplitAtTheRecordsTime(parms, SplitRecord);
}
void PersonsSplitAtTheSixthRecordsTime(const tessor_parms_struct& parms) { PersonsSplitAtTheRecordsTime(parms, 6); }

// A data file new to the project, listed last, that copies every third record of 1001/2003,
// on both sides of the person's split.
void SplitPointsRecordsCopiedIntoANewFile(Project& p)
{
    std::string copied;
    int seen = 0;
    std::istringstream in(ReadFile(p.DataFile(0)));
    for (std::string line; std::getline(in, line);)
        if (OfPoint(line, "2003") && seen++ % 3 == 0)
            copied += line + "\n";
    ASSERT_FALSE(copied.empty());
    NewDataFile(p, copied);
}

// The record whose observation the person rejects (the 5th of 1001/2002) also at the end of
// the second data file: two copies, one a file.
void RecordInBothFiles(Project& p)
{
    const std::string record = RecordOfPoint(p.DataFile(0), "2002", RejectedRecord);
    const auto time = fs::last_write_time(p.DataFile(1));
    WriteFile(p.DataFile(1), ReadFile(p.DataFile(1)) + record + "\n");
    fs::last_write_time(p.DataFile(1), time + std::chrono::seconds(10));
}
void PersonsRejectOfTheSecondFilesCopy(const tessor_parms_struct& parms)
{
    ASSERT_EQ(RejectsOfTheRecord(parms, "Reread_1002.txt"), 1);
}
// That copy gone from the second file, which is kept whole beside it (SecondFileRestored).
void SecondFilesCopyTakenOut(Project& p)
{
    fs::copy_file(p.DataFile(1), Kept(p.DataFile(1)));
    const std::string record = RecordOfPoint(p.DataFile(0), "2002", RejectedRecord);
    EditLines(p.DataFile(1), [&](const std::string& line) { return line != record; });
}

// The rejected record of the second data file (the 5th of 1002/2002) moved to the end of the
// first, which is read before it.
void SecondFilesRejectedRecordMovedToTheFirst(Project& p)
{
    const std::string rejected = RecordOfPoint(p.DataFile(1), "2002", RejectedRecord);
    fs::copy_file(p.DataFile(1), fs::path(p.DataFile(1).string() + ".whole"));
    EditLines(p.DataFile(1), [&](std::string& line) { return line != rejected; });
    const auto time = fs::last_write_time(p.DataFile(0));
    WriteFile(p.DataFile(0), ReadFile(p.DataFile(0)) + rejected + "\n");
    fs::last_write_time(p.DataFile(0), time + std::chrono::seconds(10));
}
void PersonsRejectInTheSecondFile(const tessor_parms_struct& parms) { ASSERT_EQ(RejectsOfTheRecord(parms, "", 1), 1); }

// The shot of the record the person rejects (the 5th of 1001/2002) shot again a second later
// at the same source point, under the same index, as the source file records it; the first
// data file gives the second shot's record, of the same value, right after the first's.
void RejectedRecordsShotShotAgain(Project& p)
{
    const std::string record = RecordOfPoint(p.DataFile(0), "2002", RejectedRecord);
    std::vector<std::string> f = RecordFields(record);
    ASSERT_GE(f.size(), 9u);
    const int day = std::stoi(f[0]);
    const int time = std::stoi(f[1].substr(0, 2)) * 3600 + std::stoi(f[1].substr(3, 2)) * 60 + std::stoi(f[1].substr(6, 2));
    ASSERT_LT(time + 1, 86400);
    const auto dayTime = [day](int t) {
        char text[16];
        std::snprintf(text, sizeof text, "%03d%02d%02d%02d", day, t / 3600, t / 60 % 60, t % 60);
        return std::string(text);
    };
    const auto clock = [](int t) {
        char text[16];
        std::snprintf(text, sizeof text, "%02d:%02d:%02d", t / 3600, t / 60 % 60, t % 60);
        return std::string(text);
    };
    // The source records of the shot's line and point: its own and no other at that time.
    int shots = 0;
    EditLines(p.written.sourceFile, [&](std::string& line) {
        const std::size_t at = line.find(dayTime(time));
        if (line.empty() || line[0] != 'S' || at == std::string::npos || line.find(f[2]) == std::string::npos ||
            line.find(f[3]) == std::string::npos)
            return true;
        ++shots;
        line += "\n" + line.substr(0, at) + dayTime(time + 1) + line.substr(at + dayTime(time).size());
        return true;
    });
    ASSERT_EQ(shots, 1);
    f[1] = clock(time + 1);
    const std::string again = JoinedFields(f);
    EditLines(p.DataFile(0), [&](std::string& line) {
        if (line == record)
            line += "\n" + again;
        return true;
    });
}

// The rejected record taken out of the first data file, which is kept whole beside it.
void RejectedRecordTakenOut(Project& p)
{
    const std::string rejected = RecordOfPoint(p.DataFile(0), "2002", RejectedRecord);
    fs::copy_file(p.DataFile(0), fs::path(p.DataFile(0).string() + ".whole"));
    EditLines(p.DataFile(0), [&](std::string& line) { return line != rejected; });
}

// The person's constraint of every index of a point to its preplot position.
void PersonsConstraint(const tessor_parms_struct& parms, double line, double point)
{
    DBManager db(parms);
    std::vector<receiver_struct> receivers;
    ASSERT_TRUE(db.ReadReceivers(receivers, false, false));
    int constrained = 0;
    for (receiver_struct& r : receivers)
        if (r.linenum == line && r.num == point) {
            r.compute.constrained = true;
            r.compute.solve = true;
            ASSERT_TRUE(db.WriteReceiver(r, false, false));
            ++constrained;
        }
    ASSERT_GT(constrained, 0);
}
void PersonsConstraintOf2003(const tessor_parms_struct& parms) { PersonsConstraint(parms, 1001, 2003); }
void PersonsConstraintOfTheLastFilesPoint(const tessor_parms_struct& parms) { PersonsConstraint(parms, 1002, 2003); }
void PersonsSplitOfTheLastFilesPoint(const tessor_parms_struct& parms)
{
    SurveyFiles::PersonsSplit(parms, 1002, 2003, SplitRecord);
}
void EveryRecordOf2003TakenOut(Project& p) { RecordsOfTheSplitPointTakenOut(p, 1, 1 << 30); }

// The split that made an index is no longer kept once the index is made again.
void NoSplitKept(const run_report_struct& report)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(DBManager::DatabasePath(report.parms).c_str(), &db, SQLITE_OPEN_READONLY, nullptr),
              SQLITE_OK);
    int kept = -1;
    QueryRows(db, "select count(*) from kept_split", [&](sqlite3_stmt* s) { kept = sqlite3_column_int(s, 0); });
    sqlite3_close(db);
    EXPECT_EQ(kept, 0);
}

// The person's marks kept as a version that did not keep their file and copies kept them.
void KeptMarksOfTheEarlierLayout(run_options_struct&, const fs::path& database)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(database.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, "alter table kept_mark drop column copies; alter table kept_mark drop column file_id",
                           nullptr, nullptr, nullptr),
              SQLITE_OK)
        << sqlite3_errmsg(db);
    sqlite3_close(db);
}

// The rejected observations of 1001/2002 by the name of their file.
std::multiset<std::string> RejectedFilesOf2002(const run_report_struct& report)
{
    std::multiset<std::string> files;
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open_v2(DBManager::DatabasePath(report.parms).c_str(), &db, SQLITE_OPEN_READONLY, nullptr),
              SQLITE_OK);
    QueryRows(db,
              "select f.path from fb join receiver r on r.id = fb.receiver_id join file f on f.id = fb.file_id "
              "where r.linenum = 1001 and r.num = 2002 and fb.status = 2",
              [&](sqlite3_stmt* s) { files.insert(fs::path(ColumnText(s, 0)).filename().string()); });
    sqlite3_close(db);
    return files;
}
void NoCopyRejected(const run_report_struct& report) { EXPECT_TRUE(RejectedFilesOf2002(report).empty()); }
std::string AllMessages(const run_report_struct& report)
{
    std::string all = report.error + "\n";
    for (const std::string& m : report.messages)
        all += m + "\n";
    return all;
}
void RowsAccepted(const run_report_struct& report);
// A step that did not store the record picked again dropped no reject: none is said to be.
void NothingDroppedYet(const run_report_struct& report)
{
    EXPECT_EQ(AllMessages(report).find("value changed"), std::string::npos) << AllMessages(report);
    RowsAccepted(report);
}
void TheSecondFilesCopyRejected(const run_report_struct& report)
{
    EXPECT_EQ(RejectedFilesOf2002(report), (std::multiset<std::string>{"Reread_1002.txt"}));
}

// The rejected record picked again: its value 0.5 later. The first data file as first read
// is kept beside it, where the person's reject finds the record.
void RejectedRecordPickedAgain(Project& p)
{
    const std::string rejected = RecordOfPoint(p.DataFile(0), "2002", RejectedRecord);
    fs::copy_file(p.DataFile(0), fs::path(p.DataFile(0).string() + ".whole"));
    EditLines(p.DataFile(0), [&](std::string& line) {
        if (line == rejected) {
            std::vector<std::string> f = RecordFields(line);
            f[8] = std::to_string(std::stod(f[8]) + 0.5);
            line = JoinedFields(f);
        }
        return true;
    });
}
// The person's reject, which a fresh run of the files picked again finds nothing to take.
void PersonsRejectWhereTheRecordIsGiven(const tessor_parms_struct& parms) { EXPECT_LE(RejectsOfTheRecord(parms), 1); }
// The picked record comes back usable: used by the adjustment, not rejected.
void PickedAgainAndUsable(const run_report_struct& report)
{
    NoCopyRejected(report);
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open_v2(DBManager::DatabasePath(report.parms).c_str(), &db, SQLITE_OPEN_READONLY, nullptr),
              SQLITE_OK);
    int unused = -1;
    QueryRows(db,
              "select count(*) from fb join receiver r on r.id = fb.receiver_id where r.linenum = 1001 and "
              "r.num = 2002 and fb.type <> 'E' and fb.type <> 'N' and fb.wasused = 0",
              [&](sqlite3_stmt* s) { unused = sqlite3_column_int(s, 0); });
    sqlite3_close(db);
    EXPECT_EQ(unused, 0);
}

// The second data file as a failed copy leaves it, or overwritten with 100 kB of noise.
void SecondFileEmptied(Project& p)
{
    fs::copy_file(p.DataFile(1), Kept(p.DataFile(1)));
    const auto time = fs::last_write_time(p.DataFile(1));
    WriteFile(p.DataFile(1), "");
    fs::last_write_time(p.DataFile(1), time + std::chrono::seconds(10));
}

void SecondFileGarbage(Project& p)
{
    fs::copy_file(p.DataFile(1), Kept(p.DataFile(1)));
    std::string noise(100 * 1024, '\0');
    std::uint32_t x = 2463534242u;
    for (char& c : noise) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        c = static_cast<char>(x & 0xFF);
    }
    WriteFile(p.DataFile(1), noise);
}

// The second data file as a copy that stopped in its last record leaves it, and with only
// its last line end missing.
void SecondFileCut(Project& p)
{
    fs::copy_file(p.DataFile(1), Kept(p.DataFile(1)));
    std::string text = ReadFile(p.DataFile(1));
    text.resize(text.size() - 2);
    text.resize(text.rfind('\n') + 1 + text.substr(text.rfind('\n') + 1).size() / 2);
    WriteFile(p.DataFile(1), text);
}

// The same, the rest of its size filled with NULs, as a copy that set the file's size first
// leaves it.
void SecondFileCutAndNulPadded(Project& p)
{
    const std::size_t size = ReadFile(p.DataFile(1)).size();
    SecondFileCut(p);
    std::string text = ReadFile(p.DataFile(1));
    text.resize(size, '\0');
    WriteFile(p.DataFile(1), text);
}

// The data files as multi-observation files: one range a record, read as an L observation
// (the picks left out).
void AsMultiObservationFiles(Project& p)
{
    for (const fs::path& file : p.written.dataFiles)
        EditLines(file, [](std::string& line) {
            const std::vector<std::string> f = RecordFields(line);
            return f.size() < 9 || f[7] != "T";
        });
    p.EditDataFileList([](tessor_parms_struct& parms) {
        parms.Fb_Formats.front().Format = "dhSsRrn#L";
        parms.Fb_Formats.front().Fileformat = 1;
    });
}

void SecondFileWithoutItsLastLineEnd(Project& p)
{
    std::string text = ReadFile(p.DataFile(1));
    text.resize(text.size() - 2);
    WriteFile(p.DataFile(1), text);
}

// An SPS source or receiver file as a copy that stopped 20 bytes before its end leaves it
// (inside its last record), and with only its last line end missing.
void CutTwentyBytesShort(const fs::path& file)
{
    fs::copy_file(file, Kept(file));
    std::string text = ReadFile(file);
    text.resize(text.size() - 20);
    WriteFile(file, text);
}

void WithoutItsLastLineEnd(const fs::path& file)
{
    std::string text = ReadFile(file);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    WriteFile(file, text);
}

void Restored(const fs::path& file)
{
    WriteFile(file, ReadFile(Kept(file)));
    fs::last_write_time(file, fs::last_write_time(file) + std::chrono::seconds(20));
}

void SourceFileCut(Project& p) { CutTwentyBytesShort(p.written.sourceFile); }
void SourceFileRestored(Project& p) { Restored(p.written.sourceFile); }
void SourceFileWithoutItsLastLineEnd(Project& p) { WithoutItsLastLineEnd(p.written.sourceFile); }
void ReceiverFileCut(Project& p) { CutTwentyBytesShort(p.written.receiverFile); }
void ReceiverFileRestored(Project& p) { Restored(p.written.receiverFile); }
void ReceiverFileWithoutItsLastLineEnd(Project& p) { WithoutItsLastLineEnd(p.written.receiverFile); }

// A source file as a copy that stopped after its header leaves it, emptied, or overwritten
// with noise; each kept to be put back.
void HeaderOnly(const fs::path& file)
{
    fs::copy_file(file, Kept(file));
    const std::string text = ReadFile(file);
    WriteFile(file, text.substr(0, text.find('\n') + 1));
}

void SourceFileHeaderOnly(Project& p) { HeaderOnly(p.written.sourceFile); }
void ReceiverFileHeaderOnly(Project& p) { HeaderOnly(p.written.receiverFile); }

void SourceFileEmptied(Project& p)
{
    fs::copy_file(p.written.sourceFile, Kept(p.written.sourceFile));
    WriteFile(p.written.sourceFile, "");
}

void SourceFileGarbage(Project& p)
{
    fs::copy_file(p.written.sourceFile, Kept(p.written.sourceFile));
    std::string noise(64 * 1024, '\0');
    std::uint32_t x = 88172645u;
    for (char& c : noise) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        c = static_cast<char>(x & 0xFF);
    }
    WriteFile(p.written.sourceFile, noise);
}

// The project's shots as a UKOOA P1/90 file in the source file's place (vessel 1, source
// 1, other 1), matched by time.
void SourcesAsP190(Project& p)
{
    SurveyFiles::RewriteSources(p.written.sourceFile, SurveyFiles::SourceLayout::P190);
    p.EditDataFileList([](tessor_parms_struct& parms) {
        parms.P1_Source = true;
        parms.P1_Id = {'S', '1', '1', '1'};
        parms.Source_Matching = 0;
    });
}

// Put back as it was: the same bytes, another time.
void SecondFileRestored(Project& p)
{
    WriteFile(p.DataFile(1), ReadFile(Kept(p.DataFile(1))));
    fs::last_write_time(p.DataFile(1), fs::last_write_time(p.DataFile(1)) + std::chrono::seconds(20));
}

void LastDataFileOff(Project& p)
{
    p.EditDataFileList([](tessor_parms_struct& parms) {
        parms.Fb_Files.pop_back();
        parms.Fb_Indexes.pop_back();
    });
}

void LastDataFileBack(Project& p)
{
    const std::string name = p.written.dataFiles.back().filename().string();
    p.EditDataFileList([&](tessor_parms_struct& parms) {
        parms.Fb_Files.push_back(name);
        parms.Fb_Indexes.push_back(parms.Fb_Indexes.back());
    });
}

void ContentChanged(Project& p)
{
    // Two receivers' records swapped, and 1.5 m added to the ranges of a third.
    EditLines(p.DataFile(0), [](std::string& line) {
        std::vector<std::string> f = RecordFields(line);
        if (f.size() < 9)
            return true;
        if (f[5] == "2001" || f[5] == "2002")
            f[5] = f[5] == "2001" ? "2002" : "2001";
        else if (f[5] == "2003" && f[7] == "L")
            f[8] = std::to_string(std::stod(f[8]) + 1.5);
        std::string joined;
        for (std::size_t i = 0; i < f.size(); ++i)
            joined += (i ? "," : "") + f[i];
        line = joined;
        return true;
    });
}

// 1001/2003 left with one record: solved before, it now fails for want of observations.
void ReceiverLeftWithOneRecord(Project& p)
{
    int kept = 0;
    EditLines(p.DataFile(0), [&](std::string& line) { return !OfPoint(line, "2003") || kept++ < 1; });
}

// What a fresh run stores for it: no measure, pick polynomial or time of the solution it had.
void FailedReceiverHoldsNothingOfItsEarlierSolution(const run_report_struct& report)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(DBManager::DatabasePath(report.parms).c_str(), &db, SQLITE_OPEN_READONLY, nullptr),
              SQLITE_OK);
    std::string held;
    QueryRows(db,
              "select r.status, r.day, c.sma, c.unit_variance, c.num_iterations, c.deg_freedom, "
              "(select count(*) from coefficient k where k.receiver_id = r.id) from receiver r join receiver_compute c "
              "on c.receiver_id = r.id where r.linenum = 1001 and r.num = 2003",
              [&](sqlite3_stmt* s) {
                  for (int k = 0; k < 7; ++k)
                      held += (k ? " " : "") + ColumnText(s, k);
              });
    sqlite3_close(db);
    EXPECT_EQ(held, "1 0 0.0 0.0 0 0 0");
}

void ReceiverDropped(Project& p)
{
    EditLines(p.DataFile(0), [](std::string& line) { return !OfPoint(line, "2003"); });
}

// Every pick of the first file changed, as a line picked again; with the records of its
// points interleaved (each point's rows in two runs, far apart), one point gone from it, or
// a point of the second file's new to it.
void Repicked(Project& p)
{
    EditLines(p.DataFile(0), [](std::string& line) {
        std::vector<std::string> f = RecordFields(line);
        if (f.size() >= 9)
            f[8] = std::to_string(std::stod(f[8]) + 0.75);
        line = JoinedFields(f);
        return true;
    });
}
// The file's odd records first, then its even ones: each point's rows come in two runs.
void InterleavePoints(const fs::path& file)
{
    std::vector<std::string> lines;
    std::istringstream in(ReadFile(file));
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    std::string halves[2];
    for (std::size_t i = 0; i < lines.size(); ++i)
        halves[i % 2] += lines[i] + "\n";
    WriteFile(file, halves[0] + halves[1]);
}
void RepickedInterleaved(Project& p)
{
    Repicked(p);
    InterleavePoints(p.DataFile(0));
}
// Every third record changed, the points interleaved: each run of a point gives some of its
// rows again.
void PartRepickedInterleaved(Project& p)
{
    int seen = 0;
    EditLines(p.DataFile(0), [&](std::string& line) {
        std::vector<std::string> f = RecordFields(line);
        if (f.size() >= 9 && seen++ % 3 == 0) {
            f[8] = std::to_string(std::stod(f[8]) + 0.75);
            line = JoinedFields(f);
        }
        return true;
    });
    InterleavePoints(p.DataFile(0));
}
void RepickedWithAPointGone(Project& p)
{
    Repicked(p);
    ReceiverDropped(p);
}
void RepickedWithAPointNewToIt(Project& p)
{
    Repicked(p);
    std::string taken;
    std::istringstream in(ReadFile(p.DataFile(1)));
    for (std::string line; std::getline(in, line);)
        if (OfPoint(line, "2002"))
            taken += line + "\n";
    WriteFile(p.DataFile(0), ReadFile(p.DataFile(0)) + taken);
}

// Some records of a receiver of the first file also in the second.
void SharedReceiver(Project& p)
{
    std::string shared;
    int n = 0;
    std::istringstream in(ReadFile(p.DataFile(0)));
    for (std::string line; std::getline(in, line);)
        if (OfPoint(line, "2002") && n++ < 8)
            shared += line + "\n";
    WriteFile(p.DataFile(1), ReadFile(p.DataFile(1)) + shared);
}

void FirstDataFileTakenOff(Project& p)
{
    p.EditDataFileList([](tessor_parms_struct& parms) {
        parms.Fb_Files.erase(parms.Fb_Files.begin());
        parms.Fb_Indexes.erase(parms.Fb_Indexes.begin());
    });
}

void ReceiverRecordRemoved(Project& p)
{
    EditLines(p.written.receiverFile,
                       [](std::string& line) { return !(line.size() > 20 && line[0] == 'R' && line.find("2002") != std::string::npos &&
                                                        line.find("1001") != std::string::npos); });
}

// Line 1001 left with its last point in the receiver file: no preplot fits the others (one
// point makes no line), and they are solved from where the data files put them.
void ReceiverRecordsBeforeTheLastPointRemoved(Project& p)
{
    EditLines(p.written.receiverFile, [](std::string& line) {
        return !(line.size() > 20 && line[0] == 'R' && line.find("1001") != std::string::npos &&
                 line.find("2004") == std::string::npos);
    });
}

fs::path Aside(const fs::path& file) { return fs::path(file.string() + ".aside"); }

void LastFileOffFirstMissing(Project& p)
{
    p.EditDataFileList([](tessor_parms_struct& parms) {
        parms.Fb_Files.pop_back();
        parms.Fb_Indexes.pop_back();
    });
    fs::rename(p.DataFile(0), Aside(p.DataFile(0)));
}

void FirstFileBack(Project& p) { fs::rename(Aside(p.DataFile(0)), p.DataFile(0)); }

// 1001/2004 gives no record at first: the project does not hold it.
void ReceiverHeldBack(Project& p)
{
    fs::copy_file(p.DataFile(0), Kept(p.DataFile(0)));
    EditLines(p.DataFile(0), [](std::string& line) { return !OfPoint(line, "2004"); });
}

// Then the first file gives it its records back, and the second file one of them too.
void HeldBackReceiverGivenByBothFiles(Project& p)
{
    std::string first;
    std::istringstream in(ReadFile(Kept(p.DataFile(0))));
    for (std::string line; std::getline(in, line) && first.empty();)
        if (OfPoint(line, "2004"))
            first = line + "\n";
    for (int k : {0, 1}) {
        const auto time = fs::last_write_time(p.DataFile(k));
        WriteFile(p.DataFile(k), k == 0 ? ReadFile(Kept(p.DataFile(0))) : ReadFile(p.DataFile(1)) + first);
        fs::last_write_time(p.DataFile(k), time + std::chrono::seconds(20));
    }
}

// A failure that strikes at an import event of a run.
using Injection = std::function<void(run_options_struct&, const fs::path& database)>;

// The disk fills up at the import's 22nd event, part way through the second data file: no
// file may grow past its size then.
void FullDisk(run_options_struct& options, const fs::path& database)
{
    auto limit = std::make_shared<std::unique_ptr<TestSupport::FileSizeLimit>>();
    auto events = std::make_shared<int>(0);
    options.importEvent = [limit, events, database] {
        if (++*events != 22)
            return;
        std::error_code error;
        std::uintmax_t largest = 0;
        for (const char* suffix : {"", "-wal"}) {
            const std::uintmax_t size = fs::file_size(database.string() + suffix, error);
            if (!error)
                largest = std::max(largest, size);
        }
        *limit = std::make_unique<TestSupport::FileSizeLimit>(largest + 4096);
    };
    options.stageEvent = [limit](const std::string&) { limit->reset(); };
}

// Another program takes the database's write lock at the import's twentieth event, part way through its read of the changed file, and keeps it.
void Locked(run_options_struct& options, const fs::path& database)
{
    auto other = std::make_shared<std::unique_ptr<TestSupport::WritingProcess>>();
    auto events = std::make_shared<int>(0);
    options.importEvent = [other, events, database] {
        if (++*events == 20)
            *other = std::make_unique<TestSupport::WritingProcess>(database.string(), 4000);
    };
    options.stageEvent = [other](const std::string&) { other->reset(); };
}

// The database refuses a write as a full disk would, until RowsAccepted: the step that
// makes it rolls back. on: the table and when; the trigger's own words.
Injection Refused(const std::string& on, const std::string& name = "refused")
{
    return [on, name](run_options_struct&, const fs::path& database) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(database.c_str(), &db), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db,
                               ("create trigger " + name + " before " + on +
                                " begin select raise(abort, 'database or disk is full'); end")
                                   .c_str(),
                               nullptr, nullptr, nullptr),
                  SQLITE_OK)
            << sqlite3_errmsg(db);
        sqlite3_close(db);
    };
}

// The rows of data files whose name ends so, added or written over.
Injection RowsRefused(const std::string& fileNameEnd)
{
    const std::string files = " on fb when new.file_id in (select id from file where path like '%" + fileNameEnd + "')";
    return [added = Refused("insert" + files), over = Refused("update" + files, "refused_over")](
               run_options_struct& options, const fs::path& database) {
        added(options, database);
        over(options, database);
    };
}

// The step that marks the receivers whose rows changed to be solved again, at the end of a
// commit of a re-read's changes.
Injection ReceiversUnsolvedRefused()
{
    return Refused("update of status on receiver when new.status = 0 and old.status <> 0");
}

// The disk fills up once a new data file's observations are all stored, before the import
// records its files as read: the step that stores the rows of the file's receivers.
Injection ReceiversOfANewFileRefused(const std::string& fileNameEnd)
{
    return Refused("insert on sps_attributes when new.receiver_id in (select fb.receiver_id from fb join file f on "
                   "f.id = fb.file_id where f.path like '%" + fileNameEnd + "')");
}

// The import's last step, which records the data files as read.
Injection RecordRefused()
{
    return Refused("update on file when new.status = " + std::to_string(FileStatusUnchanged) +
                   " and new.type = " + std::to_string(DataFileType));
}

void RowsAccepted(const run_report_struct& report)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(DBManager::DatabasePath(report.parms).c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, "drop trigger refused; drop trigger if exists refused_over", nullptr, nullptr, nullptr),
              SQLITE_OK)
        << sqlite3_errmsg(db);
    sqlite3_close(db);
}

// The files recorded to be read again are named.
void FilesToReadAgainNamed(const run_report_struct& report)
{
    std::string messages;
    for (const std::string& m : report.messages)
        messages += m + "\n";
    EXPECT_NE(messages.find("The project database records these data files as still to be read, so the next "
                            "import reads them again: Reread_1001.txt, Reread_1002.txt"),
              std::string::npos)
        << messages;
    RowsAccepted(report);
}

// The receiver that the rolled-back step first stored is stored by the second file as new:
// its position observations and that file's row.
void HeldBackReceiverStoredWhole(const run_report_struct& report)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(DBManager::DatabasePath(report.parms).c_str(), &db, SQLITE_OPEN_READONLY, nullptr),
              SQLITE_OK);
    std::string types;
    QueryRows(db,
              "select fb.type from fb join receiver r on r.id = fb.receiver_id where r.linenum = 1001 and "
              "r.num = 2004 order by fb.type",
              [&](sqlite3_stmt* s) { types += ColumnText(s, 0); });
    long long orphans = -1;
    QueryRows(db, "select count(*) from fb where receiver_id not in (select id from receiver)",
              [&](sqlite3_stmt* s) { orphans = sqlite3_column_int64(s, 0); });
    sqlite3_close(db);
    EXPECT_EQ(types.size(), 3u) << types;
    EXPECT_NE(types.find('E'), std::string::npos) << types;
    EXPECT_NE(types.find('N'), std::string::npos) << types;
    EXPECT_EQ(orphans, 0);
    RowsAccepted(report);
}

void LastDataFileBackAndContentChanged(Project& p)
{
    LastDataFileBack(p);
    ContentChanged(p);
}

// The project database as a program that did not keep the data file's own index left it.
void EarlierLayout(run_options_struct&, const fs::path& database)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(database.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, "alter table fb drop column file_index", nullptr, nullptr, nullptr), SQLITE_OK)
        << sqlite3_errmsg(db);
    sqlite3_close(db);
}

// A first run that fails of itself, not of a failure made for it.
void NothingInjected(run_options_struct&, const fs::path&) {}

void WentThrough(const run_report_struct& report) { EXPECT_TRUE(report.ok) << report.error; }

// A window opening the project meanwhile lists no receiver that was not matched to its preplot.
void OpenedProjectHoldsMatchedReceiversOnly(const run_report_struct& report)
{
    tessor_parms_struct parms = report.parms;
    ImportState state;
    ImportTest::FakeHost host;
    ImportContext context(parms, state, host);
    std::string problem;
    ASSERT_TRUE(ReadDatabase(context, &problem)) << problem;
    EXPECT_FALSE(state.Transponders.empty());
    for (const receiver_struct& r : state.Transponders)
        EXPECT_FALSE(r.compute.E0 == 0.0 && r.compute.N0 == 0.0) << r.linenum << " " << r.num << " " << r.sps_index;
}

struct Round {
    Injection inject;                         // a failure during this resume
    std::function<void(Project&)> afterward;  // what the person mends before the next
    bool unchanged = false;                   // the resume fails and changes nothing stored
    const char* message = "";                 // a message the resume gives
    std::function<void(const run_report_struct&)> check;  // what else must hold after it
};

struct RereadCase {
    const char* name;
    std::function<void(Project&)> prepare;  // before the first run
    Injection firstRun;                     // a failure during the first run
    std::function<void(Project&)> change;   // after the first run
    std::vector<Round> rounds;              // resumes after the change
    // The person's edit after the first run; the fresh run gets it too, and is run again.
    std::function<void(const tessor_parms_struct&)> edit = {};
};

void PrintTo(const RereadCase& c, std::ostream* os) { *os << c.name; }

class Reread : public ::testing::TestWithParam<RereadCase> {
protected:
    Reread()
    {
        spec.name = "Reread";
        spec.receiverLines = 2;
        spec.receiversPerLine = 4;
        spec.observationsPerReceiver = 24;
        spec.kinds = ObservationKinds::Mixed;
        DB::BusyTimeoutMilliseconds = 300;
    }
    ~Reread() override { DB::BusyTimeoutMilliseconds = 60000; }

    run_report_struct Run(const fs::path& work, bool resume, const Injection& inject = {})
    {
        run_options_struct options;
        options.workFolder = work;
        options.resume = resume;
        options.observationBatch = 16;
        if (inject)
            inject(options, work / "Database" / (spec.name + ".db"));
        return RunProject(project.written.projectFile, options);
    }

    survey_spec_struct spec;
    TestSupport::TempDir dir;
    Project project;
};

TEST_P(Reread, AResumeGivesWhatAFreshRunGives)
{
    const RereadCase& c = GetParam();
    project.written = WriteSurveyProject(Survey(spec), dir.Path() / "project");
    if (c.prepare)
        c.prepare(project);
    const fs::path work = dir.Path() / "work";
    const run_report_struct first = Run(work, false, c.firstRun);
    if (c.firstRun) {
        EXPECT_FALSE(first.ok);
    } else {
        ASSERT_TRUE(first.ok) << first.error;
    }
    if (c.edit)
        c.edit(first.parms);
    if (c.change)
        c.change(project);

    int round = 0;
    for (const Round& r : c.rounds) {
        SCOPED_TRACE("resume " + std::to_string(++round));
        const RunState before = StateOf(first, work);
        const run_report_struct resumed = Run(work, true, r.inject);
        const RunState after = StateOf(resumed, work);
        std::string messages = resumed.error + "\n";
        for (const std::string& m : resumed.messages)
            messages += m + "\n";
        if (*r.message) {
            EXPECT_NE(messages.find(r.message), std::string::npos) << messages;
        }
        // Only a failure that changed nothing says so.
        if (!r.unchanged && !resumed.ok) {
            EXPECT_EQ(messages.find(DBManager::RolledBackText), std::string::npos) << messages;
        }
        if (r.check)
            r.check(resumed);
        if (r.unchanged) {
            EXPECT_FALSE(resumed.ok);
            RunState stored = after;
            stored.ok = before.ok;
            stored.sps = before.sps;
            EXPECT_EQ(stored, before) << "before:\n" << Describe(before) << "after:\n" << Describe(after);
            const run_report_struct fresh = Run(dir.Path() / ("fresh" + std::to_string(round)), false);
            EXPECT_EQ(resumed.ok, fresh.ok) << resumed.error << "\n" << fresh.error;
        }
        if (r.afterward)
            r.afterward(project);
    }

    const run_report_struct resumed = Run(work, true);
    run_report_struct fresh = Run(dir.Path() / "fresh", false);
    if (c.edit) {
        c.edit(fresh.parms);
        fresh = Run(dir.Path() / "fresh", true);
    }
    EXPECT_EQ(resumed.ok, fresh.ok) << resumed.error << "\n" << fresh.error;
    EXPECT_EQ(resumed.error, fresh.error) << [&] {
        std::string all;
        for (const std::string& m : resumed.messages)
            all += "resumed: " + m + "\n";
        for (const std::string& m : fresh.messages)
            all += "fresh: " + m + "\n";
        return all;
    }();
    const RunState expected = StateOf(fresh, dir.Path() / "fresh");
    const RunState got = StateOf(resumed, work);
    EXPECT_FALSE(expected.receivers.empty());
    EXPECT_EQ(got, expected) << "resumed:\n" << Describe(got) << "fresh:\n" << Describe(expected);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, Reread,
    ::testing::Values(
        RereadCase{"ContentChanged", {}, {}, ContentChanged, {}},
        RereadCase{"ReceiverDropped", {}, {}, ReceiverDropped, {}},
        RereadCase{"EveryPickChanged", {}, {}, Repicked, {}},
        RereadCase{"EveryPickChangedOfAFileThatSharesAReceiver", SharedReceiver, {}, Repicked, {}},
        RereadCase{"EveryPickChangedAndThePointsInterleaved", {}, {}, RepickedInterleaved, {}},
        RereadCase{"EveryPickChangedAndAPointGone", {}, {}, RepickedWithAPointGone, {}},
        RereadCase{"SomePicksChangedAndThePointsInterleaved", {}, {}, PartRepickedInterleaved, {}},
        RereadCase{"EveryPickChangedAndAPointNewToTheFile", {}, {}, RepickedWithAPointNewToIt, {}},
        // Nothing of its earlier solution stays stored: no pick polynomial of it.
        RereadCase{"SolvedReceiverFailsAfterAReread", {}, {}, ReceiverLeftWithOneRecord,
                   {Round{{}, {}, false, "", FailedReceiverHoldsNothingOfItsEarlierSolution}}},
        RereadCase{"HandedOverThenFirstFileTakenOff", SharedReceiver, {}, FirstDataFileTakenOff, {}},
        RereadCase{"ReceiverRecordRemoved", {}, {}, ReceiverRecordRemoved, {}},
        RereadCase{"ReceiverRecordOfAPointThePersonSplitRemoved", {}, {}, ReceiverRecordsBeforeTheLastPointRemoved, {},
                   PersonsSplit},
        RereadCase{"FileTakenOffWhileAnotherIsMissing", {}, {}, LastFileOffFirstMissing,
                   {Round{{}, FirstFileBack, true, "not found"}}},
        RereadCase{"FullDiskDuringTheFirstImport", {}, FullDisk, {}, {Round{}}},
        RereadCase{"LockDuringAReread", {}, {}, ContentChanged,
                   // The read of a changed file stores nothing until it is whole.
                   {Round{Locked, {}, false, "; nothing was changed."}}},
        RereadCase{"FileIndexChangedOnPartOfAPoint", {}, {}, RedeployedPartWay, {}},
        RereadCase{"FileIndexChangedOnAllOfAPoint", {}, {}, RedeployedWhole, {}},
        RereadCase{"FileIndexGivenBack", RedeployedPartWay, {}, IndexGivenBack, {}},
        // Opened by this program, it learns the indexes its files give; a later change is seen.
        RereadCase{"FileIndexChangedAfterAProjectOfTheEarlierLayoutWasOpened", {}, {}, {},
                   {Round{EarlierLayout, RedeployedPartWay, false, "", WentThrough}}},
        // A read that fails changes nothing stored; the file put back is a touched file.
        RereadCase{"FileEmptiedThenRestored", {}, {}, SecondFileEmptied,
                   {Round{{}, SecondFileRestored, true, "the project keeps the observations it gave before"}}},
        RereadCase{"FileOverwrittenWithGarbageThenRestored", {}, {}, SecondFileGarbage,
                   {Round{{}, SecondFileRestored, true, "the project keeps the observations it gave before"}}},
        RereadCase{"FileCutInItsLastRecordThenRestored", {}, {}, SecondFileCut,
                   {Round{{}, SecondFileRestored, true, "not read to its end, so none of it was stored"}}},
        // So for a multi-observation file, whose observations take part through their shots:
        // the first run meets the file cut, the next the file whole.
        RereadCase{"MultiObservationFileCutAtTheFirstRunThenRestored",
                   [](Project& p) {
                       AsMultiObservationFiles(p);
                       SecondFileCut(p);
                   },
                   NothingInjected, SecondFileRestored, {}},
        RereadCase{"MultiObservationFileNulPaddedAtTheFirstRunThenRestored",
                   [](Project& p) {
                       AsMultiObservationFiles(p);
                       SecondFileCutAndNulPadded(p);
                   },
                   NothingInjected, SecondFileRestored, {}},
        RereadCase{"LastLineEndRemoved", {}, {}, SecondFileWithoutItsLastLineEnd, {Round{{}, {}, false, "", WentThrough}}},
        // So for the SPS source and receiver files: a copy that stopped inside its last
        // record applies nothing and is read again once whole; a whole last record without
        // its line end is read.
        RereadCase{"SourceFileCutInItsLastRecordThenRestored", {}, {}, SourceFileCut,
                   {Round{{}, SourceFileRestored, true,
                          ".S01 line 477: the file ends in the middle of this record (it stops before its fields do, "
                          "with no line end after it), as a copy that stopped leaves it; nothing of the file was "
                          "read, the sources it gave before are kept"}}},
        RereadCase{"ReceiverFileCutInItsLastRecordThenRestored", {}, {}, ReceiverFileCut,
                   {Round{{}, ReceiverFileRestored, true,
                          ": the file ends in the middle of this record (it stops before its fields do, with no line "
                          "end after it), as a copy that stopped leaves it; nothing of the file was read, the "
                          "receivers it gave before are kept"}}},
        // Each file judged on its own: a source file that gives no source keeps the sources
        // it gave, in each reader, and the data files read again find their shots.
        RereadCase{"SourceFileRewrittenToItsHeaderOnlyThenRestored", {}, {}, SourceFileHeaderOnly,
                   {Round{{}, SourceFileRestored, true, "the project keeps the sources it gave before"}}},
        RereadCase{"SourceFileEmptiedThenRestored", {}, {}, SourceFileEmptied,
                   {Round{{}, SourceFileRestored, true, "the project keeps the sources it gave before"}}},
        RereadCase{"SourceFileOverwrittenWithGarbageThenRestored", {}, {}, SourceFileGarbage,
                   {Round{{}, SourceFileRestored, true, "the sources it gave before"}}},
        RereadCase{"ReceiverFileRewrittenToItsHeaderOnlyThenRestored", {}, {}, ReceiverFileHeaderOnly,
                   {Round{{}, ReceiverFileRestored, true, "No receiver records found in"}}},
        RereadCase{"P190SourceFileCutInItsLastRecordThenRestored", SourcesAsP190, {}, SourceFileCut,
                   {Round{{}, SourceFileRestored, true,
                          ".S01 line 477: the file ends in the middle of this record (it stops before its fields do, "
                          "with no line end after it), as a copy that stopped leaves it; nothing of the file was "
                          "read, the sources it gave before are kept"}}},
        RereadCase{"P190SourceFileRewrittenToItsHeaderOnlyThenRestored", SourcesAsP190, {}, SourceFileHeaderOnly,
                   {Round{{}, SourceFileRestored, true, "the project keeps the sources it gave before"}}},
        RereadCase{"P190SourceFileLastLineEndRemoved", SourcesAsP190, {}, SourceFileWithoutItsLastLineEnd,
                   {Round{{}, {}, false, "", WentThrough}}},
        RereadCase{"SourceFileLastLineEndRemoved", {}, {}, SourceFileWithoutItsLastLineEnd,
                   {Round{{}, {}, false, "", WentThrough}}},
        RereadCase{"ReceiverFileLastLineEndRemoved", {}, {}, ReceiverFileWithoutItsLastLineEnd,
                   {Round{{}, {}, false, "", WentThrough}}},
        // A step the database rolled back forgets the receiver it stored: a later file that
        // gives that receiver a row stores it whole.
        RereadCase{"RolledBackStepThenAnotherFileGivesItsNewReceiver", ReceiverHeldBack, {},
                   HeldBackReceiverGivenByBothFiles,
                   {Round{RowsRefused("_1001.txt"), {}, false, "database or disk is full",
                          HeldBackReceiverStoredWhole}}},
        // The person's split holds on the indexes the file gives: each of the file's indexes
        // is split at the person's time.
        RereadCase{"FileIndexesEarlyRecordsOfAPointThePersonSplit", {}, {}, EarlyRecordsRedeployed, {}, PersonsSplit},
        RereadCase{"APointThePersonSplitGetsARecordFromAFileThatNeverGaveIt", {}, {},
                   SplitPointsLastRecordMovedToTheOtherFile, {}, PersonsSplit},
        RereadCase{"APointThePersonSplitGetsRecordsFromANewFile", {}, {}, SplitPointsRecordsCopiedIntoANewFile, {},
                   PersonsSplitAtTheThirteenthRecordsTime},
        RereadCase{"APointThePersonSplitGetsRecordsFromANewFileInMultiObservationFiles", AsMultiObservationFiles, {},
                   SplitPointsRecordsCopiedIntoANewFile, {}, PersonsSplitAtTheSixthRecordsTime},
        RereadCase{"FileIndexesAPointThePersonSplitThenGivesItBack", {}, {}, PointRedeployed,
                   {Round{{}, PointGivenBack}}, PersonsSplit},
        RereadCase{"TheRecordsOfAPersonsRejectAndSplitGoneForARunThenBack", {}, {}, MarkedRecordsTakenOut,
                   {Round{{}, MarkedRecordsPutBack}}, PersonsRejectAndSplit},
        RereadCase{"ARejectedRecordMovedToTheOtherFile", {}, {}, RejectedRecordMovedToTheOtherFile, {}, PersonsReject},
        // The later index of the person's split loses every row for two runs (a line exported
        // short): the index goes, its split is kept, and the rows back make it again.
        RereadCase{"TheRecordsOfASplitsLaterIndexGoneForTwoRunsThenBackTwice", {}, {}, SplitsLaterIndexTakenOut,
                   {Round{}, Round{{}, MarkedRecordsPutBack},
                    Round{{}, SplitsLaterIndexTakenOut, false, "", NoSplitKept}, Round{{}, MarkedRecordsPutBack}},
                   PersonsSplit},
        RereadCase{"TheRecordsOfASplitsLaterIndexGoneForARunThenBackInMultiObservationFiles", AsMultiObservationFiles,
                   {}, SplitsLaterIndexOfTheSixthTakenOut, {Round{{}, MarkedRecordsPutBack}}, PersonsSplitAtTheSixth},
        // So for its first index: its rows back go to it again, not to the split's.
        RereadCase{"TheRecordsOfASplitsFirstIndexGoneForARunThenBack", {}, {}, SplitsFirstIndexTakenOut,
                   {Round{{}, MarkedRecordsPutBack}}, PersonsSplit},
        RereadCase{"TheRecordsOfASplitsFirstIndexGoneForTwoRunsThenBackTwice", {}, {}, SplitsFirstIndexTakenOut,
                   {Round{}, Round{{}, MarkedRecordsPutBack}, Round{{}, SplitsFirstIndexTakenOut},
                    Round{{}, MarkedRecordsPutBack}},
                   PersonsSplit},
        RereadCase{"TheRecordsOfASplitsFirstIndexGoneForARunThenBackInMultiObservationFiles", AsMultiObservationFiles,
                   {}, SplitsFirstIndexOfTheSixthTakenOut, {Round{{}, MarkedRecordsPutBack}}, PersonsSplitAtTheSixth},
        // The later index's rows come back in another file, in the same run or a later one.
        RereadCase{"ASplitsLaterIndexMovedToTheOtherFile", {}, {}, SplitsLaterIndexMovedToTheOtherFile, {},
                   PersonsSplit},
        RereadCase{"APointThePersonSplitMovedWholeToANewFile", {}, {}, SplitPointsRecordsMovedToANewFile, {},
                   PersonsSplit},
        RereadCase{"APointThePersonSplitMovedWholeToTheOtherFile", {}, {}, SplitPointsRecordsMovedToTheOtherFile, {},
                   PersonsSplit},
        RereadCase{"ASplitsFirstIndexGoneWhileANewFileGivesItsLaterIndexRecordsThenBack", {}, {},
                   SplitsFirstIndexTakenOut,
                   {Round{{}, SplitPointsRecordsCopiedIntoANewFile}, Round{{}, MarkedRecordsPutBack}},
                   PersonsSplitAtTheThirteenthRecordsTime},
        // The person's constraint and split outlive their receivers while these have no row:
        // gone from the file, or the file off the list; back, they are constrained and split again.
        RereadCase{"AConstrainedReceiversRecordsGoneForARunThenBack", {}, {}, EveryRecordOf2003TakenOut,
                   {Round{{}, MarkedRecordsPutBack}}, PersonsConstraintOf2003},
        RereadCase{"AConstrainedReceiversFileTakenOffThenListedAgain", {}, {}, LastDataFileOff,
                   {Round{{}, LastDataFileBack}}, PersonsConstraintOfTheLastFilesPoint},
        RereadCase{"ASplitPointsFileTakenOffThenListedAgain", {}, {}, LastDataFileOff,
                   {Round{{}, LastDataFileBack}}, PersonsSplitOfTheLastFilesPoint},
        RereadCase{"ASplitsLaterIndexGoneForARunThenBackInANewFile", {}, {}, SplitsLaterIndexTakenOut,
                   {Round{{}, TakenOutRecordsPutIntoANewFile}}, PersonsSplit},
        RereadCase{"ASplitsLaterIndexGoneForARunThenBackInTheOtherFile", {}, {}, SplitsLaterIndexTakenOut,
                   {Round{{}, TakenOutRecordsPutIntoTheOtherFile}}, PersonsSplit},
        // Both files give one record, the person rejects the second file's copy: while that
        // copy is gone no copy is rejected, and back it takes its reject again.
        RereadCase{"ARejectedCopyOfARecordBothFilesGiveGoneForARunThenBack", RecordInBothFiles, {},
                   SecondFilesCopyTakenOut,
                   {Round{{}, SecondFileRestored, false, "", NoCopyRejected},
                    Round{{}, {}, false, "", TheSecondFilesCopyRejected}},
                   PersonsRejectOfTheSecondFilesCopy},
        // A rejected record picked again: its reject is dropped, said so, and the pick is used.
        // The first resume cannot store the commit that holds the record picked again: it
        // drops nothing, and says nothing of it.
        RereadCase{"ARejectedRecordPickedAgain", {}, {}, RejectedRecordPickedAgain,
                   {Round{ReceiversUnsolvedRefused(), {}, false, "database or disk is full", NothingDroppedYet},
                    Round{{}, {}, false, "1 reject of a record whose value changed was dropped", PickedAgainAndUsable}},
                   PersonsRejectWhereTheRecordIsGiven},
        // A record given twice, both copies rejected: the copy that went and came back takes its
        // reject again, not the copy that kept its own.
        RereadCase{"BothCopiesOfARecordRejectedOneGoneForARunThenBack", RejectedRecordGivenTwice, {},
                   SecondCopyTakenOut, {Round{{}, MarkedRecordsPutBack}}, PersonsRejectOfBothCopies},
        // Both gone for a run, then back: each copy takes one of the two rejects.
        RereadCase{"BothCopiesOfARecordRejectedBothGoneForARunThenBack", RejectedRecordGivenTwice, {},
                   BothCopiesTakenOut, {Round{{}, MarkedRecordsPutBack}}, PersonsRejectOfBothCopies},
        // Picked again, then put back: the old value takes its reject again, in either kind of
        // data file.
        RereadCase{"ARejectedRecordPickedAgainThenPutBack", {}, {}, RejectedRecordPickedAgain,
                   {Round{{}, MarkedRecordsPutBack, false, "1 reject of a record whose value changed was dropped",
                          PickedAgainAndUsable}},
                   PersonsRejectWhereTheRecordIsGiven},
        RereadCase{"ARejectedRecordPickedAgainThenPutBackInMultiObservationFiles", AsMultiObservationFiles, {},
                   RejectedRecordPickedAgain,
                   {Round{{}, MarkedRecordsPutBack, false, "1 reject of a record whose value changed was dropped",
                          PickedAgainAndUsable}},
                   PersonsRejectWhereTheRecordIsGiven},
        // The record moves to a file read before its own, in one run: its reject follows it.
        RereadCase{"ARejectedRecordMovedToTheFileReadBeforeIt", {}, {}, SecondFilesRejectedRecordMovedToTheFirst, {},
                   PersonsRejectInTheSecondFile},
        // The rejected record of a shot shot again (same point and index, a second later, the same
        // value) gone for a run: the second shot's record keeps its own status; back, the first
        // takes its reject again.
        RereadCase{"TheRejectedRecordOfAShotShotAgainGoneForARunThenBack", RejectedRecordsShotShotAgain, {},
                   RejectedRecordTakenOut, {Round{{}, MarkedRecordsPutBack, false, "", NoCopyRejected}},
                   PersonsReject},
        RereadCase{"TheRejectedRecordOfAShotShotAgainGoneForARunThenBackInMultiObservationFiles",
                   [](Project& p) {
                       AsMultiObservationFiles(p);
                       RejectedRecordsShotShotAgain(p);
                   },
                   {}, RejectedRecordTakenOut, {Round{{}, MarkedRecordsPutBack, false, "", NoCopyRejected}},
                   PersonsReject},
        // A reject kept by a version that did not keep its file goes to its record back.
        RereadCase{"ARejectKeptByAnEarlierVersionThenItsRecordBack", {}, {}, MarkedRecordsTakenOut,
                   {Round{}, Round{KeptMarksOfTheEarlierLayout, MarkedRecordsPutBack}}, PersonsReject},
        // An index the file changed before a project of the earlier layout was opened: a
        // receiver whose rows the file now tells apart takes the file's indexes.
        RereadCase{"FileIndexChangedBeforeAProjectOfTheEarlierLayoutWasOpened", {}, {}, RedeployedPartWay,
                   {Round{EarlierLayout}}},
        // Nothing the import read was stored, but the new file is listed and both files are
        // recorded to be read again: the messages say so, not that the database is as it was.
        RereadCase{"DatabaseFullBeforeTheImportStoresAnything", LastDataFileOff, {}, LastDataFileBackAndContentChanged,
                   {Round{RowsRefused(".txt"), {}, false,
                          "none of the observations read was stored, and the project keeps the observations it held; "
                          "the data files new to the project are listed in it as not read yet",
                          FilesToReadAgainNamed}}},
        RereadCase{"DatabaseFullWhenTheImportIsRecorded", LastDataFileOff, {}, LastDataFileBack,
                   {Round{RecordRefused(), {}, false,
                          "stays stored: the observations of 1 data file, with 4 receivers new to the project. Those "
                          "are not matched to the preplot yet, so the project does not show them until the next "
                          "import",
                          [](const run_report_struct& report) {
                              OpenedProjectHoldsMatchedReceiversOnly(report);
                              RowsAccepted(report);
                          }}}},
        // What stays stored is said: the new file's observations and receivers, which a
        // window does not show until they are matched, and the file to be read again.
        RereadCase{"FullDiskWhileANewFileIsStored", LastDataFileOff, {}, LastDataFileBack,
                   {Round{ReceiversOfANewFileRefused("_1002.txt"), {}, false,
                          "stays stored (the observations of 1 data file read whole), with 4 receivers new to the "
                          "project, which the project does not show until the next import",
                          [](const run_report_struct& report) {
                              OpenedProjectHoldsMatchedReceiversOnly(report);
                              std::string messages;
                              for (const std::string& m : report.messages)
                                  messages += m + "\n";
                              EXPECT_NE(messages.find("so the next import reads them again: Reread_1002.txt\n"),
                                        std::string::npos)
                                  << messages;
                              RowsAccepted(report);
                          }}}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// The position observations' days, by type and day, as the project stores them.
std::map<std::string, long long> PositionObservationDays(const run_report_struct& report)
{
    std::map<std::string, long long> days;
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open_v2(DBManager::DatabasePath(report.parms).c_str(), &db, SQLITE_OPEN_READONLY, nullptr),
              SQLITE_OK);
    QueryRows(db, "select type, day, count(*) from fb where type = 'E' or type = 'N' group by type, day",
              [&](sqlite3_stmt* s) { days[ColumnText(s, 0) + " day " + ColumnText(s, 1)] = sqlite3_column_int64(s, 2); });
    sqlite3_close(db);
    return days;
}

// A survey in the year's last days, resumed after its year changed to one of another length:
// its position observations take the day a fresh read gives them, whichever receivers were
// solved again.
TEST(RereadYear, AYearOfAnotherLengthGivesThePositionObservationsTheirFreshDay)
{
    survey_spec_struct spec;
    spec.name = "Year";
    spec.receiverLines = 2;
    spec.receiversPerLine = 3;
    spec.observationsPerReceiver = 16;
    spec.startDay = 362;
    TestSupport::TempDir dir;
    const written_survey_struct written = WriteSurveyProject(Survey(spec), dir.Path() / "project");
    for (const int year : {2024, 2023}) {
        SCOPED_TRACE(year);
        SurveyFiles::EditProject(written.projectFile, [&](tessor_parms_struct& p) { p.Start_Year = year; });
        run_options_struct options;
        options.workFolder = dir.Path() / "work";
        options.resume = year == 2023;
        const run_report_struct resumed = RunProject(written.projectFile, options);
        ASSERT_TRUE(resumed.ok) << resumed.error;
        options.workFolder = dir.Path() / ("fresh" + std::to_string(year));
        options.resume = false;
        const run_report_struct fresh = RunProject(written.projectFile, options);
        ASSERT_TRUE(fresh.ok) << fresh.error;
        const std::map<std::string, long long> days = PositionObservationDays(fresh);
        EXPECT_EQ(days.at("E day " + std::to_string(year == 2024 ? 366 : 365)), 6);
        EXPECT_EQ(PositionObservationDays(resumed), days);
    }
}

// Each receiver's observation rows and the day and time its split began ("line point
// index" -> "rows day time"), as the project stores them.
std::map<std::string, std::string> SplitsAndRows(const run_report_struct& report)
{
    std::map<std::string, std::string> receivers;
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open_v2(DBManager::DatabasePath(report.parms).c_str(), &db, SQLITE_OPEN_READONLY, nullptr),
              SQLITE_OK);
    QueryRows(db,
              "select r.linenum, r.num, r.sps_index, (select count(*) from fb where fb.receiver_id = r.id and "
              "fb.type <> 'E' and fb.type <> 'N'), r.split_day, r.split_time from receiver r",
              [&](sqlite3_stmt* s) {
                  receivers[ColumnText(s, 0) + " " + ColumnText(s, 1) + " " + ColumnText(s, 2)] =
                      ColumnText(s, 3) + " " + ColumnText(s, 4) + " " + ColumnText(s, 5);
              });
    sqlite3_close(db);
    return receivers;
}

// The first observation of 1001/2003 (from 1, in time order) on a day after the year's end.
std::size_t FirstObservationOfTheNewYear(const run_report_struct& report, std::int32_t yearLength)
{
    std::size_t first = 0;
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open_v2(DBManager::DatabasePath(report.parms).c_str(), &db, SQLITE_OPEN_READONLY, nullptr),
              SQLITE_OK);
    std::size_t k = 0;
    QueryRows(db,
              "select fb.day from fb join receiver r on r.id = fb.receiver_id where r.linenum = 1001 and r.num = 2003 "
              "and fb.type <> 'E' and fb.type <> 'N' order by fb.day, fb.time",
              [&](sqlite3_stmt* s) {
                  ++k;
                  if (first == 0 && sqlite3_column_int(s, 0) > yearLength)
                      first = k;
              });
    sqlite3_close(db);
    return first;
}

// Each stored row's day and its receiver's day and time ("line point index type time" ->
// days), as the project stores them.
std::map<std::string, std::string> StoredDays(const run_report_struct& report)
{
    std::map<std::string, std::string> days;
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open_v2(DBManager::DatabasePath(report.parms).c_str(), &db, SQLITE_OPEN_READONLY, nullptr),
              SQLITE_OK);
    QueryRows(db,
              "select r.linenum, r.num, r.sps_index, fb.type, fb.time, fb.day, r.day, r.time from fb join receiver r "
              "on r.id = fb.receiver_id",
              [&](sqlite3_stmt* s) {
                  std::string& text = days[ColumnText(s, 0) + " " + ColumnText(s, 1) + " " + ColumnText(s, 2) + " " +
                                           ColumnText(s, 3) + " " + ColumnText(s, 4)];
                  text += (text.empty() ? "" : ", ") + ColumnText(s, 5) + " of " + ColumnText(s, 6) + " " +
                          ColumnText(s, 7);
              });
    sqlite3_close(db);
    return days;
}

// A point over the year's end whose rows of the year before leave its file for a run, then
// come back: each resume stores the days a fresh run of the same files stores (its rows of
// the new year no longer moved on past the year's end while they are its only rows).
TEST(RereadYear, ThePointsRowsOfTheYearBeforeGoneAndBackTakeTheirFreshDays)
{
    for (const int year : {2023, 2024}) {
        SCOPED_TRACE(year);
        const int length = year == 2024 ? 366 : 365;
        survey_spec_struct spec;
        spec.name = "YearGone";
        spec.receiverLines = 2;
        spec.receiversPerLine = 4;
        spec.observationsPerReceiver = 24;
        spec.yearLength = length;
        spec.startDay = length;
        spec.startSecond = 86400 - 3300;
        TestSupport::TempDir dir;
        Project p;
        p.written = WriteSurveyProject(Survey(spec), dir.Path() / "project");
        SurveyFiles::EditProject(p.written.projectFile, [&](tessor_parms_struct& parms) { parms.Start_Year = year; });
        run_options_struct options;
        options.workFolder = dir.Path() / "work";
        const run_report_struct first = RunProject(p.written.projectFile, options);
        ASSERT_TRUE(first.ok) << first.error;
        const std::size_t newYear = FirstObservationOfTheNewYear(first, length);
        ASSERT_GT(newYear, 1u);
        const auto resumedEqualsFresh = [&](const char* step) {
            SCOPED_TRACE(step);
            run_options_struct resume = options;
            resume.resume = true;
            const run_report_struct resumed = RunProject(p.written.projectFile, resume);
            ASSERT_TRUE(resumed.ok) << resumed.error;
            run_options_struct again = options;
            again.workFolder = dir.Path() / ("fresh" + std::string(step));
            const run_report_struct fresh = RunProject(p.written.projectFile, again);
            ASSERT_TRUE(fresh.ok) << fresh.error;
            EXPECT_EQ(StateOf(resumed, options.workFolder), StateOf(fresh, again.workFolder));
            EXPECT_EQ(StoredDays(resumed), StoredDays(fresh));
        };
        RecordsOfTheSplitPointTakenOut(p, 1, static_cast<int>(newYear) - 1);
        resumedEqualsFresh("gone");
        MarkedRecordsPutBack(p);
        resumedEqualsFresh("back");
    }
}

// The person's split of a point after the year's end; the split's
// later index loses its rows for a run, the project's year changes to one of another length
// while they are gone, and they come back: the split is made again where a fresh run of the
// files with the person's split in the new year makes it.
TEST(RereadYear, ASplitKeptWhileItsRowsAreGoneFollowsAChangeOfTheYear)
{
    for (const auto& [was, now] : {std::pair{2024, 2023}, std::pair{2023, 2024}}) {
        SCOPED_TRACE(std::to_string(was) + " to " + std::to_string(now));
        survey_spec_struct spec;
        spec.name = "SplitYear";
        spec.receiverLines = 2;
        spec.receiversPerLine = 4;
        spec.observationsPerReceiver = 24;
        // Shot in the last day of 2023, the year ends part way through the point's
        // observations; the project's year is set wrong at first, or changed to a wrong one.
        spec.yearLength = 365;
        spec.startDay = 365;
        spec.startSecond = 86400 - 3300;
        TestSupport::TempDir dir;
        Project p;
        p.written = WriteSurveyProject(Survey(spec), dir.Path() / "project");
        const auto year = [&](int y) {
            SurveyFiles::EditProject(p.written.projectFile, [&](tessor_parms_struct& parms) { parms.Start_Year = y; });
        };
        year(was);
        run_options_struct options;
        options.workFolder = dir.Path() / "work";
        const run_report_struct first = RunProject(p.written.projectFile, options);
        ASSERT_TRUE(first.ok) << first.error;
        // At its second observation of the new year: one of that day stays before the split.
        const std::size_t split = FirstObservationOfTheNewYear(first, was == 2024 ? 366 : 365) + 1;
        ASSERT_GT(split, 2u);
        SurveyFiles::PersonsSplit(first.parms, 1001, 2003, split);
        const std::map<std::string, std::string> splitBefore = SplitsAndRows(first);
        ASSERT_EQ(splitBefore.count("1001.0 2003.0 2"), 1u);

        options.resume = true;
        RecordsOfTheSplitPointTakenOut(p, static_cast<int>(split), 1 << 30);
        const run_report_struct gone = RunProject(p.written.projectFile, options);
        ASSERT_TRUE(gone.ok) << gone.error;
        ASSERT_EQ(SplitsAndRows(gone).count("1001.0 2003.0 2"), 0u);
        year(now);
        ASSERT_TRUE(RunProject(p.written.projectFile, options).ok);
        MarkedRecordsPutBack(p);
        const run_report_struct back = RunProject(p.written.projectFile, options);
        ASSERT_TRUE(back.ok) << back.error;

        options.workFolder = dir.Path() / "fresh";
        options.resume = false;
        run_report_struct fresh = RunProject(p.written.projectFile, options);
        ASSERT_TRUE(fresh.ok) << fresh.error;
        SurveyFiles::PersonsSplit(fresh.parms, 1001, 2003, split);
        options.resume = true;
        fresh = RunProject(p.written.projectFile, options);
        ASSERT_TRUE(fresh.ok) << fresh.error;
        EXPECT_EQ(SplitsAndRows(back), SplitsAndRows(fresh));
        EXPECT_EQ(StateOf(back, dir.Path() / "work"), StateOf(fresh, dir.Path() / "fresh"));
    }
}

}  // namespace

namespace {

// The shots in use, by line and point.
std::set<std::pair<double, double>> SourcesInUse(const std::vector<source_struct>& sources)
{
    std::set<std::pair<double, double>> used;
    for (const source_struct& s : sources)
        if (s.use)
            used.emplace(s.linenum, s.num);
    return used;
}

// Plot after one multi-observation file changed reads that file alone: the shots the other
// file's observations take part through stay in use, and so they are when the project is
// opened again from its database.
TEST(MultiObservationSources, APlotThatReadsOneFileKeepsTheShotsOfTheOthersInUse)
{
    survey_spec_struct spec;
    spec.name = "Shots";
    spec.receiverLines = 2;
    spec.receiversPerLine = 2;
    spec.observationsPerReceiver = 16;
    spec.kinds = ObservationKinds::Ranges;
    TestSupport::TempDir dir;
    Project project{WriteSurveyProject(Survey(spec), dir.Path() / "project")};
    AsMultiObservationFiles(project);
    tessor_parms_struct parms;
    double version = 0.0;
    ASSERT_TRUE(LoadProjectFile(project.written.projectFile.string(), version, parms));
    parms.Project_Name = spec.name;
    const auto plot = [&](ImportState& state, bool force) {
        ImportTest::FakeHost host;
        ImportContext context(parms, state, host);
        context.Pages = PagesOf(parms);
        InputFilesChanged(context);
        return SyncInputFiles(context) && LoadInputFiles(context, false, force, MatchTranspondersToPreplot);
    };
    ImportState state;
    ASSERT_TRUE(plot(state, true));
    const std::set<std::pair<double, double>> used = SourcesInUse(state.Sources);
    ASSERT_GT(used.size(), 10u);

    EditLines(project.DataFile(1), [](std::string& line) {
        std::vector<std::string> f = RecordFields(line);
        if (f.size() > 8 && f[5] == "2001")
            f[8] += "1";
        line = JoinedFields(f);
        return true;
    });
    ASSERT_TRUE(plot(state, false));
    EXPECT_EQ(SourcesInUse(state.Sources), used);

    ImportState reopened;
    ImportTest::FakeHost host;
    ImportContext reopen(parms, reopened, host);
    ASSERT_TRUE(ReadDatabase(reopen));
    EXPECT_EQ(SourcesInUse(reopened.Sources), used);
}

}  // namespace
