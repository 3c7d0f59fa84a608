#pragma once
// What a run leaves, read back to compare one run with another: its end, stored rows and
// receivers, and its own SPS files.
#include <sqlite3.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>

#include "Surveyfiles.h"
#include "runner/Runproject.h"
#include "database/Dbmanager.h"
#include "support/Testutils.h"

namespace SurveyFiles {

struct RunState {
    bool ok = false;
    std::string error;                             // read only where asked (RunStateParts)
    std::map<std::string, long long> tableRows;
    std::map<std::string, std::string> receivers;  // "line point index" -> status, solve, E, N, Z
    std::map<std::string, long long> rowsPerFile;  // file name -> observation rows; read only where asked
    std::map<std::string, std::string> sps;

    bool operator==(const RunState&) const = default;
};

// The parts a test compares beyond the rows, receivers and SPS files; those left out stay empty.
struct RunStateParts {
    bool error = false;
    bool rowsPerFile = false;
};

inline RunState StateOf(const run_report_struct& report, const std::filesystem::path& work,
                        RunStateParts parts)
{
    RunState state;
    state.ok = report.ok;
    if (parts.error)
        state.error = report.error;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(DBManager::DatabasePath(report.parms).c_str(), &db, SQLITE_OPEN_READONLY, nullptr) ==
        SQLITE_OK) {
        state.tableRows = TableRowCounts(db);
        QueryRows(db,
                  "select r.linenum, r.num, r.sps_index, r.status, c.solve, printf('%.6f %.6f %.6f', c.E, c.N, c.Z) "
                  "from receiver r left join receiver_compute c on c.receiver_id = r.id",
                  [&](sqlite3_stmt* s) {
                      state.receivers[ColumnText(s, 0) + " " + ColumnText(s, 1) + " " + ColumnText(s, 2)] =
                          "status " + ColumnText(s, 3) + " solve " + ColumnText(s, 4) + " at " + ColumnText(s, 5);
                  });
        if (parts.rowsPerFile)
            QueryRows(db, "select f.path, count(*) from fb left join file f on f.id = fb.file_id group by f.path",
                      [&](sqlite3_stmt* s) {
                          state.rowsPerFile[std::filesystem::path(ColumnText(s, 0)).filename().string()] =
                              sqlite3_column_int64(s, 1);
                      });
    }
    sqlite3_close(db);
    std::error_code error;
    for (const std::filesystem::directory_entry& e :
         std::filesystem::directory_iterator(RunOutputFolder(report, work), error))
        if (e.path().extension() == ".R01")
            state.sps[e.path().filename().string()] = TestSupport::ReadFile(e.path());
    return state;
}

inline std::string Describe(const RunState& s)
{
    std::ostringstream out;
    out << "ok " << s.ok;
    if (!s.error.empty())
        out << " " << s.error;
    out << "\n";
    for (const auto& [table, rows] : s.tableRows)
        out << "  table " << table << ": " << rows << "\n";
    for (const auto& [file, rows] : s.rowsPerFile)
        out << "  rows of " << file << ": " << rows << "\n";
    for (const auto& [key, text] : s.receivers)
        out << "  receiver " << key << ": " << text << "\n";
    for (const auto& [name, bytes] : s.sps)
        out << "  sps " << name << ": " << bytes.size() << " bytes\n";
    return out.str();
}

inline void PrintTo(const RunState& s, std::ostream* os) { *os << Describe(s); }

}  // namespace SurveyFiles
