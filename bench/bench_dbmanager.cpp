// Project database throughput: a synthetic project of receivers with many observations
// written receiver by receiver through the database manager, beside the same rows put in
// through one plain prepared insert in one transaction; and reading one receiver's
// observations in a small and in a large project.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "Benchsqlite.h"
#include "database/Dbmanager.h"

namespace {

// Each template receiver carries this many observations, so the row counters below count receivers
// × 2000. BM_ReadFBs expects every read to return exactly this many, and Project swaps entries 10
// and 1500, so the value must stay above 1500.
constexpr int ObservationsPerReceiver = 2000;

std::filesystem::path BenchRoot()
{
    // The lambda runs once per process. The process id in the folder name keeps two runs at once
    // from sharing a folder, and leftovers from an earlier run with the same id are removed before
    // the folder is made.
    static const std::filesystem::path root = [] {
        auto path = std::filesystem::temp_directory_path() / ("tessor_bench_db_" + std::to_string(::getpid()));
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
        return path;
    }();
    return root;
}

struct RootCleanup {
    // The folder's name is made first, so it is still there when this goes at exit.
    RootCleanup() { BenchRoot(); }
    // The error_code overload is used so that a failed removal cannot throw while static objects
    // are being destroyed at exit.
    ~RootCleanup()
    {
        std::error_code error;
        std::filesystem::remove_all(BenchRoot(), error);
    }
} rootCleanup;

// Each call clears its named subfolder, for example <root>/plain, so the DBManager built from
// these parms opens an empty project. Project() calls it once per size, so its read projects are
// not cleared again.
tessor_parms_struct ProjectParms(const std::string& name)
{
    tessor_parms_struct parms;
    parms.Db_Folder = (BenchRoot() / name).string();
    parms.Project_Name = "bench";
    parms.Start_Year = 2024;
    std::filesystem::remove_all(parms.Db_Folder);
    return parms;
}

// A receiver with a full set of observations; only its key changes between receivers.
receiver_struct TemplateReceiver(std::int32_t rxFileId, std::int32_t obsFileId)
{
    receiver_struct r;
    r.file_id = rxFileId;
    r.version = 2.1;
    r.linename = "L1001";
    r.code = "N1";
    r.filename = "receivers.sps";
    r.label = "";
    r.status = ReceiverStatus::Failed;
    r.solved = true;
    r.sps_attributes.water_depth = 95.5;
    r.compute.E = 450000.5;
    r.compute.N = 6700000.25;
    r.compute.coefficients = {0.1, 0.2, 0.3, 0.4};
    r.rmd_count = 0;
    // The observation vector is sized once here; later only the receiver key changes, so every
    // receiver gets identical observation rows.
    r.fbs.resize(ObservationsPerReceiver);
    for (int j = 0; j < ObservationsPerReceiver; ++j) {
        FB_struct& fb = r.fbs[static_cast<size_t>(j)];
        fb.file_id = obsFileId;
        fb.idx = j;
        fb.ndx = 1;
        // For j = 250 the name is "S5002-50", with line "5002" and id "50": 100 shots per source
        // line.
        fb.name = "S" + std::to_string(5000 + j / 100) + "-" + std::to_string(j % 100);
        fb.s_line_name = std::to_string(5000 + j / 100);
        fb.s_id_name = std::to_string(j % 100);
        fb.s_index_name = "1";
        fb.r_line_name = "1001";
        fb.r_id_name = "2002";
        fb.r_index_name = "1";
        // For j = 1250 the day is 101 and the time 0.25. Day and time rise with j, so the
        // template's observations are already in time order.
        fb.day = 100 + j / 1000;
        fb.time = (j % 1000) / 1000.0;
        fb.s_idx = j;
        fb.Tline = 1001;
        fb.Tnum = 2002;
        fb.Tindex = 1;
        fb.observed = 1.5 + j * 1e-4;
        fb.dist = 1500 + j;
        fb.type = 'T';
        fb.SD = 0.002;
        fb.status = ObservationStatus::NotUsed;
        fb.active = true;
        fb.resid = 1e-4;
        fb.E = 450000 + j;
        fb.N = 6700000 - j;
    }
    return r;
}

void SetKey(receiver_struct& r, int i)
{
    r.linenum = 1000 + i / 200;
    r.num = 2000 + i % 200;
    r.sps_index = 1;
    r.id = -1;
}

// The two file ids are read back from the vector after WriteFileAttributes returns. They become
// the receiver's and the observations' file_id.
std::pair<std::int32_t, std::int32_t> WriteFiles(DBManager& m)
{
    file_attributes_struct rx;
    rx.type = 1;
    rx.path = "/survey/receivers.sps";
    file_attributes_struct obs;
    obs.type = 2;
    obs.path = "/survey/picks.txt";
    std::vector<file_attributes_struct> files{rx, obs};
    m.WriteFileAttributes(files);
    return {files[0].id, files[1].id};
}

// The same receiver and observation rows through plain prepared inserts in one transaction.
void BM_PlainInsert(benchmark::State& state)
{
    const int receivers = static_cast<int>(state.range(0));
    for (auto _ : state) {
        // The fresh database, the template and both prepared statements are set up outside the
        // timed span.
        state.PauseTiming();
        const tessor_parms_struct parms = ProjectParms("plain");
        DBManager m(parms);
        const auto [rxFile, obsFile] = WriteFiles(m);
        receiver_struct r = TemplateReceiver(rxFile, obsFile);
        sqlite3* db = m.GetDatabase()->GetConnection()->Handle();
        sqlite3_stmt* insertReceiver = nullptr;
        sqlite3_stmt* insertFB = nullptr;
        // Only the four key columns of the receiver row are written, so this path does less per
        // receiver than WriteReceiverFull.
        sqlite3_prepare_v2(db, "insert into receiver (file_id, linenum, num, sps_index) values (?, ?, ?, ?)", -1,
                           &insertReceiver, nullptr);
        // The observation insert uses the FB table's own SQL and BindFB, so its rows have the same
        // columns the manager writes.
        sqlite3_prepare_v2(db, m.GetDatabase()->FB->InsertSql().c_str(), -1, &insertFB, nullptr);
        state.ResumeTiming();

        // All 2000 × 2000 = 4,000,000 observation rows go in under this single transaction.
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        for (int i = 0; i < receivers; ++i) {
            SetKey(r, i);
            sqlite3_bind_int(insertReceiver, 1, r.file_id);
            sqlite3_bind_double(insertReceiver, 2, r.linenum);
            sqlite3_bind_double(insertReceiver, 3, r.num);
            sqlite3_bind_int(insertReceiver, 4, r.sps_index);
            sqlite3_step(insertReceiver);
            sqlite3_reset(insertReceiver);
            // The new receiver's rowid must be taken after its step and before any other insert,
            // since it is the parent id bound into each of that receiver's observations.
            const auto id = static_cast<std::int32_t>(sqlite3_last_insert_rowid(db));
            for (const FB_struct& fb : r.fbs) {
                BindFB(insertFB, fb, id);
                if (sqlite3_step(insertFB) != SQLITE_DONE)
                    state.SkipWithError("plain insert failed");
                sqlite3_reset(insertFB);
            }
        }
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);

        state.PauseTiming();
        sqlite3_finalize(insertReceiver);
        sqlite3_finalize(insertFB);
        state.ResumeTiming();
    }
    // With 2000 receivers this is 4,000,000 rows per iteration. kIsRate divides the total by the
    // measured time, giving rows per second.
    const double rows = static_cast<double>(receivers) * ObservationsPerReceiver;
    state.counters["fb_rows_per_s"] = benchmark::Counter(rows * static_cast<double>(state.iterations()),
                                                         benchmark::Counter::kIsRate);
}

