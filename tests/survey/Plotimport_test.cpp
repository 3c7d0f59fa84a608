// Plot after data files changed or went out of use: the files are compared, what they gave
// before is removed and the changed ones are read again. The database and the receiver list
// then equal those of a fresh open of the project as it now is, and the rows of the files
// that did not change are the same rows as before. Also when a program was ended part way
// through removing a file's rows.
#include "Surveygen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "compute/Transpondermatch.h"
#include "database/Dbmanager.h"
#include "import/Importdriver.h"
#include "import/Importtestsupport.h"
#include "import/Inputfiles.h"
#include "import/Projectdatabase.h"
#include "support/Testutils.h"

namespace {

using namespace SurveyGen;
namespace fs = std::filesystem;

// One stored observation as text, with its file's name instead of the file's id.
std::string ObservationText(DB::SQLiteResult& row, int from)
{
    std::string text;
    for (int column = from; column < row.ColumnCount(); ++column)
        text += row.GetText(column) + "|";
    return text;
}

// Every stored observation by content: receiver, file name, time, type and value.
std::multiset<std::string> StoredObservations(const tessor_parms_struct& parms)
{
    std::multiset<std::string> rows;
    DBManager db(parms);
    auto q = db.GetDatabase()->GetConnection()->Query(
        "select r.linenum, r.num, r.sps_index, coalesce(fl.path, ''), f.day, f.time, f.type, f.observed, f.name "
        "from fb f join receiver r on r.id = f.receiver_id left join file fl on fl.id = f.file_id");
    if (q)
        do
            rows.insert(ObservationText(*q, 0));
        while (q->Next());
    return rows;
}

// The observation rows of the given files, ids included: rows that must stay the same rows.
std::vector<std::string> RowsOfFiles(const tessor_parms_struct& parms, const std::set<std::string>& paths)
{
    std::vector<std::string> rows;
    DBManager db(parms);
    auto q = db.GetDatabase()->GetConnection()->Query(
        "select fl.path, f.* from fb f join file fl on fl.id = f.file_id order by f.id");
    if (q)
        do
            if (paths.count(q->GetText(0)))
                rows.push_back(ObservationText(*q, 0));
        while (q->Next());
    return rows;
}

// The receiver list as the window shows it, with file names for file ids.
std::vector<std::string> ShownReceivers(const ImportState& state)
{
    std::map<std::int32_t, std::string> paths;
    for (const file_attributes_struct& f : state.DbFileList)
        paths[f.id] = f.path;
    std::vector<std::string> rows;
    for (const receiver_struct& r : state.Transponders) {
        std::ostringstream text;
        text.precision(12);
        text << r.linenum << " " << r.num << " " << r.sps_index << " " << paths[r.file_id] << " " << r.linename
             << " " << r.code << " " << r.label << " " << r.offset << " " << static_cast<int>(r.status) << " "
             << r.fbs.size();
        rows.push_back(text.str());
    }
    return rows;
}

class PlotImport;

struct plot_case_struct {
    const char* name;
    // Changes the files or the pages after the first import; answers the data files whose
    // rows must stay the same rows.
    std::function<std::set<std::string>(PlotImport&)> change;
};

// Cases print by their names in test listings, not as bytes.
void PrintTo(const plot_case_struct& c, std::ostream* os) { *os << c.name; }

// A generated project with three data files, not imported yet.
template <class Case>
class PlotProject : public ::testing::TestWithParam<Case> {
public:
    PlotProject() : context(parms, state, host)
    {
        spec.name = "Plot";
        spec.receiverLines = 3;
        spec.receiversPerLine = 3;
        spec.observationsPerReceiver = 30;
        spec.kinds = ObservationKinds::Mixed;
        written = WriteSurveyProject(Survey(spec), dir.Path() / "project");
        parms = SurveyProjectParms(Survey(spec), dir.Path() / "project");
        parms.Project_Name = "Plot";
        context.Pages = PagesOf(parms);
    }

