#include "import/Singleobsfile.h"

#include <algorithm>
#include <charconv>
#include <exception>
#include <iterator>

#include "framework/app/Messageservice.h"
#include "framework/utils/Blanks.h"
#include "framework/utils/Definitions.h"
#include "framework/utils/Pathutils.h"
#include "framework/utils/Stringutils.h"
#include "import/Fileobservationbatches.h"
#include "import/Observationlinereader.h"
#include "import/Obsreadersupport.h"
#include "import/Skippedrecords.h"
#include "model/Recordsearch.h"

namespace {

constexpr std::string_view ReceiverOffsetTag = "[RCVR_Y]";
constexpr std::string_view TransponderOffsetTag = "[TRAN_Y]";
// 1-based columns of the offset records' line, point and offset.
constexpr int OffsetColumns[] = {10, 21, 32};
constexpr const char* OffsetFieldNames[] = {"line", "ID", "offset"};

std::string Number(double value) { return Utils::FormatGeneralDot(value); }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The number at the start of the text, C style: as far as it can be read.
bool ReadLeadingNumber(std::string_view text, double& value)
{
    std::size_t start = 0;
    if (!text.empty() && text[0] == '+') start = 1;  // from_chars takes no plus sign
    const std::string_view rest = text.substr(start);
    std::size_t first = rest.empty() ? 0 : (rest[0] == '-' ? 1 : 0);
    if (first < rest.size() && rest[first] == '.') ++first;
    if (first >= rest.size() || !IsDigit(rest[first])) return false;  // no "inf", "nan" or hex
    double read = 0.0;
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), read);
    if (error != std::errc() || end == rest.data()) return false;
    value = read;
    return true;
}

// The observation kinds an accepted record sets in the reading parameters.
void NoteObservationKind(fb_files_parms_struct& parms, char type)
{
    switch (type) {
    case 'T': parms.picks_read = true; break;
    case 'H': case 'L': case 'X': case 'Y': case 'Z': parms.ranges_read = true; break;
    case 'B': parms.bearings_read = true; break;
    default: break;
    }
}

// Records stored with a type letter the adjustment does not use: they would only make a
// receiver fail for want of observations, so the file's warning names each letter.
class UnusedTypes {
public:
    void Add(char type, long long lineNumber)
    {
        for (entry_struct& e : entries_)
            if (e.type == type) {
                ++e.count;
                return;
            }
        entries_.push_back({type, 1, lineNumber});
    }
    void AppendTo(const std::string& fileName, std::vector<std::string>& messages) const
    {
        if (entries_.empty()) return;
        std::string text = "File " + fileName + ": records of a type the adjustment does not use, stored as read:";
        for (std::size_t i = 0; i < entries_.size(); ++i) {
            const entry_struct& e = entries_[i];
            text += (i ? "; " : " ") + std::string("type \"") + e.type + "\" " + std::to_string(e.count) +
                    (e.count == 1 ? " record" : " records") + " (first at line " + std::to_string(e.firstLine) + ")";
        }
        messages.push_back(text + ".");
    }

private:
    struct entry_struct {
        char type;
        int count;
        long long firstLine;
    };
    std::vector<entry_struct> entries_;
};

// Per-record scratch, kept so that the observation list is not reallocated per record.
std::vector<FB_struct>& RecordObservations()
{
    thread_local std::vector<FB_struct> observations;
    return observations;
}

}  // namespace

bool ParseOffsetRecord(std::string_view line, offset_record_struct& record, std::string* problem)
{
    double values[3] = {0.0, 0.0, 0.0};
    for (int i = 0; i < 3; ++i) {
        // Blanks are skipped only as far as the next field, which must not be read instead.
        auto at = static_cast<std::size_t>(OffsetColumns[i] - 1);
        const std::size_t fieldEnd = i < 2 ? static_cast<std::size_t>(OffsetColumns[i + 1] - 1) : line.size();
        while (at < line.size() && at < fieldEnd && Utils::IsBlank(line[at])) ++at;
        if (at >= line.size() || at >= fieldEnd || !ReadLeadingNumber(line.substr(at), values[i])) {
            if (problem) {
                const std::string column = std::to_string(OffsetColumns[i]);
                *problem = std::string(line.substr(0, 8)) + " record without a number for its " + OffsetFieldNames[i] +
                           " at column " + column;
            }
            return false;
        }
    }
    record.line = values[0];
    record.point = values[1];
    record.offset = values[2];
    return true;
}

