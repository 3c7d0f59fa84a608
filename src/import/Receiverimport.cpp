#include "import/Receiverimport.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <iterator>
#include <map>
#include <set>
#include <system_error>
#include <unordered_set>

#include "framework/app/Messageservice.h"
#include "framework/app/Moduleerrorhandler.h"
#include "framework/utils/Pathutils.h"
#include "framework/utils/Stringutils.h"
#include "import/Inputfiles.h"
#include "import/Spsfiles.h"
#include "import/Statustextkeeper.h"
#include "model/Recordsearch.h"

namespace {

constexpr std::int32_t ReceiverType = 1;
// Projects made before this version kept a receiver file of their own beside the project.
constexpr double FirstVersionWithoutRsf = 4.03;

// The old receiver file is out of date once repeats were removed; only that exact file
// goes, and the warnings say so.
void DeleteOldReceiverFile(const ImportContext& context, std::vector<std::string>& warnings)
{
    if (context.ProjectPath.empty() || !(context.ProjectVersion < FirstVersionWithoutRsf))
        return;
    const std::filesystem::path rsf = Utils::GetPathWithoutExtension(context.ProjectPath) + ".rsf";
    std::error_code error;
    if (!std::filesystem::is_regular_file(rsf, error))
        return;
    if (std::filesystem::remove(rsf, error))
        warnings.push_back("Deleted the out-of-date receiver file " + rsf.string());
}

std::string RecordPlace(const receiver_struct& r, const std::map<std::int32_t, std::string>& names)
{
    const auto name = names.find(r.file_id);
    std::string place = name == names.end() ? "file id " + std::to_string(r.file_id) : name->second;
    if (r.file_line > 0)
        place += " line " + std::to_string(r.file_line);
    return place;
}

// A file read again replaces what it gave before.
void DropReceiversReadAgain(ImportState& state, const std::vector<file_attributes_struct*>& files)
{
    std::vector<receiver_struct>& preplot = state.Preplot;
    std::set<std::int32_t> ids;
    for (const file_attributes_struct* file : files)
        ids.insert(file->id);
    const auto readAgain = [&](const receiver_struct& r) { return ids.count(r.file_id) > 0; };
    std::erase_if(preplot, readAgain);
    std::erase_if(state.PreplotRepeats, readAgain);
    // The copies of other files come back; the repeat removal after the read sorts them out again.
    std::move(state.PreplotRepeats.begin(), state.PreplotRepeats.end(), std::back_inserter(preplot));
    state.PreplotRepeats.clear();
}

// One receiver file into the preplot list, in its own revision; false when it could not
// be read (failedFile then says whether the import should report it). gaveNone: read, but
// it gave no receiver.
bool ReadReceiverFile(ImportContext& context, file_attributes_struct& file, SpsRevisionMap& revisions, int lineCol,
                      int lineLen, std::vector<std::string>& warnings, bool& failedFile, bool& gaveNone)
{
    gaveNone = false;
    ImportState& state = context.State;
    std::vector<receiver_struct>& preplot = state.Preplot;
    // Settled per file, so files of both revisions each read with their own columns.
    const std::int32_t revision = SettleSpsRevision(file, revisions, context.Host, context.WorkingFolder());
    if (state.CurrentSpsRevision == -1)
        state.CurrentSpsRevision = revision;
    App::ModuleErrorHandler errors;
    const std::size_t before = preplot.size();
    const bool ok = ReadSpsReceiverFile(file.path, preplot, revision, lineCol, lineLen, file.id, &errors,
                                        context.Progress(), &file.content_digest);
    const std::vector<std::string> messages = errors.GetAllMessages();
    warnings.insert(warnings.end(), messages.begin(), messages.end());
    state.FileErrors.insert(state.FileErrors.end(), errors.Errors.begin(), errors.Errors.end());
    KeepReadFaults(file, errors);
    if (!ok) {
        failedFile = !context.Host.IsClosing();
        return false;
    }
    // A receiver file without receivers would leave its receivers unmatched: said
    // at once, and the run does not start.
    if (preplot.size() == before) {
        failedFile = true;
        gaveNone = true;
        App::ShowErrorMessage(errors.Errors.empty() ? "No receiver records found in " + file.path
                                                    : errors.Errors.front());
    }
    return true;
}

}  // namespace

void ReportConflictingRepeats(const std::vector<receiver_struct>& receivers,
                              const std::vector<file_attributes_struct>& files, std::vector<std::string>& warnings)
{
    std::map<std::int32_t, std::string> names;
    for (const file_attributes_struct& file : files)
        names.emplace(file.id, file.path);
    for (std::size_t first = 0; first < receivers.size();) {
        const receiver_struct& kept = receivers[first];
        std::size_t end = first + 1;
        for (; end < receivers.size(); ++end) {
            const receiver_struct& r = receivers[end];
            if (r.linename != kept.linename || r.num != kept.num || r.sps_index != kept.sps_index)
                break;
            if (r.compute.E0 == kept.compute.E0 && r.compute.N0 == kept.compute.N0)
                continue;
            warnings.push_back("Receiver line " + Utils::TrimText(kept.linename) + " point " +
                               Utils::FormatText("%.15g", kept.num) + " index " + std::to_string(kept.sps_index) +
                               " is listed twice with different positions: E " + Utils::FormatText("%.2f", kept.compute.E0) +
                               " N " + Utils::FormatText("%.2f", kept.compute.N0) + " (" + RecordPlace(kept, names) +
                               ") and E " + Utils::FormatText("%.2f", r.compute.E0) + " N " +
                               Utils::FormatText("%.2f", r.compute.N0) + " (" + RecordPlace(r, names) +
                               "); the first is kept");
        }
        first = end;
    }
}

