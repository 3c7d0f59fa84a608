/*
 * Keeps a table of per-receiver counts of good and bad fb observations, and the triggers that keep
 * it current when fb rows are deleted, change receiver or class, or lose their receiver. The
 * trigger SQL is built from GoodOf, BadOf and CountedOf, so Rebuild recounts every row by the same
 * rules. No trigger fires on an fb insert: AddRows, ChangeRows and SetRows write counts directly,
 * and holding triggers off turns off every trigger of the connection, not only these.
 * DBManager::ReadMapObservationCounts copies the table into receivers.
 */
#include "database/Mapcounts.h"

#include <sqlite3.h>

#include <exception>
#include <unordered_map>

#include "database/Dbmanager.h"
#include "database/Tessordb.h"
#include "framework/db/Sqlitewrapper.h"
#include "model/Tessordefinitions.h"

namespace MapCounts {

namespace {

constexpr const char* DeleteTrigger = "map_count_fb_delete";
constexpr const char* UpdateTrigger = "map_count_fb_change";
// The first update trigger, which counted again every row written; gone where it stays.
constexpr const char* FormerUpdateTrigger = "map_count_fb_update";
constexpr const char* ReceiverTrigger = "map_count_receiver_delete";

std::string Number(ObservationStatus status) { return std::to_string(static_cast<int>(status)); }

// The rule of MapCountClassOf over a row of fb named `row` ("new", "old" or the table).
std::string GoodOf(const std::string& row)
{
    std::string list;
    for (ObservationStatus status : MapGoodStatuses)
        list += (list.empty() ? "" : ", ") + Number(status);
    // As SQL the test yields 1 or 0, which is added into good directly. A null range_gated counts
    // as not gated.
    return "(" + row + ".status in (" + list + ") and coalesce(" + row + ".range_gated, 0) = 0)";
}
std::string BadOf(const std::string& row) { return "(" + row + ".status = " + Number(MapBadStatus) + ")"; }
std::string CountedOf(const std::string& row)
{
    return "(" + row + ".receiver_id is not null and (" + GoodOf(row) + " or " + BadOf(row) + "))";
}

std::string AddOf(const std::string& row)
{
    // Adds 1 to the row's class for its receiver, and creates the receiver's row when it is
    // absent. The SELECT needs its WHERE, because without one SQLite would parse ON CONFLICT as
    // part of a join.
    return "insert into " + std::string(Table) + " (receiver_id, good, bad) select " + row + ".receiver_id, " +
           GoodOf(row) + ", " + BadOf(row) + " where " + CountedOf(row) +
           " on conflict (receiver_id) do update set good = good + excluded.good, bad = bad + excluded.bad;";
}
std::string TakeOf(const std::string& row)
{
    // A receiver without a count row stays without one, and a count that reaches 0 keeps its row.
    return "update " + std::string(Table) + " set good = good - " + GoodOf(row) + ", bad = bad - " + BadOf(row) +
           " where receiver_id = " + row + ".receiver_id and " + CountedOf(row) + ";";
}

}  // namespace

std::vector<std::string> SchemaStatements()
{
    const std::string fb(DB::FBDao::Name);
    const std::string table(Table);
    // Every statement is if-not-exists or if-exists, so running them again changes nothing. The
    // former trigger is dropped before the new one exists, so one update is never counted twice.
    // Example: a row of receiver 4 going from good to bad lowers good by 1 and raises bad by 1.
    // The "is not" test treats two null receivers as equal.
    return {
        "create table if not exists " + table +
            " (receiver_id integer primary key, good integer not null default 0, bad integer not null default 0)",
        "create trigger if not exists " + std::string(DeleteTrigger) + " after delete on " + fb + " when " +
            CountedOf("old") + " begin " + TakeOf("old") + " end",
        "drop trigger if exists " + std::string(FormerUpdateTrigger),
        // Only a row that changes receiver or class: the adjustment writes every row it used,
        // mostly as it was.
        "create trigger if not exists " + std::string(UpdateTrigger) + " after update of receiver_id, status, " +
            "range_gated on " + fb + " when (" + CountedOf("old") + " or " + CountedOf("new") +
            ") and (old.receiver_id is not new.receiver_id or " + GoodOf("old") + " <> " + GoodOf("new") + " or " +
            BadOf("old") + " <> " + BadOf("new") + ") begin " + TakeOf("old") + " " + AddOf("new") + " end",
        "create trigger if not exists " + std::string(ReceiverTrigger) + " after delete on " +
            std::string(DB::ReceiverDao::Name) + " begin delete from " + table +
            " where receiver_id = old.id; end",
    };
}

bool Present(DB::SQLite& connection)
{
    // Four entries mean the table and all three current triggers exist. The former trigger is not
    // looked for.
    return connection.ExecuteScalar("select count(*) from sqlite_master where (type = 'table' and name = ?) or "
                                    "(type = 'trigger' and name in (?, ?, ?))",
                                    {std::string(Table), std::string(DeleteTrigger), std::string(UpdateTrigger),
                                     std::string(ReceiverTrigger)}) == 4;
}

void AddRows(DB::SQLite& connection, std::int32_t receiverId, const map_obs_counts_struct& counts)
{
    // Only positive counts are written, so a receiver with nothing counted gets no row here.
    if (counts.good > 0 || counts.bad > 0)
        ChangeRows(connection, receiverId, counts);
}

void ChangeRows(DB::SQLite& connection, std::int32_t receiverId, const map_obs_counts_struct& change)
{
    // Negative changes pass, so a caller can take counts off, but a zero change writes nothing.
    if (change.good == 0 && change.bad == 0)
        return;
    auto query = connection.GetCachedQuery("insert into " + std::string(Table) +
                                           " (receiver_id, good, bad) values (?, ?, ?) on conflict (receiver_id) do "
                                           "update set good = good + excluded.good, bad = bad + excluded.bad");
    query->Bind(receiverId);
    query->Bind(change.good);
    query->Bind(change.bad);
    connection.Execute(*query);
}

void SetRows(DB::SQLite& connection, std::int32_t receiverId, const map_obs_counts_struct& counts)
{
    // Replaces the counts outright and writes a row even when both are 0.
    auto query = connection.GetCachedQuery("insert into " + std::string(Table) +
                                           " (receiver_id, good, bad) values (?, ?, ?) on conflict (receiver_id) do "
                                           "update set good = excluded.good, bad = excluded.bad");
    query->Bind(receiverId);
    query->Bind(counts.good);
    query->Bind(counts.bad);
    connection.Execute(*query);
}

TriggersOff::TriggersOff(DB::SQLite& connection) : connection_(connection)
{
    int now = 0;
    // found_ records whether triggers were on before this scope. The second call must report them
    // off, or the constructor throws.
    if (sqlite3_db_config(connection_.Handle(), SQLITE_DBCONFIG_ENABLE_TRIGGER, -1, &found_) != SQLITE_OK ||
        sqlite3_db_config(connection_.Handle(), SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, &now) != SQLITE_OK || now != 0)
        throw DB::SQLiteException("Unable to hold the map counts' triggers off", connection_.Handle());
}

TriggersOff::~TriggersOff()
{
    // Held off by an outer scope: they stay off until it ends.
    if (found_ != 0)
        sqlite3_db_config(connection_.Handle(), SQLITE_DBCONFIG_ENABLE_TRIGGER, 1, nullptr);
}

void HoldTriggersOff(DB::SQLite& connection)
{
    // now starts at 1, so a call that leaves it unwritten counts as a failure. Nothing here turns
    // the triggers back on for the connection.
    int now = 1;
    if (sqlite3_db_config(connection.Handle(), SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, &now) != SQLITE_OK || now != 0)
        throw DB::SQLiteException("Unable to hold the map counts' triggers off", connection.Handle());
}

bool TriggersHeldOff(DB::SQLite& connection)
{
    int on = 1;
    // A failing query reads as on, because on starts at 1.
    return sqlite3_db_config(connection.Handle(), SQLITE_DBCONFIG_ENABLE_TRIGGER, -1, &on) == SQLITE_OK && on == 0;
}

void Rebuild(DB::SQLite& connection)
{
    // The rebuild commits as one, so another connection never sees the table emptied.
    DB::SQLiteTransaction transaction(connection);
    // Another connection may be making them at the same time: what it made stays, and the
    // counts are made again from the rows either way.
    for (const std::string& statement : SchemaStatements())
        connection.Execute(statement);
    const std::string fb(DB::FBDao::Name);
    // A receiver without any counted row gets no row, and ReadMapObservationCounts then reads it
    // as 0.
    connection.Execute("delete from " + std::string(Table));
    connection.Execute("insert into " + std::string(Table) + " (receiver_id, good, bad) select receiver_id, sum(" +
                       GoodOf(fb) + "), sum(" + BadOf(fb) + ") from " + fb + " where " + CountedOf(fb) +
                       " group by receiver_id");
    transaction.Commit();
}

}  // namespace MapCounts

