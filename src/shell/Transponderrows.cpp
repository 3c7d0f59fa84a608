/*
 * Turns receivers into the rows of the transponder list, picks row numbers by a test on each
 * receiver, and changes chosen receivers in bulk. Row numbers are positions in the receiver
 * vector, so a row list from one vector only means something for that same vector and its order.
 * Solve flag edits are kept by a receiver's line, number and index instead of by position, so they
 * can be applied again to a receiver vector that came back in another order. The second half
 * builds the results panel as (label name, text) pairs in a fixed order, plus the coefficient
 * lines.
 */
#include "shell/Transponderrows.h"

#include <algorithm>
#include <cmath>

#include "model/Testlevels.h"
#include "framework/utils/Stringutils.h"
#include "model/Recordtexts.h"

// Column numbers outside the caption table give an empty caption instead of reading past it.
const char* TransponderColumnCaption(int column)
{
    static const char* const captions[TransponderColumnCount] = {"Transponders", "Constrain", "Failures", "RMD",
                                                                 "TLA"};
    return column >= 0 && column < TransponderColumnCount ? captions[column] : "";
}

TransponderRow TransponderRowOf(const receiver_struct& receiver)
{
    TransponderRow row;
    row.caption = "Line " + Utils::FormatDoubleDot(receiver.linenum) + " ID " + Utils::FormatDoubleDot(receiver.num) +
                  " Index " + std::to_string(receiver.sps_index);
    row.constrained = receiver.compute.constrained;
    if (receiver.status == ReceiverStatus::Failed)
        row.failures = FailReasonsText(receiver, false);
    row.rmd = (receiver.rmd_count != 0 ? std::to_string(receiver.rmd_count) : std::string()) + " " +
              RmdStatusText(receiver.rmd_status);
    if (receiver.tla_count != 0)
        row.tla = std::to_string(receiver.tla_count);
    row.solve = receiver.compute.solve;
    row.solved = receiver.status == ReceiverStatus::Solved;
    return row;
}

// One row per receiver in the same order, so row i of the list shows receiver i.
std::vector<TransponderRow> TransponderRowsOf(const std::vector<receiver_struct>& receivers)
{
    std::vector<TransponderRow> rows;
    rows.reserve(receivers.size());
    for (const receiver_struct& receiver : receivers)
        rows.push_back(TransponderRowOf(receiver));
    return rows;
}

namespace {

// Row numbers come out in rising order, and an empty receiver vector gives an empty list.
template <typename Predicate>
std::vector<std::int32_t> RowsWhere(const std::vector<receiver_struct>& receivers, Predicate predicate)
{
    std::vector<std::int32_t> rows;
    for (std::size_t i = 0; i < receivers.size(); ++i) {
        if (predicate(receivers[i]))
            rows.push_back(static_cast<std::int32_t>(i));
    }
    return rows;
}

// Row numbers that are negative or past the end are skipped without error. A row named twice gets
// the change twice.
template <typename Change>
void ChangeRows(std::vector<receiver_struct>& receivers, const std::vector<std::int32_t>& rows, Change change)
{
    for (std::int32_t row : rows) {
        if (row >= 0 && static_cast<std::size_t>(row) < receivers.size())
            change(receivers[static_cast<std::size_t>(row)]);
    }
}

}  // namespace

std::vector<std::int32_t> AllRows(const std::vector<receiver_struct>& receivers)
{
    return RowsWhere(receivers, [](const receiver_struct&) { return true; });
}

std::vector<std::int32_t> SolvedRows(const std::vector<receiver_struct>& receivers)
{
    return RowsWhere(receivers, [](const receiver_struct& r) { return r.status == ReceiverStatus::Solved; });
}

// Any status other than Solved counts as a failure, including a receiver not yet computed.
std::vector<std::int32_t> FailureRows(const std::vector<receiver_struct>& receivers)
{
    return RowsWhere(receivers, [](const receiver_struct& r) { return r.status != ReceiverStatus::Solved; });
}

