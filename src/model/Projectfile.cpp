#include <algorithm>
#include <cctype>
#include <filesystem>
#include <set>
#include <system_error>

#include "framework/app/Inisettings.h"
#include "framework/app/Messageservice.h"
#include "framework/utils/Blanks.h"
#include "framework/utils/Pathutils.h"
#include "framework/utils/Stringutils.h"
#include "model/Projectfilekeys.h"
#include "model/Tessorprojectmanager.h"

namespace {

constexpr const char* ApplicationName = "Tessor";
constexpr int ListLength = 100;

// A folder written on Windows comes back with "/" separators.
std::string FolderFromFile(std::string folder)
{
    std::replace(folder.begin(), folder.end(), '\\', '/');
    return folder;
}

class Writer {
public:
    explicit Writer(App::IniSettings& ini) : ini_(ini) {}
    void Int(const char* s, const std::string& k, std::int32_t v, std::int32_t) { ini_.WriteInteger(s, k, v); }
    void Short(const char* s, const std::string& k, std::int16_t v, std::int16_t) { ini_.WriteShort(s, k, v); }
    void Bool(const char* s, const std::string& k, bool v, bool) { ini_.WriteBool(s, k, v); }
    void Float(const char* s, const std::string& k, float v, int decimals, float) { ini_.WriteFloat(s, k, v, decimals); }
    void Double(const char* s, const std::string& k, double v, int decimals, double) { ini_.WriteDouble(s, k, v, decimals); }
    void String(const char* s, const std::string& k, const std::string& v) { ini_.WriteString(s, k, v, false); }
    void Folder(const char* s, const std::string& k, const std::string& v) { ini_.WriteString(s, k, v, false); }
    void QuotedString(const char* s, const std::string& k, const std::string& v) { ini_.WriteString(s, k, v, true); }
    void Char(const char* s, const std::string& k, char c) { ini_.WriteString(s, k, std::string(1, c == '\0' ? ' ' : c), false); }
    void StringList(const char* s, const std::string& k, const std::vector<std::string>& v) { ini_.WriteStringList(s, k, v); }
    void IntList(const char* s, const std::string& k, const std::vector<std::int32_t>& v) { ini_.WriteIntegerList(s, k, v); }
    void Placement(const char* s, const std::string& prefix, const win_parms_struct& w) { ini_.WriteWindowPlacement(s, prefix, w); }

private:
    App::IniSettings& ini_;
};

template <class Source>
class Reader {
public:
    explicit Reader(Source& src) : src_(src) {}
    void Int(const char* s, const std::string& k, std::int32_t& v, std::int32_t d) { v = src_.ReadInteger(s, k, d); }
    void Short(const char* s, const std::string& k, std::int16_t& v, std::int16_t d) { v = src_.ReadShort(s, k, d); }
    void Bool(const char* s, const std::string& k, bool& v, bool d) { v = src_.ReadBool(s, k, d); }
    void Float(const char* s, const std::string& k, float& v, int, float d) { v = src_.ReadFloat(s, k, d); }
    void Double(const char* s, const std::string& k, double& v, int, double d) { v = src_.ReadDouble(s, k, d); }
    void String(const char* s, const std::string& k, std::string& v) { v = src_.ReadString(s, k, "", false); }
    void Folder(const char* s, const std::string& k, std::string& v) { v = FolderFromFile(src_.ReadString(s, k, "", false)); }
    void QuotedString(const char* s, const std::string& k, std::string& v) { v = src_.ReadString(s, k, "", true); }
    void Char(const char* s, const std::string& k, char& c)
    {
        std::string text = src_.ReadString(s, k, "", false);
        c = text.empty() ? ' ' : text[0];
    }
    void StringList(const char* s, const std::string& k, std::vector<std::string>& v)
    {
        v = src_.ReadStringList(s, k);
        NoteCount(s, k, v.size());
    }
    void IntList(const char* s, const std::string& k, std::vector<std::int32_t>& v)
    {
        v = src_.ReadIntegerList(s, k);
        NoteCount(s, k, v.size());
    }
    void Placement(const char* s, const std::string& prefix, win_parms_struct& w)
    {
        win_parms_struct defaults;  // zero, visible
        defaults.Visible = true;
        w = src_.ReadWindowPlacement(s, prefix, defaults);
    }

