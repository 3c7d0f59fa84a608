/*
 * Implements the update check's rules that need neither window nor network: whole-day scheduling,
 * https address checks, the control file's address, and the parsing of that INI file. Parsing runs
 * in two stages. ReadIniValues turns the text into a flat list of section, key and value triples,
 * which FindIniValue and HasSection search without regard to case. ParseUpdateControlFile then
 * checks the [Update] section and each consecutive [File_n] section against those lookups. The
 * what's-new helpers count how many leading lines of that text to show.
 */
#include "framework/app/Webupdate.h"

#include <charconv>
#include <cctype>
#include <cmath>

#include "framework/utils/Stringutils.h"
#include "framework/utils/Versioninfo.h"

namespace App {

std::int64_t WholeDaysBetween(double a, double b)
{
    // Rounding to whole milliseconds before the integer division lets a difference within half a
    // millisecond of a whole day count as that day; 2.5 days give 216 000 000 ms and so 2 days.
    const double milliseconds = std::round(std::fabs(a - b) * 86400000.0);
    return static_cast<std::int64_t>(milliseconds) / 86400000;
}

bool IsUpdateCheckDue(std::int32_t frequency, double lastCheck, double now)
{
    const std::int64_t days = WholeDaysBetween(lastCheck, now);
    // The tests are strict on whole days: Daily needs 2 (1.9 days truncate to 1, not due), Weekly
    // 8 and Monthly 31; UpdateCheckNever and any unknown value fall to default.
    switch (frequency) {
    case UpdateCheckAlways:
        return true;
    case UpdateCheckDaily:
        return days > 1;
    case UpdateCheckWeekly:
        return days > 7;
    case UpdateCheckMonthly:
        return days > 30;
    default:
        return false;
    }
}

bool IsHttpsAddress(std::string_view address)
{
    constexpr std::string_view scheme = "https://";
    // The address must be longer than the scheme, so the bare scheme fails; the scheme itself is
    // compared without regard to case.
    if (address.size() <= scheme.size() || !Utils::SameTextAscii(address.substr(0, scheme.size()), scheme))
        return false;
    const std::string_view rest = address.substr(scheme.size());
    // The host runs up to the first '/', '?' or '#', or to the end when there is none, since npos
    // makes substr take the rest.
    const std::size_t hostEnd = rest.find_first_of("/?#");
    const std::string_view host = rest.substr(0, hostEnd);
    // An empty host, as in the scheme followed directly by '/', fails, as does a host holding
    // whitespace, '@' or a backslash.
    return !host.empty() && host.find_first_of(" \t\r\n@\\") == std::string_view::npos;
}

std::string UpdateFolderAddress(std::string_view siteAddress, std::string_view productName)
{
    std::string site(siteAddress);
    // Trailing slashes are stripped, so a site given with or without them yields the same folder
    // with one '/' before media.
    while (!site.empty() && site.back() == '/')
        site.pop_back();
    return site + "/media/software/" + Utils::LowerCaseAscii(productName);
}

std::string UpdateControlFileAddress(std::string_view siteAddress, std::string_view productName)
{
    // Only the folder lowers the product name; the file keeps its case, so product Abc gives
    // .../abc/Abc.inf.
    return UpdateFolderAddress(siteAddress, productName) + "/" + std::string(productName) + ".inf";
}

bool IsPlainUpdateFileName(std::string_view name)
{
    if (name.empty() || name == ".")
        return false;
    // ".." is refused anywhere in the name, not only as a whole segment, so a..b fails as well.
    if (name.find_first_of("/\\") != std::string_view::npos || name.find("..") != std::string_view::npos)
        return false;
    for (unsigned char c : name) {
        // Control characters and DEL are refused; bytes of 128 and up pass, so UTF-8 names are
        // kept.
        if (c < 32 || c == 127)
            return false;
    }
    return true;
}

namespace {

// One key=value line with the section it appeared under; keys before any header get an empty
// section.
struct IniValue {
    std::string section;
    std::string key;
    std::string value;
};

std::vector<IniValue> ReadIniValues(std::string_view text)
{
    // A fixed three-byte prefix at the very start is dropped before any line is read.
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    std::vector<IniValue> values;
    std::string section;
    std::size_t start = 0;
    // The <= lets a final line without a newline be read; when the text ends in '\n' the extra
    // empty line is skipped as blank.
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string line = Utils::TrimText(text.substr(start, end - start));
        start = end + 1;
        if (line.empty() || line[0] == ';' || line[0] == '#')
            continue;
        // A header sets the section for all following lines; its name is trimmed, so [ File_0 ]
        // names File_0.
        if (line.front() == '[' && line.back() == ']') {
            section = Utils::TrimText(std::string_view(line).substr(1, line.size() - 2));
            continue;
        }
        std::string key, value;
        Utils::SplitAtFirst(line, key, value, '=', true);
        // Lines without '=' are dropped, whatever SplitAtFirst put into key and value.
        if (line.find('=') != std::string::npos)
            values.push_back({section, Utils::TrimText(key), Utils::TrimText(value)});
    }
    return values;
}

const std::string* FindIniValue(const std::vector<IniValue>& values, std::string_view section,
                                std::string_view key)
{
    const std::string* found = nullptr;
    for (const IniValue& v : values) {
        if (Utils::SameTextAscii(v.section, section) && Utils::SameTextAscii(v.key, key))
            found = &v.value;  // the last one wins, as in any INI reader
    }
    return found;
}

// Only key=value lines are stored, so a header with no keys under it is not found here.
bool HasSection(const std::vector<IniValue>& values, std::string_view section)
{
    for (const IniValue& v : values) {
        if (Utils::SameTextAscii(v.section, section))
            return true;
    }
    return false;
}

bool IsSha256Hex(std::string_view text)
{
    return text.size() == 64 && text.find_first_not_of("0123456789abcdefABCDEF") == std::string_view::npos;
}

}  // namespace

