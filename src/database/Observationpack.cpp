/*
 * Turns observation rows into one flat byte string and back, for rows this program both writes and
 * reads. Writer appends each value's in-memory bytes. Reader walks the same bytes with a cursor
 * and answers false at the first value that does not fit. PackObservations writes each row as a
 * fixed sequence: ten 32-bit integers, a one-byte name tag with optional text, six number texts,
 * nineteen doubles, the type and a flag byte. UnpackObservations reads that exact sequence, so any
 * change to a field's order or width must be made in both.
 */
#include "database/Observationpack.h"

#include <cstdint>
#include <cstring>
#include <type_traits>

namespace DB {

namespace {

// One-byte tags: the first two say how a number text was stored, the last three how a row's name
// was. The enum's underlying type is unsigned char, so Put writes each tag as a single byte.
enum : unsigned char { HeldBits = 0, HeldText = 1, NoName = 2, BuiltName = 3, GivenName = 4 };

class Writer {
public:
    explicit Writer(std::string& bytes) : bytes_(bytes) {}
    template <typename T>
    void Put(T value)
    {
        static_assert(std::is_trivially_copyable_v<T>);
        // Appends the value's bytes as they lie in memory, in the host's byte order, so bytes read
        // back correctly only where they were written.
        bytes_.append(reinterpret_cast<const char*>(&value), sizeof value);
    }
    void PutText(std::string_view text)
    {
        // A text is a 32-bit length followed by its bytes, with no terminator.
        Put(static_cast<std::uint32_t>(text.size()));
        bytes_.append(text);
    }
    template <int Decimals>
    void PutNumberText(const NumberText<Decimals>& text)
    {
        std::uint64_t bits = 0;
        // Where the text's value fits in 64 bits, only those are kept (tag plus 8 bytes);
        // otherwise the text itself follows the HeldText tag.
        if (text.Bits(bits)) {
            Put(HeldBits);
            Put(bits);
        } else {
            Put(HeldText);
            PutText(text.str());
        }
    }

private:
    std::string& bytes_;
};

class Reader {
public:
    explicit Reader(std::string_view bytes) : bytes_(bytes) {}
    bool AtEnd() const { return at_ == bytes_.size(); }
    template <typename T>
    bool Get(T& value)
    {
        // at_ never passes the end, so the subtraction cannot wrap; a value cut short leaves the
        // cursor where it was and answers false.
        if (bytes_.size() - at_ < sizeof value)
            return false;
        std::memcpy(&value, bytes_.data() + at_, sizeof value);
        at_ += sizeof value;
        return true;
    }
    bool GetText(std::string_view& text)
    {
        std::uint32_t size = 0;
        // The length is read first, then checked against what remains, so a corrupt length cannot
        // read past the end.
        if (!Get(size) || bytes_.size() - at_ < size)
            return false;
        text = bytes_.substr(at_, size);
        at_ += size;
        return true;
    }
    template <int Decimals>
    bool GetNumberText(NumberText<Decimals>& text)
    {
        unsigned char held = 0;
        if (!Get(held))
            return false;
        if (held == HeldBits) {
            std::uint64_t bits = 0;
            if (!Get(bits))
                return false;
            text.SetBits(bits);
            return true;
        }
        std::string_view kept;
        // Any tag other than the two known ones fails the read.
        if (held != HeldText || !GetText(kept))
            return false;
        text.Assign(kept);
        return true;
    }

private:
    std::string_view bytes_;
    std::size_t at_ = 0;
};

}  // namespace

void PackObservations(std::span<const FB_struct> rows, std::string& bytes)
{
    Writer out(bytes);
    for (const FB_struct& fb : rows) {
        // The status travels as an int32, whatever its enum's own width. With every number text
        // held as bits and a built name, a row is 40 + 1 + 6 × 9 + 19 × 8 = 247 bytes, plus the
        // type and the flag byte.
        for (const std::int32_t value : {fb.receiver_id, fb.file_id, fb.idx, fb.ndx, fb.day, fb.s_idx, fb.Tindex,
                                         fb.file_index, static_cast<std::int32_t>(fb.status), fb.format_idx})
            out.Put(value);
        if (fb.name.IsBuilt()) {
            out.Put(BuiltName);
        } else if (const std::string_view given = fb.name.Text(); !given.empty()) {
            out.Put(GivenName);
            out.PutText(given);
        } else {
            out.Put(NoName);
        }
        out.PutNumberText(fb.s_line_name);
        out.PutNumberText(fb.s_id_name);
        out.PutNumberText(fb.s_index_name);
        out.PutNumberText(fb.r_line_name);
        out.PutNumberText(fb.r_id_name);
        out.PutNumberText(fb.r_index_name);
        for (const double value : {fb.time, fb.Tline, fb.Tnum, fb.observed, fb.dist, fb.gyro, fb.depth, fb.SD, fb.comp,
                                   fb.resid, fb.Wstat, fb.MDE, fb.tat, fb.E, fb.N, fb.I, fb.J, fb.aux1, fb.aux2})
            out.Put(value);
        out.Put(fb.type);
        // Five booleans share one byte, one bit each, in the order the reader takes them apart.
        const unsigned char flags = (fb.wasused ? 1 : 0) | (fb.active ? 2 : 0) | (fb.has_position ? 4 : 0) |
                                    (fb.selected ? 8 : 0) | (fb.range_gated ? 16 : 0);
        out.Put(flags);
    }
}

bool UnpackObservations(std::string_view bytes, const std::function<bool(std::size_t)>& keep,
                        std::vector<FB_struct>& rows)
{
    // Rows already in the vector are kept; on failure the vector is cut back to this size.
    const std::size_t before = rows.size();
    Reader in(bytes);
    // k counts every row read, including those keep refuses, so it is the row's place in the bytes
    // and not in the output.
    for (std::size_t k = 0; !in.AtEnd(); ++k) {
        FB_struct fb;
        fb.id = 0;
        std::int32_t status = 0;
        bool ok = true;
        for (std::int32_t* value : {&fb.receiver_id, &fb.file_id, &fb.idx, &fb.ndx, &fb.day, &fb.s_idx, &fb.Tindex,
                                    &fb.file_index, &status, &fb.format_idx})
            ok = ok && in.Get(*value);
        fb.status = static_cast<ObservationStatus>(status);
        unsigned char name = 0;
        ok = ok && in.Get(name);
        if (ok && name == BuiltName) {
            fb.name.SetBuilt();
        } else if (ok && name == GivenName) {
            std::string_view given;
            ok = in.GetText(given);
            fb.name.SetText(given);
        } else {
            // A tag that is none of the three name tags fails the read.
            ok = ok && name == NoName;
        }
        ok = ok && in.GetNumberText(fb.s_line_name) && in.GetNumberText(fb.s_id_name) &&
             in.GetNumberText(fb.s_index_name) && in.GetNumberText(fb.r_line_name) && in.GetNumberText(fb.r_id_name) &&
             in.GetNumberText(fb.r_index_name);
        for (double* value :
             {&fb.time, &fb.Tline, &fb.Tnum, &fb.observed, &fb.dist, &fb.gyro, &fb.depth, &fb.SD, &fb.comp, &fb.resid,
              &fb.Wstat, &fb.MDE, &fb.tat, &fb.E, &fb.N, &fb.I, &fb.J, &fb.aux1, &fb.aux2})
            ok = ok && in.Get(*value);
        unsigned char flags = 0;
        ok = ok && in.Get(fb.type) && in.Get(flags);
        if (!ok) {
            // A row cut short anywhere undoes every row this call appended, even those read whole
            // before it.
            rows.resize(before);
            return false;
        }
        fb.wasused = flags & 1;
        fb.active = flags & 2;
        fb.has_position = flags & 4;
        fb.selected = flags & 8;
        fb.range_gated = flags & 16;
        // keep is asked only after the row has read back whole.
        if (keep(k))
            rows.push_back(std::move(fb));
    }
    return true;
}

}  // namespace DB