    // Lists whose count promised more entries than the file holds.
    const std::vector<std::string>& ShortLists() const { return shortLists_; }

private:
    void NoteCount(const char* s, const std::string& k, std::size_t found)
    {
        const std::string countKey = k + "_Count";
        const std::int32_t count = src_.ReadInteger(s, countKey, 0);
        if (count > 0 && static_cast<std::size_t>(count) > found)
            shortLists_.push_back("[" + std::string(s) + "] " + countKey + "=" + std::to_string(count) + " (" +
                                  std::to_string(found) + " found)");
    }

    Source& src_;
    std::vector<std::string> shortLists_;
};

// The numbers n of the keys "n_Format" of FBFORMATS, ascending, however many.
template <class Source>
std::vector<int> FormatNumbers(Source& src)
{
    std::set<int> numbers;
    for (const std::string& key : src.ReadSection("FBFORMATS")) {
        std::size_t i = 0;
        while (i < key.size() && std::isdigit(static_cast<unsigned char>(key[i])))
            ++i;
        if (i == 0 || i > 9)
            continue;
        if (Utils::SameTextAscii(std::string_view(key).substr(i), "_format"))
            numbers.insert(std::stoi(key.substr(0, i)));
    }
    return {numbers.begin(), numbers.end()};
}

// Answers the lists that held fewer entries than their counts.
template <class Source>
std::vector<std::string> ReadProject(Source& src, double& version, tessor_parms_struct& parms)
{
    version = src.ReadDouble("APPLICATION", "Version", 1.0);
    Reader<Source> reader(src);
    ProjectFileKeys::ExchangeProjectSettings(reader, parms);

    parms.Fb_Formats.clear();
    for (int n : FormatNumbers(src)) {
        fbformat_struct format;
        ProjectFileKeys::ExchangeFormat(reader, n, format);
        if (format.Format.size() > fbformat_struct::MaxFormatLength)
            format.Format.resize(fbformat_struct::MaxFormatLength);
        if (format.Delimiter.size() > fbformat_struct::MaxDelimiterLength)
            format.Delimiter.resize(fbformat_struct::MaxDelimiterLength);
        if (format.Delimiter.empty())
            format.Delimiter = " ";
        parms.Fb_Formats.push_back(std::move(format));
    }
    if (parms.Fb_Formats.empty())
        AddDefaultFbFormat(parms);
    return reader.ShortLists();
}

void WriteApplication(App::IniSettings& ini, double version)
{
    ini.WriteString("APPLICATION", "Name", ApplicationName, false);
    ini.WriteDouble("APPLICATION", "Version", version, 2);
}

// The whole file is written anew and replaces the old one at once, so a failed save leaves
// the old file as it was and no key of the old file survives. It is UTF-8, unless the file
// it replaces came as UTF-16 or with a mark: one project never mixes encodings, whatever
// the names it holds.
template <class Fill>
bool ReplaceIniFile(const std::string& path, Fill fill, std::string* error)
{
    App::IniSettings ini(App::IniSettings::Unattached{}, ListLength);
    ini.SetEncoding(App::IniSettings::ByteOrderMarkOfFile(path).value_or(App::IniEncoding::Utf8));
    fill(ini);
    // A project's folder is made on its first save.
    const std::string folder = Utils::GetFolderOf(path);
    std::string why;
    if (!folder.empty() && !Utils::EnsureFolderExists(folder))
        why = "The folder does not exist: " + folder;
    else if (Utils::WriteFileReplacing(path, ini.Bytes(), &why))
        return true;
    if (error)
        *error = "Unable to save " + path + ": " + why;
    return false;
}

}  // namespace

void WriteComputeSettings(App::IniSettings& ini, const tessor_parms_struct& parms)
{
    Writer writer(ini);
    ProjectFileKeys::ExchangeComputeSettings(writer, parms);
}

bool SaveProjectFile(const std::string& path, double version, tessor_parms_struct& parms,
                     std::string* error)
{
    if (parms.Fb_Formats.empty())
        AddDefaultFbFormat(parms);
    return ReplaceIniFile(
        path,
        [&](App::IniSettings& ini) {
            WriteApplication(ini, version);
            Writer writer(ini);
            ProjectFileKeys::ExchangeProjectSettings(writer, parms);
            for (std::size_t n = 0; n < parms.Fb_Formats.size(); ++n)
                ProjectFileKeys::ExchangeFormat(writer, static_cast<int>(n), parms.Fb_Formats[n]);
        },
        error);
}

