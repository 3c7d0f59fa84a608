#include "framework/utils/Hugepages.h"

#include <cstdint>
#include <mutex>
#include <string>

#include "framework/utils/Pathutils.h"

#if defined(__linux__) && defined(__GLIBC__)
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#define TESSOR_HUGE_PAGES 1
#endif

namespace Utils {

namespace {

constexpr std::uintptr_t HugePageBytes = std::uintptr_t{2} << 20;
// Heap growth step: one or two pages touched by the allocator's own headers before the
// advice are lost to small pages, the rest of the step is not.
constexpr int HeapStepBytes = 64 << 20;

#ifdef TESSOR_HUGE_PAGES
std::mutex heapMutex;
bool heapPrepared = false;
char* heapAdvisedEnd = nullptr;

void Advise(std::uintptr_t from, std::uintptr_t to)
{
    if (to > from)
        madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);  // advice only: a refusal changes nothing
}
#endif

}  // namespace

bool HugePagesOffered()
{
    static const bool offered = [] {
        std::string line;
        Utils::ReadPlainFile("/sys/kernel/mm/transparent_hugepage/enabled", line);
        return line.find("[always]") != std::string::npos || line.find("[madvise]") != std::string::npos;
    }();
    return offered;
}

void PrepareHeapForHugePages()
{
#ifdef TESSOR_HUGE_PAGES
    if (!HugePagesOffered())
        return;
    std::lock_guard<std::mutex> lock(heapMutex);
    if (heapPrepared)
        return;
    heapPrepared = mallopt(M_TOP_PAD, HeapStepBytes) == 1;
    heapAdvisedEnd = static_cast<char*>(sbrk(0));
#endif
}

void AdviseHugePages(const void* data, std::size_t bytes)
{
#ifdef TESSOR_HUGE_PAGES
    if (!HugePagesOffered())
        return;
    {
        std::lock_guard<std::mutex> lock(heapMutex);
        if (heapPrepared) {
            char* end = static_cast<char*>(sbrk(0));
            // A heap given back in part grows again as new storage.
            if (end < heapAdvisedEnd)
                heapAdvisedEnd = end;
            if (end > heapAdvisedEnd) {
                const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
                const auto from = reinterpret_cast<std::uintptr_t>(heapAdvisedEnd) / page * page;
                Advise(from, reinterpret_cast<std::uintptr_t>(end));
                heapAdvisedEnd = end;
            }
        }
    }
    // Storage outside that heap (blocks of their own, other threads' heaps).
    const auto begin = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t first = (begin + HugePageBytes - 1) / HugePageBytes * HugePageBytes;
    const std::uintptr_t last = (begin + bytes) / HugePageBytes * HugePageBytes;
    if (data && last > first)
        Advise(first, last);
#else
    (void)data;
    (void)bytes;
#endif
}

}  // namespace Utils
