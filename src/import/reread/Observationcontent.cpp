#include "import/reread/Observationcontent.h"

#include <cstring>
#include <string_view>

#include "framework/db/Sqlitewrapper.h"
#include "framework/utils/Bytedigest.h"
#include "model/Recordsearch.h"

namespace {

// A row's fields as whole words of the one digest.
class Digest {
public:
    // Whole words, the last padded with zeros (a text's length goes before it).
    void Bytes(const void* data, std::size_t size) { digest_.AddWords(data, size); }
    void Int(std::int64_t v) { digest_.AddWord(static_cast<std::uint64_t>(v)); }
    // A stored zero comes back without its sign.
    void Real(double v)
    {
        if (v == 0.0)
            v = 0.0;
        std::uint64_t word = 0;
        std::memcpy(&word, &v, sizeof word);
        digest_.AddWord(word);
    }
    std::uint64_t Value() const { return digest_.Value(); }

private:
    Utils::ByteDigest digest_;
};

// The fields of an observation, read from a record or from a stored row alike, so that both
// give one digest.
enum class Field { SLine, SId, SIndex, Day, Time, Type, Observed, FileIndex, RLine, RId, Tline, Tnum, Gyro, Depth,
                   Tat, HasPosition, E, N, I, J, Aux1, Aux2, FormatIdx };

class RecordFields {
public:
    explicit RecordFields(const FB_struct& fb) : fb_(fb) {}
    std::string_view Text(Field f, ObservationTextBuffer& buffer) const
    {
        switch (f) {
        case Field::SLine: return fb_.s_line_name.View(buffer);
        case Field::SId: return fb_.s_id_name.View(buffer);
        case Field::SIndex: return fb_.s_index_name.View(buffer);
        case Field::RLine: return fb_.r_line_name.View(buffer);
        default: return fb_.r_id_name.View(buffer);
        }
    }
    std::int64_t Int(Field f) const
    {
        switch (f) {
        case Field::Day: return fb_.day;
        case Field::Type: return fb_.type;
        case Field::FileIndex: return fb_.file_index;
        case Field::HasPosition: return fb_.has_position ? 1 : 0;
        default: return fb_.format_idx;
        }
    }
    double Real(Field f) const
    {
        switch (f) {
        case Field::Time: return fb_.time;
        case Field::Observed: return fb_.observed;
        case Field::Tline: return fb_.Tline;
        case Field::Tnum: return fb_.Tnum;
        case Field::Gyro: return fb_.gyro;
        case Field::Depth: return fb_.depth;
        case Field::Tat: return fb_.tat;
        case Field::E: return fb_.E;
        case Field::N: return fb_.N;
        case Field::I: return fb_.I;
        case Field::J: return fb_.J;
        case Field::Aux1: return fb_.aux1;
        default: return fb_.aux2;
        }
    }

private:
    const FB_struct& fb_;
};

// A stored row as the database gives it, its columns in the order of StoredContentColumns
// after the row's id, receiver and file index: a text is digested as stored, which is the
// printed form of the record's (a number text reads back as it was written).
class StoredFields {
public:
    explicit StoredFields(const DB::SQLiteResult& row) : row_(row) {}
    std::string_view Text(Field f, ObservationTextBuffer&) const { return row_.GetTextView(Column(f)); }
    std::int64_t Int(Field f) const
    {
        if (f == Field::Type) {
            const std::string_view type = row_.GetTextView(Column(f));
            return type.empty() ? '\0' : type.front();
        }
        if (f == Field::HasPosition)
            return row_.GetInt64(Column(f)) > 0 ? 1 : 0;
        return row_.GetInt(Column(f));
    }
    double Real(Field f) const { return row_.GetDouble(Column(f)); }

private:
    static int Column(Field f)
    {
        return f == Field::FileIndex ? 2 : 3 + static_cast<int>(f) - (f > Field::FileIndex ? 1 : 0);
    }
    const DB::SQLiteResult& row_;
};

template <typename Fields>
void AddText(Digest& d, const Fields& fields, Field f)
{
    ObservationTextBuffer buffer;
    const std::string_view view = fields.Text(f, buffer);
    d.Int(static_cast<std::int64_t>(view.size()));
    d.Bytes(view.data(), view.size());
}

// A person's mark follows its record: a change of the start year can read a record's day
// as a leap year's last day or as the next year's first, so for marks those are one day.
enum class LastDay { Own, AsFirst };

// The record: its shot, time and type.
template <typename Fields>
void AddRecord(Digest& d, const Fields& fields, std::int32_t yearLength, LastDay lastDay)
{
    AddText(d, fields, Field::SLine);
    AddText(d, fields, Field::SId);
    AddText(d, fields, Field::SIndex);
    const std::int32_t day = DayOfYear(static_cast<std::int32_t>(fields.Int(Field::Day)), yearLength);
    d.Int(lastDay == LastDay::AsFirst && day == 366 ? 1 : day);
    d.Real(fields.Real(Field::Time));
    d.Int(fields.Int(Field::Type));
}

template <typename Fields>
void AddIdentity(Digest& d, const Fields& fields, std::int32_t yearLength, LastDay lastDay)
{
    AddRecord(d, fields, yearLength, lastDay);
    d.Real(fields.Real(Field::Observed));
}

template <typename Fields>
std::uint64_t ContentDigest(const Fields& fields, std::int32_t yearLength, bool withFileIndex)
{
    Digest d;
    AddIdentity(d, fields, yearLength, LastDay::Own);
    if (withFileIndex)
        d.Int(fields.Int(Field::FileIndex));
    AddText(d, fields, Field::RLine);
    AddText(d, fields, Field::RId);
    for (const Field f : {Field::Tline, Field::Tnum, Field::Gyro, Field::Depth, Field::Tat})
        d.Real(fields.Real(f));
    d.Int(fields.Int(Field::HasPosition));
    for (const Field f : {Field::E, Field::N, Field::I, Field::J, Field::Aux1, Field::Aux2})
        d.Real(fields.Real(f));
    d.Int(fields.Int(Field::FormatIdx));
    return d.Value();
}

}  // namespace

