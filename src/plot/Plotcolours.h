/*
 * Uses the window library's colour helpers when its header is present; otherwise it defines here
 * the two helpers that plot drawing uses.
 */
#pragma once
// Colour helpers of the window library, used by the plot drawing.
#if __has_include("framework/gui/Graphicsutils.h")
#include "framework/gui/Graphicsutils.h"
#else
#include <cstdint>

namespace Gui {

inline std::uint32_t InterpolateColour(std::uint32_t a, std::uint32_t b, float f)
{
    if (f <= 0.0f)
        return a;
    if (f >= 1.0f)
        return b;
    if (a == 0)
        a = 1;
    if (b == 0)
        b = 1;
    std::uint32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const int ca = static_cast<int>((a >> shift) & 0xFF);
        const int cb = static_cast<int>((b >> shift) & 0xFF);
        // Blending 0 with 0x0000FF at f 0.5: the 0 becomes 1, so the low byte is 1 + 0.5 * 254 +
        // 0.5 = 128.5, cut to 128, which gives 0x000080.
        out |= (static_cast<std::uint32_t>(ca + f * (cb - ca) + 0.5f) & 0xFF) << shift;
    }
    return out;
}

inline std::uint32_t ContrastingTextColour(std::int32_t background)
{
    // Compares the whole value, not its channels.
    return background > 0x7FFFFE ? 0x000000u : 0xFFFFFFu;
}

}  // namespace Gui
#endif
