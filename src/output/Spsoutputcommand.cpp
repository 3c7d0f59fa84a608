#include "output/Spsoutputcommand.h"

#include <algorithm>
#include <cerrno>
#include <cctype>
#include <filesystem>
#include <optional>
#include <set>
#include <sstream>

#include "compute/Interpolation.h"
#include "database/Dbmanager.h"
#include "framework/app/Messageservice.h"
#include "framework/utils/Datetimeutils.h"
#include "framework/utils/Pathutils.h"
#include "framework/utils/Stringutils.h"
#include "framework/utils/Versioninfo.h"
#include "model/Recordsearch.h"
#include "model/Recordtexts.h"
#include "model/Spsutils.h"

namespace {

// The files named, a long list cut short with how many more there are.
std::string ReplaceFilesQuestion(const std::vector<std::string>& names, const std::string& folder)
{
    constexpr std::size_t Shown = 10;
    std::string text = names.size() == 1 ? "An SPS file exists in " : "SPS files exist in ";
    text += folder + ":\n";
    for (std::size_t i = 0; i < names.size() && i < Shown; ++i)
        text += "\n    " + names[i];
    if (names.size() > Shown)
        text += "\n    ... and " + std::to_string(names.size() - Shown) + " more";
    return text + (names.size() == 1 ? "\n\nReplace the existing file?" : "\n\nReplace the existing files?");
}
constexpr const char* NoneWarning =
    "If using acoustic transponders then positions output will be for transponders not "
    "receivers";

int NormalisedMode(int mode)
{
    return mode == SpsOutputAllReceivers || mode == SpsOutputTransponders
               ? mode
               : SpsOutputSolvedReceivers;
}

int NormalisedChoice(int choice)
{
    return choice == SpsInterpolateUnsolved || choice == SpsInterpolateAll ? choice
                                                                           : SpsInterpolateNone;
}

// The record holds two 8-bit characters for the point code.
bool FitsPointCode(const std::string& code)
{
    std::string bytes;
    Utils::Utf8ToCp1252(code, bytes);
    return bytes.size() <= 2;
}

// Restores the status text the command found, however it ends.
class StatusTextScope {
public:
    explicit StatusTextScope(SpsOutputObserver* observer)
        : observer_(observer), saved_(observer ? observer->StatusText() : std::string())
    {
    }
    ~StatusTextScope()
    {
        if (observer_ && changed_)
            observer_->SetStatusText(saved_);
    }
    StatusTextScope(const StatusTextScope&) = delete;
    StatusTextScope& operator=(const StatusTextScope&) = delete;
    void Set(const std::string& text)
    {
        if (!observer_)
            return;
        changed_ = true;
        observer_->SetStatusText(text);
    }

private:
    SpsOutputObserver* observer_;
    std::string saved_;
    bool changed_ = false;
};

void AddInterpolationLines(const SpsOutputSettings& s, int choice, std::vector<std::string>& report)
{
    report.push_back("Interpolation: " + SpsInterpolationChoiceText(choice));
    if (choice == SpsInterpolateNone) {
        App::ShowWarningMessage(NoneWarning, App::MB_OK);
    } else {
        const int modelSize = SpsOutputModelSize(s.modelSize);
        if (modelSize < 3) {
            report.push_back("Interpolation method: linear (nearest two transponders)");
        } else {
            report.push_back("Interpolation method: polynomial");
            report.push_back("Number of transponders used in polynomial model: " +
                             std::to_string(modelSize));
            report.push_back("Nominal polynomial order: " +
                             std::to_string(SpsOutputPolynomialOrder(s.polynomialOrder, modelSize)));
        }
        report.push_back("Maximum extrapolation distance: " +
                         SpsNumberText(s.maxExtrapolationDistance));
    }
    // The codes follow after an empty line.
    report.emplace_back();
    report.emplace_back("Instrument codes:");
    for (const std::string& code : s.instrumentCodes)
        report.push_back(code);
    report.push_back(std::string("SPS format revision: ") + (s.revision == 1 ? "1.0" : "2.1"));
}

// A file is composed in memory and stored whole or not at all, so a full disk leaves no
// partial file behind; the records carry their own CR LF. Answers why it was not stored,
// empty when it was.
std::string StoreWritten(const std::ostringstream& out, const std::string& path)
{
    if (!out)
        return "its records could not be composed in memory";
    errno = 0;
    if (Utils::WriteFileReplacing(path, out.view()))
        return {};
    return Utils::FileAccessReason(path, errno);
}

// The receivers of [first, last] that a file of the run is asked to hold.
template <typename IsOutput>
int AskedCount(const std::vector<receiver_struct>& receivers, const line_struct& line, IsOutput isOutput)
{
    int asked = 0;
    const int last = std::min(line.last, static_cast<int>(receivers.size()) - 1);
    for (int i = std::max(line.first, 0); i <= last; ++i)
        asked += isOutput(receivers[static_cast<std::size_t>(i)]) ? 1 : 0;
    return asked;
}

// A file that could not be stored: named in the report and in the result, with why.
void FileNotWritten(const std::string& path, const std::string& why, SpsOutputResult& result)
{
    result.report.push_back("Error writing " + path + ": " + why);
    result.failedFiles.push_back(path);
    result.failedReasons.push_back(why);
}

std::string UnwrittenTranspondersHeading(std::size_t count)
{
    return std::to_string(count) + (count == 1 ? " solved transponder has no preplot receiver and was not written"
                                               : " solved transponders have no preplot receiver and were not written");
}

// A longer code would shift every later column of every record: refuse it up front
// rather than leave out every receiver. Answers how the command ends when it refuses.
std::optional<SpsOutputEnd> CheckOutputCodes(const SpsOutputSettings& settings, SpsOutputObserver* observer)
{
    if (settings.instrumentCodes.empty()) {
        if (observer)
            observer->ShowReceiverFilesPage();
        App::ShowInformationMessage("No output components configured", App::MB_OK);
        return SpsOutputEnd::NoComponents;
    }
    for (const std::string& code : settings.instrumentCodes) {
        if (!FitsPointCode(code)) {
            if (observer)
                observer->ShowReceiverFilesPage();
            App::ShowErrorMessage("Instrument code \"" + code +
                                      "\" is longer than two characters",
                                  App::MB_OK);
            return SpsOutputEnd::InvalidCode;
        }
    }
    return std::nullopt;
}

// False when a file of the lines exists and the user answered No.
bool AskToReplaceExistingFiles(const std::vector<line_struct>& lines, const std::string& folder,
                               const std::string& suffix, bool transponderMode)
{
    std::vector<std::string> existing;
    for (const line_struct& line : lines) {
        const std::string path = SpsOutputFileName(folder, line.linenum, suffix, transponderMode);
        std::error_code ec;
        if (std::filesystem::exists(path, ec))
            existing.push_back(Utils::GetFileNameOf(path));
    }
    if (existing.empty())
        return true;
    return App::ShowQuestionMessage(ReplaceFilesQuestion(existing, folder), App::MB_YESNO) == App::IDYES;
}

void AddReportHeading(const SpsOutputSettings& settings, std::vector<std::string>& report)
{
    report.push_back(std::string(MakerShortName) + " - " + Utils::GetProductName() + " ver. " +
                     Utils::GetVersionText());
    report.push_back("Output SPS Receiver file");
    const double now = settings.reportDateTime == NullDoubleValue ? Utils::NowDateTime()
                                                                  : settings.reportDateTime;
    report.push_back(Utils::FormatReportDateTime(now));
    report.emplace_back();
}

SpsRecordOptions RecordOptionsOf(const SpsOutputSettings& settings, char indexOverride)
{
    SpsRecordOptions recordOptions;
    recordOptions.revision = settings.revision;
    recordOptions.instrumentCodes = settings.instrumentCodes;
    recordOptions.indexOverride = indexOverride;
    recordOptions.centimetres = settings.centimetres;
    recordOptions.useTimeOfFirstShot = settings.useTimeOfFirstShot;
    return recordOptions;
}

OutputPositionOptions PositionOptionsOf(const SpsOutputSettings& settings, int choice)
{
    OutputPositionOptions positions;
    positions.interpolation = choice;
    positions.modelSize = SpsOutputModelSize(settings.modelSize);
    positions.polynomialOrder =
        SpsOutputPolynomialOrder(settings.polynomialOrder, positions.modelSize);
    positions.maxInterpolationDistance = settings.maxInterpolationDistance;
    positions.maxExtrapolationDistance = settings.maxExtrapolationDistance;
    return positions;
}

// The solved transponders no station took, named in the result and the report.
void ListUnwrittenTransponders(const std::vector<receiver_struct>& receivers, const std::vector<bool>& taken,
                               SpsOutputResult& result)
{
    std::vector<std::string>& report = result.report;
    for (std::size_t t = 0; t < receivers.size(); ++t)
        if (receivers[t].status == ReceiverStatus::Solved && !taken[t])
            result.unwrittenTransponders.push_back(SpsStationName(receivers[t]));
    if (!result.unwrittenTransponders.empty()) {
        report.push_back("WARNING: " + UnwrittenTranspondersHeading(result.unwrittenTransponders.size()) +
                         ":");
        report.insert(report.end(), result.unwrittenTransponders.begin(),
                      result.unwrittenTransponders.end());
    }
}

std::string NotUpToDateHeading(std::size_t count)
{
    return std::to_string(count) + (count == 1 ? " receiver is" : " receivers are") +
           " not up to date: marked to be solved and not solved yet (their observations changed, or no run "
           "reached them)";
}

// Names of at most ten, the rest counted.
std::string NamedList(const std::vector<std::string>& names)
{
    constexpr std::size_t Named = 10;
    std::string text;
    for (std::size_t i = 0; i < names.size() && i < Named; ++i)
        text += (i > 0 ? ", " : "") + names[i];
    if (names.size() > Named)
        text += " and " + std::to_string(names.size() - Named) + " more";
    return text;
}

// Receivers whose stored result does not follow from their stored observations.
void ListNotUpToDate(const std::vector<receiver_struct>& receivers, SpsOutputResult& result)
{
    for (const receiver_struct& r : receivers)
        if (r.compute.solve && r.status == ReceiverStatus::NotComputed)
            result.notUpToDate.push_back(SpsStationName(r));
    if (!result.notUpToDate.empty()) {
        result.report.push_back("WARNING: " + NotUpToDateHeading(result.notUpToDate.size()) + ":");
        result.report.insert(result.report.end(), result.notUpToDate.begin(), result.notUpToDate.end());
    }
}

// A point laid again (an index split off by the person, or given by a data file) has a
// solved transponder for each deployment, and the preplot one station for the point. Each
// such transponder that no station takes gets a station of its own index, a copy of the
// point's station, so that its record carries its own position.
void AddStationsOfOtherIndexes(std::vector<receiver_struct>& preplotReceivers,
                                            std::vector<line_struct>& preplotLines,
                                            const std::vector<receiver_struct>& receivers,
                                            const std::vector<line_struct>& receiverLines)
{
    std::vector<receiver_struct> added;
    for (int i = 0; i < static_cast<int>(preplotLines.size()); ++i) {
        const int transponderLine = FindReceiverLineIndex(i, preplotLines, receiverLines);
        if (transponderLine < 0)
            continue;
        const line_struct& pl = preplotLines[static_cast<std::size_t>(i)];
        const line_struct& tl = receiverLines[static_cast<std::size_t>(transponderLine)];
        const int lastStation = std::min(pl.last, static_cast<int>(preplotReceivers.size()) - 1);
        const int lastTransponder = std::min(tl.last, static_cast<int>(receivers.size()) - 1);
        std::set<int> taken;
        for (int p = std::max(pl.first, 0); p <= lastStation; ++p)
            taken.insert(StationTransponder(i, p, preplotReceivers, preplotLines, receivers, receiverLines));
        for (int t = std::max(tl.first, 0); t <= lastTransponder; ++t) {
            const receiver_struct& r = receivers[static_cast<std::size_t>(t)];
            if (r.status != ReceiverStatus::Solved || taken.count(t) > 0 || r.offset == NullDoubleValue)
                continue;
            for (int p = std::max(pl.first, 0); p <= lastStation; ++p) {
                const receiver_struct& station = preplotReceivers[static_cast<std::size_t>(p)];
                if (station.offset != r.offset)
                    continue;
                receiver_struct copy = station;
                copy.sps_index = r.sps_index;
                added.push_back(std::move(copy));
                break;
            }
        }
    }
    if (added.empty())
        return;
    std::stable_sort(added.begin(), added.end(), ReceiverLess);
    // Merged in order, each added station after the stations it sorts equal to.
    std::vector<receiver_struct> merged;
    merged.reserve(preplotReceivers.size() + added.size());
    std::size_t a = 0;
    for (receiver_struct& station : preplotReceivers) {
        for (; a < added.size() && ReceiverLess(added[a], station); ++a)
            merged.push_back(std::move(added[a]));
        merged.push_back(std::move(station));
    }
    for (; a < added.size(); ++a)
        merged.push_back(std::move(added[a]));
    preplotReceivers = std::move(merged);
    BuildLineIndex(preplotReceivers, preplotLines);
}

// Receiver modes: one file per preplot line, at the positions resolved for its stations.
// preplotReceivers is the output's own copy: the stations take their output positions and
// statuses, and stations of other indexes are added to it.
void WriteReceiverLineFiles(const SpsOutputSettings& settings, int mode, int choice,
                            const std::vector<std::string>& headers, const SpsRecordOptions& recordOptions,
                            std::vector<receiver_struct>& receivers,
                            std::vector<receiver_struct>& preplotReceivers,
                            std::vector<line_struct>& receiverLines, StatusTextScope& status,
                            SpsOutputResult& result)
{
    std::vector<std::string>& report = result.report;
    const std::string& folder = settings.outputFolder;
    if (settings.hasReceiverPositions || preplotReceivers.empty())
        preplotReceivers = receivers;
    std::vector<line_struct> preplotLines;
    BuildLineIndex(preplotReceivers, preplotLines);
    // Kept in step with receivers whatever the caller last did with it.
    BuildLineIndex(receivers, receiverLines);
    const OutputPositionOptions positions = PositionOptionsOf(settings, choice);
    AddStationsOfOtherIndexes(preplotReceivers, preplotLines, receivers, receiverLines);
    // A solved transponder reaches the files only through the station that takes it.
    std::vector<bool> taken(receivers.size(), false);

    for (int i = 0; i < static_cast<int>(preplotLines.size()); ++i) {
        const line_struct line = preplotLines[static_cast<std::size_t>(i)];
        const std::string lineText = SpsNumberText(line.linenum);
        const LineOutputResolution resolved = ResolveReceiverOutputPositions(
            i, preplotReceivers, preplotLines, receivers, receiverLines, positions);
        for (int t : resolved.matchedTransponders)
            taken[static_cast<std::size_t>(t)] = true;
        if (!resolved.hasTransponders) {
            report.push_back("Receiver line " + lineText + " has no transponders");
            continue;
        }
        const std::string path =
            SpsOutputFileName(folder, line.linenum, settings.suffix, false);
        // The file as it is on disk, its extension included.
        report.push_back(path);
        std::ostringstream out;
        status.Set("Writing " + path);
        const int written = WriteSpsReceiverFile(out, headers, preplotReceivers, line.first,
                                                 line.last, mode, recordOptions, report);
        result.asked += AskedCount(preplotReceivers, line, [mode](const receiver_struct& r) {
            return SpsReceiverIsOutput(r, mode);
        });
        if (const std::string why = StoreWritten(out, path); !why.empty()) {
            FileNotWritten(path, why, result);
            continue;
        }
        result.files.push_back(path);
        result.written += written;
        report.push_back("Line: " + lineText);
        report.push_back("Number of receivers output: " + std::to_string(written));
        report.push_back("Number of receivers interpolated/extrapolated: " +
                         std::to_string(resolved.interpolatedCount));
        if (!resolved.notInterpolated.empty()) {
            report.emplace_back("WARNING: Receivers not interpolated:");
            report.insert(report.end(), resolved.notInterpolated.begin(),
                          resolved.notInterpolated.end());
        }
    }
    ListUnwrittenTransponders(receivers, taken, result);
}

// Transponder mode: one file per receiver line, of the transponders themselves.
void WriteTransponderLineFiles(const SpsOutputSettings& settings, const std::vector<std::string>& headers,
                               const SpsRecordOptions& recordOptions, std::vector<receiver_struct>& receivers,
                               const std::vector<line_struct>& receiverLines, StatusTextScope& status,
                               SpsOutputResult& result)
{
    std::vector<std::string>& report = result.report;
    for (const line_struct& line : receiverLines) {
        const std::string path =
            SpsOutputFileName(settings.outputFolder, line.linenum, settings.suffix, true);
        report.push_back(path);
        std::ostringstream out;
        status.Set("Writing " + path);
        const int written =
            WriteSpsTransponderFile(out, headers, receivers, line.first, line.last,
                                    recordOptions, settings.pingerDepth, report);
        result.asked += AskedCount(receivers, line, SpsTransponderIsOutput);
        if (const std::string why = StoreWritten(out, path); !why.empty()) {
            FileNotWritten(path, why, result);
            continue;
        }
        result.files.push_back(path);
        result.written += written;
        report.push_back("Line: " + SpsNumberText(line.linenum));
        report.push_back("Number of transponders output: " + std::to_string(written));
    }
}

// Files that could not be stored, with why: one line for a folder that refused them all alike.
void AddFailedFiles(const SpsOutputResult& result, const std::string& folder, std::vector<std::string>& lines)
{
    if (result.failedFiles.empty())
        return;
    const bool oneReason = std::all_of(result.failedReasons.begin(), result.failedReasons.end(),
                                       [&](const std::string& why) { return why == result.failedReasons.front(); });
    if (oneReason && result.failedFiles.size() > 1) {
        lines.push_back(std::to_string(result.failedFiles.size()) + " files could not be written in " +
                        (folder.empty() ? std::string("the working folder") : folder) + ": " +
                        result.failedReasons.front());
        return;
    }
    for (std::size_t i = 0; i < result.failedFiles.size(); ++i)
        lines.push_back("Unable to write " + result.failedFiles[i] + ": " + result.failedReasons[i]);
}

// Records left out are otherwise only named in the report; files not stored are named here
// with why, as the report may not have been stored either.
void WarnOfShortfall(const SpsOutputResult& result, bool transponderMode, const std::string& folder)
{
    std::vector<std::string> shortfall;
    if (result.written < result.asked)
        shortfall.push_back(std::to_string(result.written) + " of " + std::to_string(result.asked) +
                            (transponderMode ? " transponders" : " receivers") + " written" +
                            (result.reportPath.empty() ? "" : ": see the report"));
    AddFailedFiles(result, folder, shortfall);
    if (!result.unwrittenTransponders.empty())
        shortfall.push_back(SpsUnwrittenTranspondersText(result.unwrittenTransponders));
    if (!result.notUpToDate.empty())
        shortfall.push_back(SpsNotUpToDateText(result.notUpToDate));
    if (!shortfall.empty())
        App::ShowWarningMessage(Utils::JoinLines(shortfall), App::MB_OK);
}

// The report beside the files, numbered so an earlier one is kept. Answers the message that
// says why it was not stored, empty when it was.
std::string SaveReport(const std::string& folder, SpsOutputResult& result)
{
    const std::string reportPath =
        Utils::GetNumberedFileName(Utils::JoinPath(folder, "OutputReport"), "txt", false);
    std::string reportText;
    for (const std::string& line : result.report)
        reportText += line + "\r\n";
    errno = 0;
    if (Utils::WriteFileReplacing(reportPath, reportText)) {
        result.reportPath = reportPath;
        return {};
    }
    return "Unable to write the output report " + reportPath + ": " + Utils::FileAccessReason(reportPath, errno);
}

}  // namespace

