/*
 * Holds the shared operations on receivers, observations and parameter sets. These include
 * snapshots of compute and rejection parameters with checks of whether current parameters still
 * match them, elapsed time across a year end, per-status map counts, and clearing of observation
 * and movement-detection data. An observation name is either stored text or marked built; a built
 * name is rebuilt from its line, point and index parts each time it is asked for, and
 * BuildObservationName and AdoptBuiltObservationName move names into that form.
 */
#include "model/Tessordefinitions.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <string_view>

#include "framework/utils/Datetimeutils.h"
#include "framework/utils/Pathutils.h"
#include "framework/utils/Stringutils.h"
#include "model/Recordsearch.h"
#include "model/Testlevels.h"

// Snapshot of the compute parameters. The critical value and non-centrality are derived here from
// confidence and power, and Rx_Int is narrowed to float, as MatchesComputeParmSet repeats when
// comparing.
comparmset_struct::comparmset_struct(const tessor_parms_struct& p)
    : Compute_Depth(p.Compute_Depth),
      Solve_CO(p.Solve_CO),
      Solve_Scale(p.Solve_Scale),
      Cable_Depth(p.Cable_Depth),
      Use_Pinger_Depth(p.Use_Pinger_Depth),
      Pinger_Depth(p.Pinger_Depth),
      Scale(p.Scale),
      Poly_Order(p.Poly_Order),
      Slope_Range(p.Slope_Range),
      Default_Fb_Sd(p.Default_Fb_Sd),
      Default_Acoustic_Sd(p.Default_Acoustic_Sd),
      Tat(p.Tat),
      Constrained_Sd(p.Constrained_Sd),
      Max_Iterations(p.Max_Iterations),
      Convergence(p.Convergence),
      Test_Type(p.Test_Type),
      Confidence(p.Confidence),
      Power(p.Power),
      Critical_Value(CriticalValueOf(p.Confidence)),
      Non_Centrality(NonCentralityOf(p.Confidence, p.Power)),
      Min_Pick_Time(p.Min_Pick_Time),
      Max_Pick_Time(p.Max_Pick_Time),
      Rx_Int(static_cast<float>(p.Rx_Int)),
      Default_Bearing_Sd(p.Default_Bearing_Sd),
      Force_Uv(p.Force_Uv)
{
}

rejparmset_struct::rejparmset_struct(const tessor_parms_struct& p)
    : Max_Delta_Pos(p.Max_Delta_Pos),
      Max_Sma(p.Max_Sma),
      Max_Extrel(p.Max_Extrel),
      Max_Uv(p.Max_Uv),
      Max_Ellipse_Flat(p.Max_Ellipse_Flat),
      Min_DoF(p.Min_DoF)
{
}

// Size and date-time are read from the file system once, when the object is made.
file_attributes_struct::file_attributes_struct(const std::string& filePath)
    : path(filePath), size(Utils::GetFileSize(filePath)), date_time(Utils::GetFileDateTime(filePath))
{
}

ObservationTime ObservationTimeOf(const FB_struct& fb)
{
    return ObservationTime(fb.day, fb.time);
}

// Signed seconds from first to second, with whole days counted as 86400 seconds.
double SecondsBetween(const ObservationTime& first, const ObservationTime& second,
                      std::int32_t year)
{
    ObservationTime a = first;
    ObservationTime b = second;
    // A second day before the first is either a year wrap or just reversed order.
    if (b.day < a.day) {
        // A wrap carries the second day into the next year by the year's own length.
        const std::int32_t wrapped = DayAfterYearWrap(b.day, a.day, Utils::DaysInYear(year));
        // Suppose the wrap carries day 1 to 366 after day 365: first 365 at 86000 s and second 1
        // at 400 s then give (400 - 86000) + 86400 = 800. If the day is unchanged, the two are
        // swapped instead and the earlier day is measured to the later one.
        if (wrapped != b.day)
            b.day = wrapped;
        else
            std::swap(a, b);
    }
    return (b.time - a.time) + static_cast<double>(b.day - a.day) * 86400.0;
}

