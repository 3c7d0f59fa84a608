#include "model/Observationsourceindex.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>

#include "framework/utils/Datetimeutils.h"
#include "framework/utils/Stringutils.h"
#include "model/Recordsearch.h"

namespace {

// A line or point as the observation texts show it: two decimals. Comparing the source's
// value rounded the same way makes the text and the number meet exactly.
double AsShown(double value) { return Utils::StrToFloatDot(Utils::FormatFixedDot(value, 2), value); }

bool ReadText(const LinePointText& text, double& value)
{
    // A whole number shows as itself; nearly every line and point is one.
    if (text.WholeNumber(value))
        return true;
    // The number as shown: a kept number may carry more decimals than its text.
    value = Utils::StrToFloatDot(text.str(), std::numeric_limits<double>::quiet_NaN());
    return !std::isnan(value);
}

std::int32_t ReadIndex(const IndexText& text)
{
    double whole = 0.0;
    if (text.WholeNumber(whole) && whole >= std::numeric_limits<std::int32_t>::min() + 1.0 &&
        whole <= std::numeric_limits<std::int32_t>::max())
        return static_cast<std::int32_t>(whole);
    return Utils::StrToIntTrimmed(text.str(), std::numeric_limits<std::int32_t>::min());
}

}  // namespace

ObservationSourceIndex::ObservationSourceIndex(const std::vector<source_struct>& sources, std::int32_t year)
    : yearLength_(Utils::DaysInYear(year))
{
    byPoint_.reserve(sources.size());
    for (std::size_t i = 0; i < sources.size(); ++i) {
        const source_struct& s = sources[i];
        byPoint_.push_back({AsShown(s.linenum), AsShown(s.num), s.sps_index, DayOfYear(s.day, yearLength_), s.time,
                            static_cast<std::int32_t>(i)});
    }
    byTime_ = byPoint_;
    std::sort(byPoint_.begin(), byPoint_.end(), [](const Entry& a, const Entry& b) {
        return std::tie(a.line, a.point, a.index, a.position) < std::tie(b.line, b.point, b.index, b.position);
    });
    std::sort(byTime_.begin(), byTime_.end(), [](const Entry& a, const Entry& b) {
        return std::tie(a.day, a.time, a.position) < std::tie(b.day, b.time, b.position);
    });
}

std::int32_t ObservationSourceIndex::Find(const FB_struct& fb) const
{
    double line = 0.0, point = 0.0;
    if (!fb.s_line_name.empty() && ReadText(fb.s_line_name, line) && ReadText(fb.s_id_name, point)) {
        const std::int32_t index = ReadIndex(fb.s_index_name);
        return FindByPoint(fb, line, point, index != std::numeric_limits<std::int32_t>::min(), index);
    }
    return FindByTime(fb);
}

std::int32_t ObservationSourceIndex::FindByPoint(const FB_struct& fb, double line, double point, bool hasIndex,
                                                 std::int32_t index) const
{
    auto first = std::lower_bound(byPoint_.begin(), byPoint_.end(), std::tie(line, point), [](const Entry& e, const auto& key) {
        return std::tie(e.line, e.point) < key;
    });
    // A row's day moved on past the year's end names the shot's day of the year.
    const std::int32_t day = DayOfYear(fb.day, yearLength_);
    std::int32_t sameTime = -1, current = -1, any = -1;
    for (auto it = first; it != byPoint_.end() && it->line == line && it->point == point; ++it) {
        if (hasIndex && it->index != index) continue;
        const bool timeMatches = it->day == day && it->time == fb.time && Utils::HasTimeOfDay(fb.time);
        if (timeMatches && it->position == fb.s_idx) return it->position;
        if (timeMatches && sameTime < 0) sameTime = it->position;
        if (it->position == fb.s_idx) current = it->position;
        if (any < 0) any = it->position;
    }
    if (sameTime >= 0) return sameTime;
    return current >= 0 ? current : any;
}

std::int32_t ObservationSourceIndex::FindByTime(const FB_struct& fb) const
{
    // A shot without a time of day takes no part in matching by time.
    if (!Utils::HasTimeOfDay(fb.time))
        return -1;
    const std::int32_t dayOfYear = DayOfYear(fb.day, yearLength_);
    auto first = std::lower_bound(byTime_.begin(), byTime_.end(), std::tie(dayOfYear, fb.time),
                                  [](const Entry& e, const auto& key) { return std::tie(e.day, e.time) < key; });
    std::int32_t any = -1;
    for (auto it = first; it != byTime_.end() && it->day == dayOfYear && it->time == fb.time; ++it) {
        if (it->position == fb.s_idx) return it->position;
        if (any < 0) any = it->position;
    }
    return any;
}