std::vector<std::string> ReceiverPointCodes(const std::vector<receiver_struct>& receivers)
{
    std::vector<std::string> codes;
    std::unordered_set<std::string> seen;
    for (const receiver_struct& r : receivers)
        if (!Utils::TrimText(r.code).empty() && seen.insert(r.code).second)
            codes.push_back(r.code);
    return codes;
}

std::size_t RemoveRepeatedReceivers(std::vector<receiver_struct>& receivers, std::vector<receiver_struct>* removed)
{
    if (receivers.empty())
        return 0;
    std::size_t kept = 0;
    std::size_t count = 0;
    for (std::size_t i = 1; i < receivers.size(); ++i) {
        const receiver_struct& last = receivers[kept];
        receiver_struct& r = receivers[i];
        if (r.linename == last.linename && r.num == last.num && r.sps_index == last.sps_index) {
            ++count;
            if (removed)
                removed->push_back(std::move(r));
            continue;
        }
        if (++kept != i)
            receivers[kept] = std::move(r);
    }
    receivers.resize(kept + 1);
    return count;
}

bool ReadReceiverFiles(ImportContext& context, bool report, bool force, std::vector<std::string>& warnings,
                       bool* fileFailed)
{
    bool failedFile = false;
    struct FailedFlag {
        bool& failed;
        bool* out;
        ~FailedFlag()
        {
            if (out)
                *out = failed;
        }
    } flag{failedFile, fileFailed};
    ImportState& state = context.State;
    const import_pages_struct& pages = context.Pages;
    StatusTextKeeper status(context.Host, "Reading receiver files");
    TAppStartCursor cursor;
    SpsRevisionMap revisions = context.LoadRevisions();

    if (!context.Parms.has_receiver_positions && pages.RDstList.empty()) {
        if (report)
            App::ShowErrorMessage("No receiver files selected");
        return false;
    }
    const int lineCol = pages.RLineParse ? pages.RLineCol : 2;
    const int lineLen = pages.RLineParse ? pages.RLineLen : 10;

    state.CurrentSpsRevision = -1;
    // A preplot copied from the stored transponders is replaced by what every file gives,
    // as a fresh read makes it: a record removed from a file is gone from it.
    const bool replace = !state.PreplotFromFiles;
    const std::vector<file_attributes_struct*> files =
        QualifyingFiles(state.UsedFileList, ReceiverType, force || replace);
    if (files.empty())
        return true;

    std::vector<receiver_struct>& preplot = state.Preplot;
    // A file that fails puts back the preplot held before: the data files read again this
    // time are matched to it, and nothing of a failed read may replace it.
    struct HeldPreplot {
        ImportState& state;
        std::vector<receiver_struct> preplot, repeats;
        bool fromFiles;
        bool done = false;
        ~HeldPreplot()
        {
            if (done)
                return;
            state.Preplot = std::move(preplot);
            state.PreplotRepeats = std::move(repeats);
            state.PreplotFromFiles = fromFiles;
        }
    } held{state, preplot, state.PreplotRepeats, state.PreplotFromFiles};
    try {
        if (replace) {
            preplot.clear();
            state.PreplotRepeats.clear();
        } else {
            DropReceiversReadAgain(state, files);
        }

        for (file_attributes_struct* file : files) {
            if (context.Host.IsClosing())
                return false;
            bool gaveNone = false;
            if (!ReadReceiverFile(context, *file, revisions, lineCol, lineLen, warnings, failedFile, gaveNone))
                return false;
            // A file that gives nothing now (emptied, a copy that stopped after its header)
            // keeps the receivers it gave before; the repeat removal below sorts them in.
            if (gaveNone && !replace) {
                for (const std::vector<receiver_struct>* list : {&held.preplot, &held.repeats})
                    std::copy_if(list->begin(), list->end(), std::back_inserter(preplot),
                                 [&](const receiver_struct& r) { return r.file_id == file->id; });
            }
        }
        held.done = true;
    } catch (const std::exception&) {
        App::ShowErrorMessage("Error reading receiver files");
        return false;
    }

    // Stable, so of repeated receivers the one read first stays.
    std::stable_sort(preplot.begin(), preplot.end(), ReceiverLess);
    if (preplot.empty()) {
        if (report)
            App::ShowErrorMessage("No valid receiver records");
        return false;
    }

    context.Host.ClearTransponderList();
    state.InputComponents = ReceiverPointCodes(preplot);

    ReportConflictingRepeats(preplot, state.UsedFileList, warnings);
    if (RemoveRepeatedReceivers(preplot, &state.PreplotRepeats) > 0)
        DeleteOldReceiverFile(context, warnings);
    BuildLineIndex(preplot, state.PreplotLines);
    state.PreplotFromFiles = true;
    context.SaveRevisions(revisions);
    return true;
}
