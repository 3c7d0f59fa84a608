// Drives the main window's movement commands as a person would over every receiver of a
// project, with the event-loop gaps of each; --help says more.
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QStatusBar>
#include <QTableView>
#include <QTimer>
#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <filesystem>
#include <functional>
#include <string>

#include "Benchargs.h"
#include "Benchmemory.h"
#include "Benchwindow.h"
#include "database/Dbmanager.h"
#include "framework/app/Messageservice.h"
#include "framework/gui/Eventloopprobe.h"
#include "framework/gui/Modalseam.h"
#include "framework/gui/Qtsynchronizer.h"
#include "model/Tessorprojectmanager.h"
#include "shell/Fbmainform.h"
#include "shell/Movementform.h"
#include "shell/Plotspanel.h"
#include "shell/Projectpanel.h"
#include "shell/Projectrules.h"
#include "shell/Rmdtlaform.h"
#include "shell/Tlaform.h"

namespace fs = std::filesystem;

namespace {

// One movement at the middle observation of every stored receiver that has no results.
bool StoreMovements(const fs::path& project)
{
    tessor_parms_struct parms;
    double version = 0.0;
    // False when the project file cannot be read; no database is opened then.
    if (!LoadProjectFile(project.string(), version, parms))
        return false;
    // The project name is the file's stem: for example, survey.fbp gives survey.
    parms.Project_Name = project.stem().string();
    DBManager db(parms);
    std::vector<receiver_struct> receivers;
    if (!db.ReadReceivers(receivers, false, false))
        return false;
    // Every write below is committed together at the end; a failing write returns before Commit is
    // reached.
    DBManager::ScopedTransaction transaction(db);
    for (receiver_struct& r : receivers) {
        // Receivers that already have results are skipped, so running with --movements again
        // leaves them as they are.
        if (r.rmd_count > 0)
            continue;
        // For example, obs_input 10 gives 5; an obs_input of 0, 1 or 2 gives 1.
        const std::int32_t middle = std::max(1, r.obs_input / 2);
        r.rmd_count = 1;
        r.rmd.threshold = 1.5;
        // Three windows at half, once and one and a half times the middle: with middle 5 that is
        // 2, 5 and 7, with dR 0.002, 0.005 and 0.007.
        for (std::int32_t w : {middle / 2, middle, middle + middle / 2}) {
            RMD_data_struct data;
            data.lo_max_fb_idx = w;
            data.dR = 0.001 * w;
            r.rmd.data.push_back(data);
        }
        RMD_fb_idx_struct movement;
        // The movement spans the observations on either side of the middle: 4 to 6 when the middle
        // is 5.
        movement.idx_1 = middle - 1;
        movement.idx_2 = middle + 1;
        movement.idx_mid = middle;
        r.rmd.fb_idx.push_back(movement);
        if (!db.WriteReceiver(r, false, true))
            return false;
    }
    // The result is that of the commit itself.
    return transaction.Commit();
}

void Report(const char* step, double seconds, double cpuSince, const Gui::EventLoopProbe& probe, int rows)
{
    // The time is wall time, the CPU time counts from the step's start, and the gap figures come
    // from the event-loop probe.
    std::printf("%-9s %9.3f s   cpu %8.3f s   longest gap %8.1f ms   gaps over 250 ms %d, over 100 ms %d   rows %d\n",
                step, seconds, ProcessCpuSeconds() - cpuSince, probe.LongestGapMs(), probe.GapsOver(250.0),
                probe.GapsOver(100.0), rows);
    // Flushed at once, so each step's line shows as soon as the step ends, even when the output is
    // piped.
    std::fflush(stdout);
}

// One movement command over every receiver: the window it opens, its rows once done.
template <typename Form>
int TimeCommand(TFBMain& window, const char* step, Gui::EventLoopProbe& probe, const std::function<void()>& command)
{
    // Reset here, so the gaps printed belong to this command alone.
    probe.Reset();
    QElapsedTimer clock;
    clock.start();
    const double cpu = ProcessCpuSeconds();
    command();
    // Its work ended, and the last row of a long list added.
    Bench::WaitWhile([&window] {
        const Form* form = window.findChild<Form*>();
        return !window.session.IsIdle() || (form != nullptr && form->Filling());
    });
    Form* form = window.findChild<Form*>();
    // The row count is -1 when the command opened no form of this type.
    const int rows = form != nullptr ? form->RowCount() : -1;
    Report(step, clock.nsecsElapsed() / 1e9, cpu, probe, rows);
    if (form != nullptr)
        form->close();
    // Lets the form's close take effect before the next step starts.
    QCoreApplication::processEvents();
    return rows;
}

}  // namespace

