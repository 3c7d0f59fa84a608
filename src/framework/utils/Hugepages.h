#pragma once
// Large storage written once (a data file's observations) costs one page fault per 4 KiB
// page on first touch, the largest part of a read on a virtual machine. Where the system
// gives transparent huge pages to memory that asks for them, asking makes those faults
// 512 times fewer. Where it does not, these calls change nothing.
#include <cstddef>

namespace Utils {

// The system's transparent huge pages are on, always or for memory that asks for them.
bool HugePagesOffered();

// From now on the heap grows in large steps, so that its new storage can be advised
// before anything touches it. Once per process; nothing when huge pages are not offered.
void PrepareHeapForHugePages();

// Asks for huge pages on the heap grown since the last call (after PrepareHeapForHugePages),
// and on the whole 2 MiB pages inside [data, data + bytes) when that block is large
// enough to hold one. Call right after reserving storage, before writing to it.
void AdviseHugePages(const void* data, std::size_t bytes);

}  // namespace Utils
