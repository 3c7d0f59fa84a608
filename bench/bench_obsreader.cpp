// Reading speed of the single-observation reader over a generated file of the SPS V2.1
// preset: 5,000,000 pick records matched by time against 100,000 shots, 2,000
// transponders, the observations handed on in batches as the import stores them. Reports
// observations per second and the process's peak memory. And the cost of one small file
// read whole.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "Benchmemory.h"
#include "import/Dataformat.h"
#include "import/Observationlinereader.h"
#include "import/Singleobsfile.h"
#include "model/Tessordefinitions.h"

namespace {

// 100,000 shots × 50 records give the 5,000,000 observations every check below expects.
constexpr int ShotCount = 100000;
constexpr int ObservationsPerShot = 50;
constexpr int PointsPerLine = 1000;
constexpr int TransponderCount = 2000;

// Shots are 10 seconds apart from day 100. For example, shot 8640 reaches 86,400 s, so its day is
// 101 and its seconds 0.
int ShotDay(int shot) { return 100 + shot * 10 / 86400; }
int ShotSeconds(int shot) { return shot * 10 % 86400; }

class GeneratedFile {
public:
    // The file has one header line, then 50 CRLF records per shot, all written through a 128-byte
    // buffer.
    GeneratedFile()
    {
        path_ = std::filesystem::temp_directory_path() / ("tessor-bench-obs-" + std::to_string(::getpid()) + ".txt");
        std::ofstream out(path_, std::ios::binary | std::ios::trunc);
        out << "Generated observations of the SPS V2.1 preset\r\n";
        char record[128];
        for (int shot = 0; shot < ShotCount; ++shot) {
            const int seconds = ShotSeconds(shot);
            char clock[16];
            std::snprintf(clock, sizeof clock, "%02d:%02d:%02d", seconds / 3600, seconds / 60 % 60, seconds % 60);
            for (int j = 0; j < ObservationsPerShot; ++j) {
                const int receiver = (shot * ObservationsPerShot + j) % TransponderCount;
                std::snprintf(record, sizeof record, "%10.2f %10.2f %3d %8s %10.2f %10.2f %1d %c %7.1f\r\n",
                              1001.0 + shot / 5000, 1001.0 + shot % 5000, ShotDay(shot), clock,
                              2001.0 + receiver / PointsPerLine, 101.0 + receiver % PointsPerLine, 1, 'T',
                              500.0 + (shot + j) % 4000 * 0.5);
                out << record;
            }
        }
    }
    // The error_code overload keeps a failed removal from throwing during static destruction.
    ~GeneratedFile()
    {
        std::error_code ignored;
        std::filesystem::remove(path_, ignored);
    }
    std::string Path() const { return path_.string(); }

private:
    std::filesystem::path path_;
};

// Each source's line, point, day and time are computed as in the generated records, so every
// record can find its shot.
std::vector<source_struct> Shots()
{
    std::vector<source_struct> sources(ShotCount);
    for (int shot = 0; shot < ShotCount; ++shot) {
        source_struct& s = sources[static_cast<std::size_t>(shot)];
        s.linenum = 1001.0 + shot / 5000;
        s.num = 1001.0 + shot % 5000;
        s.day = ShotDay(shot);
        s.time = ShotSeconds(shot);
        s.E = 500000.0 + shot % 5000 * 25.0;
        s.N = 6000000.0 + shot / 5000 * 100.0;
    }
    return sources;  // already in time order
}

// The process's peak resident memory in MiB (VmHWM), 0 when unknown.
void BM_ReadSpsV21ObservationFile(benchmark::State& state)
{
    // Function-local static: the file is generated on the first run of this benchmark, not per
    // iteration.
    static const GeneratedFile file;
    fbformat_struct format;
    format.Fileformat = 6;
    format.Format = "SSSSSSSSSS ssssssssss ddd hhhhhhhh RRRRRRRRRR rrrrrrrrrr n T xxxxxxx";
    // SkipLines = 1 drops the generated header line.
    format.SkipLines = 1;
    file_attributes_struct attributes;
    attributes.id = 1;
    attributes.type = 2;
    attributes.path = file.Path();

    std::size_t observations = 0;
    for (auto _ : state) {
        // Rebuilding the 100,000 shots and the empty outputs is kept out of the timed span.
        state.PauseTiming();
        tessor_parms_struct project;
        std::vector<file_attributes_struct> files{attributes};
        std::vector<source_struct> sources = Shots();
        std::vector<receiver_struct> preplot, transponders;
        // What the import's store does with a batch, but for the database: counted and released.
        std::size_t handedOn = 0;
        // Each batch's observations are counted, then swapped with an empty vector. This frees
        // their storage, unlike clear(), so peak memory reflects one batch rather than the whole
        // file.
        const auto release = [&] {
            for (receiver_struct& t : transponders) {
                handedOn += t.fbs.size();
                std::vector<FB_struct>().swap(t.fbs);
            }
        };
        {
            fb_read_context_struct context(project, files, sources, preplot, transponders);
            // Returning true after every batch keeps the reader going.
            context.storeBatch = [&](const file_attributes_struct&) {
                release();
                return true;
            };
            state.ResumeTiming();
            const bool ok = ReadSingleObservationFile(context, attributes, format);
            // This picks up observations still held after the reader's last batch, and stays
            // inside the timed span.
            release();
            state.PauseTiming();
            if (!ok) state.SkipWithError("the reader failed");
        }
        observations = handedOn;
        // Reading passes only when all 2000 transponders exist and 5,000,000 observations were
        // handed on.
        if (transponders.size() != TransponderCount || observations != static_cast<std::size_t>(ShotCount) * ObservationsPerShot)
            state.SkipWithError("not every observation was read");
        // Transponder storage is released untimed, so the next iteration starts with none held.
        transponders.clear();
        transponders.shrink_to_fit();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * ShotCount * ObservationsPerShot);
    state.counters["observations"] = static_cast<double>(observations);
    // The counter is the process's high-water mark so far, not this benchmark's alone.
    state.counters["peak_MiB"] = PeakMemoryMiB();
}
BENCHMARK(BM_ReadSpsV21ObservationFile)->Unit(benchmark::kMillisecond)->Iterations(2);

// The same records read, extracted and matched line by line, with the transponders'
// observations emptied every 100,000 records so that their storage is reused: the
// reader's own work, without the cost of first touching the memory the result needs.
void BM_MatchSpsV21RecordsReusingStorage(benchmark::State& state)
{
    static const GeneratedFile file;
    fbformat_struct format;
    format.Fileformat = 6;
    format.Format = "SSSSSSSSSS ssssssssss ddd hhhhhhhh RRRRRRRRRR rrrrrrrrrr n T xxxxxxx";
    tessor_parms_struct project;
    std::vector<file_attributes_struct> files;
    std::vector<source_struct> sources = Shots();
    std::vector<receiver_struct> preplot, transponders;
    // The context and its transponders live outside the loop, so cleared observation vectors keep
    // their capacity across records and iterations.
    fb_read_context_struct context(project, files, sources, preplot, transponders);
    fb_field_layout_struct layout;
    // The layout is filled from the format, then parsed once. timeFlag is an output that is not
    // used further.
    ResetFormatFields(layout, format, context.parms);
    bool timeFlag = false;
    if (!ParseFormatSpec(layout, timeFlag)) state.SkipWithError("the format was refused");

    std::size_t matched = 0;
    for (auto _ : state) {
        ObservationLineReader reader;
        if (!reader.Open(file.Path())) state.SkipWithError("the file did not open");
        receiver_struct current;
        TransponderKeyMap keys;
        bool recordMatched = false;
        std::string line;
        // The first line is read and dropped here, since no SkipLines is in effect on this path.
        reader.Next(line);  // the header
        std::size_t records = 0;
        while (reader.Next(line)) {
            // current, keys and recordMatched carry the reader's state from one line to the next.
            ReadSingleObservationLine(context, layout, line, current, keys, recordMatched);
            // clear() keeps capacity, so storage is reused. 5,000,000 records give 50 such passes.
            if (++records % 100000 == 0) {
                for (receiver_struct& t : transponders) {
                    matched += t.fbs.size();
                    t.fbs.clear();
                }
            }
        }
        // For this file the last pass ran at record 5,000,000, so this adds nothing. It still
        // counts a remainder when the record count is not a multiple of 100,000.
        for (receiver_struct& t : transponders) {
            matched += t.fbs.size();
            t.fbs.clear();
        }
    }
    // matched accumulates over all iterations, so it is checked against iterations × 5,000,000.
    if (matched != static_cast<std::size_t>(state.iterations()) * ShotCount * ObservationsPerShot)
        state.SkipWithError("not every record was matched");
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * ShotCount * ObservationsPerShot);
    state.counters["peak_MiB"] = PeakMemoryMiB();
}
BENCHMARK(BM_MatchSpsV21RecordsReusingStorage)->Unit(benchmark::kMillisecond)->Iterations(2);