// An empty optional means the text was not a number (the parse fell back to the null value). An
// empty vector means it was a number but no receiver has that index, so callers can tell the two
// apart.
std::optional<std::vector<std::int32_t>> RowsOfIndexText(const std::vector<receiver_struct>& receivers,
                                                          std::string_view text)
{
    const std::int32_t none = NullIntValue();
    const std::int32_t index = Utils::StrToIntTrimmed(text, none);
    if (index == none)
        return std::nullopt;
    return RowsWhere(receivers, [index](const receiver_struct& r) { return r.sps_index == index; });
}

// Any RMD status other than Ok counts, not only one never run.
std::vector<std::int32_t> RmdIncompleteRows(const std::vector<receiver_struct>& receivers)
{
    return RowsWhere(receivers, [](const receiver_struct& r) { return r.rmd_status != RmdStatus::Ok; });
}

std::vector<std::int32_t> RmdFoundRows(const std::vector<receiver_struct>& receivers)
{
    return RowsWhere(receivers, [](const receiver_struct& r) { return r.rmd_count > 0; });
}

std::vector<std::int32_t> TlaNotDoneRows(const std::vector<receiver_struct>& receivers)
{
    return RowsWhere(receivers, [](const receiver_struct& r) { return !r.tla_done; });
}

std::vector<std::int32_t> TlaFoundRows(const std::vector<receiver_struct>& receivers)
{
    return RowsWhere(receivers, [](const receiver_struct& r) { return r.tla_count > 0; });
}

// Marks the selected rows and returns the rest. For example, 4 rows with {1, 3, 7} selected give
// {0, 2}, because 7 is out of range and ignored. A negative row count gives an empty list.
std::vector<std::int32_t> InvertedRows(std::int32_t rowCount, const std::vector<std::int32_t>& selected)
{
    std::vector<bool> chosen(static_cast<std::size_t>(std::max(rowCount, 0)), false);
    for (std::int32_t row : selected) {
        if (row >= 0 && row < rowCount)
            chosen[static_cast<std::size_t>(row)] = true;
    }
    std::vector<std::int32_t> rows;
    for (std::int32_t row = 0; row < rowCount; ++row) {
        if (!chosen[static_cast<std::size_t>(row)])
            rows.push_back(row);
    }
    return rows;
}

void SetSolveOfRows(std::vector<receiver_struct>& receivers, const std::vector<std::int32_t>& rows, bool solve)
{
    ChangeRows(receivers, rows, [solve](receiver_struct& r) { r.compute.solve = solve; });
}

void SetAllReceiversToSolve(std::vector<receiver_struct>& receivers)
{
    for (receiver_struct& r : receivers)
        r.compute.solve = true;
}

namespace {

// A receiver is matched by line, number and index together, never by its row, so an edit still
// finds its receiver after the list is rebuilt in a different order.
bool IsEditedReceiver(const SolveFlagEdit& edit, const receiver_struct& r)
{
    return edit.linenum == r.linenum && edit.num == r.num && edit.sps_index == r.sps_index;
}

}  // namespace

// Records the flag the receiver holds now, so call this after the flag has been changed.
void NoteSolveFlagEdit(std::vector<SolveFlagEdit>& edits, const receiver_struct& receiver)
{
    NoteSolveFlagEdit(edits, receiver, receiver.compute.solve);
}

// Drops any earlier edit of the same receiver before appending, so each receiver has at most one
// edit and the latest one wins.
void NoteSolveFlagEdit(std::vector<SolveFlagEdit>& edits, const receiver_struct& receiver, bool solve)
{
    std::erase_if(edits, [&receiver](const SolveFlagEdit& edit) { return IsEditedReceiver(edit, receiver); });
    edits.push_back({receiver.linenum, receiver.num, receiver.sps_index, solve});
}

