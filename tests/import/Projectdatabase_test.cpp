#include "import/Projectdatabase.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "database/Dbmanager.h"
#include "framework/utils/Pathutils.h"
#include "import/Importtestsupport.h"
#include "model/Tessorprojectmanager.h"
#include "support/Testutils.h"

namespace {

using namespace ImportTest;

FB_struct Pick(std::int32_t fileId, double value, double time)
{
    FB_struct fb;
    fb.file_id = fileId;
    fb.type = 'T';
    fb.observed = value;
    fb.day = 100;
    fb.time = time;
    return fb;
}

receiver_struct Receiver(double point, std::int32_t fileId, std::vector<FB_struct> fbs)
{
    receiver_struct r;
    r.linenum = 1001;
    r.linename = "1001";
    r.num = point;
    r.sps_index = 1;
    r.file_id = fileId;
    r.label = "1001/" + std::to_string(static_cast<int>(point));
    r.compute.E0 = 1000 + point;
    r.compute.E = 1000.5 + point;
    r.compute.N = 5000.25;
    r.status = ReceiverStatus::Solved;
    r.fbs = std::move(fbs);
    return r;
}

class ProjectDatabase : public ProjectFixture {
protected:
    ProjectDatabase()
    {
        // Ids of another database: the write gives the files ids of its own.
        file_attributes_struct a;
        a.id = 70;
        a.type = DataFileType;
        a.path = (dir / "data" / "a.txt").string();
        file_attributes_struct b = a;
        b.id = 80;
        b.path = (dir / "data" / "b.txt").string();
        state.UsedFileList = {a, b};
        state.Transponders = {Receiver(101, 70, {Pick(70, 1.5, 10), Pick(80, 2.5, 20), Pick(70, 3.5, 30)}),
                              Receiver(102, 80, {Pick(80, 4.5, 40)})};
        state.Transponders[0].code = "G2";
        state.Transponders[1].code = "G1";
        source_struct s;
        s.file_id = 70;
        s.linenum = 5001;
        s.num = 1;
        state.Sources = {s};
    }

    // A second window opening the same project.
    struct Reopened {
        explicit Reopened(tessor_parms_struct p) : parms(std::move(p)), context(parms, state, host) {}
        tessor_parms_struct parms;
        ImportState state;
        FakeHost host;
        ImportContext context;
    };

    static std::vector<FB_struct> StoredObservations(const tessor_parms_struct& p, double point)
    {
        DBManager manager(p);
        receiver_struct r;
        r.linenum = 1001;
        r.num = point;
        r.sps_index = 1;
        manager.ReadReceiver(r, true, false);
        return r.fbs;
    }

    static std::map<std::string, std::int32_t> FileIds(const tessor_parms_struct& p)
    {
        DBManager manager(p);
        std::vector<file_attributes_struct> rows;
        manager.ReadFileAttributes(rows);
        std::map<std::string, std::int32_t> ids;
        for (const file_attributes_struct& f : rows)
            ids[std::filesystem::path(f.path).filename().string()] = f.id;
        return ids;
    }
};

}  // namespace

