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

// The first data file as the first run read it: a change keeps a copy of it beside.
fs::path FirstDataFileAsRead(const tessor_parms_struct& parms)
{
    const fs::path file = fs::path(parms.Fb_Folder) / parms.Fb_Files.front();
    const fs::path whole = file.string() + ".whole";
    return fs::exists(whole) ? whole : file;
}

// The person's reject of the observation that the 5th record of 1001/2002 gave.
void PersonsReject(const tessor_parms_struct& parms)
{
    const std::vector<std::string> f = RecordFields(RecordOfPoint(FirstDataFileAsRead(parms), "2002", RejectedRecord));
    ASSERT_GE(f.size(), 9u);
    const double time = std::stoi(f[1].substr(0, 2)) * 3600.0 + std::stoi(f[1].substr(3, 2)) * 60.0 +
                        std::stoi(f[1].substr(6, 2));
    DBManager db(parms);
    std::vector<receiver_struct> receivers;
    ASSERT_TRUE(db.ReadReceivers(receivers, false, true));
    int rejected = 0;
    for (receiver_struct& r : receivers) {
        if (r.linenum != 1001 || r.num != 2002)
            continue;
        ASSERT_TRUE(ReadReceiverObservations(r, db));
        for (FB_struct& fb : r.fbs)
            if (fb.type == f[7][0] && fb.time == time && std::fabs(fb.observed - std::stod(f[8])) < 1e-9) {
                fb.status = ObservationStatus::Reject;
                r.compute.solve = true;
                ASSERT_TRUE(db.WriteReceiverFull(r));
                ++rejected;
            }
    }
    ASSERT_EQ(rejected, 1);
}

void PersonsRejectAndSplit(const tessor_parms_struct& parms)
{
    PersonsReject(parms);
    PersonsSplit(parms);
}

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
void RepickedInterleaved(Project& p)
{
    Repicked(p);
    std::vector<std::string> lines;
    std::istringstream in(ReadFile(p.DataFile(0)));
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    std::string halves[2];
    for (std::size_t i = 0; i < lines.size(); ++i)
        halves[i % 2] += lines[i] + "\n";
    WriteFile(p.DataFile(0), halves[0] + halves[1]);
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
    std::vector<std::string> lines;
    std::istringstream in(ReadFile(p.DataFile(0)));
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    std::string halves[2];
    for (std::size_t i = 0; i < lines.size(); ++i)
        halves[i % 2] += lines[i] + "\n";
    WriteFile(p.DataFile(0), halves[0] + halves[1]);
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
        RereadCase{"FileIndexesAPointThePersonSplitThenGivesItBack", {}, {}, PointRedeployed,
                   {Round{{}, PointGivenBack}}, PersonsSplit},
        RereadCase{"TheRecordsOfAPersonsRejectAndSplitGoneForARunThenBack", {}, {}, MarkedRecordsTakenOut,
                   {Round{{}, MarkedRecordsPutBack}}, PersonsRejectAndSplit},
        RereadCase{"ARejectedRecordMovedToTheOtherFile", {}, {}, RejectedRecordMovedToTheOtherFile, {}, PersonsReject},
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
