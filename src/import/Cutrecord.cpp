/*
 * Judges the lines a record reader takes: whether the file's last line is a record cut by the
 * file's end, whether a fixed-column record holds its fields whole, and whether a line is text
 * rather than a record. It also words the messages for each case. A reader fills a cut_line_struct
 * for a line, CutByTheFileEnd picks the reason and CutRecordMessage words it. For delimited files,
 * FieldShapes is fed each taken record's fields through Note and is then asked ShorterThanBefore
 * of the last line. Fixed-column checks map each record_field_struct to a clipped 0-based span
 * through SpanOf, and Place names that span.
 */
#include "import/Cutrecord.h"

#include <algorithm>

#include "framework/utils/Blanks.h"
#include "framework/utils/Datetimeutils.h"
#include "framework/utils/Stringutils.h"

namespace {

// Strips blanks and line-end characters at both ends; the result is a view into the caller's text.
std::string_view Trimmed(std::string_view text)
{
    while (!text.empty() && Utils::IsBlankOrLineEnd(text.front())) text.remove_prefix(1);
    while (!text.empty() && Utils::IsBlankOrLineEnd(text.back())) text.remove_suffix(1);
    return text;
}

// Digits after the decimal point of a number's text; 0 without a point.
std::size_t Decimals(std::string_view text)
{
    const std::size_t point = text.find('.');
    if (point == std::string_view::npos) return 0;
    std::size_t digits = 0;
    // Counts only the digits right after the first point: "265.4966" gives 4, "1.5e3" gives 1 and
    // "12." gives 0.
    for (std::size_t i = point + 1; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) ++digits;
    return digits;
}

}  // namespace

bool IsEndRecord(RecordFileKind kind, std::string_view line)
{
    if (kind != RecordFileKind::P190 || !line.starts_with("EOF")) return false;
    return Utils::IsBlankLine(line.substr(3));
}

bool EndsInNulTail(bool lineEnded, std::string_view line) { return !lineEnded && !line.empty() && line.back() == '\0'; }

CutReason CutByTheFileEnd(const cut_line_struct& line)
{
    // A NUL tail is checked before everything else, even for an ended line or an end record.
    // StopsShort is chosen over ShorterThanBefore when both hold.
    if (line.nulTail) return CutReason::NulTail;
    if (line.lineEnded || line.endRecord || !line.mayBeRecord) return CutReason::None;
    if (line.stopsBeforeItsFields) return CutReason::StopsShort;
    if (line.shorterThanBefore) return CutReason::ShorterThanBefore;
    return CutReason::None;
}

void FieldShapes::Note(std::size_t field, std::string_view text)
{
    const std::string_view value = Trimmed(text);
    // Grows the list so fields may be noted in any order. The first note sets the shape and later
    // ones keep the smaller values: "265.4966" then "241.61" leave 2 decimals and 6 characters.
    if (field >= shapes_.size()) shapes_.resize(field + 1);
    shape_struct& shape = shapes_[field];
    const std::size_t decimals = Decimals(value);
    if (!shape.noted) {
        shape = {decimals, value.size(), true};
        return;
    }
    shape.decimals = std::min(shape.decimals, decimals);
    shape.characters = std::min(shape.characters, value.size());
}

bool FieldShapes::ShorterThanBefore(std::size_t field, std::string_view text) const
{
    if (field >= shapes_.size() || !shapes_[field].noted) return false;
    const shape_struct& shape = shapes_[field];
    const std::string_view value = Trimmed(text);
    // Decimals decide when every noted value had some; otherwise characters decide. With 5
    // characters noted, "AB" gives 2 < 5, so true.
    if (shape.decimals > 0) return Decimals(value) < shape.decimals;
    return value.size() < shape.characters;
}

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

struct span_struct {
    std::size_t begin = 0, end = 0;
};

// The columns of a field within the record's first recordLength; false for a field outside them.
bool SpanOf(const record_field_struct& f, std::size_t recordLength, span_struct& span)
{
    if (f.column < 1 || f.length < 1 || static_cast<std::size_t>(f.column) > recordLength)
        return false;
    span.begin = static_cast<std::size_t>(f.column - 1);
    // The end is clipped to recordLength: column 78 with length 5 in an 80-column record gives
    // [77, 80).
    span.end = std::min(span.begin + static_cast<std::size_t>(f.length), recordLength);
    return true;
}

std::string Place(const record_field_struct& f, const span_struct& span)
{
    // span.end is one past the last column, so [46, 55) prints as "columns 47-55"; a one-column
    // span uses the singular "column".
    return std::string("the ") + f.name + " (column" +
           (span.end - span.begin == 1 ? " " + std::to_string(span.begin + 1)
                                       : "s " + std::to_string(span.begin + 1) + "-" + std::to_string(span.end)) +
           ")";
}

// What a field holds, for a message: without the blanks around it, shortened when long,
// and valid UTF-8 whatever the file's bytes.
std::string Holding(std::string_view text)
{
    constexpr std::size_t Shown = 40;
    const std::string_view held = Trimmed(text);
    return " holds \"" + Utils::ToUtf8Text(held.substr(0, Shown)) + (held.size() > Shown ? "...\"" : "\"");
}

}  // namespace

