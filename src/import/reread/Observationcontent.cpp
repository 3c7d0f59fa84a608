#include "import/reread/Observationcontent.h"

#include <cstring>
#include <string_view>

namespace {

// A 64-bit digest taken a word at a time: each step is a bijection of the state and the
// word, so that two contents differing in one word never meet there; a row costs a few
// products instead of one a byte.
class Digest {
public:
    void Word(std::uint64_t word)
    {
        value_ = (value_ ^ word) * 0x9e3779b97f4a7c15ull;
        value_ ^= value_ >> 32;
    }
    // Whole words, the last padded with zeros (a text's length goes before it).
    void Bytes(const void* data, std::size_t size)
    {
        const auto* p = static_cast<const unsigned char*>(data);
        for (; size >= sizeof(std::uint64_t); p += sizeof(std::uint64_t), size -= sizeof(std::uint64_t)) {
            std::uint64_t word = 0;
            std::memcpy(&word, p, sizeof word);
            Word(word);
        }
        if (size > 0) {
            std::uint64_t word = 0;
            std::memcpy(&word, p, size);
            Word(word);
        }
    }
    void Int(std::int64_t v) { Word(static_cast<std::uint64_t>(v)); }
    // A stored zero comes back without its sign.
    void Real(double v)
    {
        if (v == 0.0)
            v = 0.0;
        std::uint64_t word = 0;
        std::memcpy(&word, &v, sizeof word);
        Word(word);
    }
    template <int Decimals>
    void Text(const NumberText<Decimals>& text)
    {
        ObservationTextBuffer buffer;
        const std::string_view view = text.View(buffer);
        Int(static_cast<std::int64_t>(view.size()));
        Bytes(view.data(), view.size());
    }
    std::uint64_t Value() const
    {
        // A final mix, so that nearby inputs spread over the whole range.
        std::uint64_t z = value_ + 0x9e3779b97f4a7c15ull;
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        return z ^ (z >> 31);
    }

private:
    std::uint64_t value_ = 1469598103934665603ull;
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
