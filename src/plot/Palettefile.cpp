/*
 * Converts between the 22-entry colour table and a palette file of 16 little-endian 4-byte values.
 * FileOrder maps each file slot to its table entry in both directions, so table entries 10 to 15
 * are neither read nor written.
 */
#include "plot/Palettefile.h"

#include <cerrno>
#include <cstdint>
#include <string>

#include "framework/app/Messageservice.h"
#include "framework/utils/Pathutils.h"

namespace {

// File slot k holds table entry FileOrder[k]. Slot 10 is InterpolationColour (16), and slots 12
// and 13 take the cursor (19) and nominal (18) colours in that order.
constexpr int FileOrder[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 16, 17, 19, 18, 20, 21};

}  // namespace

bool ReadPaletteFile(const std::string& path, MultiplotColourTable& colours)
{
    errno = 0;
    // A pipe chosen by mistake would hold the window until something wrote to it.
    std::string bytes;
    if (path.empty() || !Utils::ReadPlainFileStart(path, 64, bytes)) {
        App::ShowFileAccessError(path);
        return false;
    }
    const std::size_t got = bytes.size();
    // A trailing 1 to 3 bytes are ignored, and the 64-byte request must keep k within FileOrder's
    // 16 slots. For example, bytes 01 02 03 04 give 0x04030201.
    for (std::size_t k = 0; k < got / 4; ++k) {
        const auto* p = reinterpret_cast<const unsigned char*>(bytes.data()) + 4 * k;
        const std::uint32_t v = static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
                                (static_cast<std::uint32_t>(p[2]) << 16) |
                                (static_cast<std::uint32_t>(p[3]) << 24);
        colours[static_cast<std::size_t>(FileOrder[k])] = v;
    }
    return true;
}

bool WritePaletteFile(const std::string& path, const MultiplotColourTable& colours)
{
    std::string bytes;
    // The whole 64-byte image is built first, in FileOrder's slot order with the low byte first,
    // matching what ReadPaletteFile expects.
    for (const int entry : FileOrder) {
        const std::uint32_t v = colours[static_cast<std::size_t>(entry)];
        for (int shift = 0; shift < 32; shift += 8)
            bytes.push_back(static_cast<char>((v >> shift) & 0xFF));
    }
    errno = 0;
    if (path.empty() || !Utils::WriteFileReplacing(path, bytes)) {
        App::ShowFileAccessError(path);
        return false;
    }
    return true;
}
