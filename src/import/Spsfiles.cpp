#include "import/Spsfiles.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <new>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "framework/app/Messageservice.h"
#include "framework/app/Moduleerrorhandler.h"
#include "framework/utils/Datetimeutils.h"
#include "framework/utils/Definitions.h"
#include "framework/utils/Pathutils.h"
#include "framework/utils/Stringutils.h"
#include "import/Cutrecord.h"
#include "import/Recordcursor.h"
#include "import/Spsunits.h"
#include "model/Recordsearch.h"
#include "model/Recordtexts.h"
#include "model/Tessordefinitions.h"

using Utils::GetFileSize;
using App::ShowFileAccessError;
using Utils::StrToFloatDot;
using Utils::StrToIntDefault;
using Utils::ToUtf8Text;

using namespace PositionRecords;

namespace {

// Lines between two calls of the progress callback.
constexpr int ProgressEvery = 4096;

// Collects what one file's records held that could not be read as numbers and the lines
// of text passed over into one warning, and the records skipped into one error.
class FileReport {
public:
    explicit FileReport(std::string path) : path_(std::move(path)) {}

    void BeginRecord(long line)
    {
        line_ = line;
        recordFields_.clear();
    }

    void BadField(const char* name)
    {
        if (!recordFields_.empty())
            recordFields_ += ", ";
        recordFields_ += name;
    }

    void EndRecord()
    {
        if (recordFields_.empty())
            return;
        if (++badRecords_ <= SampleCount)
            badSamples_.push_back("line " + std::to_string(line_) + " " + recordFields_);
    }

    // A record of another layout that the reader was let take (a P1/90 receiver group
    // record under an open filter) without a position: no fault of the file.
    void OtherLayout(long line)
    {
        if (++otherLayoutRecords_ <= SampleCount)
            otherLayoutLines_.push_back(std::to_string(line));
    }

    // A point number, easting or northing beyond what a survey holds: never read.
    void Implausible(long line)
    {
        if (++implausibleRecords_ <= SampleCount)
            implausibleLines_.push_back(std::to_string(line));
    }

    // A field that must hold a number holds text (why names the field and the text).
    void NotANumber(long line, const std::string& why)
    {
        if (++notANumberRecords_ <= SampleCount)
            notANumberSamples_.push_back("line " + std::to_string(line) + ": " + why);
    }

    // A line of the record's letter that is text, not a record (IsTextLine).
    void Text(long line)
    {
        if (++textLines_ <= SampleCount)
            textLineNumbers_.push_back(line);
    }

    // The record's time, as it stands in the file, is no time of day.
    void NoClockTime(std::string_view text)
    {
        if (++noClockRecords_ <= SampleCount)
            noClockSamples_.push_back("line " + std::to_string(line_) + " \"" + ToUtf8Text(text) + "\"");
    }

    void NulRecord(long line)
    {
        if (++nulRecords_ <= SampleCount)
            nulLines_.push_back(std::to_string(line));
    }

    // A record the file does not hold whole (RecordNotWhole says why).
    void NotWhole(long line, const std::string& why)
    {
        if (++notWholeRecords_ <= SampleCount)
            notWholeSamples_.push_back("line " + std::to_string(line) + ": " + why);
    }

