#pragma once
// The screen a parameter set's window placements are computed for. The window layer
// supplies the real one; the core and its tests pass one in.
#include <cstdint>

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
