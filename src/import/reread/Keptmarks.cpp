#include "import/reread/Keptmarks.h"

#include <algorithm>
#include <map>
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

void MakeTable(DB::SQLite& connection)
{
    connection.Execute(std::string("create table if not exists ") + Table +
                       " (id integer primary key, linenum real, num real, s_line_name text, s_id_name text,"
                       " s_index_name text, day integer, time real, type integer, observed real, status integer)");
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
};

}  // namespace

bool KeepMarks(DBManager& manager, std::span<const FB_struct> rows)
{
    if (rows.empty())
        return true;
    if (!manager.IsOpen())
        return false;
    try {
        DB::SQLite& connection = *manager.GetDatabase()->GetConnection();
        MakeTable(connection);
        auto insert = connection.GetCachedQuery(
            std::string("insert into ") + Table +
            " (linenum, num, s_line_name, s_id_name, s_index_name, day, time, type, observed, status)"
            " select linenum, num, ?, ?, ?, ?, ?, ?, ?, ? from receiver where id = ?");
        for (const FB_struct& fb : rows) {
            insert->Reset();
            insert->Bind(fb.s_line_name.str());
            insert->Bind(fb.s_id_name.str());
            insert->Bind(fb.s_index_name.str());
            insert->Bind(fb.day);
            insert->Bind(fb.time);
            insert->Bind(fb.type);
            insert->Bind(fb.observed);
            insert->Bind(static_cast<std::int32_t>(fb.status));
            insert->Bind(fb.receiver_id);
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
        std::map<std::pair<double, double>, std::vector<KeptMark>> byPoint;
        if (auto rows = connection.Query(
                std::string("select id, linenum, num, s_line_name, s_id_name, s_index_name, day, time, type, observed,"
                            " status from ") +
                Table)) {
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
                byPoint[k.point].push_back(std::move(k));
            } while (rows->Next());
        }
        std::vector<std::int64_t> done;
        for (auto& [point, marks] : byPoint) {
            // The point's rows by identity, in every file and index.
            std::unordered_multimap<std::uint64_t, FB_struct> rowsOf;
            std::vector<std::int32_t> receivers;
            if (auto ids = connection.Query("select id from receiver",
                                            DB::SQLiteFilter(" where linenum = ? and num = ?", {point.first, point.second}))) {
                do {
                    receivers.push_back(ids->GetInt(0));
                } while (ids->Next());
            }
            for (const std::int32_t receiver : receivers)
                if (!manager.VisitReceiverObservations(receiver, -1, DB::FBMarkColumns(), [&](const FB_struct& fb) {
                        rowsOf.emplace(ObservationIdentityDigest(fb, yearLength), fb);
                    }))
                    return false;
            auto mark = connection.GetCachedQuery("update fb set status = ? where id = ?");
            for (const KeptMark& k : marks) {
                const auto [first, last] = rowsOf.equal_range(ObservationIdentityDigest(k.row, yearLength));
                if (first == last)
                    continue;  // not back yet
                done.push_back(k.id);
                // A row that holds the mark already (given by the re-read that removed its twin).
                const auto holding = std::find_if(first, last, [&](const auto& r) { return r.second.status == k.row.status; });
                if (holding != last) {
                    rowsOf.erase(holding);
                    continue;
                }
                const FB_struct& row = first->second;
                mark->Reset();
                mark->Bind(static_cast<std::int32_t>(k.row.status));
                mark->Bind(row.id);
                connection.Execute(*mark);
                marked.insert(row.receiver_id);
                rowsOf.erase(first);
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

}  // namespace Reread