std::string FieldPlace(const record_field_struct& field, std::size_t recordLength)
{
    span_struct span;
    if (!SpanOf(field, recordLength, span))
        span = {static_cast<std::size_t>(std::max(field.column, 1) - 1),
                static_cast<std::size_t>(std::max(field.column, 1) - 1 + std::max(field.length, 1))};
    return Place(field, span);
}

bool NumberWithBlankInside(std::string_view field)
{
    const std::string_view number = Trimmed(field);
    bool blank = false, digit = false;
    for (const char c : number) {
        // Any other character means the text is no number and is not judged. "12 5" gives true,
        // while all blanks (no digit) or "12" (no blank) give false.
        if (Utils::IsBlank(c))
            blank = true;
        else if (IsDigit(c))
            digit = true;
        else if (c != '+' && c != '-' && c != '.' && c != 'e' && c != 'E')
            return false;
    }
    return blank && digit;
}

bool ClockFieldWhole(std::string_view field)
{
    if (Utils::IsBlankText(field))
        return true;
    if (field.size() != 6)
        return false;
    const std::size_t first = field.find_first_not_of(' ');
    // Digits from the first non-space to the end make a right-aligned number. Anything else goes
    // to ClockPartsWhole as three two-column parts.
    if (std::all_of(field.begin() + static_cast<std::ptrdiff_t>(first), field.end(), IsDigit))
        return true;
    return Utils::ClockPartsWhole(field.substr(0, 2), field.substr(2, 2), field.substr(4, 2));
}

bool HoldsNoDigit(std::span<const std::string_view> texts)
{
    // An empty span gives true, so a caller that needs at least one text must check for it.
    return std::all_of(texts.begin(), texts.end(), [](std::string_view text) { return Utils::HoldsNoDigit(text); });
}

bool IsTextLine(std::string_view line, std::span<const record_field_struct> fields)
{
    std::vector<std::string_view> texts;
    for (const record_field_struct& f : fields) {
        if (!f.places)
            continue;
        const auto at = static_cast<std::size_t>(std::max(f.column, 1) - 1);
        // A field starting past the line's end gives empty text, one running past it is clipped by
        // substr, and a negative length takes nothing.
        texts.push_back(at < line.size() ? line.substr(at, static_cast<std::size_t>(std::max(f.length, 0)))
                                         : std::string_view());
    }
    return !texts.empty() && HoldsNoDigit(texts);
}

std::string TextLinesMessage(long long count, const std::vector<long long>& lines)
{
    std::string named;
    for (const long long line : lines)
        named += (named.empty() ? "" : ", ") + std::to_string(line);
    if (count > static_cast<long long>(lines.size()))
        named += ", ...";
    return count == 1 ? "1 line of text, not a record, passed over (line " + named + ")"
                      : std::to_string(count) + " lines of text, not records, passed over (lines " + named + ")";
}

std::string RecordNotWhole(std::string_view record, std::span<const record_field_struct> fields,
                           std::size_t recordLength)
{
    const std::size_t length = record.size();
    span_struct span{};
    // Three passes run in this order: a record ending inside any field, then needed fields beyond
    // its end or blank, then the contents of the fields it reaches. For example, a 50-character
    // record with the easting at [46, 55) ends inside the easting.
    for (const record_field_struct& f : fields)
        if (SpanOf(f, recordLength, span) && length > span.begin && length < span.end)
            return "it ends inside " + Place(f, span);
    for (const record_field_struct& f : fields) {
        if (!f.needed || !SpanOf(f, recordLength, span))
            continue;
        if (length <= span.begin)
            return "it ends before " + Place(f, span);
        // The first pass has ruled out an end inside this span, so the whole span lies within the
        // record here.
        if (Utils::IsBlankText(record.substr(span.begin, span.end - span.begin)))
            return Place(f, span) + " is blank";
    }
    for (const record_field_struct& f : fields) {
        // Fields starting at or past the record's end are skipped; the first pass already caught
        // any field the end cut.
        if (!SpanOf(f, recordLength, span) || length <= span.begin)
            continue;
        const std::string_view text = record.substr(span.begin, span.end - span.begin);
        if (f.kind == FieldKind::Number && NumberWithBlankInside(text))
            return Place(f, span) + Holding(text) + ", a number with a blank inside";
        if (f.kind == FieldKind::Clock && !ClockFieldWhole(text))
            return Place(f, span) + Holding(text) + ", no time written whole (hhmmss)";
    }
    return {};
}

std::string CutRecordMessage(const std::string& file, long long lineNumber, const std::string& consequence,
                             CutReason reason)
{
    // CutReason::None falls to the same wording as StopsShort.
    const char* how = reason == CutReason::NulTail
                          ? "NUL bytes fill the file from there to its end"
                      : reason == CutReason::ShorterThanBefore
                          ? "its last field stops short of that field in every record before it, with no line end "
                            "after it"
                          : "it stops before its fields do, with no line end after it";
    std::string text = file + " line " + std::to_string(lineNumber) + ": the file ends in the middle of this record (" +
                       how + "), as a copy that stopped leaves it";
    if (!consequence.empty())
        text += "; " + consequence;
    return text;
}
