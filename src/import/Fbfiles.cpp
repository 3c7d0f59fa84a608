/*
 * Helpers both observation readers share: transponder keys of line, point and index mapped to list
 * positions, the two sort orders, the skipped-record message, the offset fallback, and the re-sort
 * after each file, which rebuilds the key map to match the sorted tail of the list.
 */
#include "import/Fbfiles.h"

#include <algorithm>

TransponderKey MakeTransponderKey(const receiver_struct& receiver)
{
    return {receiver.linenum, receiver.num, receiver.sps_index};
}

int FindTransponderByKey(const receiver_struct& key, const TransponderKeyMap& keys)
{
    const auto found = keys.find(MakeTransponderKey(key));
    return found == keys.end() ? -1 : found->second;
}

void RegisterTransponderKey(const receiver_struct& key, int position, TransponderKeyMap& keys)
{
    // A later registration of the same key wins, so after ResortTransponders a repeated key points
    // at the last of its equal records.
    keys.insert_or_assign(MakeTransponderKey(key), position);
}

bool LessBySourceLinePoint(const source_struct& a, const source_struct& b)
{
    if (a.linenum != b.linenum) return a.linenum < b.linenum;
    return a.num < b.num;
}

bool LessByReceiverLinePointIndex(const receiver_struct& a, const receiver_struct& b)
{
    if (a.linenum != b.linenum) return a.linenum < b.linenum;
    if (a.num != b.num) return a.num < b.num;
    return a.sps_index < b.sps_index;
}

std::string FormatRecordProblem(const std::string& fileName, long long lineNumber, const std::string& problem)
{
    return fileName + " line " + std::to_string(lineNumber) + ": " + problem;
}

void SetOffsetsFromPointNumbers(std::vector<receiver_struct>& receivers)
{
    for (auto& receiver : receivers) receiver.offset = receiver.num;
}

void ResortTransponders(std::vector<receiver_struct>& transponders, TransponderKeyMap& keys, std::size_t first)
{
    // Clamped so that a first beyond the list sorts nothing and leaves the map empty.
    first = std::min(first, transponders.size());
    // Stable, so that a transponder read again by a later file stays after its first record.
    std::stable_sort(transponders.begin() + static_cast<std::ptrdiff_t>(first), transponders.end(),
                     LessByReceiverLinePointIndex);
    // Cleared whole: positions before first lose their entries and are no longer found by key.
    keys.clear();
    for (std::size_t i = first; i < transponders.size(); ++i)
        RegisterTransponderKey(transponders[i], static_cast<int>(i), keys);
}
