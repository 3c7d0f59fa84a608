#pragma once
// A 64-bit digest of a run of bytes, fed in pieces of any size as they are read: the same
// bytes give the same value however they were cut. Used to tell whether a file still holds
// the bytes it held when it was read, without keeping them.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace Utils {

class ByteDigest {
public:
    void Add(const void* data, std::size_t size);
    // Never 0, so that a stored 0 can mean "not known".
    std::uint64_t Value() const;
    std::uint64_t Length() const { return length_; }

    // A digest of values rather than of a run of bytes (a row's fields): each value whole
    // words, counted in no length, so that a row costs a few products instead of one a
    // byte. Not mixed with Add.
    void AddWord(std::uint64_t word) { value_ = Step(value_, word); }
    // Whole words, the last padded with zeros (a text's length goes before it).
    void AddWords(const void* data, std::size_t size)
    {
        const auto* p = static_cast<const unsigned char*>(data);
        StepWords(p, size);
        if (size > 0) {
            std::uint64_t word = 0;
            for (unsigned i = 0; i < size; ++i)
                word |= static_cast<std::uint64_t>(p[i]) << (8 * i);
            AddWord(word);
        }
    }

private:
    // Steps over the whole words at p; p and size are left at the bytes after them, fewer
    // than a word. A word's first byte is its lowest, on any machine.
    void StepWords(const unsigned char*& p, std::size_t& size)
    {
        for (; size >= sizeof(std::uint64_t); p += sizeof(std::uint64_t), size -= sizeof(std::uint64_t)) {
            std::uint64_t word = 0;
            std::memcpy(&word, p, sizeof word);
            if constexpr (std::endian::native == std::endian::big)
                word = __builtin_bswap64(word);
            value_ = Step(value_, word);
        }
    }

    // Each step is a bijection of the state and the word: bytes differing in one word
    // never meet there.
    static std::uint64_t Step(std::uint64_t state, std::uint64_t word)
    {
        state = (state ^ word) * 0x9e3779b97f4a7c15ull;
        return state ^ (state >> 32);
    }

    std::uint64_t value_ = 1469598103934665603ull;
    std::uint64_t pending_ = 0;     // bytes of an unfinished word, first byte lowest
    unsigned pendingBytes_ = 0;
    std::uint64_t length_ = 0;
};

}  // namespace Utils