// A receiver with no matching edit keeps its own flag. An edit whose receiver is no longer present
// is left unused.
void ApplySolveFlagEdits(std::vector<receiver_struct>& receivers, const std::vector<SolveFlagEdit>& edits)
{
    for (receiver_struct& r : receivers) {
        const auto edit = std::find_if(edits.begin(), edits.end(),
                                       [&r](const SolveFlagEdit& e) { return IsEditedReceiver(e, r); });
        if (edit != edits.end())
            r.compute.solve = edit->solve;
    }
}

// Only a receiver not already Solved is changed and gets pass set. One already Solved keeps its
// pass value.
void MarkRowsSolved(std::vector<receiver_struct>& receivers, const std::vector<std::int32_t>& rows)
{
    ChangeRows(receivers, rows, [](receiver_struct& r) {
        if (r.status != ReceiverStatus::Solved) {
            r.status = ReceiverStatus::Solved;
            r.pass = true;
        }
    });
}

// Only the status changes; pass is left as it was.
void MarkRowsFailed(std::vector<receiver_struct>& receivers, const std::vector<std::int32_t>& rows)
{
    ChangeRows(receivers, rows, [](receiver_struct& r) {
        if (r.status != ReceiverStatus::Failed)
            r.status = ReceiverStatus::Failed;
    });
}

// A constrain change also clears saved, which the solve and status changes here do not do.
void SetConstrainedOfRows(std::vector<receiver_struct>& receivers, const std::vector<std::int32_t>& rows,
                          bool constrained)
{
    ChangeRows(receivers, rows, [constrained](receiver_struct& r) {
        r.compute.constrained = constrained;
        r.saved = false;
    });
}

// --- Results panel ---------------------------------------------------------------------

std::string ResultsPanelTexts::Text(std::string_view name) const
{
    // Returns the first label with that name, or an empty text when no label has it.
    for (const auto& [label, text] : labels) {
        if (label == name)
            return text;
    }
    return {};
}

// For example, -0.04 with one decimal formats as "-0.0", which holds only '-', '0' and '.', so it
// shows as "0.0". A value like "-0.1" keeps its sign.
std::string PictureText(double value, int decimals)
{
    std::string text = Utils::FormatFixedDot(value, decimals);
    // A value that rounds to zero shows without its sign.
    if (!text.empty() && text.front() == '-' && text.find_first_not_of("-0.") == std::string::npos)
        text.erase(0, 1);
    return text;
}

// Six decimals split after the third for reading, so 1.234567 becomes "1.234 567". The length
// check skips text too short to have digits after the third decimal.
std::string CoefficientText(double value)
{
    std::string text = PictureText(value, 6);
    const std::size_t point = text.find('.');
    if (point != std::string::npos && point + 4 < text.size())
        text.insert(point + 4, " ");
    return text;
}

namespace {

// The set at min(position, count - 1); the first while RMD is on; none for an empty list
// or a negative position.
template <typename Set>
const Set* UsedSet(const std::vector<Set>& sets, std::int32_t position, bool rmdOn)
{
    if (sets.empty())
        return nullptr;
    // With RMD enabled the first set is used whatever the receiver's own set position, even a
    // negative one.
    if (rmdOn)
        return &sets.front();
    if (position < 0)
        return nullptr;
    return &sets[std::min(static_cast<std::size_t>(position), sets.size() - 1)];
}

// Any other test type shows as an empty text.
std::string StatTestText(std::int32_t testType)
{
    switch (testType) {
    case 0:
        return "None";
    case 1:
        return "Auto Rej";
    case 2:
        return "Auto Wt";
    default:
        return {};
    }
}

// extrelob is a position in the receiver's observations. Out-of-range positions, position
// observations and shot indexes outside the sources all give an empty text.
std::string ExtrelObservationText(const receiver_struct& receiver, const std::vector<source_struct>& sources)
{
    const std::int32_t position = receiver.compute.extrelob;
    if (position < 0 || static_cast<std::size_t>(position) >= receiver.fbs.size())
        return {};
    const FB_struct& fb = receiver.fbs[static_cast<std::size_t>(position)];
    // An observation matched to a shot also carries the shot's position, so a position of
    // its own does not hide the shot; a pinger position read with no shot names none.
    if (IsPositionObservation(fb))
        return {};
    if (fb.s_idx < 0 || static_cast<std::size_t>(fb.s_idx) >= sources.size())
        return {};
    const source_struct& source = sources[static_cast<std::size_t>(fb.s_idx)];
    return "Line " + Utils::FormatDoubleDot(source.linenum) + " SP " + Utils::FormatDoubleDot(source.num) + " index " +
           std::to_string(source.sps_index);
}

}  // namespace

