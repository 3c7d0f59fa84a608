#include "import/reread/Observationcontent.h"

#include <cstring>
#include <string_view>

#include "framework/utils/Bytedigest.h"

namespace {

// A row's fields as whole words of the one digest.
class Digest {
public:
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
    template <int Decimals>
    void Text(const NumberText<Decimals>& text)
    {
        ObservationTextBuffer buffer;
        const std::string_view view = text.View(buffer);
        Int(static_cast<std::int64_t>(view.size()));
        digest_.AddWords(view.data(), view.size());
    }
    std::uint64_t Value() const { return digest_.Value(); }

private:
    Utils::ByteDigest digest_;
};

void AddIdentity(Digest& d, const FB_struct& fb, std::int32_t yearLength)
{
    d.Text(fb.s_line_name);
    d.Text(fb.s_id_name);
    d.Text(fb.s_index_name);
    d.Int(ObservationDayOfYear(fb.day, yearLength));
    d.Real(fb.time);
    d.Int(fb.type);
    d.Real(fb.observed);
}

}  // namespace

std::int32_t ObservationDayOfYear(std::int32_t day, std::int32_t yearLength)
{
    return yearLength > 0 && day > yearLength ? day - yearLength : day;
}

std::uint64_t ObservationContentDigest(const FB_struct& fb, std::int32_t yearLength, bool withFileIndex)
{
    Digest d;
    AddIdentity(d, fb, yearLength);
    if (withFileIndex)
        d.Int(fb.file_index);
    d.Text(fb.r_line_name);
    d.Text(fb.r_id_name);
    d.Real(fb.Tline);
    d.Real(fb.Tnum);
    d.Real(fb.gyro);
    d.Real(fb.depth);
    d.Real(fb.tat);
    d.Int(fb.has_position ? 1 : 0);
    d.Real(fb.E);
    d.Real(fb.N);
    d.Real(fb.I);
    d.Real(fb.J);
    d.Real(fb.aux1);
    d.Real(fb.aux2);
    d.Int(fb.format_idx);
    return d.Value();
}

std::uint64_t ObservationIdentityDigest(const FB_struct& fb, std::int32_t yearLength)
{
    Digest d;
    AddIdentity(d, fb, yearLength);
    return d.Value();
}

bool IsPersonMark(ObservationStatus status)
{
    return status == ObservationStatus::Reject;
}
