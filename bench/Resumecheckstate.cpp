#include "Resumecheckstate.h"

#include <sqlite3.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <sstream>
#include <stdexcept>

#include "database/Dbmanager.h"
#include "database/Filerowblocks.h"
#include "database/Tessordb.h"
#include "framework/db/Sqlitewrapper.h"
#include "framework/utils/Stringutils.h"
#include "import/reread/Observationcontent.h"
#include "import/reread/Rowblocks.h"

namespace ResumeCheck {
namespace {

namespace fs = std::filesystem;

// The table of the marks kept for rows that went; kept apart from the comparison of tables,
// as a fresh run has none: they are compared with the person's marks the resumed project
// waits to give back.
constexpr const char* KeptMarkTable = "kept_mark";

std::string Text(sqlite3_stmt* s, int c)
{
    const unsigned char* text = sqlite3_column_text(s, c);
    return text ? reinterpret_cast<const char*>(text) : "null";
}

std::string Quoted(const std::string& name) { return "\"" + name + "\""; }

class Database {
public:
    explicit Database(const std::string& path)
    {
        if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
            sqlite3_close(db_);
            db_ = nullptr;
        }
    }
    ~Database() { sqlite3_close(db_); }
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;
    bool Open() const { return db_ != nullptr; }
    sqlite3* Handle() const { return db_; }

    void Query(const std::string& sql, const std::function<void(sqlite3_stmt*)>& row) const
    {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &s, nullptr) != SQLITE_OK)
            throw std::runtime_error("cannot read the database: " + std::string(sqlite3_errmsg(db_)) + "\n" + sql);
        while (sqlite3_step(s) == SQLITE_ROW)
            row(s);
        sqlite3_finalize(s);
    }
    bool HasTable(const std::string& name) const
    {
        bool found = false;
        Query("select 1 from sqlite_master where type = 'table' and name = '" + name + "'",
              [&](sqlite3_stmt*) { found = true; });
        return found;
    }

private:
    sqlite3* db_ = nullptr;
};

const std::string ReceiverKeyFormat = "printf('%.2f/%.2f/%d', linenum, num, sps_index)";

// Columns that differ between two runs of the same files by what they are: when a file was
// read; a row's place among its receiver's rows and its source's in the list of sources,
// both found again whenever rows are read; a row's label, built where an index command or a re-read moved the row and left as
// read elsewhere (its receiver is compared as the row's key); whether a source was ever
// matched by a multi-observation record, which stays set once it was and is read only
// through the rows that name the source.
bool Excluded(const std::string& table, const std::string& column)
{
    return (table == "file" && column == "read_ns") || (table == "fb" && column == "name") ||
           (table == "source" && column == "use") || (table == "fb" && (column == "idx" || column == "s_idx"));
}

const std::string YearLengthSql = "coalesce((select year_length from position_dating where id = 1), 366)";

