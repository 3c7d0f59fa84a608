// The import of a small synthetic survey into a fresh database, with the transponder matching.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <set>
#include <string>
#include <vector>

#include "compute/Indexmanager.h"
#include "compute/Startrun.h"
#include "compute/Transpondermatch.h"
#include "database/Dbmanager.h"
#include "framework/db/Busywait.h"
#include "framework/utils/Pathutils.h"
#include "framework/utils/Stringutils.h"
#include "import/Cutrecord.h"
#include "import/Importdriver.h"
#include "import/Importtestsupport.h"
#include "import/Projectdatabase.h"
#include "import/Observationimport.h"
#include "model/Recordsearch.h"
#include "model/Spsutils.h"
#include "support/Writingprocess.h"
#include "support/Zipfixture.h"

namespace {

using namespace ImportTest;

// An observation record of the SPS V2.1 preset.
std::string Obs(int shot, double point, const char* value)
{
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, "%10.2f %10.2f %3d %8s %10.2f %10.2f %1d %c %7s", 5001.0,
                  static_cast<double>(shot), 100, ("01:00:" + std::to_string(10 + shot)).c_str(), 1001.0, point, 1,
                  'T', value);
    return std::string(buffer) + "\r\n";
}

Record Station(const std::string& point, const std::string& e, const std::string& n)
{
    return SpsReceiver21("1001", point, '1', "G1").Right(47, 9, e).Right(56, 10, n);
}

class ImportMatching : public ProjectFixture {
protected:
    ImportMatching()
    {
        fbformat_struct format;
        format.Fileformat = 6;
        format.Format = "SSSSSSSSSS ssssssssss ddd hhhhhhhh RRRRRRRRRR rrrrrrrrrr n T xxxxxxx";
        parms.Fb_Formats.push_back(format);
        parms.Start_Year = 2020;

        std::vector<Record> shots;
        for (int i = 1; i <= 6; ++i)
            shots.push_back(SpsSource21("5001", std::to_string(i), '1', "100", "0100" + std::to_string(10 + i)));
        TestSupport::WriteFile(dir / "src" / "shots.s", Lines(shots, Sps21Header));
        // 100 to 102 on a straight line, 103 off it.
        TestSupport::WriteFile(dir / "rcv" / "pre.r",
                               Lines({Station("100", "1000.0", "5000.0"), Station("101", "1010.0", "5005.0"),
                                      Station("102", "1020.0", "5010.0"), Station("103", "1100.0", "4000.0")},
                                     Sps21Header));
        // 101 in both files; 101.5 between preplot points.
        TestSupport::WriteFile(dir / "data" / "a.txt", Obs(1, 101, "100.5") + Obs(2, 101, "101.5") +
                                                           Obs(1, 101.5, "200.5"));
        TestSupport::WriteFile(dir / "data" / "b.txt", Obs(3, 101, "102.5") + Obs(4, 101, "103.5"));
        context.Pages.SDstList = {"shots.s"};
        context.Pages.RDstList = {"pre.r"};
        context.Pages.XDstList = {{"a.txt", 1}, {"b.txt", 1}};
        ImportTest::AgeFiles(dir.Path());
    }

    bool Import(bool force = false)
    {
        Compare();
        return LoadInputFiles(context, true, force, MatchTranspondersToPreplot);
    }

    const receiver_struct* Find(double point) const
    {
        for (const receiver_struct& r : state.Transponders)
            if (r.linenum == 1001 && r.num == point)
                return &r;
        return nullptr;
    }

    // Observations of a receiver as stored in the database, in the order a reader gets them.
    std::vector<FB_struct> Stored(double point)
    {
        DBManager manager(parms);
        receiver_struct r;
        r.linenum = 1001;
        r.num = point;
        r.sps_index = 1;
        if (!manager.ReadReceiver(r, true, false))
            return {};
        return r.fbs;
    }

    std::vector<double> StoredPicks(double point)
    {
        std::vector<double> picks;
        for (const FB_struct& fb : Stored(point))
            if (fb.type == 'T')
                picks.push_back(fb.observed);
        return picks;
    }

    // The stored receivers and observations by value, each receiver's rows in the order
    // stored: what a read gives, whatever ids the rows got. The numbers the import gives a
    // receiver's rows differ between its first read and a read again (which adds no
    // position observations); a read renumbers them.
    std::vector<std::string> StoredObservations(bool withReceivers = true, bool withNumbers = true)
    {
        std::vector<std::string> rows;
        DBManager manager(parms);
        auto* connection = manager.GetDatabase()->GetConnection();
        if (withReceivers)
            if (auto q = connection->Query("select linenum, num, sps_index from receiver order by 1, 2, 3"))
                do
                    rows.push_back("receiver " + q->GetText(0) + " " + q->GetText(1) + " " + q->GetText(2));
                while (q->Next());
        if (auto q = connection->Query(
                std::string("select r.linenum, r.num, f.type, ") + (withNumbers ? "f.idx, " : "") +
                "f.observed, f.day, f.time, f.s_idx, f.status from fb f join receiver r on r.id = f.receiver_id "
                "order by r.linenum, r.num, r.sps_index, f.id"))
            do {
                std::string row;
                for (int column = 0; column < q->ColumnCount(); ++column)
                    row += q->GetText(column) + " ";
                rows.push_back(row);
            } while (q->Next());
        return rows;
    }

    // The highest observation row id ever given: ids are not given twice.
    std::int32_t LastObservationRow()
    {
        DBManager manager(parms);
        return manager.GetDatabase()->GetConnection()->ExecuteScalar(
            "select coalesce(max(seq), 0) from sqlite_sequence where name = 'fb'");
    }

    std::int32_t StatusOf(const std::string& name) const
    {
        for (const file_attributes_struct& f : state.UsedFileList)
            if (Utils::GetFileNameOf(f.path) == name)
                return f.status;
        return -1;
    }

    // The project database as it is now, kept aside and put back.
    void KeepDatabase() { std::filesystem::copy(dir / "db", dir / "kept", std::filesystem::copy_options::recursive); }
    void RestoreDatabase()
    {
        std::filesystem::remove_all(dir / "db");
        std::filesystem::copy(dir / "kept", dir / "db", std::filesystem::copy_options::recursive);
        Reopen();
    }
    // The lists as opening the project reads them.
    void Reopen()
    {
        state = ImportState();
        ASSERT_TRUE(ReadDatabase(context));
    }

    void Touch(const std::string& name, const std::string& text)
    {
        // A later modification time whatever the clock's resolution, still before the read.
        const auto path = dir / "data" / name;
        const auto before = std::filesystem::exists(path)
                                ? std::filesystem::last_write_time(path)
                                : std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
        TestSupport::WriteFile(path, text);
        std::filesystem::last_write_time(path, before + std::chrono::seconds(5));
    }

    // After a first import, b.txt read again brings receiver 102, new to the project, and
    // c.txt, new on the page, gives point newPoint; the database refuses b.txt's row of
    // 401.5, and whatever else triggers add.
    void ReadAgainWithANewReceiverRefused(double newPoint, const std::string& triggers = "")
    {
        ASSERT_TRUE(Import());
        Touch("b.txt", Obs(3, 101, "102.5") + Obs(4, 101, "103.5") + Obs(5, 102, "400.5") + Obs(6, 102, "401.5"));
        Touch("c.txt", Obs(5, newPoint, "500.5"));
        context.Pages.XDstList.push_back({"c.txt", 1});
        DBManager manager(parms);
        ASSERT_TRUE(manager.GetDatabase()->ExecuteScript(
            "create trigger refuse before insert on fb when new.observed = 401.5 begin select raise(abort, "
            "'refused'); end;" + triggers));
    }
};

}  // namespace

TEST_F(ImportMatching, FreshImportGivesOneRecordPerTransponderMatchedAndStored)
{
    ASSERT_TRUE(Import());
    EXPECT_TRUE(messages.Messages().empty());
    EXPECT_TRUE(host.shownWarnings.empty());
    EXPECT_EQ(host.busyHistory, (std::vector<bool>{true, false}));
    ASSERT_EQ(state.Transponders.size(), 2u);
    EXPECT_EQ(state.TransponderLines.size(), 1u);
    EXPECT_TRUE(state.PicksPresent);
    EXPECT_FALSE(state.RangesPresent);

    const receiver_struct* shared = Find(101);
    ASSERT_NE(shared, nullptr);
    // The import keeps no observations: they are stored, position observations first,
    // then the four picks of both files in time order.
    EXPECT_TRUE(shared->fbs.empty());
    const std::vector<FB_struct> fbs = Stored(101);
    ASSERT_EQ(fbs.size(), 6u);
    EXPECT_EQ(fbs[0].type, 'E');
    EXPECT_EQ(fbs[1].type, 'N');
    EXPECT_EQ(fbs[2].observed, 100.5);
    EXPECT_EQ(fbs[5].observed, 103.5);
    EXPECT_EQ(shared->compute.E0, 1010.0);
    EXPECT_EQ(shared->compute.N0, 5005.0);
    EXPECT_EQ(shared->code, "G1");

    const receiver_struct* between = Find(101.5);
    ASSERT_NE(between, nullptr);
    EXPECT_NEAR(between->compute.E0, 1015.0, 1e-3);
    EXPECT_NEAR(between->compute.N0, 5007.5, 1e-3);

    EXPECT_EQ(StoredPicks(101), (std::vector<double>{100.5, 101.5, 102.5, 103.5}));
    DBManager manager(parms);
    std::vector<receiver_struct> stored;
    ASSERT_TRUE(manager.ReadReceivers(stored, false, false));
    ASSERT_EQ(stored.size(), 2u);
    // The matched position is what a reopened project starts from.
    for (const receiver_struct& r : stored)
        if (r.num == 101.5) {
            EXPECT_NEAR(r.compute.E0, 1015.0, 1e-3);
        }
}

// One large data file: the bar moves while the file is read, not only once it is stored, in
// a first read and in a read again; it never goes back and ends full.
TEST_F(ImportMatching, ProgressMovesWhileOneLargeFileIsRead)
{
    std::string text;  // about 500 kB
    for (int i = 0; i < 7000; ++i)
        text += Obs(1 + i % 6, 101, (std::to_string(100 + i % 900) + ".5").c_str());
    context.Pages.XDstList = {{"a.txt", 1}};
    std::vector<std::size_t> steps;  // of each pass, the values shown between empty and full
    for (const char* pass : {"first read", "read again"}) {
        SCOPED_TRACE(pass);
        text += Obs(6, 101, "999.5");
        Touch("a.txt", text);
        host.progress.clear();
        ASSERT_TRUE(Import());
        std::vector<FakeHost::Progress> shown;
        for (const FakeHost::Progress& p : host.progress)
            if (p.status == "Reading data files")
                shown.push_back(p);
        ASSERT_FALSE(shown.empty());
        const std::int64_t total = shown.front().total;
        EXPECT_GT(total, static_cast<std::int64_t>(text.size()) / 2);
        EXPECT_EQ(shown.front().done, 0);
        EXPECT_EQ(shown.back().done, total);
        std::set<std::int64_t> between;
        for (std::size_t k = 0; k < shown.size(); ++k) {
            EXPECT_EQ(shown[k].total, total) << k;
            if (k > 0)
                EXPECT_GE(shown[k].done, shown[k - 1].done) << k;
            if (shown[k].done > 0 && shown[k].done < total)
                between.insert(shown[k].done);
        }
        EXPECT_GE(between.size(), 4u);
        steps.push_back(between.size());
    }
    // Read again, the file is compared with what it stored as it is read: the bar moves as
    // far as the first time, with nothing held back before the read.
    EXPECT_GE(steps[1], steps[0]);
    EXPECT_EQ(StoredPicks(101).size(), 7002u);
}

