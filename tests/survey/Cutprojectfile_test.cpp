// A project file that is empty, cut short or without the sections every saved project
// holds is refused by name when a run resumes, and nothing stored changes: read as it
// stands it would be a project without files, and the resume would empty its database.
#include "Surveyfiles.h"
#include "Surveygen.h"
#include "runner/Runproject.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "database/Dbmanager.h"
#include "model/Tessorprojectmanager.h"
#include "support/Testutils.h"

namespace {

using namespace SurveyGen;
using TestSupport::ReadFile;
using TestSupport::TempDir;
using TestSupport::WriteFile;
namespace fs = std::filesystem;

// Every table's row count.
std::map<std::string, long long> StoredRows(const std::string& database)
{
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    const std::map<std::string, long long> rows = SurveyFiles::TableRowCounts(db);
    sqlite3_close(db);
    return rows;
}

struct CutCase {
    const char* name;
    bool rmd;  // the RMD parameter file is cut, not the project file
    std::function<std::string(const std::string& saved)> cut;
    const char* why;
};

void PrintTo(const CutCase& c, std::ostream* os) { *os << c.name; }

std::string UpToLineOf(const std::string& saved, const std::string& text)
{
    const std::size_t at = saved.find(text);
    EXPECT_NE(at, std::string::npos) << text;
    return saved.substr(0, saved.rfind('\n', at) + 1);
}

// The saved bytes with the value of the key's first line replaced.
std::string WithValue(const std::string& saved, const std::string& key, const std::string& value)
{
    const std::size_t at = saved.find("\n" + key + "=");
    EXPECT_NE(at, std::string::npos) << key;
    const std::size_t start = at + 1 + key.size() + 1;
    return saved.substr(0, start) + value + saved.substr(saved.find('\r', start));
}

// The names and sizes of the files in a folder and below it.
std::map<std::string, std::uintmax_t> FilesIn(const fs::path& folder)
{
    std::map<std::string, std::uintmax_t> files;
    std::error_code error;
    for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        if (it->is_regular_file())
            files[fs::relative(it->path(), folder).string()] = it->file_size();
    return files;
}

// A generated project run once, with what the run stored and wrote.
class ProjectRunOnce : public ::testing::Test {
protected:
    void SetUp() override
    {
        survey_spec_struct spec;
        spec.receiverLines = 2;
        spec.receiversPerLine = 3;
        spec.observationsPerReceiver = 12;
        written = WriteSurveyProject(Survey(spec), dir.Path());
        options.workFolder = dir / "run";
        fresh = RunProject(written.projectFile, options);
        ASSERT_TRUE(fresh.ok) << fresh.error;
        database = DBManager::DatabasePath(fresh.parms);
        stored = StoredRows(database);
        ASSERT_GT(stored.at("fb"), 0);
        ASSERT_GT(stored.at("receiver"), 0);
        output = FilesIn(fresh.parms.Output_Folder);
        ASSERT_FALSE(output.empty());
    }

    // The rows stored and the SPS files of the run stay as they were.
    void ExpectNothingChanged() const
    {
        EXPECT_EQ(StoredRows(database), stored);
        EXPECT_EQ(FilesIn(fresh.parms.Output_Folder), output);
    }

