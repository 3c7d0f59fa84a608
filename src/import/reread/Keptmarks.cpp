#include "import/reread/Keptmarks.h"

#include <algorithm>
#include <charconv>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>

#include "database/Tessordbdao.h"
#include "import/Inputfiles.h"
#include "import/reread/Observationcontent.h"

namespace Reread {

namespace {

constexpr const char* Table = "kept_mark";

// The table, made or brought up to date: one of an earlier version lacks the mark's file and
// copies, and its marks go to any row of their identity, as they did.
void MakeTable(DB::SQLite& connection)
{
    connection.Execute(std::string("create table if not exists ") + Table +
                       " (id integer primary key, linenum real, num real, s_line_name text, s_id_name text,"
                       " s_index_name text, day integer, time real, type integer, observed real, status integer,"
                       " file_id integer not null default -1, copies text not null default '')");
    for (const auto& [name, declaration] : {std::pair<std::string, std::string>{"file_id", "integer not null default -1"},
                                            {"copies", "text not null default ''"}})
        if (connection.ExecuteScalar("select count(*) from pragma_table_info(?) where name = ?",
                                     {std::string(Table), name}) == 0)
            connection.Execute(std::string("alter table ") + Table + " add column " + name + " " + declaration);
}

bool HasTable(DB::SQLite& connection)
{
    return connection.ExecuteScalar("select count(*) from sqlite_master where type = 'table' and name = ?",
                                    {std::string(Table)}) != 0;
}

struct KeptMark {
    std::int64_t id = 0;
    std::pair<double, double> point;
    FB_struct row;
    std::int32_t file = -1;  // the file whose row carried it; -1 when kept by an earlier version
    MarkCopies copies;
};

// A row of a point as the marks look at it.
struct PointRow {
    std::int32_t id = 0;
    std::int32_t receiver = 0;
    MarkRow mark;
};

// The receivers stored at a point.
std::vector<std::int32_t> ReceiversAt(DB::SQLite& connection, std::pair<double, double> point)
{
    std::vector<std::int32_t> receivers;
    if (auto ids = connection.Query("select id from receiver",
                                    DB::SQLiteFilter(" where linenum = ? and num = ?", {point.first, point.second}))) {
        do {
            receivers.push_back(ids->GetInt(0));
        } while (ids->Next());
    }
    return receivers;
}

}  // namespace

std::optional<std::size_t> RowForKeptMark(std::int32_t file, const MarkCopies& copies, ObservationStatus mark,
                                          std::span<const MarkRow> rows, bool& holding)
{
    holding = false;
    const auto find = [&](const auto& wanted) -> std::optional<std::size_t> {
        for (std::size_t k = 0; k < rows.size(); ++k)
            if (!rows[k].taken && wanted(rows[k]))
                return k;
        return std::nullopt;
    };
    const auto holds = [&](const MarkRow& r) { return r.status == mark; };
    if (file < 0) {
        // As an earlier version kept it: a row holding it already ends it, else the first.
        if (const auto held = find(holds)) {
            holding = true;
            return held;
        }
        return find([](const MarkRow&) { return true; });
    }
    // Its own file's copy.
    if (const auto own = find([&](const MarkRow& r) { return r.file == file && !holds(r); }))
        return own;
    // A copy come to another file since: one that holds more than it held then.
    std::map<std::int32_t, std::int64_t> held;
    for (const MarkRow& r : rows)
        if (!r.taken && r.file != file)
            ++held[r.file];
    for (const auto& [other, count] : held) {
        const auto then = copies.find(other);
        if (count <= (then == copies.end() ? 0 : then->second))
            continue;
        if (const auto row = find([&](const MarkRow& r) { return r.file == other && !holds(r); }))
            return row;
        holding = true;
        return find([&](const MarkRow& r) { return r.file == other; });
    }
    return std::nullopt;
}

std::string MarkCopiesText(const MarkCopies& copies)
{
    std::string text;
    for (const auto& [file, rows] : copies)
        if (rows > 0)
            text += (text.empty() ? "" : " ") + std::to_string(file) + ":" + std::to_string(rows);
    return text;
}

MarkCopies MarkCopiesOf(const std::string& text)
{
    MarkCopies copies;
    const char* at = text.data();
    const char* const end = text.data() + text.size();
    while (at < end) {
        while (at < end && *at == ' ')
            ++at;
        if (at == end)
            break;
        std::int32_t file = 0;
        std::int64_t rows = 0;
        auto read = std::from_chars(at, end, file);
        if (read.ec != std::errc() || read.ptr == end || *read.ptr != ':')
            return {};
        read = std::from_chars(read.ptr + 1, end, rows);
        if (read.ec != std::errc() || (read.ptr != end && *read.ptr != ' '))
            return {};
        copies[file] += rows;
        at = read.ptr;
    }
    return copies;
}

bool KeepMarks(DBManager& manager, std::span<const FB_struct> rows, std::int32_t importLastRow,
               std::int32_t yearLength)
{
    if (rows.empty())
        return true;
    if (!manager.IsOpen())
        return false;
    try {
        DB::SQLite& connection = *manager.GetDatabase()->GetConnection();
        MakeTable(connection);
        // The point of each row, and the identities kept at each point.
        std::map<std::int32_t, std::pair<double, double>> pointOf;
        std::map<std::pair<double, double>, std::set<std::uint64_t>> kept;
        for (const FB_struct& fb : rows) {
            if (!pointOf.count(fb.receiver_id)) {
                auto at = connection.Query("select linenum, num from receiver where id = ?",
                                           DB::SQLiteFilter("", {fb.receiver_id}));
                if (!at)
                    continue;
                pointOf[fb.receiver_id] = {at->GetDouble(0), at->GetDouble(1)};
            }
            kept[pointOf[fb.receiver_id]].insert(ObservationIdentityDigest(fb, yearLength));
        }
        // The copies of those identities that the point holds, by file, stored before the import.
        std::map<std::pair<double, double>, std::unordered_map<std::uint64_t, MarkCopies>> copiesAt;
        for (const auto& [point, identities] : kept) {
            std::unordered_map<std::uint64_t, MarkCopies>& copies = copiesAt[point];
            for (const std::int32_t receiver : ReceiversAt(connection, point))
                if (!manager.VisitReceiverObservations(receiver, -1, DB::FBMarkColumns(), [&](const FB_struct& fb) {
                        const std::uint64_t identity = ObservationIdentityDigest(fb, yearLength);
                        if (fb.id <= importLastRow && identities.count(identity))
                            ++copies[identity][fb.file_id];
                    }))
                    return false;
        }
        auto insert = connection.GetCachedQuery(
            std::string("insert into ") + Table +
            " (linenum, num, s_line_name, s_id_name, s_index_name, day, time, type, observed, status, file_id, copies)"
            " values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        for (const FB_struct& fb : rows) {
            const auto point = pointOf.find(fb.receiver_id);
            if (point == pointOf.end())
                continue;
            // Its own file's copies are its file's: only the other files' count.
            MarkCopies copies = copiesAt[point->second][ObservationIdentityDigest(fb, yearLength)];
            copies.erase(fb.file_id);
            insert->Reset();
            insert->Bind(point->second.first);
            insert->Bind(point->second.second);
            insert->Bind(fb.s_line_name.str());
            insert->Bind(fb.s_id_name.str());
            insert->Bind(fb.s_index_name.str());
            insert->Bind(fb.day);
            insert->Bind(fb.time);
            insert->Bind(fb.type);
            insert->Bind(fb.observed);
            insert->Bind(static_cast<std::int32_t>(fb.status));
            insert->Bind(fb.file_id);
            insert->Bind(MarkCopiesText(copies));
            connection.Execute(*insert);
        }
    } catch (const std::exception& e) {
        manager.Errors.push_back(std::string("Unable to keep the marks of the observations that went: ") + e.what());
        return false;
    }
    return true;
}

bool GiveKeptMarks(DBManager& manager, std::vector<receiver_struct>& transponders, std::int32_t yearLength)
{
    if (!manager.IsOpen())
        return false;
    std::set<std::int32_t> marked;
    try {
        DB::SQLite& connection = *manager.GetDatabase()->GetConnection();
        // Most projects never lose a marked row: one look at the schema.
        if (!HasTable(connection))
            return true;
        MakeTable(connection);
        std::map<std::pair<double, double>, std::vector<KeptMark>> byPoint;
        if (auto rows = connection.Query(
                std::string("select id, linenum, num, s_line_name, s_id_name, s_index_name, day, time, type, observed,"
                            " status, file_id, copies from ") +
                Table + " order by id")) {
            do {
                KeptMark k;
                k.id = rows->GetInt64(0);
                k.point = {rows->GetDouble(1), rows->GetDouble(2)};
                k.row.s_line_name = rows->GetText(3);
                k.row.s_id_name = rows->GetText(4);
                k.row.s_index_name = rows->GetText(5);
                k.row.day = rows->GetInt(6);
                k.row.time = rows->GetDouble(7);
                k.row.type = rows->GetChar(8);
                k.row.observed = rows->GetDouble(9);
                k.row.status = static_cast<ObservationStatus>(rows->GetInt(10));
                k.file = rows->GetInt(11);
                k.copies = MarkCopiesOf(rows->GetText(12));
                byPoint[k.point].push_back(std::move(k));
            } while (rows->Next());
        }
        std::vector<std::int64_t> done;
        for (auto& [point, marks] : byPoint) {
            // The point's rows by identity, in every file and index, in the order of their ids.
            std::unordered_map<std::uint64_t, std::vector<PointRow>> rowsOf;
            for (const std::int32_t receiver : ReceiversAt(connection, point))
                if (!manager.VisitReceiverObservations(receiver, -1, DB::FBMarkColumns(), [&](const FB_struct& fb) {
                        rowsOf[ObservationIdentityDigest(fb, yearLength)].push_back(
                            {fb.id, fb.receiver_id, {fb.file_id, fb.status}});
                    }))
                    return false;
            for (auto& [identity, rows] : rowsOf)
                std::sort(rows.begin(), rows.end(), [](const PointRow& a, const PointRow& b) { return a.id < b.id; });
            auto mark = connection.GetCachedQuery("update fb set status = ? where id = ?");
            for (const KeptMark& k : marks) {
                const auto found = rowsOf.find(ObservationIdentityDigest(k.row, yearLength));
                if (found == rowsOf.end())
                    continue;  // not back yet
                std::vector<PointRow>& rows = found->second;
                std::vector<MarkRow> candidates(rows.size());
                for (std::size_t r = 0; r < rows.size(); ++r)
                    candidates[r] = rows[r].mark;
                bool holding = false;
                const std::optional<std::size_t> chosen =
                    RowForKeptMark(k.file, k.copies, k.row.status, candidates, holding);
                if (!chosen)
                    continue;  // its copy is not back yet
                done.push_back(k.id);
                PointRow* row = &rows[*chosen];
                row->mark.taken = true;
                if (holding)
                    continue;
                mark->Reset();
                mark->Bind(static_cast<std::int32_t>(k.row.status));
                mark->Bind(row->id);
                connection.Execute(*mark);
                marked.insert(row->receiver);
            }
        }
        auto drop = connection.GetCachedQuery(std::string("delete from ") + Table + " where id = ?");
        for (const std::int64_t id : done) {
            drop->Reset();
            drop->Bind(id);
            connection.Execute(*drop);
        }
    } catch (const std::exception& e) {
        manager.Errors.push_back(std::string("Unable to give the kept marks to the observations that came back: ") +
                                 e.what());
        return false;
    }
    if (marked.empty())
        return true;
    if (!manager.MarkReceiversUnsolved(std::vector<std::int32_t>(marked.begin(), marked.end())))
        return false;
    for (receiver_struct& r : transponders)
        if (r.id > 0 && marked.count(r.id))
            MarkForSolving(r);
    return true;
}

std::string DroppedRejectsText(std::size_t count)
{
    return count == 1 ? "1 reject of a record whose value changed was dropped"
                      : std::to_string(count) + " rejects of records whose values changed were dropped";
}

}  // namespace Reread
