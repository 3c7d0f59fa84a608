#include "import/Fileobservationbatches.h"

#include <malloc.h>

#include <algorithm>

#include "framework/utils/Hugepages.h"

// A file's observations are stored and released before the next file is read. Kept by
// the allocator instead of being handed back to the system, their storage serves the
// next file without the page faults of fresh memory (the largest part of a read's time
// on a virtual machine). Storage past the limit still goes back.
void KeepObservationStorage()
{
    static const bool kept = [] {
#ifdef __GLIBC__
        mallopt(M_MMAP_THRESHOLD, 32 << 20);
        mallopt(M_TRIM_THRESHOLD, 256 << 20);
#endif
        Utils::PrepareHeapForHugePages();
        return true;
    }();
    (void)kept;
}

FileObservationBatches::FileObservationBatches(fb_read_context_struct& context, const file_attributes_struct& file,
                                               std::size_t firstOfFile)
    : context_(context), file_(file), first_(firstOfFile),
      budget_(context.storeBatch ? context.batchObservations : static_cast<std::size_t>(-1))
{
}

void FileObservationBatches::Size(receiver_struct& transponder)
{
    KeepObservationStorage();
    if (!transponder.fbs.empty() || budget_ == 0) return;
    const auto found = counts_.find(MakeTransponderKey(transponder));
    if (found == counts_.end()) return;
    // Two more for the easting and northing a receiver gets when it is first stored, which
    // would otherwise reallocate the observations it holds.
    const std::size_t wanted = static_cast<std::size_t>(found->second) + 2;
    const std::size_t size = std::min(wanted, budget_);
    budget_ -= size;
    transponder.fbs.reserve(size);
    Utils::AdviseHugePages(transponder.fbs.data(), transponder.fbs.capacity() * sizeof(FB_struct));
}

bool FileObservationBatches::HandOnWhenFull()
{
    if (!context_.storeBatch || held_ < context_.batchObservations) return true;
    for (std::size_t i = first_; i < context_.transponders.size(); ++i) {
        const receiver_struct& transponder = context_.transponders[i];
        if (transponder.fbs.empty()) continue;
        counts_[MakeTransponderKey(transponder)] = static_cast<int>(transponder.fbs.size());
    }
    held_ = 0;
    budget_ = context_.batchObservations;
    if (!context_.StopRequested() && context_.storeBatch(file_)) return true;
    context_.fileIncomplete = true;
    return false;
}
