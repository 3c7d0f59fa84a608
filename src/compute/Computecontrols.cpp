/*
 * Checks and prepares a run before Start hands it to the worker, working on plain values the
 * window has read from its controls. CheckRunParameters walks fixed groups of settings in order.
 * It gathers every failure of a group and returns at the first group that fails.
 * ShowParameterCheckFailures then shows those failures box by box. RegisterParameterSets keeps
 * each distinct computation and rejection setting once in the lists and writes the positions in
 * force back into the parameter set, while the remaining helpers reset sources, answer questions
 * about the receivers and pick the row a run starts on.
 */
#include "compute/Computecontrols.h"

#include <algorithm>
#include <charconv>
#include <string>

namespace {

// Appends one failure; unless a kind is given it is shown as an error box.
void Fail(std::vector<ParameterCheckFailure>& failures, const char* message,
          ParameterPanel panel, App::MessageKind kind = App::MessageKind::Error)
{
    failures.push_back({message, panel, kind});
}

// A bound as it is typed: 1000000, not 1e+06.
std::string Written(double value)
{
    char text[64];
    const auto written = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed);
    return std::string(text, written.ptr);
}

// A setting a run needs above 0: "... is 0" at 0 or below, as the run has always said, and
// what to enter instead, since the field itself takes 0; above the field's range (a
// project file written by hand) the field's own words.
void CheckRange(std::vector<ParameterCheckFailure>& failures, double value, const Utils::NumberField& field,
                const char* belowMessage, ParameterPanel panel)
{
    // The negated test also catches NaN, which compares false with 0 and so gets the "is 0"
    // message. For a field that is not whole, named Max SMA with highest 1000000, the text ends
    // "Enter a number above 0, up to 1000000, in Max SMA." The trailing comma of that wording is
    // what puts a comma before " in".
    if (!(value > 0.0)) {
        const std::string next = field.whole
            ? "Enter a whole number from 1 to " + Written(field.highest)
            : "Enter a number above 0, up to " + Written(field.highest) + ",";
        failures.push_back({std::string(belowMessage) + "\n\n" + next + " in " + std::string(field.name) + ".",
                            panel, App::MessageKind::Error});
        return;
    }
    // A positive value inside the field's range adds no failure.
    if (Utils::InFieldRange(value, field))
        return;
    // Here the value is written in to_chars' shortest round-trip form, not the fixed form of
    // Written, and the field's own problem text is taken over whole.
    char text[64];
    const auto written = std::to_chars(text, text + sizeof text, value);
    failures.push_back({Utils::NumberEntryProblem(std::string(text, written.ptr), field), panel,
                        App::MessageKind::Error});
}

}  // namespace

// Any format below 1 counts as missing. An empty column passes, since none_of finds nothing to
// refuse.
bool AllDataFilesHaveFormats(const std::vector<std::int32_t>& formatColumn)
{
    return std::none_of(formatColumn.begin(), formatColumn.end(),
                        [](std::int32_t format) { return format < 1; });
}

// Example: with two computation sets stored and none matching, the settings are appended at
// position 2. That position becomes current and is written into Comp_Parm_Set. A later call with
// the same settings finds that entry and appends nothing.
void RegisterParameterSets(tessor_parms_struct& parms, ParameterSetLists& lists)
{
    auto comp = std::find_if(lists.compSets.begin(), lists.compSets.end(),
                             [&](const comparmset_struct& s) { return MatchesComputeParmSet(s, parms); });
    if (comp == lists.compSets.end()) {
        lists.compSets.emplace_back(parms);
        // emplace_back may reallocate and invalidate the iterator find_if returned, so the new
        // entry is located again from end().
        comp = lists.compSets.end() - 1;
    }
    lists.currentCompSet = static_cast<std::int32_t>(comp - lists.compSets.begin());

    auto rej = std::find_if(lists.rejSets.begin(), lists.rejSets.end(),
                            [&](const rejparmset_struct& s) { return MatchesRejectionParmSet(s, parms); });
    if (rej == lists.rejSets.end()) {
        lists.rejSets.emplace_back(parms);
        rej = lists.rejSets.end() - 1;
    }
    lists.currentRejSet = static_cast<std::int32_t>(rej - lists.rejSets.begin());

    // Writing the positions into the set is what RunPass copies into each receiver it adjusts
    // while movement detection is off.
    parms.Comp_Parm_Set = lists.currentCompSet;
    parms.Rej_Parm_Set = lists.currentRejSet;
}