// Every row of a table, its ids replaced by what they name.
std::vector<keyed_row_struct> TableRows(const Database& db, const std::string& table)
{
    std::vector<std::string> columns;
    db.Query("select name from pragma_table_info('" + table + "')",
             [&](sqlite3_stmt* s) { columns.push_back(Text(s, 0)); });
    const bool byReceiver = table == "receiver" || std::find(columns.begin(), columns.end(), "receiver_id") != columns.end();
    std::string select = "select ";
    if (table == "receiver")
        select += "printf('%.2f/%.2f/%d', t.linenum, t.num, t.sps_index)";
    else if (byReceiver)
        select += "coalesce((select " + ReceiverKeyFormat +
                  " from receiver r where r.id = t.receiver_id), 'no receiver')";
    else
        select += "''";
    std::vector<std::string> names;
    for (const std::string& c : columns) {
        if (c == "id" || c == "receiver_id" || Excluded(table, c))
            continue;
        names.push_back(c);
        if (table == "fb" && (c == "comp" || c == "resid" || c == "Wstat" || c == "MDE" || c == "dist" || c == "SD" ||
                              c == "wasused"))
            // A row the person rejected takes no part in the adjustment: what it holds of a
            // solution is that of the one before the reject, in a fresh run with the reject
            // made again too.
            select += ", case when t.status = " + std::to_string(static_cast<int>(ObservationStatus::Reject)) +
                      " then '-' else printf('%.6f', t." + c + ") end";
        else if (table == "fb" && c == "r_index_name")
            // Where it is written it names the row's receiver's index: only another one is told.
            select += ", case when t.r_index_name = '' or t.r_index_name = (select cast(r.sps_index as text) from "
                      "receiver r where r.id = t.receiver_id) then '' else t.r_index_name end";
        else if (c == "split_day")
            // The project reads a split's day as its day of the year, placed by its point's
            // rows: one point's rows store the new year's days from 1, another's past the
            // year's length, and a split keeps the form its point's rows had when it was made.
            select += ", case when t.split_day > " + YearLengthSql + " then t.split_day - " + YearLengthSql +
                      " else t.split_day end";
        else if (c == "file_id")
            select += ", coalesce((select replace(replace(f.path, rtrim(f.path, replace(replace(f.path, '\\', '/'), "
                      "'/', '')), ''), '/', '') from file f where f.id = t.file_id), 'no file')";
        else
            select += ", case typeof(t." + Quoted(c) + ") when 'real' then printf('%.6f', t." + Quoted(c) +
                      ") else t." + Quoted(c) + " end";
    }
    std::vector<keyed_row_struct> rows;
    db.Query(select + " from " + Quoted(table) + " t", [&](sqlite3_stmt* s) {
        keyed_row_struct row;
        row.receiver = Text(s, 0);
        for (std::size_t k = 0; k < names.size(); ++k)
            row.text += (k ? " " : "") + names[k] + "=" + Text(s, static_cast<int>(k) + 1);
        rows.push_back(std::move(row));
    });
    std::sort(rows.begin(), rows.end());
    return rows;
}

// The blocks of the files' rows that a re-read would keep (their ranges hold as many rows as
// they were written with, all of their point and index) whose digest is not that of their rows.
std::vector<std::string> StaleBlocks(const Database& db)
{
    std::vector<std::string> stale;
    if (!db.HasTable(FileRowBlocks::Table))
        return stale;
    struct Block {
        int fileId;
        FileRowBlock block;
    };
    std::vector<Block> blocks;
    db.Query("select file_id, linenum, num, sps_index, rows, digest, first_id, last_id, span from " +
                 std::string(FileRowBlocks::Table),
             [&](sqlite3_stmt* s) {
                 Block b;
                 b.fileId = sqlite3_column_int(s, 0);
                 b.block.linenum = sqlite3_column_double(s, 1);
                 b.block.num = sqlite3_column_double(s, 2);
                 b.block.index = sqlite3_column_int(s, 3);
                 b.block.rows = sqlite3_column_int64(s, 4);
                 b.block.digest = static_cast<std::uint64_t>(sqlite3_column_int64(s, 5));
                 b.block.firstId = sqlite3_column_int(s, 6);
                 b.block.lastId = sqlite3_column_int(s, 7);
                 b.block.span = sqlite3_column_int64(s, 8);
                 blocks.push_back(b);
             });
    // A year change drops the blocks, as their rows' days read otherwise: each block left is
    // of the year's length the rows are dated with now.
    int datedWith = 0;
    if (db.HasTable(DB::TessorDB::PositionDatingTable))
        db.Query("select year_length from " + std::string(DB::TessorDB::PositionDatingTable) + " where id = 1",
                 [&](sqlite3_stmt* s) { datedWith = sqlite3_column_int(s, 0); });
    std::string columns = "fb.id, fb.receiver_id, fb.file_index";
    for (const std::string& c : StoredContentColumns())
        columns += ", fb." + c;
    columns += ", " + DB::PositionRowSql("fb.type") + ", r.linenum, r.num";
    const int extra = 3 + static_cast<int>(StoredContentColumns().size());
    for (const Block& b : blocks) {
        sqlite3_stmt* s = nullptr;
        const std::string sql = "select " + columns + " from fb left join receiver r on r.id = fb.receiver_id "
                                "where fb.file_id = ? and fb.id between ? and ? order by fb.id";
        if (sqlite3_prepare_v2(db.Handle(), sql.c_str(), -1, &s, nullptr) != SQLITE_OK)
            throw std::runtime_error("cannot read the database: " + std::string(sqlite3_errmsg(db.Handle())));
        sqlite3_bind_int(s, 1, b.fileId);
        sqlite3_bind_int(s, 2, b.block.firstId);
        sqlite3_bind_int(s, 3, b.block.lastId);
        std::int64_t span = 0, observations = 0;
        bool whole = true;
        Reread::BlockDigest digest365(365), digest366(366);
        DB::SQLiteResult row(db.Handle(), s, true);
        while (row.Next()) {
            ++span;
            if (row.GetInt(extra) != 0)
                continue;
            ++observations;
            whole = whole && row.GetInt(2) == b.block.index && row.GetDouble(extra + 1) == b.block.linenum &&
                    row.GetDouble(extra + 2) == b.block.num;
            digest365.Add(StoredContentDigest(row, 365));
            digest366.Add(StoredContentDigest(row, 366));
        }
        // A block whose range changed is passed over by the re-read (it compares the rows).
        if (!whole || span != b.block.span || observations != b.block.rows || b.block.rows <= 0)
            continue;
        if ((datedWith == 366 || digest365.Value() != b.block.digest) &&
            (datedWith == 365 || digest366.Value() != b.block.digest))
            stale.push_back("a block of " + ReceiverKey(b.block.linenum, b.block.num, b.block.index) + " (" +
                            std::to_string(b.block.rows) + " rows) does not hold its rows' content");
    }
    return stale;
}

