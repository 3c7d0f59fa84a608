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
#include "framework/utils/Datetimeutils.h"
#include "framework/utils/Pathutils.h"
#include "framework/utils/Stringutils.h"
#include "import/Inputfiles.h"
#include "import/Spsfiles.h"
#include "import/Statustextkeeper.h"
#include "import/Datafileend.h"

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

// The files of one pass, each judged on its own before anything of it is put in place: a
// file read whole that gave sources replaces what it gave before; one that failed (cut in a
// record, a unit that cannot be used, or giving no source) keeps what it gave
// before and is read again by the next import.
class SourcePass {
public:
    SourcePass(ImportContext& context, std::vector<std::string>& warnings, std::vector<std::int32_t>* failed)
        : context_(context), warnings_(warnings), failed_(failed)
    {
        const ReadProgress progress = context.Progress();
        progress_ = [this, progress](std::int64_t done, std::int64_t total) {
            if (progress(done, total))
                return true;
            stopped_ = true;
            return false;
        };
    }

    const ReadProgress& Progress() const { return progress_; }

    // The pass changes nothing: a reader's progress said stop, the window is closing, or a
    // file could not be opened at all (its reader showed the box and said nothing in errors).
    bool Stopped(bool ok, const App::ModuleErrorHandler& errors) const
    {
        return !ok && (stopped_ || context_.Host.IsClosing() || errors.Errors.empty());
    }

    // What the reader of file answered (ok) and gave (mine), with its messages.
    void Judge(file_attributes_struct& file, bool ok, std::vector<source_struct>& mine,
               const App::ModuleErrorHandler& errors)
    {
        AppendFileMessages(errors, context_, warnings_);
        data_file_read_end_struct end;
        end.name = file.path;
        end.status = file.status;
        end.whole = ok;
        end.gaveObservations = !mine.empty();
        end.kind = "source";
        std::vector<std::string> messages;
        if (!AppliesWhatItGave(end, messages)) {
            Failed(file);
            warnings_.insert(warnings_.end(), messages.begin(), messages.end());
            return;
        }
        applied_.push_back(&file);
        fresh_.insert(fresh_.end(), std::make_move_iterator(mine.begin()), std::make_move_iterator(mine.end()));
    }

    void Failed(const file_attributes_struct& file)
    {
        if (failed_)
            failed_->push_back(file.id);
    }

    // The sources the applied files gave before replaced by those they gave now; false when
    // no file was applied, and nothing changed. Files that share an id cannot remove each
    // other's new sources.
    bool PutInPlace()
    {
        if (applied_.empty())
            return false;
        std::set<std::int32_t> ids;
        for (const file_attributes_struct* file : applied_)
            ids.insert(file->id);
        std::vector<source_struct>& sources = context_.State.Sources;
        std::erase_if(sources, [&](const source_struct& s) { return ids.count(s.file_id) > 0; });
        sources.insert(sources.end(), std::make_move_iterator(fresh_.begin()), std::make_move_iterator(fresh_.end()));
        return true;
    }

private:
    ImportContext& context_;
    std::vector<std::string>& warnings_;
    std::vector<std::int32_t>* failed_;
    ReadProgress progress_;
    bool stopped_ = false;
    std::vector<file_attributes_struct*> applied_;
    std::vector<source_struct> fresh_;
};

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

// Shots without a time of day take no part in matching by time, so none is a duplicate by it.
bool SameTime(const source_struct& a, const source_struct& b)
{
    return a.day == b.day && a.time == b.time && Utils::HasTimeOfDay(a.time);
}

bool SamePoint(const source_struct& a, const source_struct& b)
{
    return a.linenum == b.linenum && a.num == b.num && a.sps_index == b.sps_index;
}

bool SameTimeAndPoint(const source_struct& a, const source_struct& b) { return SameTime(a, b) && SamePoint(a, b); }

const duplicate_mode_struct TimeMode{
    SourceTimeLess, SameTime, 21, "Duplicate shot time: %-40s %3d %8s %13.2f %10.2f %d ",
    "There are duplicate source times - check warning log.\n\n"
    "Either set source matching to ID or remove some data files "
    "or source files which may contain duplicate shot/pinger times"};
// Ordered by index too, so that equal points with another index never part a pair and
// the list suits the line, point and index search.
const duplicate_mode_struct PointMode{
    SourceLinePointIndexLess, SamePoint, 22, "Duplicate shot point: %-40s %3d %8s %13.2f %10.2f %d ",
    "There are duplicate source points.\n\n"
    "Either set source matching to Time or remove some data files "
    "or source files which may contain duplicate shot/pinger IDs"};