TEST_F(ProjectDatabase, SavedAndReopenedGivesTheSameReceiversSourcesAndObservations)
{
    ASSERT_TRUE(WriteDatabase(context));
    EXPECT_TRUE(messages.Messages().empty());
    const auto ids = FileIds(parms);
    ASSERT_EQ(ids.size(), 2u);

    Reopened project(parms);
    // Left from a project read before in the same window.
    project.state.PreplotRepeats.emplace_back();
    project.state.InputComponents = {"old"};
    std::string problem;
    ASSERT_TRUE(ReadDatabase(project.context, &problem)) << problem;
    ASSERT_EQ(project.state.Transponders.size(), 2u);
    EXPECT_TRUE(project.state.PreplotRepeats.empty());
    EXPECT_EQ(project.state.Sources.size(), 1u);
    EXPECT_EQ(project.state.Sources[0].file_id, ids.at("a.txt"));
    EXPECT_EQ(project.host.loadedCalls, 1);
    EXPECT_TRUE(project.state.PicksPresent);
    const receiver_struct& r = project.state.Transponders[0];
    EXPECT_EQ(r.num, 101);
    EXPECT_EQ(r.file_id, ids.at("a.txt"));
    EXPECT_EQ(r.compute.E, 1101.5);
    EXPECT_EQ(r.compute.E0, 1101.0);
    EXPECT_TRUE(r.fbs.empty());  // read when the receiver is shown
    EXPECT_EQ(project.state.Preplot.size(), 2u);
    EXPECT_EQ(project.state.Preplot[1].num, project.state.Transponders[1].num);
    EXPECT_EQ(project.state.TransponderLines.size(), 1u);
    // No receiver file was read: the codes offered are those of the receivers stored.
    EXPECT_EQ(project.state.InputComponents, (std::vector<std::string>{"G2", "G1"}));
    EXPECT_EQ(project.host.status, "Ready");

    const std::vector<FB_struct> fbs = StoredObservations(parms, 101);
    ASSERT_EQ(fbs.size(), 3u);
    EXPECT_EQ(fbs[1].observed, 2.5);
    EXPECT_EQ(fbs[1].file_id, ids.at("b.txt"));
}

TEST_F(ProjectDatabase, SavingWithoutLoadedObservationsKeepsTheStoredOnesAlsoUnderANewName)
{
    ASSERT_TRUE(WriteDatabase(context));
    Reopened project(parms);
    ASSERT_TRUE(ReadDatabase(project.context));
    project.state.UsedFileList = state.UsedFileList;
    for (file_attributes_struct& f : project.state.UsedFileList)
        f.id = FileIds(parms).at(std::filesystem::path(f.path).filename().string());

    // Saved again in place: the stored observations stay.
    ASSERT_TRUE(WriteDatabase(project.context));
    EXPECT_EQ(StoredObservations(parms, 101).size(), 3u);

    // Saved under a new name: copied from the database the project was in.
    tessor_parms_struct saveAs = parms;
    saveAs.Project_Name = "copy";
    project.context.Parms = saveAs;
    ASSERT_TRUE(WriteDatabase(project.context, &parms));
    const auto ids = FileIds(saveAs);
    const std::vector<FB_struct> fbs = StoredObservations(saveAs, 101);
    ASSERT_EQ(fbs.size(), 3u);
    EXPECT_EQ(fbs[0].file_id, ids.at("a.txt"));
    EXPECT_EQ(fbs[1].file_id, ids.at("b.txt"));
    EXPECT_EQ(StoredObservations(saveAs, 102).size(), 1u);
    EXPECT_TRUE(project.host.logWindows.empty());
}

