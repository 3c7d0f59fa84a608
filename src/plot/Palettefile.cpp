#include "plot/Palettefile.h"

#include <cerrno>
#include <cstdio>
#include <unistd.h>

#include "framework/app/Messageservice.h"
#include "framework/utils/Pathutils.h"

namespace {

constexpr int FileOrder[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 16, 17, 19, 18, 20, 21};

}  // namespace

bool ReadPaletteFile(const std::string& path, MultiplotColourTable& colours)
{
    errno = 0;
    // A pipe chosen by mistake would hold the window until something wrote to it.
    const int fd = path.empty() ? -1 : Utils::OpenPlainFileForReading(path.c_str());
    if (fd < 0) {
        App::ShowFileAccessError(path);
        return false;
    }
    unsigned char bytes[64];
    std::size_t got = 0;
    while (got < sizeof bytes) {
        const ssize_t n = ::read(fd, bytes + got, sizeof bytes - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    for (std::size_t k = 0; k < got / 4; ++k) {
        const unsigned char* p = bytes + 4 * k;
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
