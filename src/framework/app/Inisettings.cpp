/*
 * Keeps an INI file in memory as sections of key and value entries, each with an index on
 * case-folded names, and writes typed values as text. The constructor resolves the path, loads and
 * decodes the file and, when writable, saves once so that a missing file is created. Every Write,
 * DeleteKey and EraseSection changes the copy in memory and also appends a Change to changes_.
 * Save rereads the file, replays changes_ over it and writes the result in the encoding it was
 * read in, so settings objects sharing one file do not undo each other's edits. The destructor
 * saves what is still unsaved.
 */
#include "framework/app/Inisettings.h"

#include <algorithm>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

#include "framework/app/Messageservice.h"
#include "framework/utils/Datetimeutils.h"
#include "framework/utils/Pathutils.h"
#include "framework/utils/Stringutils.h"

namespace fs = std::filesystem;

namespace App {
namespace {

// Names are compared after ASCII lower-casing, so "Main" and "MAIN" name one section.
std::string Fold(std::string_view name) { return Utils::LowerCaseAscii(name); }

// --- numbers ---------------------------------------------------------------------

// Exactly `decimals` decimals of the value's exact binary value, an exact half rounded
// away from zero; a value that rounds to zero carries no sign.
std::string FormatHalfAwayFromZero(double value, int decimals)
{
    // Infinity and NaN have no fixed-point form and are written in general format.
    if (!std::isfinite(value))
        return Utils::FormatGeneralDot(value);
    // Decimals are held to 0 through 30; a negative count acts as 0.
    decimals = std::max(0, std::min(decimals, 30));
    const double magnitude = std::fabs(value);
    // A double's exact expansion never needs more than decimals + 1 digits to show a
    // tie, and any value near one differs from it within far fewer than 40 more.
    char exact[512];
    // Asking for 40 digits more than are kept lays the value out far enough to see whether the
    // dropped part is exactly one half.
    auto [end, ec] =
        std::to_chars(exact, exact + sizeof exact, magnitude, std::chars_format::fixed, decimals + 40);
    std::string text;
    if (ec == std::errc()) {
        const std::string_view all(exact, static_cast<std::size_t>(end - exact));
        // The point is always present, since at least 40 decimals are asked for.
        const std::size_t point = all.find('.');
        const std::string_view rest = all.substr(point + 1 + decimals);
        // A tie is a first dropped digit of 5 with only zeros after it: 2.5 with 0 decimals and
        // 0.125 with 2 decimals both leave a rest of 5 and zeros.
        const bool tie = rest.size() > 0 && rest[0] == '5' &&
                         rest.find_first_not_of('0', 1) == std::string_view::npos;
        if (tie) {
            // With no decimals the point itself is dropped as well, so 2.5 keeps "2".
            text = std::string(all.substr(0, decimals > 0 ? point + 1 + decimals : point));
            // Add one unit in the last place.
            int i = static_cast<int>(text.size()) - 1;
            // The carry runs leftward past the point: "0.12" becomes "0.13", and "9.99" becomes
            // "0.00" before the leading 1 makes it "10.00".
            for (; i >= 0; --i) {
                if (text[i] == '.')
                    continue;
                if (text[i] == '9') {
                    text[i] = '0';
                } else {
                    ++text[i];
                    break;
                }
            }
            if (i < 0)
                text.insert(text.begin(), '1');
        }
    }
    // Anything that is not a tie, or a conversion that failed, is formatted by FormatFixedDot from
    // the magnitude.
    if (text.empty())
        text = Utils::FormatFixedDot(magnitude, decimals);
    // The sign returns only when a non-zero digit remains: -0.001 with 2 decimals gives "0.00",
    // not "-0.00".
    if (value < 0.0 && text.find_first_not_of("0.") != std::string::npos)
        text.insert(text.begin(), '-');
    return text;
}

bool ParseIniInteger(std::string_view text, std::int32_t& value)
{
    // Hex takes up to 8 digits as an unsigned 32-bit value and keeps its bits, so 0xFFFFFFFF reads
    // as -1; "0x" alone falls through to the decimal path.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        const std::string_view hex = text.substr(2);
        if (hex.size() > 8)
            return false;
        std::uint32_t v = 0;
        const auto [ptr, ec] = std::from_chars(hex.data(), hex.data() + hex.size(), v, 16);
        if (ec != std::errc() || ptr != hex.data() + hex.size())
            return false;
        value = static_cast<std::int32_t>(v);
        return true;
    }
    // StrToIntDefault answers its default on failure, so calling it with two defaults tells a
    // failed parse from text that really spells the minimum: the parse failed only if the first
    // answer is the sentinel and the second is not.
    constexpr std::int32_t kSentinel = std::numeric_limits<std::int32_t>::min();
    const std::int32_t a = Utils::StrToIntDefault(text, kSentinel);
    if (a == kSentinel && Utils::StrToIntDefault(text, 0) != kSentinel)
        return false;
    value = a;
    return true;
}

// "yyyy-mm-dd[Thh:mm[:ss[.fff]]][Z|+hh:mm|-hh:mm]" to a UTC date-time.
bool ParseIso8601(std::string_view s, double& result)
{
    // Reads exactly count decimal digits at pos, failing when the text runs out or holds a
    // non-digit.
    auto digits = [&](std::size_t pos, std::size_t count, int& out) {
        if (pos + count > s.size())
            return false;
        out = 0;
        for (std::size_t i = pos; i < pos + count; ++i) {
            if (s[i] < '0' || s[i] > '9')
                return false;
            out = out * 10 + (s[i] - '0');
        }
        return true;
    };
    int year, month, day, hour = 0, minute = 0, second = 0;
    double fraction = 0.0;
    // The date part is fixed width (four digits, dash, two, dash, two), so a one-digit month
    // fails.
    if (!digits(0, 4, year) || s.size() < 10 || s[4] != '-' || !digits(5, 2, month) ||
        s[7] != '-' || !digits(8, 2, day))
        return false;
    std::size_t pos = 10;
    // A T, t or blank starts the time; hours and minutes are required, while seconds and a
    // fraction are optional.
    if (pos < s.size() && (s[pos] == 'T' || s[pos] == 't' || s[pos] == ' ')) {
        if (!digits(pos + 1, 2, hour) || pos + 3 >= s.size() || s[pos + 3] != ':' ||
            !digits(pos + 4, 2, minute))
            return false;
        pos += 6;
        if (pos < s.size() && s[pos] == ':') {
            if (!digits(pos + 1, 2, second))
                return false;
            pos += 3;
            // A dot or a comma starts a fraction of any length; each digit adds at the next lower
            // power of ten, and at least one digit is needed.
            if (pos < s.size() && (s[pos] == '.' || s[pos] == ',')) {
                std::size_t end = pos + 1;
                double scale = 0.1;
                while (end < s.size() && s[end] >= '0' && s[end] <= '9') {
                    fraction += (s[end] - '0') * scale;
                    scale /= 10.0;
                    ++end;
                }
                if (end == pos + 1)
                    return false;
                pos = end;
            }
        }
    }
    int offsetMinutes = 0;
    if (pos < s.size()) {
        // Z counts only as the last character; anything after it fails.
        if ((s[pos] == 'Z' || s[pos] == 'z') && pos + 1 == s.size()) {
            pos += 1;
        } else if (s[pos] == '+' || s[pos] == '-') {
            const int sign = s[pos] == '-' ? -1 : 1;
            int oh, om = 0;
            if (!digits(pos + 1, 2, oh))
                return false;
            std::size_t next = pos + 3;
            // The colon and the minutes of an offset are optional: +02, +0200 and +02:00 all give
            // 120 minutes.
            if (next < s.size() && s[next] == ':')
                ++next;
            if (next < s.size()) {
                if (!digits(next, 2, om))
                    return false;
                next += 2;
            }
            if (next != s.size() || oh > 23 || om > 59)
                return false;
            offsetMinutes = sign * (oh * 60 + om);
            pos = next;
        } else {
            return false;
        }
    }
    // Ranges are checked only after parsing, so a day of 31 in a 30-day month fails here.
    if (year < 1 || month < 1 || month > 12 || day < 1 || day > Utils::DaysInMonth(year, month) ||
        hour > 23 || minute > 59 || second > 59)
        return false;
    // The fraction is rounded to whole milliseconds: .1234 gives 123.
    const int ms = static_cast<int>(std::lround(fraction * 1000.0));
    double value = Utils::EncodeDateTime(year, month, day, hour, minute, second, ms);
    // Local time minus the offset is UTC: +02:00 takes 120/1440 of a day off the value.
    if (offsetMinutes != 0)
        value -= static_cast<double>(offsetMinutes) / 1440.0;
    result = value;
    return true;
}

}  // namespace