// A report's line telling when it was written.
std::string WithoutReportTimes(const std::string& text)
{
    static const std::regex reportTime(
        "(Sunday|Monday|Tuesday|Wednesday|Thursday|Friday|Saturday) [0-9]{2} [A-Z][a-z]+ [0-9]{4} - "
        "[0-9]{2}:[0-9]{2}[ap]m\r?");
    std::string kept;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (std::regex_match(line, reportTime))
            continue;
        kept += line;
        if (!lines.eof())
            kept += '\n';
    }
    return kept;
}

}  // namespace

std::string kept_mark_struct::Text() const
{
    return Utils::FormatText("%.2f/%.2f %s/%s/%s %c %.3f %.6f", line, point, sLine.c_str(), sId.c_str(),
                             sIndex.c_str(), type, time, observed);
}

std::string ReceiverKey(double line, double point, int index)
{
    return Utils::FormatText("%.2f/%.2f/%d", line, point, index);
}

std::map<std::string, std::string> FolderFiles(const fs::path& folder)
{
    std::map<std::string, std::string> files;
    std::error_code error;
    for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        if (it->is_regular_file(error)) {
            std::ifstream in(it->path(), std::ios::binary);
            std::ostringstream bytes;
            bytes << in.rdbuf();
            files[it->path().lexically_relative(folder).generic_string()] = bytes.str();
        }
    return files;
}

