#pragma once
// Peak resident memory of the benchmark process, from /proc (Linux), and its processor
// time.
#include <fstream>
#include <string>

#ifdef __GLIBC__
#include <malloc.h>
#endif

// The process's processor time: ProcessCpuSeconds.
#include "runner/Processusage.h"

// Hands storage the allocator keeps for reuse back to the system, so that the resident
// size is the memory in use.
inline void ReleaseFreedMemory()
{
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

// Lets the next reading of the peak start from the present use.
inline void ResetPeakMemory()
{
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
}

// A size of /proc/self/status in MiB, 0 when unknown.
inline double StatusMemoryMiB(const std::string& field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.starts_with(field))
            return std::stod(line.substr(field.size())) / 1024.0;
    return 0.0;
}

// Peak resident memory (VmHWM) and resident memory now (VmRSS).
inline double PeakMemoryMiB() { return StatusMemoryMiB("VmHWM:"); }
inline double CurrentMemoryMiB() { return StatusMemoryMiB("VmRSS:"); }
