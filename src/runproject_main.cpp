// Runs a project without windows and prints the time and peak memory of each stage;
// --help lists the options.
// The project's own database and output folder are left alone: the run works in FOLDER
// (default: "Run/<project name>" beside the project file). With --resume the run keeps FOLDER's database
// and opens it as the main window opens a project, so a run that was killed goes on.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "runner/Runproject.h"
// The command line, the truth file and the baseline are the benchmarks' own.
#include "Benchargs.h"
#include "Runbaseline.h"
#include "Surveygen.h"

using namespace SurveyGen;

namespace {

// What the command does and every option it takes; the parser knows no other.
const bench_command_struct Command{
    "tessor_runproject",
    "Runs a project without windows - import, adjustment and SPS output, as Start does with a fresh\n"
    "database - and prints the time, peak memory and processor time of each stage, the receivers\n"
    "solved and failed, the observations and the SPS files written. The project's own database and\n"
    "output folder are left alone. Exits with 0 only when everything was read, adjusted, stored and\n"
    "written; else with 1 (2 for a command line it cannot use). Exit 0 says every step worked, not\n"
    "that every receiver solved: receivers that failed the adjustment's tests are a result, not an\n"
    "error of the run, and the last line counts them (\"exit 0: every step worked; 200 receivers of\n"
    "200 failed the adjustment's tests\").",
    {{"PROJECT.fbp", "the project file to run"}},
    {
        {"work", "FOLDER", "the run's folder, with its Database and Output (default: Run/<project name> beside the project file); one run at a time uses it"},
        {"rmd", "", "run movement detection before each adjustment, without stopping (as Batch)"},
        {"cm", "", "write the SPS files in centimetres, whatever the project says"},
        {"resume", "", "keep the run's database and open it as the window opens a project: a stopped or "
                       "killed run goes on from the last receiver it stored"},
        {"truth", "FILE", "compare the solved positions with a truth file of tessor_surveygen (RMS and worst error)"},
        {"baseline", "", "also time a plain SQLite program doing the same database work, and print the ratio"},
        {"pairs", "N", "with --baseline: run and baseline N times in turn and print the median ratios, so that a "
                       "change of the machine's load falls on both alike (default 3; 1 with --resume)"},
    },
};

// The middle value; the mean of the two middle ones for an even count.
double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

std::string RatioList(const std::vector<double>& values)
{
    std::string list;
    for (double v : values) {
        char text[32];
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
        parsed.emplace(argc, argv, Command);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tessor_runproject: %s\n--help lists the options\n", e.what());
        return 2;
    }
    try {
        const BenchArgs& args = *parsed;
        if (args.Positional().size() != 1) {
            std::fprintf(stderr, "%s\n--help lists the options\n", Command.Usage().c_str());
            return 2;
        }
        run_options_struct options;
        options.workFolder = args.Text("work", "");
        options.rmd = args.Has("rmd");
        options.centimetres = args.Has("cm");
        const bool measured = args.Has("baseline");
        options.resume = args.Has("resume");
        // Each pair is a fresh run followed by its baseline: the two alternate, and the
        // median of the pairs' ratios stands for the machine at its usual load.
        const int pairs = measured && !options.resume
                              ? std::clamp(static_cast<int>(args.Real("pairs", 3)), 1, 99)
                              : 1;
        std::vector<double> stageRatios, endRatios;
        run_report_struct report;
        baseline_report_struct baseline;
        for (int pair = 0; pair < pairs; ++pair) {
            baseline = baseline_report_struct();
            RunBaseline measure(baseline);
            options.measure = measured ? &measure : nullptr;
            report = RunProject(args.Positional()[0], options);
            options.measure = nullptr;
            if (!report.ok || !baseline.baselineError.empty())
                break;
            if (const std::optional<baseline_ratios_struct> r = BaselineRatios(report, baseline)) {
                stageRatios.push_back(r->adjustment);
                endRatios.push_back(r->endToEnd);
            }
        }
        for (const run_stage_struct& s : report.stages)
            std::printf("%-12s %10.3f s   peak %8.1f MB   cpu %8.3f s\n", s.name.c_str(), s.seconds, s.peakKb / 1024.0,
                        s.cpuSeconds);
        if (const run_stage_struct* a = report.Stage("adjustment"))
            std::printf("adjustment   of which reading observations %.3f s, writing results %.3f s, the rest %.3f s\n",
                        report.runReadSeconds, report.runWriteSeconds,
                        a->seconds - report.runReadSeconds - report.runWriteSeconds);
        // As stored: a refused run or a failed write shows in these.
        if (report.notComputed > 0)
            std::printf("receivers    %d (solved %d, failed %d, no result stored %d)\n", report.receivers,
                        report.solved, report.failed, report.notComputed);
        else
            std::printf("receivers    %d (solved %d, failed %d)\n", report.receivers, report.solved, report.failed);
        std::printf("observations %lld\n", static_cast<long long>(report.observations));
        if (report.observations > 0) {
            double total = 0.0;
            for (const run_stage_struct& s : report.stages)
                total += s.seconds;
            std::printf("per obs      %.2f us end to end\n", total * 1e6 / static_cast<double>(report.observations));
        }
        std::printf("sps files    %zu\n", report.spsFiles.size());
        if (measured)
            for (const std::string& line : BaselineLines(report, baseline, options.rmd))
                std::printf("%s\n", line.c_str());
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
                            const double e = std::hypot(r.compute.E - (t.moved ? t.movedE : t.E),
                                                        r.compute.N - (t.moved ? t.movedN : t.N));
                            sum += e * e;
                            worst = std::max(worst, e);
                            ++n;
                        }
                std::printf("position     %d solved receivers against the truth: rms %.4f m, worst %.4f m\n", n,
                            n ? std::sqrt(sum / n) : 0.0, worst);
            } else {
                std::fprintf(stderr, "truth: %s\n", error.c_str());
            }
        }
        std::size_t shown = 0;
        for (const std::string& m : report.messages)
            if (shown++ < 10)
                std::printf("message      %s\n", m.c_str());
        if (report.messages.size() > 10)
            std::printf("message      ... %zu more\n", report.messages.size() - 10);
        // Last, what the exit status says of the run.
        std::printf("%s\n", RunEndLine(report).c_str());
        if (!report.ok) {
            std::fprintf(stderr, "tessor_runproject: %s\n", report.error.c_str());
            return 1;
        }
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tessor_runproject: %s\n", e.what());
        return 1;
    }
}
