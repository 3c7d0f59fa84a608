// Sources read again make every stored data file read again, and the data files are
// recorded as such before anything else changes. When that record cannot be written the
// import stops there, says so and changes nothing stored; once it can, a resume gives
// what a fresh run gives.
#include "Surveygen.h"
#include "runner/Runproject.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <algorithm>
#include <map>
#include <vector>
#include <string>

#include "Surveyfiles.h"
#include "database/Dbmanager.h"
#include "database/Tessordb.h"
#include "import/Inputfiles.h"
#include "support/Testutils.h"

namespace {

using namespace SurveyGen;
namespace fs = std::filesystem;

void Execute(const fs::path& database, const std::string& sql)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(database.string().c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

// Every row of every table, as text; row ids left out (a row rewritten as it was is the same).
std::map<std::string, std::string> Rows(const fs::path& database)
{
    std::map<std::string, std::string> rows;
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open_v2(database.string().c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    for (const std::string& table : DB::TessorDB::RecordTableNames()) {
        sqlite3_stmt* s = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db, ("select * from " + table).c_str(), -1, &s, nullptr), SQLITE_OK);
        std::string& text = rows[table];
        // In a fixed order, whatever order the rows were written in.
        std::vector<std::string> lines;
        while (sqlite3_step(s) == SQLITE_ROW) {
            for (int c = 0; c < sqlite3_column_count(s); ++c) {
                if (std::string(sqlite3_column_name(s, c)) == "id")
                    continue;
                const unsigned char* value = sqlite3_column_text(s, c);
                text += value ? reinterpret_cast<const char*>(value) : "null";
                text += "|";
            }
            lines.push_back(text + "\n");
            text.clear();
        }
        std::sort(lines.begin(), lines.end());
        for (const std::string& line : lines)
            text += line;
        sqlite3_finalize(s);
    }
    sqlite3_close(db);
    return rows;
}

survey_spec_struct SmallSurvey(const char* name)
{
    survey_spec_struct spec;
    spec.name = name;
    spec.receiverLines = 2;
    spec.receiversPerLine = 3;
    spec.observationsPerReceiver = 12;
    return spec;
}

run_report_struct RunSurvey(const written_survey_struct& written, const fs::path& work, bool resume)
{
    run_options_struct options;
    options.workFolder = work;
    options.resume = resume;
    return RunProject(written.projectFile, options);
}

TEST(DataFilesReadAgain, ARecordThatCannotBeWrittenStopsTheImportBeforeAnythingChanges)
{
    TestSupport::TempDir dir;
    const survey_spec_struct spec = SmallSurvey("Again");
    const written_survey_struct written = WriteSurveyProject(Survey(spec), dir.Path() / "project");
    const auto run = [&](const fs::path& work, bool resume) { return RunSurvey(written, work, resume); };
    const fs::path work = dir.Path() / "work";
    const fs::path database = work / "Database" / (spec.name + ".db");
    ASSERT_TRUE(run(work, false).ok);

    // The sources changed (read again: a blank line more, which gives no source); the data
    // files cannot be recorded as to be read.
    const auto time = fs::last_write_time(written.sourceFile);
    std::ofstream(written.sourceFile, std::ios::binary | std::ios::app) << "\r\n";
    fs::last_write_time(written.sourceFile, time + std::chrono::seconds(10));
    Execute(database, "create trigger refuse before update on file when new.type = " + std::to_string(DataFileType) +
                          " and new.size = -1 begin select raise(abort, 'injected write failure'); end");
    const std::map<std::string, std::string> before = Rows(database);
    const run_report_struct stopped = run(work, true);
    EXPECT_FALSE(stopped.ok);
    std::string said = stopped.error + "\n";
    for (const std::string& message : stopped.messages)
        said += message + "\n";
    EXPECT_NE(said.find("The import stopped before it changed anything"), std::string::npos) << said;
    EXPECT_NE(said.find("injected write failure"), std::string::npos) << said;
    EXPECT_NE(said.find(written.dataFiles.front().filename().string()), std::string::npos) << said;
    const std::map<std::string, std::string> after = Rows(database);
    for (const auto& [table, rows] : before)
        EXPECT_TRUE(after.at(table) == rows) << table;

    Execute(database, "drop trigger refuse");
    const run_report_struct resumed = run(work, true);
    const run_report_struct fresh = run(dir.Path() / "fresh", false);
    ASSERT_TRUE(resumed.ok) << resumed.error;
    ASSERT_TRUE(fresh.ok) << fresh.error;
    EXPECT_EQ(resumed.solved, fresh.solved);
    EXPECT_EQ(resumed.observations, fresh.observations);
    ASSERT_EQ(resumed.spsFiles.size(), fresh.spsFiles.size());
    for (std::size_t i = 0; i < resumed.spsFiles.size(); ++i)
        EXPECT_EQ(TestSupport::ReadFile(work / "Output" / fs::path(resumed.spsFiles[i]).filename()),
                  TestSupport::ReadFile(dir.Path() / "fresh" / "Output" / fs::path(fresh.spsFiles[i]).filename()));
}

// A file the database refuses after another file's changes went in is told by its own
// counts: none of its points took anything.
TEST(DataFilesReadAgain, AFileRefusedAfterAnotherWentInIsToldByItsOwnCounts)
{
    TestSupport::TempDir dir;
    const survey_spec_struct spec = SmallSurvey("Counts");
    const written_survey_struct written = WriteSurveyProject(Survey(spec), dir.Path() / "project");
    const std::string added = written.dataFiles.back().filename().string();
    SurveyFiles::EditProject(written.projectFile, [](tessor_parms_struct& p) {
        p.Fb_Files.pop_back();
        p.Fb_Indexes.pop_back();
    });
    const fs::path work = dir.Path() / "work";
    const auto run = [&](bool resume) { return RunSurvey(written, work, resume); };
    const fs::path database = work / "Database" / (spec.name + ".db");
    ASSERT_TRUE(run(false).ok);

    // One pick of the first file changed, and the second file added, whose rows are refused.
    bool edited = false;
    SurveyFiles::EditLines(written.dataFiles.front(), [&](std::string& line) {
        std::vector<std::string> f = SurveyFiles::RecordFields(line);
        if (!edited && f.size() >= 9 && f[7] == "T") {
            f[8] = std::to_string(std::stod(f[8]) + 0.5);
            line.clear();
            for (std::size_t i = 0; i < f.size(); ++i)
                line += (i ? "," : "") + f[i];
            edited = true;
        }
        return true;
    });
    SurveyFiles::EditProject(written.projectFile, [&](tessor_parms_struct& p) {
        p.Fb_Files.push_back(added);
        p.Fb_Indexes.push_back(p.Fb_Indexes.back());
    });
    Execute(database, "create trigger refuse before insert on fb when new.file_id = (select id from file where path "
                      "like '%" + added + "') begin select raise(abort, 'injected write failure'); end");
    const run_report_struct refused = run(true);
    EXPECT_FALSE(refused.ok);
    std::string said = refused.error + "\n";
    for (const std::string& message : refused.messages)
        said += message + "\n";
    EXPECT_NE(said.find("injected write failure"), std::string::npos) << said;
    EXPECT_EQ(said.find(added + ": stopped part way"), std::string::npos) << said;
}

}  // namespace