std::int32_t MatchObservationSource(fb_read_context_struct& context, const source_struct& sourceKey,
                                    std::vector<FB_struct>& observations)
{
    const std::int32_t k = FindRecordSource(context, sourceKey);
    if (k < 0) return -1;
    const source_struct& source = context.sources[static_cast<std::size_t>(k)];
    for (FB_struct& fb : observations) {
        fb.s_idx = k;
        fb.E = source.E;
        fb.N = source.N;
        fb.has_position = true;
        fb.day = source.day;
        fb.time = source.time;
    }
    return k;
}

std::int32_t FindOrAddTransponder(fb_read_context_struct& context, const receiver_struct& current,
                                  std::vector<FB_struct>& observations, TransponderKeyMap& keys)
{
    std::int32_t t = FindTransponderByKey(current, keys);
    if (t < 0) {
        t = static_cast<std::int32_t>(context.transponders.size());
        context.transponders.push_back(current);
        RegisterTransponderKey(current, t, keys);
        for (FB_struct& fb : observations) {
            fb.file_id = current.file_id;
            fb.Tline = current.linenum;
            fb.Tnum = current.num;
            fb.Tindex = current.sps_index;
        }
        return t;
    }
    const receiver_struct& transponder = context.transponders[static_cast<std::size_t>(t)];
    for (FB_struct& fb : observations) {
        fb.file_id = current.file_id;
        fb.Tline = transponder.linenum;
        fb.Tnum = transponder.num;
        fb.Tindex = transponder.sps_index;
        fb.I = transponder.compute.E;
        fb.J = transponder.compute.N;
    }
    return t;
}

bool ReadSingleObservationLine(fb_read_context_struct& context, const fb_field_layout_struct& layout,
                               std::string_view line, receiver_struct& current, TransponderKeyMap& keys,
                               bool& recordMatched, std::int32_t formatIndex, std::string* problem,
                               char* storedType, FileObservationBatches* batches, bool* noShot)
{
    if (noShot) *noShot = false;
    fb_files_parms_struct& parms = context.parms;
    source_struct sourceKey;  // the defaults: index 1, as matching by time and point expects
    std::vector<FB_struct>& observations = RecordObservations();
    observations.clear();
    if (!ExtractFormatFields(layout, line, sourceKey, current, observations, problem)) return false;
    if (observations.empty()) return true;

    std::int32_t k = -1;
    if (!parms.has_pinger_positions) {
        k = MatchObservationSource(context, sourceKey, observations);
        if (k < 0) {
            // No shot for this record: dropped, and counted by the caller.
            if (noShot) *noShot = true;
            return true;
        }
    }
    recordMatched = true;

    int counter = 1;
    std::int32_t t = -1;
    if (!parms.has_receiver_positions) {
        t = FindOrAddTransponder(context, current, observations, keys);
    } else {
        for (FB_struct& fb : observations) {
            fb.file_id = current.file_id;
            fb.Tline = current.linenum;
            fb.Tnum = current.num;
            fb.Tindex = current.sps_index;
            fb.I = current.compute.E0;
            fb.J = current.compute.N0;
        }
        t = FindTransponderByKey(current, keys);
        if (t >= 0) {
            counter = 2;
        } else {
            t = static_cast<std::int32_t>(context.transponders.size());
            context.transponders.push_back(current);
            RegisterTransponderKey(current, t, keys);
        }
    }

    receiver_struct& transponder = context.transponders[static_cast<std::size_t>(t)];
    if (batches) batches->Size(transponder);
    for (FB_struct& fb : observations) {
        SetReceiverLineText(fb, transponder.linenum);
        SetReceiverPointText(fb, transponder.num);
        if (k >= 0)
            SetObservationSourceTexts(fb, context.sources[static_cast<std::size_t>(k)]);
        else
            fb.s_id_name.SetNumber(counter);
        BuildObservationName(fb);
        fb.status = ObservationStatus::Default;
        fb.format_idx = formatIndex;
    }
    NoteObservationKind(parms, observations.front().type);
    if (storedType) *storedType = observations.front().type;
    if (batches) batches->Appended(observations.size());
    transponder.fbs.insert(transponder.fbs.end(), std::make_move_iterator(observations.begin()),
                           std::make_move_iterator(observations.end()));
    return true;
}

void ApplyReceiverOffsetRecord(fb_read_context_struct& context, const offset_record_struct& record,
                               std::vector<std::string>& warnings)
{
    receiver_struct key;
    key.linenum = record.line;
    key.num = record.point;
    key.sps_index = 1;  // the record carries no index; preplot receivers are normally index 1
    key.offset = record.offset;
    const std::int32_t r = FindReceiverByLinePointIndex(context.preplot, key);
    if (r < 0) return;
    receiver_struct& receiver = context.preplot[static_cast<std::size_t>(r)];
    if (receiver.offset != NullDoubleValue && receiver.offset != record.offset)
        warnings.push_back("Receiver line " + Number(record.line) + " ID " + Number(record.point) + " has offsets " +
                           Number(receiver.offset) + " and " + Number(record.offset));
    receiver.offset = record.offset;
}