bool SpsFilesWritten(const SpsOutputResult& result)
{
    return result.end == SpsOutputEnd::Written && result.failedFiles.empty();
}

bool RecordSpsOutputWritten(const tessor_parms_struct& parms, const SpsOutputResult& result,
                            std::vector<std::string>& errors)
{
    if (!SpsFilesWritten(result))
        return true;
    DBManager database(parms);
    if (database.MarkSpsOutputWritten())
        return true;
    errors.insert(errors.end(), database.Errors.begin(), database.Errors.end());
    return false;
}

std::string SpsUnwrittenTranspondersText(const std::vector<std::string>& names)
{
    return UnwrittenTranspondersHeading(names.size()) + ": " + NamedList(names);
}

std::string SpsNotUpToDateText(const std::vector<std::string>& names)
{
    return NotUpToDateHeading(names.size()) + ": " + NamedList(names);
}

std::string SpsInterpolationChoiceText(int choice)
{
    switch (choice) {
    case SpsInterpolateNone: return "None";
    case SpsInterpolateUnsolved: return "Unsolved receivers";
    case SpsInterpolateAll: return "All receivers";
    default: return {};
    }
}

int SpsOutputModelSize(int typed)
{
    return std::max(typed, 2);
}

int SpsOutputPolynomialOrder(int typed, int modelSize)
{
    return std::min(typed, modelSize - 1);
}

