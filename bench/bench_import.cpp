// Import of a generated survey of 2,000 receivers with 2,000 picks each (4,000,000
// observations in 20 data files of the SPS V2.1 preset, 100 of the 2,000 shots each) into a
// fresh project database through the whole import, beside its two parts measured in the
// same run: reading the data files, and a plain insert of the same rows (prepared inserts
// of the receiver and observation rows, one transaction per file, no lookups). Both parts
// go file by file and release each file's observations before the next, as the import
// does, so none of them holds more than one file's observations. Reports seconds of each,
// their ratio, and each phase's own peak memory: the process's high-water mark during the
// phase, started from its resident size once freed storage went back to the system
// (reported as *_start_MiB).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "Benchmemory.h"
#include "Benchsqlite.h"
#include "compute/Transpondermatch.h"
#include "database/Dbmanager.h"
#include "import/Fbfiles.h"
#include "import/Importdriver.h"
#include "import/Inputfiles.h"
#include "import/Readfbfiles.h"
#include "model/Recordsearch.h"

namespace {

constexpr int ShotCount = 2000;
constexpr int ReceiverCount = 2000;
constexpr int DataFileCount = 20;
constexpr int ShotsPerFile = ShotCount / DataFileCount;
constexpr int ReceiversPerLine = 1000;
const char* const ObservationFormat = "SSSSSSSSSS ssssssssss ddd hhhhhhhh RRRRRRRRRR rrrrrrrrrr n T xxxxxxx";

double ReceiverLine(int r) { return 2001.0 + r / ReceiversPerLine; }
double ReceiverPoint(int r) { return 101.0 + r % ReceiversPerLine; }
std::string DataFileName(int f) { return "picks" + std::to_string(f + 1) + ".txt"; }

class Survey {
public:
    Survey()
    {
        root_ = std::filesystem::temp_directory_path() / ("tessor-bench-import-" + std::to_string(::getpid()));
        std::filesystem::remove_all(root_);
        for (const char* folder : {"src", "rcv", "data"})
            std::filesystem::create_directories(root_ / folder);
        char record[160];
        {
            std::ofstream out(root_ / "src" / "shots.s", std::ios::binary);
            out << "H00 SPS format version number    SPS 2.1\r\n";
            for (int s = 0; s < ShotCount; ++s) {
                const int t = s * 10;
                std::snprintf(record, sizeof record, "S%10.0f%10.0f  1E1%14s%6.1f%9.1f%10.1f%6s%3d%02d%02d%02d\r\n",
                              1001.0, 1001.0 + s, "", 5.0, 500000.0 + s * 25.0, 6000000.0, "", 100, t / 3600,
                              t / 60 % 60, t % 60);
                out << record;
            }
        }
        {
            std::ofstream out(root_ / "rcv" / "preplot.r", std::ios::binary);
            out << "H00 SPS format version number    SPS 2.1\r\n";
            for (int r = 0; r < ReceiverCount; ++r) {
                std::snprintf(record, sizeof record, "R%10.0f%10.0f  1G1%14s%6.1f%9.1f%10.1f%6.1f%3d%s\r\n",
                              ReceiverLine(r), ReceiverPoint(r), "", 0.0, 500000.0 + (r % ReceiversPerLine) * 25.0,
                              6000400.0 + (r / ReceiversPerLine) * 400.0, 41.0, 253, "145210");
                out << record;
            }
        }
        for (int f = 0; f < DataFileCount; ++f) {
            std::ofstream out(root_ / "data" / DataFileName(f), std::ios::binary);
            for (int s = f * ShotsPerFile; s < (f + 1) * ShotsPerFile; ++s) {
                const int t = s * 10;
                char clock[16];
                std::snprintf(clock, sizeof clock, "%02d:%02d:%02d", t / 3600, t / 60 % 60, t % 60);
                for (int r = 0; r < ReceiverCount; ++r) {
                    std::snprintf(record, sizeof record, "%10.2f %10.2f %3d %8s %10.2f %10.2f %1d %c %7.1f\r\n",
                                  1001.0, 1001.0 + s, 100, clock, ReceiverLine(r), ReceiverPoint(r), 1, 'T',
                                  500.0 + (s + r) % 4000 * 0.5);
                    out << record;
                }
            }
        }
    }
    ~Survey()
    {
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }
    std::filesystem::path Root() const { return root_; }

