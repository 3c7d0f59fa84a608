#pragma once
// What this process has used so far, from the system: the runner prints it for each stage,
// and the benchmarks measure with it.
#include <cstdint>

#include <sys/resource.h>

// Peak resident size of this process so far, in kB.
inline std::int64_t PeakResidentKb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Processor time of the whole process so far (every thread, user and system), in
// seconds: unlike the time taken, it does not grow when other programs hold the machine.
inline double ProcessCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}