char SpsIndexOverrideChar(const std::string& text)
{
    if (text.empty())
        return ' ';
    if (std::isdigit(static_cast<unsigned char>(text[0]))) {
        int value = 0;
        for (std::size_t i = 0; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]));
             ++i) {
            value = value * 10 + (text[i] - '0');
            if (value >= ReceiverIndexCharCount)
                return ' ';  // no index character that high: the receivers' own indexes
        }
        return ReceiverIndexChars[value];
    }
    std::string bytes;
    Utils::Utf8ToCp1252(text, bytes);
    return bytes.empty() ? ' ' : bytes[0];
}

std::string SpsOutputFileName(const std::string& folder, double line, const std::string& suffix,
                              bool transponders)
{
    std::string name = transponders ? "Transponder." : "";
    name += SpsNumberText(line);
    if (!suffix.empty())
        name += "." + suffix;
    name += ".R01";
    return Utils::JoinPath(folder, name);
}

SpsOutputSettings SpsOutputSettingsOf(const tessor_parms_struct& parms)
{
    SpsOutputSettings settings;
    settings.outputFolder = parms.Output_Folder;
    settings.suffix = parms.Suffix;
    // The revision box stores item index + 1: 1 is revision 1.0, anything else 2.1.
    settings.revision = parms.SPS_Output_Format == SpsRevision1 ? SpsRevision1 : SpsRevision2;
    settings.outputMode = parms.Output_Receivers;
    settings.interpolation = parms.Interpolation;
    settings.modelSize = parms.Interp_Model;
    settings.polynomialOrder = parms.Interp_Poly_Order;
    settings.maxInterpolationDistance = parms.Interpolate_Distance;
    settings.maxExtrapolationDistance = parms.Extrapolate_Distance;
    settings.instrumentCodes = parms.Instr_Codes;
    // The "Index:" text alone decides; the stored flag is kept for the file only.
    settings.indexOverride = parms.Index_Override;
    settings.centimetres = parms.Use_CM_Precision;
    settings.useTimeOfFirstShot = parms.Use_Time_Of_First_Shot;
    settings.hasReceiverPositions = parms.has_receiver_positions;
    settings.pingerDepth = parms.Pinger_Depth;
    settings.usedReceiverFiles = parms.Rx_Files;
    settings.receiverFolder = parms.Rx_Folder;
    return settings;
}

