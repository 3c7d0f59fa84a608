#include "import/Sourceimport.h"

#include "model/Observationsources.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <iterator>
#include <map>
#include <set>

#include "database/Dbmanager.h"
#include "framework/app/Messageservice.h"
#include "framework/app/Moduleerrorhandler.h"
#include "framework/utils/Pathutils.h"
#include "framework/utils/Stringutils.h"
#include "import/Inputfiles.h"
#include "import/Spsfiles.h"
#include "import/Statustextkeeper.h"

namespace {

constexpr std::int32_t SourceType = 0;

void AppendMessages(const App::ModuleErrorHandler& errors, std::vector<std::string>& warnings)
{
    const std::vector<std::string> all = errors.GetAllMessages();
    warnings.insert(warnings.end(), all.begin(), all.end());
}

// A source file's messages, its errors kept besides for whoever must know the import failed.
void AppendFileMessages(const App::ModuleErrorHandler& errors, ImportContext& context,
                        std::vector<std::string>& warnings)
{
    AppendMessages(errors, warnings);
    std::vector<std::string>& fileErrors = context.State.FileErrors;
    fileErrors.insert(fileErrors.end(), errors.Errors.begin(), errors.Errors.end());
}

// The sources the files gave before replaced by those they gave now, once every file was
// read: a file read again must not add its sources a second time, and files that share an
// id cannot remove each other's new sources.
void ReplaceSourcesOf(const std::vector<file_attributes_struct*>& files, std::vector<source_struct>& fresh,
                      std::vector<source_struct>& sources)
{
    std::set<std::int32_t> ids;
    for (const file_attributes_struct* file : files)
        ids.insert(file->id);
    std::erase_if(sources, [&](const source_struct& s) { return ids.count(s.file_id) > 0; });
    sources.insert(sources.end(), std::make_move_iterator(fresh.begin()), std::make_move_iterator(fresh.end()));
}

bool NoSourceFiles(const ImportContext& context, bool report)
{
    if (!context.Pages.SDstList.empty())
        return false;
    if (report)
        App::ShowErrorMessage("No source files selected");
    return true;
}

struct duplicate_mode_struct {
    bool (*less)(const source_struct&, const source_struct&);
    bool (*same)(const source_struct&, const source_struct&);
    int headingWidth;
    const char* lineFormat;
    const char* boxText;
};

bool SameTime(const source_struct& a, const source_struct& b) { return a.day == b.day && a.time == b.time; }

bool SamePoint(const source_struct& a, const source_struct& b)
{
    return a.linenum == b.linenum && a.num == b.num && a.sps_index == b.sps_index;
}

bool SameTimeAndPoint(const source_struct& a, const source_struct& b) { return SameTime(a, b) && SamePoint(a, b); }

const duplicate_mode_struct TimeMode{
    SourceTimeLess, SameTime, 21, "Duplicate shot time: %-40s %3d %02.0f:%02.0f:%02.0f %13.2f %10.2f %d ",
    "There are duplicate source times - check warning log.\n\n"
    "Either set source matching to ID or remove some data files "
    "or source files which may contain duplicate shot/pinger times"};
// Ordered by index too, so that equal points with another index never part a pair and
// the list suits the line, point and index search.
const duplicate_mode_struct PointMode{
    SourceLinePointIndexLess, SamePoint, 22, "Duplicate shot point: %-40s %3d %02.0f:%02.0f:%02.0f %13.2f %10.2f %d ",
    "There are duplicate source points.\n\n"
    "Either set source matching to Time or remove some data files "
    "or source files which may contain duplicate shot/pinger IDs"};
const duplicate_mode_struct TimeAndPointMode{
    SourceTimePointLess, SameTimeAndPoint, 24,
    "Duplicate shot time/ID: %-40s %3d %02.0f:%02.0f:%02.0f %13.2f %10.2f %d ",
    "There are duplicate sources - check warning log.\n\nRemove some data files."};

}  // namespace

bool ReadSourceFiles(ImportContext& context, bool report, bool force, std::vector<std::string>& warnings,
                     bool* stored)
{
    StatusTextKeeper status(context.Host, "Reading source files");
    if (stored)
        *stored = true;
    std::vector<file_attributes_struct> files;
    for (const file_attributes_struct* file : QualifyingFiles(context.State.UsedFileList, SourceType, force))
        files.push_back(*file);
    const bool result = context.Pages.SFormatSPS ? ReadSpsSourceFiles(context, report, force, warnings)
                                                 : ReadP190SourceFiles(context, report, force, warnings);
    // A failed pass leaves the stored sources as they were; so does a pass that read no
    // file or gave no source.
    if (!result)
        return false;
    if (files.empty() || context.State.Sources.empty())
        return true;
    DBManager manager(context.Parms);
    if (manager.HasErrors()) {
        App::ShowErrorMessage("Cannot open database for Sources");
    } else {
        context.Host.SetStatusText("Writing DB: sources ");
        if (manager.WriteSources(context.State.Sources))
            return true;
    }
    warnings.push_back("The sources read could not be stored in the project database " + manager.GetPath() + ":");
    AppendMessages(manager, warnings);
    KeepFilesChanged(context.Parms, files, warnings);
    if (stored)
        *stored = false;
    return false;
}

