#include "import/Cutrecord.h"

#include <algorithm>

#include "framework/utils/Blanks.h"

namespace {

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
    if (line.nulTail) return CutReason::NulTail;
    if (line.lineEnded || line.endRecord || !line.mayBeRecord) return CutReason::None;
    if (line.stopsBeforeItsFields) return CutReason::StopsShort;
    if (line.shorterThanBefore) return CutReason::ShorterThanBefore;
    return CutReason::None;
}

void FieldShapes::Note(std::size_t field, std::string_view text)
{
    const std::string_view value = Trimmed(text);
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
    if (shape.decimals > 0) return Decimals(value) < shape.decimals;
    return value.size() < shape.characters;
}

std::string RecordNotWhole(std::string_view record, std::span<const record_field_struct> fields,
                           std::size_t recordLength)
{
    struct span_struct {
        std::size_t begin, end;
    };
    auto spanOf = [&](const record_field_struct& f, span_struct& span) {
        if (f.column < 1 || f.length < 1 || static_cast<std::size_t>(f.column) > recordLength)
            return false;
        span.begin = static_cast<std::size_t>(f.column - 1);
        span.end = std::min(span.begin + static_cast<std::size_t>(f.length), recordLength);
        return true;
    };
    auto where = [](const record_field_struct& f, const span_struct& span) {
        return std::string("the ") + f.name + " (column" +
               (span.end - span.begin == 1 ? " " + std::to_string(span.begin + 1)
                                           : "s " + std::to_string(span.begin + 1) + "-" + std::to_string(span.end)) +
               ")";
    };
    const std::size_t length = record.size();
    span_struct span{};
    for (const record_field_struct& f : fields)
        if (spanOf(f, span) && length > span.begin && length < span.end)
            return "it ends inside " + where(f, span);
    for (const record_field_struct& f : fields) {
        if (!f.needed || !spanOf(f, span))
            continue;
        if (length <= span.begin)
            return "it ends before " + where(f, span);
        if (Utils::IsBlankText(record.substr(span.begin, span.end - span.begin)))
            return where(f, span) + " is blank";
    }
    return {};
}

std::string CutRecordMessage(const std::string& file, long long lineNumber, const std::string& consequence,
                             CutReason reason)
{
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