    TempDir dir;
    written_survey_struct written;
    run_options_struct options;
    run_report_struct fresh;
    std::string database;
    std::map<std::string, long long> stored;
    std::map<std::string, std::uintmax_t> output;
};

class CutProjectFile : public ProjectRunOnce, public ::testing::WithParamInterface<CutCase> {};

TEST_P(CutProjectFile, AResumeRefusesItByNameAndChangesNothingStored)
{
    const fs::path file = GetParam().rmd ? written.rmdFile : written.projectFile;
    const std::string saved = ReadFile(file);
    const std::string cut = GetParam().cut(saved);
    WriteFile(file, cut);
    const std::string otherBytes = ReadFile(GetParam().rmd ? written.projectFile : written.rmdFile);

    options.resume = true;
    const run_report_struct resumed = RunProject(written.projectFile, options);
    EXPECT_FALSE(resumed.ok);
    const std::string named = std::string(GetParam().rmd ? "The RMD parameter file " : "The project file ") +
                              fs::absolute(file).string() + " cannot be read: ";
    EXPECT_EQ(resumed.error.rfind(named, 0), 0u) << resumed.error;
    EXPECT_NE(resumed.error.find(GetParam().why), std::string::npos) << resumed.error;
    EXPECT_NE(resumed.error.find("Nothing stored was changed."), std::string::npos) << resumed.error;
    // The SPS files of the last run stay with the results they hold.
    ExpectNothingChanged();
    EXPECT_EQ(ReadFile(file), cut);
    EXPECT_EQ(ReadFile(GetParam().rmd ? written.projectFile : written.rmdFile), otherBytes);

    // Made whole again, the project resumes with what it stored.
    WriteFile(file, saved);
    const run_report_struct again = RunProject(written.projectFile, options);
    EXPECT_TRUE(again.ok) << again.error;
    EXPECT_EQ(again.observations, fresh.observations);
}

INSTANTIATE_TEST_SUITE_P(
    Runner, CutProjectFile,
    ::testing::Values(
        CutCase{"Empty", false, [](const std::string&) { return std::string(); }, "it is empty"},
        CutCase{"OnlySourceFiles", false,
                [](const std::string&) {
                    return std::string("[SOURCE_FILES]\r\nSrc_Folder=../Source\r\nSrc_Files_Count=1\r\n");
                },
                "it ends before its lists are whole"},
        CutCase{"CutAt150", false, [](const std::string& s) { return s.substr(0, 150); }, "it lacks "},
        CutCase{"CutAt400", false, [](const std::string& s) { return s.substr(0, 400); }, "it lacks "},
        CutCase{"CutAtHalf", false, [](const std::string& s) { return s.substr(0, s.size() / 2); }, "it lacks "},
        CutCase{"CutMidList", false, [](const std::string& s) { return UpToLineOf(s, "Fb_Files_1="); },
                "it ends before its lists are whole ([DATA_FILES] Fb_Files_Count=2 (1 found))"},
        CutCase{"RmdCutAtHalf", true, [](const std::string& s) { return s.substr(0, s.size() / 2); },
                "it lacks "},
        // Counts that are no counts: read as they stand, -1 gives no data file at all.
        CutCase{"DataFileCountBelowZero", false,
                [](const std::string& s) { return WithValue(s, "Fb_Files_Count", "-1"); },
                "its count [DATA_FILES] Fb_Files_Count=-1 is not a count"},
        CutCase{"DataFileCountNotANumber", false,
                [](const std::string& s) { return WithValue(s, "Fb_Files_Count", "abc"); },
                "its count [DATA_FILES] Fb_Files_Count=abc is not a count"},
        CutCase{"RmdReceiverIndexCountNotANumber", true,
                [](const std::string& s) { return WithValue(s, "Rx_Indexes_Count", "x"); },
                "its count [RECEIVER_FILES] Rx_Indexes_Count=x is not a count"}),
    [](const auto& info) { return std::string(info.param.name); });

// A project whose file lists no data file has nothing to run, and a resumed read of it
// would take every observation from its database: the run is refused by name, before its
// database, its output or its work folder is touched.
class ProjectWithoutDataFiles : public ProjectRunOnce {};

TEST_F(ProjectWithoutDataFiles, ARunIsRefusedAndChangesNothingStored)
{
    // The data files taken off the project's page, as a save with the page emptied writes it.
    tessor_parms_struct parms;
    double version = 0.0;
    std::string problem;
    ASSERT_TRUE(ReadWholeProjectFile(written.projectFile.string(), version, parms, problem)) << problem;
    parms.Fb_Files.clear();
    parms.Fb_Indexes.clear();
    ASSERT_TRUE(SaveProjectFile(written.projectFile.string(), version, parms));
    for (const bool resume : {true, false}) {
        SCOPED_TRACE(resume ? "resumed" : "fresh");
        options.resume = resume;
        const run_report_struct run = RunProject(written.projectFile, options);
        EXPECT_FALSE(run.ok);
        EXPECT_EQ(run.error, "No data files selected: the project file " + fs::absolute(written.projectFile).string() +
                                 " lists no data file ([DATA_FILES] Fb_Files), so there is nothing to run. Nothing "
                                 "was changed.");
        ExpectNothingChanged();
    }
}

}  // namespace
