#pragma once
// Table access objects of the project database. Each table is described once, by a
// column table (name, declared type, reference, record field); the create statement,
// the insert and update texts, the binding and the reading are all generated from it,
// so the schema and the access code cannot drift apart.
#include <bit>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "framework/db/Sqlitedbdao.h"
#include "framework/db/Sqlitewrapper.h"
#include "model/Tessordefinitions.h"

namespace DB {

// Whose row a column refers to; the reference cascades on update and delete.
enum class ColumnReference { None, Receiver, File };

template <typename T>
struct ColumnDef {
    std::string_view name;
    std::string_view type;  // declared type; empty for none
    ColumnReference reference;
    void (*bind)(SQLiteQuery& query, const T& record);
    void (*read)(const SQLiteResult& result, int column, T& record);
    // The field's value when it is a real number; nullptr for every other column.
    double (*real)(const T& record) = nullptr;
    // Whether two records bind one value here, so that a statement run row after row may keep
    // it bound; nullptr where that is not known.
    bool (*same)(const T& a, const T& b) = nullptr;
};

namespace Columns {

// Field conversions beyond SQLiteQuery::Bind and SQLiteResult::Get.
template <typename V>
inline void BindField(SQLiteQuery& query, const V& value)
{
    query.Bind(value);
}
template <typename V>
inline void ReadField(const SQLiteResult& result, int column, V& value)
{
    result.Get(column, value);
}
// The failure-reason set as the integer of its 16 bits.
inline void BindField(SQLiteQuery& query, const FailReasonSet& value)
{
    query.BindInt(static_cast<std::int32_t>(value.Bits()));
}
inline void ReadField(const SQLiteResult& result, int column, FailReasonSet& value)
{
    value = FailReasonSet::FromBits(static_cast<std::uint16_t>(result.GetInt64(column) & 0xFFFF));
}

// The statuses as their stored integers; an integer no status names is kept as read.
template <typename V>
concept StoredStatus =
    std::is_same_v<V, ReceiverStatus> || std::is_same_v<V, ObservationStatus> || std::is_same_v<V, RmdStatus>;
template <StoredStatus V>
inline void BindField(SQLiteQuery& query, const V& value)
{
    query.BindInt(static_cast<std::int32_t>(value));
}
template <StoredStatus V>
inline void ReadField(const SQLiteResult& result, int column, V& value)
{
    value = static_cast<V>(result.GetInt(column));
}

// The observation texts: their printed form is stored; a read keeps numbers where it can.
template <int Decimals>
inline void BindField(SQLiteQuery& query, const NumberText<Decimals>& value)
{
    ObservationTextBuffer buffer;
    query.BindText(value.View(buffer));
}
template <int Decimals>
inline void ReadField(const SQLiteResult& result, int column, NumberText<Decimals>& value)
{
    value.Assign(result.GetTextView(column));
}

// What a record needs once all its columns are read; the observation's name is taken
// as made from its texts when it is exactly that.
template <typename T>
inline void AfterRowRead(T&)
{
}
inline void AfterRowRead(FB_struct& fb) { AdoptBuiltObservationName(fb); }

template <typename M>
struct MemberOf;
template <typename C, typename V>
struct MemberOf<V C::*> {
    using Record = C;
    using Value = V;
};

template <auto Member>
void BindMember(SQLiteQuery& query, const typename MemberOf<decltype(Member)>::Record& record)
{
    BindField(query, record.*Member);
}
template <auto Member>
void ReadMember(const SQLiteResult& result, int column, typename MemberOf<decltype(Member)>::Record& record)
{
    ReadField(result, column, record.*Member);
}

// One value as bound: a number to its bits (a zero keeps its sign), a number text as held.
template <typename V>
inline bool SameField(const V& a, const V& b)
{
    if constexpr (std::is_floating_point_v<V>)
        return std::bit_cast<std::conditional_t<sizeof(V) == 8, std::uint64_t, std::uint32_t>>(a) ==
               std::bit_cast<std::conditional_t<sizeof(V) == 8, std::uint64_t, std::uint32_t>>(b);
    else
        return a == b;
}
template <int Decimals>
inline bool SameField(const NumberText<Decimals>& a, const NumberText<Decimals>& b)
{
    // A kept text (not a number) is bound again.
    std::uint64_t x = 0;
    std::uint64_t y = 0;
    return a.Bits(x) && b.Bits(y) && x == y;
}

template <auto Member>
bool SameMember(const typename MemberOf<decltype(Member)>::Record& a,
                const typename MemberOf<decltype(Member)>::Record& b)
{
    return SameField(a.*Member, b.*Member);
}

template <auto Member>
double RealMember(const typename MemberOf<decltype(Member)>::Record& record)
{
    return static_cast<double>(record.*Member);
}

// One column holding the record field Member.
template <auto Member>
constexpr ColumnDef<typename MemberOf<decltype(Member)>::Record> Col(std::string_view name, std::string_view type,
                                                                     ColumnReference reference = ColumnReference::None)
{
    if constexpr (std::is_floating_point_v<typename MemberOf<decltype(Member)>::Value>)
        return {name, type, reference, &BindMember<Member>, &ReadMember<Member>, &RealMember<Member>,
                &SameMember<Member>};
    else
        return {name, type, reference, &BindMember<Member>, &ReadMember<Member>, nullptr, &SameMember<Member>};
}

}  // namespace Columns

// The name of the first real column whose value in the record is not a finite number;
// empty when there is none. A write refuses such a record rather than store it.
template <typename T>
std::string_view FirstNonFiniteColumn(const T& record, const std::vector<ColumnDef<T>>& columns)
{
    for (const ColumnDef<T>& column : columns)
        if (column.real && !std::isfinite(column.real(record)))
            return column.name;
    return {};
}

// The columns' names joined by separator, each followed by suffix: "a, b" or "a = ?, b = ?".
template <typename T>
std::string ColumnList(const std::vector<ColumnDef<T>>& columns, std::string_view suffix = "",
                       std::string_view separator = ", ")
{
    std::string list;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (i > 0)
            list += separator;
        list += columns[i].name;
        list += suffix;
    }
    return list;
}

