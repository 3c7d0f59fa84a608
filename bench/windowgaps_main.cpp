// Drives the main window as a person would on a project whose database is empty: the
// project opened, Plot after its data files changed, then Start, with the event-loop gaps
// of each step; --help says more.
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <csignal>
#include <dlfcn.h>
#include <execinfo.h>
#include <fstream>
#include <pthread.h>
#include <sstream>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "Benchargs.h"
#include "Benchmemory.h"
#include "Benchwindow.h"
#include "database/Dbmanager.h"
#include "framework/app/Messageservice.h"
#include "framework/db/Busywait.h"
#include "framework/utils/Exception.h"
#include "framework/gui/Eventloopprobe.h"
#include "framework/gui/Qtsynchronizer.h"
#include "framework/gui/Modalseam.h"
#include "import/Projectdatabase.h"
#include "model/Tessorprojectmanager.h"
#include "network/NetworkForm.h"
#include "shell/Fbmainform.h"
#include "support/Writingprocess.h"
#include "shell/Projectpanel.h"

namespace fs = std::filesystem;

namespace {

// Samples the window thread's stack while it goes without its event loop: the samples
// say where a freeze spends its time, also when it waits (on a file, a lock).
class StallSampler {
public:
    StallSampler() : window_(pthread_self()), windowTid_(static_cast<pid_t>(::syscall(SYS_gettid)))
    {
        struct sigaction action {};
        action.sa_handler = &StallSampler::Capture;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        sigaction(SignalNumber(), &action, nullptr);
        void* warm[4];
        backtrace(warm, 4);  // loads the unwinder outside the handler
        beat_.callOnTimeout([this] { lastBeat_ = Now(); });
        beat_.start(5);
        lastBeat_ = Now();
        thread_ = std::thread([this] { Watch(); });
    }
    ~StallSampler()
    {
        stop_ = true;
        thread_.join();
    }

private:
    static int SignalNumber() { return SIGRTMIN + 3; }
    static std::int64_t Now()
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
    static void Capture(int)
    {
        depth_ = backtrace(frames_, MaxFrames);
        captured_ = true;
    }
    void Watch()
    {
        std::int64_t lastSample = 0;
        std::int64_t lastWake = Now();
        while (!stop_) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            const std::int64_t now = Now();
            // This thread kept from running too: the whole process waited (memory, the
            // machine), not the window thread alone.
            if (now - lastWake > 100)
                std::fprintf(stderr, "sampler %lld ms late\n", static_cast<long long>(now - lastWake - 10));
            lastWake = now;
            const std::int64_t stalled = now - lastBeat_;
            if (stalled < 100 || now - lastSample < 50)
                continue;
            lastSample = now;
            captured_ = false;
            pthread_kill(window_, SignalNumber());
            for (int k = 0; k < 200 && !captured_; ++k)
                std::this_thread::sleep_for(std::chrono::microseconds(100));
            if (!captured_) {
                // Blocked in the kernel: the signal waits until it returns.
                std::fprintf(stderr, "kernel %lld %s\n", static_cast<long long>(stalled), KernelSide().c_str());
                for (int k = 0; k < 5000 && !captured_ && !stop_; ++k)
                    std::this_thread::sleep_for(std::chrono::microseconds(100));
                if (!captured_)
                    continue;
            }
            std::string line = "stack " + std::to_string(stalled);
            for (int k = 2; k < depth_; ++k) {
                Dl_info info{};
                if (dladdr(frames_[k], &info) != 0 && info.dli_fname != nullptr) {
                    char text[64];
                    std::snprintf(text, sizeof text, "+0x%zx",
                                  static_cast<std::size_t>(static_cast<char*>(frames_[k]) -
                                                           static_cast<char*>(info.dli_fbase)));
                    line += std::string(" ") + info.dli_fname + text;
                }
            }
            std::fprintf(stderr, "%s\n", line.c_str());
        }
    }

