/*
 * Turns receiver records and movement-detection results into multiplot parameter records, and
 * builds the titles and save folder for the plots. Both builders size their arrays through
 * SizeArrays, fill in the plot and series names, then write one Y value per plot, series and
 * point. Each point also gets a shot summary that supplies its read-out. The X value of each point
 * is its position in the list. A title gets the project name appended whenever ProjectNameOf
 * returns one.
 */
#include "shell/Plotbuilders.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <filesystem>
#include <system_error>

#include "framework/utils/Stringutils.h"
#include "model/Recordtexts.h"
#include "shell/Projectrules.h"

namespace PlotBuilders {

namespace {

// Sizes the arrays of a record of `plots` plots, `series` series and `count` points, every
// point at X = its position with the given status.
void SizeArrays(multiplot_parms_struct& p, int plots, int series, int count)
{
    // Each X is the point's position: count 3 gives X values 0, 1, 2 and XEnd 2. A count of 0
    // gives empty arrays and an XEnd of -1.
    const auto n = static_cast<std::size_t>(count);
    p.PlotCount = plots;
    p.SeriesCount = series;
    p.MaxPointCount = count;
    MultiplotArrays& a = *p.Arrays;
    a.PointCounts.assign(static_cast<std::size_t>(plots), count);
    a.XValues.assign(static_cast<std::size_t>(plots), std::vector<double>(n));
    for (auto& x : a.XValues)
        for (std::size_t j = 0; j < n; ++j)
            x[j] = static_cast<double>(j);
    a.YValues.assign(static_cast<std::size_t>(plots),
                     std::vector<std::vector<double>>(static_cast<std::size_t>(series), std::vector<double>(n)));
    a.Statuses.assign(static_cast<std::size_t>(plots), std::vector<ObservationStatus>(n, ObservationStatus::Good));
    a.XStarts.assign(static_cast<std::size_t>(plots), 0.0);
    p.XEnd = static_cast<double>(count - 1);
    p.OwnsData = true;
    p.CommonX = true;
    p.RangeMode = false;
}

}  // namespace

std::vector<std::string> ReceiverLineTexts(const std::vector<receiver_struct>& receivers)
{
    std::vector<std::string> texts;
    for (std::size_t i = 0; i < receivers.size(); ++i) {
        if (i > 0 && receivers[i].linenum == receivers[i - 1].linenum)
            continue;
        std::string text = Utils::FormatDoubleDot(receivers[i].linenum);
        if (std::find(texts.begin(), texts.end(), text) == texts.end())
            texts.push_back(std::move(text));
    }
    return texts;
}

double LineTextValue(const std::string& text)
{
    // 0.0 is passed as the fallback value.
    return Utils::StrToFloatDotTrimmed(text, 0.0);
}

// With an error code, a failing directory check counts as not a directory rather than throwing.
// The answer is the output folder, else the project file's folder, else empty.
std::string PlotSaveFolder(const std::string& outputFolder, const std::string& projectPath)
{
    std::error_code ec;
    if (!outputFolder.empty() && std::filesystem::is_directory(outputFolder, ec))
        return outputFolder;
    const std::string projectFolder =
        projectPath.empty() ? std::string() : std::filesystem::path(projectPath).parent_path().string();
    if (!projectFolder.empty() && std::filesystem::is_directory(projectFolder, ec))
        return projectFolder;
    return {};
}

namespace {

std::string WithProject(std::string caption, const std::string& projectPath)
{
    const std::string name = ProjectRules::ProjectNameOf(projectPath);
    return name.empty() ? caption : caption + " - " + name;
}

}  // namespace

std::string TimeSeriesTitle(const std::vector<std::string>& lineTexts, const std::string& projectPath)
{
    // A caption that grows with every line chosen would hide its project name.
    constexpr std::size_t ListedLines = 4;
    std::string caption = "Time Series";
    if (lineTexts.size() == 1) {
        caption += " - Line " + lineTexts.front();
    } else if (lineTexts.size() > 1 && lineTexts.size() <= ListedLines) {
        caption += " - Lines " + lineTexts.front();
        for (std::size_t i = 1; i < lineTexts.size(); ++i)
            caption += ", " + lineTexts[i];
    } else if (lineTexts.size() > ListedLines) {
        caption += " - Lines " + lineTexts.front() + " to " + lineTexts.back() + " (" +
                   std::to_string(lineTexts.size()) + " lines)";
    }
    return WithProject(std::move(caption), projectPath);
}

std::string NetworkMapTitle(const std::string& projectPath)
{
    return WithProject("Network Map", projectPath);
}

multiplot_parms_struct BuildTimeSeriesPlot(const std::vector<receiver_struct>& receivers,
                                           const std::vector<double>& lines, const tessor_parms_struct& parms)
{
    // Receivers are matched to lines by exact double equality, and points follow receiver order,
    // not the order of lines.
    std::vector<const receiver_struct*> chosen;
    for (const receiver_struct& r : receivers)
        if (std::find(lines.begin(), lines.end(), r.linenum) != lines.end())
            chosen.push_back(&r);

    // Coefficient plots appear only when picks exist. A negative Poly_Order gives none.
    const int coefficients = parms.Has_Picks ? std::max(parms.Poly_Order, 0) : 0;
    const int plots = TimeSeriesBasePlots + coefficients;
    multiplot_parms_struct p;
    p.Title = "Tessor";
    SizeArrays(p, plots, 1, static_cast<int>(chosen.size()));
    // The names must stay in the same order as the values array below, which fills the base plots
    // by index.
    p.PlotNames = {"Easting",     "Northing",          "Depth",
                   "Scale",       "C-O",               "dR",
                   "dE",          "dN",                "Unit Variance",
                   "Deg. Freedom", "No. Iterations",   "Obs Input",
                   "Percent Rejections", "Error Ellipse SMA", "Error Ellipse Flattening",
                   "External Reliability"};
    for (int k = 1; k <= coefficients; ++k)
        p.PlotNames.push_back("Coefficient " + std::to_string(k));
    p.SeriesNames = {"Data"};
    p.ShotLabels = true;

    MultiplotArrays& a = *p.Arrays;
    std::vector<shot_summary_struct> points(chosen.size());
    for (std::size_t j = 0; j < chosen.size(); ++j) {
        const receiver_struct& r = *chosen[j];
        const receiver_compute_struct& c = r.compute;
        const double dE = c.E - c.E0;
        const double dN = c.N - c.N0;
        // Depth is Z less the pinger depth. dR is the horizontal distance from the start position:
        // dE 3 and dN 4 give 5.
        const double values[TimeSeriesBasePlots] = {c.E,
                                                    c.N,
                                                    c.Z - static_cast<double>(parms.Pinger_Depth),
                                                    c.scale,
                                                    c.co_sc,
                                                    std::sqrt(dE * dE + dN * dN),
                                                    dE,
                                                    dN,
                                                    c.unit_variance,
                                                    static_cast<double>(c.deg_freedom),
                                                    static_cast<double>(c.num_iterations),
                                                    static_cast<double>(r.obs_input),
                                                    ReceiverRejectionPercent(r),
                                                    c.sma,
                                                    c.ellipse_f,
                                                    c.extrel};
        for (int k = 0; k < plots; ++k) {
            double value = 0.0;
            // Coefficient plot k reads coefficient k minus TimeSeriesBasePlots. A receiver with
            // fewer coefficients plots 0 there.
            if (k < TimeSeriesBasePlots)
                value = values[k];
            else if (static_cast<std::size_t>(k - TimeSeriesBasePlots) < c.coefficients.size())
                value = c.coefficients[static_cast<std::size_t>(k - TimeSeriesBasePlots)];
            a.YValues[static_cast<std::size_t>(k)][0][j] = value;
            // A receiver that was not computed is IndexGated on every one of its plots.
            a.Statuses[static_cast<std::size_t>(k)][j] =
                r.status != ReceiverStatus::NotComputed ? ObservationStatus::Good : ObservationStatus::IndexGated;
        }
        points[j].number = static_cast<std::int32_t>(r.num);
        points[j].key = static_cast<double>(j);
        points[j].index = r.sps_index;
        // Several lines share point numbers: the read-out names the line too.
        points[j].name = "line " + Utils::FormatDoubleDot(r.linenum);
    }
    p.Points.push_back(std::move(points));
    return p;
}

multiplot_parms_struct BuildReceiverMovementPlot(const std::string& label, const std::vector<FB_struct>& observations,
                                                 const RMD_results_struct& rmd,
                                                 const std::vector<PlotMarker>& markers)
{
    // One point per movement-detection row, whatever the number of observations.
    const auto& rows = rmd.data;
    multiplot_parms_struct p;
    p.Title = "Receiver Movement Detection - " + label;
    SizeArrays(p, MovementPlots, 2, static_cast<int>(rows.size()));
    p.PlotNames = {"dR",
                   "dE",
                   "dN",
                   "Unit Variance",
                   "Error Ellipse SMA",
                   "Error Ellipse Flattening",
                   "Percent Rejections",
                   "Deg. Freedom"};
    p.SeriesNames = {"Window 1", "Window 2"};
    // Every plot carries the same markers. The threshold spec goes on the first plot, dR, only.
    p.Markers.assign(MovementPlots, markers);
    p.PlotSpecs.assign(MovementPlots, {});
    p.PlotSpecs[0].push_back(PlotSpec(rmd.threshold, rmd.threshold));
    p.TextLabels = true;
    p.ShowTime = true;
    p.SeriesSelected = {true, true};

    MultiplotArrays& a = *p.Arrays;
    std::vector<shot_summary_struct> points(rows.size());
    for (std::size_t j = 0; j < rows.size(); ++j) {
        const RMD_data_struct& d = rows[j];
        // dR, dE and dN are the same in both windows; the other plots differ by window.
        const double w1[MovementPlots] = {d.dR,    d.dE,    d.dN,    d.uv1,
                                          d.sma1,  d.flat1, d.prej1, static_cast<double>(d.dof1)};
        const double w2[MovementPlots] = {d.dR,    d.dE,    d.dN,    d.uv2,
                                          d.sma2,  d.flat2, d.prej2, static_cast<double>(d.dof2)};
        for (int k = 0; k < MovementPlots; ++k) {
            a.YValues[static_cast<std::size_t>(k)][0][j] = w1[k];
            a.YValues[static_cast<std::size_t>(k)][1][j] = w2[k];
        }
        shot_summary_struct& point = points[j];
        point.number = d.lo_max_fb_idx;
        point.key = static_cast<double>(j);
        point.index = -1;
        point.text1 = std::to_string(d.lo_max_fb_idx);
        // The day and time are shown only when the row's observation index falls inside
        // observations. Otherwise text2 keeps its default.
        if (d.lo_max_fb_idx >= 0 && static_cast<std::size_t>(d.lo_max_fb_idx) < observations.size())
            point.text2 = ObservationDayTimeText(observations[static_cast<std::size_t>(d.lo_max_fb_idx)]);
    }
    p.Points.push_back(std::move(points));
    return p;
}

}  // namespace PlotBuilders
