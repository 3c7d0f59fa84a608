#pragma once
// Peak resident memory of the benchmark process, from /proc (Linux).
#include <fstream>
#include <string>

// Lets the next reading of the peak start from the present use.
inline void ResetPeakMemory()
{
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
}

inline double PeakMemoryMiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.starts_with("VmHWM:"))
            return std::stod(line.substr(6)) / 1024.0;
    return 0.0;
}
