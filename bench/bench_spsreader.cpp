// Reading speed of the SPS source reader over a generated revision 2.1 file of
// 1,000,000 records. Parsing must never be what limits an import.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "import/Spsfiles.h"
#include "model/Tessordefinitions.h"

namespace {

constexpr int RecordCount = 1000000;

class GeneratedFile {
public:
    GeneratedFile()
    {
        // The process id in the name keeps two runs at once from writing the same file.
        path_ = std::filesystem::temp_directory_path() /
                ("tessor-bench-sps-" + std::to_string(::getpid()) + ".s01");
        std::ofstream out(path_, std::ios::binary | std::ios::trunc);
        char record[128];
        for (int i = 0; i < RecordCount; ++i) {
            const int line = 1000 + i / 5000;
            const int point = 1001 + i % 5000;
            // Seconds within a day, split into hours, minutes and seconds; the day of year counts
            // up from 1 once every 86400 records.
            const int seconds = i % 86400;
            std::snprintf(record, sizeof record,
                          "S%10.2f%10.2f  1A1   0   0   0 0%6.1f%9.1f%10.1f%6.1f%03d%02d%02d%02d\r\n",
                          static_cast<double>(line), static_cast<double>(point), 25.0 + i % 100 * 0.1,
                          500000.0 + i % 5000 * 12.5, 6000000.0 + i / 5000 * 25.0, 0.0, 1 + i / 86400 % 365,
                          seconds / 3600, seconds / 60 % 60, seconds % 60);
            out << record;
        }
    }
    ~GeneratedFile()
    {
        std::error_code ec;
        std::filesystem::remove(path_, ec);
    }
    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
};

void BM_ReadSpsSourceFile(benchmark::State& state)
{
    // Static, so the file is written once per process and removed by its destructor at exit.
    static GeneratedFile generated;
    // The program has threads of its own, which turns on the C library's stream locks.
    static const bool threaded = [] {
        std::thread([] {}).join();
        return true;
    }();
    benchmark::DoNotOptimize(threaded);
    file_attributes_struct file;
    file.path = generated.Path().string();
    file.file_format = 2;
    file.id = 1;
    const auto bytes = static_cast<std::int64_t>(std::filesystem::file_size(generated.Path()));
    std::vector<source_struct> sources;
    for (auto _ : state) {
        // Emptied each pass, so the count check sees only this pass's records.
        sources.clear();
        if (!ReadSpsSourceFile(file, sources, 2, 10))
            state.SkipWithError("the generated file could not be read");
        if (sources.size() != static_cast<std::size_t>(RecordCount))
            state.SkipWithError("wrong number of sources");
        benchmark::DoNotOptimize(sources.data());
    }
    // Total bytes over every pass, as the file size times the five passes.
    state.SetBytesProcessed(state.iterations() * bytes);
    state.counters["records"] = static_cast<double>(sources.size());
}
BENCHMARK(BM_ReadSpsSourceFile)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