// --- construction ------------------------------------------------------------------

IniSettings::IniSettings(const std::string& path, bool readOnly, std::int32_t defaultListLength)
    : readOnly_(readOnly), defaultListLength_(defaultListLength)
{
    try {
        // An empty path chooses the default file in the per-user folder.
        const std::string chosen = path.empty() ? GetDefaultPath() : path;
        filePath_ = Utils::GetFullPath(chosen);
        if (filePath_.empty()) {
            isValid_ = false;
            lastError_ = "No file name";
            return;
        }
        const std::string folder = Utils::GetFolderOf(filePath_);
        std::error_code ec;
        if (!folder.empty() && !fs::is_directory(fs::path(folder), ec)) {
            // A writable object creates a missing folder; for a read-only one a missing folder is
            // an error.
            if (readOnly_ || !Utils::EnsureFolderExists(folder)) {
                isValid_ = false;
                lastError_ = "The folder does not exist: " + folder;
                return;
            }
        }
        // Load fails only for a file that exists but cannot be read, with the reason in
        // lastError_.
        if (!Load()) {
            isValid_ = false;
            return;
        }
        hasData_ = true;
        // Save writes nothing for an existing file without changes, so this only creates a file
        // that is missing.
        if (!readOnly_)
            Save();
        modifiedSinceSave_ = false;
    } catch (const std::exception& e) {
        // Any exception leaves the object invalid, with its message in lastError_, instead of
        // escaping the constructor.
        isValid_ = false;
        lastError_ = e.what();
    }
}