bool ApplyTransponderOffsetRecord(fb_read_context_struct& context, const fbformat_struct& format,
                                  const offset_record_struct& record, receiver_struct& current,
                                  const TransponderKeyMap& keys, transponder_offset_state_struct& state)
{
    // The observations' transponders carry the format's line when it overrides the file's,
    // so the record's line must be overridden the same way to find them.
    current.linenum = format.Use_Rline_Num ? format.Rline_Num : record.line;
    current.num = record.point;
    current.offset = record.offset;
    const std::string& fileName = state.file_name;

    const std::int32_t t = FindTransponderByKey(current, keys);
    if (t >= 0) {
        receiver_struct& transponder = context.transponders[static_cast<std::size_t>(t)];
        if (transponder.offset != NullDoubleValue && transponder.offset != record.offset)
            state.warnings.push_back("Transponder file: " + fileName + " line " + Number(current.linenum) + " ID " +
                                     Number(current.num) + " has offsets " + Number(transponder.offset) + " (file " +
                                     transponder.filename + ")" + " and " + Number(record.offset) + " (file " +
                                     fileName + ")");
        transponder.offset = record.offset;
    } else {
        const std::string text = "No data for transponder: line " + Number(current.linenum) + " ID " + Number(current.num);
        if (std::find(state.missing.begin(), state.missing.end(), text) == state.missing.end())
            state.missing.push_back(text);
    }

    for (const receiver_struct& other : context.transponders) {
        if (other.linenum == current.linenum && other.offset == record.offset && other.num != current.num)
            state.warnings.push_back("Transponder: file " + fileName + " line " + Number(current.linenum) + " ID " +
                                     Number(current.num) + " and Transponder: file " + other.filename + " line " +
                                     Number(other.linenum) + " ID " + Number(other.num) + " both have offset " +
                                     Number(other.offset));
    }
    return t >= 0;
}

namespace {

// Offset records are read while transponders are matched by offset; else tagged lines are passed over.
bool ReadsOffsetRecords(const fb_files_parms_struct& parms) { return parms.transponder_matching == 0; }

// A tagged line that is an offset record, or the start of one that the file's end cut.
bool MayBeOffsetRecord(std::string_view line)
{
    for (const std::string_view tag : {ReceiverOffsetTag, TransponderOffsetTag})
        if (line.starts_with(tag) || tag.starts_with(line)) return true;
    return false;
}

// An offset record that ends before its offset's column stops before its fields do; the
// offset, the last field, runs to the line's end, so that a cut inside it shows only
// against the offsets before it (FieldShapes).
bool OffsetRecordStopsShort(std::string_view line) { return line.size() < static_cast<std::size_t>(OffsetColumns[2]); }
std::string_view OffsetText(std::string_view line)
{
    const auto at = static_cast<std::size_t>(OffsetColumns[2] - 1);
    return at < line.size() ? line.substr(at) : std::string_view();
}

// A tagged record: a receiver's or a transponder's offset, applied while transponders are
// matched by offset.
void ReadOffsetRecord(fb_read_context_struct& context, const fbformat_struct& format, const std::string& line,
                      long long lineNumber, receiver_struct& current, const TransponderKeyMap& keys,
                      transponder_offset_state_struct& offsets, SkippedRecords& skipped, std::string& problem,
                      bool& offsetsRead, FieldShapes& offsetShapes)
{
    const bool receiverRecord = line.starts_with(ReceiverOffsetTag);
    const bool transponderRecord = line.starts_with(TransponderOffsetTag);
    if (!ReadsOffsetRecords(context.parms) || (!receiverRecord && !transponderRecord)) return;
    offset_record_struct record;
    if (!ParseOffsetRecord(line, record, &problem)) {
        skipped.Add(lineNumber, problem);
        return;
    }
    offsetShapes.Note(0, OffsetText(line));
    if (receiverRecord)
        ApplyReceiverOffsetRecord(context, record, offsets.warnings);
    else if (ApplyTransponderOffsetRecord(context, format, record, current, keys, offsets))
        offsetsRead = true;
}

// The file's skipped records, unused kinds and offset findings, and the file without
// records or without a matching shot, or ending inside the record at cutLine.
void ReportFileMessages(fb_files_parms_struct& parms, const std::string& fileName, SkippedRecords& skipped,
                        UnusedTypes& unusedTypes, const transponder_offset_state_struct& offsets, long long records,
                        bool recordMatched, long long cutLine, CutReason cutReason)
{
    parms.records_skipped += skipped.Count();
    skipped.AppendTo(parms.messages, &parms.file_errors);
    unusedTypes.AppendTo(fileName, parms.messages);
    if (!offsets.warnings.empty()) {
        App::ShowWarningMessage(OffsetWarningText, App::MB_OK);
        parms.messages.emplace_back();
        parms.messages.insert(parms.messages.end(), offsets.warnings.begin(), offsets.warnings.end());
    }
    if (!offsets.missing.empty()) {
        parms.messages.emplace_back();
        parms.messages.insert(parms.messages.end(), offsets.missing.begin(), offsets.missing.end());
    }
    ReportFileEnd(parms, fileName, records, recordMatched, cutLine, cutReason);
}

}  // namespace