// Every receiver through DBManager::WriteReceiverFull, one transaction each.
void BM_WriteReceiverFull(benchmark::State& state)
{
    const int receivers = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        const tessor_parms_struct parms = ProjectParms("manager");
        DBManager m(parms);
        const auto [rxFile, obsFile] = WriteFiles(m);
        receiver_struct r = TemplateReceiver(rxFile, obsFile);
        state.ResumeTiming();
        // Only this loop is timed; each call writes one receiver and its 2000 observations.
        for (int i = 0; i < receivers; ++i) {
            SetKey(r, i);
            if (!m.WriteReceiverFull(r))
                state.SkipWithError("WriteReceiverFull failed");
        }
    }
    const double rows = static_cast<double>(receivers) * ObservationsPerReceiver;
    state.counters["fb_rows_per_s"] = benchmark::Counter(rows * static_cast<double>(state.iterations()),
                                                         benchmark::Counter::kIsRate);
}

// Projects built once per size, through the manager in one scoped transaction.
const tessor_parms_struct& Project(int receivers)
{
    // Built projects are cached by receiver count for the whole process. Node-based std::map keeps
    // the returned references valid when later sizes are added.
    static std::map<int, tessor_parms_struct> built;
    auto found = built.find(receivers);
    if (found != built.end())
        return found->second;
    tessor_parms_struct parms = ProjectParms("read_" + std::to_string(receivers));
    DBManager m(parms);
    const auto [rxFile, obsFile] = WriteFiles(m);
    receiver_struct r = TemplateReceiver(rxFile, obsFile);
    // Observations out of time order, so the read pays for its sort as it would.
    std::swap(r.fbs[10], r.fbs[1500]);
    DBManager::ScopedTransaction tx(m);
    for (int i = 0; i < receivers; ++i) {
        SetKey(r, i);
        // The result is not checked here; BM_ReadFBs finds a bad build when a read comes back
        // short.
        m.WriteReceiverFull(r);
    }
    // All receivers of the project are committed at once.
    tx.Commit();
    return built.emplace(receivers, parms).first->second;
}

