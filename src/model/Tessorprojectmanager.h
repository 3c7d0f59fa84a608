#pragma once
// Defaults of a parameter set; the project file, the RMD parameter file and the defaults
// files are read and written here too.
#include <cstdint>

#include "model/Tessordefinitions.h"

// The screen a parameter set's window placements are computed for. The window layer
// supplies the real one; the core and its tests pass one in.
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

// The defaults of a new project, window placements from the screen given.
void ResetProjectParms(tessor_parms_struct& parms, const screen_geometry_struct& screen);
// The same for the screen in use.
void ResetProjectParms(tessor_parms_struct& parms);

// Empties the formats and appends the one default format.
void AddDefaultFbFormat(tessor_parms_struct& parms);
// The default data format alone.
fbformat_struct DefaultFbFormat();
