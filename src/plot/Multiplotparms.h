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
    // corrects them; the "Window" placement is kept inside the work area.
    static void Read(multiplot_parms_struct& parms, const ScreenWorkArea& workArea);
    static void Write(const multiplot_parms_struct& parms);
};
