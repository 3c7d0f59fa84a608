// Times the Plot button's import after one data file changed, without windows, against the
// import of that one file into a project that does not hold it yet; --help lists the steps
// and options. The project's own database is left alone: the databases live in FOLDER.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "Benchargs.h"
#include "Benchmemory.h"
#include "Benchmessages.h"
#include "compute/Transpondermatch.h"
#include "database/Dbmanager.h"
#include "framework/app/Messageservice.h"
#include "framework/utils/Pathutils.h"
#include "import/Importcontext.h"
#include "import/Importdriver.h"
#include "import/Inputfiles.h"
#include "import/Projectdatabase.h"
#include "model/Tessorprojectmanager.h"

namespace fs = std::filesystem;

namespace {

class QuietHost final : public ImportHost {
public:
    std::string GetStatusText() override { return {}; }
    void SetStatusText(const std::string&) override {}
    std::int32_t AskSpsFormatRevision(const std::string&) override { return 2; }
    bool ReportProgress(std::int64_t, std::int64_t) override { return true; }
    bool IsClosing() override { return false; }
    void ClearTransponderList() override {}
    void RefreshTransponderList() override {}
    void SetImportBusy(bool) override {}
    void ShowLogWindow(const std::string& caption, const std::vector<std::string>& lines) override
    {
        std::size_t shown = 0;
        for (const std::string& line : lines)
            if (!line.empty() && shown++ < 5)
                std::fprintf(stderr, "%s: %s\n", caption.c_str(), line.c_str());
    }
    void TranspondersLoaded() override {}
};

// The largest size the log file reaches while it watches.
class LogWatch {
public:
    explicit LogWatch(std::string path) : path_(std::move(path) + "-wal"), thread_([this] { Watch(); }) {}
    ~LogWatch()
    {
        stop_ = true;
        thread_.join();
    }
    std::int64_t PeakBytes() const { return peak_; }

private:
    void Watch()
    {
        while (!stop_) {
            struct stat st {};
            if (::stat(path_.c_str(), &st) == 0 && st.st_size > peak_)
                peak_ = st.st_size;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    std::string path_;
    std::atomic<bool> stop_{false};
    std::atomic<std::int64_t> peak_{0};
    std::thread thread_;
};

// Lets the peak start again from the memory in use; false when the kernel does not.
bool RestartPeak()
{
    ReleaseFreedMemory();
    ResetPeakMemory();
    return PeakMemoryMiB() <= CurrentMemoryMiB() + 1.0;
}

// Whether a step's peak started again: a peak measured from outside the process then shows
// the last step's alone.
bool peakRestarted = false;

// One step timed, with the log watched.
void Step(const char* name, const std::string& database, const std::function<bool()>& body)
{
    const bool ownPeak = RestartPeak();
    peakRestarted = peakRestarted || ownPeak;
    const auto start = std::chrono::steady_clock::now();
    const double cpu = ProcessCpuSeconds();
    bool ok = false;
    std::int64_t log = 0;
    {
        LogWatch watch(database);
        ok = body();
        log = watch.PeakBytes();
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%-8s %9.3f s   cpu %8.3f s   %s %8.1f MB   log peak %8.1f MB%s\n", name, seconds,
                ProcessCpuSeconds() - cpu, ownPeak ? "step peak" : "process peak", PeakMemoryMiB(), log / 1048576.0,
                ok ? "" : "   FAILED");
    std::fflush(stdout);
}

void RemoveDatabase(const std::string& path)
{
    for (const char* suffix : {"", "-wal", "-shm", "-journal"})
        fs::remove(path + suffix);
}

// A new time for the file, in another whole second than it had and ten seconds in the past:
// moved on instead, it would run ahead of the clock after a few runs, and a file dated in
// the future counts as changed at every comparison, so the same step would read it again.
void TouchInThePast(const fs::path& file)
{
    using namespace std::chrono;
    const auto before = fs::last_write_time(file);
    auto when = fs::file_time_type::clock::now() - seconds(10);
    if (floor<seconds>(when) == floor<seconds>(before))
        when -= seconds(2);
    fs::last_write_time(file, when);
}

// A device with a wrong clock: the file dated a day ahead, its bytes as they were.
void DateAheadOfTheClock(const fs::path& file)
{
    fs::last_write_time(file, fs::file_time_type::clock::now() + std::chrono::hours(24));
}

// The file's first pick, or every pick (a line picked again), changed in place (a record of
// fields separated by commas, the value last), so that the file is not held in memory: its
// value goes up by one in its last place, carried over its digits, so that every run gives a
// value the file never held and never a touch. Its time moves (TouchInThePast). False when no
// pick has a digit left to carry into. type: the records' type field (",T," picks, ",L,"
// ranges).
bool ChangeValues(const fs::path& file, bool every, const char* type)
{
    std::fstream io(file, std::ios::binary | std::ios::in | std::ios::out);
    std::string line;
    bool changedAny = false;
    for (std::streamoff start = 0; !(changedAny && !every) && std::getline(io, line); start = io.tellg()) {
        const std::streamoff next = io.tellg();
        bool changed = false;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const std::size_t field = line.rfind(',');
        if (line.find(type) == std::string::npos || field == std::string::npos)
            continue;
        std::string value = line.substr(field + 1);
        // 9s become 0s up to the first digit below 9; a value of 9s alone keeps its width
        // only by a lost digit, so the next pick is taken.
        std::size_t k = value.size();
        while (k > 0) {
            --k;
            if (value[k] == '.')
                continue;
            if (value[k] < '0' || value[k] > '9') {
                k = std::string::npos;
                break;
            }
            if (value[k] < '9') {
                ++value[k];
                changed = true;
                break;
            }
            value[k] = '0';
        }
        if (!changed)
            continue;
        changedAny = true;
        io.clear();
        io.seekp(start + static_cast<std::streamoff>(field + 1));
        io.write(value.data(), static_cast<std::streamsize>(value.size()));
        io.seekg(next);
    }
    io.close();
    TouchInThePast(file);
    // On the disk before the step is timed, not written back during it.
    ::sync();
    return changedAny;
}

// The picks, or the ranges of a file that holds no pick (a line measured again).
bool ChangePicks(const fs::path& file, bool every)
{
    return ChangeValues(file, every, ",T,") || ChangeValues(file, every, ",L,");
}

// The Plot button's import: the files compared, what went purged, the changed ones read.
bool PlotImport(ImportContext& context)
{
    InputFilesChanged(context);
    if (!SyncInputFiles(context))
        return false;
    return LoadInputFiles(context, true, false, MatchTranspondersToPreplot);
}

// Whether the database of the project without the file still records the files as they
// are: a step that touched them (every) leaves it recording older times, and its add would
// read every file again.
bool TemplateHoldsFiles(tessor_parms_struct parms, const import_pages_struct& pages, ImportHost& host)
{
    ImportState state;
    ImportContext context(parms, state, host);
    context.Pages = pages;
    // Its answer is always yes (every used file starts not compared): the rows are compared here.
    InputFilesChanged(context);
    if (!state.ComparisonErrors.empty() || state.DbFileList.size() != state.UsedFileList.size())
        return false;
    for (const file_attributes_struct& used : state.UsedFileList) {
        const auto stored = std::find_if(state.DbFileList.begin(), state.DbFileList.end(),
                                         [&](const file_attributes_struct& row) {
                                             return row.path == used.path && row.type == used.type;
                                         });
        if (stored == state.DbFileList.end() || stored->status != FileStatusUnchanged ||
            !FileUnchangedSinceRead(used, *stored))
            return false;
    }
    return true;
}

// A project opened without a database: every input file read.
bool OpenImport(ImportContext& context)
{
    InputFilesChanged(context);
    SyncInputFiles(context);
    return LoadInputFiles(context, true, true, MatchTranspondersToPreplot);
}

// What the command does and every option it takes; the parser knows no other.
const SurveyGen::bench_command_struct Command{
    "tessor_plotimport",
    "Times the Plot button's import after one data file changed, without windows, against the\n"
    "import of that one file into a project that does not hold it yet. Each step prints its time,\n"
    "processor time, its own peak resident memory (\"process peak\" where the kernel cannot start\n"
    "the peak again) and the largest size the write-ahead log reached:\n"
    "  open     every input file read into a fresh database (a project opened without one)\n"
    "  reopen   the lists read from that database (the project opened again)\n"
    "  plot     data file N touched, then Plot: compare, and read its bytes to compare them\n"
    "  same     Plot again with nothing changed: the comparison alone\n"
    "  future   data file N dated a day ahead of the clock, then Plot twice (future, future2): a\n"
    "           file dated ahead is compared by its bytes at every Plot until its time passes\n"
    "  changed  one pick of data file N (a range where it holds no pick) changed to a value it\n"
    "           never held, then Plot\n"
    "  repicked every pick of data file N changed so (a line picked again; the ranges of a file\n"
    "           without picks), then Plot\n"
    "  every    the source files touched, then Plot: every input file read again, unless\n"
    "           their rows hold the digest of their bytes (then their bytes alone are read)\n"
    "  add      a second database holding every file but N, then Plot with N added\n"
    "The project's own database is left alone. The data file's picks are changed for good. Each\n"
    "step starts the kernel's peak again, so a peak measured from outside (/usr/bin/time) is the\n"
    "last step's alone.",
    {{"PROJECT.fbp", "the project file"}},
    {
        {"file", "N", "the data file changed and added, counted from 1 (default 1)"},
        {"work", "FOLDER", "the folder of the databases (default: Plotrun beside the project file)"},
        {"keep", "", "start from the databases FOLDER holds (no open step)"},
        {"only", "plot|changed|repicked|every|add",
         "run the Plot steps, the changed step, the repicked step, the every step or the add step alone"},
    },
};

}  // namespace

int main(int argc, char** argv)
{
    if (SurveyGen::PrintHelpWhenAsked(argc, argv, Command))
        return 0;
    try {
        const SurveyGen::BenchArgs args(argc, argv, Command);
        if (args.Positional().size() != 1) {
            std::fprintf(stderr, "%s\n--help lists the options\n", Command.Usage().c_str());
            return 2;
        }
        Bench::AnsweringMessageService boxes;
        App::SetMessageService(&boxes);
        const fs::path projectFile = fs::absolute(args.Positional()[0]);
        tessor_parms_struct parms;
        double version = 0.0;
        if (!LoadProjectFile(projectFile.string(), version, parms)) {
            std::fprintf(stderr, "cannot read %s\n", projectFile.string().c_str());
            return 1;
        }
        parms.Project_Name = projectFile.stem().string();
        const fs::path work = args.Text("work", "").empty() ? projectFile.parent_path() / "Plotrun"
                                                            : fs::absolute(fs::path(args.Text("work", "")));
        // The project's relative folders are its own working folder's, as in the window.
        const Utils::ScopedCurrentFolder projectFolder(ProjectWorkingFolder(projectFile.string()));
        parms.Db_Folder = (work / "Database").string();
        parms.Db_Folder_Is_File_Folder = false;
        fs::create_directories(parms.Db_Folder);
        const std::string database = DBManager::DatabasePath(parms);
        const import_pages_struct pages = PagesOf(parms);
        const std::size_t fileNumber = static_cast<std::size_t>(std::stoi(args.Text("file", "1")));
        if (fileNumber < 1 || fileNumber > pages.XDstList.size()) {
            std::fprintf(stderr, "the project has %zu data files\n", pages.XDstList.size());
            return 2;
        }
        const used_data_file_struct changed = pages.XDstList[fileNumber - 1];
        const fs::path changedPath = fs::path(pages.XFolder) / changed.name;
        std::printf("data file %s of %zu\n", changedPath.string().c_str(), pages.XDstList.size());
        QuietHost host;

        const std::string only = args.Text("only", "");
        if (!args.Has("keep") || !fs::exists(database)) {
            RemoveDatabase(database);
            tessor_parms_struct p = parms;
            ImportState lists;
            ImportContext context(p, lists, host);
            context.Pages = pages;
            Step("open", database, [&] { return OpenImport(context); });
        }

        if (only.empty() || only == "plot" || only == "changed" || only == "repicked") {
            tessor_parms_struct p = parms;
            ImportState lists;
            ImportContext context(p, lists, host);
            context.Pages = pages;
            Step("reopen", database, [&] { return ReadDatabase(context); });
            if (only == "plot" || only.empty()) {
                TouchInThePast(changedPath);
                Step("plot", database, [&] { return PlotImport(context); });
                Step("same", database, [&] { return PlotImport(context); });
                DateAheadOfTheClock(changedPath);
                Step("future", database, [&] { return PlotImport(context); });
                Step("future2", database, [&] { return PlotImport(context); });
                TouchInThePast(changedPath);
            }
            if (only == "changed" || only.empty()) {
                if (!ChangePicks(changedPath, false))
                    std::fprintf(stderr, "no pick of %s could be changed: the changed step measures a touch\n",
                                 changedPath.string().c_str());
                Step("changed", database, [&] { return PlotImport(context); });
            }
            if (only == "repicked" || only.empty()) {
                if (!ChangePicks(changedPath, true))
                    std::fprintf(stderr, "no pick of %s could be changed: the repicked step measures a touch\n",
                                 changedPath.string().c_str());
                Step("repicked", database, [&] { return PlotImport(context); });
            }
        }

        if (only.empty() || only == "every") {
            tessor_parms_struct p = parms;
            ImportState lists;
            ImportContext context(p, lists, host);
            context.Pages = pages;
            ReadDatabase(context);
            for (const std::string& name : pages.SDstList) {
                const fs::path source = fs::path(pages.SFolder) / name;
                TouchInThePast(source);
            }
            Step("every", database, [&] { return PlotImport(context); });
        }

        // Without its only data file a project cannot be opened, and Plot would add nothing.
        if ((only.empty() || only == "add") && pages.XDstList.size() < 2) {
            std::printf("add      not measured: the project has one data file, and a project without it "
                        "has nothing to add it to\n");
        } else if (only.empty() || only == "add") {
            // The project without the file is kept as a template, each run on a copy.
            tessor_parms_struct q = parms;
            q.Db_Folder = (work / "Without").string();
            fs::create_directories(q.Db_Folder);
            const std::string tmpl = DBManager::DatabasePath(q);
            import_pages_struct without = pages;
            without.XDstList.erase(without.XDstList.begin() + static_cast<std::ptrdiff_t>(fileNumber - 1));
            if (!args.Has("keep") || !fs::exists(tmpl) || !TemplateHoldsFiles(q, without, host)) {
                RemoveDatabase(tmpl);
                ImportState setup;
                ImportContext setupContext(q, setup, host);
                setupContext.Pages = without;
                if (!OpenImport(setupContext))
                    std::fprintf(stderr, "the project without the file could not be imported\n");
            }
            q.Db_Folder = (work / "Added").string();
            fs::create_directories(q.Db_Folder);
            const std::string other = DBManager::DatabasePath(q);
            RemoveDatabase(other);
            fs::copy_file(tmpl, other);
            ImportState added;
            ImportContext addContext(q, added, host);
            addContext.Pages = without;
            ReadDatabase(addContext);
            addContext.Pages = pages;
            // The copy on the disk before the step is timed, not written back during it.
            ::sync();
            Step("add", other, [&] { return PlotImport(addContext); });
            RemoveDatabase(other);
        }
        App::SetMessageService(nullptr);
        if (peakRestarted)
            std::printf("note: each step started the kernel's peak again: a peak measured from outside the\n"
                        "      process (/usr/bin/time) is the last step's alone\n");
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tessor_plotimport: %s\n", e.what());
        return 1;
    }
}