// Same point means equal line and point numbers; the index and other fields are not compared.
bool IsSameReceiverPoint(const receiver_struct& a, const receiver_struct& b)
{
    return a.linenum == b.linenum && a.num == b.num;
}

std::int32_t ReceiverObservationCount(const receiver_struct& receiver)
{
    return static_cast<std::int32_t>(receiver.fbs.size());
}

void RenumberObservations(receiver_struct& receiver)
{
    // Afterwards each idx equals its position in fbs.
    for (std::size_t i = 0; i < receiver.fbs.size(); ++i)
        receiver.fbs[i].idx = static_cast<std::int32_t>(i);
}

void ApplyReceiverIndexToObservations(receiver_struct& receiver)
{
    // Each observation takes the receiver's index both as a number and as text, then is marked
    // built so its name shows the new index.
    for (FB_struct& fb : receiver.fbs) {
        fb.Tindex = receiver.sps_index;
        fb.r_index_name.SetNumber(receiver.sps_index);
        BuildObservationName(fb);
    }
}

void GiveReceiverToFile(receiver_struct& receiver, const file_attributes_struct& file)
{
    receiver.file_id = file.id;
    receiver.filename = Utils::GetFileNameOf(file.path);
}

MapCountClass MapCountClassOf(ObservationStatus status, bool rangeGated)
{
    // A bad status counts as bad whatever the gating.
    if (status == MapBadStatus)
        return MapCountClass::Bad;
    // A range-gated pick keeps the status Good but takes no part in the adjustment.
    for (ObservationStatus good : MapGoodStatuses)
        if (status == good)
            return rangeGated ? MapCountClass::None : MapCountClass::Good;
    return MapCountClass::None;
}

map_obs_counts_struct MapObservationCounts(const receiver_struct& receiver)
{
    return MapObservationCounts(receiver.fbs);
}

map_obs_counts_struct MapObservationCounts(std::span<const FB_struct> observations)
{
    map_obs_counts_struct counts{0, 0};
    for (const FB_struct& fb : observations) {
        switch (MapCountClassOf(fb.status, fb.range_gated)) {
        case MapCountClass::Good: ++counts.good; break;
        case MapCountClass::Bad: ++counts.bad; break;
        case MapCountClass::None: break;
        }
    }
    return counts;
}

void KeepMapCounts(receiver_struct& receiver)
{
    // An empty list leaves the stored counts alone, so counts kept before the observations were
    // cleared survive a later call.
    if (!receiver.fbs.empty())
        receiver.map_counts = MapObservationCounts(receiver);
}

void ClearReceiverObservations(receiver_struct& receiver)
{
    KeepMapCounts(receiver);
    // The memory goes too: a run reads every receiver's observations in turn.
    std::vector<FB_struct>().swap(receiver.fbs);
    // Movement-detection data is cleared too, but its status stays; DropMovementDetection resets
    // that as well.
    receiver.rmd.data.clear();
    receiver.rmd.fb_idx.clear();
}

void ClearRmdResults(RMD_results_struct& rmd)
{
    rmd.status = RmdStatus::Ok;
    rmd.data.clear();
    rmd.fb_idx.clear();
}

void DropMovementDetection(receiver_struct& receiver)
{
    // Unlike ClearRmdResults, which sets the status to Ok, this resets the whole result and also
    // sets the receiver's status to None and its count to 0.
    receiver.rmd = RMD_results_struct();
    receiver.rmd_status = RmdStatus::None;
    receiver.rmd_count = 0;
}

void SetSourceLineText(FB_struct& fb, double value) { fb.s_line_name.SetNumber(value); }
void SetSourcePointText(FB_struct& fb, double value) { fb.s_id_name.SetNumber(value); }
void SetSourceIndexText(FB_struct& fb, std::int32_t value) { fb.s_index_name.SetNumber(value); }
void SetReceiverLineText(FB_struct& fb, double value) { fb.r_line_name.SetNumber(value); }
void SetReceiverPointText(FB_struct& fb, double value) { fb.r_id_name.SetNumber(value); }

