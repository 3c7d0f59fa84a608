/*
 * Produces the text of three reports. ComposeComputeReport first marks which parameter sets solved
 * receivers used. It then prints option and criteria columns for those sets only, and the receiver
 * table. Next it applies the separation constraint, which moves receiver positions, and lists
 * per-line failures. WriteComputeReport opens the file before composing and saves every E/N
 * position first. If the write fails it puts those positions back. ComposeRmdReport formats one
 * receiver's RMD results. ComposeIndexReport folds the selected rows into distinct points and
 * lists runs of non-gated observations per receiver, reading observations through the supplied
 * reader.
 */
#include "output/Outputreport.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <utility>

#include "compute/Computeengine.h"
#include "model/Testlevels.h"
#include "framework/app/Messageservice.h"
#include "framework/utils/Datetimeutils.h"
#include "framework/utils/Mathutils.h"
#include "framework/utils/Pathutils.h"
#include "framework/utils/Stringutils.h"
#include "framework/utils/Versioninfo.h"
#include "model/Recordsearch.h"
#include "model/Recordtexts.h"

using Utils::FormatText;

namespace {

constexpr double Pi = 3.14159265358979323846;
// A neighbour closer than this beyond the interval is left where it is.
constexpr double SeparationTolerance = 0.05;

const char* OnOff(bool flag) { return flag ? "On" : "Off"; }

// A computed real in its column; a value that is not a number leaves the column blank
// instead of writing "nan" into the report.
std::string Field(double value, int width, int decimals)
{
    return Utils::FormatFixedDotField(value, width, decimals);
}

// A whole number as a "0" number picture writes it: halves away from zero, never "-0".
std::string WholeNumberText(double value)
{
    // std::round takes halves away from zero. Adding 0.0 turns -0.0 into +0.0, so -0.4 prints "0".
    return FormatText("%.0f", std::round(value) + 0.0);
}

// One row of the options and criteria tables: the label, then one value per used set.
template <typename Set, typename ValueOf>
void AppendSetRow(std::string& out, const char* lead, const char* label,
                  const std::vector<Set>& sets, ValueOf valueOf)
{
    // lead is a format with one %s that right-aligns the label. A set that is not used adds no
    // column at all. The index passed on is still the set's position in the full list.
    out += FormatText(lead, label);
    for (std::size_t i = 0; i < sets.size(); ++i)
        if (sets[i].used)
            out += valueOf(sets[i], static_cast<int>(i));
}

// Twelve spaces keep the columns aligned where a value does not apply to a set.
std::string Blank12() { return FormatText("%12s", " "); }

void AppendComputeOptions(std::string& out, const std::vector<comparmset_struct>& sets)
{
    using S = comparmset_struct;
    const char* row = "\n%35s";
    out += "\nCompute Options:";
    AppendSetRow(out, row, "Parameter Set:", sets,
                 [](const S&, int i) { return FormatText("%12d", i + 1); });
    AppendSetRow(out, row, "Polynomial Order:", sets,
                 [](const S& s, int) { return FormatText("%12d", s.Poly_Order); });
    AppendSetRow(out, row, "Min Pick Time (ms):", sets,
                 [](const S& s, int) { return FormatText("%12.1f", s.Min_Pick_Time); });
    AppendSetRow(out, row, "Max Pick Time (ms):", sets,
                 [](const S& s, int) { return FormatText("%12.1f", s.Max_Pick_Time); });
    // Each depth is computed or fixed at the value beneath it: the fixed value is what the
    // adjustment and the SPS records use, so it is shown.
    AppendSetRow(out, row, "Cable depth:", sets, [](const S& s, int) {
        return FormatText("%12s", s.Compute_Depth ? "computed" : "fixed");
    });
    AppendSetRow(out, row, "Fixed cable depth (m):", sets, [](const S& s, int) {
        return s.Compute_Depth ? Blank12() : FormatText("%12.1f", s.Cable_Depth);
    });
    AppendSetRow(out, row, "Pinger depth:", sets, [](const S& s, int) {
        return FormatText("%12s", s.Use_Pinger_Depth ? "fixed" : "from sources");
    });
    AppendSetRow(out, row, "Fixed pinger depth (m):", sets, [](const S& s, int) {
        return s.Use_Pinger_Depth ? FormatText("%12.1f", s.Pinger_Depth) : Blank12();
    });
    AppendSetRow(out, row, "Acoustic scale:", sets,
                 [](const S& s, int) { return FormatText("%12.3f", s.Scale); });
    AppendSetRow(out, row, "FB Observation SD:", sets,
                 [](const S& s, int) { return FormatText("%12.1f", s.Default_Fb_Sd); });
    AppendSetRow(out, row, "Acoustic Observation SD:", sets,
                 [](const S& s, int) { return FormatText("%12.1f", s.Default_Acoustic_Sd); });
    AppendSetRow(out, row, "Bearing Observation SD:", sets,
                 [](const S& s, int) { return FormatText("%12.1f", s.Default_Bearing_Sd); });
    AppendSetRow(out, row, "Turnaround Time:", sets,
                 [](const S& s, int) { return FormatText("%12.1f", s.Tat); });
    AppendSetRow(out, row, "Solve Scale:", sets,
                 [](const S& s, int) { return FormatText("%12s", OnOff(s.Solve_Scale)); });
    AppendSetRow(out, row, "Solve C-O:", sets,
                 [](const S& s, int) { return FormatText("%12s", OnOff(s.Solve_CO)); });
    AppendSetRow(out, row, "Constrained Observation SD:", sets,
                 [](const S& s, int) { return FormatText("%12.1f", s.Constrained_Sd); });
    AppendSetRow(out, row, "Max. Iterations:", sets,
                 [](const S& s, int) { return FormatText("%12d", s.Max_Iterations); });
    AppendSetRow(out, row, "Convergence:", sets,
                 [](const S& s, int) { return FormatText("%12.3f", s.Convergence); });
    AppendSetRow(out, row, "Force UV unity:", sets,
                 [](const S& s, int) { return FormatText("%12s", OnOff(s.Force_Uv)); });
    // The extra newline in this lead leaves a blank line before the separation and testing group.
    AppendSetRow(out, "\n\n%35s", "Max Rcvr Separation:", sets,
                 [](const S& s, int) { return FormatText("%12.1f", s.Rx_Int); });
    AppendSetRow(out, row, "Statistical Testing:", sets, [](const S& s, int) {
        return FormatText("%12s", StatisticalTestTypeText(s.Test_Type).c_str());
    });
    AppendSetRow(out, row, "Confidence:", sets, [](const S& s, int) {
        // Test type 0 means no testing, so confidence, power and critical value stay blank for
        // that set.
        return s.Test_Type == 0 ? Blank12() : FormatText("%12.1f", ConfidenceLevelOf(s.Confidence));
    });
    AppendSetRow(out, row, "Power:", sets, [](const S& s, int) {
        return s.Test_Type == 0 ? Blank12() : FormatText("%12.0f", PowerLevelOf(s.Power));
    });
    AppendSetRow(out, row, "Critical Value:", sets, [](const S& s, int) {
        return s.Test_Type == 0 ? Blank12() : FormatText("%12.3f", s.Critical_Value);
    });
}

void AppendRejectionCriteria(std::string& out, const std::vector<rejparmset_struct>& sets)
{
    using S = rejparmset_struct;
    const char* row = "\n%35s";
    out += "\n\nPosition Rejection Criteria:";
    AppendSetRow(out, row, "Parameter Set:", sets,
                 [](const S&, int i) { return FormatText("%12d", i + 1); });
    AppendSetRow(out, row, "Max Delta:", sets,
                 [](const S& s, int) { return FormatText("%12.1f", s.Max_Delta_Pos); });
    AppendSetRow(out, row, "Max SMA:", sets,
                 [](const S& s, int) { return FormatText("%12.1f", s.Max_Sma); });
    AppendSetRow(out, row, "Max Ext Reliability:", sets,
                 [](const S& s, int) { return FormatText("%12.1f", s.Max_Extrel); });
    AppendSetRow(out, row, "Max Unit Variance:", sets,
                 [](const S& s, int) { return FormatText("%12.1f", s.Max_Uv); });
    AppendSetRow(out, row, "Max Ellipse Flattening:", sets,
                 [](const S& s, int) { return FormatText("%12.1f", s.Max_Ellipse_Flat); });
    // The last criterion is the fewest degrees of freedom; it is labelled and aligned as such.
    AppendSetRow(out, row, "Min DoF:", sets,
                 [](const S& s, int) { return FormatText("%12d", s.Min_DoF); });
}

void AppendReceiverTable(std::string& out, const std::vector<receiver_struct>& receivers)
{
    // The heading widths match the field widths of each row below, so the columns line up.
    out += FormatText(
        "\n\n%10s %10s %4s %-12s %4s %4s %10s %10s %10s %5s %8s %8s %9s %9s %9s %9s %9s %9s "
        "%-16s\n",
        "Line", "Rcvr", "Ndx", "Status", "Comp", "Rej", "dE", "dN", "Unit Var.", "DoF",
        "Obs Init", "% Rej", "SMA (95%)", "Ellip_f", "SDZ (95%)", "Ext. Rel.", "Scale", "C-O",
        "Failure Reasons");
    for (const receiver_struct& r : receivers) {
        const receiver_compute_struct& c = r.compute;
        // dE and dN are the shift from E0/N0. Parameter set numbers print from 1, like the tables
        // above.
        std::string row = Field(r.linenum, 10, 2) + " " + Field(r.num, 10, 2) +
                          FormatText(" %4c %-12s %4d %4d ", ReceiverIndexChar(r.sps_index),
                                     ReceiverStatusText(r.status).c_str(), r.comp_parm_set + 1,
                                     r.rej_parm_set + 1) +
                          Field(c.E - c.E0, 10, 1) + " " + Field(c.N - c.N0, 10, 1) + " " +
                          Field(c.unit_variance, 10, 1) +
                          FormatText(" %5d %8d ", c.deg_freedom, r.obs_input) +
                          Field(ReceiverRejectionPercent(r), 8, 1) + " " + Field(c.sma, 9, 1) + " " +
                          Field(c.ellipse_f, 9, 1) + " " + Field(c.sd_depth, 9, 1) + " " +
                          Field(c.extrel, 9, 1) + " " + Field(c.scale, 9, 3) + " " +
                          Field(c.co_sc, 9, 3);
        // Only failed receivers get the trailing failure reasons.
        if (r.status == ReceiverStatus::Failed)
            row += " " + FailReasonsText(r, false);
        out += row + "\n";
    }
}

std::string PointNoticeText(const receiver_struct& r)
{
    // Line and point with two decimals, then the index character, joined by "-".
    return Utils::FormatFixedDot(r.linenum, 2) + "-" + Utils::FormatFixedDot(r.num, 2) + "-" +
           ReceiverIndexChar(r.sps_index);
}

bool IsSolved(const receiver_struct& r) { return r.status == ReceiverStatus::Solved; }

double HorizontalDistance(const receiver_struct& a, const receiver_struct& b)
{
    return std::hypot(a.compute.E - b.compute.E, a.compute.N - b.compute.N);
}

// Moves `from` by `distance` towards `to`; answers the azimuth in radians, 0 to 2 pi.
double MoveTowards(receiver_struct& from, const receiver_struct& to, double distance)
{
    // East difference first, north second, giving an azimuth measured from north towards east. The
    // sine for E and cosine for N below use it that way. Due west comes back as -pi/2 and is
    // folded to 3pi/2.
    double azimuth = Utils::SafeAtan2(to.compute.E - from.compute.E,
                                      to.compute.N - from.compute.N);
    if (azimuth < 0.0)
        azimuth += 2.0 * Pi;
    from.compute.E += distance * Utils::CheckedSin(azimuth);
    from.compute.N += distance * Utils::CheckedCos(azimuth);
    return azimuth;
}

// Writes the text with CR LF line ends; false when any write or the close fails.
bool WriteTextFile(std::FILE* file, const std::string& text)
{
    bool ok = true;
    std::size_t start = 0;
    // The text is split at each '\n': each piece is written, then CR LF. A final piece with no
    // newline gets no line end.
    while (ok && start < text.size()) {
        const std::size_t end = text.find('\n', start);
        const std::size_t stop = end == std::string::npos ? text.size() : end;
        // Empty pieces, such as blank lines, skip the data write and get only CR LF.
        if (stop > start)
            ok = std::fwrite(text.data() + start, 1, stop - start, file) == stop - start;
        if (ok && end != std::string::npos)
            ok = std::fwrite("\r\n", 1, 2, file) == 2;
        start = stop + 1;
    }
    if (ok)
        ok = std::fflush(file) == 0;
    // The file is closed even after a failed write. The result is false if either the writes or
    // the close failed.
    const bool closed = std::fclose(file) == 0;
    return ok && closed;
}

std::string IndexReportLine(const receiver_struct& receiver, const FB_struct& fb)
{
    // Index left-aligned in 5 columns, observation name right-aligned in 25, then the day and the
    // time of day.
    return FormatText("%-5d %25s %3d %s", receiver.sps_index, ObservationName(fb).c_str(), fb.day,
                      Utils::FormatTimeOfDay(fb.time).c_str());
}

}  // namespace