// A file of a few records, read whole again and again: what one small file costs, the
// opening included (a fuzz pass, a short data file), which should be what its records
// cost rather than that of a whole read chunk.
void BM_ReadSmallObservationFile(benchmark::State& state)
{
    // No header line is written, so the format below sets no SkipLines.
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("tessor-bench-small-" + std::to_string(::getpid()) + ".txt");
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        char record[128];
        for (int shot = 0; shot < 3; ++shot) {
            // The clock reads 09:21:33, :43 and :53, which is 33,693, 33,703 and 33,713 seconds,
            // the times given to the three sources below.
            std::snprintf(record, sizeof record, "%10.2f %10.2f %3d 09:21:%02d %10.2f %10.2f %1d %c %7.1f\r\n", 1001.0,
                          1001.0 + shot, 100, 33 + 10 * shot, 2001.0, 101.0, 1, 'T', 512.5);
            out << record;
        }
    }
    fbformat_struct format;
    format.Fileformat = 6;
    format.Format = "SSSSSSSSSS ssssssssss ddd hhhhhhhh RRRRRRRRRR rrrrrrrrrr n T xxxxxxx";
    file_attributes_struct attributes;
    attributes.id = 1;
    attributes.type = 2;
    attributes.path = path.string();
    // The three sources are built once and shared by every iteration.
    std::vector<source_struct> sources(3);
    for (int shot = 0; shot < 3; ++shot) {
        source_struct& s = sources[static_cast<std::size_t>(shot)];
        s.linenum = 1001.0;
        s.num = 1001.0 + shot;
        s.day = 100;
        s.time = 33693 + 10 * shot;
    }
    std::size_t observations = 0;
    for (auto _ : state) {
        tessor_parms_struct project;
        std::vector<file_attributes_struct> files{attributes};
        // Fresh outputs each iteration, so each read starts from no transponders.
        std::vector<receiver_struct> preplot, transponders;
        fb_read_context_struct context(project, files, sources, preplot, transponders);
        if (!ReadSingleObservationFile(context, attributes, format))
            state.SkipWithError("the reader failed");
        // All three records name receiver 2001/101, so the first transponder should hold all three
        // observations.
        observations = transponders.empty() ? 0 : transponders.front().fbs.size();
    }
    // Only the last iteration's count is checked.
    if (observations != 3)
        state.SkipWithError("not every observation was read");
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    // One item per iteration: a whole small file.
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
// No fixed iteration count; the library chooses how many reads to time.
BENCHMARK(BM_ReadSmallObservationFile)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
