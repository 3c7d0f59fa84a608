/*
 * Defines the column tables of the ten table access objects and, from fb's table, the column
 * subsets and statement texts of a computation run. Each table is a function-local static built on
 * first call and returned by reference. That lifetime is needed because ColumnTableDao keeps a
 * reference to the vector, not a copy. The fb subsets are filtered copies of FBDao::Columns() that
 * keep its order, so their placeholders and read positions follow the table's own column order.
 * The SQL builders paste these names around "?" placeholders.
 */
#include "database/Tessordbdao.h"

namespace DB {

using Columns::Col;
using R = ColumnReference;

// Order matters: ReadRow reads a "select *" row by position (id at 0, then this list from 1), and
// the insert and update bind in the same order. An entry therefore has to stand where the stored
// table has its column. Appending keeps older files readable; inserting in the middle would shift
// every later read.
const std::vector<ColumnDef<receiver_struct>>& ReceiverDao::Columns()
{
    using T = receiver_struct;
    // Built once on first call (thread-safe static initialisation); the ReceiverDao constructor
    // stores a reference to this vector.
    static const std::vector<ColumnDef<T>> columns = {
        Col<&T::file_id>("file_id", "integer", R::File),
        Col<&T::version>("version", "real"),
        Col<&T::linename>("linename", "text"),
        Col<&T::linenum>("linenum", "real"),
        Col<&T::num>("num", "real"),
        Col<&T::sps_index>("sps_index", "integer"),
        Col<&T::code>("code", "text"),
        Col<&T::last_ndx>("last_ndx", "integer"),
        Col<&T::filename>("filename", "text"),
        Col<&T::label>("label", "text"),
        Col<&T::offset>("offset", "real"),
        Col<&T::can_output>("can_output", "integer"),
        Col<&T::model_use>("model_use", "integer"),
        Col<&T::status>("status", "integer"),
        Col<&T::solved>("solved", "integer"),
        Col<&T::depth_computed>("depth_computed", "integer"),
        Col<&T::failflags>("failflags", "integer"),
        Col<&T::comp_parm_set>("comp_parm_set", "integer"),
        Col<&T::rej_parm_set>("rej_parm_set", "integer"),
        Col<&T::obs_input>("obs_input", "integer"),
        Col<&T::obs_rejected>("obs_rejected", "integer"),
        Col<&T::day>("day", "integer"),
        Col<&T::time>("time", "real"),
        Col<&T::selected>("selected", "integer"),
        Col<&T::elem_id>("elem_id", "integer"),
        Col<&T::rmd_count>("rmd_count", "integer"),
        Col<&T::tla_count>("tla_count", "integer"),
        Col<&T::rmd_status>("rmd_status", "integer"),
        Col<&T::tla_done>("tla_done", "integer"),
        Col<&T::pass>("pass", "integer"),
        Col<&T::split_day>("split_day", "integer"),
        Col<&T::split_time>("split_time", "real"),
    };
    return columns;
}

// The receiver reference makes the create statement add "references receiver(id)" with cascading
// update and delete, and BuildIndexSql adds an index on receiver_id.
const std::vector<ColumnDef<sps_attributes_struct>>& SPSAttributesDao::Columns()
{
    using T = sps_attributes_struct;
    static const std::vector<ColumnDef<T>> columns = {
        Col<&T::receiver_id>("receiver_id", "integer", R::Receiver),
        Col<&T::static_correction>("static_correction", "integer"),
        Col<&T::point_depth>("point_depth", "real"),
        Col<&T::seismic_datum>("seismic_datum", "integer"),
        Col<&T::uphole_time>("uphole_time", "integer"),
        Col<&T::water_depth>("water_depth", "real"),
        Col<&T::surface_elevation>("surface_elevation", "real"),
        Col<&T::day_str>("day_str", "text"),
        Col<&T::time_str>("time_str", "text"),
    };
    return columns;
}

// Most fields are reals, so most entries get a RealMember pointer that FirstNonFiniteColumn checks
// before a write.
const std::vector<ColumnDef<receiver_compute_struct>>& ReceiverComputeDao::Columns()
{
    using T = receiver_compute_struct;
    static const std::vector<ColumnDef<T>> columns = {
        Col<&T::receiver_id>("receiver_id", "integer", R::Receiver),
        Col<&T::E0>("E0", "real"),
        Col<&T::N0>("N0", "real"),
        Col<&T::Z0>("Z0", "real"),
        Col<&T::E>("E", "real"),
        Col<&T::N>("N", "real"),
        Col<&T::Z>("Z", "real"),
        Col<&T::scale>("scale", "real"),
        Col<&T::co>("co", "real"),
        Col<&T::co_sc>("co_sc", "real"),
        Col<&T::Ef>("Ef", "real"),
        Col<&T::Nf>("Nf", "real"),
        Col<&T::Zf>("Zf", "real"),
        Col<&T::alpha>("alpha", "real"),
        Col<&T::sma>("sma", "real"),
        Col<&T::smb>("smb", "real"),
        Col<&T::sd_depth>("sd_depth", "real"),
        Col<&T::extrel>("extrel", "real"),
        Col<&T::extrelob>("extrelob", "integer"),
        Col<&T::psi>("psi", "real"),
        Col<&T::num_iterations>("num_iterations", "integer"),
        Col<&T::unit_variance>("unit_variance", "real"),
        Col<&T::deg_freedom>("deg_freedom", "integer"),
        Col<&T::ellipse_f>("ellipse_f", "real"),
        Col<&T::pos>("pos", "integer"),
        Col<&T::solve>("solve", "integer"),
        Col<&T::active>("active", "integer"),
        Col<&T::constrained>("constrained", "integer"),
        Col<&T::num_z>("num_z", "integer"),
        Col<&T::z_val>("z_val", "real"),
        Col<&T::num_obs>("num_obs", "integer"),
        Col<&T::poly_order>("poly_order", "integer"),
        Col<&T::slope_range>("slope_range", "integer"),
    };
    return columns;
}

// Two columns after id: the owning receiver and one real value per row.
const std::vector<ColumnDef<coeff_struct>>& CoefficientDao::Columns()
{
    using T = coeff_struct;
    static const std::vector<ColumnDef<T>> columns = {
        Col<&T::receiver_id>("receiver_id", "integer", R::Receiver),
        Col<&T::value>("value", "real"),
    };
    return columns;
}

namespace {

// The name is not a single field: ObservationName writes the record's name into the query's next
// text buffer, and BindTextBuffer binds that buffer as the next parameter in column order.
void BindObservationName(SQLiteQuery& query, const FB_struct& fb)
{
    ObservationName(fb, query.NextTextBuffer());
    query.BindTextBuffer();
}
// Only the text is taken here; AfterRowRead runs AdoptBuiltObservationName once every column of
// the row has been read, so the other fields it may need are already set.
void ReadObservationName(const SQLiteResult& result, int column, FB_struct& fb)
{
    fb.name.SetText(result.GetTextView(column));
}

}  // namespace

// The name entry is written by hand, so its real and same pointers stay nullptr. It is never
// checked for finiteness, and a row-by-row statement does not know whether it could stay bound.
// s_index_name and r_index_name have an empty type, so the create statement declares them with no
// type.
const std::vector<ColumnDef<FB_struct>>& FBDao::Columns()
{
    using T = FB_struct;
    static const std::vector<ColumnDef<T>> columns = {
        Col<&T::receiver_id>("receiver_id", "integer", R::Receiver),
        Col<&T::file_id>("file_id", "integer", R::File),
        Col<&T::idx>("idx", "integer"),
        Col<&T::ndx>("ndx", "integer"),
        {"name", "text", R::None, &BindObservationName, &ReadObservationName},
        Col<&T::s_line_name>("s_line_name", "text"),
        Col<&T::s_id_name>("s_id_name", "text"),
        Col<&T::s_index_name>("s_index_name", ""),
        Col<&T::r_line_name>("r_line_name", "text"),
        Col<&T::r_id_name>("r_id_name", "text"),
        Col<&T::r_index_name>("r_index_name", ""),
        Col<&T::day>("day", "integer"),
        Col<&T::time>("time", "real"),
        Col<&T::s_idx>("s_idx", "integer"),
        Col<&T::Tline>("Tline", "real"),
        Col<&T::Tnum>("Tnum", "real"),
        Col<&T::Tindex>("Tindex", "integer"),
        Col<&T::observed>("observed", "real"),
        Col<&T::dist>("dist", "real"),
        Col<&T::type>("type", "text"),
        Col<&T::gyro>("gyro", "real"),
        Col<&T::depth>("depth", "real"),
        Col<&T::SD>("SD", "real"),
        Col<&T::wasused>("wasused", "integer"),
        Col<&T::status>("status", "integer"),
        Col<&T::active>("active", "integer"),
        Col<&T::comp>("comp", "real"),
        Col<&T::resid>("resid", "real"),
        Col<&T::Wstat>("Wstat", "real"),
        Col<&T::MDE>("MDE", "real"),
        Col<&T::tat>("tat", "real"),
        Col<&T::has_position>("has_position", "integer"),
        Col<&T::E>("E", "real"),
        Col<&T::N>("N", "real"),
        Col<&T::I>("I", "real"),
        Col<&T::J>("J", "real"),
        Col<&T::selected>("selected", "integer"),
        Col<&T::range_gated>("range_gated", "integer"),
        Col<&T::aux1>("aux1", "real"),
        Col<&T::aux2>("aux2", "real"),
        Col<&T::format_idx>("format_idx", "integer"),
        // Last: a database made before it was kept gets it added (see TessorDB).
        Col<&T::file_index>("file_index", "integer"),
    };
    return columns;
}

// The file reference cascades, so deleting a file row removes its sources.
const std::vector<ColumnDef<source_struct>>& SourceDao::Columns()
{
    using T = source_struct;
    static const std::vector<ColumnDef<T>> columns = {
        Col<&T::file_id>("file_id", "integer", R::File),
        Col<&T::linenum>("linenum", "real"),
        Col<&T::num>("num", "real"),
        Col<&T::sps_index>("sps_index", "integer"),
        Col<&T::E>("E", "real"),
        Col<&T::N>("N", "real"),
        Col<&T::Z>("Z", "real"),
        Col<&T::water_depth>("water_depth", "real"),
        Col<&T::use>("use", "integer"),
        Col<&T::active>("active", "integer"),
        Col<&T::day>("day", "integer"),
        Col<&T::time>("time", "real"),
    };
    return columns;
}

// No reference column, so BuildIndexSql yields no index for this table; rows are looked up by path
// with FileNameFilter or by id.
const std::vector<ColumnDef<file_attributes_struct>>& FileDao::Columns()
{
    using T = file_attributes_struct;
    static const std::vector<ColumnDef<T>> columns = {
        Col<&T::fb_format_idx>("fb_format_idx", "integer"),
        Col<&T::type>("type", "integer"),
        Col<&T::file_format>("file_format", "integer"),
        Col<&T::status>("status", "integer"),
        Col<&T::path>("path", "text"),
        Col<&T::size>("size", "integer"),
        Col<&T::date_time>("date_time", "real"),
        Col<&T::mtime_ns>("mtime_ns", "integer"),
        Col<&T::read_ns>("read_ns", "integer"),
        Col<&T::read_settings>("read_settings", "text"),
        Col<&T::skipped>("skipped", "integer"),
        Col<&T::read_errors>("read_errors", "text"),
        Col<&T::content_digest>("content_digest", "integer"),
    };
    return columns;
}

// One receiver_id reference; the other fields are the movement-detection settings and outcome per
// row.
const std::vector<ColumnDef<RMD_results_struct>>& RMDResultsDao::Columns()
{
    using T = RMD_results_struct;
    static const std::vector<ColumnDef<T>> columns = {
        Col<&T::receiver_id>("receiver_id", "integer", R::Receiver),
        Col<&T::version>("version", "integer"),
        Col<&T::win_len>("win_len", "integer"),
        Col<&T::win_inc>("win_inc", "integer"),
        Col<&T::threshold>("threshold", "real"),
        Col<&T::threshold_len>("threshold_len", "integer"),
        Col<&T::status>("status", "integer"),
        Col<&T::max_consecutive_failures_allowed>("max_consecutive_failures_allowed", "integer"),
        Col<&T::max_consecutive_failures>("max_consecutive_failures", "integer"),
    };
    return columns;
}

// dof1 and dof2 keep the type "real" that their table was created with.
const std::vector<ColumnDef<RMD_data_struct>>& RMDDataDao::Columns()
{
    using T = RMD_data_struct;
    static const std::vector<ColumnDef<T>> columns = {
        Col<&T::receiver_id>("receiver_id", "integer", R::Receiver),
        Col<&T::lo_min>("lo_min", "integer"),
        Col<&T::lo_max>("lo_max", "integer"),
        Col<&T::hi_min>("hi_min", "integer"),
        Col<&T::hi_max>("hi_max", "integer"),
        Col<&T::lo_max_fb_idx>("lo_max_fb_idx", "integer"),
        Col<&T::dE>("dE", "real"),
        Col<&T::dN>("dN", "real"),
        Col<&T::dR>("dR", "real"),
        Col<&T::uv1>("uv1", "real"),
        Col<&T::uv2>("uv2", "real"),
        Col<&T::sma1>("sma1", "real"),
        Col<&T::sma2>("sma2", "real"),
        Col<&T::flat1>("flat1", "real"),
        Col<&T::flat2>("flat2", "real"),
        Col<&T::prej1>("prej1", "real"),
        Col<&T::prej2>("prej2", "real"),
        // Whole numbers in columns declared real: stored as reals, read back as integers.
        Col<&T::dof1>("dof1", "real"),
        Col<&T::dof2>("dof2", "real"),
    };
    return columns;
}

// Three observation indices per receiver row.
const std::vector<ColumnDef<RMD_fb_idx_struct>>& RMDFbIdxDao::Columns()
{
    using T = RMD_fb_idx_struct;
    static const std::vector<ColumnDef<T>> columns = {
        Col<&T::receiver_id>("receiver_id", "integer", R::Receiver),
        Col<&T::idx_1>("idx_1", "integer"),
        Col<&T::idx_2>("idx_2", "integer"),
        Col<&T::idx_mid>("idx_mid", "integer"),
    };
    return columns;
}

namespace {

// Copies, in FBDao's order, each ColumnDef whose name keep accepts. Captureless lambdas convert to
// the function pointer. The result is built by value, and each caller keeps it in its own static.
std::vector<ColumnDef<FB_struct>> FBColumnsWhere(bool (*keep)(std::string_view name))
{
    std::vector<ColumnDef<FB_struct>> columns;
    for (const ColumnDef<FB_struct>& column : FBDao::Columns())
        if (keep(column.name))
            columns.push_back(column);
    return columns;
}

// Eleven names. receiver_id is excluded separately by FBAdjustmentColumns, so the two sets
// together cover every fb column but receiver_id.
bool IsAdjustmentRestColumn(std::string_view name)
{
    // The file stays in the run's read: rows of the same time follow their files' order.
    for (std::string_view rest : {"r_line_name", "r_id_name", "r_index_name", "Tline", "Tnum", "I", "J",
                                  "selected", "aux1", "aux2", "format_idx"})
        if (name == rest)
            return true;
    return false;
}

// id comes first, so a row read from this text has id at position 0 and the given columns from 1.
// The one parameter is the receiver's id.
std::string SelectByReceiverSql(const std::vector<ColumnDef<FB_struct>>& columns)
{
    return "select id, " + ColumnList(columns) + " from " + FBDao::Name + " where receiver_id = ?";
}

}  // namespace

// Every fb column but receiver_id, which the where clause already fixes, and the rest columns. So
// file_id, idx, ndx, name, the s_ texts, day, time, type, observed and the result columns are
// read.
const std::vector<ColumnDef<FB_struct>>& FBAdjustmentColumns()
{
    static const std::vector<ColumnDef<FB_struct>> columns = FBColumnsWhere(
        [](std::string_view name) { return name != "receiver_id" && !IsAdjustmentRestColumn(name); });
    return columns;
}

// Read separately, by the same receiver select, only when a run keeps that receiver in memory.
const std::vector<ColumnDef<FB_struct>>& FBAdjustmentRestColumns()
{
    static const std::vector<ColumnDef<FB_struct>> columns = FBColumnsWhere(IsAdjustmentRestColumn);
    return columns;
}

// Fourteen columns, in table order: idx, ndx, day, s_idx, dist, SD, wasused, status, active, comp,
// resid, Wstat, MDE, range_gated. This is also the bind order of FBResultUpdateSql.
const std::vector<ColumnDef<FB_struct>>& FBResultColumns()
{
    // The read sorts, renumbers and finds the shots again (idx, ndx, day, s_idx); the
    // adjustment sets the rest.
    static const std::vector<ColumnDef<FB_struct>> columns = FBColumnsWhere([](std::string_view name) {
        for (std::string_view result : {"idx", "ndx", "day", "s_idx", "dist", "SD", "wasused", "status", "active",
                                        "comp", "resid", "Wstat", "MDE", "range_gated"})
            if (name == result)
                return true;
        return false;
    });
    return columns;
}

// Derived from FBResultColumns, so a change to that list carries over here. The result is the same
// fourteen without status, thirteen in all.
const std::vector<ColumnDef<FB_struct>>& FBResultColumnsButStatus()
{
    static const std::vector<ColumnDef<FB_struct>> columns = [] {
        std::vector<ColumnDef<FB_struct>> some;
        for (const ColumnDef<FB_struct>& column : FBResultColumns())
            if (column.name != "status")
                some.push_back(column);
        return some;
    }();
    return columns;
}

// The checks run in order. The fixed exclusions come first, then day is accepted before the result
// loop, which would otherwise drop it as a result column. Example: "day" returns true, "idx" is
// rejected by the loop, and "observed" falls through to true.
const std::vector<ColumnDef<FB_struct>>& FBContentColumns()
{
    static const std::vector<ColumnDef<FB_struct>> columns = FBColumnsWhere([](std::string_view name) {
        for (std::string_view other : {"receiver_id", "file_id", "name", "r_index_name", "Tindex", "selected"})
            if (name == other)
                return false;
        // The day is read from the file; a read only moves it on by a year at the year's end.
        if (name == "day")
            return true;
        for (const ColumnDef<FB_struct>& result : FBResultColumns())
            if (result.name == name)
                return false;
        return true;
    });
    return columns;
}

// Nine columns, returned in fb's order, not the order of this list: file_id, s_line_name,
// s_id_name, s_index_name, day, time, observed, type, status.
const std::vector<ColumnDef<FB_struct>>& FBMarkColumns()
{
    static const std::vector<ColumnDef<FB_struct>> columns = FBColumnsWhere([](std::string_view name) {
        for (std::string_view mark :
             {"status", "s_line_name", "s_id_name", "s_index_name", "day", "time", "type", "observed", "file_id"})
            if (name == mark)
                return true;
        return false;
    });
    return columns;
}

// One receiver_id parameter; the row's id is read at position 0.
std::string FBAdjustmentSelectSql() { return SelectByReceiverSql(FBAdjustmentColumns()); }

std::string FBAdjustmentRestSelectSql() { return SelectByReceiverSql(FBAdjustmentRestColumns()); }

// Sixteen parameters: the fourteen result values in FBResultColumns order, then the row id, then
// the receiver id. A row of another receiver with that id is not changed.
std::string FBResultUpdateSql()
{
    return std::string("update ") + FBDao::Name + " set " + ColumnList(FBResultColumns(), " = ?") +
           " where id = ? and receiver_id = ?";
}

// Sixteen parameters: thirteen values, row id, receiver id, then the status to match. status is
// compared, not set. A row whose stored status differs matches no row and stays unchanged.
std::string FBResultUpdateKeepingStatusSql()
{
    return std::string("update ") + FBDao::Name + " set " + ColumnList(FBResultColumnsButStatus(), " = ?") +
           " where id = ? and receiver_id = ? and status = ?";
}

namespace {

// "('E', 'N')": program letters, not outside text.
const std::string& PositionTypeList()
{
    // Built once. The first letter opens with "(", each later one is preceded by ", ", and ")"
    // closes the list. For letters E and N the steps are "('E'", then "('E', 'N'", then the
    // closing bracket. The letters are pasted as quoted literals, not bound.
    static const std::string list = [] {
        std::string text;
        for (char type : PositionObservationTypes)
            text += std::string(text.empty() ? "(" : ", ") + "'" + type + "'";
        return text + ")";
    }();
    return list;
}

}  // namespace

// Gives, for example, "fb.type in ('E', 'N')". With no parameters, it can be pasted into any
// statement over fb.
std::string PositionRowSql(std::string_view typeColumn)
{
    return std::string(typeColumn) + " in " + PositionTypeList();
}

// Under SQL rules a null type makes both "in" and "not in" unknown, so such a row matches neither
// this condition nor PositionRowSql.
std::string NotPositionRowSql(std::string_view typeColumn)
{
    return std::string(typeColumn) + " not in " + PositionTypeList();
}

}  // namespace DB