// --- Compute report --------------------------------------------------------------------

std::filesystem::path ComputeReportPath(const std::string& outputFolder,
                                        const std::string& projectPath)
{
    // A new project has no output folder yet: its report stays with the project rather
    // than land in whatever folder the relative empty path resolves to.
    const std::string folder =
        Utils::TrimText(outputFolder).empty() ? Utils::GetFolderOf(projectPath) : outputFolder;
    // The file name is the project's name without its extension, plus ".txt".
    return std::filesystem::path(Utils::JoinPath(folder, Utils::GetFileNameWithoutExtension(projectPath) + ".txt"));
}

void MarkUsedParmSets(const std::vector<receiver_struct>& receivers,
                      std::vector<comparmset_struct>& compSets,
                      std::vector<rejparmset_struct>& rejSets)
{
    // Flags are cleared first, so a set no longer used by any solved receiver drops out of the
    // tables.
    for (comparmset_struct& s : compSets)
        s.used = false;
    for (rejparmset_struct& s : rejSets)
        s.used = false;
    for (const receiver_struct& r : receivers) {
        // The receiver's solved flag decides here, not its status.
        if (!r.solved)
            continue;
        if (r.comp_parm_set >= 0 && r.comp_parm_set < static_cast<std::int32_t>(compSets.size()))
            compSets[static_cast<std::size_t>(r.comp_parm_set)].used = true;
        if (r.rej_parm_set >= 0 && r.rej_parm_set < static_cast<std::int32_t>(rejSets.size()))
            rejSets[static_cast<std::size_t>(r.rej_parm_set)].used = true;
    }
}