// The fixed labels come first, then the settings-used labels in the order they are added. Depth,
// Scale and CO read "not computed" when that quantity is not solved. DeltaR is the horizontal
// distance from the start position, so a shift of 3 east and 4 north gives "5.0".
ResultsPanelTexts FormatResultsPanel(const receiver_struct& receiver, const tessor_parms_struct& mainParms,
                                     const std::vector<comparmset_struct>& compSets,
                                     const std::vector<rejparmset_struct>& rejSets,
                                     const std::vector<source_struct>& sources)
{
    const receiver_compute_struct& c = receiver.compute;
    const double dE = c.E - c.E0;
    const double dN = c.N - c.N0;
    const std::string notComputed = "not computed";

    ResultsPanelTexts texts;
    auto& labels = texts.labels;
    labels = {
        {"Line", Utils::FormatDoubleDot(receiver.linenum)},
        {"Station", Utils::FormatDoubleDot(receiver.num)},
        {"IndexNum", std::string(1, ReceiverIndexChar(receiver.sps_index))},
        {"Easting", PictureText(c.E, 1)},
        {"Northing", PictureText(c.N, 1)},
        {"Depth", receiver.depth_computed ? PictureText(c.Z, 1) : notComputed},
        {"Scale", mainParms.Solve_Scale ? PictureText(c.scale, 3) : notComputed},
        {"CO", mainParms.Solve_CO ? PictureText(c.co_sc, 2) : notComputed},
        {"DeltaR", PictureText(std::sqrt(dE * dE + dN * dN), 1)},
        {"DeltaE", PictureText(dE, 1)},
        {"DeltaN", PictureText(dN, 1)},
        {"UnitVariance", PictureText(c.unit_variance, 2)},
        {"DegreesFreedom", std::to_string(c.deg_freedom)},
        {"PercentRej", PictureText(ReceiverRejectionPercent(receiver), 1)},
        {"NumIterations", std::to_string(c.num_iterations)},
        {"SMA", PictureText(c.sma, 1)},
        {"EllipseFlat", PictureText(c.ellipse_f, 3)},
        {"Extrel", PictureText(c.extrel, 3)},
        {"ExtrelOb", ExtrelObservationText(receiver, sources)},
    };
    for (double coefficient : c.coefficients)
        texts.coefficients.push_back(CoefficientText(coefficient));

    const bool rmdOn = mainParms.Rmd_Parms.RMD_Enable;
    // Both set lookups use the same RMD rule, so with RMD on both panels show the first compute
    // and rejection sets.
    const comparmset_struct* cs = UsedSet(compSets, receiver.comp_parm_set, rmdOn);
    const rejparmset_struct* rs = UsedSet(rejSets, receiver.rej_parm_set, rmdOn);
    const auto comp = [cs](auto text) { return cs != nullptr ? text(*cs) : std::string(); };
    const auto rej = [rs](auto text) { return rs != nullptr ? text(*rs) : std::string(); };
    // The confidence, power and critical value labels stay empty both when there is no set and
    // when its test type is 0, since those settings only apply to a statistical test.
    const auto tested = [cs](auto text) {
        return cs != nullptr && cs->Test_Type != 0 ? text(*cs) : std::string();
    };
    using C = const comparmset_struct&;
    using R = const rejparmset_struct&;
    // Appending keeps every name present even when its text is empty, so the panel always gets the
    // same label list.
    const auto add = [&labels](const char* name, std::string text) { labels.emplace_back(name, std::move(text)); };
    add("PolyOrderUsed", comp([](C s) { return std::to_string(s.Poly_Order); }));
    add("FBSDUsed", comp([](C s) { return PictureText(s.Default_Fb_Sd, 1); }));
    add("AcousticSDUsed", comp([](C s) { return PictureText(s.Default_Acoustic_Sd, 1); }));
    add("BearingSDUsed", comp([](C s) { return PictureText(s.Default_Bearing_Sd, 1); }));
    add("TaTUsed", comp([](C s) { return PictureText(s.Tat, 1); }));
    add("ConstrainedSDUsed", comp([](C s) { return PictureText(s.Constrained_Sd, 1); }));
    add("MaxIterationsUsed", comp([](C s) { return std::to_string(s.Max_Iterations); }));
    add("ConvergenceUsed", comp([](C s) { return PictureText(s.Convergence, 3); }));
    add("MinPickTimeUsed", comp([](C s) { return PictureText(s.Min_Pick_Time, 1); }));
    add("MaxPickTimeUsed", comp([](C s) { return PictureText(s.Max_Pick_Time, 1); }));
    add("MaxRxIntUsed", comp([](C s) { return PictureText(s.Rx_Int, 1); }));
    add("StatTestUsed", comp([](C s) { return StatTestText(s.Test_Type); }));
    add("ConfidenceUsed", tested([](C s) { return PictureText(ConfidenceLevelOf(s.Confidence), 1); }));
    add("PowerUsed", tested([](C s) { return PictureText(PowerLevelOf(s.Power), 0); }));
    add("CriticalValUsed", tested([](C s) { return PictureText(s.Critical_Value, 3); }));
    add("MaxDeltaPosUsed", rej([](R s) { return PictureText(s.Max_Delta_Pos, 1); }));
    add("MaxSMAUsed", rej([](R s) { return PictureText(s.Max_Sma, 1); }));
    add("MaxExtrelUsed", rej([](R s) { return PictureText(s.Max_Extrel, 2); }));
    add("MaxUVUsed", rej([](R s) { return PictureText(s.Max_Uv, 1); }));
    add("MaxEllipseUsed", rej([](R s) { return PictureText(s.Max_Ellipse_Flat, 1); }));
    add("MinDoFUsed", rej([](R s) { return std::to_string(s.Min_DoF); }));
    return texts;
}