bool ParseUpdateControlFile(std::string_view text, UpdateControlFile& control, std::string& error)
{
    // Both outputs are reset first; on failure control keeps whatever was filled before the
    // failing check.
    control = UpdateControlFile();
    error.clear();
    const std::vector<IniValue> values = ReadIniValues(text);

    const std::string* version = FindIniValue(values, "Update", "Version");
    // A version is accepted only when CompareVersionTexts returns true comparing it with itself.
    if (!version || !Utils::CompareVersionTexts(*version, *version)) {
        error = "the control file gives no valid version";
        return false;
    }
    control.version = *version;
    if (const std::string* whatsNew = FindIniValue(values, "Update", "WhatsNew"); whatsNew && !whatsNew->empty()) {
        if (!IsPlainUpdateFileName(*whatsNew)) {
            error = "the what's-new file \"" + *whatsNew + "\" is not a plain file name";
            return false;
        }
        control.whatsNew = *whatsNew;
    }

    // Entries are read from File_0 upward and stop at the first missing number: File_0 and File_2
    // without File_1 give one file, and a missing File_0 fails below.
    for (int n = 0;; ++n) {
        const std::string section = "File_" + std::to_string(n);
        if (!HasSection(values, section))
            break;
        UpdateFileEntry entry;
        const std::string* name = FindIniValue(values, section, "Name");
        if (!name || !IsPlainUpdateFileName(*name)) {
            error = "[" + section + "] names no plain file name" + (name ? " (\"" + *name + "\")" : std::string());
            return false;
        }
        entry.name = *name;
        const std::string* size = FindIniValue(values, section, "Size");
        const char* first = size ? size->data() : nullptr;
        const char* last = size ? size->data() + size->size() : nullptr;
        const auto [end, ec] = size ? std::from_chars(first, last, entry.size) : std::from_chars_result{};
        // The whole text must be a non-negative int64: "12kb" stops at 'k' so end differs from
        // last, "-5" parses but is negative, and too many digits give an error code.
        if (!size || size->empty() || ec != std::errc() || end != last || entry.size < 0) {
            error = "[" + section + "] gives no valid size for \"" + entry.name + "\"";
            return false;
        }
        const std::string* digest = FindIniValue(values, section, "Sha256");
        if (!digest || !IsSha256Hex(*digest)) {
            error = "[" + section + "] gives no valid SHA-256 digest for \"" + entry.name + "\"";
            return false;
        }
        entry.sha256 = Utils::LowerCaseAscii(*digest);
        control.files.push_back(std::move(entry));
    }
    if (control.files.empty()) {
        error = "the control file lists no file";
        return false;
    }
    return true;
}

// Matched with case at the line's start; the character after the version decides, so "Version:
// 6.10 (beta)" heads 6.10 and "Version: 6.10.1" does not.
bool IsWhatsNewHeading(std::string_view line, std::string_view version)
{
    const std::string heading = "Version: " + std::string(version);
    if (line.substr(0, heading.size()) != heading)
        return false;
    if (line.size() == heading.size())
        return true;
    const unsigned char next = static_cast<unsigned char>(line[heading.size()]);
    return !(std::isalnum(next) || next == '.');
}

std::size_t WhatsNewLineCount(const std::vector<std::string>& lines, std::string_view version)
{
    bool headingFound = false;
    std::size_t end = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (!headingFound) {
            headingFound = IsWhatsNewHeading(lines[i], version);
        } else if (lines[i].find("Version") == std::string::npos) {
            end = i;
            break;
        }
    }
    if (!headingFound)
        return lines.size();
    // When every line after the heading mentions "Version", or the heading is last, end stays 0
    // and nothing is shown.
    return end == 0 ? 0 : end - 1;
}

}  // namespace App