std::string StatisticalTestTypeText(std::int32_t testType)
{
    switch (testType) {
    case 0: return "None";
    case 1: return "Auto Rej";
    case 2: return "Auto Wt";
    default: return "";
    }
}

std::vector<std::string> ApplyReceiverSeparationConstraint(std::vector<receiver_struct>& receivers,
                                                           double maxInterval)
{
    std::vector<std::string> notices;
    const int n = static_cast<int>(receivers.size());
    // Only interior receivers are checked, so the first and last receivers are never moved.
    for (int i = 1; i <= n - 2; ++i) {
        receiver_struct& ri = receivers[static_cast<std::size_t>(i)];
        // Walks back over receivers at the same point number or with a higher index. It stops at
        // the nearest earlier candidate or at position 0.
        int j = i - 1;
        while (j > 0 && (receivers[static_cast<std::size_t>(j)].num == ri.num ||
                         receivers[static_cast<std::size_t>(j)].sps_index > ri.sps_index))
            --j;
        // Mirror of the backward walk: skips the same point or lower indices, stopping at the last
        // position at most.
        int k = i + 1;
        while (k < n - 1 && (receivers[static_cast<std::size_t>(k)].num == ri.num ||
                             receivers[static_cast<std::size_t>(k)].sps_index < ri.sps_index))
            ++k;
        const receiver_struct& rj = receivers[static_cast<std::size_t>(j)];
        const receiver_struct& rk = receivers[static_cast<std::size_t>(k)];
        // The receiver and both neighbours must be solved, and both neighbours must be on the
        // receiver's line.
        const bool prevCounts = rj.linenum == ri.linenum && IsSolved(ri) && IsSolved(rj);
        const bool nextCounts = rk.linenum == ri.linenum && IsSolved(ri) && IsSolved(rk);
        if (!prevCounts || !nextCounts)
            continue;
        const double dPrev = HorizontalDistance(ri, rj);
        const double dNext = HorizontalDistance(ri, rk);
        // If the two gaps together exceed twice the interval, moving the receiver cannot bring
        // both within it, so only a notice is made. For example, with interval 25, gaps 30 + 22 =
        // 52 > 50.
        if (dPrev + dNext > 2.0 * maxInterval) {
            notices.push_back(PointNoticeText(rj) + " to " + PointNoticeText(rk) + " range " +
                              Field(dPrev + dNext, 0, 1) + " EXCEEDS TWICE RX INTERVAL");
        } else if (dPrev - maxInterval > SeparationTolerance ||
                   dNext - maxInterval > SeparationTolerance) {
            // Here at most one gap can be over. Both over by more than the tolerance would already
            // push the sum past twice the interval. For example, gaps 27 and 20 give a move of 2
            // towards the earlier neighbour, ending 25 from it.
            const bool towardsPrev = dPrev - maxInterval > SeparationTolerance;
            const double distance = (towardsPrev ? dPrev : dNext) - maxInterval;
            // The move changes this receiver in place, so later receivers measure their gaps
            // against its new position.
            const double azimuth = MoveTowards(ri, towardsPrev ? rj : rk, distance);
            notices.push_back(PointNoticeText(ri) + " moved dist: " + Field(distance, 0, 1) +
                              " azimuth: " + Field(azimuth * 180.0 / Pi, 0, 1));
        }
    }
    return notices;
}