TEST_F(ImportMatching, ReceiversOfLaterFilesMergeIntoOneSortedList)
{
    // Later files bring receivers that sort before and between those already read.
    TestSupport::WriteFile(dir / "data" / "c.txt", Obs(5, 102, "300.5") + Obs(5, 100, "301.5") + Obs(6, 101, "104.5"));
    TestSupport::WriteFile(dir / "data" / "d.txt", Obs(6, 100, "302.5") + Obs(6, 100, "303.5"));
    context.Pages.XDstList = {{"a.txt", 1}, {"b.txt", 1}, {"c.txt", 1}, {"d.txt", 1}};
    ASSERT_TRUE(Import());
    std::vector<double> points;
    for (const receiver_struct& r : state.Transponders)
        points.push_back(r.num);
    EXPECT_EQ(points, (std::vector<double>{100, 101, 101.5, 102}));
    EXPECT_EQ(StoredPicks(100), (std::vector<double>{301.5, 302.5, 303.5}));
    EXPECT_EQ(StoredPicks(101), (std::vector<double>{100.5, 101.5, 102.5, 103.5, 104.5}));
    EXPECT_EQ(StoredPicks(102), (std::vector<double>{300.5}));
    EXPECT_EQ(Stored(100).size(), 5u);  // one pair of position observations
}

TEST_F(ImportMatching, AChangedFileReplacesOnlyItsOwnObservations)
{
    ASSERT_TRUE(Import());
    // Nothing changed: nothing is read again.
    EXPECT_TRUE(Import());
    for (const file_attributes_struct& f : state.UsedFileList)
        EXPECT_EQ(f.status, FileStatusUnchanged) << f.path;

    Touch("b.txt", Obs(5, 101, "105.5"));
    EXPECT_TRUE(Import());
    ASSERT_EQ(state.Transponders.size(), 2u);
    EXPECT_EQ(StoredPicks(101), (std::vector<double>{100.5, 101.5, 105.5}));
    ASSERT_NE(Find(101), nullptr);
    EXPECT_EQ(Stored(101).size(), 5u);

    // The file row now holds the new size and time: the next start reads nothing.
    Compare();
    for (const file_attributes_struct& f : state.UsedFileList)
        EXPECT_EQ(f.status, FileStatusUnchanged) << f.path;
}

TEST_F(ImportMatching, ASecondImportKeepsTheSolvedPositions)
{
    ASSERT_TRUE(Import());
    // An adjustment moved the transponder and stored it.
    {
        DBManager manager(parms);
        receiver_struct* r = const_cast<receiver_struct*>(Find(101));
        r->compute.E = 1011.25;
        r->status = ReceiverStatus::Solved;
        ASSERT_TRUE(manager.WriteReceiverCompute(*r));
        ASSERT_TRUE(manager.WriteReceiver(*r, false, false));
    }
    Touch("a.txt", Obs(1, 101, "100.5") + Obs(2, 101, "101.5") + Obs(1, 101.5, "200.5") + Obs(6, 102, "300.5"));
    ASSERT_TRUE(Import());
    const receiver_struct* solved = Find(101);
    ASSERT_NE(solved, nullptr);
    EXPECT_EQ(solved->compute.E, 1011.25);
    EXPECT_EQ(solved->compute.E0, 1010.0);
    EXPECT_EQ(solved->status, ReceiverStatus::Solved);
    // The transponder new in this pass sits on a preplot point.
    const receiver_struct* added = Find(102);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->compute.E0, 1020.0);
}

TEST_F(ImportMatching, NoDataFileInUseIsAFailureAndMatchingStillRuns)
{
    context.Pages.XDstList.clear();
    bool matched = false;
    Compare();
    EXPECT_FALSE(LoadInputFiles(context, true, false,
                                [&](const auto&, auto&, const auto&, const auto&, bool, const TransponderFilter&) {
                                    matched = true;
                                }));
    EXPECT_TRUE(matched);
    EXPECT_EQ(messages.Texts(), (std::vector<std::string>{"No data files selected"}));
    EXPECT_EQ(host.busyHistory, (std::vector<bool>{true, false}));
}

// A data page left without files (a folder typed wrong empties it) reads nothing and removes
// nothing unless the person confirms removing every data file's observations; the question
// names what goes. Without a person to ask, the read is refused.
TEST_F(ImportMatching, ReadingWithoutDataFilesRemovesNothingUnlessThePersonConfirms)
{
    ASSERT_TRUE(Import());
    // One transponder adjusted, one of its observations rejected by hand.
    {
        DBManager manager(parms);
        DB::SQLite& connection = *manager.GetDatabase()->GetConnection();
        connection.Execute("update receiver set status = 3, solved = 1 where num = 101");
        connection.Execute("update fb set status = 2 where id = (select min(id) from fb where type = 'T')");
    }
    const std::vector<std::string> stored = StoredObservations();
    const std::size_t listed = state.Transponders.size();
    ASSERT_EQ(listed, 2u);
    context.Pages.XDstList.clear();
    const std::string question =
        "No data files selected\n\nThe data page lists no file. Read so, the project loses the observations of 2 "
        "data files read before, and with them 2 transponders, 1 adjustment result and 1 observation rejected by "
        "hand.\n\nRemove them? No keeps the project as it is: nothing is read, stored or removed.";
    struct Case {
        const char* name;
        bool unattended;
        int answer;
    };
    for (const Case& c : {Case{"No", false, App::IDNO}, Case{"Escape", false, App::IDCANCEL},
                          Case{"RunWithoutWindows", true, App::IDYES}}) {
        SCOPED_TRACE(c.name);
        TestSupport::ScopedRecordingMessageService boxes;
        boxes.ScriptAnswers({c.answer});
        context.Unattended = c.unattended;
        host.busyHistory.clear();
        EXPECT_FALSE(ImportChangedInputs(context));
        ASSERT_EQ(boxes.Messages().size(), 1u);
        if (c.unattended) {
            EXPECT_EQ(boxes.Messages()[0].kind, App::MessageKind::Error);
            EXPECT_NE(boxes.Texts()[0].find("would lose the observations of 2 data files read before, and with them 2 "
                                            "transponders, 1 adjustment result"),
                      std::string::npos)
                << boxes.Texts()[0];
            EXPECT_NE(boxes.Texts()[0].find("Nothing was read, stored or removed."), std::string::npos);
        } else {
            EXPECT_EQ(boxes.Messages()[0].kind, App::MessageKind::Question);
            EXPECT_EQ(boxes.Messages()[0].buttons, App::MB_YESNO | App::MB_DEFBUTTON2);
            EXPECT_EQ(boxes.Texts()[0], question);
        }
        // Nothing read, compared or removed: the database and the lists are as they were.
        EXPECT_TRUE(host.busyHistory.empty());
        EXPECT_EQ(StoredObservations(), stored);
        EXPECT_EQ(state.Transponders.size(), listed);
    }
    context.Unattended = false;

    // The files listed again, nothing was lost: the result and the rejection are there.
    context.Pages.XDstList = {{"a.txt", 1}, {"b.txt", 1}};
    {
        TestSupport::ScopedRecordingMessageService boxes;
        EXPECT_TRUE(ImportChangedInputs(context));
        EXPECT_TRUE(boxes.Texts().empty());
    }
    EXPECT_EQ(StoredObservations(), stored);
    ASSERT_NE(Find(101), nullptr);
    EXPECT_EQ(Find(101)->status, ReceiverStatus::Solved);

    // Confirmed, the observations of every data file go, no second box says that no data
    // file is selected, and one tells what went.
    context.Pages.XDstList.clear();
    TestSupport::ScopedRecordingMessageService boxes;
    boxes.ScriptAnswers({App::IDYES});
    EXPECT_FALSE(ImportChangedInputs(context));
    ASSERT_EQ(boxes.Texts().size(), 2u);
    EXPECT_EQ(boxes.Texts()[0], question);
    EXPECT_EQ(boxes.Texts()[1],
              "Removed from the project database: the observations of 2 data files read before, and with them 2 "
              "transponders, 1 adjustment result and 1 observation rejected by hand (9 observations in all).\n\nThe "
              "project now holds no transponder and no observation.");
    EXPECT_TRUE(state.Transponders.empty());
    EXPECT_TRUE(StoredObservations().empty());
}

TEST_F(ImportMatching, AFileThatFailsIsReportedAndReadAgainNextTime)
{
    parms.Fb_Formats.clear();  // no format: the data files cannot be read
    EXPECT_FALSE(Import());
    ASSERT_EQ(host.shownWarnings.size(), 1u);
    Compare();
    for (const file_attributes_struct& f : state.UsedFileList)
        if (f.type == DataFileType) {
            // Never read whole: still new, so read again and matched.
            EXPECT_EQ(f.status, FileStatusNew) << f.path;
        }
}

TEST_F(ImportMatching, TheSourcesFollowTheMatchingModeEvenWhenNoSourceFileIsRead)
{
    ASSERT_TRUE(Import());
    context.Pages.SourceMatchingTime = false;
    context.Pages.SourceMatchingID = true;
    Touch("b.txt", Obs(4, 101, "104.5"));
    ASSERT_TRUE(Import());
    EXPECT_TRUE(std::is_sorted(state.Sources.begin(), state.Sources.end(), SourceLinePointIndexLess));
    EXPECT_EQ(StoredPicks(101), (std::vector<double>{100.5, 101.5, 104.5}));
}

TEST_F(ImportMatching, ObservationsTheDatabaseDidNotTakeMakeTheStepFail)
{
    TestSupport::WriteFile(dir / "plain", "not a folder");
    parms.Db_Folder = (dir / "plain" / "db").string();
    file_attributes_struct file = UsedFileAttributes((dir / "data").string(), "a.txt", DataFileType);
    file.id = 1;
    file.status = FileStatusNew;
    state.UsedFileList = {file};
    for (int shot = 1; shot <= 6; ++shot) {
        source_struct s;
        s.linenum = 5001;
        s.num = shot;
        s.day = 100;
        s.time = 3610 + shot;
        state.Sources.push_back(s);
    }
    std::vector<std::string> lines;
    EXPECT_FALSE(ReadDataFiles(context, true, false, lines));
    // What was read stays in memory; the reason is in the warnings.
    EXPECT_EQ(state.Transponders.size(), 2u);
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines[0].find("could not be stored"), std::string::npos) << lines[0];
    EXPECT_EQ(state.UsedFileList[0].status, FileStatusNew);
}