// Under a new name the database becomes a copy of the project's, replacing whatever the new
// name held; the same database named another way is written in place; and a write that
// fails leaves the database and the lists as they were, ids and all.
TEST_F(ProjectDatabase, UnderANewNameTheDatabaseBecomesACopyAndAFailedWriteChangesNothing)
{
    ASSERT_TRUE(WriteDatabase(context));
    tessor_parms_struct copy = parms;
    copy.Project_Name = "copy";
    {
        // Rows of another project under the new name.
        Reopened other(copy);
        other.state.UsedFileList = state.UsedFileList;
        const std::int32_t a = state.UsedFileList[0].id;
        other.state.Transponders = {Receiver(999, a, {Pick(a, 9.5, 90)})};
        ASSERT_TRUE(WriteDatabase(other.context));
    }
    Reopened project(parms);
    ASSERT_TRUE(ReadDatabase(project.context));
    project.context.Parms = copy;
    ASSERT_TRUE(WriteDatabase(project.context, &parms));
    EXPECT_EQ(FileIds(copy), FileIds(parms));
    EXPECT_EQ(StoredObservations(copy, 101).size(), 3u);
    EXPECT_EQ(StoredObservations(copy, 102).size(), 1u);
    EXPECT_TRUE(StoredObservations(copy, 999).empty());

    tessor_parms_struct sameFile = parms;
    sameFile.Db_Folder = (std::filesystem::path(parms.Db_Folder) / ".").string();
    project.context.Parms = parms;
    ASSERT_TRUE(WriteDatabase(project.context, &sameFile));
    EXPECT_EQ(StoredObservations(parms, 101).size(), 3u);

    // A receiver new to the database, and sources the database refuses: nothing is kept.
    const std::vector<receiver_struct> before = project.state.Transponders;
    project.state.Transponders.push_back(Receiver(103, FileIds(parms).at("a.txt"), {}));
    project.state.Sources = state.Sources;
    {
        DBManager db(parms);
        db.GetDatabase()->GetConnection()->Execute(
            "create trigger refuse before insert on source begin select raise(abort, 'no sources here'); end");
    }
    EXPECT_FALSE(WriteDatabase(project.context));
    EXPECT_EQ(project.state.Transponders.back().id, -1);
    for (std::size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ(project.state.Transponders[i].id, before[i].id);
    EXPECT_EQ(project.state.Sources[0].id, state.Sources[0].id);
    ASSERT_EQ(project.host.logWindows.size(), 1u);
    EXPECT_EQ(project.host.logWindows[0].first, "Write Database");
    std::string said;
    for (const std::string& line : project.host.logWindows[0].second)
        said += line + "\n";
    EXPECT_NE(said.find("no sources here"), std::string::npos) << said;
    // The box itself says why, whichever window the person sees first.
    EXPECT_EQ(messages.Texts().back().rfind("Error writing database\n\n", 0), 0u) << messages.Texts().back();
    EXPECT_NE(messages.Texts().back().find("no sources here"), std::string::npos) << messages.Texts().back();
    DBManager db(parms);
    std::vector<receiver_struct> stored;
    ASSERT_TRUE(db.ReadReceivers(stored, false, false));
    EXPECT_EQ(stored.size(), 2u);
}

TEST_F(ProjectDatabase, AnEmptyListDeletesStoredReceiversOnlyWithoutDataFiles)
{
    ASSERT_TRUE(WriteDatabase(context));
    state.Transponders.clear();
    WriteDatabase(context);
    EXPECT_EQ(StoredObservations(parms, 101).size(), 3u);

    state.UsedFileList.clear();
    WriteDatabase(context);
    DBManager manager(parms);
    std::vector<receiver_struct> stored;
    manager.ReadReceivers(stored, false, false);
    EXPECT_TRUE(stored.empty());
}

TEST_F(ProjectDatabase, ADatabaseThatCannotBeReadIsReportedWithItsPath)
{
    std::filesystem::create_directories(parms.Db_Folder);
    const std::string path = DBManager::DatabasePath(parms);
    const std::string junk(4096, 'x');
    TestSupport::WriteFile(path, junk);
    std::string problem;
    EXPECT_FALSE(ReadDatabase(context, &problem));
    EXPECT_NE(problem.find(path), std::string::npos) << problem;
    EXPECT_EQ(TestSupport::ReadFile(path), junk);

    // A new, empty database: nothing to read, so the caller reads the input files.
    std::filesystem::remove(path);
    state.Transponders.clear();
    EXPECT_FALSE(ReadDatabase(context, &problem));
    EXPECT_TRUE(state.Transponders.empty());
    EXPECT_TRUE(state.Sources.empty());
}

namespace {

// An old receiver record, little-endian at the offsets of the old layout.
std::string OldReceiver(double line, double point, std::int32_t index)
{
    std::string bytes(1272, '\0');
    auto f64 = [&](std::size_t at, double v) {
        const auto u = std::bit_cast<std::uint64_t>(v);
        for (int i = 0; i < 8; ++i)
            bytes[at + static_cast<std::size_t>(i)] = static_cast<char>((u >> (8 * i)) & 0xFF);
    };
    f64(296, line);
    f64(304, point);
    for (int i = 0; i < 4; ++i)
        bytes[312 + static_cast<std::size_t>(i)] = static_cast<char>((index >> (8 * i)) & 0xFF);
    f64(384 + 24, 1234.5);  // E
    return bytes;
}

// The database that opening a project locks is the one its own working folder names,
// not one of the folder the program started in.
TEST(ProjectFileDatabase, ARelativeFolderIsTheProjectsOwnWhereverTheProgramStarted)
{
    TestSupport::TempDir start;
    TestSupport::TempDir survey;
    const Utils::ScopedCurrentFolder inStart(start.Path().string());
    ASSERT_TRUE(inStart.Entered());
    const std::filesystem::path projectFile = survey / "Project" / "Big.fbp";
    std::filesystem::create_directories(projectFile.parent_path());
    const std::string surveyFolder = Utils::GetFullPath(survey.Path().string());
    struct Case {
        bool dbFolderIsFileFolder;
        const char* dbFolder;
        std::string expected;
        const char* dataFolder = "./Data";
    };
    // A project with no folder set yet names no database: none is made, nor locked, in the
    // folder the program started in.
    for (const Case& c : {Case{false, "./Database", surveyFolder + "/Database/Big.db"},
                          Case{true, "", surveyFolder + "/Data/DB/Big.db"},
                          Case{false, "/elsewhere/Database", "/elsewhere/Database/Big.db"},
                          Case{true, "", "", ""},
                          Case{false, "", "", "./Data"}}) {
        SCOPED_TRACE(c.dbFolder);
        tessor_parms_struct parms;
        ResetProjectParms(parms);
        parms.Fb_Folder = c.dataFolder;
        parms.Db_Folder = c.dbFolder;
        parms.Db_Folder_Is_File_Folder = c.dbFolderIsFileFolder;
        ASSERT_TRUE(SaveProjectFile(projectFile.string(), 6.1, parms));
        EXPECT_EQ(ProjectFileDatabasePath(projectFile.string()), c.expected);
    }
    EXPECT_TRUE(std::filesystem::is_empty(start.Path()));
}

}  // namespace

TEST_F(ProjectDatabase, OldProjectFilesAreReadInPlaceOfTheDatabase)
{
    std::filesystem::create_directories(parms.Db_Folder);
    const std::filesystem::path folder = parms.Db_Folder;
    TestSupport::WriteFile(folder / "trans.db", OldReceiver(1001, 5, 1));
    // The plain name alone does not make an old project: the (empty) database is read.
    EXPECT_FALSE(LegacyDatabaseExists(parms));
    EXPECT_FALSE(ReadDatabase(context));

    TestSupport::WriteFile(folder / "survey_trans.db", OldReceiver(1001, 5, 1) + OldReceiver(1001, 6, 2));
    EXPECT_TRUE(LegacyDatabaseExists(parms));
    // No observation file of either name: the receivers are there, the read fails.
    EXPECT_FALSE(ReadDatabase(context));
    EXPECT_EQ(messages.Texts(), (std::vector<std::string>{"Error reading observation binary database"}));
    ASSERT_EQ(state.Transponders.size(), 2u);

    TestSupport::WriteFile(folder / "obs.db", std::string(648, '\0'));
    state.Transponders.clear();
    state.PreplotRepeats.emplace_back();
    ASSERT_TRUE(ReadDatabase(context));
    ASSERT_EQ(state.Transponders.size(), 2u);
    EXPECT_EQ(state.Transponders[1].num, 6);
    EXPECT_EQ(state.Transponders[1].sps_index, 2);
    EXPECT_EQ(state.Transponders[0].compute.E, 1234.5);
    EXPECT_EQ(state.Preplot.size(), 2u);
    EXPECT_TRUE(state.PreplotRepeats.empty());
    EXPECT_EQ(state.TransponderLines.size(), 1u);
}

// Save As writes what is stored: observations the lists hold as a step that failed left
// them (not adjusted, renumbered) do not replace the stored ones; and a copy that fails part
// way leaves the database under the new name as it was.
TEST_F(ProjectDatabase, UnderANewNameTheStoredObservationsAreCopiedWhateverTheListsHold)
{
    for (FB_struct& fb : state.Transponders[0].fbs) {
        fb.status = ObservationStatus::Good;
        fb.SD = 0.25;
        fb.resid = 0.125;
    }
    ASSERT_TRUE(WriteDatabase(context));
    const std::vector<FB_struct> stored = StoredObservations(parms, 101);
    ASSERT_EQ(stored.size(), 3u);

    Reopened project(parms);
    ASSERT_TRUE(ReadDatabase(project.context));
    project.state.UsedFileList = state.UsedFileList;
    for (file_attributes_struct& f : project.state.UsedFileList)
        f.id = FileIds(parms).at(std::filesystem::path(f.path).filename().string());
    receiver_struct& shown = project.state.Transponders[0];
    DBManager(parms).ReadReceiver(shown, true, false);
    ASSERT_EQ(shown.fbs.size(), 3u);
    for (FB_struct& fb : shown.fbs) {
        fb.status = ObservationStatus::Default;
        fb.SD = 0.0;
        fb.resid = 0.0;
        fb.idx += 7;
    }

    tessor_parms_struct copy = parms;
    copy.Project_Name = "copy";
    project.context.Parms = copy;
    ASSERT_TRUE(WriteDatabase(project.context, &parms));
    const std::vector<FB_struct> copied = StoredObservations(copy, 101);
    ASSERT_EQ(copied.size(), stored.size());
    for (std::size_t i = 0; i < copied.size(); ++i) {
        EXPECT_EQ(copied[i].status, ObservationStatus::Good);
        EXPECT_EQ(copied[i].SD, stored[i].SD);
        EXPECT_EQ(copied[i].resid, stored[i].resid);
        EXPECT_EQ(copied[i].idx, stored[i].idx);
    }
    // The lists keep what they held.
    EXPECT_EQ(project.state.Transponders[0].fbs.size(), 3u);
    EXPECT_EQ(project.state.Transponders[0].fbs[0].status, ObservationStatus::Default);

    // The project's database refuses sources; its copy does too, so the copy fails.
    {
        DBManager db(parms);
        db.GetDatabase()->GetConnection()->Execute(
            "create trigger refuse before insert on source begin select raise(abort, 'no sources here'); end");
    }
    tessor_parms_struct other = parms;
    other.Project_Name = "other";
    project.context.Parms = other;
    project.state.Sources = state.Sources;
    EXPECT_FALSE(WriteDatabase(project.context, &parms));
    EXPECT_FALSE(std::filesystem::exists(DBManager::DatabasePath(other)));
    project.context.Parms = copy;
    EXPECT_FALSE(WriteDatabase(project.context, &parms));
    EXPECT_EQ(StoredObservations(copy, 101).size(), 3u);
    // The copy is written as "<name>.saving.db": none of it, log or index, stays.
    tessor_parms_struct saving = copy;
    saving.Project_Name += ".saving";
    const std::string temporary = DBManager::DatabasePath(saving);
    for (const char* suffix : {"", "-wal", "-shm", "-journal"})
        EXPECT_FALSE(std::filesystem::exists(temporary + suffix)) << suffix;
    for (const auto& entry : std::filesystem::directory_iterator(parms.Db_Folder))
        EXPECT_EQ(entry.path().string().find(".saving"), std::string::npos) << entry.path();
    // That is the name the copy takes: a folder in its way fails the write, and the new
    // name's database stays as it was.
    std::filesystem::create_directories(std::filesystem::path(temporary) / "in the way");
    {
        DBManager db(parms);
        db.GetDatabase()->GetConnection()->Execute("drop trigger refuse");
    }
    EXPECT_FALSE(WriteDatabase(project.context, &parms));
    EXPECT_EQ(StoredObservations(copy, 101).size(), 3u);
    std::filesystem::remove_all(temporary);
    EXPECT_TRUE(WriteDatabase(project.context, &parms));
}