std::string LineFailuresText(const std::vector<receiver_struct>& receivers, double line)
{
    std::string text;
    for (const receiver_struct& r : receivers) {
        // Lines are matched by exact comparison of the stored line numbers.
        if (r.linenum != line)
            continue;
        // Delta-position failures are left out here, because the report lists them in a section of
        // their own.
        const std::string reasons = FailReasonsTextExcept(r, true, {FailDeltaPos});
        if (reasons.empty())
            continue;
        if (!text.empty())
            text += "; ";
        // The point is printed as a whole number with the index. For example, point 2002.0 with
        // index 1 gives "2002-1".
        text += WholeNumberText(r.num) + "-" + std::to_string(r.sps_index) + " " + reasons;
        if (r.pass)
            text += " (pass)";
    }
    return text;
}

std::string LineDeltaPositionFailuresText(const std::vector<receiver_struct>& receivers,
                                          double line)
{
    std::string text;
    for (const receiver_struct& r : receivers) {
        if (r.linenum != line || !r.failflags.Contains(FailDeltaPos))
            continue;
        if (!text.empty())
            text += "; ";
        // Line, point and index, for example "1001-2002-1".
        text += WholeNumberText(r.linenum) + "-" + WholeNumberText(r.num) + "-" +
                std::to_string(r.sps_index);
    }
    return text;
}