namespace {

// Each import step with a database that refuses one kind of write (a trigger raises): the
// step fails, says which database and what could not be stored, and the next import with a database that takes
// the writes reads the files again and stores them.
struct RefusedWriteCase {
    const char* name;
    const char* trigger;   // what follows "create trigger refuse"
    const char* expected;  // in the messages, besides the database path and the reason
    bool start = false;    // the Start button's preparation after a good import
};

void PrintTo(const RefusedWriteCase& c, std::ostream* os) { *os << c.name; }

class RefusedWrite : public ImportMatching, public ::testing::WithParamInterface<RefusedWriteCase> {
protected:
    void Execute(const std::string& sql)
    {
        DBManager manager(parms);
        ASSERT_TRUE(manager.IsOpen());
        ASSERT_TRUE(manager.GetDatabase()->ExecuteScript(sql));
    }

    // Boxes from the first on, and the warnings of every import.
    std::vector<std::string> Shown(std::size_t firstBox = 0) const
    {
        const std::vector<std::string> boxes = messages.Texts();
        std::vector<std::string> all(boxes.begin() + static_cast<std::ptrdiff_t>(firstBox), boxes.end());
        for (const auto& lines : host.shownWarnings)
            all.insert(all.end(), lines.begin(), lines.end());
        return all;
    }

    std::size_t StoredSources()
    {
        DBManager manager(parms);
        std::vector<source_struct> sources;
        EXPECT_TRUE(manager.ReadSources(sources));
        return sources.size();
    }

    StartOutcome Start()
    {
        ComputeRunState run{parms, rmdParms, state.Sources, state.Transponders, sets, currentRow, runMessages};
        StartRequest request;
        request.dataFormatColumn = {1, 1};
        return PrepareComputeRun(request, run).outcome;
    }