void BM_ReadFBs(benchmark::State& state)
{
    const int receivers = static_cast<int>(state.range(0));
    // The first call for a size builds the project before the timed loop, so building is never
    // measured.
    const tessor_parms_struct& parms = Project(receivers);
    DBManager m(parms);
    std::vector<std::int32_t> ids;
    auto result = m.GetDatabase()->GetConnection()->Query("select id from receiver");
    // The current row is read before Next is called, so a non-null result is taken as standing on
    // its first row.
    for (bool more = result != nullptr; more; more = result->Next())
        ids.push_back(result->GetInt(0));
    result.reset();
    receiver_struct r;
    // With a fixed seed, every run visits the same sequence of receivers.
    std::uint64_t pick = 88172645463325252ULL;
    for (auto _ : state) {
        // A receiver anywhere in the project, as the adjustment run visits them.
        pick ^= pick << 13;
        pick ^= pick >> 7;
        pick ^= pick << 17;
        // The pick is reduced modulo the id count. With 250 receivers it selects one of 250 ids.
        r.id = ids[static_cast<size_t>(pick % ids.size())];
        // Every receiver was written from the template, so any read other than exactly 2000
        // observations counts as a failure.
        if (!m.ReadFBs(r) || r.fbs.size() != ObservationsPerReceiver)
            state.SkipWithError("ReadFBs failed");
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * ObservationsPerReceiver);
}

}  // namespace

// One iteration, because each run writes 4,000,000 rows into a new database. Wall-clock time is
// reported.
BENCHMARK(BM_PlainInsert)->Arg(2000)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_WriteReceiverFull)->Arg(2000)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
// 250 and 2000 receivers compare one receiver's read cost in a small and in a large project.
BENCHMARK(BM_ReadFBs)->Arg(250)->Arg(2000)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
