/*
 * Formats the number and label of a plotted series point, and finds the point nearest to an axis
 * position by binary search over the key order.
 */
#include "model/Shotsummary.h"

#include "framework/utils/Stringutils.h"

std::string FormatShotNumber(const shot_summary_struct& point, std::int32_t width)
{
    std::string text = std::to_string(point.number);
    if (width >= 1 && static_cast<std::int32_t>(text.size()) < width)
        text.insert(0, static_cast<std::size_t>(width) - text.size(), ' ');
    return text;
}

std::string FormatShotLabel(const shot_summary_struct& point)
{
    std::string text = Utils::FormatFixedDot(point.number, 2);
    if (point.index != -1)
        text += " " + std::to_string(point.index);
    if (!point.name.empty())
        text += " " + point.name;
    return text;
}

std::int32_t FindNearestShot(const std::vector<shot_summary_struct>& points, double x)
{
    if (points.size() < 2)
        return 0;
    std::int32_t lo = 0;
    std::int32_t hi = static_cast<std::int32_t>(points.size()) - 1;
    // lo and hi bracket x. For keys 0, 10, 20 and x 14 they narrow to lo 1 and hi 2, and since 4 <
    // 6, point 1 is picked. An x outside the keys keeps lo at 0 or hi at the end.
    while (hi - lo > 1) {
        std::int32_t mid = (lo + hi) / 2;
        if (x < points[mid].key)
            hi = mid;
        else if (x > points[mid].key)
            lo = mid;
        else
            return mid;
    }
    return x - points[lo].key > points[hi].key - x ? hi : lo;
}