std::string ComposeComputeReport(const tessor_parms_struct& mainParms,
                                 std::vector<comparmset_struct>& compSets,
                                 std::vector<rejparmset_struct>& rejSets,
                                 std::vector<receiver_struct>& receivers, double reportTime)
{
    // Marking must come first, because the option and criteria tables print columns only for used
    // sets.
    MarkUsedParmSets(receivers, compSets, rejSets);

    std::string out;
    out += FormatText("Tessor version: %.2f\n", Utils::GetVersionNumber());
    out += Utils::FormatReportDateTime(reportTime) + "\n";
    AppendComputeOptions(out, compSets);
    AppendRejectionCriteria(out, rejSets);
    AppendReceiverTable(out, receivers);

    // The constraint runs after the receiver table, so the table shows positions before the moves,
    // and the notices record the moves.
    out += FormatText("\n%s\n", SeparationConstraintHeading);
    const std::vector<std::string> notices =
        ApplyReceiverSeparationConstraint(receivers, mainParms.Rx_Int);
    for (const std::string& notice : notices)
        out += notice + "\n";
    if (notices.empty())
        out += "None\n";

    // Each failure section lists only the lines that have entries.
    const std::vector<double> lines = ListReceiverLines(receivers);
    out += "\nFailures:\n";
    for (double line : lines) {
        const std::string text = LineFailuresText(receivers, line);
        if (!text.empty())
            out += "Line " + Field(line, 0, 2) + "\n" + text + "\n\n";
    }
    out += "\nDelta Position Failure:\n";
    for (double line : lines) {
        const std::string text = LineDeltaPositionFailuresText(receivers, line);
        if (!text.empty())
            out += "Line " + Field(line, 0, 2) + "\n" + text + "\n\n";
    }
    return out;
}

