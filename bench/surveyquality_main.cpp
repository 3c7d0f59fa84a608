// The adjustment judged against the truth: a fixed table of generated surveys, each run
// through import, adjustment (and movement detection where the case asks) as the runner
// runs a project, and its stored results compared with the positions and errors the
// survey was made with. --help lists the options.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cerrno>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "Benchargs.h"
#include "Surveygen.h"
#include "database/Dbmanager.h"
#include "framework/utils/Stringutils.h"
#include "model/Tessorprojectmanager.h"
#include "runner/Runproject.h"

using namespace SurveyGen;
namespace fs = std::filesystem;

namespace {

const bench_command_struct Command{
    "tessor_surveyquality",
    "Generates a fixed table of surveys with their truth (exact, noisy, with blunders, deep water,\n"
    "pinger circles with gross ranges, a moved receiver), runs each as the runner does and prints\n"
    "per case: receivers solved, RMS and largest position error against the truth, the share of\n"
    "solved receivers inside their 95 % ellipse, mean and largest iterations, blunders found of\n"
    "those put in and good observations rejected, the failures by reason, and for movement\n"
    "detection the window pairs solved of those tried and where the movement was placed against the\n"
    "true move.",
    {},
    {
        {"out", "FOLDER", "where the surveys and runs are written (default: a new folder under the temporary folder, removed at the end)"},
        {"case", "NAME", "run only the cases whose name holds NAME"},
        {"vs", "BUILD", "also run BUILD/bench/tessor_surveyquality and print its figures beside these"},
        {"tsv", "", "print one tab-separated line per case (what --vs reads)"},
    },
};

struct quality_case_struct {
    std::string name;
    survey_spec_struct spec;
    bool rmd = false;
    int rmdWindow = 0;  // observations per movement window; 0 for the generator's
};

std::vector<quality_case_struct> Cases()
{
    std::vector<quality_case_struct> cases;
    // Every case starts from a spec named "Q" with seed 7 and the generator's other defaults, and
    // its edit changes only what the case needs; edit is a generic parameter so both plain and
    // capturing lambdas fit, and rmd stays false unless given.
    auto add = [&](const std::string& name, auto edit, bool rmd = false) {
        quality_case_struct c;
        c.name = name;
        c.spec.name = "Q";
        c.spec.seed = 7;
        edit(c.spec);
        c.rmd = rmd;
        cases.push_back(c);
    };
    add("exact", [](survey_spec_struct&) {});
    add("noisy", [](survey_spec_struct& s) { s.pickNoiseSd = 0.5; });
    add("blunders 1%", [](survey_spec_struct& s) {
        s.pickNoiseSd = 0.5;
        s.outlierFraction = 0.01;
    });
    add("blunders 5%", [](survey_spec_struct& s) {
        s.pickNoiseSd = 0.5;
        s.outlierFraction = 0.05;
    });
    // Deep water: picks of straight rays, which the pick polynomial only approximates.
    add("deep picks", [](survey_spec_struct& s) {
        s.seabedDepth = 1500.0;
        s.pickModel = PickModel::StraightRays;
        s.pickNoiseSd = 1.0;
    });
    // The same with picks made by the model the adjustment fits: what is left is the rule.
    add("deep picks model", [](survey_spec_struct& s) {
        s.seabedDepth = 1500.0;
        s.pickModel = PickModel::Polynomial;
        s.pickNoiseSd = 1.0;
    });
    add("deep ranges", [](survey_spec_struct& s) {
        s.seabedDepth = 1500.0;
        s.kinds = ObservationKinds::Ranges;
        s.rangeNoiseSd = 0.5;
    });
    // Pinger circles of two radii, slant ranges of about 4,500 and 2,100 m, two of them
    // gross; with one radius the scale and the depth cannot be told apart.
    auto pinger = [](survey_spec_struct& s) {
        // Shared by the three pinger cases: one line of four receivers under shot circles. With
        // the seabed at 1500 m, hypot(4240, 1500) ≈ 4,498 m and hypot(1500, 1500) ≈ 2,121 m. The
        // grossValues pairs go to the generator as they stand.
        s.receiverLines = 1;
        s.receiversPerLine = 4;
        s.pattern = ShotPattern::Circles;
        s.circleRadius = 4240.0;
        s.circleRadius2 = 1500.0;
        s.seabedDepth = 1500.0;
        s.observationsPerReceiver = 72;
        s.kinds = ObservationKinds::Ranges;
        s.rangeNoiseSd = 0.5;
        s.grossValues = {{5, 2626.0}, {40, 3016.0}};
    };
    // The lambda captures pinger by reference, which is sound because add calls it before Cases
    // returns.
    add("pinger scale", [&](survey_spec_struct& s) {
        pinger(s);
        s.solveScale = true;
    });
    add("pinger no scale", [&](survey_spec_struct& s) { pinger(s); });
    add("pinger scale 1 radius", [&](survey_spec_struct& s) {
        pinger(s);
        // A zero second radius leaves the single-radius geometry, in which scale and depth cannot
        // be told apart.
        s.circleRadius2 = 0.0;
        s.solveScale = true;
    });
    // Shared by both movement cases: 240 observations per receiver leave room for many window
    // pairs, and the generator moves receiver 5 by 5 m.
    auto moved = [](survey_spec_struct& s) {
        s.pickNoiseSd = 0.5;
        s.observationsPerReceiver = 240;
        s.movingReceiver = 5;
        s.moveDistance = 5.0;
    };
    add("moved rmd", moved, true);
    // Short windows, each seeing a shot line or two: they settle slowly.
    add("moved rmd short", moved, true);
    // cases.back() is the case just added, so only "moved rmd short" gets 14 observations per
    // window; "moved rmd" keeps 0, which RunCase leaves to the generator.
    cases.back().rmdWindow = 14;
    return cases;
}

// The figures of one case; what --tsv prints and --vs reads.
struct quality_result_struct {
    std::string name;
    int receivers = 0;
    int solved = 0;
    double rms = 0.0;
    // Largest single position error among the solved receivers compared with the truth, in metres.
    double largest = 0.0;
    double inEllipse = 0.0;  // share of the solved receivers compared
    double meanIterations = 0.0;
    int maxIterations = 0;
    int planted = 0;
    int found = 0;
    // Auto-rejected observations that the generator did not mark as outliers.
    int goodRejected = 0;
    std::string fails = "-";  // "Conv:1,Geom:2"
    std::string move = "-";   // "60/61p +4": window pairs solved of tried, placement against the truth
    // Empty when the case ran through; otherwise it explains why, and Columns shows it instead of
    // the figures.
    std::string error;
};

// Indexed by fail-flag bit, so the order matters and the count must match the nine counters
// RunCase keeps in reasons.
const std::array<const char*, 9> ReasonNames{"Err", "Obs", "Conv", "DPos", "SMA", "ExtR", "UV", "Geom", "DoF"};

// Looks up a stored receiver's truth by line and point with a linear search; nullptr for a
// receiver the survey did not make, which RunCase then skips.
const truth_receiver_struct* TruthOf(const Survey& survey, const receiver_struct& r)
{
    for (const truth_receiver_struct& t : survey.Truth())
        if (t.line == r.linenum && t.point == r.num)
            return &t;
    return nullptr;
}

// The index of t within Truth(); it is meaningful only for a pointer that TruthOf returned for
// this same survey.
int ReceiverPosition(const Survey& survey, const truth_receiver_struct* t)
{
    return static_cast<int>(t - survey.Truth().data());
}

// Inside the 95 % ellipse: the error along the major axis (psi, clockwise from grid
// north) and across it, against the semi-axes.
bool InsideEllipse(const receiver_compute_struct& c, double dE, double dN)
{
    // Written negated so that a NaN semi-axis also counts as outside, as does a zero or negative
    // one. Example: psi = 0, sma = 2, smb = 1, dE = 0.5, dN = 1.5 gives along 1.5 and across 0.5,
    // so 0.5625 + 0.25 = 0.8125 ≤ 1 is inside.
    if (!(c.sma > 0.0) || !(c.smb > 0.0))
        return false;
    const double along = dE * std::sin(c.psi) + dN * std::cos(c.psi);
    const double across = dE * std::cos(c.psi) - dN * std::sin(c.psi);
    return (along / c.sma) * (along / c.sma) + (across / c.smb) * (across / c.smb) <= 1.0;
}

quality_result_struct RunCase(const quality_case_struct& qc, const fs::path& folder)
{
    quality_result_struct q;
    q.name = qc.name;
    const Survey survey(qc.spec);
    const written_survey_struct written = WriteSurveyProject(survey, folder);
    // Both files are loaded, changed and saved again. The comma operator sets the window only
    // after a load has succeeded and before the save, and any failure ends the case with an error
    // and no figures.
    if (qc.rmdWindow > 0)
        for (const fs::path& file : {written.projectFile, written.rmdFile}) {
            tessor_parms_struct parms;
            double version = 0.0;
            if (!LoadProjectFile(file.string(), version, parms) ||
                (parms.Rmd_Parms.RMD_Win_Len = qc.rmdWindow, !SaveProjectFile(file.string(), version, parms))) {
                q.error = "cannot set the movement window in " + file.string();
                return q;
            }
        }
    run_options_struct options;
    options.rmd = qc.rmd;
    // The run's work folder lies inside the case folder, so main's remove_all of that folder also
    // clears an earlier run.
    options.workFolder = folder / "Run";
    const run_report_struct report = RunProject(written.projectFile, options);
    if (!report.ok) {
        q.error = report.error;
        return q;
    }
    std::vector<receiver_struct> stored;
    DBManager reader(report.parms);
    if (!reader.ReadReceivers(stored, true, true)) {
        q.error = "cannot read the run's receivers";
        return q;
    }
    double sum = 0.0;
    int compared = 0, inside = 0, adjusted = 0;
    long long iterations = 0;
    // One counter per fail-flag bit, matching ReasonNames.
    std::array<int, 9> reasons{};
    for (const receiver_struct& r : stored) {
        const truth_receiver_struct* t = TruthOf(survey, r);
        if (!t)
            continue;
        ++q.receivers;
        // Blunders are counted for every receiver matched to the truth, whatever its status, so
        // found can fall short of planted when a receiver was not computed.
        q.planted += t->outliers;
        // Iterations cover every receiver that was computed, failed ones included, which is why
        // adjusted can exceed solved.
        if (r.status != ReceiverStatus::NotComputed) {
            ++adjusted;
            iterations += r.compute.num_iterations;
            q.maxIterations = std::max(q.maxIterations, static_cast<int>(r.compute.num_iterations));
        }
        // A failed receiver with several flags counts once under each, so the fails counts can add
        // up to more than the failed receivers.
        for (std::size_t bit = 0; bit < reasons.size(); ++bit)
            if (r.status == ReceiverStatus::Failed && r.failflags.Contains(static_cast<int>(bit)))
                ++reasons[bit];
        // The observations in the order they were made (position observations aside).
        const std::vector<survey_observation_struct> made = survey.Observations(ReceiverPosition(survey, t));
        // k counts only the 'T' and 'L' observations and pairs each with the made observation of
        // the same rank. Any beyond made.size() count as good, and after the loop k is the
        // receiver's number of such observations.
        std::size_t k = 0;
        for (const FB_struct& fb : r.fbs) {
            if (fb.type != 'T' && fb.type != 'L')
                continue;
            const bool blunder = k < made.size() && made[k].outlier;
            ++k;
            // Only automatic rejections are scored; other statuses are ignored.
            if (fb.status != ObservationStatus::AutoRej)
                continue;
            if (blunder)
                ++q.found;
            else
                ++q.goodRejected;
        }
        if (r.status == ReceiverStatus::Solved)
            ++q.solved;
        // A moved receiver has no one true position; its movement is judged below.
        if (r.status == ReceiverStatus::Solved && !t->moved) {
            const double dE = r.compute.E - t->E;
            const double dN = r.compute.N - t->N;
            const double e = std::hypot(dE, dN);
            sum += e * e;
            q.largest = std::max(q.largest, e);
            ++compared;
            // inside counts only receivers that were compared, so inEllipse is a share of
            // compared, not of solved.
            inside += InsideEllipse(r.compute, dE, dN) ? 1 : 0;
        }
        if (qc.rmd && t->moved) {
            // The pairs the detection tried: windows of win_len stepped by win_inc until the
            // second one reaches the last observation.
            const int spare = static_cast<int>(k) - 2 * r.rmd.win_len;
            const int tried = r.rmd.win_inc > 0 && spare > 0 ? (spare + r.rmd.win_inc - 1) / r.rmd.win_inc : 0;
            char text[64];
            // The text reads solved/tried followed by "none" or the signed distance, in
            // observations, from the first detected movement's middle to the true move, for
            // example "60/61p +4". Each moved receiver overwrites q.move.
            if (r.rmd.fb_idx.empty())
                std::snprintf(text, sizeof text, "%zu/%dp none", r.rmd.data.size(), tried);
            else
                std::snprintf(text, sizeof text, "%zu/%dp %+d", r.rmd.data.size(), tried,
                              r.rmd.fb_idx[0].idx_mid - t->moveObservation);
            q.move = text;
        }
    }
    // Root mean square over the compared receivers, 0 when there are none. Example: errors 3 and 4
    // give sqrt((9 + 16) / 2) ≈ 3.536.
    q.rms = compared ? std::sqrt(sum / compared) : 0.0;
    q.inEllipse = compared ? static_cast<double>(inside) / compared : 0.0;
    q.meanIterations = adjusted ? static_cast<double>(iterations) / adjusted : 0.0;
    // Joins the non-zero counts in bit order, for example "Conv:1,Geom:2". When nothing failed,
    // q.fails keeps its "-".
    std::string fails;
    for (std::size_t bit = 0; bit < reasons.size(); ++bit)
        if (reasons[bit])
            fails += (fails.empty() ? "" : ",") + std::string(ReasonNames[bit]) + ":" + std::to_string(reasons[bit]);
    if (!fails.empty())
        q.fails = fails;
    return q;
}

// Fourteen tab-separated fields in exactly the order ParseTsv reads them. The error comes last
// because it is usually empty.
std::string TsvLine(const quality_result_struct& q)
{
    char text[512];
    std::snprintf(text, sizeof text, "%s\t%d\t%d\t%.4f\t%.4f\t%.4f\t%.2f\t%d\t%d\t%d\t%d\t%s\t%s\t%s", q.name.c_str(),
                  q.receivers, q.solved, q.rms, q.largest, q.inEllipse, q.meanIterations, q.maxIterations, q.planted,
                  q.found, q.goodRejected, q.fails.c_str(), q.move.c_str(), q.error.c_str());
    return text;
}

bool ParseTsv(const std::string& line, quality_result_struct& q)
{
    std::vector<std::string> f;
    std::stringstream in(line);
    std::string field;
    while (std::getline(in, field, '\t'))
        f.push_back(field);
    // The limit is 13, not 14: getline yields no field after a trailing tab, so a line whose error
    // is empty splits into 13. Shorter lines, such as other output, are refused, and atoi and atof
    // read malformed numbers as 0.
    if (f.size() < 13)
        return false;
    q.name = f[0];
    q.receivers = std::atoi(f[1].c_str());
    q.solved = std::atoi(f[2].c_str());
    q.rms = std::atof(f[3].c_str());
    q.largest = std::atof(f[4].c_str());
    q.inEllipse = std::atof(f[5].c_str());
    q.meanIterations = std::atof(f[6].c_str());
    q.maxIterations = std::atoi(f[7].c_str());
    q.planted = std::atoi(f[8].c_str());
    q.found = std::atoi(f[9].c_str());
    q.goodRejected = std::atoi(f[10].c_str());
    q.fails = f[11];
    q.move = f[12];
    q.error = f.size() > 13 ? f[13] : "";
    return true;
}

std::string Columns(const quality_result_struct* q)
{
    char text[256];
    // A case the other build lacks, or a run that failed, takes one padded 80-character field, so
    // the column after " | " stays roughly in line.
    if (!q)
        return Utils::FormatText("%-80s", "(no such case)");
    if (!q->error.empty())
        return Utils::FormatText("%-80.80s", ("run failed: " + q->error).c_str());
    std::snprintf(text, sizeof text, "%3d/%-3d %7.3f %7.3f %4.0f%% %5.1f %4d %3d/%-3d %4d %-13s %-11s", q->solved,
                  q->receivers, q->rms, q->largest, 100.0 * q->inEllipse, q->meanIterations, q->maxIterations,
                  q->found, q->planted, q->goodRejected, q->fails.c_str(), q->move.c_str());
    return text;
}

// Labels, in order, the columns that Columns prints.
const char* const Header = "solved   rms m   max m  in95  it-m it-x blunder good fails         move       ";

// The other build's figures, from its own program run with --tsv; its arguments go to it
// as they are, through no shell. False with why: no such program, or it gave no figures.
bool ReadOtherBuild(const fs::path& program, const fs::path& out, const std::string& only,
                    std::map<std::string, quality_result_struct>& figures, std::string& why)
{
    // Checked before forking, so a missing or non-executable program is reported plainly instead
    // of as a child exit code.
    if (::access(program.c_str(), X_OK) != 0) {
        why = program.string() + " " + (fs::exists(program) ? "cannot be run" : "does not exist") +
              ": name the folder of a build that has this benchmark (the one holding bench/), built there first";
        return false;
    }
    // --tsv makes the other program print the lines ParseTsv reads, --out keeps its runs in a
    // folder of their own, and --case selects the same cases.
    std::vector<std::string> arguments{program.string(), "--tsv", "--out", out.string()};
    if (!only.empty()) {
        arguments.push_back("--case");
        arguments.push_back(only);
    }
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) {
        why = "cannot run " + program.string();
        return false;
    }
    const pid_t pid = ::fork();
    // In the child, standard output is redirected into the pipe and execv runs the program by its
    // path without searching PATH; 127 is the exit code when it cannot start.
    if (pid == 0) {
        ::dup2(pipeEnds[1], STDOUT_FILENO);
        ::close(pipeEnds[0]);
        ::close(pipeEnds[1]);
        std::vector<char*> argv;
        for (std::string& a : arguments)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(pipeEnds[1]);
    // The parent has already closed its write end, so read returns 0 once the child exits; on a
    // failed fork the read end is closed too.
    if (pid < 0) {
        ::close(pipeEnds[0]);
        why = "cannot run " + program.string();
        return false;
    }
    std::string text;
    char buffer[4096];
    // Reads until end of file, retries after EINTR and stops on any other error, keeping whatever
    // arrived.
    for (ssize_t n; (n = ::read(pipeEnds[0], buffer, sizeof buffer)) != 0;)
        if (n > 0)
            text.append(buffer, static_cast<std::size_t>(n));
        else if (errno != EINTR)
            break;
    ::close(pipeEnds[0]);
    int status = 0;
    // The child is reaped even after a read error; waitpid is retried only when a signal
    // interrupts it.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        while (!line.empty() && line.back() == '\r')
            line.pop_back();
        quality_result_struct q;
        // Lines that do not parse are skipped, and a repeated case name keeps the later line.
        if (ParseTsv(line, q))
            figures[q.name] = q;
    }
    const int exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // Success needs both a clean exit and at least one parsed case; otherwise the exit code
    // chooses the explanation below.
    if (exitCode == 0 && !figures.empty())
        return true;
    why = program.string() + " gave no figures to compare";
    if (exitCode < 0)
        why += ": it was ended by a signal";
    else if (exitCode == 2)
        why += ": it does not take --tsv (or --case), so it is older than this comparison";
    else if (exitCode != 0)
        why += " (exit " + std::to_string(exitCode) + ")";
    else if (!only.empty())
        why += ": none of its cases is named \"" + only + "\"";
    return false;
}


}  // namespace

