// Runs a project as tessor_runproject does, with the benchmarks' measures beside it: the
// solved positions against a truth file of tessor_surveygen (--truth), and the run's
// database work against a plain SQLite program doing the same (--baseline). --help lists
// the options.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "runner/Runproject.h"
#include "runner/Runcommand.h"

#include "Benchargs.h"
#include "Runbaseline.h"
#include "Surveygen.h"

using namespace SurveyGen;

namespace {

// The runner's options, then the measures'.
std::vector<bench_option_struct> RunOptionsAnd(const std::vector<bench_option_struct>& measures)
{
    // The measures come after the runner's options, so help lists them last and the parser accepts
    // both.
    std::vector<bench_option_struct> options = RunCommandOptions();
    options.insert(options.end(), measures.begin(), measures.end());
    return options;
}

// What the command does and every option it takes; the parser knows no other.
const bench_command_struct Command{
    "tessor_runbench",
    "Runs a project as tessor_runproject does - import, adjustment and SPS output without windows,\n"
    "with the same options, figures and exit status - and measures it: the solved positions\n"
    "against a truth file of tessor_surveygen (--truth), and the run's database work against a\n"
    "plain SQLite program doing the same (--baseline). Exits with 0 only when everything was read,\n"
    "adjusted, stored and written and the measures were taken whole; else with 1 (2 for a command\n"
    "line it cannot use).",
    {{"PROJECT.fbp", "the project file to run"}},
    RunOptionsAnd({
        {"truth", "FILE", "compare the solved positions with a truth file of tessor_surveygen (RMS and worst error)"},
        {"baseline", "", "also time a plain SQLite program doing the same database work, and print the ratio"},
        {"pairs", "N", "with --baseline: run and baseline N times in turn and print the median ratios, so that a "
                       "change of the machine's load falls on both alike (default 3; 1 with --resume)"},
    }),
};

// The middle value; the mean of the two middle ones for an even count.
double Median(std::vector<double> values)
{
    // Takes its values by copy, so sorting leaves the caller's order alone. Example: {3,1,2} gives
    // 2 and {4,1,3,2} gives 2.5. It needs at least one value; main calls it only when the ratios
    // are not empty.
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

std::string RatioList(const std::vector<double>& values)
{
    std::string list;
    for (double v : values) {
        char text[32];
        // Two decimals, separated by spaces: {1.234, 2} gives "1.23 2.00".
        std::snprintf(text, sizeof text, "%s%.2f", list.empty() ? "" : " ", v);
        list += text;
    }
    return list;
}

}  // namespace

int main(int argc, char** argv)
{
    if (PrintHelpWhenAsked(argc, argv, Command))
        return 0;
    // A command line it cannot use (an unknown option, a value that is no number) exits 2.
    std::optional<BenchArgs> parsed;
    try {
        // Parsed in a try of its own so that a bad command line exits 2, while failures later exit
        // 1. The optional lets the arguments be built inside the try and used after it.
        parsed.emplace(argc, argv, Command);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tessor_runbench: %s\n--help lists the options\n", e.what());
        return 2;
    }
    try {
        const BenchArgs& args = *parsed;
        // Exactly one positional argument, the project file.
        if (args.Positional().size() != 1) {
            std::fprintf(stderr, "%s\n--help lists the options\n", Command.Usage().c_str());
            return 2;
        }
        run_options_struct options = RunOptionsOf(args);
        const bool measured = args.Has("baseline");
        // Each pair is a fresh run followed by its baseline: the two alternate, and the
        // median of the pairs' ratios stands for the machine at its usual load.
        const int pairs = measured && !options.resume
                              ? std::clamp(static_cast<int>(args.Real("pairs", 3)), 1, 99)
                              : 1;
        std::vector<double> stageRatios, endRatios;
        run_report_struct report;
        baseline_report_struct baseline;
        for (int pair = 0; pair < pairs; ++pair) {
            // Each pair starts with an empty baseline report. options.measure points at the local
            // measure only during RunProject and is reset before the measure goes out of scope;
            // without --baseline it stays null.
            baseline = baseline_report_struct();
            RunBaseline measure(baseline);
            options.measure = measured ? &measure : nullptr;
            report = RunProject(args.Positional()[0], options);
            options.measure = nullptr;
            // A failed run or baseline stops the pairs. report and baseline keep that pair's
            // values for the lines printed below.
            if (!report.ok || !baseline.baselineError.empty())
                break;
            // A pair adds ratios only when BaselineRatios gives some, so there may be fewer ratios
            // than pairs.
            if (const std::optional<baseline_ratios_struct> r = BaselineRatios(report, baseline)) {
                stageRatios.push_back(r->adjustment);
                endRatios.push_back(r->endToEnd);
            }
        }
        for (const std::string& line : RunFigureLines(report))
            std::printf("%s\n", line.c_str());
        if (measured)
            for (const std::string& line : BaselineLines(report, baseline, options.rmd))
                std::printf("%s\n", line.c_str());
        // The summary needs more than one pair and at least one ratio.
        if (pairs > 1 && !stageRatios.empty())
            std::printf("pairs        %zu of run and baseline in turn (the figures above are the last pair's; its peaks are "
                        "the process's, earlier baselines included): "
                        "adjustment stage / baseline median %.2f (%s), end to end / limit median %.2f (%s)\n",
                        stageRatios.size(), Median(stageRatios), RatioList(stageRatios).c_str(), Median(endRatios),
                        RatioList(endRatios).c_str());
        if (args.Has("truth")) {
            std::vector<truth_receiver_struct> truth;
            std::vector<receiver_struct> stored;
            std::string error;
            if (ReadTruthFile(args.Text("truth", ""), truth, &error) && ReadRunReceivers(report.parms, stored)) {
                double sum = 0.0, worst = 0.0;
                int n = 0;
                for (const receiver_struct& r : stored)
                    for (const truth_receiver_struct& t : truth)
                        if (t.line == r.linenum && t.point == r.num && r.status == ReceiverStatus::Solved) {
                            // A receiver that moved is compared with its moved position. The error
                            // is the horizontal distance: 0.3 m east and 0.4 m north give 0.5.
                            const double e = std::hypot(r.compute.E - (t.moved ? t.movedE : t.E),
                                                        r.compute.N - (t.moved ? t.movedN : t.N));
                            sum += e * e;
                            worst = std::max(worst, e);
                            ++n;
                        }
                // The RMS is sqrt(sum/n) and the worst is the largest single error; both print 0
                // when no receiver matched.
                std::printf("position     %d solved receivers against the truth: rms %.4f m, worst %.4f m\n", n,
                            n ? std::sqrt(sum / n) : 0.0, worst);
            } else {
                std::fprintf(stderr, "truth: %s\n", error.c_str());
            }
        }
        for (const std::string& line : RunClosingLines(report))
            std::printf("%s\n", line.c_str());
        // A failed run still prints its figures above, then exits 1.
        if (!report.ok) {
            std::fprintf(stderr, "tessor_runbench: %s\n", report.error.c_str());
            return 1;
        }
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tessor_runbench: %s\n", e.what());
        return 1;
    }
}
