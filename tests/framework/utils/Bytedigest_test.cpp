/*
 * Checks that ByteDigest gives one value for the same bytes however they are split across Add
 * calls, and distinct, non-zero values for contents one byte or one length apart. Every digest
 * goes through DigestInPieces, so each test also exercises uneven final pieces.
 */
#include "framework/utils/Bytedigest.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using Utils::ByteDigest;

namespace {

// Feeds the bytes in pieces of the given size, the last one shorter: 10 bytes in pieces of 3 are
// added as 3, 3, 3 and 1. Empty input makes no Add call at all.
std::uint64_t DigestInPieces(const std::string& bytes, std::size_t piece)
{
    ByteDigest d;
    for (std::size_t at = 0; at < bytes.size(); at += piece)
        d.Add(bytes.data() + at, std::min(piece, bytes.size() - at));
    return d.Value();
}

}  // namespace

// A file is digested in the blocks its reader happens to read.
TEST(ByteDigest, TheSameBytesGiveTheSameValueHoweverTheyAreCut)
{
    std::string bytes;
    for (int i = 0; i < 1000; ++i)
        bytes += "S  1001.0  2001.0 1V1 " + std::to_string(i * 37) + "\r\n";
    const std::uint64_t whole = DigestInPieces(bytes, bytes.size());
    // Piece sizes of 7, 8 and 9 sit on either side of eight, and 4097 does not divide the text
    // evenly.
    for (const std::size_t piece : {1u, 3u, 7u, 8u, 9u, 64u, 4097u})
        EXPECT_EQ(DigestInPieces(bytes, piece), whole) << piece;
    EXPECT_EQ(ByteDigest().Length(), 0u);
}

// Neighbouring contents, each of which a file could change into, differ.
TEST(ByteDigest, ContentsThatDifferInOneByteOrInLengthDiffer)
{
    const std::string base = "2024,123,10:00:01.250,1001,2001,T,1234.5678\n";
    std::set<std::uint64_t> values;
    std::vector<std::string> contents = {"", std::string(1, '\0'), std::string(2, '\0'), std::string(8, '\0'),
                                         std::string(9, '\0'), base, base + std::string(1, '\0'),
                                         base.substr(0, base.size() - 1)};
    for (std::size_t i = 0; i < base.size(); ++i) {
        std::string changed = base;
        // Flipping the lowest bit gives, one position at a time, a content that differs from base
        // in exactly one byte.
        changed[i] = static_cast<char>(changed[i] ^ 1);
        contents.push_back(changed);
    }
    for (const std::string& c : contents) {
        const std::uint64_t v = DigestInPieces(c, 5);
        EXPECT_NE(v, 0u);
        values.insert(v);
    }
    // The set is as large as the list only if no two contents share a value.
    EXPECT_EQ(values.size(), contents.size());
}
