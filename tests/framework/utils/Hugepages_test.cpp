/*
 * Checks the huge-page helpers: advising a block never changes its contents and accepts any
 * pointer and size. Where transparent huge pages are on, a large advised block is reported
 * eligible in the kernel's per-mapping memory listing. HugePageEligible reads that listing for the
 * mapping holding a given address.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "framework/utils/Hugepages.h"

using namespace Utils;

namespace {

// 8 MiB, which covers at least three whole 2 MiB pages whatever the alignment.
constexpr std::size_t BlockBytes = std::size_t{8} << 20;

// The "THPeligible" line of the mapping that holds address, -1 when not found.
int HugePageEligible(std::uintptr_t address)
{
    std::ifstream maps("/proc/self/smaps");
    std::string line;
    bool inside = false;
    while (std::getline(maps, line)) {
        std::uintptr_t from = 0, to = 0;
        char dash = 0;
        std::istringstream head(line);
        if (head >> std::hex >> from >> dash >> to && dash == '-') {
            inside = address >= from && address < to;
        } else if (inside && line.starts_with("THPeligible:")) {
            return std::stoi(line.substr(12));
        }
    }
    // -1 when no mapping containing the address has a "THPeligible:" line.
    return -1;
}

}  // namespace

// Advice never changes what storage holds, touched or not, and takes any block.
TEST(Hugepages, AdviceKeepsContentsAndTakesAnyBlock)
{
    PrepareHeapForHugePages();
    std::vector<std::uint32_t> filled(BlockBytes / sizeof(std::uint32_t));
    for (std::size_t i = 0; i < filled.size(); ++i)
        filled[i] = static_cast<std::uint32_t>(i * 2654435761u);
    AdviseHugePages(filled.data(), filled.size() * sizeof(std::uint32_t));
    for (std::size_t i = 0; i < filled.size(); ++i)
        ASSERT_EQ(filled[i], static_cast<std::uint32_t>(i * 2654435761u)) << i;

    std::vector<std::uint32_t> reserved;
    reserved.reserve(filled.size());
    // Advice given to reserved but untouched storage must not stop the later copy from holding the
    // same values.
    AdviseHugePages(reserved.data(), reserved.capacity() * sizeof(std::uint32_t));
    reserved.assign(filled.begin(), filled.end());
    EXPECT_EQ(reserved, filled);

    // A null pointer with zero length and a block far smaller than a page are both accepted.
    AdviseHugePages(nullptr, 0);
    int small = 7;
    AdviseHugePages(&small, sizeof small);
    EXPECT_EQ(small, 7);
}

// Where the system offers huge pages, a large block asks for them inside its whole 2 MiB pages.
TEST(Hugepages, LargeBlockIsEligibleWhereOffered)
{
    if (!HugePagesOffered())
        GTEST_SKIP() << "transparent huge pages are off on this system";
    const std::unique_ptr<char[]> block(new char[BlockBytes]);
    AdviseHugePages(block.get(), BlockBytes);
    const auto begin = reinterpret_cast<std::uintptr_t>(block.get());
    // Rounds begin up to the next 2 MiB boundary, e.g. 0x7f0000123000 becomes 0x7f0000200000. In
    // an 8 MiB block that address is still inside the block.
    const std::uintptr_t inner = (begin + (std::uintptr_t{2} << 20) - 1) / (std::uintptr_t{2} << 20) * (std::uintptr_t{2} << 20);
    EXPECT_EQ(HugePageEligible(inner), 1);
}