bool DBManager::ReadMapObservationCounts(std::vector<receiver_struct>& receivers)
{
    // Unknown until read: the map counts nothing of a receiver it cannot tell.
    for (receiver_struct& r : receivers)
        r.map_counts = {};
    if (!IsOpen())
        return false;
    std::unordered_map<std::int32_t, receiver_struct*> byId;
    byId.reserve(receivers.size());
    for (receiver_struct& r : receivers) {
        // emplace keeps the first receiver of a repeated id, so only that receiver gets the stored
        // counts and later ones stay at 0.
        byId.emplace(r.id, &r);
        // A receiver without a row holds no counted observation.
        r.map_counts = map_obs_counts_struct{0, 0};
    }
    try {
        auto rows = database_->GetConnection()->Query("select receiver_id, good, bad from " +
                                                      std::string(MapCounts::Table));
        if (rows) {
            do {
                // Rows of receivers not in the list are passed over.
                const auto at = byId.find(rows->GetInt(0));
                if (at != byId.end())
                    at->second->map_counts = map_obs_counts_struct{rows->GetInt(1), rows->GetInt(2)};
            } while (rows->Next());
        }
    } catch (const std::exception& e) {
        Errors.push_back(e.what());
        // A failed read leaves every receiver unknown rather than half filled.
        for (receiver_struct& r : receivers)
            r.map_counts = {};
        return false;
    }
    return true;
}