    void Flush(App::ModuleErrorHandler* errors) const
    {
        if (!errors)
            return;
        const std::string head = "File " + path_ + ":";
        std::string text = head;
        if (badRecords_ > 0) {
            text += " " + Count(badRecords_) + " with fields that are not numbers or out of their range, read as 0 (" +
                    Join(badSamples_, "; ") + (badRecords_ > SampleCount ? "; ...)" : ")") + ".";
        }
        if (noClockRecords_ > 0) {
            text += " " + Count(noClockRecords_) + " whose time is no time of day (" + Join(noClockSamples_, "; ") +
                    (noClockRecords_ > SampleCount ? "; ...)" : ")") + ": " +
                    (noClockRecords_ == 1 ? "its shot takes" : "their shots take") +
                    " no part in matching by time.";
        }
        if (otherLayoutRecords_ > 0)
            text += " " + Count(otherLayoutRecords_) + " without a point number, easting or northing skipped " +
                    Lines(otherLayoutRecords_, otherLayoutLines_) + ".";
        if (textLines_ > 0)
            text += " " + TextLinesMessage(textLines_, textLineNumbers_) + ".";
        if (text != head)
            errors->Warnings.push_back(text);

        // A record skipped is a fault of the file, told while the file holds it.
        errors->SkippedRecords +=
            notWholeRecords_ + notANumberRecords_ + implausibleRecords_ + nulRecords_ + otherLayoutRecords_;
        std::string faults = head;
        if (notWholeRecords_ > 0)
            faults += " " + Count(notWholeRecords_) + " that the file does not hold whole skipped (" +
                      Join(notWholeSamples_, "; ") + (notWholeRecords_ > SampleCount ? "; ...)" : ")") + ".";
        if (notANumberRecords_ > 0)
            faults += " " + Count(notANumberRecords_) + " with a field that is not a number skipped (" +
                      Join(notANumberSamples_, "; ") + (notANumberRecords_ > SampleCount ? "; ...)" : ")") + ".";
        if (implausibleRecords_ > 0)
            faults += " " + Count(implausibleRecords_) +
                      " with a point number, easting or northing outside the plausible range skipped " +
                      Lines(implausibleRecords_, implausibleLines_) + ".";
        if (nulRecords_ > 0)
            faults += " " + Count(nulRecords_) + " holding a NUL byte skipped " + Lines(nulRecords_, nulLines_) + ".";
        if (faults != head)
            errors->Errors.push_back(faults);
    }

private:
    static constexpr int SampleCount = 5;

    static std::string Count(int n) { return std::to_string(n) + (n == 1 ? " record" : " records"); }

    // "(line 4)", "(lines 4, 9, ...)".
    static std::string Lines(int n, const std::vector<std::string>& lines)
    {
        return std::string("(line") + (n > 1 ? "s " : " ") + Join(lines, ", ") + (n > SampleCount ? ", ...)" : ")");
    }

    static std::string Join(const std::vector<std::string>& parts, const char* separator)
    {
        std::string joined;
        for (const auto& part : parts) {
            if (!joined.empty())
                joined += separator;
            joined += part;
        }
        return joined;
    }