void StoreAdjustmentParms(bool rmdEnabled, tessor_parms_struct& mainParms, ParameterSetLists& lists)
{
    // While RMD is enabled the controls were read into the RMD set, and nothing is registered.
    if (rmdEnabled)
        return;
    RegisterParameterSets(mainParms, lists);
}

void ClearParameterSetsUsed(ParameterSetLists& lists)
{
    for (comparmset_struct& s : lists.compSets)
        s.used = false;
    for (rejparmset_struct& s : lists.rejSets)
        s.used = false;
}

ParameterCheckValues ParameterCheckValuesOf(const tessor_parms_struct& a,
                                            const tessor_parms_struct& mainParms,
                                            bool rmdEnabled)
{
    // Only the three observation SDs come from the main set; every other value comes from the set
    // the controls were stored in. hasPicks, hasRanges, hasBearings and anyConstrained stay false
    // here, so the groups they guard are skipped unless they are set afterwards.
    ParameterCheckValues v;
    v.maxIterations = a.Max_Iterations;
    v.convergence = a.Convergence;
    v.fbSd = mainParms.Default_Fb_Sd;
    v.polyOrder = a.Poly_Order;
    v.minPickTime = a.Min_Pick_Time;
    v.maxPickTime = a.Max_Pick_Time;
    v.acousticSd = mainParms.Default_Acoustic_Sd;
    v.acousticScale = a.Scale;
    v.bearingSd = mainParms.Default_Bearing_Sd;
    v.constrainedSd = a.Constrained_Sd;
    v.maxDeltaPos = a.Max_Delta_Pos;
    v.maxSma = a.Max_Sma;
    v.maxExtrel = a.Max_Extrel;
    v.maxUv = a.Max_Uv;
    v.maxEllipseFlat = a.Max_Ellipse_Flat;
    v.rmdEnabled = rmdEnabled;
    v.rmdWinLen = a.Rmd_Parms.RMD_Win_Len;
    v.rmdWinInc = a.Rmd_Parms.RMD_Win_Inc;
    return v;
}

