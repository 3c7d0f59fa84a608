/*
 * Holds what the observation-file readers share. It decides which lines count as records (blank,
 * NUL-holding or text), words the messages for files that gave nothing, and sets up each file
 * before its records are read. SetUpFileReading parses the data format into the field layout and
 * may switch to line-and-point matching before it opens the reader, so that switch holds even when
 * the open fails. FindRecordSource then looks up shots by the mode in
 * context.parms.source_matching, and ReportFileEnd gives each finished file at most one outcome.
 */
#include "import/Obsreadersupport.h"

#include <algorithm>
#include <numeric>

#include "framework/app/Messageservice.h"
#include "framework/utils/Blanks.h"
#include "framework/utils/Pathutils.h"
#include "framework/utils/Stringutils.h"
#include "import/Cutrecord.h"
#include "import/Observationlinereader.h"
#include "model/Observationsources.h"
#include "model/Recordsearch.h"

bool HoldsNul(std::string_view line) { return line.find('\0') != std::string_view::npos; }

std::string NoObservationRecordsMessage(const std::string& fileName)
{
    return "No observation records found in " + fileName;
}

std::string NoMatchingSourcesMessage(const std::string& fileName)
{
    return "No matching sources found in " + fileName +
           "\n\nCheck that source line number parsing is correct and data format string is correct";
}

bool TakeRecord(std::string_view line, long long lineNumber, long long& records, SkippedRecords& skipped)
{
    // A blank line is not counted at all, but a NUL-holding line is counted in records before it
    // is skipped, so records includes the faulty lines.
    if (Utils::IsBlankLine(line)) return false;
    ++records;
    if (HoldsNul(line)) {
        skipped.AddNul(lineNumber, NulRecordProblem);
        return false;
    }
    return true;
}

bool PassOverText(const fb_field_layout_struct& layout, std::string_view line, long long lineNumber,
                  long long& records, SkippedRecords& skipped)
{
    if (!RecordIsText(layout, line)) return false;
    // This undoes the count TakeRecord added, so it is only right for a line TakeRecord has
    // already taken.
    --records;
    skipped.AddText(lineNumber);
    return true;
}

std::string UnusableFormatMessage(const std::string& fileName, int formatIndex, const fbformat_struct& format,
                                  const std::string& problem)
{
    std::string why = problem;
    // This keeps the message on one line; a problem "bad\nfield" reads "(bad field)".
    std::replace(why.begin(), why.end(), '\n', ' ');
    // The index is shown from 1, so fb_format_idx 0 reads as "data format 1".
    return fileName + ": data format " + std::to_string(formatIndex + 1) + " (\"" + format.Format +
           "\") cannot be used (" + why + "); the file was not read";
}

bool SetUpFileReading(fb_read_context_struct& context, const file_attributes_struct& file, const std::string& fileName,
                      fbformat_struct& format, bool kindsNeeded, fb_field_layout_struct& layout,
                      ObservationLineReader& reader)
{
    fb_files_parms_struct& parms = context.parms;
    ResetFormatFields(layout, format, parms);
    bool timeFlag = false;
    if (!ParseFormatSpec(layout, timeFlag)) {
        parms.messages.push_back(UnusableFormatMessage(fileName, file.fb_format_idx, format, layout.problem));
        return false;
    }
    // A format without a time field cannot be matched by time. The switch happens before the kinds
    // check and the open, so it stays in force even if either of them fails.
    if (!timeFlag) SwitchToLinePointMatching(context);
    if (kindsNeeded && layout.kind_count == 0) {
        App::ShowErrorMessage(NoValidDataFieldsText, App::MB_OK);
        return false;
    }
    return reader.Open(file.path);
}

void ReportFileEnd(fb_files_parms_struct& parms, const std::string& fileName, long long records, bool recordMatched,
                   long long cutLine, CutReason cutReason)
{
    // A cut record outranks an empty file, and the same text goes to both messages and
    // file_errors.
    if (cutLine > 0) {
        parms.messages.push_back(CutRecordMessage(fileName, cutLine, {}, cutReason));
        parms.file_errors.push_back(parms.messages.back());
    } else if (records == 0) {
        parms.messages.push_back(NoObservationRecordsMessage(fileName));
        parms.file_errors.push_back(parms.messages.back());
    }
    else if (!parms.has_pinger_positions && !recordMatched)
        App::ShowErrorMessage(NoMatchingSourcesMessage(fileName), App::MB_OK);
}

void SortSourcesFollowingObservations(std::vector<source_struct>& sources, std::vector<receiver_struct>& transponders,
                                      bool (*less)(const source_struct&, const source_struct&))
{
    // When the sources are already in order, the observations need no remapping.
    if (std::is_sorted(sources.begin(), sources.end(), less)) return;
    // Sort a permutation, so that observations read so far can follow their shots.
    std::vector<std::int32_t> order(sources.size());
    std::iota(order.begin(), order.end(), 0);
    // The stable sort keeps equal sources in their old order. For keys [B, A, C], order is [1, 0,
    // 2].
    std::stable_sort(order.begin(), order.end(), [&](std::int32_t a, std::int32_t b) {
        return less(sources[static_cast<std::size_t>(a)], sources[static_cast<std::size_t>(b)]);
    });
    std::vector<source_struct> sorted;
    sorted.reserve(sources.size());
    std::vector<std::int32_t> newPosition(sources.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        sorted.push_back(std::move(sources[static_cast<std::size_t>(order[i])]));
        // Continuing that example, newPosition becomes [1, 0, 2]: old source 1 is now at 0 and old
        // source 0 at 1. RemapObservationSources uses this to move the observations' source
        // indexes.
        newPosition[static_cast<std::size_t>(order[i])] = static_cast<std::int32_t>(i);
    }
    // The moved-from elements are left in sorted, which is dropped at this swap.
    sources.swap(sorted);
    RemapObservationSources(transponders, newPosition);
}

void SwitchToLinePointMatching(fb_read_context_struct& context)
{
    context.parms.source_matching = 1;
    SortSourcesFollowingObservations(context.sources, context.transponders, LessBySourceLinePoint);
}

std::int32_t FindRecordSource(const fb_read_context_struct& context, const source_struct& key)
{
    // Any value other than 0 or 1 falls to the time, point and index match.
    switch (context.parms.source_matching) {
    case 0: return FindSourceByTime(context.sources, key);
    case 1: return FindSourceByLinePoint(context.sources, key);
    default: return FindSourceByTimeAndPoint(context.sources, key);
    }
}

void SetObservationSourceTexts(FB_struct& fb, const source_struct& source)
{
    SetSourceLineText(fb, source.linenum);
    SetSourcePointText(fb, source.num);
    SetSourceIndexText(fb, source.sps_index);
}
