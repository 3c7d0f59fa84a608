// The three database reads the window makes on its own thread, timed as a person meets
// them, free and while another program holds the write lock; --help says more.
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTableView>
#include <QTimer>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Benchargs.h"
#include "Benchwindow.h"
#include "database/Dbmanager.h"
#include "import/Projectdatabase.h"
#include "framework/app/Messageservice.h"
#include "framework/gui/Modalseam.h"
#include "framework/gui/Qtsynchronizer.h"
#include "network/ObsListForm.h"
#include "shell/Fbmainform.h"
#include "shell/Plotspanel.h"
#include "shell/Projectpanel.h"
#include "shell/Projectrules.h"
#include "shell/Transponderlist.h"
#include "shell/Transponderpanel.h"

namespace fs = std::filesystem;

namespace {

// The observations the list shows without asking first.
constexpr std::int64_t ListedWithoutAsking = 10000;

// Another program that takes the database's write lock when told and keeps it: an open
// write transaction that has changed rows. Made before the window, while this process is
// small, so that its start costs the window nothing.
class LaterWriter {
public:
    // Opens two pipes and forks. The child blocks on go_ for one byte before it opens the
    // database, so nothing is locked until Lock is called. If a pipe or the fork fails, pid_ stays
    // -1 and Lock returns false.
    explicit LaterWriter(const std::string& database)
    {
        if (::pipe(go_) != 0 || ::pipe(ready_) != 0)
            return;
        pid_ = ::fork();
        if (pid_ == 0) {
            char byte = 0;
            // In the child: a read that does not return one byte ends the child before it touches
            // the database.
            if (::read(go_[0], &byte, 1) != 1)
                ::_exit(1);
            sqlite3* db = nullptr;
            sqlite3_open(database.c_str(), &db);
            // Makes the child wait up to ten seconds for other connections before begin immediate
            // gives up.
            sqlite3_busy_timeout(db, 10000);
            // The transaction is never ended. The child reports 1 when both statements succeeded
            // and 0 otherwise, then sleeps in pause until it is killed, so the lock lasts as long
            // as the child.
            const int rc = sqlite3_exec(db, "begin immediate; update receiver set status = status;", nullptr,
                                        nullptr, nullptr);
            byte = rc == SQLITE_OK ? 1 : 0;
            (void)!::write(ready_[1], &byte, 1);
            for (;;)
                ::pause();
        }
    }
    ~LaterWriter()
    {
        // SIGKILL ends the child with its transaction still open, and waitpid reaps it; its locks
        // go with the process.
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    // Copies would each kill and reap the same child.
    LaterWriter(const LaterWriter&) = delete;
    LaterWriter& operator=(const LaterWriter&) = delete;

    bool Lock()
    {
        char byte = 1;
        // Sends the go byte, then blocks until the child answers. It is true only when the child
        // exists and reported success. The child reads go_ once, so call this at most once: a
        // second call would wait on ready_ for ever.
        return pid_ > 0 && ::write(go_[1], &byte, 1) == 1 && ::read(ready_[0], &byte, 1) == 1 && byte == 1;
    }

private:
    // -1 in the parent when the pipes or the fork failed; 0 only inside the child.
    pid_t pid_ = -1;
    // One byte each way: go_ carries the parent's order to lock, and ready_ carries the child's
    // answer. Index 0 reads and index 1 writes.
    int go_[2] = {-1, -1};
    int ready_[2] = {-1, -1};
};

// Whether the window's database is write-locked by another: a write cannot begin.
bool WriteLockHeld(const std::string& database)
{
    // Probes with a connection of its own. No busy timeout is set, so begin immediate answers at
    // once: SQLITE_BUSY means another connection holds the write lock. The rollback ends the
    // probe's transaction when it did begin, so the probe keeps no lock.
    sqlite3* db = nullptr;
    sqlite3_open(database.c_str(), &db);
    const bool held = sqlite3_exec(db, "begin immediate;", nullptr, nullptr, nullptr) == SQLITE_BUSY;
    sqlite3_exec(db, "rollback;", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return held;
}

// Per-call milliseconds: the longest, the sum and count for the mean, and how many calls took over
// 250 ms.
struct Timings {
    double longestMs = 0.0;
    double totalMs = 0.0;
    int calls = 0;
    int over250 = 0;

    void Add(double ms)
    {
        longestMs = std::max(longestMs, ms);
        totalMs += ms;
        ++calls;
        over250 += ms > 250.0 ? 1 : 0;
    }
};

template <typename Call>
double TimeMs(Call&& call)
{
    // Wall time of the one call: 2,500,000 ns elapsed gives 2.5 ms.
    QElapsedTimer clock;
    clock.start();
    call();
    return static_cast<double>(clock.nsecsElapsed()) / 1e6;
}

void Report(const char* step, const char* lock, const Timings& t)
{
    // The mean is 0 when no call was made, so an empty Timings prints no division by zero; the
    // flush shows each line while later steps still run.
    std::printf("%-9s %-14s longest %8.1f ms   mean %7.1f ms   calls %3d   over 250 ms %d\n", step, lock,
                t.longestMs, t.calls > 0 ? t.totalMs / t.calls : 0.0, t.calls, t.over250);
    std::fflush(stdout);
}

// Rows spread over the whole list.
std::vector<int> SpreadRows(int count, int calls)
{
    std::vector<int> rows;
    for (int i = 0; i < calls; ++i)
        rows.push_back(static_cast<int>((static_cast<long long>(i) * 7919) % count));
    return rows;
}

void Select(TFBMain& window, int row)
{
    // Finds the transponder table by its object name and leaves exactly this row selected.
    TransponderList::SelectExactly(*window.findChild<QTableView*>(QStringLiteral("TransponderList")), {row});
}

Timings Clicks(TFBMain& window, const std::vector<int>& rows)
{
    Timings t;
    // The selection is made outside the timer, so only ShowSelectedTransponder is timed.
    // processEvents between clicks lets queued work from one click settle before the next;
    // TESSOR_GAPS_VERBOSE prints each click.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        Select(window, rows[i]);
        const double ms = TimeMs([&] { window.ShowSelectedTransponder(); });
        if (std::getenv("TESSOR_GAPS_VERBOSE"))
            std::fprintf(stderr, "click %zu (row %d): %.1f ms\n", i, rows[i], ms);
        t.Add(ms);
        QCoreApplication::processEvents();
    }
    return t;
}

Timings RunEnds(TFBMain& window, const std::vector<int>& rows)
{
    Timings t;
    for (int row : rows) {
        // Emptying the receiver's fbs leaves it without rows, as a run's end can, so
        // ShowRunEndReceiver has to read them again.
        window.receivers[static_cast<std::size_t>(row)].fbs.clear();
        t.Add(TimeMs([&] { window.ShowRunEndReceiver(row); }));
        QCoreApplication::processEvents();
    }
    return t;
}

// As many rows, from a point in the list, as the list shows unasked: each receiver
// taken to hold as many observations as the one shown last.
std::vector<std::int32_t> ListedRows(const TFBMain& window, int from, std::int64_t perReceiver)
{
    std::vector<std::int32_t> rows;
    const int count = static_cast<int>(window.receivers.size());
    // Example: with 400 observations a receiver, 10000/400 gives 25 rows; with 0 observations,
    // perReceiver counts as 1 and the list asks for 10000 rows. Rows stop at the list's end, so a
    // start near it gives fewer.
    const std::int64_t wanted = std::max<std::int64_t>(1, ListedWithoutAsking / std::max<std::int64_t>(1, perReceiver));
    for (int r = from; r < count && static_cast<std::int64_t>(rows.size()) < wanted; ++r)
        rows.push_back(r);
    return rows;
}

Timings ListRefills(TFBMain& window, int calls, std::int64_t perReceiver)
{
    Timings t;
    const int count = static_cast<int>(window.receivers.size());
    for (int i = 0; i < calls; ++i) {
        // The start stays below the last row. The list pointer arrives through the callback, and
        // the wait for an idle session lets the list open before it is read. A list that did not
        // open adds no timing.
        const std::vector<std::int32_t> rows = ListedRows(window, (i * 7919) % (count - 1), perReceiver);
        TransponderList::SelectExactly(*window.findChild<QTableView*>(QStringLiteral("TransponderList")), rows);
        TObsList* list = nullptr;
        window.Plots().ListObservations1Click([&list](TObsList* opened) { list = opened; });
        Bench::WaitWhile([&window] { return !window.session.IsIdle(); });
        if (list == nullptr)
            continue;
        // A click on another receiver releases what the list showed.
        Select(window, (rows.back() + 1) % count);
        window.ShowSelectedTransponder();
        // Only the refill is timed; the list is closed after each call, so the next one opens
        // afresh.
        t.Add(TimeMs([&] { list->OptionCheck(); }));
        list->close();
        QCoreApplication::processEvents();
    }
    return t;
}

}  // namespace

// What the command does and every option it takes; the parser knows no other.
const SurveyGen::bench_command_struct Command{
    "tessor_readgaps",
    "Times the three database reads the window makes on its own thread, as a person meets them,\n"
    "first with the database free, then while another program holds its write lock (an open write\n"
    "transaction that has changed rows):\n"
    "  click     a click in the transponder list shows the receiver (its observations read)\n"
    "  run end   the receiver shown when a run ends, read when the run left it without rows\n"
    "  obs list  the observation list filled again after a click elsewhere released what it lists\n"
    "For each it prints the longest and the mean time the window thread spent in the call, and how\n"
    "many calls went over 250 ms. The working folder is the folder current at start, as the\n"
    "program's. It needs a display (or QT_QPA_PLATFORM=offscreen).",
    {{"PROJECT.fbp", "the project file, opened from its database"},
     {"[CALLS]", "how many receivers are clicked (default 20)"}},
    {},
};

int main(int argc, char** argv)
{
    // Before the application object, which needs a display.
    if (SurveyGen::PrintHelpWhenAsked(argc, argv, Command))
        return 0;
    // The command takes only a project and an optional count; a first argument starting with -- is
    // refused with status 2.
    if (argc < 2 || argc > 3 || std::string(argv[1]).rfind("--", 0) == 0) {
        std::fprintf(stderr, "%s\n--help lists the options\n", Command.Usage().c_str());
        return 2;
    }
    const fs::path project = fs::absolute(argv[1]);
    // The path comes from the project file, before the window has opened it; the locked pass
    // checks again with the window's own path.
    LaterWriter writer(ProjectFileDatabasePath(project.string()));
    QApplication app(argc, argv);
    // Keeps printf and number parsing on a '.' decimal point whatever locale the application
    // object set from the environment.
    std::setlocale(LC_NUMERIC, "C");
    // A count that is no number reads as 0 and is raised to 1; the default is 20.
    const int calls = argc == 3 ? std::max(1, std::atoi(argv[2])) : 20;
    Bench::WindowServices services;

    int result = 0;
    {
        // In its own block, so the window is destroyed before the application object.
        TFBMain window;
        window.show();
        QCoreApplication::processEvents();
        std::error_code ec;
        // The error_code form leaves the working folder empty instead of throwing when the current
        // folder cannot be read.
        window.workingFolder = fs::current_path(ec).string();
        window.projectPath = project.string();
        window.rmdPath = ProjectRules::RmdPathOf(project.string());
        window.Project().OpenProject();
        // Waits for the project to finish opening, so the receivers are loaded before they are
        // counted.
        Bench::WaitWhile([&window] { return !window.session.IsIdle(); });
        const int count = static_cast<int>(window.receivers.size());
        std::printf("receivers %d\n", count);
        if (count == 0) {
            std::fprintf(stderr, "the project has no receivers\n");
            result = 1;
        } else {
            // Both passes click the same rows, so the free and locked figures are of the same
            // reads.
            const std::vector<int> rows = SpreadRows(count, calls);
            for (const bool locked : {false, true}) {
                // The locked pass runs only when the child took the lock and a probe confirms it;
                // otherwise it would print figures of a free database under the locked heading.
                if (locked && (!writer.Lock() || !WriteLockHeld(DBManager::DatabasePath(window.mainParms)))) {
                    std::fprintf(stderr, "the other program could not take the write lock\n");
                    result = 1;
                    break;
                }
                const char* lock = locked ? "write-locked" : "free";
                Report("click", lock, Clicks(window, rows));
                // Read after the clicks have filled the last clicked row's observations, and
                // before RunEnds empties them.
                const auto perReceiver =
                    static_cast<std::int64_t>(window.receivers[static_cast<std::size_t>(rows.back())].fbs.size());
                Report("run end", lock, RunEnds(window, rows));
                // A quarter as many refills as clicks, at least one: 20 calls give 5.
                Report("obs list", lock, ListRefills(window, std::max(1, calls / 4), perReceiver));
            }
        }
        // Cleared so that the window closes the project as unchanged.
        window.modified = false;
        window.close();
        QCoreApplication::processEvents();
    }
    return result;
}