std::vector<ParameterCheckFailure> CheckRunParameters(const ParameterCheckValues& v)
{
    // Example: maximum iterations 0 together with maximum SMA 0 returns only "Maximum iterations
    // is 0", because the first group already fails.
    std::vector<ParameterCheckFailure> f;
    // Within a group every check runs; a failing group ends the checks.
    using P = ParameterPanel;
    CheckRange(f, v.maxIterations, MaxIterationsField, "Maximum iterations is 0", P::Adjustment);
    CheckRange(f, v.convergence, ConvergenceField, "Convergence is 0", P::Adjustment);
    if (!f.empty())
        return f;

    if (v.hasPicks) {
        if (v.fbSd <= 0.0)
            Fail(f, "FB observation SD is 0", P::FirstBreak);
        if (v.polyOrder < 1)
            Fail(f, "Polynomial order is 0", P::FirstBreak);
        // Both pick-time checks can fail together: a minimum of 0 and a maximum of 8 give a window
        // of 8 and a maximum of 8, so two messages.
        if (v.maxPickTime - v.minPickTime < 10.0)
            Fail(f, "Pick window specified is less than 10ms", P::FirstBreak);
        if (v.maxPickTime < 10.0)
            Fail(f, "Maximum pick time specified is less than 10ms", P::FirstBreak);
        if (!f.empty())
            return f;
    }

    if (v.hasRanges) {
        if (v.acousticSd <= 0.0)
            Fail(f, "Range observation SD is 0", P::Acoustic);
        if (v.acousticScale <= 0.0)
            Fail(f, "Range observation parms.scale is 0", P::Acoustic);
        if (!f.empty())
            return f;
    }

    if (v.hasBearings && v.bearingSd <= 0.0) {
        Fail(f, "Bearing observation SD is 0", P::Acoustic);
        return f;
    }

    if (v.anyConstrained && v.constrainedSd <= 0.0) {
        // This failure is an information box, yet it still ends the checks and keeps the run from
        // starting.
        Fail(f, "Constrained transponder SD is 0", P::Constrained, App::MessageKind::Information);
        return f;
    }

    // All five rejection limits are checked, each against 0 and against its field's range.
    CheckRange(f, v.maxDeltaPos, MaxDeltaPosField, "Maximum delta position is 0", P::PositionRejection);
    CheckRange(f, v.maxSma, MaxSmaField, "Maximum SMA is 0", P::PositionRejection);
    CheckRange(f, v.maxExtrel, MaxExtrelField, "Maximum external reliability is 0", P::PositionRejection);
    CheckRange(f, v.maxUv, MaxUvField, "Maximum unit variance is 0", P::PositionRejection);
    CheckRange(f, v.maxEllipseFlat, MaxEllipseFlatField, "Maximum ellipse flattening is 0", P::PositionRejection);
    if (!f.empty())
        return f;

    // Movement detection cannot step through windows of no observations.
    if (v.rmdEnabled) {
        // This is the last group, so its failures are returned without an early exit.
        if (v.rmdWinLen < 1)
            Fail(f, "RMD window length is less than 1", P::Rmd);
        if (v.rmdWinInc < 1)
            Fail(f, "RMD window increment is less than 1", P::Rmd);
    }
    return f;
}

bool ShowParameterCheckFailures(const std::vector<ParameterCheckFailure>& failures)
{
    for (const ParameterCheckFailure& failure : failures) {
        if (failure.kind == App::MessageKind::Information)
            App::ShowInformationMessage(failure.message, App::MB_OK);
        else
            App::ShowErrorMessage(failure.message, App::MB_OK);
    }
    // Every failure is shown before the result is known; only an empty list lets the run start.
    return failures.empty();
}

void PrepareSourcesForRun(std::vector<source_struct>& sources, const tessor_parms_struct& mainParms)
{
    for (source_struct& s : sources) {
        // Each source starts inactive; the engine's ClearActiveSources and BuildObservations then
        // mark only the sources its current receiver uses.
        s.active = false;
        // With a fixed pinger depth every source gets the same Z, converted to double.
        s.Z = mainParms.Use_Pinger_Depth ? static_cast<double>(mainParms.Pinger_Depth)
                                         : s.water_depth;
    }
}

bool AnyReceiverConstrained(const std::vector<receiver_struct>& receivers)
{
    return std::any_of(receivers.begin(), receivers.end(),
                       [](const receiver_struct& r) { return r.compute.constrained; });
}

bool AnyReceiverToSolve(const std::vector<receiver_struct>& receivers)
{
    return std::any_of(receivers.begin(), receivers.end(), [](const receiver_struct& r) { return r.compute.solve; });
}

bool AnyReceiverHasPicks(const std::vector<receiver_struct>& receivers)
{
    // Stops at the first pick found in any receiver.
    for (const receiver_struct& r : receivers)
        for (const FB_struct& fb : r.fbs)
            if (fb.type == 'T')
                return true;
    return false;
}

std::int32_t StartRow(StartSender sender, std::int32_t itemIndex, bool rmdBatch,
                      const std::vector<receiver_struct>& receivers)
{
    const auto count = static_cast<std::int32_t>(receivers.size());
    // A negative item index (no selection) counts as row 0.
    std::int32_t row = itemIndex < 0 ? 0 : itemIndex;
    if (sender == StartSender::Start) {
        row = 0;
    } else if (sender == StartSender::RmdResume && rmdBatch) {
        row = 0;
        while (row < count - 1 && !receivers[static_cast<std::size_t>(row)].compute.solve)
            ++row;
    }
    // A row past the list gives 0, and so does an empty list, although it has no row 0.
    return row < count ? row : 0;
}