// An object without a file: being read-only, neither Save nor the destructor touches the disk,
// while hasData_ lets reads and writes work on the copy in memory.
IniSettings::IniSettings(Unattached, std::int32_t defaultListLength)
    : readOnly_(true), hasData_(true), defaultListLength_(defaultListLength)
{
}

IniSettings::~IniSettings()
{
    // Nothing is saved for a read-only object or for one whose file was never read.
    if (readOnly_ || !hasData_)
        return;
    // Exceptions stop here, as a destructor must not let one out.
    try {
        // Taken before Save, which clears the flag.
        const bool unsaved = modifiedSinceSave_;
        if (!Save() && unsaved) {
            // Nobody else learns of it: changes made since the last save would be lost
            // without a word.
            ShowErrorMessage("Unable to save settings to file:\n\n" + filePath_ + "\n\n" + lastError_,
                             MB_OK);
        }
    } catch (...) {
    }
}

bool IniSettings::Load()
{
    std::error_code ec;
    const fs::path file(filePath_);
    // A missing file is an empty but valid set of settings, to be written as Windows-1252 unless
    // that cannot hold the text.
    if (!fs::exists(file, ec)) {
        encoding_ = IniEncoding::Windows1252;
        return true;
    }
    // A pipe in the file's place would hold the reader until something wrote to it.
    std::string bytes;
    if (!Utils::ReadPlainFile(filePath_, bytes)) {
        lastError_ = Utils::FileAccessReason(filePath_);
        return false;
    }
    std::string text;
    const std::optional<IniEncoding> mark = ByteOrderMarkOf(bytes);
    // A byte order mark decides first, and the mark is dropped before the text is turned into
    // UTF-8.
    if (mark == IniEncoding::Utf8Bom) {
        encoding_ = IniEncoding::Utf8Bom;
        text = Utils::ToUtf8Text(std::string_view(bytes).substr(3));
    } else if (mark == IniEncoding::Utf16LeBom) {
        encoding_ = IniEncoding::Utf16LeBom;
        text = Utils::Utf16ToUtf8(std::string_view(bytes).substr(2), false);
    } else if (mark == IniEncoding::Utf16BeBom) {
        encoding_ = IniEncoding::Utf16BeBom;
        text = Utils::Utf16ToUtf8(std::string_view(bytes).substr(2), true);
    } else if (Utils::IsValidUtf8(bytes) &&
               std::any_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; })) {
        // Windows-1252 text with letters beyond ASCII is almost never valid UTF-8 as well.
        encoding_ = IniEncoding::Utf8;
        text = std::move(bytes);
    } else {
        // Plain ASCII, like anything that is not valid UTF-8, is read as Windows-1252; for pure
        // ASCII both readings give the same text.
        encoding_ = IniEncoding::Windows1252;
        text = Utils::Cp1252ToUtf8(bytes);
    }
    Parse(text);
    return true;
}

std::optional<IniEncoding> IniSettings::ByteOrderMarkOf(std::string_view bytes)
{
    if (bytes.starts_with("\xEF\xBB\xBF"))
        return IniEncoding::Utf8Bom;
    if (bytes.starts_with("\xFF\xFE"))
        return IniEncoding::Utf16LeBom;
    if (bytes.starts_with("\xFE\xFF"))
        return IniEncoding::Utf16BeBom;
    return std::nullopt;
}

