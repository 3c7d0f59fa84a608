#pragma once
// Builds small zip archives for the reader tests, and damages them on purpose.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace TestSupport {

struct ZipMemberSpec {
    std::string name;
    std::string bytes;
    bool deflate = true;
    // Modification date as written in the archive; month counted from 1 here.
    int year = 2023, month = 5, day = 17, hour = 10, minute = 20, second = 30;
};

void WriteZip(const std::filesystem::path& archive, const std::vector<ZipMemberSpec>& members);

// Makes the first member's stored compressed size claim only `keep` bytes (local and
// central headers alike), as an archive cut short inside the member reads.
void TruncateFirstZipMember(const std::filesystem::path& archive, std::uint32_t keep);

// The offset and compressed size of the first member's data.
struct ZipDataRange {
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
};
ZipDataRange FirstZipMemberData(const std::filesystem::path& archive);

}  // namespace TestSupport