bool WriteComputeReport(const std::filesystem::path& path, const tessor_parms_struct& mainParms,
                        std::vector<comparmset_struct>& compSets,
                        std::vector<rejparmset_struct>& rejSets,
                        std::vector<receiver_struct>& receivers, const ReportClock& clock)
{
    // errno is cleared before the open and before the write. The write's errno is then saved and
    // put back after the positions are restored, so it is still set when the error is shown.
    errno = 0;
    // The open comes before composing. A file that cannot be opened leaves the receivers and the
    // used flags untouched.
    std::FILE* file = Utils::OpenPlainFileToWrite(path.string());
    if (file == nullptr) {
        App::ShowFileAccessError(path.string());
        return false;
    }

    // The constraint moves receivers only when the report that records the moves is written.
    std::vector<std::pair<double, double>> positions;
    positions.reserve(receivers.size());
    // Positions are saved in receiver order so a failed write can undo the constraint's moves.
    for (const receiver_struct& r : receivers)
        positions.emplace_back(r.compute.E, r.compute.N);

    // An empty clock falls back to the current local date-time.
    const double now = clock ? clock() : Utils::NowDateTime();
    const std::string text = ComposeComputeReport(mainParms, compSets, rejSets, receivers, now);
    errno = 0;
    if (!WriteTextFile(file, text)) {
        const int error = errno;
        // Only E and N are restored. The used flags stay as composing set them.
        for (std::size_t i = 0; i < receivers.size(); ++i) {
            receivers[i].compute.E = positions[i].first;
            receivers[i].compute.N = positions[i].second;
        }
        errno = error;
        App::ShowFileAccessError(path.string());
        return false;
    }
    return true;
}

// --- RMD report ------------------------------------------------------------------------

std::filesystem::path RmdReportPath(const std::string& fbFolder, receiver_struct& receiver)
{
    const std::string folder = Utils::JoinPath(fbFolder, "Report");
    // The Report folder is made before the path is returned.
    Utils::EnsureFolderExists(folder);
    return std::filesystem::path(Utils::JoinPath(folder, StandardReceiverLabel(receiver) + "_RMD.txt"));
}

std::vector<std::string> ComposeRmdReport(receiver_struct& receiver, const RMD_results_struct& rmd)
{
    std::vector<std::string> lines;
    lines.push_back("RMD - " + StandardReceiverLabel(receiver));
    lines.push_back(FormatText("Window length used (obs): %d", rmd.win_len));
    lines.push_back(FormatText("Window increment: %d", rmd.win_inc));
    // The threshold is rounded to one decimal before it is formatted.
    lines.push_back(
        FormatText("Radial difference between adjacent windows - threshold: %.1f",
                   Utils::RoundToDecimals(rmd.threshold, 1)));
    lines.push_back(FormatText("Threshold length: %d", rmd.threshold_len));
    lines.push_back(FormatText("Max percent consecutive failures allowed: %d",
                               rmd.max_consecutive_failures_allowed));
    lines.push_back(FormatText("Max percent consecutive failures: %d", rmd.max_consecutive_failures));
    lines.emplace_back();
    // The count of successful solutions is the number of entries in rmd.data.
    lines.push_back(FormatText("Number of successful solutions: %d", static_cast<int>(rmd.data.size())));
    lines.push_back("Status: " + RmdStatusText(rmd.status));
    lines.emplace_back();
    lines.push_back(FormatText("Delta radial above threshold for %d consecutive samples: ",
                               rmd.threshold_len));
    lines.emplace_back();
    lines.push_back(RmdReportRangeHeading);

    // An index outside the receiver's observations gives day 0 instead of reading past the list.
    const auto dayOf = [&](std::int32_t idx) {
        return idx >= 0 && idx < static_cast<std::int32_t>(receiver.fbs.size())
                   ? receiver.fbs[static_cast<std::size_t>(idx)].day
                   : 0;
    };
    const auto timeOf = [&](std::int32_t idx) {
        return idx >= 0 && idx < static_cast<std::int32_t>(receiver.fbs.size())
                   ? Utils::FormatTimeOfDay(receiver.fbs[static_cast<std::size_t>(idx)].time)
                   : std::string("--:--:--");
    };
    for (const RMD_fb_idx_struct& range : rmd.fb_idx) {
        // One row per range: start, end and middle observation, each as index, day and time.
        lines.push_back(FormatText("     %7d %3d %8s       %7d %3d %8s       %7d %3d %8s",
                                   range.idx_1, dayOf(range.idx_1), timeOf(range.idx_1).c_str(),
                                   range.idx_2, dayOf(range.idx_2), timeOf(range.idx_2).c_str(),
                                   range.idx_mid, dayOf(range.idx_mid),
                                   timeOf(range.idx_mid).c_str()));
    }
    return lines;
}

