#pragma once
// The screen a parameter set's window placements are computed for, and where a window
// opens on it. The window layer supplies the real screen and frames; the core and its tests
// pass them in.
#include <cstdint>
#include <vector>

struct screen_geometry_struct {
    std::int32_t Width = 1920;           // whole screen
    std::int32_t Height = 1080;
    std::int32_t WorkAreaLeft = 0;       // work area: the screen less task bars
    std::int32_t WorkAreaTop = 0;
};

// The screen in use: the window layer installs a provider at start-up; without one a
// 1920 x 1080 screen is assumed.
using ScreenGeometryProvider = screen_geometry_struct (*)();
void SetScreenGeometryProvider(ScreenGeometryProvider provider);
screen_geometry_struct CurrentScreenGeometry();

// A rectangle of screen pixels; Right and Bottom are the first pixels beyond it.
struct screen_rect_struct {
    std::int32_t Left = 0;
    std::int32_t Top = 0;
    std::int32_t Width = 0;
    std::int32_t Height = 0;

    std::int32_t Right() const { return Left + Width; }
    std::int32_t Bottom() const { return Top + Height; }
    bool operator==(const screen_rect_struct&) const = default;
};

// What a window manager's frame adds around a window's client area: borders and title bar.
struct frame_margins_struct {
    std::int32_t Left = 0;
    std::int32_t Top = 0;
    std::int32_t Right = 0;
    std::int32_t Bottom = 0;
    bool operator==(const frame_margins_struct&) const = default;
};

struct window_place_request_struct {
    // As placements are stored: Left and Top are the frame's top-left corner (where the
    // person sees the window), Width and Height the client area.
    screen_rect_struct Wanted;
    frame_margins_struct Frame;
    screen_rect_struct Area;          // the screen less task bars
    std::int32_t MinWidth = 0;        // client size the window cannot go below
    std::int32_t MinHeight = 0;
    // Title, menu and tool bars of other windows (whole frames' coordinates) not to cover.
    std::vector<screen_rect_struct> KeepClear;
    // A whole window (its frame) to open beside rather than over; empty for none.
    screen_rect_struct Beside;
    // Whole windows (frames) to cover as little of as it can, moved up or down for it.
    std::vector<screen_rect_struct> Avoid;
};

// The client rectangle a window opens at. Its frame lies inside the area: moved in first,
// shrunk only where larger than the area, never below the minimum and never grown; when
// even the minimum is too large, the frame's top-left corner (the title bar) stays inside.
// A frame that would cover a bar of KeepClear is moved, never shrunk, up or down to the
// nearest place just below a bar or just above one where it covers none and lies inside the
// area; where there is no such place it stays where it fits. Then, no nearer a bar than
// that, it goes up or down to where it covers least of the Avoid windows.
// A frame that would cover the Beside window goes to its right or left, whichever has the
// more room, narrowed to that room; where neither side holds a third of its width (and its
// minimum) it goes below or above it as it does for a bar, and where there is no room there
// either it goes against the area's edge on the side with the more room, narrowed to that
// room or its minimum, covering as little of the other window as it can.
screen_rect_struct PlaceWindowRect(const window_place_request_struct& request);

// The stored form of a window's place: its frame's top-left corner and its client size.
screen_rect_struct StoredWindowPlace(const screen_rect_struct& client, const frame_margins_struct& frame);