    static std::string Slurp(const std::string& path)
    {
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // The window thread's state, its system call with the file of its first argument, and
    // its kernel stack, one line.
    std::string KernelSide() const
    {
        const std::string task = "/proc/self/task/" + std::to_string(windowTid_);
        std::string status = Slurp(task + "/stat");
        const auto close = status.rfind(')');
        std::string state = close == std::string::npos ? "?" : status.substr(close + 2, 1);
        std::string call = Slurp(task + "/syscall");
        std::string file;
        std::istringstream fields(call);
        std::string number, firstArgument;
        if (fields >> number >> firstArgument && number != "running" && number != "-1") {
            std::error_code ignored;
            file = fs::read_symlink("/proc/self/fd/" + std::to_string(std::strtoll(firstArgument.c_str(), nullptr, 16)),
                                    ignored)
                       .string();
        }
        std::string stack = Slurp(task + "/stack");
        for (char& c : stack)
            if (c == '\n')
                c = ' ';
        if (!call.empty() && call.back() == '\n')
            call.pop_back();
        return state + " [" + call.substr(0, call.find(' ', call.find(' ') + 1)) + "] " + file + " | " + stack;
    }

    static constexpr int MaxFrames = 64;
    static inline void* frames_[MaxFrames];
    static inline volatile int depth_ = 0;
    static inline std::atomic<bool> captured_{false};
    pthread_t window_;
    pid_t windowTid_;
    QTimer beat_;
    std::atomic<std::int64_t> lastBeat_{0};
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// Another program that writes the project database: a process of its own, started while
// this one is small and told later which database to hold. A copy forked from the window's
// process once it holds a project would share every page of it, and each page the window
// then writes would be copied first: a cost no other program puts on the window.
class OtherWriter {
public:
    OtherWriter()
    {
        int request[2];
        int ready[2];
        if (::pipe(request) != 0)
            return;
        if (::pipe(ready) != 0) {
            ::close(request[0]);
            ::close(request[1]);
            return;
        }
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(request[1]);
            ::close(ready[0]);
            std::string asked;
            char c = 0;
            while (::read(request[0], &c, 1) == 1 && c != '\n')
                asked += c;
            if (asked.empty())
                ::_exit(0);
            const std::size_t tab = asked.find('\t');
            const std::string path = asked.substr(0, tab);
            const long long hold = tab == std::string::npos ? 0 : std::atoll(asked.c_str() + tab + 1);
            // As TestSupport::WritingProcess does: a write transaction held for a while.
            TestSupport::WritingProcess::HoldHere(path, hold, ready[1]);
            ::_exit(0);
        }
        ::close(request[0]);
        ::close(ready[1]);
        request_ = request[1];
        ready_ = ready[0];
    }
    ~OtherWriter()
    {
        if (request_ >= 0)
            ::close(request_);
        if (ready_ >= 0)
            ::close(ready_);
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    OtherWriter(const OtherWriter&) = delete;
    OtherWriter& operator=(const OtherWriter&) = delete;

    // Holds the database's write lock for holdMilliseconds; true once it holds it.
    bool Hold(const std::string& path, long long holdMilliseconds)
    {
        if (pid_ <= 0 || request_ < 0)
            return false;
        const std::string asked = path + "\t" + std::to_string(holdMilliseconds) + "\n";
        if (::write(request_, asked.data(), asked.size()) != static_cast<ssize_t>(asked.size()))
            return false;
        char byte = 0;
        return ::read(ready_, &byte, 1) == 1 && byte == 1;
    }

private:
    pid_t pid_ = -1;
    int request_ = -1;
    int ready_ = -1;
};

// The processor time of the calling thread: what the window thread itself did, which a
// busy machine stretches into longer gaps but does not change.
double ThreadCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The window thread's processor time when the step's measurement began.
double windowCpuAtStart = 0.0;

void StartStep(Gui::EventLoopProbe& probe)
{
    probe.Reset();
    windowCpuAtStart = ThreadCpuSeconds();
}

// A step that failed is marked: its time is that of the refusal, not of the work.
void Report(const char* step, double seconds, double cpuSince, const Gui::EventLoopProbe& probe, bool ok = true)
{
    std::printf("%-6s %9.3f s   cpu %8.3f s   window thread cpu %7.1f ms   longest gap %8.1f ms   gaps over 250 ms %d, "
                "over 100 ms %d%s\n",
                step, seconds, ProcessCpuSeconds() - cpuSince, (ThreadCpuSeconds() - windowCpuAtStart) * 1000.0,
                probe.LongestGapMs(), probe.GapsOver(250.0), probe.GapsOver(100.0), ok ? "" : "   FAILED");
    std::fflush(stdout);
}

// The project opened from its database again and again, as File > Open does: the receivers
// read back and the map shown.
int Reopen(TFBMain& window, Gui::EventLoopProbe& probe, long long times)
{
    int result = 0;
    for (long long k = 0; k < times; ++k) {
        StartStep(probe);
        QElapsedTimer clock;
        clock.start();
        const double cpu = ProcessCpuSeconds();
        window.Project().OpenProject();
        Bench::WaitWhile([&window] { return !window.session.IsIdle(); });
        const bool shown = !window.NetworkPlot().isNull() && window.NetworkPlot()->isVisible();
        Report("reopen", clock.nsecsElapsed() / 1e9, cpu, probe, shown);
        if (!shown) {
            std::fprintf(stderr, "the project opened without its network map\n");
            result = 1;
        }
    }
    return result;
}

}  // namespace

// What the command does and every option it takes; the parser knows no other.
const SurveyGen::bench_command_struct Command{
    "tessor_windowgaps",
    "Drives the main window as a person would on a project whose database is empty: the project\n"
    "opened, Plot after its data files changed, then Start. For each step it prints the time taken,\n"
    "the processor time of the window thread, and the longest time the window went without running\n"
    "its event loop (what a person sees as a freeze); a step that failed (Plot without the map,\n"
    "Start without a run) is marked FAILED and the program exits 1. The project's database is\n"
    "removed first, so opening it reads every input file. It needs a display (or\n"
    "QT_QPA_PLATFORM=offscreen).\n"
    "Environment: TESSOR_GAPS_VERBOSE=1 prints each gap over 100 ms with the status text after it;\n"
    "TESSOR_GAPS_STACKS=1 also samples the window thread's stack every 50 ms while it has not run\n"
    "its event loop for 100 ms (\"stack MS module+0xOFFSET ...\" lines on stderr; a thread blocked\n"
    "in the kernel answers only when the kernel lets it go, so \"kernel MS state syscall file |\n"
    "kernel stack\" lines say where it waits meanwhile).",
    {{"PROJECT.fbp", "the project file; its database is removed first"}},
    {{"held", "MS", "then Start once more while another process holds the project database's write lock, "
                    "with a busy timeout of MS milliseconds: Start waits that long with the window answering, "
                    "then says who holds the database (the step \"held\", FAILED when a run started)"},
     {"reopen", "N", "instead of the steps above, keep the project's database and open the project from it N "
                     "times, as File > Open does, each ending with the network map shown (the steps \"reopen\", "
                     "FAILED without the map)"}},
};

int main(int argc, char** argv)
{
    // Before the application object, which needs a display.
    if (SurveyGen::PrintHelpWhenAsked(argc, argv, Command))
        return 0;
    long long heldMilliseconds = 0;
    long long reopenings = 0;
    fs::path project;
    try {
        const SurveyGen::BenchArgs args(argc, argv, Command);
        if (args.Positional().size() != 1)
            throw App::Exception("one project file");
        heldMilliseconds = args.Integer("held", 0);
        reopenings = args.Integer("reopen", 0);
        project = fs::absolute(args.Positional()[0]);
    } catch (const App::Exception&) {
        std::fprintf(stderr, "%s\n--help lists the options\n", Command.Usage().c_str());
        return 2;
    }
    // Forked before anything large exists; it waits unused unless --held is given.
    std::unique_ptr<OtherWriter> otherWriter;
    if (heldMilliseconds > 0)
        otherWriter = std::make_unique<OtherWriter>();
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    Bench::WindowServices services;
    // The project's database as the window finds it: a relative folder belongs to the
    // project's own working folder, wherever this was started.
    const std::string database = ProjectFileDatabasePath(project.string());
    if (database.empty()) {
        std::fprintf(stderr, "cannot read %s, or it names no database folder\n", project.string().c_str());
        return 1;
    }
    if (reopenings <= 0)
        for (const char* suffix : {"", "-wal", "-shm"})
            fs::remove(database + suffix);

    int result = 0;
    {
        TFBMain window;
        window.show();
        Gui::EventLoopProbe probe;
        std::unique_ptr<StallSampler> sampler;
        if (std::getenv("TESSOR_GAPS_STACKS"))
            sampler = std::make_unique<StallSampler>();
        // Each gap over 100 ms is printed with the status text after it.
        if (std::getenv("TESSOR_GAPS_VERBOSE"))
            probe.OnLongGap(100.0, [&window](double ms) {
                std::fprintf(stderr, "gap %7.1f ms before \"%s\"\n", ms, window.findChild<QStatusBar*>(QStringLiteral("StatusBar"))->currentMessage().toStdString().c_str());
            });
        QCoreApplication::processEvents();

        // The folder current at start-up, as the program takes it: relative folders of the
        // project resolve against it, also after a window restored it as the current one.
        std::error_code noFolder;
        window.workingFolder = fs::current_path(noFolder).string();
        window.projectPath = project.string();
        window.rmdPath = fs::path(project).replace_extension(".rmd").string();
        if (reopenings > 0) {
            result = Reopen(window, probe, reopenings);
            window.modified = false;
            window.close();
            QCoreApplication::processEvents();
            return result;
        }
        StartStep(probe);
        QElapsedTimer clock;
        clock.start();
        double cpu = ProcessCpuSeconds();
        window.Project().OpenProject();
        Bench::WaitWhile([&window] { return !window.session.IsIdle(); });
        Report("open", clock.nsecsElapsed() / 1e9, cpu, probe);

        // Every data file changed: Plot reads them all again.
        const auto later = fs::file_time_type::clock::now() + std::chrono::seconds(2);
        for (const std::string& name : window.mainParms.Fb_Files) {
            std::error_code ignored;
            fs::last_write_time(fs::path(window.mainParms.Fb_Folder) / name, later, ignored);
        }
        StartStep(probe);
        clock.start();
        cpu = ProcessCpuSeconds();
        window.findChild<QPushButton*>(QStringLiteral("PlotBtn"))->click();
        Bench::WaitWhile([&window] { return !window.session.IsIdle(); });
        // Plot ends with the map; without it (a box said files were not found) it failed.
        const bool plotted = !window.NetworkPlot().isNull() && window.NetworkPlot()->isVisible();
        Report("plot", clock.nsecsElapsed() / 1e9, cpu, probe, plotted);
        if (!plotted) {
            std::fprintf(stderr, "the plot failed: no network map was shown\n");
            result = 1;
        }

        StartStep(probe);
        clock.start();
        cpu = ProcessCpuSeconds();
        window.findChild<QPushButton*>(QStringLiteral("StartBtn"))->click();
        // The steps before the run run on the window's worker; the run follows.
        Bench::WaitWhile([&window] { return window.session.State() == Gui::SessionState::Importing; });
        const double startSeconds = clock.nsecsElapsed() / 1e9;
        const double runCpu = ProcessCpuSeconds();
        if (window.computeThread == nullptr) {
            Report("start", clock.nsecsElapsed() / 1e9, cpu, probe, false);
            std::fprintf(stderr, "the run did not start\n");
            result = 1;
        } else {
            QElapsedTimer run;
            run.start();
            Bench::WaitWhile([&window] { return window.computeThread != nullptr; });
            const double runSeconds = run.nsecsElapsed() / 1e9;
            Report("start", clock.nsecsElapsed() / 1e9, cpu, probe);
            std::printf("start  of which the import %.3f s, the run %.3f s (cpu %.3f s)\n", startSeconds, runSeconds,
                        ProcessCpuSeconds() - runCpu);
        }
        if (heldMilliseconds > 0 && window.computeThread == nullptr) {
            DB::BusyTimeoutMilliseconds = static_cast<int>(heldMilliseconds);
            // Another program writing the project database holds its write lock past the wait.
            if (!otherWriter->Hold(database, heldMilliseconds + 600000)) {
                std::fprintf(stderr, "could not hold the project database %s\n", database.c_str());
                result = 1;
            } else {
                StartStep(probe);
                clock.start();
                cpu = ProcessCpuSeconds();
                window.findChild<QPushButton*>(QStringLiteral("StartBtn"))->click();
                Bench::WaitWhile([&window] { return !window.session.IsIdle(); });
                // Refused after the wait: no run may have started on a database it could not write.
                const bool refused = window.computeThread == nullptr;
                Report("held", clock.nsecsElapsed() / 1e9, cpu, probe, refused);
                std::printf("held   of which the busy timeout %.3f s\n", static_cast<double>(heldMilliseconds) / 1000.0);
                if (!refused) {
                    Bench::WaitWhile([&window] { return window.computeThread != nullptr; });
                    result = 1;
                }
            }
            DB::BusyTimeoutMilliseconds = 60000;
        }
        window.modified = false;
        window.close();
        QCoreApplication::processEvents();
    }
    return result;
}