    std::string path_;
    long line_ = 0;
    std::string recordFields_;
    int badRecords_ = 0;
    std::vector<std::string> badSamples_;
    int notWholeRecords_ = 0;
    std::vector<std::string> notWholeSamples_;
    int nulRecords_ = 0;
    std::vector<std::string> nulLines_;
    int notANumberRecords_ = 0;
    std::vector<std::string> notANumberSamples_;
    int textLines_ = 0;
    std::vector<long long> textLineNumbers_;
    int implausibleRecords_ = 0;
    std::vector<std::string> implausibleLines_;
    int otherLayoutRecords_ = 0;
    std::vector<std::string> otherLayoutLines_;
    int noClockRecords_ = 0;
    std::vector<std::string> noClockSamples_;
};

// A file that gave no record at all (empty, a folder, another format, another encoding)
// is said so.
void NoRecordsFound(bool none, const char* kind, const std::string& path, App::ModuleErrorHandler* errors)
{
    if (none && errors)
        errors->Errors.push_back(std::string("No ") + kind + " records found in " + path);
}

// A line that is a record of the letter, or may have been one: a NUL in its first column.
bool IsCandidate(std::string_view line, char letter)
{
    return !line.empty() && (line[0] == letter || line[0] == '\0');
}

// The number a field holds; false for a blank field or text that is not a number.
bool ReadNumber(std::string_view raw, double& value)
{
    const std::string_view text = Trimmed(raw);
    if (text.empty())
        return false;
    value = StrToFloatDot(text, std::numeric_limits<double>::quiet_NaN());
    return !std::isnan(value);
}

// Point number, easting and northing of a record: a record without any of them is no
// position (never one at 0, 0). Each is converted once.
struct position_fields_struct {
    double point = 0.0, easting = 0.0, northing = 0.0;
};

// A number beyond the ten digits its field can hold (coordinates of files in centimetres
// use them all) or too small to be measured is corruption: read, it would spread to
// neighbours by interpolation.
bool Plausible(double value, double limit)
{
    constexpr double Smallest = 1e-30;
    return std::fabs(value) <= limit && (value == 0.0 || std::fabs(value) >= Smallest);
}

bool PlausiblePosition(const position_fields_struct& position)
{
    constexpr double TenDigits = 1e10;
    return Plausible(position.point, TenDigits) && Plausible(position.easting, TenDigits) &&
           Plausible(position.northing, TenDigits);
}

// The numbers that must stand in a record's fields: each needed number field converts, and
// those that place the record (point number, easting, northing) give a plausible position.
// False, with the fault reported, the field named, otherwise.
bool ReadNeededNumbers(std::string_view line, long lineNumber, std::span<const record_field_struct> fields,
                       FileReport& report, position_fields_struct& position)
{
    double placing[3] = {0.0, 0.0, 0.0};
    std::size_t placed = 0;
    for (const record_field_struct& f : fields) {
        if (!f.needed || f.kind != FieldKind::Number)
            continue;
        const std::string_view text = Field(line, f.column, f.length);
        double value = 0.0;
        if (!ReadNumber(text, value)) {
            report.NotANumber(lineNumber, FieldPlace(f, RecordLength) + " holds \"" + ToUtf8Text(Trimmed(text)) +
                                              "\", which is no number");
            return false;
        }
        if (f.places && placed < 3)
            placing[placed++] = value;
    }
    position = {placing[0], placing[1], placing[2]};
    if (!PlausiblePosition(position)) {
        report.Implausible(lineNumber);
        return false;
    }
    return true;
}

// Number conversions of the records: blank gives 0 quietly, text that is not a number
// gives 0 and is reported under the field's name.
double RealField(std::string_view raw, const char* name, FileReport& report)
{
    const std::string_view text = Trimmed(raw);
    if (text.empty())
        return 0.0;
    const double value = StrToFloatDot(text, std::numeric_limits<double>::quiet_NaN());
    if (std::isnan(value)) {
        report.BadField(name);
        return 0.0;
    }
    return value;
}

int IntField(std::string_view raw, const char* name, FileReport& report)
{
    const std::string_view text = Trimmed(raw);
    if (text.empty())
        return 0;
    const int value = StrToIntDefault(text, 0);
    if (value == 0 && StrToIntDefault(text, 1) == 1) {
        report.BadField(name);
        return 0;
    }
    return value;
}

// One part of a clock: blank gives 0, as a blank field does; false for text that is not
// a whole number.
bool ClockPart(std::string_view raw, int& value)
{
    const std::string_view text = Trimmed(raw);
    value = 0;
    if (text.empty())
        return true;
    value = StrToIntDefault(text, -1);
    return value >= 0;
}

// The hhmmss field at column, held whole (RecordNotWhole took only such a record). A clock
// that is no time of day ("240000", "256199") gives a shot without a time: read as 0 it
// would match the observations of another shot.
double TimeOfDay(std::string_view line, int column, FileReport& report)
{
    int hour = 0, minute = 0, second = 0;
    if (ClockPart(Field(line, column, 2), hour) &&
        ClockPart(Field(line, column + 2, 2), minute) &&
        ClockPart(Field(line, column + 4, 2), second) && Utils::IsClockTime(hour, minute, second))
        return hour * 3600.0 + minute * 60.0 + second;
    report.NoClockTime(Field(line, column, 6));
    return Utils::NoTimeOfDay;
}

// True when the caller asked to stop.
bool Cancelled(const ReadProgress& progress, long line, const RecordCursor& cursor, std::int64_t size)
{
    return progress && line % ProgressEvery == 0 && !progress(cursor.Position(), size);
}

// The lines of a file that may be records of the letter (they start with it or with a
// NUL), counted in one pass of fixed memory: storage follows the records a file holds,
// not its bytes, so that one huge line costs one record.
std::size_t CountCandidateLines(const std::string& path, char letter)
{
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(Utils::OpenPlainFile(path), &std::fclose);
    if (!file)
        return 0;
    std::vector<char> buffer(1 << 16);
    std::size_t count = 0;
    bool lineStart = true;
    for (std::size_t n; (n = std::fread(buffer.data(), 1, buffer.size(), file.get())) > 0;) {
        for (std::size_t i = 0; i < n; ++i) {
            const char c = buffer[i];
            if (lineStart && (c == letter || c == '\0'))
                ++count;
            lineStart = c == '\n' || c == '\r';
        }
    }
    return count;
}

// Room for the records a file holds, so that a large file is not copied over and over
// while the vector grows.
template <typename T>
void ReserveFor(std::vector<T>& items, const std::string& path, char letter)
{
    const std::size_t wanted = items.size() + CountCandidateLines(path, letter);
    if (wanted > items.capacity())
        items.reserve(std::max(wanted, items.capacity() + items.capacity() / 2));
}

// Out of memory while a file was read: its own records go (they would be a part of the
// file), what was read before stays, and the message names the file.
template <typename T>
void DropOnOutOfMemory(std::vector<T>& items, std::size_t before, const std::string& path, long line,
                       App::ModuleErrorHandler* errors)
{
    items.resize(std::min(items.size(), before));
    items.shrink_to_fit();
    const std::string text = "Not enough memory to read " + path + " (at line " + std::to_string(line) +
                             "); the file was not read";
    if (errors)
        errors->Errors.push_back(text);
    App::ShowErrorMessage(text);
}

// The fresh source every SPS and P1/90 record starts from.
source_struct NewSource(int fileId)
{
    source_struct s;
    s.file_id = fileId;
    s.Z = 0.0;
    s.active = false;
    s.has_obs = false;
    s.use = false;
    return s;
}

struct SourceColumns {
    int point, pointLength, index, depth, depthLength;
};

constexpr SourceColumns SourceColumnsRev1{18, 8, 26, 43, 4};
constexpr SourceColumns SourceColumnsRev2{12, 10, 24, 41, 6};

// The fields of a source record: its point, position and shot time must hold numbers. A
// blank line is line 0, a source without a line as every P1/90 source is; a blank index
// or water depth is read as 0.
std::array<record_field_struct, 8> SourceFields(const SourceColumns& c, int lineCol, int lineLen)
{
    using enum FieldKind;
    return {{{lineCol, lineLen, "source line", false},
             {c.point, c.pointLength, "point number", true, Number, true},
             {c.index, 1, "point index", false},
             {c.depth, c.depthLength, "water depth", false},
             {47, 9, "easting", true, Number, true},
             {56, 10, "northing", true, Number, true},
             {72, 3, "day of year", true},
             {75, 6, "time", true, Clock}}};
}

// The fields of a P1/90 record; column 80 holds none.
constexpr std::array<record_field_struct, 6> P190Fields{{{20, 6, "point number", true, FieldKind::Number, true},
                                                          {47, 9, "easting", true, FieldKind::Number, true},
                                                          {56, 9, "northing", true, FieldKind::Number, true},
                                                          {65, 6, "water depth", false},
                                                          {71, 3, "day of year", true},
                                                          {74, 6, "time", true, FieldKind::Clock}}};

}  // namespace