    tessor_parms_struct Parms(const std::string& name) const
    {
        tessor_parms_struct parms;
        parms.Db_Folder = (root_ / ("db-" + name)).string();
        parms.Project_Name = name;
        parms.Start_Year = 2020;
        fbformat_struct format;
        format.Fileformat = 6;
        format.Format = ObservationFormat;
        parms.Fb_Formats.push_back(format);
        return parms;
    }

private:
    std::filesystem::path root_;
};

class BenchHost : public ImportHost {
public:
    std::string GetStatusText() override { return status_; }
    void SetStatusText(const std::string& text) override { status_ = text; }
    std::int32_t AskSpsFormatRevision(const std::string&) override { return 2; }
    bool ReportProgress(std::int64_t, std::int64_t) override { return true; }
    bool IsClosing() override { return false; }
    void ClearTransponderList() override {}
    void RefreshTransponderList() override {}
    void SetImportBusy(bool) override {}
    void ShowLogWindow(const std::string&, const std::vector<std::string>& lines) override { shown += lines.size(); }
    void TranspondersLoaded() override {}
    std::size_t shown = 0;

private:
    std::string status_;
};

double Seconds(std::chrono::steady_clock::time_point from)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

std::size_t CountObservations(const std::vector<receiver_struct>& receivers)
{
    std::size_t n = 0;
    for (const receiver_struct& r : receivers)
        n += r.fbs.size();
    return n;
}

// What the readers are handed: the data files, the shots, no preplot.
struct ReadingInput {
    explicit ReadingInput(const Survey& survey) : parms(survey.Parms("plain"))
    {
        for (int f = 0; f < DataFileCount; ++f) {
            file_attributes_struct file((survey.Root() / "data" / DataFileName(f)).string());
            file.id = f + 1;
            file.type = DataFileType;
            files.push_back(file);
        }
        sources.resize(ShotCount);
        for (int s = 0; s < ShotCount; ++s) {
            source_struct& source = sources[static_cast<std::size_t>(s)];
            source.linenum = 1001.0;
            source.num = 1001.0 + s;
            source.day = 100;
            source.time = s * 10;
        }
    }
    tessor_parms_struct parms;
    std::vector<file_attributes_struct> files;
    std::vector<source_struct> sources;
    std::vector<receiver_struct> preplot, transponders;
};

// Reads the data files one after the other, handing each file's observations to
// perFile before they are released. False when a reader failed.
bool ReadFileByFile(ReadingInput& input, const std::function<void(std::size_t)>& perFile)
{
    fb_read_context_struct context(input.parms, input.files, input.sources, input.preplot, input.transponders);
    context.fileRead = [&](std::size_t i, bool) {
        perFile(i);
        std::vector<receiver_struct>().swap(input.transponders);
    };
    return ReadFbFiles(context);
}

// Starts a phase's peak from the memory that is in use, not from storage kept by the
// allocator for an earlier phase. Answers the resident size it starts from.
double StartPhasePeak()
{
    ReleaseFreedMemory();
    ResetPeakMemory();
    return CurrentMemoryMiB();
}

void BM_ImportSurvey(benchmark::State& state)
{
    static const Survey survey;
    const std::size_t allObservations = static_cast<std::size_t>(ShotCount) * ReceiverCount;
    for (auto _ : state) {
        // Reading: the data files against the shots, one file's observations held at a time.
        double readStart = 0.0;
        double readPeak = 0.0;
        double readSeconds = 0.0;
        {
            ReadingInput input(survey);
            std::size_t read = 0;
            std::size_t mostHeld = 0;
            readStart = StartPhasePeak();
            const auto start = std::chrono::steady_clock::now();
            if (!ReadFileByFile(input, [&](std::size_t) {
                    const std::size_t held = CountObservations(input.transponders);
                    read += held;
                    mostHeld = std::max(mostHeld, held);
                }))
                state.SkipWithError("reading failed");
            readSeconds = Seconds(start);
            readPeak = PeakMemoryMiB();
            if (read != allObservations || mostHeld * DataFileCount != allObservations)
                state.SkipWithError("not every observation was read, or more than one file's were held");
        }

        // Plain insert of the same rows into a fresh database, each file's rows as soon as
        // the file is read; only the inserts are timed, and the phase's peak is the highest
        // of the inserts' own (each with its file's observations in memory).
        double insertSeconds = 0.0;
        double insertPeak = 0.0;
        {
            ReadingInput input(survey);
            DBManager manager(input.parms);
            for (file_attributes_struct& file : input.files)
                manager.WriteFileAttribute(file);
            sqlite3* db = manager.GetDatabase()->GetConnection()->Handle();
            sqlite3_stmt* insertReceiver = nullptr;
            sqlite3_stmt* insertFB = nullptr;
            sqlite3_prepare_v2(db, "insert into receiver (file_id, linenum, num, sps_index) values (?, ?, ?, ?)", -1,
                               &insertReceiver, nullptr);
            sqlite3_prepare_v2(db, manager.GetDatabase()->FB->InsertSql().c_str(), -1, &insertFB, nullptr);
            std::map<std::tuple<double, double, std::int32_t>, std::int32_t> receiverIds;
            std::size_t inserted = 0;
            StartPhasePeak();
            if (!ReadFileByFile(input, [&](std::size_t i) {
                    ReleaseFreedMemory();
                    ResetPeakMemory();
                    const auto start = std::chrono::steady_clock::now();
                    const std::int32_t fileId = input.files[i].id;
                    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
                    for (const receiver_struct& r : input.transponders) {
                        if (r.fbs.empty())
                            continue;
                        const auto key = std::make_tuple(r.linenum, r.num, r.sps_index);
                        auto found = receiverIds.find(key);
                        if (found == receiverIds.end()) {
                            sqlite3_bind_int(insertReceiver, 1, fileId);
                            sqlite3_bind_double(insertReceiver, 2, r.linenum);
                            sqlite3_bind_double(insertReceiver, 3, r.num);
                            sqlite3_bind_int(insertReceiver, 4, r.sps_index);
                            if (sqlite3_step(insertReceiver) != SQLITE_DONE)
                                state.SkipWithError("receiver insert failed");
                            sqlite3_reset(insertReceiver);
                            found = receiverIds.emplace(key, static_cast<std::int32_t>(sqlite3_last_insert_rowid(db)))
                                        .first;
                        }
                        for (const FB_struct& fb : r.fbs) {
                            BindFB(insertFB, fb, found->second);
                            if (sqlite3_step(insertFB) != SQLITE_DONE)
                                state.SkipWithError("observation insert failed");
                            sqlite3_reset(insertFB);
                            ++inserted;
                        }
                    }
                    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
                    insertSeconds += Seconds(start);
                    insertPeak = std::max(insertPeak, PeakMemoryMiB());
                }))
                state.SkipWithError("reading failed");
            sqlite3_finalize(insertReceiver);
            sqlite3_finalize(insertFB);
            if (inserted != allObservations)
                state.SkipWithError("not every observation was inserted");
        }

        // The whole import into a fresh project database.
        tessor_parms_struct parms = survey.Parms("import");
        ImportState lists;
        BenchHost host;
        ImportContext context(parms, lists, host);
        context.Pages.SFolder = (survey.Root() / "src").string();
        context.Pages.RFolder = (survey.Root() / "rcv").string();
        context.Pages.XFolder = (survey.Root() / "data").string();
        context.Pages.SDstList = {"shots.s"};
        context.Pages.RDstList = {"preplot.r"};
        for (int f = 0; f < DataFileCount; ++f)
            context.Pages.XDstList.push_back({DataFileName(f), 1});
        const double importStart = StartPhasePeak();
        const auto start = std::chrono::steady_clock::now();
        InputFilesChanged(context);
        SyncInputFiles(context);
        if (!LoadInputFiles(context, true, false, MatchTranspondersToPreplot))
            state.SkipWithError("the import failed");
        const double importSeconds = Seconds(start);
        const double importPeak = PeakMemoryMiB();
        if (lists.Transponders.size() != ReceiverCount)
            state.SkipWithError("not every receiver was imported");

        state.SetIterationTime(importSeconds);
        state.counters["read_s"] = readSeconds;
        state.counters["plain_insert_s"] = insertSeconds;
        state.counters["import_s"] = importSeconds;
        state.counters["import_over_read_plus_insert"] = importSeconds / (readSeconds + insertSeconds);
        state.counters["read_start_MiB"] = readStart;
        state.counters["read_peak_MiB"] = readPeak;
        state.counters["insert_peak_MiB"] = insertPeak;
        state.counters["import_start_MiB"] = importStart;
        state.counters["import_peak_MiB"] = importPeak;
        std::filesystem::remove_all(parms.Db_Folder);
        std::filesystem::remove_all(survey.Parms("plain").Db_Folder);
    }
}
BENCHMARK(BM_ImportSurvey)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