bool LoadProjectFile(const std::string& path, double& version, tessor_parms_struct& parms)
{
    // Read-only: a missing file is neither created nor its folder; every key then takes
    // its default.
    std::error_code ec;
    const bool exists = std::filesystem::is_regular_file(path, ec);
    App::IniSettings ini(path, true, ListLength);
    const std::vector<std::string> shortLists = ReadProject(ini, version, parms);
    // A count above the entries held (a damaged file): what exists is read, and said once.
    if (!shortLists.empty())
        App::ShowWarningMessage("The project file " + path + " holds fewer entries than its lists count; the " +
                                    "entries found were read:\n\n" + Utils::JoinLines(shortLists),
                                App::MB_OK);
    return exists && ini.IsValid();
}

namespace {

// Every project file this version and later write holds every section below and every key
// of each of its formats; older files are held only to their file lists.
constexpr double WholeLayoutVersion = 6.10;

constexpr const char* FileListSections[] = {"SOURCE_FILES", "RECEIVER_FILES", "DATA_FILES"};
// What decides how the input files are read: without it a file would be read otherwise
// than its project meant. Every saved project holds these, and they come last, so a copy
// that stopped loses them first.
constexpr const char* ReadingSections[] = {"SPS_FILE_SETTINGS", "P190_SETTINGS", "MISC_SETTINGS", "FBFORMATS"};
// The adjustment, output and window settings: a file that leaves them out (a project written
// by a script) opens with their defaults, and says so.
constexpr const char* OptionalSections[] = {"APPLICATION", "COMPUTE_SETTINGS", "FORM_SETTINGS", "OUTPUT_SETTINGS",
                                            "AUTOINDEX_SETTINGS"};

// The keys of a format that decide how a data file is read.
constexpr const char* FormatReadingKeys[] = {"Format",        "Fieldtype", "Fileformat", "Delimiter", "Ignoreconsecdelim",
                                             "Use_Rline_Num", "Rline_Num", "SkipLines"};
constexpr const char* FormatOtherKeys[] = {"Idx", "Aux1_Name", "Aux2_Name"};
constexpr const char* FormatFlagKeys[] = {"Has_Aux1", "Has_Aux2"};  // in AUTOINDEX_SETTINGS

struct format_gaps_struct {
    std::vector<std::string> needed;  // keys that decide the reading, or whose loss shows a cut
    bool cut = false;                 // some are missing because the file stopped
    std::vector<std::string> other;   // names, flags and the format's number
};

// The keys of format n the file lacks, each as "[SECTION] n_Key".
format_gaps_struct MissingFormatKeys(const App::IniSettings& ini, int n, const std::set<std::string>& heldByAnother)
{
    const std::string k = std::to_string(n) + "_";
    format_gaps_struct gaps;
    auto check = [&](const char* section, const char* key, bool reading) {
        if (ini.ValueExists(section, k + key))
            return;
        const std::string named = "[" + std::string(section) + "] " + k + key;
        // Formats are written whole, one after the other: a key another format holds, or a
        // name whose flag was written just before it, is missing because the file stopped.
        const bool cut = heldByAnother.count(key) != 0 ||
                         (std::string_view(key).starts_with("Aux") &&
                          ini.ValueExists("AUTOINDEX_SETTINGS", k + "Has_" + std::string(key).substr(0, 4)));
        gaps.cut = gaps.cut || cut;
        (reading || cut ? gaps.needed : gaps.other).push_back(named);
    };
    for (const char* key : FormatReadingKeys)
        check("FBFORMATS", key, true);
    for (const char* key : FormatOtherKeys)
        check("FBFORMATS", key, false);
    for (const char* key : FormatFlagKeys)
        check("AUTOINDEX_SETTINGS", key, false);
    return gaps;
}

// The keys (without their number) that some format of the file other than n holds.
std::set<std::string> KeysHeldByOtherFormats(const App::IniSettings& ini, const std::vector<int>& formats, int n)
{
    std::set<std::string> held;
    for (int other : formats) {
        if (other == n)
            continue;
        const std::string k = std::to_string(other) + "_";
        for (const char* key : FormatOtherKeys)
            if (ini.ValueExists("FBFORMATS", k + key))
                held.insert(key);
        for (const char* key : FormatFlagKeys)
            if (ini.ValueExists("AUTOINDEX_SETTINGS", k + key))
                held.insert(key);
    }
    return held;
}

std::string Joined(const std::vector<std::string>& texts)
{
    std::string text;
    for (const std::string& t : texts)
        text += (text.empty() ? "" : ", ") + t;
    return text;
}

// Every key ending "_Count" (a list's count, or a count setting) whose text is not a whole
// number of 0 or more. Read as it stands, a list counted -1 reads as empty and one counted
// "abc" as long as its entries go: a project whose data files vanish from its page would
// lose what they gave at its next read.
std::vector<std::string> CountsThatAreNoCounts(const App::IniSettings& ini)
{
    std::vector<std::string> named;
    for (const std::string& section : ini.ReadSections())
        for (const std::string& key : ini.ReadSection(section)) {
            if (key.size() < 6 || !Utils::SameTextAscii(std::string_view(key).substr(key.size() - 6), "_count"))
                continue;
            // The same number whatever the default: the text is a number, and not below zero.
            if (ini.ReadInteger(section, key, -1) >= 0 && ini.ReadInteger(section, key, -2) >= 0)
                continue;
            named.push_back("[" + section + "] " + key + "=" + ini.ReadString(section, key, "", false));
        }
    return named;
}

std::string Sections(const std::vector<std::string>& names)
{
    std::vector<std::string> bracketed;
    for (const std::string& name : names)
        bracketed.push_back("[" + name + "]");
    return Joined(bracketed);
}

// A NUL counts as well: a file that was never written holds nothing else.
bool IsBlankByte(char c) { return Utils::IsBlankOrLineEnd(c) || c == '\0'; }

// The bytes without a byte-order mark hold nothing but blanks and line ends.
bool BlankBytes(std::string_view bytes)
{
    for (std::string_view mark : {"\xEF\xBB\xBF", "\xFF\xFE", "\xFE\xFF"})
        if (bytes.starts_with(mark)) {
            bytes.remove_prefix(mark.size());
            break;
        }
    return std::all_of(bytes.begin(), bytes.end(), IsBlankByte);
}

// The last line that holds anything ends with its line end; the zero bytes of UTF-16 and
// blanks after the last line end do not count.
bool LastLineEnded(std::string_view bytes)
{
    while (!bytes.empty() && (Utils::IsBlank(bytes.back()) || bytes.back() == '\0'))
        bytes.remove_suffix(1);
    return bytes.empty() || bytes.back() == '\n' || bytes.back() == '\r';
}

// Why the project file cannot be read, read into parms as loading reads it; empty when it
// is whole. What it leaves out that loading gives a default goes into gaps.
std::string ProblemOf(const std::string& path, double& version, tessor_parms_struct& parms, std::string& gaps)
{
    const std::string file = (Utils::SameTextAscii(Utils::GetExtensionWithoutDot(path), "rmd")
                                  ? "The RMD parameter file "
                                  : "The project file ") +
                             path;
    const std::string what = file + " cannot be read: ";
    gaps.clear();
    std::error_code ec;
    if (!std::filesystem::exists(path, ec))
        return what + "it does not exist";
    const App::IniSettings ini(path, true, ListLength);
    if (!ini.IsValid())
        return what + (ini.LastError().empty() ? std::string("it cannot be opened") : ini.LastError());
    std::string bytes;
    if (!Utils::ReadPlainFile(path, bytes))
        return what + Utils::FileAccessReason(path);
    if (BlankBytes(bytes))
        return what + "it is empty";
    const auto known = [&ini](const auto& sections) {
        return std::any_of(std::begin(sections), std::end(sections),
                           [&ini](const char* section) { return ini.SectionExists(section); });
    };
    if (!known(FileListSections) && !known(ReadingSections) && !known(OptionalSections))
        return what + "it is not a project file (it holds no section of one)";

    // Read as loading reads it, to count what each list holds against its count.
    const std::vector<std::string> shortLists = ReadProject(ini, version, parms);
    const std::string cut = "; the file may have been cut short";
    if (!shortLists.empty())
        return what + "it ends before its lists are whole (" + Joined(shortLists) + ")" + cut;

    std::vector<std::string> missing;
    for (const char* section : FileListSections)
        if (!ini.SectionExists(section))
            missing.push_back(section);
    const bool whole = ini.ValueExists("APPLICATION", "Version") && version >= WholeLayoutVersion - 0.0001;
    std::vector<std::string> leftOut;
    if (whole) {
        for (const char* section : ReadingSections)
            if (!ini.SectionExists(section))
                missing.push_back(section);
        for (const char* section : OptionalSections)
            if (!ini.SectionExists(section))
                leftOut.push_back("[" + std::string(section) + "]");
    }
    if (!missing.empty())
        return what + "it lacks " + Sections(missing) + ", which every saved project holds" + cut;
    if (!LastLineEnded(bytes))
        return what + "its last line has no line end" + cut;
    // A count that is no count is damage or an edit, not a cut.
    const std::vector<std::string> noCounts = CountsThatAreNoCounts(ini);
    if (!noCounts.empty())
        return what + (noCounts.size() == 1 ? "its count " + noCounts.front() + " is not a count"
                                             : "its counts " + Joined(noCounts) + " are not counts") +
               " (a whole number of 0 or more)";
    if (whole) {
        const std::vector<int> formats = FormatNumbers(ini);
        if (formats.empty())
            return what + "it holds no data format, which every saved project holds" + cut;
        for (int n : formats) {
            const format_gaps_struct keys = MissingFormatKeys(ini, n, KeysHeldByOtherFormats(ini, formats, n));
            if (!keys.needed.empty())
                return what + "its data format " + std::to_string(n) + " lacks " + Joined(keys.needed) +
                       (keys.cut ? cut
                                 : keys.needed.size() == 1 ? ", which decides how its data files are read"
                                                           : ", which decide how its data files are read");
            leftOut.insert(leftOut.end(), keys.other.begin(), keys.other.end());
        }
    }
    if (!leftOut.empty()) {
        // A script's file may leave out the same keys of a hundred formats: the box names
        // the first of them.
        constexpr std::size_t Named = 12;
        const std::size_t more = leftOut.size() > Named ? leftOut.size() - Named : 0;
        leftOut.resize(leftOut.size() - more);
        gaps = file + " lacks " + Joined(leftOut) + (more ? " and " + std::to_string(more) + " more keys" : "") +
               "; these settings take their defaults";
    }
    return {};
}

}  // namespace

