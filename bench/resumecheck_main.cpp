// Resumes generated surveys after random edits and compares each with a fresh run of its
// final files plus the person's edits; prints the first seed that differs with its edits.
#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "Benchargs.h"
#include "Resumecheck.h"
#include "Resumecheckstate.h"
#include "framework/app/Messageservice.h"

namespace fs = std::filesystem;

namespace {

// The named options below are the ones main looks up through Has, Integer and Text; the command
// takes no positional arguments.
const SurveyGen::bench_command_struct Command{
    "tessor_resumecheck",
    "For each seed: a small survey in one of the readable kinds (single- and multi-observation\n"
    "data, delimited and fixed-width; SPS 1.0, SPS 2.1 or P1/90 sources; position observations\n"
    "in use or not; some with more observations a receiver than a re-read writes over one at a\n"
    "time, some over the year's end) run fresh, edited at random (records changed, swapped,\n"
    "repeated, moved, deleted or inserted, a receiver picked again, a point's records leaving and\n"
    "coming back, line ends, touched files, cut and NUL-padded copies, empty values, NULs, short\n"
    "records, blanks in times, hand rejects, splits whose rows leave and come back, the receiver\n"
    "file's points removed, moved, changed and restored, data files added, taken off the list and\n"
    "listed again, reading settings, the year) and resumed after each edit, with and without\n"
    "--rmd, then mended and resumed once more. Each resume that fails must leave the output\n"
    "folder as it was, and one with a fault in its files must fail. At the end every table of the\n"
    "database is compared row by row (the person's kept marks with those the resumed project waits\n"
    "to give back, the blocks of the files' rows with those rows), with the exit and the output\n"
    "folder, against a fresh run of the final files plus the person's edits. Prints the first seed\n"
    "that differs, with its edits and the difference, and exits 1; 0 when all agree.",
    {},
    {{"seeds", "N", "seeds to check (default 20)"},
     {"first", "S", "the first seed (default 1)"},
     {"edits", "N", "edits per seed before the mend (default 6)"},
     {"folder", "DIR",
      "where the surveys are made (default a folder under /dev/shm where there is one, which spares the runs' "
      "syncs to disk, else under the temporary folder)"},
     {"keep", "", "leave the last seed's folder as it left it"},
     {"lines", "N", "rows shown of each side of a table that differs (default 6)"},
     {"strict-sources", "", "leave out edits of source records that only a strict reader refuses "
                             "(a blank easting, a record a character short of its time)"},
     {"without", "KINDS",
      "leave out kinds of edits and checks, comma-separated, to look past faults already known: receiver-file, "
      "data-files, year, splits, rejects, faults, rmd, failed-output"},
     {"only", "S,S,...", "check these seeds alone, in this order (in place of --first and --seeds)"},
     {"all", "", "go on after a seed that differs and print each"},
     {"verbose", "", "print every seed"}}};

// Answers each message with the default result for its buttons and ignores cursor changes, so
// checks that would ask the person run unattended.
class QuietMessages final : public App::MessageService {
public:
    int ShowMessage(App::MessageKind, const std::string&, int buttons) override
    {
        return App::DefaultButtonResult(buttons);
    }
    void PushCursor(App::CursorKind) override {}
    void PopCursor() override {}
};

}  // namespace

int main(int argc, char** argv)
{
    if (SurveyGen::PrintHelpWhenAsked(argc, argv, Command))
        return 0;
    try {
        const SurveyGen::BenchArgs args(argc, argv, Command);
        QuietMessages boxes;
        // Set before any seed is checked, so every message during the checks goes to boxes.
        App::SetMessageService(&boxes);
        const long long seeds = args.Integer("seeds", 20);
        const long long first = args.Integer("first", 1);
        ResumeCheck::check_options_struct options;
        options.edits = static_cast<int>(args.Integer("edits", 6));
        // Source records are read loosely unless --strict-sources is given.
        options.looseSourceRecords = !args.Has("strict-sources");
        {
            std::istringstream kinds(args.Text("without", ""));
            // Empty pieces, as in "a,,b" or after a trailing comma, are skipped.
            for (std::string kind; std::getline(kinds, kind, ',');)
                if (!kind.empty())
                    options.without.insert(kind);
        }
        ResumeCheck::SetDifferenceLines(static_cast<std::size_t>(args.Integer("lines", 6)));
        std::error_code memory;
        // The error_code form makes a /dev/shm that cannot be examined count as absent instead of
        // throwing.
        const fs::path base = fs::is_directory("/dev/shm", memory) ? fs::path("/dev/shm") : fs::temp_directory_path();
        const fs::path folder = args.Has("folder") ? fs::absolute(args.Text("folder", ""))
                                                   : base / ("tessor_resumecheck_" + std::to_string(first));
        const auto start = std::chrono::steady_clock::now();
        std::vector<long long> list;
        if (args.Has("only")) {
            std::istringstream seedsGiven(args.Text("only", ""));
            for (std::string seed; std::getline(seedsGiven, seed, ',');)
                if (!seed.empty())
                    list.push_back(std::stoll(seed));
        } else {
            // --first 5 --seeds 3 checks 5, 6 and 7; a count of 0 or less leaves the list empty.
            for (long long seed = first; seed < first + seeds; ++seed)
                list.push_back(seed);
        }
        long long differing = 0;
        long long checked = 0;
        for (const long long seed : list) {
            ++checked;
            // Every seed is made in the same folder.
            const ResumeCheck::seed_result_struct result =
                ResumeCheck::CheckSeed(static_cast<std::uint64_t>(seed), folder, options);
            if (!result.same || args.Has("verbose"))
                std::printf("%s", ResumeCheck::Describe(result).c_str());
            std::fflush(stdout);
            // Stops at the first seed that differs unless --all is given.
            if (!result.same) {
                ++differing;
                if (!args.Has("all"))
                    break;
            }
        }
        std::error_code error;
        if (!args.Has("keep"))
            fs::remove_all(folder, error);
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // The last seed printed is the last one checked, which comes before list.back() when the
        // loop stopped early: --only 3,9,4 stopping at 9 prints 3 to 9.
        if (list.empty())
            std::printf("no seed checked\n");
        else
            std::printf("%lld of %lld seeds (%lld to %lld) give what a fresh run gives; %.1f s\n", checked - differing,
                        checked, list.front(), list[static_cast<std::size_t>(checked - 1)], seconds);
        // 1 when any seed differs; exceptions give 2.
        return differing == 0 ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tessor_resumecheck: %s\n", e.what());
        return 2;
    }
}