namespace {

// The point and position of a line the reader may take as a record; false for a line it
// does not take: one holding a NUL byte, one the file does not hold whole (RecordNotWhole)
// or whose needed numbers do not stand (ReadNeededNumbers), each a fault of the file, and
// a line of text (IsTextLine), passed over with a warning. Nothing of such a line is read.
bool TakeRecordFields(const RecordCursor& cursor, std::span<const record_field_struct> fields, FileReport& report,
                      position_fields_struct& position)
{
    if (cursor.HasNul()) {
        report.NulRecord(cursor.LineNumber());
        return false;
    }
    const std::string_view line = cursor.Text();
    if (IsTextLine(line, fields)) {
        report.Text(cursor.LineNumber());
        return false;
    }
    const std::string why = RecordNotWhole(line, fields, RecordLength);
    if (!why.empty()) {
        report.NotWhole(cursor.LineNumber(), why);
        return false;
    }
    return ReadNeededNumbers(line, cursor.LineNumber(), fields, report, position);
}

// The point and position of a record of the letter; false for a continuation, a line of
// another letter, or a line TakeRecordFields does not take.
bool ReadRecordPosition(const RecordCursor& cursor, char letter, std::span<const record_field_struct> fields,
                        FileReport& report, position_fields_struct& position)
{
    return !cursor.Continuation() && IsCandidate(cursor.Text(), letter) &&
           TakeRecordFields(cursor, fields, report, position);
}

// A P1/90 line the reader takes as a data record: no header nor the end record, and passing
// the filter. A line that starts with a NUL is bad whatever the filter asks. A line ending
// before a filter column holds a blank there, unless it was cut: what a cut line lacks is
// unknown.
bool IsP190Record(std::string_view line, const P190Filter& filter, bool cut)
{
    static constexpr int FilterColumns[4] = {1, 17, 18, 19};
    if (line.empty() || line[0] == 'H' || IsEndRecord(RecordFileKind::P190, line))
        return false;
    if (line[0] == '\0')
        return true;
    for (int k = 0; k < 4; ++k) {
        if (filter[k] == 0)
            continue;
        const std::size_t at = static_cast<std::size_t>(FilterColumns[k] - 1);
        if (at >= line.size() && cut)
            continue;
        const char c = at < line.size() ? line[at] : ' ';
        if (c != filter[k])
            return false;
    }
    return true;
}

// A header record of an SPS file: its units apply to the file's records.
bool IsHeader(const RecordCursor& cursor)
{
    return !cursor.Continuation() && !cursor.Text().empty() && cursor.Text()[0] == 'H';
}

// A record that the file's end cut (candidate: the piece is, or may have been, a record the
// reader takes), or a file that ends in NUL bytes: the whole file is a failed read, so that
// nothing of a copy that stopped replaces what its records gave before.
bool CutLastRecord(const RecordCursor& cursor, RecordFileKind kind, bool candidate, const std::string& path,
                   const char* kept, App::ModuleErrorHandler* errors)
{
    cut_line_struct line;
    line.lineEnded = !cursor.LastWithoutLineEnd();
    line.nulTail = cursor.NulTail();
    line.endRecord = !cursor.Continuation() && IsEndRecord(kind, cursor.Text());
    line.mayBeRecord = candidate;
    line.stopsBeforeItsFields = cursor.ShortOfARecord();
    const CutReason reason = CutByTheFileEnd(line);
    if (reason == CutReason::None)
        return false;
    if (errors)
        errors->Errors.push_back(CutRecordMessage(
            path, cursor.LineNumber(), std::string("nothing of the file was read, the ") + kept + " it gave before are kept",
            reason));
    return true;
}

}  // namespace