const duplicate_mode_struct TimeAndPointMode{
    SourceTimePointLess, SameTimeAndPoint, 24,
    "Duplicate shot time/ID: %-40s %3d %8s %13.2f %10.2f %d ",
    "There are duplicate sources - check warning log.\n\nRemove some data files."};

}  // namespace

bool ReadSourceFiles(ImportContext& context, bool report, bool force, std::vector<std::string>& warnings,
                     bool* stored, std::vector<std::int32_t>* failed)
{
    StatusTextKeeper status(context.Host, "Reading source files");
    if (stored)
        *stored = true;
    std::vector<file_attributes_struct> files;
    for (const file_attributes_struct* file : QualifyingFiles(context.State.UsedFileList, SourceType, force))
        files.push_back(*file);
    const bool result = context.Pages.SFormatSPS ? ReadSpsSourceFiles(context, report, force, warnings, failed)
                                                 : ReadP190SourceFiles(context, report, force, warnings, failed);
    // A failed pass leaves the stored sources as they were; so does a pass that read no
    // file or gave no source.
    if (!result)
        return false;
    if (files.empty() || context.State.Sources.empty())
        return true;
    // Only the files put in place are stored as read.
    if (failed)
        std::erase_if(files, [&](const file_attributes_struct& f) {
            return std::find(failed->begin(), failed->end(), f.id) != failed->end();
        });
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

bool ReadSpsSourceFiles(ImportContext& context, bool report, bool force, std::vector<std::string>& warnings,
                        std::vector<std::int32_t>* failed)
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

    try {
        // Read apart and put in place only once every file read: a failed read leaves the
        // held sources of its file whole, as the data files read again this time are
        // matched to them.
        SourcePass pass(context, warnings, failed);
        for (file_attributes_struct* file : files) {
            if (context.Host.IsClosing())
                return false;
            SettleSpsRevision(*file, revisions, context.Host, context.WorkingFolder());
            App::ModuleErrorHandler errors;
            std::vector<source_struct> mine;
            const bool ok = ReadSpsSourceFile(*file, mine, lineCol, lineLen, &errors, pass.Progress(),
                                              &file->content_digest);
            KeepReadFaults(*file, errors);
            if (pass.Stopped(ok, errors)) {
                AppendFileMessages(errors, context, warnings);
                return false;
            }
            pass.Judge(*file, ok, mine, errors);
        }
        if (!pass.PutInPlace())
            return false;
    } catch (const std::exception&) {
        App::ShowErrorMessage("Error reading source files");
        return false;
    }

    CheckDuplicateSources(context, warnings);
    context.SaveRevisions(revisions);
    return true;
}

bool ReadP190SourceFiles(ImportContext& context, bool report, bool force, std::vector<std::string>& warnings,
                         std::vector<std::int32_t>* failed)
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
    P190Filter filter{};
    std::copy(context.Parms.P1_Id.begin(), context.Parms.P1_Id.end(), filter.begin());
    try {
        SourcePass pass(context, warnings, failed);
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

        for (const p190_file_struct& entry : order) {
            if (context.Host.IsClosing())
                return false;
            App::ModuleErrorHandler errors;
            std::vector<source_struct> mine;
            bool ok = false;
            {
                TWaitCursor wait;
                ok = ReadP190SourceFile(entry.key.name, mine, filter, entry.file->id, &errors, pass.Progress(),
                                        &entry.file->content_digest);
            }
            KeepReadFaults(*entry.file, errors);
            if (pass.Stopped(ok, errors)) {
                AppendFileMessages(errors, context, warnings);
                return false;
            }
            pass.Judge(*entry.file, ok, mine, errors);
        }
        if (!pass.PutInPlace())
            return false;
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
        // A shot whose clock field was out of range has no time to show.
        const std::string time = Utils::HasTimeOfDay(s.time)
                                     ? Utils::FormatText("%02.0f:%02.0f:%02.0f", static_cast<double>(hours),
                                                         static_cast<double>(minutes), static_cast<double>(seconds))
                                     : "no time";
        warnings.push_back(Utils::FormatText(mode.lineFormat, name == fileNames.end() ? "" : name->second.c_str(),
                                             s.day, time.c_str(), s.linenum, s.num, s.sps_index));
    }
    duplicates.clear();
    App::ShowWarningMessage(mode.boxText, App::MB_OK);
}