bool ReadSingleObservationFile(fb_read_context_struct& context, const file_attributes_struct& file,
                               fbformat_struct format)
{
    fb_files_parms_struct& parms = context.parms;
    const std::string fileName = Utils::GetFileNameOf(file.path);

    fb_field_layout_struct layout;
    ObservationLineReader reader(context.fileProgress);
    if (!SetUpFileReading(context, file, fileName, format, false, layout, reader)) return false;

    receiver_struct current;
    GiveReceiverToFile(current, file);
    const std::size_t firstOfFile = context.transponders.size();
    TransponderKeyMap keys;
    transponder_offset_state_struct offsets;
    offsets.file_name = fileName;
    SkippedRecords skipped(fileName);
    UnusedTypes unusedTypes;
    bool offsetsRead = false;
    bool recordMatched = false;
    bool result = true;
    long long records = 0;
    long long cutLine = 0;  // the record the file ends inside
    CutReason cutReason = CutReason::None;
    FieldShapes shapes;  // of the records before the last line
    layout.shapes = &shapes;
    FieldShapes offsetShapes;  // of the offset records' offsets before the last line

    FileObservationBatches batches(context, file, firstOfFile);
    try {
        std::string line, problem;
        for (int i = 0; i < format.SkipLines && reader.Next(line); ++i) {
        }
        while (reader.Next(line)) {
            const bool tagged = !line.empty() && line.front() == '[';
            if (EndsInsideRecord(
                    context, reader, line, !tagged || (ReadsOffsetRecords(parms) && MayBeOffsetRecord(line)),
                    recordMatched, cutLine, cutReason,
                    [&] { return tagged ? OffsetRecordStopsShort(line) : RecordEndsBeforeItsFields(layout, line); },
                    [&] {
                        return tagged ? offsetShapes.ShorterThanBefore(0, OffsetText(line))
                                      : LastFieldShorterThanBefore(layout, line);
                    }))
                break;
            if (!TakeRecord(line, reader.LineNumber(), records, skipped)) continue;
            if (tagged) {
                ReadOffsetRecord(context, format, line, reader.LineNumber(), current, keys, offsets, skipped,
                                 problem, offsetsRead, offsetShapes);
                continue;
            }
            char type = '\0';
            bool noShot = false;
            if (!ReadSingleObservationLine(context, layout, line, current, keys, recordMatched, file.fb_format_idx,
                                           &problem, &type, &batches, &noShot)) {
                if (!PassOverText(layout, line, reader.LineNumber(), records, skipped))
                    skipped.AddUnconverted(reader.LineNumber(), problem);
            }
            else if (noShot)
                skipped.AddUnmatched(reader.LineNumber());
            else if (type != '\0' && !IsAdjustedObservationType(type))
                unusedTypes.Add(type, reader.LineNumber());
            if (!batches.HandOnWhenFull()) {
                result = false;
                break;
            }
        }
    } catch (const std::exception& e) {
        context.fileIncomplete = true;
        parms.messages.push_back(FormatRecordProblem(fileName, reader.LineNumber() + 1, e.what()));
        const int answer = App::ShowErrorMessage(
            "Error reading FB file:\n\n" + fileName + "\n\nContinue reading FB files?", App::MB_YESNO);
        result = answer == App::IDYES;
        if (!result) context.cancelled = true;
    }
    context.fileDigest = reader.ContentDigest();

    if (!offsetsRead || parms.transponder_matching == 1) {
        SetOffsetsFromPointNumbers(context.transponders);
        SetOffsetsFromPointNumbers(context.preplot);
        parms.transponder_matching = 1;
    }
    ResortTransponders(context.transponders, keys, firstOfFile);

    ReportFileMessages(parms, fileName, skipped, unusedTypes, offsets, records, recordMatched, cutLine, cutReason);
    if (context.transponders.empty()) result = false;
    return result;
}
