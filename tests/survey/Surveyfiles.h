#pragma once
// What the survey tests share: reading a run's database with plain SQLite, and editing a
// generated project's files as a person would.
#include <sqlite3.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "compute/Indexmanager.h"
#include "database/Dbmanager.h"
#include "database/Tessordb.h"
#include "model/Recordsearch.h"
#include "model/Tessorprojectmanager.h"
#include "support/Testutils.h"

namespace SurveyFiles {

inline std::string ColumnText(sqlite3_stmt* s, int c)
{
    const unsigned char* text = sqlite3_column_text(s, c);
    return text ? reinterpret_cast<const char*>(text) : "null";
}

inline void QueryRows(sqlite3* db, const std::string& sql, const std::function<void(sqlite3_stmt*)>& row)
{
    sqlite3_stmt* s = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    while (sqlite3_step(s) == SQLITE_ROW)
        row(s);
    sqlite3_finalize(s);
}

// Every table's row count.
inline std::map<std::string, long long> TableRowCounts(sqlite3* db)
{
    std::map<std::string, long long> rows;
    for (const std::string& table : DB::TessorDB::TableNames())
        QueryRows(db, "select count(*) from " + table,
                  [&](sqlite3_stmt* s) { rows[table] = sqlite3_column_int64(s, 0); });
    return rows;
}

// A data record's fields: day, time, source line, source point, line, point, index, type, value.
inline std::vector<std::string> RecordFields(const std::string& line)
{
    std::vector<std::string> fields;
    std::istringstream in(line);
    for (std::string field; std::getline(in, field, ',');)
        fields.push_back(field);
    return fields;
}

// The fields of a record joined again as RecordFields split them.
inline std::string JoinedFields(const std::vector<std::string>& fields)
{
    std::string joined;
    for (std::size_t i = 0; i < fields.size(); ++i)
        joined += (i ? "," : "") + fields[i];
    return joined;
}

// Whether the line is a whole record of the receiver point.
inline bool OfPoint(const std::string& line, const char* point)
{
    const std::vector<std::string> f = RecordFields(line);
    return f.size() > 8 && f[5] == point;
}

// The file's text with each line given to edit (false drops the line); its time moved on.
inline void EditLines(const std::filesystem::path& file, const std::function<bool(std::string&)>& edit)
{
    std::istringstream in(TestSupport::ReadFile(file));
    std::string out;
    for (std::string line; std::getline(in, line);)
        if (edit(line))
            out += line + "\n";
    const auto time = std::filesystem::last_write_time(file);
    TestSupport::WriteFile(file, out);
    std::filesystem::last_write_time(file, time + std::chrono::seconds(10));
}

// The data file's own receiver index of the point's last records (all when last is 0).
inline void GiveIndex(const std::filesystem::path& file, const char* point, int index, int last = 0)
{
    int records = 0;
    EditLines(file, [&](std::string& line) {
        records += OfPoint(line, point);
        return true;
    });
    int seen = 0;
    EditLines(file, [&](std::string& line) {
        if (OfPoint(line, point) && (++seen > records - last || last == 0)) {
            std::vector<std::string> f = RecordFields(line);
            f[6] = std::to_string(index);
            line = JoinedFields(f);
        }
        return true;
    });
}

// The project's parameters, edited and saved (the data files it lists, say).
inline void EditProject(const std::filesystem::path& projectFile, const std::function<void(tessor_parms_struct&)>& edit)
{
    tessor_parms_struct parms;
    double version = 0.0;
    ASSERT_TRUE(LoadProjectFile(projectFile.string(), version, parms));
    edit(parms);
    ASSERT_TRUE(SaveProjectFile(projectFile.string(), version, parms));
}

// The person's split of the point with Add Index at the time of its observation-th observation
// (from 1, position observations aside) over every index: the receiver holding that
// observation split there.
inline void PersonsSplit(const tessor_parms_struct& parms, double line, double point, std::size_t observation)
{
    DBManager db(parms);
    std::vector<receiver_struct> receivers;
    ASSERT_TRUE(db.ReadReceivers(receivers, false, true));
    SortReceivers(receivers);
    std::vector<std::tuple<int, double, std::size_t>> times;
    for (std::size_t i = 0; i < receivers.size(); ++i)
        if (receivers[i].linenum == line && receivers[i].num == point) {
            receiver_struct r = receivers[i];
            ASSERT_TRUE(ReadReceiverObservations(r, db));
            for (const FB_struct& fb : r.fbs)
                if (fb.type != 'E' && fb.type != 'N')
                    times.emplace_back(fb.day, fb.time, i);
        }
    std::sort(times.begin(), times.end());
    ASSERT_GE(times.size(), observation);
    const auto [day, time, row] = times[observation - 1];
    receiver_struct r = receivers[row];
    ASSERT_TRUE(ReadReceiverObservations(r, db));
    const auto pivot = std::count_if(r.fbs.begin(), r.fbs.end(), [&, d = day, t = time](const FB_struct& fb) {
        return std::make_pair(fb.day, fb.time) < std::make_pair(d, t);
    });
    ASSERT_TRUE(SplitReceiverIndex(receivers, static_cast<std::int32_t>(row), static_cast<std::int32_t>(pivot), db));
}

}  // namespace SurveyFiles