// --- Index report ----------------------------------------------------------------------

bool AddUniqueIndex(std::vector<std::int32_t>& list, std::int32_t value)
{
    // A non-negative result from IndexOfValue means the value is already listed, so nothing is
    // appended.
    if (IndexOfValue(list, value) >= 0)
        return false;
    list.push_back(value);
    return true;
}

bool AppendIndexReportSection(std::int32_t position, std::vector<receiver_struct>& receivers,
                              const ObservationReader& readObservations,
                              std::vector<std::string>& lines)
{
    // A position outside the vector adds nothing and counts as success, not as a failed read.
    if (position < 0 || position >= static_cast<std::int32_t>(receivers.size()))
        return true;
    for (std::int32_t p : ReceiversAtSamePoint(position, receivers)) {
        receiver_struct& receiver = receivers[static_cast<std::size_t>(p)];
        // Without a reader, the observations already held by the receiver are used.
        if (readObservations && !readObservations(receiver))
            return false;
        std::vector<FB_struct> work;
        // Non-position observations are copied before the release below, which may empty
        // receiver.fbs.
        for (const FB_struct& fb : receiver.fbs)
            if (!IsPositionObservation(fb))
                work.push_back(fb);
        // Swapping with an empty vector frees the storage as well as the elements.
        if (!receiver.selected)
            std::vector<FB_struct>().swap(receiver.fbs);

        // last is the latest non-gated observation of the current run. It is null between runs.
        const FB_struct* last = nullptr;
        for (const FB_struct& fb : work) {
            if (fb.status != ObservationStatus::IndexGated) {
                // The first observation of a run prints its line. The run's last observation
                // prints again when the run ends. For example, statuses U G give the U line twice,
                // then a blank line.
                if (last == nullptr)
                    lines.push_back(IndexReportLine(receiver, fb));
                last = &fb;
            } else if (last != nullptr) {
                lines.push_back(IndexReportLine(receiver, *last));
                lines.emplace_back();
                last = nullptr;
            }
        }
        // A run that reaches the end of the list is closed here.
        if (last != nullptr) {
            lines.push_back(IndexReportLine(receiver, *last));
            lines.emplace_back();
        }
    }
    // A rule of 65 underscores, then a blank line, ends each section.
    lines.emplace_back(65, '_');
    lines.emplace_back();
    return true;
}

std::vector<std::string> ComposeIndexReport(const std::vector<std::int32_t>& selectedRows,
                                            std::vector<receiver_struct>& receivers,
                                            const ObservationReader& readObservations, bool* complete)
{
    std::vector<std::string> lines{IndexReportHeading};
    std::vector<std::int32_t> positions;
    for (std::int32_t row : selectedRows) {
        if (row < 0 || row >= static_cast<std::int32_t>(receivers.size()))
            continue;
        // The first receiver at the row's point stands for the point, so several selected rows at
        // one point give one section.
        AddUniqueIndex(positions, ReceiversAtSamePoint(row, receivers).front());
    }
    bool read = true;
    // Stops at the first failed read, leaving that section unfinished as the last one.
    for (std::size_t k = 0; k < positions.size() && read; ++k)
        read = AppendIndexReportSection(positions[k], receivers, readObservations, lines);
    if (complete)
        *complete = read;
    return lines;
}