bool ReadSpsSourceFile(const file_attributes_struct& file, std::vector<source_struct>& sources, int lineCol,
                       int lineLen, App::ModuleErrorHandler* errors, const ReadProgress& progress,
                       std::int64_t* digest)
{
    TextInput stream;
    if (!OpenTextFile(file.path, stream)) {
        ShowFileAccessError(file.path);
        return false;
    }
    const SourceColumns& cols = file.file_format == 1 ? SourceColumnsRev1 : SourceColumnsRev2;
    const auto fields = SourceFields(cols, lineCol, lineLen);
    const std::int64_t size = GetFileSize(file.path);
    const std::size_t before = sources.size();
    FileReport report(file.path);
    SpsUnits units;
    RecordCursor cursor(stream, false);
    long pieces = 0;
    try {
        ReserveFor(sources, file.path, 'S');
        while (cursor.Next()) {
            if (Cancelled(progress, ++pieces, cursor, size))
                return false;
            if (CutLastRecord(cursor, RecordFileKind::Sps, IsCandidate(cursor.Text(), 'S'), file.path, "sources",
                              errors)) {
                sources.resize(before);
                return false;
            }
            const std::string_view line = cursor.Text();
            if (IsHeader(cursor) && !units.Take(line, cursor.LineNumber())) {
                RefuseUnits(units, file.path, "sources", errors);
                sources.resize(before);
                return false;
            }
            position_fields_struct position;
            if (!ReadRecordPosition(cursor, 'S', fields, report, position))
                continue;
            report.BeginRecord(cursor.LineNumber());
            source_struct s = NewSource(file.id);
            s.linenum = RealField(Field(line, lineCol, lineLen), "Source line", report);
            s.num = position.point;
            s.sps_index = IntField(Field(line, cols.index, 1), "Point index", report);
            s.water_depth = RealField(Field(line, cols.depth, cols.depthLength), "Water depth", report);
            s.E = position.easting;
            s.N = position.northing;
            s.day = IntField(Field(line, 72, 3), "Day of year", report);
            s.time = TimeOfDay(line, 75, report);
            report.EndRecord();
            sources.push_back(s);
        }
    } catch (const std::bad_alloc&) {
        DropOnOutOfMemory(sources, before, file.path, cursor.LineNumber(), errors);
        return false;
    }
    if (!units.Settled()) {
        RefuseUnits(units, file.path, "sources", errors);
        sources.resize(before);
        return false;
    }
    if (units.Converts()) {
        for (auto s = sources.begin() + static_cast<std::ptrdiff_t>(before); s != sources.end(); ++s) {
            s->E = units.Grid(s->E);
            s->N = units.Grid(s->N);
            s->water_depth = units.Depth(s->water_depth);
        }
    }
    SayUnits(units, file.path, errors);
    report.Flush(errors);
    NoRecordsFound(sources.size() == before, "source", file.path, errors);
    if (progress)
        progress(size, size);
    if (digest)
        *digest = stream.ContentDigest();
    return true;
}

