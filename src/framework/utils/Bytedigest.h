#pragma once
// A 64-bit digest of a run of bytes, fed in pieces of any size as they are read: the same
// bytes give the same value however they were cut. Used to tell whether a file still holds
// the bytes it held when it was read, without keeping them.
#include <cstddef>
#include <cstdint>

namespace Utils {

class ByteDigest {
public:
    void Add(const void* data, std::size_t size);
    // Never 0, so that a stored 0 can mean "not known".
    std::uint64_t Value() const;
    std::uint64_t Length() const { return length_; }

private:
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