// "insert into table (a, b, ...) values (?, ?, ...)": named, so a column a database gained
// later, at whatever place, takes its own value.
template <typename T>
std::string NamedInsertSql(std::string_view table, const std::vector<ColumnDef<T>>& columns, std::string_view first = "")
{
    std::string sql = "insert into " + std::string(table) + " (" + std::string(first);
    std::string values;
    if (!first.empty()) {
        sql += ", ";
        values = "?, ";
    }
    sql += ColumnList(columns) + ") values (" + values;
    for (std::size_t i = 0; i < columns.size(); ++i)
        sql += i == 0 ? "?" : ", ?";
    return sql + ")";
}

// Rows of table T: the four table-specific operations and the generic ones on them.
template <typename T>
class EntityDao : public SQLiteDBDao {
public:
    explicit EntityDao(std::string tableName) : SQLiteDBDao(std::move(tableName)) {}

    virtual std::string UpdateSql() const = 0;
    virtual std::string InsertSql() const = 0;
    // Binds the columns after id in order, then the id when withId is set.
    virtual void Bind(SQLiteQuery& query, const T& record, bool withId) const = 0;
    // Reads the current row, by position, into id and the stored fields.
    virtual void ReadRow(const SQLiteResult& result, T& record) const = 0;

    // True when at least one row was read; the rows read before a failure stay.
    bool SelectAll(std::vector<T>& records) { return SelectInto(records, nullptr); }
    bool Select(std::vector<T>& records, const SQLiteDBFilter& filter) { return SelectInto(records, &filter); }
    // Reads the first matching row over the record's stored fields; unchanged when none.
    bool SelectOne(T& record, const SQLiteDBFilter& filter)
    {
        ClearLastError();
        try {
            auto query = Connection->GetCachedQuery(SelectSql(filter));
            BindFilter(*query, filter);
            sqlite3_stmt* statement = query->GetStatement();
            SQLiteResult result(Connection->Handle(), statement, false);
            if (!result.Next())
                return false;
            ReadRow(result, record);
            return true;
        } catch (const App::Exception& e) {
            SetLastError(e.what());
            return false;
        }
    }
    bool Update(const T& record)
    {
        ClearLastError();
        try {
            auto query = Connection->GetCachedQuery(UpdateSql());
            Bind(*query, record, true);
            Connection->Execute(*query);
            return true;
        } catch (const SQLiteException& e) {
            SetLastError(e.what());
            return false;
        }
    }
    bool Insert(T& record, bool storeId = false)
    {
        ClearLastError();
        try {
            auto query = Connection->GetCachedQuery(InsertSql());
            Bind(*query, record, false);
            Connection->Execute(*query);
            if (storeId)
                record.id = static_cast<std::int32_t>(LastInsertRowId());
            return true;
        } catch (const SQLiteException& e) {
            SetLastError(e.what());
            return false;
        }
    }
    // All records with one statement in one (nested) transaction. A refused row stops
    // the loop; the rows before it stay unless an enclosing transaction rolls back.
    bool InsertAll(std::vector<T>& records, bool storeId = false)
    {
        ClearLastError();
        const std::string sql = InsertSql();
        try {
            Connection->BeginTransaction();
        } catch (const SQLiteException& e) {
            SetLastError(e.what());
            return false;
        }
        bool ok = true;
        try {
            auto query = Connection->GetCachedQuery(sql);
            bool first = true;
            // Each row binds every parameter, so the bindings need no clearing between rows.
            for (T& record : records) {
                if (!first)
                    query->Rewind();
                first = false;
                Bind(*query, record, false);
                Connection->Execute(*query);
                if (storeId)
                    record.id = static_cast<std::int32_t>(LastInsertRowId());
            }
        } catch (const SQLiteException& e) {
            SetLastError(e.what());
            ok = false;
        }
        try {
            Connection->EndTransaction();
        } catch (const SQLiteException& e) {
            if (LastError().empty())
                SetLastError(e.what());
            ok = false;
        }
        return ok;
    }

private:
    bool SelectInto(std::vector<T>& records, const SQLiteDBFilter* filter)
    {
        ClearLastError();
        records.clear();
        try {
            const SQLiteDBFilter none;
            auto query = Connection->GetCachedQuery(SelectSql(filter ? *filter : none));
            if (filter)
                BindFilter(*query, *filter);
            sqlite3_stmt* statement = query->GetStatement();
            SQLiteResult result(Connection->Handle(), statement, false);
            while (result.Next()) {
                records.emplace_back();
                ReadRow(result, records.back());
            }
            return !records.empty();
        } catch (const App::Exception& e) {
            SetLastError(e.what());
            return false;
        }
    }
    std::string SelectSql(const SQLiteDBFilter& filter) const
    {
        return filter.GetClause().empty() ? "select * from " + TableName : "select * from " + TableName + " " + filter.GetClause();
    }
    static void BindFilter(SQLiteQuery& query, const SQLiteDBFilter& filter)
    {
        for (const SQLiteValue& value : filter.GetValues())
            query.BindValue(value);
    }
};