bool ReadSpsSourceFiles(ImportContext& context, bool report, bool force, std::vector<std::string>& warnings)
{
    const import_pages_struct& pages = context.Pages;
    const int lineCol = pages.SLineParse ? pages.SLineCol : 2;
    const int lineLen = pages.SLineParse ? pages.SLineLen : 10;

    TWaitCursor wait;
    SpsRevisionMap revisions = context.LoadRevisions();
    if (NoSourceFiles(context, report))
        return false;
    const std::vector<file_attributes_struct*> files = QualifyingFiles(context.State.UsedFileList, SourceType, force);
    if (files.empty())
        return true;

    std::vector<source_struct>& sources = context.State.Sources;
    try {
        // Read apart and put in place only once every file read: a failed read leaves the
        // held sources whole, as the data files read again this time are matched to them.
        std::vector<source_struct> fresh;
        for (file_attributes_struct* file : files) {
            if (context.Host.IsClosing())
                return false;
            SettleSpsRevision(*file, revisions, context.Host);
            App::ModuleErrorHandler errors;
            const bool ok = ReadSpsSourceFile(*file, fresh, lineCol, lineLen, &errors, context.Progress());
            AppendFileMessages(errors, context, warnings);
            KeepReadFaults(*file, errors);
            if (!ok)
                return false;
        }
        ReplaceSourcesOf(files, fresh, sources);
    } catch (const std::exception&) {
        App::ShowErrorMessage("Error reading source files");
        return false;
    }

    CheckDuplicateSources(context, warnings);
    context.SaveRevisions(revisions);
    return true;
}

bool ReadP190SourceFiles(ImportContext& context, bool report, bool force, std::vector<std::string>& warnings)
{
    if (NoSourceFiles(context, report))
        return false;
    const std::vector<file_attributes_struct*> files = QualifyingFiles(context.State.UsedFileList, SourceType, force);
    if (files.empty())
        return true;

    struct p190_file_struct {
        sf_struct key;
        file_attributes_struct* file = nullptr;
    };
    std::vector<source_struct>& sources = context.State.Sources;
    P190Filter filter{};
    std::copy(context.Parms.P1_Id.begin(), context.Parms.P1_Id.end(), filter.begin());
    try {
        std::vector<p190_file_struct> order;
        for (file_attributes_struct* file : files) {
            if (context.Host.IsClosing())
                return false;
            int firstTime = 0;
            bool ok = false;
            {
                TWaitCursor wait;
                ok = ReadP190FirstRecordTime(file->path, firstTime);
            }
            if (!ok)
                return false;
            p190_file_struct entry;
            entry.key.name = file->path;
            entry.key.value = static_cast<std::uint32_t>(firstTime);
            entry.file = file;
            order.push_back(entry);
        }
        std::stable_sort(order.begin(), order.end(),
                         [](const p190_file_struct& a, const p190_file_struct& b) { return SfValueLess(a.key, b.key); });

        std::vector<source_struct> fresh;
        for (const p190_file_struct& entry : order) {
            if (context.Host.IsClosing())
                return false;
            App::ModuleErrorHandler errors;
            bool ok = false;
            {
                TWaitCursor wait;
                ok = ReadP190SourceFile(entry.key.name, fresh, filter, entry.file->id, &errors, context.Progress());
            }
            AppendFileMessages(errors, context, warnings);
            KeepReadFaults(*entry.file, errors);
            if (!ok)
                return false;
        }
        ReplaceSourcesOf(files, fresh, sources);
    } catch (const std::exception&) {
        App::ShowErrorMessage("Error reading source files");
        return false;
    }

    CheckDuplicateSources(context, warnings);
    return true;
}

void CheckDuplicateSources(ImportContext& context, std::vector<std::string>& warnings)
{
    const bool byTime = context.Pages.SourceMatchingTime;
    const bool byId = context.Pages.SourceMatchingID;
    if (!byTime && !byId)
        return;
    const duplicate_mode_struct& mode = byTime && byId ? TimeAndPointMode : (byTime ? TimeMode : PointMode);

    std::vector<source_struct>& sources = context.State.Sources;
    std::stable_sort(sources.begin(), sources.end(), mode.less);
    // The list was read again or re-sorted: observations in memory find their shots anew.
    ResolveObservationSources(context.State.Transponders, sources);

    std::vector<source_struct> duplicates;
    for (std::size_t i = 0; i < sources.size(); ++i) {
        for (std::size_t j = i + 1; j < sources.size() && mode.same(sources[i], sources[j]); ++j) {
            duplicates.push_back(sources[i]);
            duplicates.push_back(sources[j]);
        }
    }
    if (duplicates.empty())
        return;

    std::map<std::int32_t, std::string> fileNames;
    for (const file_attributes_struct& file : context.State.UsedFileList)
        fileNames.emplace(file.id, Utils::GetFileNameOf(file.path));

    warnings.push_back(Utils::FormatText("%*s%-40s %3s %8s %13s %10s", mode.headingWidth, " ", "File", "Day", "Time",
                                         "S Line", "S Num") +
                       " S index");
    for (const source_struct& s : duplicates) {
        const auto name = fileNames.find(s.file_id);
        const float seconds = static_cast<float>(std::fmod(s.time, 60.0));
        const float minutes = static_cast<float>(std::fmod(s.time - seconds, 3600.0) / 60.0);
        const float hours = static_cast<float>(std::trunc(s.time / 3600.0));
        warnings.push_back(Utils::FormatText(mode.lineFormat, name == fileNames.end() ? "" : name->second.c_str(),
                                             s.day, static_cast<double>(hours), static_cast<double>(minutes),
                                             static_cast<double>(seconds), s.linenum, s.num, s.sps_index));
    }
    duplicates.clear();
    App::ShowWarningMessage(mode.boxText, App::MB_OK);
}
