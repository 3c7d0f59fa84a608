/*
 * Feeds bytes into the digest in pieces of any size. Add tops up the word the last call left
 * unfinished, steps over whole words, and keeps the rest pending. Value folds the pending word and
 * the length into a final mix without changing the state.
 */
#include "framework/utils/Bytedigest.h"

namespace Utils {

void ByteDigest::Add(const void* data, std::size_t size)
{
    const auto* p = static_cast<const unsigned char*>(data);
    length_ += size;
    while (pendingBytes_ > 0 && size > 0) {
        pending_ |= static_cast<std::uint64_t>(*p++) << (8 * pendingBytes_);
        --size;
        if (++pendingBytes_ == sizeof(std::uint64_t)) {
            value_ = Step(value_, pending_);
            pending_ = 0;
            pendingBytes_ = 0;
        }
    }
    // Here either nothing is pending or no bytes are left, so whole words are read straight from
    // the input.
    StepWords(p, size);
    for (; size > 0; --size)
        pending_ |= static_cast<std::uint64_t>(*p++) << (8 * pendingBytes_++);
}

std::uint64_t ByteDigest::Value() const
{
    std::uint64_t v = value_;
    // The unfinished word, then the length: bytes and their zero-padded copy differ.
    if (pendingBytes_ > 0)
        v = Step(v, pending_);
    std::uint64_t z = v ^ (length_ * 0xbf58476d1ce4e5b9ull);
    z += 0x9e3779b97f4a7c15ull;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    z ^= z >> 31;
    return z == 0 ? 1 : z;
}

}  // namespace Utils