// A table whose access code comes from its column table (the columns after id).
template <typename T>
class ColumnTableDao : public EntityDao<T> {
public:
    ColumnTableDao(std::string tableName, const std::vector<ColumnDef<T>>& columns)
        : EntityDao<T>(std::move(tableName)), columns_(columns),
          insertSql_(BuildInsertSql(this->TableName, columns)), updateSql_(BuildUpdateSql(this->TableName, columns))
    {
    }

    std::string UpdateSql() const override { return updateSql_; }
    std::string InsertSql() const override { return insertSql_; }
    void Bind(SQLiteQuery& query, const T& record, bool withId) const override
    {
        for (const ColumnDef<T>& column : columns_)
            column.bind(query, record);
        if (withId)
            query.BindInt(record.id);
    }
    void ReadRow(const SQLiteResult& result, T& record) const override
    {
        record.id = result.GetInt(0);
        int position = 1;
        for (const ColumnDef<T>& column : columns_)
            column.read(result, position++, record);
        Columns::AfterRowRead(record);
    }

    static std::string BuildInsertSql(const std::string& table, const std::vector<ColumnDef<T>>& columns)
    {
        return NamedInsertSql(table, columns) + ";";
    }
    static std::string BuildUpdateSql(const std::string& table, const std::vector<ColumnDef<T>>& columns)
    {
        return "update " + table + " set " + ColumnList(columns, " = ?") + " where id = ? ;";
    }
    static std::string BuildCreateSql(const std::string& table, const std::vector<ColumnDef<T>>& columns)
    {
        std::string sql = "create table if not exists " + table + " (id integer primary key autoincrement";
        for (const ColumnDef<T>& column : columns) {
            sql += "," + std::string(column.name);
            if (!column.type.empty())
                sql += " " + std::string(column.type);
            if (column.reference == ColumnReference::Receiver)
                sql += " references receiver(id) on update cascade on delete cascade";
            else if (column.reference == ColumnReference::File)
                sql += " references file(id) on update cascade on delete cascade";
        }
        return sql + ");";
    }
    // One index per receiver_id and file_id column.
    static std::vector<std::string> BuildIndexSql(const std::string& table, const std::vector<ColumnDef<T>>& columns)
    {
        std::vector<std::string> statements;
        for (const ColumnDef<T>& column : columns) {
            if (column.reference == ColumnReference::None)
                continue;
            const std::string name(column.name);
            statements.push_back("create index if not exists " + table + "_" + name + "_idx on " + table + " (" +
                                 name + ");");
        }
        return statements;
    }

private:
    const std::vector<ColumnDef<T>>& columns_;
    std::string insertSql_;
    std::string updateSql_;
};