    std::string DataPath(int k) const
    {
        return (fs::path(context.Pages.XFolder) / context.Pages.XDstList[static_cast<std::size_t>(k)].name).string();
    }
    std::int32_t StoredId(const std::string& path)
    {
        DBManager db(parms);
        std::vector<file_attributes_struct> files;
        db.ReadFileAttributes(files);
        for (const file_attributes_struct& f : files)
            if (f.path == path)
                return f.id;
        return -1;
    }
    // What a program ended part way through removing a file's rows leaves: the steps
    // committed so far (the first half of its rows) gone.
    void DeleteFirstHalfOfRows(const std::string& path, bool markNotRead)
    {
        const std::int32_t id = StoredId(path);
        ASSERT_GT(id, 0);
        DBManager db(parms);
        if (markNotRead) {
            std::vector<file_attributes_struct> files;
            db.ReadFileAttributes(files);
            for (file_attributes_struct f : files)
                if (f.id == id) {
                    MarkNotRead(f, FileStatusChanged);
                    ASSERT_TRUE(db.WriteFileAttribute(f));
                }
        }
        DB::SQLite& connection = *db.GetDatabase()->GetConnection();
        const std::int32_t rows = connection.ExecuteScalar("select count(*) from fb where file_id = ?", {id});
        ASSERT_GT(rows, 10);
        connection.Execute("delete from fb where id in (select id from fb where file_id = " + std::to_string(id) +
                           " order by id limit " + std::to_string(rows / 2) + ")");
    }
    void RemoveDataFile(int k)
    {
        context.Pages.XDstList.erase(context.Pages.XDstList.begin() + k);
    }
    // New content and a later time: two receivers swap their observations.
    void ChangeDataFile(int k)
    {
        const fs::path file = DataPath(k);
        std::ifstream in(file, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        in.close();
        std::string data = text.str();
        std::string out;
        for (std::size_t at = 0; at < data.size();) {
            if (data.compare(at, 6, ",2001,") == 0 || data.compare(at, 6, ",2002,") == 0) {
                out += data[at + 4] == '1' ? ",2002," : ",2001,";
                at += 6;
            } else {
                out += data[at++];
            }
        }
        data = out;
        const auto time = fs::last_write_time(file);
        std::ofstream(file, std::ios::binary | std::ios::trunc) << data;
        fs::last_write_time(file, time + std::chrono::seconds(10));
    }
    void TouchDataFile(int k)
    {
        const fs::path file = DataPath(k);
        fs::last_write_time(file, fs::last_write_time(file) + std::chrono::seconds(10));
    }
    // A device with a wrong clock: the file dated a day ahead.
    void DateAheadOfTheClock(int k)
    {
        fs::last_write_time(DataPath(k), fs::file_time_type::clock::now() + std::chrono::hours(24));
    }
    // Other bytes of the same size, the file's time as it was to the nanosecond.
    void RewriteKeepingSizeAndTime(int k)
    {
        const auto time = fs::last_write_time(DataPath(k));
        const auto size = fs::file_size(DataPath(k));
        ChangeDataFile(k);
        ASSERT_EQ(fs::file_size(DataPath(k)), size);
        fs::last_write_time(DataPath(k), time);
    }
    void TouchPageFile(const std::string& folder, const std::string& name)
    {
        const fs::path file = fs::path(folder) / name;
        fs::last_write_time(file, fs::last_write_time(file) + std::chrono::seconds(10));
    }
    // How many times the import showed the progress of reading a file, of any kind.
    std::size_t ReadProgress() const { return host.progress.size(); }

    survey_spec_struct spec;
    TestSupport::TempDir dir;
    written_survey_struct written;
    tessor_parms_struct parms;
    ImportState state;
    ImportTest::FakeHost host;
    ImportContext context;
};

class PlotImport : public PlotProject<plot_case_struct> {};

// A project opened without a database reads every file; Plot reads what changed.
bool OpenImport(ImportContext& context)
{
    InputFilesChanged(context);
    SyncInputFiles(context);
    return LoadInputFiles(context, false, true, MatchTranspondersToPreplot);
}
bool PlotImportPath(ImportContext& context)
{
    InputFilesChanged(context);
    return SyncInputFiles(context) && LoadInputFiles(context, false, false, MatchTranspondersToPreplot);
}

TEST_P(PlotImport, DatabaseAndListEqualAFreshOpenAndUnchangedFilesKeepTheirRows)
{
    ASSERT_EQ(context.Pages.XDstList.size(), 3u);
    ASSERT_TRUE(OpenImport(context));
    const std::set<std::string> kept = GetParam().change(*this);
    const std::vector<std::string> keptRows = RowsOfFiles(parms, kept);
    ASSERT_FALSE(keptRows.empty());

    ASSERT_TRUE(PlotImportPath(context));

    // The project as it now is, opened afresh.
    tessor_parms_struct freshParms = parms;
    freshParms.Db_Folder = (dir.Path() / "fresh").string();
    ImportState freshState;
    ImportTest::FakeHost freshHost;
    ImportContext fresh(freshParms, freshState, freshHost);
    fresh.Pages = context.Pages;
    ASSERT_TRUE(OpenImport(fresh));

    EXPECT_EQ(StoredObservations(parms), StoredObservations(freshParms));
    EXPECT_EQ(RowsOfFiles(parms, kept), keptRows);
    EXPECT_EQ(ShownReceivers(state), ShownReceivers(freshState));
    // And after opening the project again from its database.
    ImportState reopened;
    ImportContext reopen(parms, reopened, host);
    ASSERT_TRUE(ReadDatabase(reopen));
    reopened.DbFileList = state.DbFileList;
    EXPECT_EQ(ShownReceivers(reopened), ShownReceivers(freshState));
    // Nothing is left of files out of use, and a second Plot reads nothing.
    {
        DBManager db(parms);
        EXPECT_EQ(db.GetDatabase()->GetConnection()->ExecuteScalar(
                      "select count(*) from fb where file_id not in (select id from file)"),
                  0);
    }
    const std::vector<std::string> all = ImportTest::StoredRows(parms);
    ASSERT_TRUE(PlotImportPath(context));
    EXPECT_EQ(ImportTest::StoredRows(parms), all);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, PlotImport,
    ::testing::Values(
        plot_case_struct{"OneFileChanged",
                         [](PlotImport& t) {
                             t.ChangeDataFile(1);
                             return std::set<std::string>{t.DataPath(0), t.DataPath(2)};
                         }},
        plot_case_struct{"OneFileTouched",
                         [](PlotImport& t) {
                             t.TouchDataFile(0);
                             return std::set<std::string>{t.DataPath(1), t.DataPath(2)};
                         }},
        plot_case_struct{"OneFileRemoved",
                         [](PlotImport& t) {
                             std::set<std::string> kept{t.DataPath(0), t.DataPath(2)};
                             t.RemoveDataFile(1);
                             return kept;
                         }},
        // A program ended part way through removing the rows of a changed file, whose
        // time then went back to the one recorded: its row says it needs reading.
        plot_case_struct{"EndedWhileClearingAChangedFile",
                         [](PlotImport& t) {
                             t.DeleteFirstHalfOfRows(t.DataPath(1), true);
                             return std::set<std::string>{t.DataPath(0), t.DataPath(2)};
                         }},
        plot_case_struct{"EndedWhileRemovingAFile",
                         [](PlotImport& t) {
                             t.DeleteFirstHalfOfRows(t.DataPath(2), false);
                             std::set<std::string> kept{t.DataPath(0), t.DataPath(1)};
                             t.RemoveDataFile(2);
                             return kept;
                         }}),
    [](const ::testing::TestParamInfo<plot_case_struct>& info) { return std::string(info.param.name); });

class PlotReads;

struct read_case_struct {
    const char* name;
    std::function<void(PlotReads&)> beforeOpen;  // done to the files before the project's first import
    std::function<void(PlotReads&)> change;      // then done before Plot
    bool read;                                   // whether Plot parses a file again
};

// Cases print by their names in test listings, not as bytes.
void PrintTo(const read_case_struct& c, std::ostream* os) { *os << c.name; }

// A file is parsed again only when its bytes or how it is read changed: a touch or a wrong
// clock costs one read of its bytes, and a second Plot reads nothing. Every kind of file.
class PlotReads : public PlotProject<read_case_struct> {};

TEST_P(PlotReads, AFileIsParsedAgainOnlyWhenItsBytesChanged)
{
    GetParam().beforeOpen(*this);
    ASSERT_TRUE(OpenImport(context));
    ASSERT_GT(ReadProgress(), 0u);
    GetParam().change(*this);
    const std::vector<std::string> keptRows = RowsOfFiles(parms, {DataPath(1), DataPath(2)});
    host.progress.clear();
    ASSERT_TRUE(PlotImportPath(context));
    EXPECT_EQ(ReadProgress() > 0, GetParam().read);
    EXPECT_EQ(RowsOfFiles(parms, {DataPath(1), DataPath(2)}), keptRows);
    host.progress.clear();
    ASSERT_TRUE(PlotImportPath(context));
    EXPECT_EQ(ReadProgress(), 0u);

    // What is stored is what a fresh open of the files as they now are stores.
    tessor_parms_struct freshParms = parms;
    freshParms.Db_Folder = (dir.Path() / "fresh").string();
    ImportState freshState;
    ImportTest::FakeHost freshHost;
    ImportContext fresh(freshParms, freshState, freshHost);
    fresh.Pages = context.Pages;
    ASSERT_TRUE(OpenImport(fresh));
    EXPECT_EQ(StoredObservations(parms), StoredObservations(freshParms));
}

INSTANTIATE_TEST_SUITE_P(
    Times, PlotReads,
    ::testing::Values(
        read_case_struct{"Touched", [](PlotReads&) {}, [](PlotReads& t) { t.TouchDataFile(0); }, false},
        // Read again, the sources would make every data file read again.
        read_case_struct{"SourceFileTouched", [](PlotReads&) {},
                         [](PlotReads& t) { t.TouchPageFile(t.context.Pages.SFolder, t.context.Pages.SDstList[0]); },
                         false},
        read_case_struct{"ReceiverFileTouched", [](PlotReads&) {},
                         [](PlotReads& t) { t.TouchPageFile(t.context.Pages.RFolder, t.context.Pages.RDstList[0]); },
                         false},
        read_case_struct{"DatedAheadOfTheClock", [](PlotReads&) {}, [](PlotReads& t) { t.DateAheadOfTheClock(0); },
                         false},
        read_case_struct{"ReadWhileDatedAheadOfTheClock", [](PlotReads& t) { t.DateAheadOfTheClock(0); },
                         [](PlotReads&) {}, false},
        // Its time still in the second of its read (ahead of it): only its bytes tell.
        read_case_struct{"RewrittenKeepingSizeAndTimeWhileAheadOfTheClock",
                         [](PlotReads& t) { t.DateAheadOfTheClock(0); },
                         [](PlotReads& t) { t.RewriteKeepingSizeAndTime(0); }, true}),
    [](const ::testing::TestParamInfo<read_case_struct>& info) { return std::string(info.param.name); });

}  // namespace
