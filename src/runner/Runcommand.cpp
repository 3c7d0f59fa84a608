/*
 * Turns the command line into a run's options, and a finished run's report into printed lines. The
 * figure lines come first, stage by stage, then the counts of receivers, observations and SPS
 * files. The closing lines give at most ten messages, the output note, and last the end line.
 * Every formatted line passes through Printed.
 */
#include "runner/Runcommand.h"

#include <cstdio>

namespace {

// Formats into a 512-byte buffer; snprintf cuts longer text at that size, so a line is never
// longer than 511 characters.
std::string Printed(const char* format, auto... values)
{
    char text[512];
    std::snprintf(text, sizeof text, format, values...);
    return text;
}

}  // namespace

std::vector<Utils::command_option_struct> RunCommandOptions()
{
    return {
        {"work", "FOLDER", "the run's folder, with its Database and Output (default: Run/<project name> beside the project file); one run at a time uses it"},
        {"rmd", "", "run movement detection before each adjustment, without stopping (as Batch)"},
        {"cm", "", "write the SPS files in centimetres, whatever the project says"},
        {"resume", "", "keep the run's database and open it as the window opens a project: a stopped or "
                       "killed run goes on from the last receiver it stored"},
    };
}

run_options_struct RunOptionsOf(const Utils::CommandArgs& args)
{
    // An option missing from the command line leaves the work folder empty and each flag false; an
    // empty work folder is what RunWorkFolder takes as the default.
    run_options_struct options;
    options.workFolder = args.Text("work", "");
    options.rmd = args.Has("rmd");
    options.centimetres = args.Has("cm");
    options.resume = args.Has("resume");
    return options;
}

std::vector<std::string> RunFigureLines(const run_report_struct& report)
{
    std::vector<std::string> lines;
    for (const run_stage_struct& s : report.stages)
        lines.push_back(Printed("%-12s %10.3f s   peak %8.1f MB   cpu %8.3f s", s.name.c_str(), s.seconds,
                                s.peakKb / 1024.0, s.cpuSeconds));
    // Printed only when an "adjustment" stage was recorded; the rest is its time less reading and
    // writing, so 10 s with 3 s reading and 2 s writing shows 5 s.
    if (const run_stage_struct* a = report.Stage("adjustment"))
        lines.push_back(Printed("adjustment   of which reading observations %.3f s, writing results %.3f s, the rest %.3f s",
                                report.runReadSeconds, report.runWriteSeconds,
                                a->seconds - report.runReadSeconds - report.runWriteSeconds));
    // As stored: a refused run or a failed write shows in these.
    if (report.notComputed > 0)
        lines.push_back(Printed("receivers    %d (solved %d, failed %d, no result stored %d)", report.receivers,
                                report.solved, report.failed, report.notComputed));
    else
        lines.push_back(Printed("receivers    %d (solved %d, failed %d)", report.receivers, report.solved, report.failed));
    lines.push_back(Printed("observations %lld", static_cast<long long>(report.observations)));
    // The guard keeps zero observations from being divided by; the sum of all stages over the
    // count gives, for 2 s and 1,000,000 observations, 2.00 us.
    if (report.observations > 0) {
        double total = 0.0;
        for (const run_stage_struct& s : report.stages)
            total += s.seconds;
        lines.push_back(
            Printed("per obs      %.2f us end to end", total * 1e6 / static_cast<double>(report.observations)));
    }
    lines.push_back(Printed("sps files    %zu", report.spsFiles.size()));
    return lines;
}

std::vector<std::string> RunClosingLines(const run_report_struct& report)
{
    std::vector<std::string> lines;
    // With 13 messages, the first ten print and one line says "... 3 more".
    std::size_t shown = 0;
    for (const std::string& m : report.messages)
        if (shown++ < 10)
            lines.push_back("message      " + m);
    if (report.messages.size() > 10)
        lines.push_back(Printed("message      ... %zu more", report.messages.size() - 10));
    if (!report.outputNote.empty())
        lines.push_back("output       " + report.outputNote);
    // Last, what the exit status says of the run.
    lines.push_back(RunEndLine(report));
    return lines;
}