bool ReadP190SourceFile(const std::filesystem::path& path, std::vector<source_struct>& sources,
                        const P190Filter& filter, int fileId, App::ModuleErrorHandler* errors,
                        const ReadProgress& progress, std::int64_t* digest)
{
    TextInput stream;
    if (!OpenTextFile(path, stream)) {
        ShowFileAccessError(path);
        return false;
    }
    const std::int64_t size = progress ? GetFileSize(path.string()) : 0;
    const std::size_t before = sources.size();
    FileReport report(path.string());
    RecordCursor cursor(stream, false);
    long pieces = 0;
    while (cursor.Next()) {
        if (Cancelled(progress, ++pieces, cursor, size))
            return false;
        if (CutLastRecord(cursor, RecordFileKind::P190, IsP190Record(cursor.Text(), filter, true), path.string(),
                          "sources", errors)) {
            sources.resize(before);
            return false;
        }
        const std::string_view line = cursor.Text();
        if (cursor.Continuation() || !IsP190Record(line, filter, false))
            continue;
        // Receiver group records ("R", three groups to a record) have a layout of their own:
        // an open filter lets them through, and they give no source, as ever.
        position_fields_struct position;
        if (line[0] == 'R') {
            if (cursor.HasNul()) {
                report.NulRecord(cursor.LineNumber());
                continue;
            }
            if (!ReadNumber(Field(line, 20, 6), position.point) || !ReadNumber(Field(line, 47, 9), position.easting) ||
                !ReadNumber(Field(line, 56, 9), position.northing) || !PlausiblePosition(position)) {
                report.OtherLayout(cursor.LineNumber());
                continue;
            }
        } else if (!TakeRecordFields(cursor, P190Fields, report, position)) {
            continue;
        }
        report.BeginRecord(cursor.LineNumber());
        source_struct s = NewSource(fileId);
        s.linenum = 0.0;
        // An integer field: a fractional point number gives 0 and is reported, as ever.
        s.num = IntField(Field(line, 20, 6), "Point number", report);
        s.E = position.easting;
        s.N = position.northing;
        s.water_depth = RealField(Field(line, 65, 6), "Water depth", report);
        s.day = IntField(Field(line, 71, 3), "Day of year", report);
        s.time = TimeOfDay(line, 74, report);
        report.EndRecord();
        sources.push_back(s);
    }
    report.Flush(errors);
    NoRecordsFound(sources.size() == before, "source", path.string(), errors);
    if (progress)
        progress(size, size);
    if (digest)
        *digest = stream.ContentDigest();
    return true;
}

bool ReadP190FirstRecordTime(const std::filesystem::path& path, int& result)
{
    TextInput stream;
    if (!OpenTextFile(path, stream)) {
        ShowFileAccessError(path);
        return false;
    }
    RecordCursor cursor(stream, false);
    FileReport unused(path.string());
    while (cursor.Next()) {
        const std::string_view line = cursor.Text();
        if (cursor.Continuation() || cursor.HasNul() || !cursor.Complete() || line.empty() || line[0] == 'H' ||
            IsEndRecord(RecordFileKind::P190, line))
            continue;
        int day = IntField(Field(line, 71, 3), "Day of year", unused);
        if (day < 1)
            ++day;
        const int hhmmss = IntField(Field(line, 74, 6), "Time", unused);
        result = day * 1000000 + hhmmss;
        break;
    }
    return true;
}

int SpsIndexFromCharacter(char c)
{
    const int index = ReceiverIndexOfChar(c);
    return index < 0 ? 1 : index;
}

