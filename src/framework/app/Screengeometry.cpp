#include "framework/app/Screengeometry.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <optional>
#include <vector>

namespace {

std::atomic<ScreenGeometryProvider> screenProvider{nullptr};

// The client rectangle whose frame lies inside the area (see PlaceWindowRect).
screen_rect_struct FitInArea(const screen_rect_struct& wanted, const frame_margins_struct& frame,
                             const screen_rect_struct& area, std::int32_t minWidth, std::int32_t minHeight)
{
    const std::int32_t frameWidth = frame.Left + frame.Right;
    const std::int32_t frameHeight = frame.Top + frame.Bottom;
    const std::int32_t roomWidth = area.Width - frameWidth;
    const std::int32_t roomHeight = area.Height - frameHeight;
    screen_rect_struct client;
    client.Width = wanted.Width > roomWidth ? std::max(roomWidth, minWidth) : wanted.Width;
    client.Height = wanted.Height > roomHeight ? std::max(roomHeight, minHeight) : wanted.Height;
    // Right and bottom edges are pulled in first, so that the top-left corner (title bar
    // and menus) wins when the window is larger than the area.
    std::int32_t left = std::min(wanted.Left, area.Right() - (client.Width + frameWidth));
    std::int32_t top = std::min(wanted.Top, area.Bottom() - (client.Height + frameHeight));
    left = std::max(left, area.Left);
    top = std::max(top, area.Top);
    client.Left = left + frame.Left;
    client.Top = top + frame.Top;
    return client;
}

screen_rect_struct FrameOf(const screen_rect_struct& client, const frame_margins_struct& frame)
{
    return {client.Left - frame.Left, client.Top - frame.Top, client.Width + frame.Left + frame.Right,
            client.Height + frame.Top + frame.Bottom};
}

}  // namespace

void SetScreenGeometryProvider(ScreenGeometryProvider provider) { screenProvider = provider; }

screen_geometry_struct CurrentScreenGeometry()
{
    ScreenGeometryProvider provider = screenProvider.load();
    return provider ? provider() : screen_geometry_struct{};
}

namespace {

bool Overlap(const screen_rect_struct& a, const screen_rect_struct& b)
{
    return a.Width > 0 && a.Height > 0 && b.Width > 0 && b.Height > 0 && a.Left < b.Right() && b.Left < a.Right() &&
           a.Top < b.Bottom() && b.Top < a.Bottom();
}

}  // namespace