std::uint64_t ObservationContentDigest(const FB_struct& fb, std::int32_t yearLength, bool withFileIndex)
{
    return ContentDigest(RecordFields(fb), yearLength, withFileIndex);
}

std::uint64_t StoredContentDigest(const DB::SQLiteResult& row, std::int32_t yearLength, bool withFileIndex)
{
    return ContentDigest(StoredFields(row), yearLength, withFileIndex);
}

const std::vector<std::string>& StoredContentColumns()
{
    // In the order of Field, the file's index apart.
    static const std::vector<std::string> columns = {
        "s_line_name", "s_id_name", "s_index_name", "day", "time", "type", "observed", "r_line_name", "r_id_name",
        "Tline", "Tnum", "gyro", "depth", "tat", "has_position", "E", "N", "I", "J", "aux1", "aux2", "format_idx",
        // Not content: how the map counts the row.
        "status", "range_gated"};
    return columns;
}

Reread::StoredRow StoredRowOf(const DB::SQLiteResult& row, std::int32_t yearLength, bool withFileIndex)
{
    // The status and range gate after the id, receiver and file index, and the content.
    const int status = 3 + static_cast<int>(StoredContentColumns().size()) - 2;
    return {StoredContentDigest(row, yearLength, withFileIndex), row.GetInt(0), row.GetInt(1), row.GetInt(2),
            MapCountClassOf(static_cast<ObservationStatus>(row.GetInt(status)), row.GetInt64(status + 1) > 0)};
}

std::uint64_t ObservationIdentityDigest(const FB_struct& fb, std::int32_t yearLength)
{
    Digest d;
    AddIdentity(d, RecordFields(fb), yearLength, LastDay::AsFirst);
    return d.Value();
}

std::uint64_t ObservationRecordDigest(const FB_struct& fb, std::int32_t yearLength)
{
    Digest d;
    AddRecord(d, RecordFields(fb), yearLength, LastDay::AsFirst);
    return d.Value();
}

bool IsPersonMark(ObservationStatus status)
{
    return status == PersonMark;
}
