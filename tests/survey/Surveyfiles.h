#pragma once
// What the survey tests share: reading a run's database with plain SQLite, and editing a
// generated project's files as a person would.
#include <sqlite3.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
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
    for (const std::string& table : DB::TessorDB::RecordTableNames())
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

// The survey's source file (SPS 2.1) rewritten in another layout, its time kept: as SPS 1.0
// (line name left-adjusted in 16 columns, point right-adjusted in 8) or as UKOOA P1/90
// (vessel 1, source 1, other 1); the project is then set to read it.
enum class SourceLayout { Sps21, Sps10, P190 };

inline void RewriteSources(const std::filesystem::path& file, SourceLayout layout)
{
    if (layout == SourceLayout::Sps21)
        return;
    const auto time = std::filesystem::last_write_time(file);
    std::istringstream in(TestSupport::ReadFile(file));
    const bool p190 = layout == SourceLayout::P190;
    std::string out = p190 ? "H0100 Survey shots as P1/90\r\n" : "H00 SPS format version num.     SPS001\r\n";
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] != 'S')
            continue;
        const auto field = [&](std::size_t column, std::size_t length) { return line.substr(column - 1, length); };
        const auto right = [](const std::string& text, std::size_t width) {
            const std::string trimmed = text.substr(text.find_first_not_of(' '));
            return std::string(width - std::min(width, trimmed.size()), ' ') + trimmed;
        };
        const std::string point = std::to_string(std::lround(std::stod(field(12, 10))));
        std::string record(80, ' ');
        record[0] = 'S';
        if (p190) {
            record.replace(1, 6, "SURVEY");
            record.replace(16, 3, "111");
            record.replace(19, 6, right(point, 6));
            record.replace(46, 9, right(field(47, 9), 9));
            record.replace(55, 9, right(field(56, 10), 9));
            record.replace(64, 6, right(field(41, 6), 6));
            record.replace(70, 3, field(72, 3));
            record.replace(73, 6, field(75, 6));
        } else {
            const std::string name = field(2, 10).substr(field(2, 10).find_first_not_of(' '));
            record.replace(1, name.size(), name);
            record.replace(17, 8, right(point, 8));
            record[25] = field(24, 1)[0];
            record.replace(26, 2, field(25, 2));
            record.replace(42, 4, right(field(41, 6), 4).substr(0, 4));
            record.replace(46, 34, field(47, 34));
        }
        out += record + "\r\n";
    }
    TestSupport::WriteFile(file, out);
    std::filesystem::last_write_time(file, time);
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