void BuildObservationName(FB_struct& fb) { fb.name.SetBuilt(); }

namespace {

// Builds "sourceLine-sourcePoint--receiverLine-receiverPoint-index" and leaves out each separator
// whose part is empty. For example, 1001, 2005, 3001, 4007 and Tindex 1 give
// "1001-2005--3001-4007-1".
void MakeObservationName(const FB_struct& fb, std::string& name)
{
    ObservationTextBuffer sLine, sId, rLine, rId;
    const std::string_view sourceLine = fb.s_line_name.View(sLine);
    const std::string_view sourcePoint = fb.s_id_name.View(sId);
    const std::string_view receiverLine = fb.r_line_name.View(rLine);
    const std::string_view receiverPoint = fb.r_id_name.View(rId);
    name.clear();
    name.reserve(sourceLine.size() + sourcePoint.size() + receiverLine.size() + receiverPoint.size() + 20);
    name += sourceLine;
    if (!sourcePoint.empty())
        name.append("-").append(sourcePoint);
    if (!receiverLine.empty())
        name.append("--").append(receiverLine);
    if (!receiverPoint.empty()) {
        char index[16];
        // The index is written only together with a receiver point; 16 characters hold any int32.
        const auto end = std::to_chars(index, index + sizeof index, fb.Tindex).ptr;
        name.append("-").append(receiverPoint).append("-").append(index, end);
    }
    // With no source line the text starts "-2005", and that one leading dash is dropped.
    if (!name.empty() && name.front() == '-')
        name.erase(0, 1);
}

std::string MadeObservationName(const FB_struct& fb)
{
    std::string name;
    MakeObservationName(fb, name);
    return name;
}

}  // namespace

std::string ObservationName(const FB_struct& fb)
{
    // A built name is assembled fresh from its parts; a stored one is returned as it is.
    return fb.name.IsBuilt() ? MadeObservationName(fb) : std::string(fb.name.Text());
}

// Writes the same result into the caller's string, so a loop can reuse one buffer;
// MakeObservationName clears it first.
void ObservationName(const FB_struct& fb, std::string& name)
{
    if (fb.name.IsBuilt())
        MakeObservationName(fb, name);
    else
        name.assign(fb.name.Text());
}

void AdoptBuiltObservationName(FB_struct& fb)
{
    // Switches to the built form only when the stored text is non-empty and equals what building
    // would give, so the name shown does not change.
    if (!fb.name.IsBuilt() && !fb.name.Text().empty() && fb.name.Text() == MadeObservationName(fb))
        fb.name.SetBuilt();
}

void ClearObservationResults(FB_struct& fb)
{
    // A default-made observation supplies the blank values, so the result fields reset to the
    // type's own initializers.
    const FB_struct blank;
    fb.dist = blank.dist;
    fb.comp = blank.comp;
    fb.resid = blank.resid;
    fb.Wstat = blank.Wstat;
    fb.MDE = blank.MDE;
}

bool IsPositionObservation(const FB_struct& fb)
{
    return std::find(std::begin(PositionObservationTypes), std::end(PositionObservationTypes), fb.type) !=
           std::end(PositionObservationTypes);
}
bool HasLoadedObservations(const receiver_struct& receiver)
{
    // True when any observation has a type outside PositionObservationTypes; an empty list gives
    // false.
    return std::any_of(receiver.fbs.begin(), receiver.fbs.end(),
                       [](const FB_struct& fb) { return !IsPositionObservation(fb); });
}
// A slope-range T counts as a range and not a pick, so these two tests never both hold.
bool IsRangeObservation(const FB_struct& fb) { return fb.type == 'L' || fb.is_slope_range; }
bool IsPickObservation(const FB_struct& fb) { return fb.type == 'T' && !fb.is_slope_range; }
bool IsAdjustedObservationType(char type)
{
    // Case-exact: only these nine capital letters count.
    return type != '\0' && std::string_view("TLHBXYZEN").find(type) != std::string_view::npos;
}

