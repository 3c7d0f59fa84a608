#include <algorithm>
#include <cctype>
#include <filesystem>
#include <set>
#include <system_error>

#include "framework/app/Inisettings.h"
#include "framework/app/Messageservice.h"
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

// Writes the whole file anew beside the old one and renames it over it, so a failed save
// leaves the old file as it was and no key of the old file survives.
template <class Fill>
bool ReplaceIniFile(const std::string& path, Fill fill, std::string* error)
{
    namespace fs = std::filesystem;
    const fs::path target(path);
    const fs::path temporary(path + ".saving");
    auto fail = [&](const std::string& why) {
        std::error_code ignored;
        if (fs::is_regular_file(temporary, ignored))
            fs::remove(temporary, ignored);
        if (error)
            *error = "Unable to save " + path + ": " + why;
        return false;
    };

    std::error_code ec;
    if (fs::exists(fs::symlink_status(temporary, ec)) && !fs::remove(temporary, ec))
        return fail("the temporary file " + temporary.string() + " cannot be replaced");
    {
        App::IniSettings ini(temporary.string(), false, ListLength);
        if (!ini.IsValid())
            return fail(ini.LastError().empty() ? "the file cannot be written" : ini.LastError());
        fill(ini);
        if (!ini.Save())
            return fail(ini.LastError().empty() ? "the file cannot be written" : ini.LastError());
    }
    fs::rename(temporary, target, ec);
    if (ec)
        return fail(ec.message());
    return true;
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
constexpr const char* LaterSections[] = {"APPLICATION",        "SPS_FILE_SETTINGS",  "P190_SETTINGS",
                                         "COMPUTE_SETTINGS",   "FORM_SETTINGS",      "OUTPUT_SETTINGS",
                                         "AUTOINDEX_SETTINGS", "MISC_SETTINGS",      "FBFORMATS"};

// The keys of a format the file lacks; a cut file loses the last format's last keys.
std::vector<std::string> MissingFormatKeys(const App::IniSettings& ini, int n)
{
    const std::string k = std::to_string(n) + "_";
    std::vector<std::string> missing;
    for (const char* key : {"Idx", "Format", "Fieldtype", "Fileformat", "Delimiter", "Ignoreconsecdelim",
                            "Use_Rline_Num", "Rline_Num", "SkipLines", "Aux1_Name", "Aux2_Name"})
        if (!ini.ValueExists("FBFORMATS", k + key))
            missing.push_back("[FBFORMATS] " + k + key);
    for (const char* key : {"Has_Aux1", "Has_Aux2"})
        if (!ini.ValueExists("AUTOINDEX_SETTINGS", k + key))
            missing.push_back("[AUTOINDEX_SETTINGS] " + k + key);
    return missing;
}

std::string Joined(const std::vector<std::string>& texts)
{
    std::string text;
    for (const std::string& t : texts)
        text += (text.empty() ? "" : ", ") + t;
    return text;
}

std::string Sections(const std::vector<std::string>& names)
{
    std::vector<std::string> bracketed;
    for (const std::string& name : names)
        bracketed.push_back("[" + name + "]");
    return Joined(bracketed);
}

// Why the project file cannot be read, opened as ini and read into parms as loading reads
// it; empty when it is whole.
std::string ProblemOf(const std::string& path, double& version, tessor_parms_struct& parms)
{
    const std::string what = (Utils::SameTextAscii(Utils::GetExtensionWithoutDot(path), "rmd")
                                  ? "The RMD parameter file "
                                  : "The project file ") +
                             path + " cannot be read: ";
    std::error_code ec;
    if (!std::filesystem::exists(path, ec))
        return what + "it does not exist";
    const App::IniSettings ini(path, true, ListLength);
    if (!ini.IsValid())
        return what + (ini.LastError().empty() ? std::string("it cannot be opened") : ini.LastError());
    if (ini.ReadSections().empty())
        return what + "it is empty";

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
    if (whole)
        for (const char* section : LaterSections)
            if (!ini.SectionExists(section))
                missing.push_back(section);
    if (!missing.empty())
        return what + "it lacks " + Sections(missing) + ", which every saved project holds" + cut;
    if (whole) {
        const std::vector<int> formats = FormatNumbers(ini);
        if (formats.empty())
            return what + "it holds no data format, which every saved project holds" + cut;
        for (int n : formats) {
            const std::vector<std::string> keys = MissingFormatKeys(ini, n);
            if (!keys.empty())
                return what + "its data format " + std::to_string(n) + " lacks " + Joined(keys) + cut;
        }
    }
    return {};
}

}  // namespace

std::string ProjectFileProblem(const std::string& path)
{
    tessor_parms_struct parms;
    double version = 0.0;
    return ProblemOf(path, version, parms);
}

bool ReadWholeProjectFile(const std::string& path, double& version, tessor_parms_struct& parms,
                          std::string& problem)
{
    // The file is read once: what the check read is what the caller gets, over its parms.
    tessor_parms_struct read = parms;
    double readVersion = 0.0;
    problem = ProblemOf(path, readVersion, read);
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
