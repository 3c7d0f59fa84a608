/*
 * Saves the constrained flag of receivers that are about to be removed, keyed by line number,
 * point number and SPS index, and later sets that flag on a returning receiver with the same key.
 * KeepConstraints stores one row per key in its own table, which it creates only when the first
 * constrained receiver is met. GiveKeptConstraints returns at once when that table does not exist,
 * flags matching receivers in the list and deletes each entry it gives. Both use the manager's
 * open connection inside the caller's transaction; any exception is added to manager.Errors and
 * makes them return false.
 */
#include "import/reread/Keptconstraints.h"

#include <map>
#include <string>

#include "framework/db/Sqlitewrapper.h"
#include "import/Fbfiles.h"

namespace Reread {

namespace {

constexpr const char* Table = "kept_constraint";

bool HasTable(DB::SQLite& connection)
{
    return connection.HasTable(Table);
}

}  // namespace

bool KeepConstraints(DBManager& manager, std::span<const std::int32_t> receiverIds)
{
    // With no ids there is nothing to keep, so this returns true even when the database is closed.
    if (receiverIds.empty())
        return true;
    if (!manager.IsOpen())
        return false;
    try {
        DB::SQLite& connection = *manager.GetDatabase()->GetConnection();
        bool made = false;
        for (const std::int32_t id : receiverIds) {
            auto rows = connection.Query(
                "select r.linenum, r.num, r.sps_index from receiver r join receiver_compute c on c.receiver_id = r.id",
                DB::SQLiteFilter(" where r.id = ? and c.constrained <> 0", {id}));
            // A receiver whose compute row is not constrained, or that has none, yields no row and
            // leaves nothing kept.
            if (!rows)
                continue;
            const double linenum = rows->GetDouble(0);
            const double num = rows->GetDouble(1);
            const std::int32_t index = rows->GetInt(2);
            // The result is released before other statements run on the same connection.
            rows.reset();
            if (!made) {
                // Most removals are of receivers the person never constrained: the table only once one is.
                connection.Execute(std::string("create table if not exists ") + Table +
                                   " (id integer primary key, linenum real not null, num real not null,"
                                   " sps_index integer not null)");
                made = true;
            }
            // Delete then insert keeps one row per key, so the newest constraint replaces one kept
            // earlier at the same line, number and index.
            connection.Query(std::string("delete from ") + Table + " where linenum = ? and num = ? and sps_index = ?",
                             DB::SQLiteFilter("", {linenum, num, index}));
            connection.Query(std::string("insert into ") + Table + " (linenum, num, sps_index) values (?, ?, ?)",
                             DB::SQLiteFilter("", {linenum, num, index}));
        }
    } catch (const std::exception& e) {
        // Any failure abandons the remaining ids; rows already written stay for the caller's
        // transaction to keep or roll back.
        manager.Errors.push_back(std::string("Unable to keep the constraints of the receivers left without "
                                             "observations: ") + e.what());
        return false;
    }
    return true;
}

bool GiveKeptConstraints(DBManager& manager, std::vector<receiver_struct>& transponders)
{
    if (!manager.IsOpen())
        return false;
    try {
        DB::SQLite& connection = *manager.GetDatabase()->GetConnection();
        // Most projects never lose a constrained receiver: one look at the schema.
        if (!HasTable(connection))
            return true;
        std::map<TransponderKey, std::int64_t> kept;
        // Keys are built through MakeTransponderKey from a receiver holding only the stored line,
        // number and index, so they compare with the list's receivers on those fields.
        if (auto rows = connection.Query(std::string("select id, linenum, num, sps_index from ") + Table))
            do {
                receiver_struct r;
                r.linenum = rows->GetDouble(1);
                r.num = rows->GetDouble(2);
                r.sps_index = rows->GetInt(3);
                // emplace does not overwrite, so a duplicate key keeps the first id read; the
                // delete before each insert above normally leaves none.
                kept.emplace(MakeTransponderKey(r), rows->GetInt64(0));
            } while (rows->Next());
        if (kept.empty())
            return true;
        for (receiver_struct& r : transponders) {
            const auto found = kept.find(MakeTransponderKey(r));
            if (found == kept.end())
                continue;
            // Only the list entry is changed here; the caller writes the receivers to the database
            // afterwards.
            r.compute.constrained = true;
            // A constraint is given once: its row goes, so the receiver's next removal must keep
            // it anew.
            connection.Query(std::string("delete from ") + Table + " where id = ?",
                             DB::SQLiteFilter("", {found->second}));
        }
    } catch (const std::exception& e) {
        manager.Errors.push_back(std::string("Unable to give the kept constraints to the receivers that came back: ") +
                                 e.what());
        return false;
    }
    return true;
}

}  // namespace Reread