std::optional<IniEncoding> IniSettings::ByteOrderMarkOfFile(const std::string& path)
{
    std::string start;
    // Only the first three bytes are read; a file that cannot be read has no mark.
    if (!Utils::ReadPlainFileStart(path, 3, start))
        return std::nullopt;
    return ByteOrderMarkOf(start);
}

void IniSettings::Parse(const std::string& text)
{
    Section* current = nullptr;
    bool ignoring = false;
    std::size_t start = 0;
    // The <= lets a last line without a line end be parsed; text ending in a line break yields one
    // more, empty, line that is skipped.
    while (start <= text.size()) {
        std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = Utils::TrimText(std::string_view(text).substr(start, end - start));
        // CR LF counts as one line end, while a lone CR or LF each end a line, so two CRs in a row
        // leave an empty line between them.
        if (end < text.size() && text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n')
            start = end + 2;
        else
            start = end + 1;

        // Comments start with a semicolon after trimming, and blank lines are skipped.
        if (line.empty() || line[0] == ';')
            continue;
        // Only a line that both starts with [ and ends with ] is a header, and the name inside it
        // is trimmed.
        if (line.front() == '[' && line.back() == ']' && line.size() >= 2) {
            const std::string name = Utils::TrimText(std::string_view(line).substr(1, line.size() - 2));
            // A section header seen before: its second block is ignored.
            ignoring = FindSection(name) != nullptr;
            current = ignoring ? nullptr : &AddSection(name);
            continue;
        }
        // Keys before any section header, and those of a repeated section, are dropped.
        if (current == nullptr || ignoring)
            continue;
        const std::size_t eq = line.find('=');
        std::string key, value;
        // A line without = becomes a key with an empty value.
        if (eq == std::string::npos) {
            key = line;
        } else {
            key = Utils::TrimText(std::string_view(line).substr(0, eq));
            value = Utils::TrimText(std::string_view(line).substr(eq + 1));
        }
        const std::string folded = Fold(key);
        if (current->index.count(folded) != 0)
            continue;  // only the first of repeated keys can be read
        current->entries.push_back(Entry{key, value});
        // The index holds an iterator to the entry just added, so entries must keep their place
        // while others are added and erased.
        current->index[folded] = std::prev(current->entries.end());
    }
}

std::string IniSettings::ToText() const
{
    std::string out;
    // Every section is written, even an empty one, each followed by a blank line; comments and
    // dropped lines that Parse skipped are not kept.
    for (const Section& section : sections_) {
        out += "[" + section.name + "]\r\n";
        for (const Entry& entry : section.entries)
            out += entry.key + "=" + entry.value + "\r\n";
        out += "\r\n";
    }
    return out;
}

std::string IniSettings::Bytes()
{
    const std::string text = ToText();
    std::string bytes;
    switch (encoding_) {
    case IniEncoding::Windows1252: {
        std::string ansi;
        // Utf8ToCp1252 fails when a character has no Windows-1252 byte.
        if (Utils::Utf8ToCp1252(text, ansi)) {
            bytes = std::move(ansi);
            break;
        }
        // Windows-1252 cannot hold the text: keep every character instead.
        encoding_ = IniEncoding::Utf8Bom;
        // encoding_ is changed here as well, so every later save of this object also writes UTF-8
        // with a mark.
        bytes = "\xEF\xBB\xBF" + text;
        break;
    }
    case IniEncoding::Utf8:
        bytes = text;
        break;
    case IniEncoding::Utf8Bom:
        bytes = "\xEF\xBB\xBF" + text;
        break;
    case IniEncoding::Utf16LeBom:
        bytes = "\xFF\xFE" + Utils::Utf8ToUtf16(text, false);
        break;
    case IniEncoding::Utf16BeBom:
        bytes = "\xFE\xFF" + Utils::Utf8ToUtf16(text, true);
        break;
    }
    return bytes;
}

bool IniSettings::Save()
{
    if (readOnly_) {
        lastError_ = "The file is open read-only";
        return false;
    }
    // Without data that was read, writing would replace the file with an empty copy.
    if (!hasData_) {
        isValid_ = false;
        if (lastError_.empty())
            lastError_ = "The file could not be read";
        return false;
    }
    std::error_code ec;
    const bool exists = fs::exists(fs::path(filePath_), ec);
    if (exists && changes_.empty()) {
        // Nothing of ours to write: what is on disk may be newer than this copy.
        modifiedSinceSave_ = false;
        lastError_.clear();
        return true;
    }
    if (exists) {
        // Another settings object may have written the file since it was read: take
        // the file as it is now and lay this object's changes over it, so neither
        // loses a change. A file that cannot be read is written from this copy.
        auto keptSections = std::move(sections_);
        auto keptIndex = std::move(sectionIndex_);
        const IniEncoding keptEncoding = encoding_;
        sections_.clear();
        sectionIndex_.clear();
        // Load sets encoding_ to what the file holds now, and Apply replays the changes in the
        // order they were made.
        if (Load()) {
            for (const Change& change : changes_)
                Apply(change);
        } else {
            sections_ = std::move(keptSections);
            sectionIndex_ = std::move(keptIndex);
            encoding_ = keptEncoding;
        }
    }
    const std::string bytes = Bytes();
    // The flag clears even if writing fails; changes_ is then kept, so the next Save tries those
    // changes again.
    modifiedSinceSave_ = false;
    std::string error;
    // The whole file is replaced by bytes.
    if (!Utils::WriteFileReplacing(filePath_, bytes, &error)) {
        isValid_ = false;
        lastError_ = error;
        return false;
    }
    lastError_.clear();
    changes_.clear();
    return true;
}

void IniSettings::Apply(const Change& change)
{
    // Replays one recorded change on the reread copy through the same helpers the public writes
    // use, without recording it again.
    switch (change.kind) {
    case Change::Set:
        SetStored(change.section, change.key, change.value);
        break;
    case Change::Delete:
        RemoveKey(change.section, change.key);
        break;
    case Change::Erase:
        RemoveSection(change.section);
        break;
    }
}

// --- default location --------------------------------------------------------------

std::string IniSettings::GetDefaultFileName() { return Utils::GetApplicationName() + ".ini"; }

std::string IniSettings::ChooseDefaultFolder(const std::string& userFolder,
                                             const std::string& programFolder,
                                             const std::string& fileName)
{
    (void)fileName;
    // Settings live in the per-user folder, created when missing; a program folder that
    // happens to be writable is never written. Only without any user folder (no home)
    // does the program's folder serve.
    if (userFolder.empty())
        return programFolder;
    // A folder that could not be made is caught later by the constructor's own folder check.
    Utils::EnsureFolderExists(userFolder);
    return userFolder;
}

std::string IniSettings::GetDefaultFolder()
{
    // The per-user folder is looked up by the application name, which also names the file.
    return ChooseDefaultFolder(Utils::GetMakerAppDataFolder(Utils::GetApplicationName()),
                               Utils::GetExeFolder(), GetDefaultFileName());
}

std::string IniSettings::GetDefaultPath()
{
    return Utils::JoinPath(GetDefaultFolder(), GetDefaultFileName());
}

// --- sections and keys ---------------------------------------------------------------

const IniSettings::Section* IniSettings::FindSection(std::string_view section) const
{
    // The name is folded for the lookup, so a section is found in any letter case, while the name
    // kept is the one first added.
    const auto it = sectionIndex_.find(Fold(section));
    return it == sectionIndex_.end() ? nullptr : &*it->second;
}

IniSettings::Section* IniSettings::FindSection(std::string_view section)
{
    const auto it = sectionIndex_.find(Fold(section));
    return it == sectionIndex_.end() ? nullptr : &*it->second;
}

IniSettings::Section& IniSettings::AddSection(std::string_view section)
{
    // Adding a name already present in any case returns the existing section.
    if (Section* found = FindSection(section))
        return *found;
    sections_.push_back(Section{std::string(section), {}, {}});
    sectionIndex_[Fold(section)] = std::prev(sections_.end());
    return sections_.back();
}

const std::string* IniSettings::FindValue(std::string_view section, std::string_view key) const
{
    const Section* s = FindSection(section);
    if (s == nullptr)
        return nullptr;
    const auto it = s->index.find(Fold(key));
    return it == s->index.end() ? nullptr : &it->second->value;
}

bool IniSettings::KeyExists(std::string_view section, std::string_view key) const
{
    return FindValue(section, key) != nullptr;
}

bool IniSettings::SectionExists(std::string_view section) const
{
    return FindSection(section) != nullptr;
}

std::vector<std::string> IniSettings::ReadSections() const
{
    std::vector<std::string> names;
    for (const Section& s : sections_)
        names.push_back(s.name);
    return names;
}

std::vector<std::string> IniSettings::ReadSection(std::string_view section) const
{
    std::vector<std::string> keys;
    if (const Section* s = FindSection(section))
        for (const Entry& e : s->entries)
            keys.push_back(e.key);
    return keys;
}

bool IniSettings::RemoveSection(std::string_view section)
{
    // Changes only the copy in memory and records nothing; EraseSection and Apply build on it.
    const auto it = sectionIndex_.find(Fold(section));
    if (it == sectionIndex_.end())
        return false;
    sections_.erase(it->second);
    sectionIndex_.erase(it);
    return true;
}

void IniSettings::EraseSection(std::string_view section)
{
    // Erasing a section that does not exist records no change.
    if (!RemoveSection(section))
        return;
    // Keys written before the erase go with it; only what comes after stays a change.
    std::erase_if(changes_, [&](const Change& c) { return Fold(c.section) == Fold(section); });
    // The erase is recorded under the name as given; since Save removes through folded names, it
    // reaches the reread section in any case.
    changes_.push_back(Change{Change::Erase, std::string(section), {}, {}});
    modifiedSinceSave_ = true;
}

bool IniSettings::ValueExists(std::string_view section, std::string_view key) const
{
    // A plain key, or the first element of a list with that name, counts as a value.
    return KeyExists(section, key) || KeyExists(section, std::string(key) + "_0");
}

bool IniSettings::RemoveKey(std::string_view section, std::string_view key)
{
    Section* s = FindSection(section);
    if (s == nullptr)
        return false;
    const auto it = s->index.find(Fold(key));
    if (it == s->index.end())
        return false;
    // Erasing through the stored iterator removes the entry without searching the entries.
    s->entries.erase(it->second);
    s->index.erase(it);
    return true;
}

void IniSettings::DeleteKey(std::string_view section, std::string_view key)
{
    // Deleting a key that is not held records no change.
    if (!RemoveKey(section, key))
        return;
    changes_.push_back(Change{Change::Delete, std::string(section), std::string(key), {}});
    modifiedSinceSave_ = true;
}

// Returns false when the key already holds exactly this value, so the caller records no change; a
// key keeps the letter case of its first write.
bool IniSettings::SetStored(std::string_view section, std::string_view key, std::string value)
{
    Section& s = AddSection(section);
    const std::string folded = Fold(key);
    const auto it = s.index.find(folded);
    if (it != s.index.end()) {
        if (it->second->value == value)
            return false;
        it->second->value = std::move(value);
    } else {
        s.entries.push_back(Entry{std::string(key), std::move(value)});
        s.index[folded] = std::prev(s.entries.end());
    }
    return true;
}

// --- typed values --------------------------------------------------------------------

void IniSettings::WriteString(std::string_view section, std::string_view key,
                              std::string_view value, bool quote)
{
    // Bytes that are not UTF-8 (a C string from an old file) are taken as Windows-1252.
    const std::string text = Utils::ToUtf8Text(value);
    // Quoting wraps the value in << and >>, which ReadString with unquote strips; blanks at its
    // edges then sit inside the markers, where the trimming in Parse does not reach them.
    std::string stored = quote ? "<<" + text + ">>" : text;
    // A line break would end the line and let the rest read as keys or sections of its own.
    for (char& c : stored)
        if (c == '\r' || c == '\n')
            c = ' ';
    // A value written as it already stands is no change: it must not undo what another
    // settings object on the same file wrote in the meantime.
    if (!SetStored(section, key, stored))
        return;
    // The change keeps the final stored text, so Save replays exactly what is held in memory.
    changes_.push_back(Change{Change::Set, std::string(section), std::string(key), std::move(stored)});
    modifiedSinceSave_ = true;
}

std::string IniSettings::ReadString(std::string_view section, std::string_view key,
                                    std::string_view defaultValue, bool unquote) const
{
    const std::string* found = FindValue(section, key);
    // An absent key gives the default, which is unquoted too.
    std::string text = found != nullptr ? *found : std::string(defaultValue);
    if (unquote) {
        // Each marker is stripped on its own: "<<abc" gives "abc".
        if (text.compare(0, 2, "<<") == 0)
            text.erase(0, 2);
        if (text.size() >= 2 && text.compare(text.size() - 2, 2, ">>") == 0)
            text.erase(text.size() - 2);
    }
    return text;
}

void IniSettings::ReadString(std::string_view section, std::string_view key,
                             const char* defaultValue, char* buffer, std::size_t size,
                             bool unquote) const
{
    // With no room even for the terminator, buffer is left untouched.
    if (buffer == nullptr || size == 0)
        return;
    const std::string text =
        ReadString(section, key, defaultValue == nullptr ? "" : defaultValue, unquote);
    // Example: size 4 and "ab" followed by the two bytes of é: n starts at 3, lands on a
    // continuation byte and backs off to 2, so "ab" is copied.
    std::size_t n = std::min(text.size(), size - 1);
    // Never cut a character in two.
    while (n > 0 && n < text.size() && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
        --n;
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
}

void IniSettings::WriteInteger(std::string_view section, std::string_view key, std::int32_t value)
{
    WriteString(section, key, std::to_string(value));
}

std::int32_t IniSettings::ReadInteger(std::string_view section, std::string_view key,
                                      std::int32_t defaultValue) const
{
    const std::string* found = FindValue(section, key);
    // A missing key and text that is no integer both give the default.
    if (found == nullptr)
        return defaultValue;
    std::int32_t value;
    return ParseIniInteger(*found, value) ? value : defaultValue;
}

void IniSettings::WriteShort(std::string_view section, std::string_view key, std::int16_t value)
{
    WriteInteger(section, key, value);
}

std::int16_t IniSettings::ReadShort(std::string_view section, std::string_view key,
                                    std::int16_t defaultValue) const
{
    // The int16 default goes through ReadInteger, and a stored value outside the int16 range is
    // narrowed by the cast.
    return static_cast<std::int16_t>(ReadInteger(section, key, defaultValue));
}

void IniSettings::WriteFloat(std::string_view section, std::string_view key, float value,
                             int decimals)
{
    // The float is widened first, so its decimals are those of its exact binary value.
    WriteString(section, key, FormatHalfAwayFromZero(static_cast<double>(value), decimals));
}

float IniSettings::ReadFloat(std::string_view section, std::string_view key,
                             float defaultValue) const
{
    // NaN as the fallback marks text that is empty or no number; values beyond the range of float
    // also give the default.
    const double value = Utils::StrToFloatDotTrimmed(ReadString(section, key, ""),
                                                     std::numeric_limits<double>::quiet_NaN());
    if (std::isnan(value) || std::fabs(value) > std::numeric_limits<float>::max())
        return defaultValue;
    return static_cast<float>(value);
}

void IniSettings::WriteDouble(std::string_view section, std::string_view key, double value,
                              int decimals)
{
    WriteString(section, key, FormatHalfAwayFromZero(value, decimals));
}

double IniSettings::ReadDouble(std::string_view section, std::string_view key,
                               double defaultValue) const
{
    const std::string text = ReadString(section, key, "");
    // Missing or empty text gives the default; any other text is parsed with 0.0 as its fallback.
    if (text.empty())
        return defaultValue;
    return Utils::StrToFloatDot(text, 0.0);
}

void IniSettings::WriteBool(std::string_view section, std::string_view key, bool value)
{
    WriteString(section, key, value ? "1" : "0");
}

bool IniSettings::ReadBool(std::string_view section, std::string_view key, bool defaultValue) const
{
    // Any non-zero integer is true, and text that is no integer gives the default.
    return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

void IniSettings::WriteDateTime(std::string_view section, std::string_view key, double value)
{
    std::string text;
    // Non-finite values and years outside 1 to 9999 are written as an empty string, which
    // ReadDateTime reads back as its default.
    if (std::isfinite(value)) {
        int y, mo, d, h, mi, s, ms;
        Utils::DecodeDateTime(value, y, mo, d, h, mi, s, ms);
        if (y >= 1 && y <= 9999)
            text = Utils::FormatText("%.4d-%.2d-%.2dT%.2d:%.2d:%.2d.%.3dZ", y, mo, d, h, mi, s, ms);
    }
    WriteString(section, key, text);
}

double IniSettings::ReadDateTime(std::string_view section, std::string_view key,
                                 double defaultValue) const
{
    const std::string text = ReadString(section, key, "");
    if (text.empty())
        return defaultValue;
    double value;
    // Text that is not in the ISO 8601 form ParseIso8601 accepts gives the default.
    return ParseIso8601(text, value) ? value : defaultValue;
}

// --- lists ---------------------------------------------------------------------------

std::string IniSettings::GetCountKey(std::string_view key) { return std::string(key) + "_Count"; }

std::vector<std::int32_t> IniSettings::ListIndexes(std::string_view section, std::string_view key,
                                                   std::int32_t bound) const
{
    // Taken from the keys the section holds, not counted up to the bound: a count read
    // from a file may be anything.
    std::vector<std::int32_t> indexes;
    const Section* s = FindSection(section);
    if (s == nullptr || bound <= 0)
        return indexes;
    // Folded keys are compared, so list elements match in any letter case.
    const std::string prefix = Fold(std::string(key) + "_");
    // The index is walked in its own order, which is why the indexes are sorted afterwards.
    for (const auto& [folded, entry] : s->index) {
        if (folded.size() <= prefix.size() || folded.compare(0, prefix.size(), prefix) != 0)
            continue;
        const std::string_view digits = std::string_view(folded).substr(prefix.size());
        std::int32_t n = 0;
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
        // Only the key the index spells ("_7", not "_07" or "_+7") is the element.
        if (error == std::errc() && end == digits.data() + digits.size() && n >= 0 && n < bound &&
            std::to_string(n) == digits)
            indexes.push_back(n);
    }
    // Example: with bound 3, the keys L_0, L_2, L_07 and L_5 give [0, 2].
    std::sort(indexes.begin(), indexes.end());
    return indexes;
}

void IniSettings::DeleteList(std::string_view section, std::string_view key)
{
    // Elements below the larger of the stored count and the default length are removed, so
    // leftovers past a smaller count still go.
    const std::int32_t count = ReadInteger(section, GetCountKey(key), 0);
    const std::int32_t bound = count < defaultListLength_ ? defaultListLength_ : count;
    const std::string prefix = std::string(key) + "_";
    // Only elements that exist are deleted, each recorded as a change of its own.
    for (const std::int32_t n : ListIndexes(section, key, bound))
        DeleteKey(section, prefix + std::to_string(n));
}

void IniSettings::WriteStringList(std::string_view section, std::string_view key,
                                  const std::vector<std::string>& list)
{
    // Old elements go first, so a shorter list leaves none behind; the count is written before the
    // elements, and Save replays everything in this order.
    DeleteList(section, key);
    WriteInteger(section, GetCountKey(key), static_cast<std::int32_t>(list.size()));
    const std::string prefix = std::string(key) + "_";
    for (std::size_t n = 0; n < list.size(); ++n)
        WriteString(section, prefix + std::to_string(n), list[n]);
}

std::vector<std::string> IniSettings::ReadStringList(std::string_view section,
                                                     std::string_view key) const
{
    std::vector<std::string> list;
    // Without a count key the default list length bounds the indexes; a gap is skipped, so the
    // list holds only the elements present.
    const std::int32_t count = ReadInteger(section, GetCountKey(key), defaultListLength_);
    const std::string prefix = std::string(key) + "_";
    for (const std::int32_t n : ListIndexes(section, key, count))
        if (const std::string* value = FindValue(section, prefix + std::to_string(n)))
            list.push_back(*value);
    return list;
}

void IniSettings::WriteIntegerList(std::string_view section, std::string_view key,
                                   const std::vector<std::int32_t>& list)
{
    DeleteList(section, key);
    WriteInteger(section, GetCountKey(key), static_cast<std::int32_t>(list.size()));
    const std::string prefix = std::string(key) + "_";
    for (std::size_t n = 0; n < list.size(); ++n)
        WriteInteger(section, prefix + std::to_string(n), list[n]);
}

std::vector<std::int32_t> IniSettings::ReadIntegerList(std::string_view section,
                                                       std::string_view key) const
{
    std::vector<std::int32_t> list;
    const std::int32_t count = ReadInteger(section, GetCountKey(key), defaultListLength_);
    const std::string prefix = std::string(key) + "_";
    for (const std::int32_t n : ListIndexes(section, key, count))
        list.push_back(ReadInteger(section, prefix + std::to_string(n), 0));
    return list;
}

void IniSettings::WriteWindowPlacement(std::string_view section, std::string_view prefix,
                                       const win_parms_struct& placement)
{
    const std::string p(prefix);
    // Six keys share the prefix, from prefix_Top to prefix_Visible.
    WriteInteger(section, p + "_Top", placement.Top);
    WriteInteger(section, p + "_Left", placement.Left);
    WriteInteger(section, p + "_Height", placement.Height);
    WriteInteger(section, p + "_Width", placement.Width);
    WriteInteger(section, p + "_State", placement.State);
    WriteBool(section, p + "_Visible", placement.Visible);
}

win_parms_struct IniSettings::ReadWindowPlacement(std::string_view section, std::string_view prefix,
                                                  const win_parms_struct& defaults) const
{
    const std::string p(prefix);
    // Starting from the defaults keeps any other fields of the struct, and each field missing from
    // the file keeps its default too.
    win_parms_struct result = defaults;
    result.Top = ReadInteger(section, p + "_Top", defaults.Top);
    result.Left = ReadInteger(section, p + "_Left", defaults.Left);
    result.Height = ReadInteger(section, p + "_Height", defaults.Height);
    result.Width = ReadInteger(section, p + "_Width", defaults.Width);
    result.State = ReadInteger(section, p + "_State", defaults.State);
    result.Visible = ReadBool(section, p + "_Visible", defaults.Visible);
    return result;
}

}  // namespace App
