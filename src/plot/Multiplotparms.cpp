/*
 * Loads and saves the multiplot window's view settings in the MULTIPLOT section of an ini file.
 * Read fills the record's window placements, hot keys, plot count, polynomial order, list and
 * panel fields, then repairs them against the screen's work area and fixed fallbacks. Write stores
 * the same fields to SettingsPath as it stands, and Read fills that path when it is empty.
 */
#include "plot/Multiplotparms.h"

#include <algorithm>
#include <cstring>

#include "framework/app/Inisettings.h"
#include "framework/utils/Pathutils.h"
#include "framework/utils/Stringutils.h"

namespace {

constexpr const char* Section = "MULTIPLOT";
constexpr const char* FileName = "multiplt.prm";
constexpr const char* DefaultHotKeys = "qazu";

}  // namespace

std::string MultiplotParmsFile::GetFileName()
{
    const std::string folder = App::IniSettings::ChooseDefaultFolder(
        Utils::GetMakerAppDataFolder(Utils::GetApplicationName()), Utils::GetExeFolder(), FileName);
    return Utils::JoinPath(folder, FileName);
}

void MultiplotParmsFile::Read(multiplot_parms_struct& parms, const ScreenWorkArea& work, win_parms_struct* storedWindow)
{
    if (parms.SettingsPath.empty())
        parms.SettingsPath = GetFileName();
    App::IniSettings ini(parms.SettingsPath, false, 100);

    // These defaults go to ReadWindowPlacement: 150 pixels from the top, the work area's left edge
    // and full width, and its height less those 150 pixels.
    win_parms_struct windowDefaults;
    windowDefaults.Top = 150;
    windowDefaults.Left = work.Left;
    windowDefaults.Height = work.Bottom - work.Top - 150;
    windowDefaults.Width = work.Right - work.Left + 1;
    windowDefaults.State = 0;
    windowDefaults.Visible = true;
    parms.Window = ini.ReadWindowPlacement(Section, "Window", windowDefaults);
    parms.PlotListWindow = ini.ReadWindowPlacement(Section, "PlotListWindow", win_parms_struct());

    // The ANSI form, cut at 24 characters with its terminator; places after it keep theirs.
    std::string keys;
    Utils::Utf8ToCp1252(ini.ReadString(Section, "HOTKEYS", DefaultHotKeys), keys);
    const std::size_t copied = std::min<std::size_t>(keys.size(), sizeof(parms.HotKeys) - 1);
    std::memcpy(parms.HotKeys, keys.data(), copied);
    parms.HotKeys[copied] = '\0';

    parms.NumVizPlots = ini.ReadInteger(Section, "NumVizPlots", 4);
    parms.DPolyOrder = ini.ReadInteger(Section, "DPolyOrder", 5);
    parms.ListShowing = ini.ReadBool(Section, "ListShowing", true);
    parms.PaletteFile = ini.ReadString(Section, "PaletteFile", "");
    parms.AuxPanelAlign = ini.ReadInteger(Section, "AuxPanelAlign", 2);
    parms.AuxPanelHeight = ini.ReadInteger(Section, "AuxPanelHeight", 200);
    parms.AuxPanelWidth = ini.ReadInteger(Section, "AuxPanelWidth", 200);

    // This takes two passes. The first raises the placement to the work area's top left corner and
    // to a quarter of its size. The second lowers it so the top left corner sits at least a
    // quarter of the area's width and height inside the bottom right edge, and no side exceeds the
    // area. For a work area 0 to 1920 wide, a saved Left of 2500 and Width of 3000 go to
    // storedWindow unchanged, then become Left 1440 (1920 - 480) and Width 1920.
    const int w = work.Right - work.Left;
    const int h = work.Bottom - work.Top;
    win_parms_struct& win = parms.Window;
    win.Top = std::max(win.Top, work.Top);
    win.Left = std::max(win.Left, work.Left);
    win.Height = std::max(win.Height, h / 4);
    win.Width = std::max(win.Width, w / 4);
    // The copy is taken between the passes, so the stored placement keeps a position or size that
    // reaches beyond this screen.
    if (storedWindow != nullptr)
        *storedWindow = win;
    win.Top = std::min(win.Top, work.Bottom - h / 4);
    win.Left = std::min(win.Left, work.Right - w / 4);
    win.Height = std::min(win.Height, h);
    win.Width = std::min(win.Width, w);

    // Only four hot keys are kept. A missing fourth becomes 'u', anything from the fifth on is
    // cut, and an empty first key brings back the whole default set.
    if (parms.HotKeys[3] == '\0')
        parms.HotKeys[3] = 'u';
    parms.HotKeys[4] = '\0';
    if (parms.HotKeys[0] == '\0') {
        std::memset(parms.HotKeys, 0, sizeof(parms.HotKeys));
        std::memcpy(parms.HotKeys, DefaultHotKeys, std::strlen(DefaultHotKeys));
    }

    // A stored 0 counts as unset, so the order falls back to 5, as it does when the key is
    // missing.
    if (parms.DPolyOrder == 0)
        parms.DPolyOrder = 5;
}

void MultiplotParmsFile::Write(const multiplot_parms_struct& parms)
{
    App::IniSettings ini(parms.SettingsPath, false, 100);
    ini.WriteWindowPlacement(Section, "Window", parms.Window);
    ini.WriteWindowPlacement(Section, "PlotListWindow", parms.PlotListWindow);
    // The length is bounded by the array, so a buffer filled to all 25 places without a terminator
    // is not read past its end.
    const std::size_t length = strnlen(parms.HotKeys, sizeof(parms.HotKeys));
    ini.WriteString(Section, "HotKeys", Utils::Cp1252ToUtf8(std::string_view(parms.HotKeys, length)));
    ini.WriteInteger(Section, "NumVizPlots", parms.NumVizPlots);
    ini.WriteInteger(Section, "DPolyOrder", parms.DPolyOrder);
    ini.WriteBool(Section, "ListShowing", parms.ListShowing);
    ini.WriteString(Section, "PaletteFile", parms.PaletteFile);
    ini.WriteInteger(Section, "AuxPanelAlign", parms.AuxPanelAlign);
    ini.WriteInteger(Section, "AuxPanelHeight", parms.AuxPanelHeight);
    ini.WriteInteger(Section, "AuxPanelWidth", parms.AuxPanelWidth);
}