namespace {

// A receiver record whose numbers are all 0, texts empty, flags false and lists empty:
// what every SPS receiver starts from (the defaults of a new receiver differ).
receiver_struct ZeroedReceiver()
{
    receiver_struct r;
    r.idx = 0;
    r.id = 0;
    r.file_id = 0;
    r.linenum = 0.0;
    r.num = 0.0;
    r.offset = 0.0;
    r.rmd_status = RmdStatus::Ok;
    r.sps_attributes.id = 0;
    r.sps_attributes.receiver_id = 0;
    r.compute.id = 0;
    r.compute.receiver_id = 0;
    r.compute.extrelob = 0;
    r.compute.solve = false;
    r.rmd.id = 0;
    r.rmd.receiver_id = 0;
    r.rmd.version = 0;
    r.rmd.win_len = 0;
    r.rmd.win_inc = 0;
    r.rmd.status = RmdStatus::Ok;
    return r;
}

struct ReceiverColumns {
    int linename, linenameLength, point, pointLength, index, code, staticCorrection, pointDepth,
        seismicDatum, upholeTime, depth, depthLength;
};

constexpr ReceiverColumns ReceiverColumnsRev1{2, 16, 18, 8, 26, 27, 29, 33, 37, 41, 43, 4};
constexpr ReceiverColumns ReceiverColumnsRev2{2, 10, 12, 10, 24, 25, 27, 31, 35, 39, 41, 6};

// The fields of a receiver record: it may stop between fields, never inside one; its key
// and position must hold numbers.
std::array<record_field_struct, 15> ReceiverFields(const ReceiverColumns& c, int lineCol, int lineLen)
{
    using enum FieldKind;
    return {{{lineCol, lineLen, "receiver line", false},
             {c.linename, c.linenameLength, "line name", false, Text},
             {c.point, c.pointLength, "point number", true, Number, true},
             {c.index, 1, "point index", false, Text},
             {c.code, 2, "point code", false, Text},
             {c.staticCorrection, 4, "static correction", false},
             {c.pointDepth, 4, "point depth", false},
             {c.seismicDatum, 4, "seismic datum", false},
             {c.upholeTime, 2, "uphole time", false},
             {c.depth, c.depthLength, "water depth", false},
             {47, 9, "easting", true, Number, true},
             {56, 10, "northing", true, Number, true},
             {66, 6, "surface elevation", false},
             {72, 3, "day of year", false},
             {75, 6, "time", false, Clock}}};
}

// The receiver of one record: its key, code, SPS attributes, depth and position, cut by
// the revision's columns.
receiver_struct ReceiverOfRecord(std::string_view line, const ReceiverColumns& cols, int lineCol, int lineLen,
                                 int fileId, const position_fields_struct& position, long lineNumber,
                                 FileReport& report)
{
    receiver_struct r = ZeroedReceiver();
    r.file_id = fileId;
    r.status = ReceiverStatus::Solved;
    r.solved = false;
    r.last_ndx = 1;
    r.offset = NullDoubleValue;
    r.compute.solve = true;
    r.marked = true;

    r.linenum = RealField(Field(line, lineCol, lineLen), "Receiver line", report);
    r.linename = ToUtf8Text((Field(line, cols.linename, cols.linenameLength)));
    r.num = position.point;
    const std::string_view indexField = Field(line, cols.index, 1);
    const char indexChar = indexField.empty() ? ' ' : indexField[0];
    r.sps_index = SpsIndexFromCharacter(indexChar);
    if (indexChar != ' ' && ReceiverIndexOfChar(indexChar) < 0)
        report.BadField("Point index");
    r.code = ToUtf8Text((Field(line, cols.code, 2)));

    sps_attributes_struct& sps = r.sps_attributes;
    sps.static_correction = IntField(Field(line, cols.staticCorrection, 4), "Static correction", report);
    sps.point_depth = RealField(Field(line, cols.pointDepth, 4), "Point depth", report);
    sps.seismic_datum = IntField(Field(line, cols.seismicDatum, 4), "Seismic datum", report);
    sps.uphole_time = IntField(Field(line, cols.upholeTime, 2), "Uphole time", report);

    const std::string_view depth = Field(line, cols.depth, cols.depthLength);
    const bool noDepth = depth.size() == static_cast<std::size_t>(cols.depthLength) &&
                         depth.find_first_not_of(' ') == std::string_view::npos;
    if (!noDepth) {
        const double z = RealField(depth, "Water depth", report);
        sps.water_depth = z;
        r.compute.Z0 = z;
        r.compute.Z = z;
        r.depth_computed = true;
    }
    r.compute.E0 = r.compute.E = position.easting;
    r.compute.N0 = r.compute.N = position.northing;
    r.file_line = lineNumber;
    sps.surface_elevation = RealField(Field(line, 66, 6), "Surface elevation", report);
    sps.day_str = ToUtf8Text((Field(line, 72, 3)));
    sps.time_str = ToUtf8Text((Field(line, 75, 6)));
    return r;
}

}  // namespace