std::string ProjectFileProblem(const std::string& path, std::string* gaps)
{
    tessor_parms_struct parms;
    double version = 0.0;
    std::string leftOut;
    std::string problem = ProblemOf(path, version, parms, leftOut);
    if (gaps)
        *gaps = leftOut;
    return problem;
}

bool ReadWholeProjectFile(const std::string& path, double& version, tessor_parms_struct& parms,
                          std::string& problem, std::string* gaps)
{
    // The file is read once: what the check read is what the caller gets, over its parms.
    tessor_parms_struct read = parms;
    double readVersion = 0.0;
    std::string leftOut;
    problem = ProblemOf(path, readVersion, read, leftOut);
    if (gaps)
        *gaps = problem.empty() ? leftOut : std::string();
    if (!problem.empty())
        return false;
    parms = std::move(read);
    version = readVersion;
    return true;
}

bool LoadComputeSettings(const std::string& path, tessor_parms_struct& parms)
{
    std::error_code ec;
    const bool exists = std::filesystem::is_regular_file(path, ec);
    App::IniSettings ini(path, true, ListLength);
    Reader<App::IniSettings> reader(ini);
    ProjectFileKeys::ExchangeComputeSettings(reader, parms);
    return exists && ini.IsValid();
}

std::string ProjectDefaultsFileName() { return "_project_defaults._fbp"; }
std::string ComputeDefaultsFileName() { return "_compute_defaults._fbp"; }

namespace {

// False when a file exists and the user declines to overwrite it.
bool MayOverwrite(const std::string& path, const char* question)
{
    std::error_code ec;
    if (!std::filesystem::exists(path, ec))
        return true;
    return App::ShowWarningMessage(question, App::MB_YESNO) == App::IDYES;
}

}  // namespace

bool SaveProjectDefaults(const std::string& path, double version, tessor_parms_struct parms,
                         std::string* error)
{
    parms.Src_Files.clear();
    parms.Rx_Files.clear();
    parms.Fb_Files.clear();
    if (!MayOverwrite(path,
                      "There is already a project defaults file, do you want to overwrite it?"))
        return false;
    return SaveProjectFile(path, version, parms, error);
}

bool SaveComputeDefaults(const std::string& path, double version, std::string* error)
{
    if (!MayOverwrite(path,
                      "There is already a compute defaults file, do you want to overwrite it?"))
        return false;
    tessor_parms_struct parms;
    ResetProjectParms(parms);
    return ReplaceIniFile(
        path,
        [&](App::IniSettings& ini) {
            WriteApplication(ini, version);
            WriteComputeSettings(ini, parms);
        },
        error);
}