SpsOutputResult OutputSpsReceiverFiles(const SpsOutputSettings& settings,
                                       std::vector<receiver_struct>& receivers,
                                       const std::vector<receiver_struct>& preplotReceivers,
                                       std::vector<line_struct>& receiverLines,
                                       SpsOutputObserver* observer)
{
    SpsOutputResult result;
    // The import matches transponders against the preplot: the output resolves its
    // positions in a copy, so that what it writes never becomes what the next import matches.
    std::vector<receiver_struct> stations = preplotReceivers.empty() ? receivers : preplotReceivers;
    std::vector<line_struct> preplotLines;
    BuildLineIndex(stations, preplotLines);

    TWaitCursor wait;
    const int mode = NormalisedMode(settings.outputMode);
    const bool transponderMode = mode == SpsOutputTransponders;
    result.revision = settings.revision;

    if (const std::optional<SpsOutputEnd> refused = CheckOutputCodes(settings, observer)) {
        result.end = *refused;
        return result;
    }

    StatusTextScope status(observer);
    const std::string& folder = settings.outputFolder;
    if (!folder.empty() && !Utils::EnsureFolderExists(folder)) {
        App::ShowErrorMessage("Unable to create the output folder " + folder, App::MB_OK);
        result.end = SpsOutputEnd::FolderNotCreated;
        return result;
    }

    // The question covers the lines as they stand now, before a preplot replacement below.
    if (transponderMode)
        BuildLineIndex(receivers, receiverLines);
    if (!settings.replaceWithoutAsking &&
        !AskToReplaceExistingFiles(transponderMode ? receiverLines : preplotLines, folder, settings.suffix,
                                   transponderMode)) {
        result.end = SpsOutputEnd::Declined;
        return result;
    }

    std::vector<std::string>& report = result.report;
    AddReportHeading(settings, report);

    const int choice = NormalisedChoice(settings.interpolation);
    if (!transponderMode)
        AddInterpolationLines(settings, choice, report);
    const char indexOverride = SpsIndexOverrideChar(settings.indexOverride);
    if (indexOverride != ' ')
        report.push_back(std::string("Station index: ") + indexOverride);

    const std::vector<std::string> headers = AssembleSpsHeaderList(
        settings.revision, settings.usedReceiverFiles, settings.receiverFolder);
    const SpsRecordOptions recordOptions = RecordOptionsOf(settings, indexOverride);

    if (!transponderMode)
        WriteReceiverLineFiles(settings, mode, choice, headers, recordOptions, receivers, stations,
                               receiverLines, status, result);
    else
        WriteTransponderLineFiles(settings, headers, recordOptions, receivers, receiverLines, status, result);
    ListNotUpToDate(receivers, result);

    // Stored first, so that the warning sends the person to a report that exists.
    const std::string reportFailure = SaveReport(folder, result);
    WarnOfShortfall(result, transponderMode, folder);
    if (!reportFailure.empty())
        App::ShowErrorMessage(reportFailure, App::MB_OK);
    return result;
}
