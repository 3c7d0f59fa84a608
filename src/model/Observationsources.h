#pragma once
// An observation names its shot by position in the source list (s_idx), but that list is
// re-sorted by the matching mode and reloaded from the database while stored observations
// keep their old positions. Each matched observation also carries its shot's key: the
// line, point and index texts and, for time matching, the shot's day and time. These
// functions find the position again from that key.
#include <cstdint>
#include <vector>

#include "model/Tessordefinitions.h"

// Whether the observation refers to a shot in the source list: a position observation
// ("E", "N") never does, nor one that was never matched (no position and no source texts).
bool RefersToSource(const FB_struct& fb);

// The source list prepared for finding observations' shots by key. It keeps the keys and
// positions of the list as it was when built; build it again after the list changes.
class ObservationSourceIndex {
public:
    explicit ObservationSourceIndex(const std::vector<source_struct>& sources);

    // The position of the observation's shot, or -1 when the list holds none.
    // With source texts: the source of that line, point (both as shown, two decimals) and
    // index; among several, the one of the observation's day and time, then the one the
    // observation already names, then the first in list order. Without source texts
    // (rows stored before the texts were kept): the source of the observation's day and
    // time. An observation whose texts leave the index out matches any index.
    std::int32_t Find(const FB_struct& fb) const;

private:
    struct Entry {
        double line = 0.0;
        double point = 0.0;
        std::int32_t index = 0;
        std::int32_t day = 0;
        double time = 0.0;
        std::int32_t position = 0;
    };

    std::int32_t FindByPoint(const FB_struct& fb, double line, double point, bool hasIndex,
                             std::int32_t index) const;
    std::int32_t FindByTime(const FB_struct& fb) const;

    std::vector<Entry> byPoint_;  // by line, point, index, then list position
    std::vector<Entry> byTime_;   // by day, time, then list position
};

// Sets s_idx of every observation that refers to a source from its key: -1 when its shot
// is no longer in the list. Answers how many observations now refer to no source.
std::int32_t ResolveObservationSources(std::vector<FB_struct>& observations, const ObservationSourceIndex& index);
std::int32_t ResolveObservationSources(std::vector<receiver_struct>& receivers,
                                       const std::vector<source_struct>& sources);

// After the source list was permuted (newPosition[old] = new), moves every observation's
// s_idx along; positions outside the permutation become -1.
void RemapObservationSources(std::vector<receiver_struct>& receivers, const std::vector<std::int32_t>& newPosition);