bool IsObservationInUse(ObservationStatus status)
{
    // Default counts as in use along with Good and AutoWt; every other status does not.
    return status == ObservationStatus::Good || status == ObservationStatus::AutoWt ||
           status == ObservationStatus::Default;
}
bool IsObservationInUse(const FB_struct& fb) { return IsObservationInUse(fb.status); }

void SetSlopeRangeFlag(FB_struct& fb, bool isSlopeRange)
{
    // Only T observations take the flag; any other type keeps its flag, so an L stays a range
    // either way.
    if (fb.type == 'T')
        fb.is_slope_range = isSlopeRange;
}

bool IsSameFile(const file_attributes_struct& a, const file_attributes_struct& b)
{
    // The id is not compared, so two records of the same file on disk match even with different
    // ids.
    return a.path == b.path && a.type == b.type && a.size == b.size && a.date_time == b.date_time;
}

bool MatchesComputeParmSet(const comparmset_struct& s, const tessor_parms_struct& p)
{
    // Compared at the stored precision: Rx_Int is kept as a float, so the current value is
    // narrowed the same way, and an unchanged set matches itself.
    if (s.Poly_Order != p.Poly_Order) return false;
    if (s.Slope_Range != p.Slope_Range) return false;
    if (s.Min_Pick_Time != p.Min_Pick_Time) return false;
    if (s.Max_Pick_Time != p.Max_Pick_Time) return false;
    if (s.Compute_Depth != p.Compute_Depth) return false;
    if (s.Cable_Depth != p.Cable_Depth) return false;
    if (s.Use_Pinger_Depth != p.Use_Pinger_Depth) return false;
    // Pinger depth matters only while it is used, so a changed but unused depth still matches.
    if (p.Use_Pinger_Depth && s.Pinger_Depth != p.Pinger_Depth) return false;
    if (s.Scale != p.Scale) return false;
    if (s.Default_Fb_Sd != p.Default_Fb_Sd) return false;
    if (s.Default_Acoustic_Sd != p.Default_Acoustic_Sd) return false;
    if (s.Default_Bearing_Sd != p.Default_Bearing_Sd) return false;
    if (s.Tat != p.Tat) return false;
    if (s.Constrained_Sd != p.Constrained_Sd) return false;
    if (s.Max_Iterations != p.Max_Iterations) return false;
    if (s.Convergence != p.Convergence) return false;
    if (s.Force_Uv != p.Force_Uv) return false;
    if (s.Test_Type != p.Test_Type) return false;
    if (s.Confidence != p.Confidence) return false;
    if (s.Power != p.Power) return false;
    // The derived values are recomputed from the current confidence and power, the same way the
    // constructor derived them.
    if (s.Critical_Value != CriticalValueOf(p.Confidence)) return false;
    if (s.Non_Centrality != NonCentralityOf(p.Confidence, p.Power)) return false;
    if (s.Rx_Int != static_cast<float>(p.Rx_Int)) return false;
    if (s.Solve_Scale != p.Solve_Scale) return false;
    if (s.Solve_CO != p.Solve_CO) return false;
    return true;
}

bool MatchesRejectionParmSet(const rejparmset_struct& s, const tessor_parms_struct& p)
{
    // Exact equality on every rejection limit.
    return s.Max_Delta_Pos == p.Max_Delta_Pos && s.Max_Sma == p.Max_Sma &&
           s.Max_Extrel == p.Max_Extrel && s.Max_Uv == p.Max_Uv &&
           s.Max_Ellipse_Flat == p.Max_Ellipse_Flat && s.Min_DoF == p.Min_DoF;
}

std::int32_t IndexOfValue(const std::vector<std::int32_t>& values, std::int32_t value)
{
    // Linear search giving the first match's position, or -1.
    auto it = std::find(values.begin(), values.end(), value);
    return it == values.end() ? -1 : static_cast<std::int32_t>(it - values.begin());
}

int CompareSfValue(const sf_struct& x, const sf_struct& y)
{
    // Three-way order by value only; equal or unordered values (NaN) give 0.
    if (x.value > y.value) return 1;
    if (x.value < y.value) return -1;
    return 0;
}