screen_rect_struct PlaceWindowRect(const window_place_request_struct& request)
{
    if (request.Beside.Width > 0 && request.Beside.Height > 0) {
        window_place_request_struct plain = request;
        plain.Beside = {};
        const screen_rect_struct client = PlaceWindowRect(plain);
        const frame_margins_struct& frame = request.Frame;
        const screen_rect_struct& other = request.Beside;
        if (!Overlap(FrameOf(client, frame), other))
            return client;
        // Beside it, on the side with the more room.
        const std::int32_t frameWidth = frame.Left + frame.Right;
        const std::int32_t rightRoom = request.Area.Right() - other.Right() - frameWidth;
        const std::int32_t leftRoom = other.Left - request.Area.Left - frameWidth;
        const std::int32_t room = std::max(rightRoom, leftRoom);
        // A third of its width at least, or it is not worth moving it from where it was asked for.
        if (room >= std::max<std::int32_t>({request.MinWidth, 1, request.Wanted.Width / 3})) {
            window_place_request_struct side = plain;
            side.Wanted.Width = std::min(request.Wanted.Width, room);
            side.Wanted.Left = rightRoom >= leftRoom ? other.Right() : other.Left - side.Wanted.Width - frameWidth;
            const screen_rect_struct beside = PlaceWindowRect(side);
            if (!Overlap(FrameOf(beside, frame), other))
                return beside;
        }
        // Below or above it, as for a bar.
        window_place_request_struct clear = plain;
        clear.KeepClear.push_back(other);
        const screen_rect_struct below = PlaceWindowRect(clear);
        if (!Overlap(FrameOf(below, frame), other))
            return below;
        // No room clear of it: against the area's edge on the side with the more room, no
        // wider than that room or its minimum, so that it covers as little of the other
        // window as it can.
        window_place_request_struct edge = plain;
        edge.Wanted.Width = std::min(request.Wanted.Width, std::max(room, request.MinWidth));
        edge.Wanted.Left = rightRoom >= leftRoom ? request.Area.Right() : request.Area.Left;
        return PlaceWindowRect(edge);
    }
    const frame_margins_struct& frame = request.Frame;
    const screen_rect_struct& area = request.Area;
    if (area.Width <= 0 || area.Height <= 0)
        return {request.Wanted.Left + frame.Left, request.Wanted.Top + frame.Top, request.Wanted.Width,
                request.Wanted.Height};
    screen_rect_struct client = FitInArea(request.Wanted, frame, area, request.MinWidth, request.MinHeight);
    const screen_rect_struct outer = FrameOf(client, frame);
    const auto across = [&](const screen_rect_struct& bar) {
        return bar.Width > 0 && bar.Height > 0 && bar.Left < outer.Right() && outer.Left < bar.Right();
    };
    const auto coversABar = [&](std::int32_t top) {
        return std::any_of(request.KeepClear.begin(), request.KeepClear.end(), [&](const screen_rect_struct& bar) {
            return across(bar) && bar.Top < top + outer.Height && top < bar.Bottom();
        });
    };
    // Where the frame may go: where it fits, against the area's top or bottom, or just below
    // or just above a bar or a window to keep clear of; never shrunk, and inside the area.
    std::vector<std::int32_t> tops{outer.Top, area.Top, area.Bottom() - outer.Height};
    for (const std::vector<screen_rect_struct>* rects : {&request.KeepClear, &request.Avoid})
        for (const screen_rect_struct& rect : *rects)
            if (across(rect)) {
                tops.push_back(rect.Bottom());
                tops.push_back(rect.Top - outer.Height);
            }
    const auto inside = [&](std::int32_t top) { return top >= area.Top && top + outer.Height <= area.Bottom(); };
    // A bar is worth a move to the nearest place that covers none (the lower of two as
    // near); where there is none the frame stays where it fits.
    std::int32_t top = outer.Top;
    if (coversABar(top)) {
        std::optional<std::int32_t> clear;
        for (const std::int32_t at : tops) {
            if (!inside(at) || coversABar(at))
                continue;
            const std::int32_t distance = std::abs(at - outer.Top);
            if (!clear || distance < std::abs(*clear - outer.Top) ||
                (distance == std::abs(*clear - outer.Top) && at > *clear))
                clear = at;
        }
        top = clear.value_or(top);
    }
    // Then the place that covers least of the windows, the nearest of those, never onto a
    // bar it is clear of.
    if (!request.Avoid.empty()) {
        const auto covered = [&](std::int32_t at) {
            std::int64_t pixels = 0;
            for (const screen_rect_struct& window : request.Avoid)
                if (across(window)) {
                    const std::int64_t rows = std::min(at + outer.Height, window.Bottom()) - std::max(at, window.Top);
                    const std::int64_t columns =
                        std::min(outer.Right(), window.Right()) - std::max(outer.Left, window.Left);
                    pixels += std::max<std::int64_t>(rows, 0) * std::max<std::int64_t>(columns, 0);
                }
            return pixels;
        };
        const bool clearOfBars = !coversABar(top);
        const std::int32_t from = top;
        for (const std::int32_t at : tops) {
            if (!inside(at) || (clearOfBars && coversABar(at)))
                continue;
            const std::int64_t mine = covered(at);
            const std::int64_t best = covered(top);
            if (mine < best || (mine == best && std::abs(at - from) < std::abs(top - from)))
                top = at;
        }
    }
    client.Top = top + frame.Top;
    return client;
}

screen_rect_struct StoredWindowPlace(const screen_rect_struct& client, const frame_margins_struct& frame)
{
    return {client.Left - frame.Left, client.Top - frame.Top, client.Width, client.Height};
}