int main(int argc, char** argv)
{
    // Help is answered before the arguments are parsed, so --help works even alongside invalid
    // options.
    if (PrintHelpWhenAsked(argc, argv, Command))
        return 0;
    try {
        const BenchArgs args(argc, argv, Command);
        const bool tsv = args.Has("tsv");
        fs::path out = args.Text("out", "");
        bool removeOut = false;
        // Without --out, mkdtemp creates a fresh folder that is removed at the end; a folder given
        // with --out is kept.
        if (out.empty()) {
            std::string pattern = (fs::temp_directory_path() / "tessor_surveyquality_XXXXXX").string();
            if (!mkdtemp(pattern.data())) {
                std::fprintf(stderr, "tessor_surveyquality: cannot make a temporary folder\n");
                return 1;
            }
            out = pattern;
            removeOut = true;
        }
        // Made absolute so that the other build's --out and every case folder are independent of
        // the current folder.
        out = fs::absolute(out);
        const std::string only = args.Text("case", "");

        // The other build's figures first, in a folder of their own.
        std::map<std::string, quality_result_struct> other;
        std::string otherName;
        if (args.Has("vs")) {
            otherName = args.Text("vs", "");
            const fs::path program = fs::path(otherName) / "bench" / "tessor_surveyquality";
            std::string why;
            // The other build runs first, under out/vs apart from this build's case folders, and
            // if it fails main exits 1 before any case here runs.
            if (!ReadOtherBuild(program, out / "vs", only, other, why)) {
                std::fprintf(stderr, "tessor_surveyquality: --vs %s: %s\n", otherName.c_str(), why.c_str());
                return 1;
            }
        }

        if (!tsv) {
            if (otherName.empty())
                std::printf("%-21s %s\n", "case", Header);
            else
                std::printf("%-21s %s | %s\n%-21s %-80s | %s\n", "case", Header, Header, "", "this build",
                            otherName.c_str());
        }
        // Only selected cases are numbered, so the case folder names depend on the --case filter.
        int number = 0;
        for (const quality_case_struct& qc : Cases()) {
            // A substring match: "pinger" selects three cases and "moved rmd" selects both
            // movement cases.
            if (!only.empty() && qc.name.find(only) == std::string::npos)
                continue;
            const fs::path folder = out / ("case" + std::to_string(++number));
            // Clears what an earlier run left in a reused --out folder.
            fs::remove_all(folder);
            quality_result_struct q;
            // An exception in one case becomes that case's error, so the remaining cases still
            // run.
            try {
                q = RunCase(qc, folder);
            } catch (const std::exception& e) {
                q.name = qc.name;
                q.error = e.what();
            }
            if (tsv) {
                std::printf("%s\n", TsvLine(q).c_str());
            } else if (otherName.empty()) {
                std::printf("%-21s %s\n", qc.name.c_str(), Columns(&q).c_str());
            } else {
                // The other build's figures are matched by case name, not by position.
                const auto o = other.find(qc.name);
                std::printf("%-21s %s | %s\n", qc.name.c_str(), Columns(&q).c_str(),
                            Columns(o == other.end() ? nullptr : &o->second).c_str());
            }
            // Flushed per case so that progress shows, and so that a reader of --tsv through a
            // pipe gets each line when it is done.
            std::fflush(stdout);
        }
        if (!tsv)
            std::printf("solved: receivers Solved of all; rms, max: position error of the solved receivers against "
                        "the truth (a moved one aside); in95: share inside their 95 %% ellipse; it-m, it-x: mean and "
                        "largest No. Iterations; blunder: gross observations rejected of those put in; good: other "
                        "observations rejected; fails: failed receivers by reason; move: window pairs solved of tried and the "
                        "movement's middle against the true move, in observations\n");
        if (removeOut)
            fs::remove_all(out);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tessor_surveyquality: %s\n", e.what());
        return 1;
    }
}