// Formatting a default receiver with no sets yields the same label names in the same order as a
// real one. Clearing the texts then leaves only the names.
ResultsPanelTexts EmptyResultsPanel()
{
    // The names as a computed receiver fills them.
    ResultsPanelTexts texts = FormatResultsPanel(receiver_struct{}, tessor_parms_struct{}, {}, {}, {});
    for (auto& label : texts.labels)
        label.second.clear();
    texts.coefficients.clear();
    return texts;
}

// Statuses are compared by order, so any status after NotComputed shows the full results.
ResultsPanelTexts ResultsPanelOf(const receiver_struct& receiver, const tessor_parms_struct& mainParms,
                                 const std::vector<comparmset_struct>& compSets,
                                 const std::vector<rejparmset_struct>& rejSets,
                                 const std::vector<source_struct>& sources)
{
    const ResultsPanelTexts computed = FormatResultsPanel(receiver, mainParms, compSets, rejSets, sources);
    if (receiver.status > ReceiverStatus::NotComputed)
        return computed;
    // Which receiver it is, and no results.
    ResultsPanelTexts texts = EmptyResultsPanel();
    // Copies only the identity labels from the formatted texts into the empty panel, leaving every
    // result and setting blank and the coefficients empty.
    for (const char* name : {"Line", "Station", "IndexNum"})
        for (auto& label : texts.labels)
            if (label.first == name)
                label.second = computed.Text(name);
    return texts;
}