// What the command does and every option it takes; the parser knows no other.
const SurveyGen::bench_command_struct Command{
    "tessor_movementgaps",
    "Drives the main window's movement commands as a person would over every receiver of a\n"
    "project: the project opened (from its database when it has one, else from its input files),\n"
    "every row of the transponder list selected, the time lapse analysis, then the RMD-TLA\n"
    "auto-index. For each step it prints the time taken and the longest time the window went\n"
    "without running its event loop (what a person sees as a freeze). It needs a display (or\n"
    "QT_QPA_PLATFORM=offscreen). Environment: TESSOR_GAPS_VERBOSE=1 prints each gap over 100 ms.",
    {{"PROJECT.fbp", "the project file"},
     {"[DELTA_HOURS]", "the analysis' gap threshold in hours (default 1); the auto-index matches every "
                       "break within a day of a movement"}},
    {
        {"movements", "", "first store in the project's database, for every receiver without movement-detection "
                          "results, one movement at its middle observation (three window pairs), so that the "
                          "auto-index has movements to match"},
    },
};

int main(int argc, char** argv)
{
    // Before the application object, which needs a display.
    if (SurveyGen::PrintHelpWhenAsked(argc, argv, Command))
        return 0;
    // Kept in an optional, so the constructor's exceptions are caught here while the parsed
    // arguments stay usable after the try.
    std::optional<SurveyGen::BenchArgs> args;
    try {
        args.emplace(argc, argv, Command);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tessor_movementgaps: %s\n--help lists the options\n", e.what());
        return 2;
    }
    // The project file must be given; the gap threshold in hours is optional.
    if (args->Positional().empty() || args->Positional().size() > 2) {
        std::fprintf(stderr, "%s\n--help lists the options\n", Command.Usage().c_str());
        return 2;
    }
    // Created only once help and the arguments have been checked, since it needs a display.
    QApplication app(argc, argv);
    // QApplication's constructor takes the locale from the environment; this puts number parsing
    // and printing back to the point decimal, as atof below needs.
    std::setlocale(LC_NUMERIC, "C");
    const fs::path project = fs::absolute(args->Positional()[0]);
    // atof gives 0.0 for text it cannot read as a number.
    const double deltaHours = args->Positional().size() == 2 ? std::atof(args->Positional()[1].c_str()) : 1.0;
    // The movements are stored before the window opens the project, so its open step reads them.
    if (args->Has("movements") && !StoreMovements(project)) {
        std::fprintf(stderr, "cannot store movements in the database of %s\n", project.string().c_str());
        return 1;
    }
    Bench::WindowServices services;

    int result = 0;
    {
        TFBMain window;
        window.show();
        Gui::EventLoopProbe probe;
        // Any value set for the variable turns on the gap printing, even 0.
        if (std::getenv("TESSOR_GAPS_VERBOSE"))
            probe.OnLongGap(100.0, [&window](double ms) {
                // Each long gap is printed with the status bar's message at that moment, to show
                // which step was running.
                std::fprintf(stderr, "gap %7.1f ms before \"%s\"\n", ms,
                             window.findChild<QStatusBar*>(QStringLiteral("StatusBar"))
                                 ->currentMessage()
                                 .toStdString()
                                 .c_str());
            });
        // Lets the shown window settle before anything is timed.
        QCoreApplication::processEvents();

        // The folder current at start-up, as the program takes it: relative folders of the
        // project resolve against it, also after a window restored it as the current one.
        std::error_code noFolder;
        window.workingFolder = fs::current_path(noFolder).string();
        window.projectPath = project.string();
        window.rmdPath = ProjectRules::RmdPathOf(project.string());
        probe.Reset();
        QElapsedTimer clock;
        clock.start();
        const double cpu = ProcessCpuSeconds();
        window.Project().OpenProject();
        // The open runs its work in the background; the step ends once the session is idle again.
        Bench::WaitWhile([&window] { return !window.session.IsIdle(); });
        std::int64_t observations = 0;
        for (const receiver_struct& r : window.receivers)
            observations += r.obs_input;
        Report("open", clock.nsecsElapsed() / 1e9, cpu, probe, static_cast<int>(window.receivers.size()));
        std::printf("receivers %zu   observations used by the last run %lld\n", window.receivers.size(),
                    static_cast<long long>(observations));
        if (window.receivers.empty()) {
            std::fprintf(stderr, "the project has no receivers\n");
            result = 1;
        } else {
            // The gap threshold comes from the argument, and the auto-index matches breaks within
            // 24 hours of a movement.
            window.mainParms.TLA_Delta_Min = 0;
            window.mainParms.TLA_Delta_Hour = deltaHours;
            window.mainParms.TLA_RMD_Match_Type = 1;
            window.mainParms.TLA_RMD_Delta_Hour = 24;
            // Every row is selected, so both commands act on every receiver.
            window.findChild<QTableView*>(QStringLiteral("TransponderList"))->selectAll();
            // The time lapse analysis runs first, and the auto-index after it.
            TimeCommand<TTLA>(window, "tla", probe, [&window] { window.Plots().RunTLAClick(); });
            TimeCommand<TRMD_TLA>(window, "autoindex", probe, [&window] { window.Plots().RMDTLACorrelationClick(); });
        }
        window.modified = false;
        window.close();
        QCoreApplication::processEvents();
    }
    // Exit code 1 only when the project opened with no receivers.
    return result;
}
