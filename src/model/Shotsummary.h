#pragma once
// One point of a plotted series: the number shown for it on the horizontal axis, its
// position along the axis and optional index and name.
#include <cstdint>
#include <string>
#include <vector>

struct shot_summary_struct {
    std::int32_t number = 0;
    double key = 0.0;         // position along the axis; vectors are sorted by it
    std::int32_t index = -1;  // -1 for none
    std::string name;
    std::string text1;
    std::string text2;
};

// The number right-aligned in width characters (never cut); plain when width < 1.
std::string FormatShotNumber(const shot_summary_struct& point, std::int32_t width);
// "1207.00", then " <index>" and " <name>" when present.
std::string FormatShotLabel(const shot_summary_struct& point);
// Position of the point nearest to x in points sorted by key; a tie gives the lower one.
// 0 for fewer than two points (the caller checks for an empty vector).
std::int32_t FindNearestShot(const std::vector<shot_summary_struct>& points, double x);
