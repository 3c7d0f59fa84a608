// Reading a 200 MB text file line by line through the line source, beside a raw
// fread + memchr line count of the same file in the same run. The file is written to
// a temporary folder at start and removed at the end.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "framework/app/Istreamsource.h"

namespace {

// The writer stops once at least this many bytes are on the disk, so the file ends up to about 1
// MiB past it.
constexpr std::int64_t FileBytes = 200'000'000;
// Set by main before any benchmark runs; all three benchmarks read this one file.
std::filesystem::path g_file;

// Receiver records of SPS width with CR LF line ends, as the imports read them.
void WriteTestFile(const std::filesystem::path& path)
{
    std::ofstream out(path, std::ios::binary);
    std::string chunk;
    std::int64_t written = 0;
    char line[128];
    // Written only grows when a chunk is flushed, so the loop can end only just after a flush.
    for (int i = 0; written < FileBytes; ++i) {
        const int n = std::snprintf(line, sizeof line,
                                    "R%10d%10d  1G1   0.0   0  0.0 %9.1f%10.1f   0.0%03d%02d%02d%02d\r\n",
                                    1000 + i / 5000, i % 5000, 500000.0 + i * 0.5, 6000000.0 + i * 0.25,
                                    i % 366, i % 24, i % 60, i % 60);
        chunk.append(line, static_cast<size_t>(n));
        // Lines are gathered into chunks of just over 1 MiB, so the file is written in a few
        // hundred large writes rather than one per line.
        if (chunk.size() > (1 << 20)) {
            out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
            written += static_cast<std::int64_t>(chunk.size());
            chunk.clear();
        }
    }
    // Writes what is left in the chunk; since the loop ends right after a flush, it is then empty.
    out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
}

void BM_RawFreadMemchr(benchmark::State& state)
{
    std::vector<char> buffer(1 << 20);
    for (auto _ : state) {
        std::FILE* f = std::fopen(g_file.c_str(), "rb");
        std::int64_t lines = 0, bytes = 0;
        for (size_t n; (n = std::fread(buffer.data(), 1, buffer.size(), f)) > 0;) {
            bytes += static_cast<std::int64_t>(n);
            const char* p = buffer.data();
            const char* end = p + n;
            // Counts each '\n' in the buffer, so a CR LF line counts once; a last line without
            // '\n' is not counted.
            while ((p = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)))) != nullptr) {
                ++lines;
                ++p;
            }
        }
        std::fclose(f);
        benchmark::DoNotOptimize(lines);
        // SetBytesProcessed sets a total, so each pass adds its bytes to what earlier passes set.
        state.SetBytesProcessed(state.bytes_processed() + bytes);
        // Written again every pass with the same count; the last pass's value is reported.
        state.counters["lines"] = static_cast<double>(lines);
    }
}

void BM_StreamSourceReadLine(benchmark::State& state)
{
    for (auto _ : state) {
        // A new source for each pass, so every pass reads the file from its start.
        auto source = App::CreateStreamSource(g_file.string());
        std::int64_t lines = 0, chars = 0;
        while (!source->IsEof()) {
            // A new string for every line, the cost the reused variant below avoids.
            const std::string line = source->ReadLine();
            chars += static_cast<std::int64_t>(line.size());
            ++lines;
        }
        benchmark::DoNotOptimize(chars);
        // The bytes are the source's own size, added across passes as in the raw count.
        state.SetBytesProcessed(state.bytes_processed() + source->GetSize());
        state.counters["lines"] = static_cast<double>(lines);
    }
}

// The same with the line's storage reused, as long imports read.
void BM_StreamSourceReadLineReused(benchmark::State& state)
{
    // Declared outside the loops, so its storage carries over from line to line and from pass to
    // pass.
    std::string line;
    for (auto _ : state) {
        auto source = App::CreateStreamSource(g_file.string());
        std::int64_t lines = 0, chars = 0;
        while (!source->IsEof()) {
            source->ReadLine(line);
            chars += static_cast<std::int64_t>(line.size());
            ++lines;
        }
        benchmark::DoNotOptimize(chars);
        state.SetBytesProcessed(state.bytes_processed() + source->GetSize());
        state.counters["lines"] = static_cast<double>(lines);
    }
}

// Each benchmark repeats passes for at least two seconds of measured time.
BENCHMARK(BM_RawFreadMemchr)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_StreamSourceReadLine)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_StreamSourceReadLineReused)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv)
{
    // The folder is named after the process id, so runs at the same time keep apart.
    const auto folder = std::filesystem::temp_directory_path() / ("tessor-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    g_file = folder / "receivers.sps";
    // Written before the arguments are parsed, so even a run that only lists the benchmarks writes
    // the whole file.
    WriteTestFile(g_file);

    benchmark::Initialize(&argc, argv);
    int rc = 0;
    // Unknown options skip every benchmark and give exit code 1, yet the folder is still removed
    // below.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        rc = 1;
    else
        benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    std::error_code ec;
    // Removal errors go to the error code, so a failed clean-up does not throw from main.
    std::filesystem::remove_all(folder, ec);
    return rc;
}