    tessor_parms_struct rmdParms;
    ParameterSetLists sets;
    int currentRow = -1;
    std::vector<std::string> runMessages;
};

TEST_P(RefusedWrite, StepFailsNamesTheDatabaseAndTheFilesAreReadAgain)
{
    const RefusedWriteCase& c = GetParam();
    const std::string trigger = std::string("create trigger refuse ") + c.trigger +
                                " begin select raise(abort, 'refused'); end";
    std::vector<std::string> problems;
    if (c.start) {
        ASSERT_TRUE(Import());
        Execute(trigger);
        EXPECT_EQ(Start(), StartOutcome::DatabaseNotWritten);
    } else {
        Execute(trigger);
        InputFilesChanged(context);
        if (SyncInputFiles(context, &problems)) {
            EXPECT_FALSE(LoadInputFiles(context, true, false, MatchTranspondersToPreplot));
        }
    }
    const std::string shown = Utils::JoinLines(Shown()) + Utils::JoinLines(problems);
    EXPECT_NE(shown.find(DBManager::DatabasePath(parms)), std::string::npos) << shown;
    EXPECT_NE(shown.find(c.expected), std::string::npos) << shown;

    // The database takes the writes again: what was not stored is read and stored now.
    Execute("drop trigger refuse");
    const std::size_t boxes = messages.Texts().size();
    host.shownWarnings.clear();
    ASSERT_TRUE(Import());
    EXPECT_TRUE(Shown(boxes).empty()) << Utils::JoinLines(Shown(boxes));
    EXPECT_EQ(StoredSources(), 6u);
    EXPECT_EQ(StoredPicks(101), (std::vector<double>{100.5, 101.5, 102.5, 103.5}));
    for (const file_attributes_struct& f : state.UsedFileList)
        EXPECT_EQ(f.status, FileStatusUnchanged) << f.path;
    if (c.start) {
        EXPECT_NE(Start(), StartOutcome::DatabaseNotWritten);
    }
}

INSTANTIATE_TEST_SUITE_P(
    ImportSteps, RefusedWrite,
    ::testing::Values(
        RefusedWriteCase{"Sources", "before insert on source", "The sources read could not be stored"},
        RefusedWriteCase{"Observations", "before insert on fb", "The data read could not be stored"},
        RefusedWriteCase{"FilesRead", "before update on file when new.status = 4",
                         "The input files read could not be recorded"},
        RefusedWriteCase{"NewFiles", "before insert on file", "The input files could not be compared"},
        // The rows of the files listed before the refused one stay: said, not a rollback.
        RefusedWriteCase{"SecondNewDataFile", "before insert on file when new.path like '%b.txt'",
                         "new to the project are listed as not read yet. No file was recorded as read"},
        RefusedWriteCase{"ComputedRecords", "before delete on receiver_compute",
                         "The receivers could not be written", true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

// Another program writing the project database: the import waits for it once, up to the
// busy timeout, then says who holds it and stores nothing; the next import reads the file.
TEST_F(ImportMatching, ADatabaseBusyWithAnotherProgramIsWaitedForOnceAndNothingIsStored)
{
    ASSERT_TRUE(Import());
    const std::vector<double> picks = StoredPicks(101);
    Touch("b.txt", Obs(3, 101, "102.5") + Obs(4, 101, "109.5"));
    Compare();
    DB::BusyTimeoutMilliseconds = 1000;
    {
        TestSupport::WritingProcess other(DBManager::DatabasePath(parms), 30000);
        ASSERT_TRUE(other.Locked());
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(LoadInputFiles(context, true, false, MatchTranspondersToPreplot));
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_GE(elapsed, 1.0);
        // Once in all, not once per write: the import's one allowance, spent.
        EXPECT_TRUE(DB::BusyWaitGaveUp());
        const double waited = static_cast<double>(DB::BusyWaitedMilliseconds()) / 1000.0;
        EXPECT_GE(waited, 1.0);
        const std::vector<std::string> texts = messages.Texts();
        ASSERT_FALSE(texts.empty());
        const std::string& text = texts.back();
        EXPECT_EQ(text.rfind("The project database is in use by another program (", 0), 0u) << text;
        EXPECT_NE(text.find("process " + std::to_string(other.Pid()) + ")"), std::string::npos) << text;
        // The time said is the time waited, as a person reads it.
        EXPECT_NE(text.find("It was waited for " + DB::BusyWaitedText() + "; nothing was changed."), std::string::npos)
            << text;
    }
    DB::BusyTimeoutMilliseconds = 60000;
    EXPECT_EQ(StoredPicks(101), picks);

    Compare();
    ASSERT_TRUE(Import());
    const std::vector<double> after = StoredPicks(101);
    EXPECT_NE(std::find(after.begin(), after.end(), 109.5), after.end());
}

namespace {

// A used input file that is not on disk (a folder moved, a drive not mounted): the import
// names it and stops, and the project database keeps everything, adjusted results too.
struct MissingCase {
    const char* name;
    std::vector<std::string> removed;  // under the project folder
    bool force;                        // every file read, as an opening whose database failed
    std::vector<std::string> lines;    // the box's lines, "@" standing for the project folder
};

void PrintTo(const MissingCase& c, std::ostream* out) { *out << c.name; }

class MissingInputFile : public ImportMatching, public ::testing::WithParamInterface<MissingCase> {};

}  // namespace

TEST_P(MissingInputFile, IsAnErrorNamingItAndNothingStoredIsRemoved)
{
    const MissingCase& c = GetParam();
    ASSERT_TRUE(Import());
    state.Transponders.front().compute.E = 1234.5;
    state.Transponders.front().compute.N = 6789.5;
    {
        DBManager manager(parms);
        ASSERT_TRUE(manager.WriteReceiverComputes(state.Transponders));
    }
    const std::vector<std::string> stored = StoredRows(parms);
    const std::size_t transponders = state.Transponders.size();
    const std::size_t sources = state.Sources.size();
    const std::size_t boxes = messages.Texts().size();
    for (const std::string& path : c.removed)
        std::filesystem::remove_all(dir / path);

    bool imported = true;
    if (c.force) {
        Compare();
        imported = LoadInputFiles(context, true, true, MatchTranspondersToPreplot);
    } else {
        imported = ImportChangedInputs(context);
    }
    EXPECT_FALSE(imported);
    std::vector<std::string> lines;
    for (std::string line : c.lines)
        lines.push_back(line.replace(line.find('@'), 1, dir.Path().string()));
    const std::vector<std::string> texts = messages.Texts();
    ASSERT_EQ(texts.size(), boxes + 1);
    EXPECT_EQ(texts.back(), Utils::JoinLines(lines) + "\n\nNo input file was read.");
    EXPECT_EQ(messages.Messages().back().kind, App::MessageKind::Error);
    EXPECT_EQ(state.FileErrors, lines);
    EXPECT_TRUE(host.shownWarnings.empty());
    EXPECT_EQ(StoredRows(parms), stored);
    EXPECT_EQ(state.Transponders.size(), transponders);
    EXPECT_EQ(state.Sources.size(), sources);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MissingInputFile,
    ::testing::Values(MissingCase{"DataFile", {"data/a.txt"}, false, {"Data file @/data/a.txt not found"}},
                      MissingCase{"DataFolder",
                                  {"data"},
                                  false,
                                  {"Data file @/data/a.txt not found", "Data file @/data/b.txt not found"}},
                      MissingCase{"DataFolderEverythingRead",
                                  {"data"},
                                  true,
                                  {"Data file @/data/a.txt not found", "Data file @/data/b.txt not found"}},
                      MissingCase{"ReceiverFile", {"rcv/pre.r"}, false, {"Receiver file @/rcv/pre.r not found"}},
                      MissingCase{"SourceFile", {"src/shots.s"}, false, {"Source file @/src/shots.s not found"}},
                      MissingCase{"AllFolders",
                                  {"src", "rcv", "data"},
                                  false,
                                  {"Source file @/src/shots.s not found", "Receiver file @/rcv/pre.r not found",
                                   "Data file @/data/a.txt not found", "Data file @/data/b.txt not found"}}),
    [](const ::testing::TestParamInfo<MissingCase>& info) { return std::string(info.param.name); });

// Taking a file off the pages stays the way to remove what came from it, found or not.
TEST_F(ImportMatching, AMissingFileTakenOffHasItsDataRemoved)
{
    ASSERT_TRUE(Import());
    std::filesystem::remove(dir / "data" / "a.txt");
    EXPECT_FALSE(ImportChangedInputs(context));
    EXPECT_EQ(StoredPicks(101), (std::vector<double>{100.5, 101.5, 102.5, 103.5}));

    context.Pages.XDstList = {{"b.txt", 1}};
    EXPECT_TRUE(Import());
    EXPECT_EQ(StoredPicks(101), (std::vector<double>{102.5, 103.5}));
    EXPECT_TRUE(Stored(101.5).empty());
}

// The observations of a file are stored while it is read, a batch per commit.

TEST_F(ImportMatching, ObservationsStoredInStepsAreThoseOfOneCommit)
{
    // Receivers taking turns, so that a step holds several of them and each is in several steps.
    TestSupport::WriteFile(dir / "data" / "c.txt", Obs(5, 102, "300.5") + Obs(5, 100, "301.5") + Obs(6, 101, "104.5") +
                                                       Obs(6, 102, "302.5") + Obs(6, 100, "303.5"));
    context.Pages.XDstList = {{"a.txt", 1}, {"b.txt", 1}, {"c.txt", 1}};
    ASSERT_TRUE(Import());
    const std::vector<std::string> whole = StoredObservations();
    ASSERT_EQ(whole.size(), 4u + 4 * 2 + 10);
    for (const std::size_t batch : {1, 2, 3}) {
        SCOPED_TRACE(batch);
        parms.Db_Folder = (dir / ("db" + std::to_string(batch))).string();
        state = ImportState();
        context.ObservationBatch = batch;
        ASSERT_TRUE(Import());
        EXPECT_EQ(StoredObservations(), whole);
        EXPECT_EQ(state.Transponders.size(), 4u);
        for (const receiver_struct& r : state.Transponders)
            EXPECT_TRUE(r.fbs.empty());
    }
}

// The window closing at any point of an import that reads a changed file in steps: the
// project keeps either what the file gave before or what it gives now, never part of it,
// and a file not stored whole is read again by the next import.
TEST_F(ImportMatching, AStopBetweenStepsLeavesTheFileAsItWasOrAsItIsAndReadsItAgain)
{
    ASSERT_TRUE(Import());
    const std::vector<std::string> before = StoredObservations();
    KeepDatabase();
    // New values for 101 and a receiver new to the project.
    Touch("b.txt", Obs(3, 101, "105.5") + Obs(4, 102, "400.5") + Obs(5, 101, "106.5") + Obs(6, 102, "401.5"));
    context.ObservationBatch = 1;
    RestoreDatabase();
    ASSERT_TRUE(Import());
    const std::vector<std::string> after = StoredObservations();
    ASSERT_NE(after, before);

    int stoppedAsBefore = 0;
    for (int stopAt = 1;; ++stopAt) {
        SCOPED_TRACE("stopped at check " + std::to_string(stopAt));
        RestoreDatabase();
        int checks = 0;
        host.closingCheck = [&] { host.closing = ++checks >= stopAt; };
        Import();
        host.closingCheck = nullptr;
        host.closing = false;
        if (checks < stopAt)
            break;
        const std::vector<std::string> stored = StoredObservations();
        if (stored == before) {
            ++stoppedAsBefore;
            EXPECT_EQ(Find(102), nullptr);
            Compare();
            EXPECT_NE(StatusOf("b.txt"), FileStatusUnchanged);
        } else {
            EXPECT_EQ(stored, after);
        }
        ASSERT_TRUE(Import());
        EXPECT_EQ(StoredObservations(), after);
    }
    // Before the file, and between each of its four steps.
    EXPECT_GE(stoppedAsBefore, 5);
}

// A data file whose read breaks off after some of its steps were stored: those are removed,
// the project keeps what the file gave before, and the warnings name the file and line.
TEST_F(ImportMatching, AFileThatBreaksOffPartWayKeepsWhatItGaveBefore)
{
    // An archive whose member is named like it.
    const auto writeArchive = [&](const std::string& text) {
        TestSupport::WriteZip(dir / "data" / "b.zip", {{"b", text}});
        const auto path = dir / "data" / "b.zip";
        std::filesystem::last_write_time(path, std::filesystem::last_write_time(path) + std::chrono::seconds(5));
    };
    writeArchive(Obs(3, 101, "102.5") + Obs(4, 101, "103.5"));
    context.Pages.XDstList = {{"a.txt", 1}, {"b.zip", 1}};
    ASSERT_TRUE(Import());
    const std::vector<std::string> before = StoredObservations();

    // Twice the reader's first block, cut short in its second: the steps of the lines of the
    // first block are stored before the read breaks off.
    std::string text;
    for (int i = 0; i < 30000; ++i)
        text += Obs(1 + i % 6, i % 2 ? 101 : 102, std::to_string(500 + i % 400).append(".5").c_str());
    writeArchive(text);
    const auto compressed = TestSupport::FirstZipMemberData(dir / "data" / "b.zip").size;
    TestSupport::TruncateFirstZipMember(dir / "data" / "b.zip", static_cast<std::uint32_t>(compressed * 3 / 4));
    context.ObservationBatch = 1000;
    messages.ScriptAnswers({App::IDYES});
    const std::int32_t lastRow = LastObservationRow();
    EXPECT_FALSE(Import());
    EXPECT_EQ(LastObservationRow(), lastRow);  // its steps waited aside: no row was stored
    EXPECT_EQ(StoredObservations(), before);
    EXPECT_EQ(Find(102), nullptr);
    const std::vector<std::string> boxes = messages.Texts();
    EXPECT_NE(std::find(boxes.begin(), boxes.end(), "Error reading FB file:\n\nb.zip\n\nContinue reading FB files?"),
              boxes.end());
    ASSERT_EQ(host.shownWarnings.size(), 1u);
    const std::string shown = Utils::JoinLines(host.shownWarnings[0]);
    const std::size_t error = shown.find("b.zip line ");
    const std::size_t stored = shown.find("b.zip: not read to its end, so none of it was stored");
    EXPECT_NE(error, std::string::npos) << shown;
    EXPECT_NE(stored, std::string::npos) << shown;
    EXPECT_LT(error, stored) << shown;
    Compare();
    EXPECT_EQ(StatusOf("b.zip"), FileStatusChanged);

    // Whole again: read and stored.
    writeArchive(Obs(3, 101, "105.5") + Obs(4, 102, "400.5"));
    ASSERT_TRUE(Import());
    EXPECT_EQ(StoredPicks(101), (std::vector<double>{100.5, 101.5, 105.5}));
    EXPECT_EQ(StoredPicks(102), (std::vector<double>{400.5}));
}

// A new file whose read breaks off after some of its steps were stored, on a database
// that then refuses to remove them (a full disk): the warning says what stays stored, as
// the database counts it, not that none of the file was stored.
TEST_F(ImportMatching, AFileThatBreaksOffWhoseStepsCannotBeRemovedSaysWhatStays)
{
    ASSERT_TRUE(Import());
    const auto count = [&](const std::string& sql) {
        DBManager manager(parms);
        return manager.GetDatabase()->GetConnection()->ExecuteScalar(sql);
    };
    const std::int32_t receiversBefore = count("select count(*) from receiver");

    std::string text;
    for (int i = 0; i < 30000; ++i)
        text += Obs(1 + i % 6, i % 2 ? 101 : 102, std::to_string(500 + i % 400).append(".5").c_str());
    TestSupport::WriteZip(dir / "data" / "c.zip", {{"c", text}});
    const auto compressed = TestSupport::FirstZipMemberData(dir / "data" / "c.zip").size;
    TestSupport::TruncateFirstZipMember(dir / "data" / "c.zip", static_cast<std::uint32_t>(compressed * 3 / 4));
    context.Pages.XDstList.push_back({"c.zip", 1});
    context.ObservationBatch = 1000;
    {
        DBManager manager(parms);
        ASSERT_TRUE(manager.GetDatabase()->ExecuteScript(
            "create trigger refuse before delete on fb begin select raise(abort, 'database or disk is full'); end"));
    }
    messages.ScriptAnswers({App::IDYES});
    EXPECT_FALSE(Import());

    const std::int32_t rows = count("select count(*) from fb where file_id = (select id from file where path like '%c.zip')");
    const std::int32_t receivers = count("select count(*) from receiver") - receiversBefore;
    ASSERT_GT(rows, 0);
    const std::string shown = Utils::JoinLines(host.shownWarnings.empty() ? std::vector<std::string>{}
                                                                           : host.shownWarnings[0]);
    EXPECT_NE(shown.find("Unable to delete the observations an unfinished read of file"), std::string::npos) << shown;
    EXPECT_NE(shown.find("c.zip: not read to its end, and removing what its read stored failed: " +
                         Utils::FormatCount(rows, "observation row", "observation rows") + " of it and " +
                         Utils::FormatCount(receivers, "receiver new to the project", "receivers new to the project") +
                         " stay stored; the project lists the file as not read, and the next import reads it again"),
              std::string::npos)
        << shown;
    EXPECT_EQ(shown.find("none of it was stored"), std::string::npos) << shown;
    Compare();
    EXPECT_EQ(StatusOf("c.zip"), FileStatusNew);

    // Once the database takes the removal again, the next import stores the file whole.
    {
        DBManager manager(parms);
        ASSERT_TRUE(manager.GetDatabase()->ExecuteScript("drop trigger refuse"));
    }
    TestSupport::WriteZip(dir / "data" / "c.zip", {{"c", Obs(5, 102, "400.5")}});
    const auto path = dir / "data" / "c.zip";
    std::filesystem::last_write_time(path, std::filesystem::last_write_time(path) + std::chrono::seconds(5));
    ASSERT_TRUE(Import());
    EXPECT_EQ(StoredPicks(102), (std::vector<double>{400.5}));
}

// The database refusing a step of a file read again: the steps stored before are removed,
// the file's earlier observations stay, and the next import stores it.
TEST_F(ImportMatching, AStepTheDatabaseRefusesKeepsWhatTheFileGaveBefore)
{
    ASSERT_TRUE(Import());
    const std::vector<std::string> before = StoredObservations(false);
    Touch("b.txt", Obs(3, 101, "105.5") + Obs(4, 102, "400.5") + Obs(5, 101, "106.5") + Obs(6, 102, "401.5"));
    {
        DBManager manager(parms);
        ASSERT_TRUE(manager.GetDatabase()->ExecuteScript(
            "create trigger refuse before insert on fb when new.observed = 106.5 begin select raise(abort, "
            "'refused'); end; create trigger refuse_over before update on fb when new.observed = 106.5 begin "
            "select raise(abort, 'refused'); end"));
    }
    context.ObservationBatch = 1;
    Compare();
    EXPECT_FALSE(Import());
    EXPECT_EQ(StoredObservations(false), before);
    const std::string shown = host.shownWarnings.empty() ? "" : Utils::JoinLines(host.shownWarnings[0]);
    EXPECT_NE(shown.find("The data read could not be stored in the project database " + DBManager::DatabasePath(parms)),
              std::string::npos)
        << shown;
    EXPECT_NE(shown.find("refused"), std::string::npos) << shown;

    {
        DBManager manager(parms);
        ASSERT_TRUE(manager.GetDatabase()->ExecuteScript("drop trigger refuse; drop trigger refuse_over"));
    }
    Compare();
    EXPECT_EQ(StatusOf("b.txt"), FileStatusChanged);
    ASSERT_TRUE(Import());
    EXPECT_EQ(StoredPicks(101), (std::vector<double>{100.5, 101.5, 105.5, 106.5}));
    EXPECT_EQ(StoredPicks(102), (std::vector<double>{400.5, 401.5}));
}

// A file read again that brings a receiver new to the project, whose rows the database
// refuses: a file read after it in the same import stores that receiver as new, nothing
// is stored under an id no receiver has, and the next import stores the refused rows.
TEST_F(ImportMatching, AReceiverIdOfARolledBackReadAgainIsNotUsedByTheNextFile)
{
    ASSERT_NO_FATAL_FAILURE(ReadAgainWithANewReceiverRefused(102));
    const auto orphans = [&] {
        DBManager manager(parms);
        return manager.GetDatabase()->GetConnection()->ExecuteScalar(
            "select count(*) from fb where receiver_id not in (select id from receiver)");
    };
    EXPECT_FALSE(Import());
    EXPECT_EQ(orphans(), 0);
    EXPECT_EQ(StoredPicks(101), (std::vector<double>{100.5, 101.5, 102.5, 103.5}));
    EXPECT_EQ(StoredPicks(102), (std::vector<double>{500.5}));
    {
        DBManager manager(parms);
        ASSERT_TRUE(manager.GetDatabase()->ExecuteScript("drop trigger refuse"));
    }
    ASSERT_TRUE(Import());
    EXPECT_EQ(orphans(), 0);
    std::vector<double> picks = StoredPicks(102);
    std::sort(picks.begin(), picks.end());
    EXPECT_EQ(picks, (std::vector<double>{400.5, 401.5, 500.5}));
    const receiver_struct* added = Find(102);
    ASSERT_NE(added, nullptr);
    DBManager manager(parms);
    EXPECT_EQ(manager.GetDatabase()->GetConnection()->ExecuteScalar(
                  "select id from receiver where linenum = 1001 and num = 102"),
              added->id);
}

// A file read again that brings a receiver new to the project, whose commit rolls back,
// and a later file that stores another new receiver under the id the rolled-back commit
// had handed out; then the import's last step fails. The list holds only receivers the
// database holds, and the message counts only the new receiver that was stored.
TEST_F(ImportMatching, AReceiverOfARolledBackReadAgainIsNeitherListedNorCountedAsStored)
{
    ASSERT_NO_FATAL_FAILURE(ReadAgainWithANewReceiverRefused(
        103, " create trigger keep before update on receiver begin select raise(abort, 'kept'); end"));
    EXPECT_FALSE(Import());
    std::vector<std::string> stored;
    {
        DBManager manager(parms);
        if (auto q = manager.GetDatabase()->GetConnection()->Query("select num, id from receiver order by linenum, num, sps_index"))
            do
                stored.push_back(Utils::FormatDoubleDot(q->GetDouble(0)) + " " + q->GetText(1));
            while (q->Next());
    }
    std::vector<std::string> listed;
    for (const receiver_struct& r : state.Transponders)
        listed.push_back(Utils::FormatDoubleDot(r.num) + " " + std::to_string(r.id));
    EXPECT_EQ(listed, stored);
    EXPECT_EQ(Find(102), nullptr);
    std::string shown;
    for (const std::vector<std::string>& warnings : host.shownWarnings)
        shown += Utils::JoinLines(warnings) + "\n";
    EXPECT_NE(shown.find("what the import's earlier steps stored stays stored, with 1 receiver new to the project"),
              std::string::npos)
        << shown;
}

// Everything read again though nothing changed (as an opening whose database failed does),
// the process ended between two steps: the next import finds the file not read, removes
// what it stored and reads it again, so the project holds each observation once.
TEST_F(ImportMatching, AForcedReadEndedBetweenStepsIsReadAgain)
{
    ASSERT_TRUE(Import());
    // As sets: a file read again stores its rows after those of the files that were not.
    const auto storedSet = [&] {
        std::vector<std::string> rows = StoredObservations(true, false);
        std::sort(rows.begin(), rows.end());
        return rows;
    };
    const std::vector<std::string> stored = storedSet();
    KeepDatabase();
    context.ObservationBatch = 1;
    int ended = 0;
    for (int endAt = 1;; ++endAt) {
        SCOPED_TRACE("ended at check " + std::to_string(endAt));
        RestoreDatabase();
        Compare();
        const pid_t child = ::fork();
        if (child == 0) {
            int checks = 0;
            host.closingCheck = [&] {
                if (++checks == endAt)
                    ::kill(::getpid(), SIGKILL);
            };
            LoadInputFiles(context, true, true, MatchTranspondersToPreplot);
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        Reopen();
        ASSERT_TRUE(Import());
        EXPECT_EQ(storedSet(), stored);
        if (!WIFSIGNALED(status))
            break;
        ++ended;
    }
    EXPECT_GE(ended, 5);
}

namespace {

// A file read again is compared with what it stored: only the receivers whose rows it
// gives otherwise are solved again; the others keep their rows as stored, ids and results.
struct ComparisonCase {
    const char* name;
    std::string a;                // a.txt as read again
    std::vector<double> marked;   // the receivers to be solved again
};

void PrintTo(const ComparisonCase& c, std::ostream* os) { *os << c.name; }

// An observation record as Obs gives it, of another type.
std::string ObsOfType(char type, int shot, double point, const char* value)
{
    std::string record = Obs(shot, point, value);
    record[record.find(" T ") + 1] = type;
    return record;
}

class RereadComparison : public ImportMatching, public ::testing::WithParamInterface<ComparisonCase> {
protected:
    // "id observed status" of each stored observation of the receiver.
    std::vector<std::string> RowsOf(double point)
    {
        std::vector<std::string> rows;
        DBManager manager(parms);
        auto* connection = manager.GetDatabase()->GetConnection();
        if (auto q = connection->Query("select r.num, f.id, f.observed, f.status, f.resid from fb f join receiver r "
                                       "on r.id = f.receiver_id order by f.id"))
            do
                if (q->GetDouble(0) == point)
                    rows.push_back(q->GetText(1) + " " + q->GetText(2) + " " + q->GetText(3) + " " + q->GetText(4));
            while (q->Next());
        return rows;
    }
};

TEST_P(RereadComparison, MarksTheReceiversWhoseRowsChanged)
{
    const ComparisonCase& c = GetParam();
    ASSERT_TRUE(Import());
    // Every receiver solved, its observations with results.
    {
        DBManager manager(parms);
        for (receiver_struct& r : state.Transponders) {
            r.status = ReceiverStatus::Solved;
            r.solved = true;
            r.compute.solve = false;
            ASSERT_TRUE(manager.WriteReceiverCompute(r));
            ASSERT_TRUE(manager.WriteReceiver(r, false, false));
        }
        manager.GetDatabase()->GetConnection()->Execute("update fb set status = 3, resid = 0.25");
    }
    std::map<double, std::vector<std::string>> before;
    for (const double point : {101.0, 101.5})
        before[point] = RowsOf(point);

    Touch("a.txt", c.a);
    ASSERT_TRUE(Import());
    std::vector<receiver_struct> stored;
    {
        DBManager manager(parms);
        ASSERT_TRUE(manager.ReadReceivers(stored, false, false));
    }
    std::vector<double> marked;
    for (const receiver_struct& r : stored)
        if (r.compute.solve || r.status == ReceiverStatus::NotComputed)
            marked.push_back(r.num);
    EXPECT_EQ(marked, c.marked);
    for (const auto& [point, rows] : before)
        if (std::find(c.marked.begin(), c.marked.end(), point) == c.marked.end()) {
            EXPECT_EQ(RowsOf(point), rows) << point;
        }
}

INSTANTIATE_TEST_SUITE_P(
    Changes, RereadComparison,
    ::testing::Values(
        ComparisonCase{"NothingChanged", Obs(1, 101, "100.5") + Obs(2, 101, "101.5") + Obs(1, 101.5, "200.5"), {}},
        ComparisonCase{"ValueChanged", Obs(1, 101, "100.5") + Obs(2, 101, "101.7") + Obs(1, 101.5, "200.5"), {101}},
        ComparisonCase{"RowAdded",
                       Obs(1, 101, "100.5") + Obs(2, 101, "101.5") + Obs(1, 101.5, "200.5") + Obs(2, 101.5, "201.5"),
                       {101.5}},
        ComparisonCase{"RowRemoved", Obs(1, 101, "100.5") + Obs(1, 101.5, "200.5"), {101}},
        ComparisonCase{"RowsInAnotherOrder", Obs(1, 101.5, "200.5") + Obs(2, 101, "101.5") + Obs(1, 101, "100.5"), {}},
        ComparisonCase{"TextColumnChanged",
                       Obs(1, 101, "100.5") + Obs(2, 101, "101.5") + ObsOfType('H', 1, 101.5, "200.5"),
                       {101.5}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// The data file formats there are: the single-observation reader (the SPS V2.1 preset and
// a delimited format of the person's) and the multi-observation reader, fixed and delimited.
struct FileFormatCase {
    const char* name;
    int fileformat;
    int fieldtype;
    const char* format;
};

void PrintTo(const FileFormatCase& c, std::ostream* os) { *os << c.name; }

class CutDataFile : public ImportMatching, public ::testing::WithParamInterface<FileFormatCase> {
protected:
    CutDataFile()
    {
        fbformat_struct& format = parms.Fb_Formats.front();
        format.Fileformat = GetParam().fileformat;
        format.Fieldtype = GetParam().fieldtype;
        format.Format = GetParam().format;
        format.Delimiter = ",";
        TestSupport::WriteFile(dir / "data" / "a.txt", Rec(1, 101, "100.5") + Rec(2, 101, "101.5"));
        TestSupport::WriteFile(dir / "data" / "b.txt", Rec(3, 101, "102.5") + Rec(4, 101, "103.5"));
        ImportTest::AgeFiles(dir.Path());
    }

    // A record of the case's layout, with its line end.
    std::string Rec(int shot, double point, const char* value) const
    {
        if (GetParam().fieldtype == 0)
            return Obs(shot, point, value);
        char buffer[128];
        std::snprintf(buffer, sizeof buffer, "5001,%d,100,01:00:%d,1001,%g,1,T,%s\r\n", shot, 10 + shot, point, value);
        return buffer;
    }

    // The values of the receiver's observations as stored, but its position's.
    std::vector<double> StoredValues(double point)
    {
        std::vector<double> values;
        for (const FB_struct& fb : Stored(point))
            if (fb.type != 'E' && fb.type != 'N')
                values.push_back(fb.observed);
        return values;
    }

    std::string Warnings() const
    {
        std::string all;
        for (const std::vector<std::string>& shown : host.shownWarnings)
            all += Utils::JoinLines(shown) + "\n";
        return all;
    }
};

}  // namespace

// A copy that stopped in the middle of its last record is a read that failed: nothing of
// the file is applied, it is not recorded as read, and once whole it is read again.
TEST_P(CutDataFile, EndingInsideARecordAppliesNothingAndTheWholeFileIsReadAgain)
{
    ASSERT_TRUE(Import());
    const std::vector<std::string> before = StoredObservations();
    const std::int32_t lastRow = LastObservationRow();

    // The first record changed, the second (of a receiver not stored yet) cut off in its middle.
    const std::string first = Rec(3, 101, "105.5");
    const std::string second = Rec(4, 102, "400.5");
    Touch("b.txt", first + second.substr(0, second.size() / 2));
    EXPECT_FALSE(Import());
    EXPECT_EQ(StoredObservations(), before);
    EXPECT_EQ(LastObservationRow(), lastRow);
    EXPECT_EQ(Find(102), nullptr);
    const std::string shown = Warnings();
    const std::size_t cut = shown.find("b.txt line 2: the file ends in the middle of this record");
    const std::size_t kept = shown.find("b.txt: not read to its end, so none of it was stored; the project keeps "
                                        "what it held of the file, and the next import reads it again");
    EXPECT_NE(cut, std::string::npos) << shown;
    EXPECT_NE(kept, std::string::npos) << shown;
    EXPECT_LT(cut, kept) << shown;
    EXPECT_EQ(state.FileErrors.size(), 1u);
    Compare();
    EXPECT_EQ(StatusOf("b.txt"), FileStatusChanged);

    // Put back whole: read and stored.
    host.shownWarnings.clear();
    Touch("b.txt", first + second);
    ASSERT_TRUE(Import()) << Warnings();
    EXPECT_EQ(StoredValues(101), (std::vector<double>{100.5, 101.5, 105.5}));
    EXPECT_EQ(StoredValues(102), (std::vector<double>{400.5}));
    Compare();
    EXPECT_EQ(StatusOf("b.txt"), FileStatusUnchanged);
}

// A last record that is whole but lacks only its line end is read as any other.
TEST_P(CutDataFile, AWholeLastRecordWithoutItsLineEndIsRead)
{
    ASSERT_TRUE(Import());
    std::string text = Rec(3, 101, "105.5") + Rec(4, 102, "400.5");
    text.resize(text.size() - 2);  // without its CR LF
    Touch("b.txt", text);
    ASSERT_TRUE(Import()) << Warnings();
    EXPECT_EQ(StoredValues(101), (std::vector<double>{100.5, 101.5, 105.5}));
    EXPECT_EQ(StoredValues(102), (std::vector<double>{400.5}));
    EXPECT_TRUE(state.FileErrors.empty());
    Compare();
    EXPECT_EQ(StatusOf("b.txt"), FileStatusUnchanged);
}

// How the file's last line ends decides, by one rule for every reader and layout, whether
// the file's end cut a record: a file that ends in NUL bytes (a copy that stopped and kept
// its size), or a last line, with no line end after it, that stops before its key or value
// fields do (delimited: before such a field begins, or with its last field shorter than in
// every record before it), fails the whole file and is named with its line; any other last
// line is read as every line is. A record ended by its line end that does not hold its
// fields whole (an empty value, a fixed-width field it ends inside, a NUL byte) is skipped
// and named, a fault of the file told at every import while the file stays as it is.
TEST_P(CutDataFile, EveryWayALastLineEndsIsJudgedByOneRule)
{
    ASSERT_TRUE(Import());
    KeepDatabase();
    const bool fixed = GetParam().fieldtype == 0;
    const std::string first = Rec(3, 101, "105.5");
    std::string last = Rec(4, 102, "400.5");
    last.resize(last.size() - 2);  // without its CR LF
    const std::size_t inPoint = fixed ? 48 : last.find(",102,") + 2;
    const std::size_t atValue = last.size() - 5;  // "400.5" ends the record
    enum class Outcome { Cut, Read, Skipped };
    struct LastLineCase {
        const char* name;
        std::string text;
        Outcome fixed, delimited;
        std::vector<double> stored;  // the values of point 102 when read
        long long line = 2;          // of the cut or skipped record
        const char* fault = "the record did not convert and was skipped";  // of a skipped record
    };
    const std::string nul(2, '\0');
    std::string withNul = last;
    withNul[inPoint] = '\0';
    const std::vector<LastLineCase> cases = {
        {"cut inside a key field", first + last.substr(0, inPoint), Outcome::Cut, Outcome::Cut, {}},
        // A delimited field ends where the record does: "40" of 400.5 has fewer decimals
        // than the value had in every record before it.
        {"cut inside the value field", first + last.substr(0, atValue + 2), Outcome::Cut, Outcome::Cut, {}},
        {"cut one character short of the value's end", first + last.substr(0, last.size() - 1), Outcome::Cut,
         Outcome::Cut, {}},
        {"cut where the value begins", first + last.substr(0, atValue), Outcome::Cut, Outcome::Cut, {}},
        {"cut where the value begins, blanks after it", first + last.substr(0, atValue) + "  ", Outcome::Cut,
         Outcome::Cut, {}},
        {"cut, NUL bytes after it", first + last.substr(0, inPoint) + nul, Outcome::Cut, Outcome::Cut, {}},
        // What a copy that stopped leaves when it kept the file's size.
        {"cut inside the value, padded with NUL bytes", first + last.substr(0, atValue + 2) + std::string(3, '\0'),
         Outcome::Cut, Outcome::Cut, {}},
        {"whole, then NUL bytes", first + last + "\r\n" + std::string(40, '\0'), Outcome::Cut, Outcome::Cut, {}, 3},
        {"an offset record cut", first + "[TRAN_Y] 1001       102", Outcome::Cut, Outcome::Cut, {}},
        {"the only record, cut", last.substr(0, inPoint), Outcome::Cut, Outcome::Cut, {}, 1},
        {"whole", first + last, Outcome::Read, Outcome::Read, {400.5}},
        {"whole, blanks after it", first + last + "   ", Outcome::Read, Outcome::Read, {400.5}},
        {"whole, ended by a CR alone", first + last + "\r", Outcome::Read, Outcome::Read, {400.5}},
        {"whole, then an empty line", first + last + "\r\n\r\n", Outcome::Read, Outcome::Read, {400.5}},
        {"whole, then a blank line without its end", first + last + "\r\n   ", Outcome::Read, Outcome::Read,
         {400.5}},
        // Ended by a line end: a short record as any other, which a file holds whole.
        {"short inside a key field, ended by a CR", first + last.substr(0, inPoint) + "\r", Outcome::Skipped,
         Outcome::Skipped, {}},
        // A delimited field ends at the line end: "400." is whole there.
        {"one character short of the value, ended by its line end", first + last.substr(0, last.size() - 1) + "\r\n",
         Outcome::Skipped, Outcome::Read, {400}},
        {"an empty value, ended by its line end",
         first + last.substr(0, atValue) + std::string(fixed ? 5 : 0, ' ') + "\r\n", Outcome::Skipped,
         Outcome::Skipped, {}},
        {"a NUL inside the record, ended by its line end", first + withNul + "\r\n", Outcome::Skipped,
         Outcome::Skipped, {}, 2, "the record holds a NUL byte and was skipped"},
    };
    const std::vector<std::string> before = StoredObservations();
    for (const LastLineCase& c : cases) {
        SCOPED_TRACE(c.name);
        RestoreDatabase();
        host.shownWarnings.clear();
        Touch("b.txt", c.text);
        const Outcome expected = fixed ? c.fixed : c.delimited;
        const bool imported = Import();
        const std::string shown = Warnings();
        const std::string line = "b.txt line " + std::to_string(c.line) + ": ";
        if (expected == Outcome::Cut) {
            // The runner's exit code follows the file errors: the import fails, and stores nothing of the file.
            EXPECT_FALSE(imported);
            EXPECT_EQ(StoredObservations(), before);
            EXPECT_EQ(StatusOf("b.txt"), FileStatusChanged);
            ASSERT_EQ(state.FileErrors.size(), 1u);
            EXPECT_EQ(state.FileErrors[0].rfind(line + "the file ends in the middle of this record", 0), 0u)
                << state.FileErrors[0];
            EXPECT_NE(shown.find(state.FileErrors[0]), std::string::npos) << shown;
            continue;
        }
        EXPECT_TRUE(imported) << shown;
        EXPECT_EQ(StoredValues(101), (std::vector<double>{100.5, 101.5, 105.5}));
        // A skipped record stores nothing, never a shorter number.
        EXPECT_EQ(StoredValues(102), expected == Outcome::Skipped ? std::vector<double>{} : c.stored);
        if (expected == Outcome::Read) {
            EXPECT_TRUE(state.FileErrors.empty()) << shown;
            continue;
        }
        EXPECT_EQ(state.FileErrors, std::vector<std::string>{line + c.fault});
        // Told again by the next import while the file stays as it is.
        ASSERT_TRUE(Import());
        EXPECT_EQ(state.FileErrors,
                  std::vector<std::string>{line + c.fault + " (as read before; the file has not changed since)"});
    }
}

INSTANTIATE_TEST_SUITE_P(
    Formats, CutDataFile,
    ::testing::Values(
        FileFormatCase{"SingleObservationFixedWidth", 6, 0,
                       "SSSSSSSSSS ssssssssss ddd hhhhhhhh RRRRRRRRRR rrrrrrrrrr n T xxxxxxx"},
        FileFormatCase{"SingleObservationDelimited", 0, 1, "SsdhRrnTx"},
        FileFormatCase{"MultiObservationFixedWidth", 1, 0,
                       "SSSSSSSSSS ssssssssss ddd hhhhhhhh RRRRRRRRRR rrrrrrrrrr n   LLLLLLL"},
        FileFormatCase{"MultiObservationDelimited", 1, 1, "SsdhRrn#L"}),
    [](const auto& info) { return std::string(info.param.name); });

// Data files that give the receivers' positions, no receiver file: opened from its
// database, the project holds a preplot copied from the stored transponders, solved
// positions and all. An import that reads no receiver file matches nothing held again, so a
// solved transponder keeps its initial position and result, in the list as stored.
TEST_F(ImportMatching, WithoutAReceiverFileReadHeldTranspondersAreNotMatchedAgain)
{
    fbformat_struct format;
    format.Fieldtype = 1;
    format.Delimiter = ",";
    format.Format = "SsdhRrnTxIJ";
    parms.Fb_Formats[0] = format;
    parms.has_receiver_positions = true;
    TestSupport::WriteFile(dir / "data" / "a.txt", "5001,1,100,01:00:11,1001,101,1,T,100.5,1010.0,5005.0\r\n"
                                                   "5001,2,100,01:00:12,1001,101,1,T,101.5,1010.0,5005.0\r\n");
    TestSupport::WriteFile(dir / "data" / "b.txt", "5001,3,100,01:00:13,1001,101,1,T,102.5,1010.0,5005.0\r\n");
    context.Pages.RDstList = {};
    ImportTest::AgeFiles(dir.Path());
    ASSERT_TRUE(Import());
    // An adjustment moved the transponder and stored it.
    {
        DBManager manager(parms);
        receiver_struct* r = const_cast<receiver_struct*>(Find(101));
        ASSERT_NE(r, nullptr);
        ASSERT_EQ(r->compute.E0, 1010.0);
        r->compute.E = 1011.25;
        r->status = ReceiverStatus::Solved;
        r->compute.solve = false;
        ASSERT_TRUE(manager.WriteReceiverCompute(*r));
        ASSERT_TRUE(manager.WriteReceiver(*r, false, false));
    }
    Reopen();
    ASSERT_TRUE(Import());
    std::vector<receiver_struct> stored;
    ASSERT_TRUE(DBManager(parms).ReadReceivers(stored, false, false));
    ASSERT_EQ(stored.size(), 1u);
    for (const receiver_struct* r : std::vector<const receiver_struct*>{Find(101), &stored.front()}) {
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->compute.E0, 1010.0);
        EXPECT_EQ(r->compute.E, 1011.25);
        EXPECT_EQ(r->status, ReceiverStatus::Solved);
        EXPECT_FALSE(r->compute.solve);
    }
}


namespace {

// A preplot station of either revision: point, position, code and water depth.
Record PreplotStation(bool revision10, const std::string& point, const std::string& e, const std::string& n,
                      const std::string& code = "G1", const std::string& depth = "25.5")
{
    if (revision10)
        return SpsReceiver10("1001", point, '1').At(27, code).Right(43, 4, depth).Right(47, 9, e).Right(56, 10, n);
    return SpsReceiver21("1001", point, '1', code).Right(41, 6, depth).Right(47, 9, e).Right(56, 10, n);
}

// The receiver file's edits: each a list of the stations written in turn, one import each.
struct PreplotEditCase {
    const char* name;
    bool revision10;
    bool reopen;  // the project opened again before each import, as a resumed run does
    std::vector<std::vector<std::string>> edits;  // of each: the points written; "101 moved" for a moved 101
    bool multiObservation = false;  // the data files delimited multi-observation records
};

void PrintTo(const PreplotEditCase& c, std::ostream* os) { *os << c.name; }

class PreplotEdit : public ImportMatching, public ::testing::WithParamInterface<PreplotEditCase> {
protected:
    void WritePreplot(const std::vector<std::string>& points)
    {
        const bool r10 = GetParam().revision10;
        std::vector<Record> stations;
        for (const std::string& p : points) {
            if (p == "100") stations.push_back(PreplotStation(r10, "100", "1000.0", "5000.0"));
            if (p == "101") stations.push_back(PreplotStation(r10, "101", "1010.0", "5005.0", "G2", "26.5"));
            if (p == "101 moved") stations.push_back(PreplotStation(r10, "101", "1013.0", "5004.0", "G7", "31.0"));
            if (p == "101 recoded") stations.push_back(PreplotStation(r10, "101", "1010.0", "5005.0", "G5", "26.5"));
            // Another point depth and time of the record, its position and water depth as they were.
            if (p == "101 retimed")
                stations.push_back(PreplotStation(r10, "101", "1010.0", "5005.0", "G2", "26.5")
                                       .Right(r10 ? 33 : 31, 4, "7.5")
                                       .At(75, "101500"));
            if (p == "102") stations.push_back(PreplotStation(r10, "102", "1020.0", "5010.0"));
            if (p == "103") stations.push_back(PreplotStation(r10, "103", "1100.0", "4000.0"));
        }
        const auto path = dir / "rcv" / "pre.r";
        const auto before = std::filesystem::last_write_time(path);
        TestSupport::WriteFile(path, Lines(stations, r10 ? "" : Sps21Header));
        std::filesystem::last_write_time(path, before + std::chrono::seconds(5));
    }

    // The person's constraint of 101, in the list and stored.
    void Constrain101()
    {
        DBManager manager(parms);
        for (receiver_struct& r : state.Transponders)
            if (r.num == 101) {
                r.compute.constrained = true;
                ASSERT_TRUE(manager.WriteReceiver(r, false, false));
            }
    }

    // What the matching gives each receiver, stored and listed: line name, code, SPS
    // attributes, initial position, position observations, and the constraint and movement
    // detection that go with a result.
    std::vector<std::string> Matched()
    {
        std::vector<std::string> rows;
        DBManager manager(parms);
        auto* connection = manager.GetDatabase()->GetConnection();
        for (const char* sql :
             {"select r.num, r.linename, r.code, r.rmd_status, r.rmd_count, s.static_correction, s.point_depth, "
              "s.seismic_datum, s.uphole_time, s.water_depth, s.surface_elevation, s.day_str, s.time_str, "
              "printf('%.6f %.6f %.6f', c.E0, c.N0, c.Z0), c.constrained, c.num_obs from receiver r join sps_attributes s on "
              "s.receiver_id = r.id join receiver_compute c on c.receiver_id = r.id",
              "select r.num, f.type, f.I, f.J from fb f join receiver r on r.id = f.receiver_id where f.type in "
              "('E', 'N')",
              "select 'rmd', (select count(*) from rmd_results), (select count(*) from rmd_data), (select count(*) "
              "from rmd_fb_idx)"})
            if (auto q = connection->Query(sql))
                do {
                    std::string row = "stored";
                    for (int column = 0; column < q->ColumnCount(); ++column)
                        row += " " + q->GetText(column);
                    rows.push_back(row);
                } while (q->Next());
        for (const receiver_struct& r : state.Transponders)
            rows.push_back("listed " + Utils::FormatText("%.2f ", r.num) + r.linename + " " + r.code + " " +
                           Utils::FormatText("%.6f %.6f %.6f %.2f ", r.compute.E0, r.compute.N0, r.compute.Z0,
                                             r.sps_attributes.water_depth) +
                           std::to_string(static_cast<int>(r.rmd_status)) + " " +
                           std::to_string(r.compute.constrained) + " " + std::to_string(r.compute.num_obs));
        std::sort(rows.begin(), rows.end());
        return rows;
    }
};

}  // namespace

// After a run that solved every receiver (movement detection and the person's constraint on
// 101), the receiver file is edited: 101 taken off it (it lies on the line between 100 and
// 102, where it is interpolated, or no fit is left of the line), moved with another code and depth, given another code, or
// another point depth and time, or taken off and put back. The receivers the edit changed are solved again and hold what a fresh read of the
// final files gives them, the person's constraint replayed; the others stay solved.
TEST_P(PreplotEdit, GivesWhatAFreshReadOfTheFinalFilesGives)
{
    const PreplotEditCase& c = GetParam();
    if (c.revision10)
        host.revisionAnswer = SpsRevision1;
    if (c.multiObservation) {
        fbformat_struct& format = parms.Fb_Formats.front();
        format.Fileformat = 1;
        format.Fieldtype = 1;
        format.Format = "SsdhRrn#L";
        format.Delimiter = ",";
        TestSupport::WriteFile(dir / "data" / "a.txt", "5001,1,100,01:00:11,1001,101,1,T,100.5\r\n"
                                                       "5001,2,100,01:00:12,1001,101,1,T,101.5\r\n");
        TestSupport::WriteFile(dir / "data" / "b.txt", "5001,3,100,01:00:13,1001,101,1,T,102.5\r\n");
        ImportTest::AgeFiles(dir.Path());
    }
    WritePreplot({"100", "101", "102", "103"});
    ASSERT_TRUE(Import());
    {
        DBManager manager(parms);
        for (receiver_struct& r : state.Transponders) {
            r.status = ReceiverStatus::Solved;
            r.compute.solve = false;
            r.compute.deg_freedom = 7;
            r.compute.sma = 0.25;
            if (r.num == 101) {
                r.compute.constrained = true;
                r.rmd_status = RmdStatus::Winsize;
                r.rmd.status = RmdStatus::Winsize;
                r.rmd_count = 1;
                r.rmd.data.resize(2);
                r.rmd.fb_idx.resize(1);
            }
            ASSERT_TRUE(manager.WriteReceiver(r, false, true));
        }
    }
    for (const std::vector<std::string>& edit : c.edits) {
        WritePreplot(edit);
        if (c.reopen)
            Reopen();
        ASSERT_TRUE(Import());
    }
    const receiver_struct* edited = Find(101);
    ASSERT_NE(edited, nullptr);
    EXPECT_EQ(edited->status, ReceiverStatus::NotComputed);
    EXPECT_TRUE(edited->compute.solve);
    const std::vector<std::string> resumed = Matched();
    // Those to be solved again hold no result of the run before, as after a fresh read.
    std::vector<receiver_struct> stored;
    ASSERT_TRUE(DBManager(parms).ReadReceivers(stored, false, false));
    for (const std::vector<receiver_struct>* list : {&stored, &state.Transponders})
        for (const receiver_struct& r : *list)
            if (r.status != ReceiverStatus::Solved) {
                EXPECT_EQ(r.compute.deg_freedom, 0) << r.num;
                EXPECT_EQ(r.compute.sma, 0.0) << r.num;
            }

    std::filesystem::remove_all(dir / "db");
    state = ImportState();
    ASSERT_TRUE(Import());
    Constrain101();
    EXPECT_EQ(resumed, Matched());
}

INSTANTIATE_TEST_SUITE_P(
    Edits, PreplotEdit,
    ::testing::Values(
        PreplotEditCase{"Removed", false, false, {{"100", "102", "103"}}},
        PreplotEditCase{"RemovedOpenedAgain", false, true, {{"100", "102", "103"}}},
        // No fit is left on the line: 101 starts from where its data file put it.
        PreplotEditCase{"RemovedWithoutAFit", false, true, {{"100"}}},
        PreplotEditCase{"RemovedWithoutAFitMultiObservation", false, false, {{"100"}}, true},
        PreplotEditCase{"Moved", false, false, {{"100", "101 moved", "102", "103"}}},
        PreplotEditCase{"Recoded", false, false, {{"100", "101 recoded", "102", "103"}}},
        PreplotEditCase{"RetimedRevision10", true, false, {{"100", "101 retimed", "102", "103"}}},
        PreplotEditCase{"Restored", false, true, {{"100", "102", "103"}, {"100", "101", "102", "103"}}},
        PreplotEditCase{"RemovedRevision10", true, false, {{"100", "102", "103"}}},
        PreplotEditCase{"MovedRevision10OpenedAgain", true, true, {{"100", "101 moved", "102", "103"}}},
        PreplotEditCase{"RemovedMultiObservation", false, false, {{"100", "102", "103"}}, true},
        PreplotEditCase{"RestoredMultiObservation", false, true, {{"100", "102", "103"}, {"100", "101", "102", "103"}}, true}),
    [](const ::testing::TestParamInfo<PreplotEditCase>& info) { return info.param.name; });

namespace {

// The readers of data files: one observation a record (which counts none), several a
// record in delimited or fixed-width fields.
enum class DataReader { Single, Delimited, FixedWidth };

// The person's or the files' edit after a first import, made again on a fresh read where it
// is the person's (a split).
enum class CountEdit { RecordRepeated, RecordRemoved, RecordsMovedToALaterFile, LaterFileTakenOff, EarlierFileTakenOff,
                       SplitThenRecordRepeated, MergedAfterSplit };

struct ObservationsReadCase {
    const char* name;
    DataReader reader;
    CountEdit edit;
    std::vector<std::string> counts;  // "point/index:num_obs" after the edit (102 takes its preplot point's)
    bool withPreplot = true;          // else no receiver file: no point gives a count
};

void PrintTo(const ObservationsReadCase& c, std::ostream* os) { *os << c.name; }

class ObservationsReadEdit : public ImportMatching, public ::testing::WithParamInterface<ObservationsReadCase> {
protected:
    // One record of a shot at a point, 01:00:1n for shot n.
    std::string Record(int shot, double point, const char* value) const
    {
        char buffer[128];
        switch (GetParam().reader) {
        case DataReader::Single: return Obs(shot, point, value);
        case DataReader::Delimited:
            std::snprintf(buffer, sizeof buffer, "5001,%d,100,01:00:%d,1001,%.1f,1,T,%s\r\n", shot, 10 + shot, point,
                          value);
            return buffer;
        case DataReader::FixedWidth:
            std::snprintf(buffer, sizeof buffer, "5001 %3d 100 01:00:%d 1001 %5.1f 1 %5s\r\n", shot, 10 + shot, point,
                          value);
            return buffer;
        }
        return {};
    }

    // The preplot of 100, 102 and 103: 101 lies between two of its points.
    void WritePreplot()
    {
        TestSupport::WriteFile(dir / "rcv" / "pre.r",
                               Lines({PreplotStation(false, "100", "1000.0", "5000.0"),
                                      PreplotStation(false, "102", "1020.0", "5010.0"),
                                      PreplotStation(false, "103", "1100.0", "4000.0")},
                                     Sps21Header));
    }

    void SetUpFiles(const ObservationsReadCase& c)
    {
        WritePreplot();
        if (!c.withPreplot)
            context.Pages.RDstList = {};
        fbformat_struct& format = parms.Fb_Formats.front();
        if (c.reader == DataReader::Delimited) {
            format.Fileformat = 1;
            format.Fieldtype = 1;
            format.Format = "SsdhRrn#L";
            format.Delimiter = ",";
        } else if (c.reader == DataReader::FixedWidth) {
            format.Fileformat = 1;
            format.Fieldtype = 0;
            format.Format = "SSSS sss ddd hhhhhhhh RRRR rrrrr n LLLLL";
        }
        TestSupport::WriteFile(dir / "data" / "a.txt",
                               Record(1, 101, "100.5") + Record(2, 101, "101.5") + Record(1, 102, "300.5"));
        TestSupport::WriteFile(dir / "data" / "b.txt", Record(3, 101, "102.5"));
        ImportTest::AgeFiles(dir.Path());
    }

    // Index 2 of 101 from shot 2 on.
    void Split101()
    {
        SortReceivers(state.Transponders);
        const auto at = std::find_if(state.Transponders.begin(), state.Transponders.end(),
                                     [](const receiver_struct& r) { return r.num == 101 && r.sps_index == 1; });
        ASSERT_NE(at, state.Transponders.end());
        DBManager manager(parms);
        receiver_struct stored = *at;
        ASSERT_TRUE(manager.ReadReceiver(stored, true, false));
        const auto first = std::find_if(stored.fbs.begin(), stored.fbs.end(), [](const FB_struct& fb) {
            return !IsPositionObservation(fb) && fb.time >= 3612.0;
        });
        ASSERT_NE(first, stored.fbs.end());
        const auto pivot = static_cast<std::int32_t>(first - stored.fbs.begin());
        ASSERT_TRUE(
            SplitReceiverIndex(state.Transponders, static_cast<std::int32_t>(at - state.Transponders.begin()), pivot, manager));
    }

    void Merge101()
    {
        SortReceivers(state.Transponders);
        const auto at = std::find_if(state.Transponders.begin(), state.Transponders.end(),
                                     [](const receiver_struct& r) { return r.num == 101 && r.sps_index == 2; });
        ASSERT_NE(at, state.Transponders.end());
        DBManager manager(parms);
        ASSERT_TRUE(MergeReceiverIndexes(state.Transponders, {static_cast<std::int32_t>(at - state.Transponders.begin())},
                                         manager));
    }

    // Each receiver's count, stored and listed, as "point/index:count".
    std::vector<std::string> Counts()
    {
        std::vector<std::string> counts;
        DBManager manager(parms);
        if (auto q = manager.GetDatabase()->GetConnection()->Query(
                "select cast(r.num as integer), r.sps_index, c.num_obs from receiver r join receiver_compute c on "
                "c.receiver_id = r.id order by 1, 2"))
            do
                counts.push_back(q->GetText(0) + "/" + q->GetText(1) + ":" + q->GetText(2));
            while (q->Next());
        SortReceivers(state.Transponders);
        for (const receiver_struct& r : state.Transponders)
            counts.push_back("listed " + std::to_string(static_cast<int>(r.num)) + "/" + std::to_string(r.sps_index) +
                             ":" + std::to_string(r.compute.num_obs));
        return counts;
    }
};

}  // namespace

// A transponder no preplot point gives a count (101 lies between 100 and 102) counts the
// observations its multi-observation records gave, wherever they lie: the same after a
// resumed read of edited files (a record repeated or removed, records moved to a later
// file, a file taken off the list) or the person's split and merge as after a fresh read of the final
// files with the person's edit made again. A single-observation reader counts none.
TEST_P(ObservationsReadEdit, CountsWhatAFreshReadCounts)
{
    const ObservationsReadCase& c = GetParam();
    SetUpFiles(c);
    ASSERT_TRUE(Import());
    const bool split = c.edit == CountEdit::SplitThenRecordRepeated || c.edit == CountEdit::MergedAfterSplit;
    if (split)
        Split101();
    switch (c.edit) {
    case CountEdit::RecordRepeated:
        Touch("a.txt", Record(1, 101, "100.5") + Record(2, 101, "101.5") + Record(2, 101, "101.5") +
                           Record(1, 102, "300.5") + Record(1, 102, "300.5"));
        break;
    case CountEdit::RecordRemoved: Touch("a.txt", Record(1, 101, "100.5") + Record(1, 102, "300.5")); break;
    case CountEdit::RecordsMovedToALaterFile:
        Touch("a.txt", Record(1, 102, "300.5") + Record(1, 101, "100.5"));
        Touch("b.txt", Record(2, 101, "101.5") + Record(3, 101, "102.5"));
        break;
    case CountEdit::LaterFileTakenOff: context.Pages.XDstList = {{"a.txt", 1}}; break;
    case CountEdit::EarlierFileTakenOff: context.Pages.XDstList = {{"b.txt", 1}}; break;
    case CountEdit::SplitThenRecordRepeated: Touch("b.txt", Record(3, 101, "102.5") + Record(3, 101, "102.5")); break;
    case CountEdit::MergedAfterSplit: Merge101(); break;
    }
    Reopen();
    ASSERT_TRUE(Import());
    const std::vector<std::string> resumed = Counts();
    std::vector<std::string> expected = c.counts;
    for (const std::string& count : c.counts)
        expected.push_back("listed " + count);
    EXPECT_EQ(resumed, expected);

    std::filesystem::remove_all(dir / "db");
    state = ImportState();
    ASSERT_TRUE(Import());
    if (c.edit == CountEdit::SplitThenRecordRepeated)
        Split101();
    EXPECT_EQ(Counts(), resumed);
}

INSTANTIATE_TEST_SUITE_P(
    Edits, ObservationsReadEdit,
    ::testing::Values(
        ObservationsReadCase{"RepeatedDelimited", DataReader::Delimited, CountEdit::RecordRepeated, {"101/1:4", "102/1:0"}},
        ObservationsReadCase{"RepeatedFixedWidth", DataReader::FixedWidth, CountEdit::RecordRepeated, {"101/1:4", "102/1:0"}},
        ObservationsReadCase{"RepeatedSingle", DataReader::Single, CountEdit::RecordRepeated, {"101/1:0", "102/1:0"}},
        ObservationsReadCase{"RepeatedWithoutPreplot", DataReader::Delimited, CountEdit::RecordRepeated, {"101/1:4", "102/1:2"}, false},
        ObservationsReadCase{"RemovedFixedWidth", DataReader::FixedWidth, CountEdit::RecordRemoved, {"101/1:2", "102/1:0"}},
        ObservationsReadCase{"MovedDelimited", DataReader::Delimited, CountEdit::RecordsMovedToALaterFile, {"101/1:3", "102/1:0"}},
        ObservationsReadCase{"MovedFixedWidth", DataReader::FixedWidth, CountEdit::RecordsMovedToALaterFile, {"101/1:3", "102/1:0"}},
        ObservationsReadCase{"LaterFileOffDelimited", DataReader::Delimited, CountEdit::LaterFileTakenOff, {"101/1:2", "102/1:0"}},
        ObservationsReadCase{"EarlierFileOffFixedWidth", DataReader::FixedWidth, CountEdit::EarlierFileTakenOff, {"101/1:1"}},
        ObservationsReadCase{"EarlierFileOffSingle", DataReader::Single, CountEdit::EarlierFileTakenOff, {"101/1:0"}},
        ObservationsReadCase{"SplitDelimited", DataReader::Delimited, CountEdit::SplitThenRecordRepeated, {"101/1:1", "101/2:3", "102/1:0"}},
        ObservationsReadCase{"SplitFixedWidth", DataReader::FixedWidth, CountEdit::SplitThenRecordRepeated, {"101/1:1", "101/2:3", "102/1:0"}},
        ObservationsReadCase{"SplitSingle", DataReader::Single, CountEdit::SplitThenRecordRepeated, {"101/1:0", "101/2:0", "102/1:0"}},
        ObservationsReadCase{"MergedDelimited", DataReader::Delimited, CountEdit::MergedAfterSplit, {"101/1:3", "102/1:0"}}),
    [](const ::testing::TestParamInfo<ObservationsReadCase>& info) { return info.param.name; });
