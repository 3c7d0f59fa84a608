#pragma once
// The multiplot window's stored view settings (section "MULTIPLOT" of "multiplt.prm").
#include <string>

#include "plot/Multiplotdefinitions.h"

// The primary screen's available area; right and bottom exclusive.
struct ScreenWorkArea {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
};

class MultiplotParmsFile {
public:
    // Beside the application's own settings file: the program folder is often read-only.
    static std::string GetFileName();
    // Reads the settings fields (from SettingsPath, set to GetFileName when empty) and
    // corrects them; the "Window" placement is kept inside the work area. storedWindow,
    // when given, receives the "Window" placement at the size it was saved, only raised to
    // the work area's top left corner and to a quarter of its size: the window opens
    // there, brought inside its screen, and keeps it to save when the person leaves it
    // there, so that a placement saved on a larger screen outlives a smaller one.
    static void Read(multiplot_parms_struct& parms, const ScreenWorkArea& workArea,
                     win_parms_struct* storedWindow = nullptr);
    static void Write(const multiplot_parms_struct& parms);
};
