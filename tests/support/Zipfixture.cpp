/*
 * Writes test archives with minizip, then edits their bytes in place. Little-endian helpers read
 * and write header fields. FirstZipMemberData finds the first member's data from the local header
 * at offset 0, and TruncateFirstZipMember rewrites its compressed size in both headers. The edits
 * rely on the first member starting the file and on the first central directory signature found
 * belonging to it.
 */
#include "support/Zipfixture.h"

#include <cstring>
#include <stdexcept>

#include <minizip/zip.h>

#include "support/Testutils.h"

namespace TestSupport {

namespace {

std::uint32_t Get32(const std::string& s, size_t at)
{
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(s[at + static_cast<size_t>(i)]);
    return v;
}

std::uint16_t Get16(const std::string& s, size_t at)
{
    return static_cast<std::uint16_t>(static_cast<unsigned char>(s[at]) | (static_cast<unsigned char>(s[at + 1]) << 8));
}

void Put32(std::string& s, size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        s[at + static_cast<size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

size_t CentralEntryOfFirstMember(const std::string& bytes)
{
    const size_t at = bytes.find(std::string("PK\x01\x02", 4));
    if (at == std::string::npos)
        throw std::runtime_error("no central directory in the fixture archive");
    return at;
}

}  // namespace

void WriteZip(const std::filesystem::path& archive, const std::vector<ZipMemberSpec>& members)
{
    zipFile zf = zipOpen64(archive.c_str(), APPEND_STATUS_CREATE);
    if (!zf)
        throw std::runtime_error("cannot create " + archive.string());
    for (const ZipMemberSpec& m : members) {
        zip_fileinfo info{};
        info.tmz_date.tm_year = static_cast<uInt>(m.year);
        // tm_zip counts months from 0, so the spec's month 5 is written as 4.
        info.tmz_date.tm_mon = static_cast<uInt>(m.month - 1);
        info.tmz_date.tm_mday = static_cast<uInt>(m.day);
        info.tmz_date.tm_hour = static_cast<uInt>(m.hour);
        info.tmz_date.tm_min = static_cast<uInt>(m.minute);
        info.tmz_date.tm_sec = static_cast<uInt>(m.second);
        // Method 0 stores the bytes uncompressed at level 0; deflate uses level 1.
        if (zipOpenNewFileInZip64(zf, m.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                  m.deflate ? Z_DEFLATED : 0, m.deflate ? 1 : 0, 0) != ZIP_OK ||
            zipWriteInFileInZip(zf, m.bytes.data(), static_cast<unsigned>(m.bytes.size())) != ZIP_OK ||
            zipCloseFileInZip(zf) != ZIP_OK) {
            // The archive is closed before throwing so the handle is not left open; the partial
            // file stays on disk.
            zipClose(zf, nullptr);
            throw std::runtime_error("cannot write member " + m.name);
        }
    }
    if (zipClose(zf, nullptr) != ZIP_OK)
        throw std::runtime_error("cannot close " + archive.string());
}

ZipDataRange FirstZipMemberData(const std::filesystem::path& archive)
{
    const std::string bytes = ReadFile(archive);
    if (bytes.compare(0, 4, std::string("PK\x03\x04", 4)) != 0)
        throw std::runtime_error("no local header at the start of the fixture archive");
    ZipDataRange range;
    // In a local header the compressed size is at offset 18, and the name and extra-field lengths
    // are at 26 and 28. The data follows the 30-byte fixed part, e.g. a 5-byte name with no extra
    // field gives offset 35.
    range.size = Get32(bytes, 18);
    range.offset = 30u + Get16(bytes, 26) + Get16(bytes, 28);
    return range;
}

void TruncateFirstZipMember(const std::filesystem::path& archive, std::uint32_t keep)
{
    std::string bytes = ReadFile(archive);
    // Only the size fields change and the file keeps its length, so the bytes past keep are still
    // there.
    Put32(bytes, 18, keep);                                   // local header
    // In a central directory entry the compressed size sits 20 bytes after the signature.
    Put32(bytes, CentralEntryOfFirstMember(bytes) + 20, keep);  // central directory
    WriteFile(archive, bytes);
}

}  // namespace TestSupport
