#pragma once
// The program's identity: product name, version, window title, the versioned copy of the
// program file, and the version record the About box shows.
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace Utils {

std::string GetProductName();   // "Tessor"
std::string GetVersionText();   // "6.10"
double GetVersionNumber();      // 6.1
std::string GetProductAndVersion();
// "%d.%02d" of the first two "."-separated numbers: "6.10.3.0" -> "6.10", "6.1" -> "6.01".
std::string FormatVersion(std::string_view versionText);
// Compares "."-separated versions number by number, a missing part counting 0:
// "6.10" > "6.9", "6.10" == "6.10.0". Answers -1, 0 or 1; nullopt when either text is not
// digits separated by single dots.
std::optional<int> CompareVersionTexts(std::string_view a, std::string_view b);
// True only when candidate is a well-formed version greater than current.
bool IsNewerVersion(std::string_view candidate, std::string_view current);
// "Orvo - Tessor - 6.10", with " " + extra after the product name when extra is not empty.
std::string GetApplicationCaption(std::string_view extra);
// Copies name + program suffix to name + "." + version in the folder (the current folder
// by default) when the program file is there and the copy is not; never throws. Answers
// whether a copy was made.
bool BackupExecutableCopy(std::string_view name, std::string_view version,
                          const std::filesystem::path& folder = {});
std::string GetApplicationFolder();

// Version record of a program file. Linux programs carry no version resource: the running
// program's record is filled from the identity compiled in, any other file gives empty
// texts and a non-zero LastError.
class VersionInfo {
public:
    // Same layout as the 52-byte fixed file information of Windows.
    struct FixedFileInfo {
        std::uint32_t Signature = 0;
        std::uint32_t StrucVersion = 0;
        std::uint32_t FileVersionMS = 0;
        std::uint32_t FileVersionLS = 0;
        std::uint32_t ProductVersionMS = 0;
        std::uint32_t ProductVersionLS = 0;
        std::uint32_t FileFlagsMask = 0;
        std::uint32_t FileFlags = 0;
        std::uint32_t FileOS = 0;
        std::uint32_t FileType = 0;
        std::uint32_t FileSubtype = 0;
        std::uint32_t FileDateMS = 0;
        std::uint32_t FileDateLS = 0;
    };
    static_assert(sizeof(FixedFileInfo) == 52);

    enum TextIndex {
        ProductName, ProductVersion, OriginalFilename, FileDescription, FileVersion,
        CompanyName, LegalCopyright, LegalTrademarks, InternalName, PrivateBuild,
        SpecialBuild, Comments, TextCount
    };
    static const char* const TextKeys[TextCount];

    VersionInfo();  // the running program
    explicit VersionInfo(const std::string& fileName);

    void Load(const std::string& fileName);
    void Reset();

    const std::string& GetFileName() const { return fileName_; }
    const FixedFileInfo& GetFixedInfo() const { return fixed_; }
    std::uint16_t GetLanguage() const { return language_; }
    const std::string& GetText(TextIndex index) const { return texts_[index]; }
    const std::string& GetProductVersion() const { return texts_[ProductVersion]; }
    const std::string& GetLegalCopyright() const { return texts_[LegalCopyright]; }
    std::uint32_t GetLastError() const { return lastError_; }

private:
    std::string fileName_;
    FixedFileInfo fixed_;
    std::uint16_t language_ = 0;
    std::array<std::string, TextCount> texts_;
    std::uint32_t lastError_ = 0;
};

}  // namespace Utils
