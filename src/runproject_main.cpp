// Runs a project without windows and prints the time and peak memory of each stage;
// --help lists the options.
// The project's own database and output folder are left alone: the run works in FOLDER
// (default: "Run/<project name>" beside the project file). With --resume the run keeps FOLDER's database
// and opens it as the main window opens a project, so a run that was killed goes on.
#include <cstdio>
#include <exception>
#include <optional>
#include <string>

#include "framework/utils/Commandargs.h"
#include "runner/Runproject.h"
#include "runner/Runcommand.h"

namespace {

// What the command does and every option it takes; the parser knows no other.
const Utils::command_struct Command{
    "tessor_runproject",
    "Runs a project without windows - import, adjustment and SPS output, as Start does with a fresh\n"
    "database - and prints the time, peak memory and processor time of each stage, the receivers\n"
    "solved and failed, the observations and the SPS files written. The project's own database and\n"
    "output folder are left alone. Exits with 0 only when everything was read, adjusted, stored and\n"
    "written; else with 1 (2 for a command line it cannot use). The work folder's Output holds the\n"
    "SPS files and report of the last run that exited 0: a run that fails leaves them as they were\n"
    "and writes its own, if any, beside them in Output.failed, which its last line names. Exit 0\n"
    "says every step worked, not that every receiver solved: receivers that failed the adjustment's\n"
    "tests are a result, not an error of the run, and the last line counts them (\"exit 0: every\n"
    "step worked; 200 receivers of 200 failed the adjustment's tests\"). It asks nothing: an SPS\n"
    "file whose revision the file does not tell is read as chosen once in the window, or refused.",
    {{"PROJECT.fbp", "the project file to run"}},
    RunCommandOptions(),
};

}  // namespace

int main(int argc, char** argv)
{
    if (Utils::PrintHelpWhenAsked(argc, argv, Command))
        return 0;
    // A command line it cannot use (an unknown option, a value that is no number) exits 2.
    std::optional<Utils::CommandArgs> parsed;
    try {
        parsed.emplace(argc, argv, Command);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tessor_runproject: %s\n--help lists the options\n", e.what());
        return 2;
    }
    try {
        const Utils::CommandArgs& args = *parsed;
        if (args.Positional().size() != 1) {
            std::fprintf(stderr, "%s\n--help lists the options\n", Command.Usage().c_str());
            return 2;
        }
        const run_report_struct report = RunProject(args.Positional()[0], RunOptionsOf(args));
        for (const std::string& line : RunFigureLines(report))
            std::printf("%s\n", line.c_str());
        for (const std::string& line : RunClosingLines(report))
            std::printf("%s\n", line.c_str());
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