run_state_struct StateOf(const run_report_struct& report, const fs::path& work)
{
    run_state_struct state;
    state.ok = report.ok;
    state.error = report.error;
    const Database db(DBManager::DatabasePath(report.parms));
    if (db.Open()) {
        std::vector<std::string> tables;
        db.Query("select name from sqlite_master where type = 'table' and name not like 'sqlite_%'",
                 [&](sqlite3_stmt* s) { tables.push_back(Text(s, 0)); });
        for (const std::string& table : tables) {
            // The blocks are a shortcut of the re-read, checked against their rows; marks kept
            // for rows that went, and the person's other edits kept so, are compared with the
            // person's edits.
            if (table == FileRowBlocks::Table || table.rfind("kept_", 0) == 0)
                continue;
            state.tables[table] = TableRows(db, table);
        }
        if (db.HasTable(KeptMarkTable)) {
            db.Query(std::string("select linenum, num, s_line_name, s_id_name, s_index_name, time, type, observed, "
                                 "status from ") + KeptMarkTable,
                     [&](sqlite3_stmt* s) {
                         kept_mark_struct k;
                         k.line = sqlite3_column_double(s, 0);
                         k.point = sqlite3_column_double(s, 1);
                         k.sLine = Text(s, 2);
                         k.sId = Text(s, 3);
                         k.sIndex = Text(s, 4);
                         k.time = sqlite3_column_double(s, 5);
                         const std::string type = Text(s, 6);
                         k.type = type.empty() ? '?' : type[0];
                         k.observed = sqlite3_column_double(s, 7);
                         state.keptMarks.push_back(k.Text() + " status " + Text(s, 8));
                     });
            std::sort(state.keptMarks.begin(), state.keptMarks.end());
        }
        std::map<std::string, map_obs_counts_struct> counted;
        db.Query("select " + ReceiverKeyFormat + ", fb.status, fb.range_gated from fb join receiver on receiver.id = "
                 "fb.receiver_id",
                 [&](sqlite3_stmt* s) {
                     map_obs_counts_struct& c =
                         counted.try_emplace(Text(s, 0), map_obs_counts_struct{0, 0}).first->second;
                     const MapCountClass counts = MapCountClassOf(
                         static_cast<ObservationStatus>(sqlite3_column_int(s, 1)), sqlite3_column_int(s, 2) != 0);
                     c.good += counts == MapCountClass::Good ? 1 : 0;
                     c.bad += counts == MapCountClass::Bad ? 1 : 0;
                 });
        for (const auto& [receiver, c] : counted)
            if (c.good != 0 || c.bad != 0)
                state.countedFromRows.push_back(
                    {receiver, "good=" + std::to_string(c.good) + " bad=" + std::to_string(c.bad)});
        state.staleBlocks = StaleBlocks(db);
    }
    // The run's own files. The report names the folder it wrote them to, which a failed run
    // then moved beside, and the hour it was written: neither is the run's result.
    const fs::path written = RunOutputFolder(report, work);
    for (auto& [name, bytes] : FolderFiles(written)) {
        for (const std::string folder : {written.string(), (work / "Output").string()})
            for (std::size_t at = 0; (at = bytes.find(folder, at)) != std::string::npos;)
                bytes.replace(at, folder.size(), "<output>");
        state.output[name] = WithoutReportTimes(bytes);
    }
    return state;
}

namespace {
std::size_t differenceLines = 6;
}  // namespace

void SetDifferenceLines(std::size_t lines) { differenceLines = lines; }

std::string ListDifference(const std::string& what, const std::vector<std::string>& resumed,
                           const std::vector<std::string>& fresh)
{
    std::vector<std::string> onlyResumed, onlyFresh;
    std::set_difference(resumed.begin(), resumed.end(), fresh.begin(), fresh.end(), std::back_inserter(onlyResumed));
    std::set_difference(fresh.begin(), fresh.end(), resumed.begin(), resumed.end(), std::back_inserter(onlyFresh));
    if (onlyResumed.empty() && onlyFresh.empty())
        return "";
    std::ostringstream out;
    out << what << ": " << resumed.size() << " resumed, " << fresh.size() << " fresh; " << onlyResumed.size()
        << " only resumed, " << onlyFresh.size() << " only fresh\n";
    for (std::size_t i = 0; i < std::min(onlyResumed.size(), differenceLines); ++i)
        out << "  resumed: " << onlyResumed[i] << "\n";
    for (std::size_t i = 0; i < std::min(onlyFresh.size(), differenceLines); ++i)
        out << "  fresh:   " << onlyFresh[i] << "\n";
    return out.str();
}