// The ten tables. Each class's static Columns() is its column table.
#define TESSOR_DECLARE_DAO(Class, Record, Table)                                                   \
    class Class : public ColumnTableDao<Record> {                                                  \
    public:                                                                                        \
        static constexpr const char* Name = Table;                                                 \
        Class() : ColumnTableDao<Record>(Name, Columns()) {}                                       \
        static const std::vector<ColumnDef<Record>>& Columns();                                    \
        static std::string CreateSql() { return BuildCreateSql(Name, Columns()); }                 \
        static std::vector<std::string> IndexSql() { return BuildIndexSql(Name, Columns()); }      \
    };

TESSOR_DECLARE_DAO(ReceiverDao, receiver_struct, "receiver")
TESSOR_DECLARE_DAO(SPSAttributesDao, sps_attributes_struct, "sps_attributes")
TESSOR_DECLARE_DAO(ReceiverComputeDao, receiver_compute_struct, "receiver_compute")
TESSOR_DECLARE_DAO(CoefficientDao, coeff_struct, "coefficient")
TESSOR_DECLARE_DAO(FBDao, FB_struct, "fb")
TESSOR_DECLARE_DAO(SourceDao, source_struct, "source")
TESSOR_DECLARE_DAO(FileDao, file_attributes_struct, "file")
TESSOR_DECLARE_DAO(RMDResultsDao, RMD_results_struct, "rmd_results")
TESSOR_DECLARE_DAO(RMDDataDao, RMD_data_struct, "rmd_data")
TESSOR_DECLARE_DAO(RMDFbIdxDao, RMD_fb_idx_struct, "rmd_fb_idx")

#undef TESSOR_DECLARE_DAO

// The observation columns of a computation run. It reads what the adjustment and the
// movement detection use and writes back, by row id, only what its read and the
// adjustment change; the other columns keep what the import stored. The rest (the
// receiver's texts, the file, the position and display fields) are read for the one
// receiver a run leaves in memory.
const std::vector<ColumnDef<FB_struct>>& FBAdjustmentColumns();
const std::vector<ColumnDef<FB_struct>>& FBAdjustmentRestColumns();
const std::vector<ColumnDef<FB_struct>>& FBResultColumns();
// The result columns but the status.
const std::vector<ColumnDef<FB_struct>>& FBResultColumnsButStatus();
// What a data file's read gives an observation, as a re-read compares it: not the row's
// ids, nor what the adjustment or a change of the receiver's index writes.
const std::vector<ColumnDef<FB_struct>>& FBContentColumns();
// The status with what names the observation: shot, time, type and value, and its file.
const std::vector<ColumnDef<FB_struct>>& FBMarkColumns();
// "select id, <adjustment columns> from fb where receiver_id = ?", and the same of the rest.
std::string FBAdjustmentSelectSql();
std::string FBAdjustmentRestSelectSql();
// "update fb set <result columns> where id = ? and receiver_id = ?".
std::string FBResultUpdateSql();
// "update fb set <result columns but the status> where id = ? and receiver_id = ? and
// status = ?": a row whose stored status is already the one written, which leaves the
// index of the rejects alone.
std::string FBResultUpdateKeepingStatusSql();
// True in SQL for a row of fb that is a position observation (IsPositionObservation's
// letters), over its type column ("type", "fb.type"); NotPositionRowSql for every other row.
std::string PositionRowSql(std::string_view typeColumn = "type");
std::string NotPositionRowSql(std::string_view typeColumn = "type");

// Query filters: a condition with its values bound, never pasted.
class ReceiverFilter : public SQLiteDBFilter {
public:
    // Matches the exact stored numbers of the receiver's key.
    ReceiverFilter(double linenum, double num, std::int32_t spsIndex)
        : SQLiteDBFilter("where linenum=? and num=? and sps_index=?", {linenum, num, spsIndex})
    {
    }
    explicit ReceiverFilter(const receiver_struct& receiver)
        : ReceiverFilter(receiver.linenum, receiver.num, receiver.sps_index)
    {
    }
};

class ReceiverIdFilter : public SQLiteDBFilter {
public:
    explicit ReceiverIdFilter(std::int32_t id) : SQLiteDBFilter("where receiver_id=?", {id}) {}
};

class FileIdFilter : public SQLiteDBFilter {
public:
    explicit FileIdFilter(std::int32_t id) : SQLiteDBFilter("where file_id=?", {id}) {}
};

class FileNameFilter : public SQLiteDBFilter {
public:
    explicit FileNameFilter(const std::string& path) : SQLiteDBFilter("where path=?", {path}) {}
};

class IdFilter : public SQLiteDBFilter {
public:
    explicit IdFilter(std::int32_t id) : SQLiteDBFilter("where id=?", {id}) {}
};

}  // namespace DB