bool ReadSpsReceiverFile(const std::filesystem::path& path, std::vector<receiver_struct>& receivers,
                         int spsRevision, int lineCol, int lineLen, int fileId, App::ModuleErrorHandler* errors,
                         const ReadProgress& progress, std::int64_t* digest)
{
    TextInput stream;
    if (!OpenTextFile(path, stream)) {
        ShowFileAccessError(path);
        return false;
    }
    const ReceiverColumns& cols = spsRevision == 1 ? ReceiverColumnsRev1 : ReceiverColumnsRev2;
    const auto fields = ReceiverFields(cols, lineCol, lineLen);
    const std::int64_t size = GetFileSize(path.string());
    const std::size_t before = receivers.size();
    FileReport report(path.string());
    SpsUnits units;
    RecordCursor cursor(stream, true);
    long pieces = 0;
    try {
        ReserveFor(receivers, path.string(), 'R');
        while (cursor.Next()) {
            if (Cancelled(progress, ++pieces, cursor, size))
                return false;
            if (CutLastRecord(cursor, RecordFileKind::Sps, IsCandidate(cursor.Text(), 'R'), path.string(), "receivers",
                              errors)) {
                receivers.resize(before);
                return false;
            }
            const std::string_view line = cursor.Text();
            if (IsHeader(cursor) && !units.Take(line, cursor.LineNumber())) {
                RefuseUnits(units, path.string(), "receivers", errors);
                receivers.resize(before);
                return false;
            }
            position_fields_struct position;
            if (!ReadRecordPosition(cursor, 'R', fields, report, position))
                continue;
            report.BeginRecord(cursor.LineNumber());
            receiver_struct r =
                ReceiverOfRecord(line, cols, lineCol, lineLen, fileId, position, cursor.LineNumber(), report);
            report.EndRecord();

            // Count this receiver in the last_ndx of the k - 1 receivers before it.
            const std::size_t n = receivers.size();
            for (int j = 1; j < r.sps_index && static_cast<std::size_t>(j) <= n; ++j)
                ++receivers[n - static_cast<std::size_t>(j)].last_ndx;
            receivers.push_back(std::move(r));
        }
    } catch (const std::bad_alloc&) {
        DropOnOutOfMemory(receivers, before, path.string(), cursor.LineNumber(), errors);
        report.Flush(errors);
        return false;
    } catch (const std::exception&) {
        App::ShowInformationMessage("Error reading receiver " + std::to_string(receivers.size()));
        report.Flush(errors);
        return false;
    }
    if (!units.Settled()) {
        RefuseUnits(units, path.string(), "receivers", errors);
        receivers.resize(before);
        return false;
    }
    if (units.Converts()) {
        for (auto r = receivers.begin() + static_cast<std::ptrdiff_t>(before); r != receivers.end(); ++r) {
            receiver_compute_struct& c = r->compute;
            c.E0 = c.E = units.Grid(c.E0);
            c.N0 = c.N = units.Grid(c.N0);
            r->sps_attributes.point_depth = units.Depth(r->sps_attributes.point_depth);
            if (r->depth_computed) {
                r->sps_attributes.water_depth = units.Depth(r->sps_attributes.water_depth);
                c.Z0 = c.Z = r->sps_attributes.water_depth;
            }
        }
    }
    SayUnits(units, path.string(), errors);
    report.Flush(errors);
    NoRecordsFound(receivers.size() == before, "receiver", path.string(), errors);
    if (progress)
        progress(size, size);
    if (digest)
        *digest = stream.ContentDigest();
    return true;
}
