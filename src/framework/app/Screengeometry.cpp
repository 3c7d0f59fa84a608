#include "framework/app/Screengeometry.h"

#include <algorithm>
#include <atomic>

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

bool screen_rect_struct::Intersects(const screen_rect_struct& other) const
{
    return Width > 0 && Height > 0 && other.Width > 0 && other.Height > 0 && Left < other.Right() &&
           other.Left < Right() && Top < other.Bottom() && other.Top < Bottom();
}

screen_rect_struct PlaceWindowRect(const window_place_request_struct& request)
{
    const frame_margins_struct& frame = request.Frame;
    const screen_rect_struct& area = request.Area;
    if (area.Width <= 0 || area.Height <= 0)
        return {request.Wanted.Left + frame.Left, request.Wanted.Top + frame.Top, request.Wanted.Width,
                request.Wanted.Height};
    screen_rect_struct client = FitInArea(request.Wanted, frame, area, request.MinWidth, request.MinHeight);
    // Each step goes down past one more bar, so there are at most as many as bars.
    for (std::size_t step = 0; step < request.KeepClear.size(); ++step) {
        const screen_rect_struct outer = FrameOf(client, frame);
        std::int32_t below = outer.Top;
        for (const screen_rect_struct& bar : request.KeepClear)
            if (bar.Intersects(outer))
                below = std::max(below, bar.Bottom());
        if (below == outer.Top)
            break;
        const std::int32_t room = area.Bottom() - below - frame.Top - frame.Bottom;
        if (room < std::max<std::int32_t>(request.MinHeight, 1))
            break;
        client.Top = below + frame.Top;
        client.Height = std::min(client.Height, room);
    }
    return client;
}

screen_rect_struct StoredWindowPlace(const screen_rect_struct& client, const frame_margins_struct& frame)
{
    return {client.Left - frame.Left, client.Top - frame.Top, client.Width, client.Height};
}
