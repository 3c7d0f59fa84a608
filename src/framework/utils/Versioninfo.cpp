/*
 * Supplies the program's identity from values compiled in: product name, version text and number,
 * window caption, an order of dotted version texts, and a copy of the program file named with its
 * version. VersionInfo builds a record shaped like a Windows version resource. Load fills it only
 * for the running program's own file, from the same compiled-in identity; any other file gets
 * empty texts and an errno-style code in lastError_. Reset runs at the start of every Load, so a
 * failed load never keeps an earlier record's values.
 */
#include "framework/utils/Versioninfo.h"

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "framework/utils/Definitions.h"
#include "framework/utils/Pathutils.h"
#include "framework/utils/Stringutils.h"

namespace fs = std::filesystem;

namespace Utils {
namespace {

// The program file has no suffix on Linux.
constexpr const char* kProgramSuffix = "";

// Errors, such as a path that does not exist, count as different files rather than throwing.
bool SameFile(const std::string& a, const std::string& b)
{
    std::error_code ec;
    return fs::equivalent(fs::path(a), fs::path(b), ec) && !ec;
}

}  // namespace

std::string GetProductName() { return TESSOR_PRODUCT; }

std::string GetVersionText() { return TESSOR_VERSION_TEXT; }

// As a double, "6.10" and "6.1" give the same number, so ordering versions goes through
// CompareVersionTexts instead.
double GetVersionNumber() { return StrToFloatDot(GetVersionText(), 0.0); }

std::string GetProductAndVersion() { return GetProductName() + " " + GetVersionText(); }

std::string FormatVersion(std::string_view versionText)
{
    const std::vector<std::string> parts = SplitText(versionText, '.', true);
    const int major = parts.empty() ? 0 : StrToIntDefault(parts[0], 0);
    // A missing part counts 0: "12" gives 12 and 0, formatted "12.00".
    const int minor = parts.size() < 2 ? 0 : StrToIntDefault(parts[1], 0);
    return FormatText("%d.%02d", major, minor);
}

namespace {

// The numbers of a version text; empty for anything but digits separated by single dots.
std::vector<std::uint64_t> VersionParts(std::string_view text)
{
    std::vector<std::uint64_t> parts;
    if (text.empty())
        return parts;
    for (const std::string& part : SplitText(text, '.', false)) {
        // An empty part, a part over nine characters or any character other than a digit empties
        // the whole result. Nine digits keep stoull far inside its range, so it cannot throw here.
        if (part.empty() || part.size() > 9 ||
            part.find_first_not_of("0123456789") != std::string::npos)
            return {};
        parts.push_back(std::stoull(part));
    }
    return parts;
}

}  // namespace

std::optional<int> CompareVersionTexts(std::string_view a, std::string_view b)
{
    const std::vector<std::uint64_t> pa = VersionParts(TrimText(a));
    const std::vector<std::uint64_t> pb = VersionParts(TrimText(b));
    if (pa.empty() || pb.empty())
        return std::nullopt;
    // Runs to the length of the longer list: "7" against "6.99" compares 7 with 6 and answers 1 at
    // the first part.
    for (std::size_t i = 0; i < std::max(pa.size(), pb.size()); ++i) {
        const std::uint64_t x = i < pa.size() ? pa[i] : 0;
        const std::uint64_t y = i < pb.size() ? pb[i] : 0;
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}

bool IsNewerVersion(std::string_view candidate, std::string_view current)
{
    const std::optional<int> order = CompareVersionTexts(candidate, current);
    // Ill-formed text on either side gives nullopt, which answers false.
    return order && *order > 0;
}

std::string GetApplicationCaption(std::string_view extra)
{
    std::string caption = std::string(MakerShortName) + " - " + GetProductName();
    if (!extra.empty()) {
        caption += ' ';
        caption += extra;
    }
    caption += " - ";
    caption += GetVersionText();
    return caption;
}

bool BackupExecutableCopy(std::string_view name, std::string_view version,
                          const std::filesystem::path& folder)
{
    std::error_code ec;
    // ec is set only when the current folder cannot be read; a given folder is used as it stands.
    const fs::path base = folder.empty() ? fs::current_path(ec) : folder;
    if (ec)
        return false;
    const fs::path source = base / (std::string(name) + kProgramSuffix);
    // Name "tessor" and version "6.10" give the target "tessor.6.10". An existing target stops the
    // copy, so each version is copied at most once.
    const fs::path target = base / (std::string(name) + "." + std::string(version));
    if (!fs::is_regular_file(source, ec) || fs::exists(target, ec))
        return false;
    // A failed copy must never stop start-up.
    return fs::copy_file(source, target, fs::copy_options::skip_existing, ec) && !ec;
}

std::string GetApplicationFolder() { return GetExeFolder(); }

// Keys are in the order of TextIndex, so TextKeys[i] names texts_[i].
const char* const VersionInfo::TextKeys[VersionInfo::TextCount] = {
    "ProductName",     "ProductVersion",  "OriginalFilename", "FileDescription",
    "FileVersion",     "CompanyName",     "LegalCopyright",   "LegalTrademarks",
    "InternalName",    "PrivateBuild",    "SpecialBuild",     "Comments"};

VersionInfo::VersionInfo() { Load(GetExePath()); }

VersionInfo::VersionInfo(const std::string& fileName) { Load(fileName); }

void VersionInfo::Reset()
{
    fixed_ = FixedFileInfo();
    language_ = 0;
    for (std::string& text : texts_)
        text.clear();
    lastError_ = 0;
}

void VersionInfo::Load(const std::string& fileName)
{
    Reset();
    fileName_ = fileName;
    std::error_code ec;
    // fileName_ is kept even when the load fails, so GetFileName still names what was asked for.
    if (fileName.empty() || !fs::exists(fs::path(fileName), ec)) {
        lastError_ = ENOENT;
        return;
    }
    if (!SameFile(fileName, GetExePath())) {
        lastError_ = ENODATA;  // no version record in another file
        return;
    }
    const std::string version = GetVersionText();
    const std::vector<std::string> parts = SplitText(version, '.', true);
    auto part = [&](std::size_t i) {
        return i < parts.size() ? static_cast<std::uint32_t>(StrToIntDefault(parts[i], 0)) & 0xFFFFu
                                : 0u;
    };
    fixed_.Signature = 0xFEEF04BDu;
    fixed_.StrucVersion = 0x00010000u;
    // Each part is masked to 16 bits before packing: "6.10" gives FileVersionMS (6 << 16) | 10 =
    // 0x0006000A and FileVersionLS 0.
    fixed_.FileVersionMS = (part(0) << 16) | part(1);
    fixed_.FileVersionLS = (part(2) << 16) | part(3);
    fixed_.ProductVersionMS = fixed_.FileVersionMS;
    fixed_.ProductVersionLS = fixed_.FileVersionLS;
    fixed_.FileFlagsMask = 0x3Fu;
    fixed_.FileType = 1;  // an application
    language_ = 0x0809;   // English (United Kingdom)
    // LegalTrademarks, PrivateBuild, SpecialBuild and Comments keep the empty text Reset gave
    // them.
    texts_[ProductName] = GetProductName();
    texts_[ProductVersion] = version;
    texts_[OriginalFilename] = GetFileNameOrEmpty(fileName);
    texts_[FileDescription] = GetProductName();
    texts_[FileVersion] = version;
    texts_[CompanyName] = MakerShortName;
    // The notice alone: the About box puts "Copyright ©" in front.
    texts_[LegalCopyright] = std::string(MakerShortName) + ". All rights reserved.";
    texts_[InternalName] = GetFileNameWithoutExtension(fileName);
}

}  // namespace Utils
