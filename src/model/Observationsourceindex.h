#pragma once
// Finds an observation's shot in the source list again from the key it carries.
#include <cstdint>
#include <vector>

#include "model/Tessordefinitions.h"

// The source list prepared for finding observations' shots by key. It keeps the keys and
// positions of the list as it was when built; build it again after the list changes.
class ObservationSourceIndex {
public:
    // year: the project's, whose length tells a day moved on past the year's end.
    explicit ObservationSourceIndex(const std::vector<source_struct>& sources, std::int32_t year = 0);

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
    std::int32_t yearLength_ = 366;
};