namespace {

std::vector<std::string> Texts(const std::vector<keyed_row_struct>& rows)
{
    std::vector<std::string> texts;
    for (const keyed_row_struct& row : rows)
        texts.push_back(row.receiver.empty() ? row.text : row.receiver + " | " + row.text);
    std::sort(texts.begin(), texts.end());
    return texts;
}

// The rows of each receiver from the fresh run of its mode; the others from the final mode's.
std::vector<keyed_row_struct> Expected(const std::map<bool, const run_state_struct*>& fresh, bool finalMode,
                                       const std::function<bool(const std::string&)>& modeOf,
                                       const std::function<const std::vector<keyed_row_struct>*(const run_state_struct&)>& of)
{
    std::vector<keyed_row_struct> rows;
    for (const auto& [mode, state] : fresh) {
        const std::vector<keyed_row_struct>* from = of(*state);
        if (!from)
            continue;
        for (const keyed_row_struct& row : *from) {
            const bool rowMode = row.receiver.empty() ? finalMode : modeOf(row.receiver);
            if (rowMode == mode || (!fresh.contains(rowMode) && mode == finalMode))
                rows.push_back(row);
        }
    }
    return rows;
}

}  // namespace

std::string Difference(const run_state_struct& resumed, const std::map<bool, const run_state_struct*>& fresh,
                       bool finalMode, const std::function<bool(const std::string&)>& modeOf,
                       const std::vector<std::string>& expectedKeptMarks)
{
    std::ostringstream out;
    const run_state_struct& last = *fresh.at(finalMode);
    if (resumed.ok != last.ok || resumed.error != last.error)
        out << "exit: resumed " << (resumed.ok ? "ok" : "failed") << " \"" << resumed.error << "\", fresh "
            << (last.ok ? "ok" : "failed") << " \"" << last.error << "\"\n";
    std::set<std::string> tables;
    for (const auto& [mode, state] : fresh)
        for (const auto& [table, rows] : state->tables)
            tables.insert(table);
    for (const auto& [table, rows] : resumed.tables)
        tables.insert(table);
    for (const std::string& table : tables) {
        const auto r = resumed.tables.find(table);
        const std::vector<keyed_row_struct> none;
        const std::vector<keyed_row_struct>& got = r == resumed.tables.end() ? none : r->second;
        const std::vector<keyed_row_struct> expected =
            Expected(fresh, finalMode, modeOf, [&](const run_state_struct& s) -> const std::vector<keyed_row_struct>* {
                const auto found = s.tables.find(table);
                return found == s.tables.end() ? nullptr : &found->second;
            });
        out << ListDifference("table " + table, Texts(got), Texts(expected));
    }
    out << ListDifference("kept marks", resumed.keptMarks, expectedKeptMarks);
    // The map's counts kept as the rows give them, in either run.
    const auto countsOf = [](const run_state_struct& s) {
        std::vector<keyed_row_struct> kept;
        if (const auto found = s.tables.find("map_count"); found != s.tables.end())
            for (const keyed_row_struct& row : found->second)
                if (row.text != "good=0 bad=0")
                    kept.push_back(row);
        return Texts(kept);
    };
    out << ListDifference("resumed map counts against its rows", countsOf(resumed), Texts(resumed.countedFromRows));
    for (const auto& [mode, state] : fresh)
        out << ListDifference("fresh map counts against its rows", countsOf(*state), Texts(state->countedFromRows));
    for (const std::string& stale : resumed.staleBlocks)
        out << "resumed: " << stale << "\n";
    for (const auto& [mode, state] : fresh)
        for (const std::string& stale : state->staleBlocks)
            out << "fresh: " << stale << "\n";
    bool oneMode = true;
    for (const auto& [table, rows] : resumed.tables)
        for (const keyed_row_struct& row : rows)
            oneMode = oneMode && (row.receiver.empty() || modeOf(row.receiver) == finalMode);
    if (oneMode) {
        for (const auto& [name, bytes] : last.output) {
            const auto r = resumed.output.find(name);
            if (r == resumed.output.end())
                out << "output " << name << ": missing after the resume\n";
            else if (r->second != bytes)
                out << "output " << name << ": differs\n";
        }
        for (const auto& [name, bytes] : resumed.output)
            if (!last.output.contains(name))
                out << "output " << name << ": only after the resume\n";
    }
    return out.str();
}

}  // namespace ResumeCheck
