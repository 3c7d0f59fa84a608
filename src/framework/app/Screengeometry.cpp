#include "framework/app/Screengeometry.h"

#include <algorithm>
#include <atomic>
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
        clear.MinHeight = std::max(request.MinHeight, request.Wanted.Height * 2 / 3);
        const screen_rect_struct below = PlaceWindowRect(clear);
        if (!Overlap(FrameOf(below, frame), other) && below.Height >= clear.MinHeight)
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
    // The frame may start where it fits or just below a bar lower down; from there it runs
    // to the next bar or the area's bottom. The first start that leaves the whole height
    // wins, else the one that leaves the most: a bar low on the screen is not worth a strip
    // of a window below it.
    std::vector<std::int32_t> tops{outer.Top};
    for (const screen_rect_struct& bar : request.KeepClear)
        if (across(bar) && bar.Bottom() > outer.Top)
            tops.push_back(bar.Bottom());
    std::sort(tops.begin(), tops.end());
    tops.erase(std::unique(tops.begin(), tops.end()), tops.end());
    std::optional<std::int32_t> bestTop;
    std::int32_t bestHeight = 0;
    for (const std::int32_t top : tops) {
        std::int32_t end = area.Bottom();
        bool covered = false;
        for (const screen_rect_struct& bar : request.KeepClear) {
            if (!across(bar))
                continue;
            covered = covered || (bar.Top <= top && top < bar.Bottom());
            if (bar.Top >= top)
                end = std::min(end, bar.Top);
        }
        const std::int32_t height = std::min(client.Height, end - top - frame.Top - frame.Bottom);
        if (covered || height < std::max<std::int32_t>(request.MinHeight, 1) || height <= bestHeight)
            continue;
        bestTop = top;
        bestHeight = height;
        if (height == client.Height)
            break;
    }
    // No room for the minimum anywhere clear: it stays where it fits.
    if (bestTop) {
        client.Top = *bestTop + frame.Top;
        client.Height = bestHeight;
    }
    return client;
}

screen_rect_struct StoredWindowPlace(const screen_rect_struct& client, const frame_margins_struct& frame)
{
    return {client.Left - frame.Left, client.Top - frame.Top, client.Width, client.Height};
}
