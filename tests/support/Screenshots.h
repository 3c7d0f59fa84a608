#pragma once
// Images of windows for people to look at, written under the build folder.
#include <string>

class QImage;
class QWidget;

namespace TestSupport {

// The one offscreen screen of the window tests: 1600 x 1000 at 96 dots per inch, windows
// without frames (frames belong to a window manager).
inline constexpr int ScreenWidth = 1600;
inline constexpr int ScreenHeight = 1000;
inline constexpr const char* ScreenConfig =
    R"({"synchronousWindowSystemEvents": false, "windowFrameMargins": false, "screens": [)"
    R"({"name": "Screen", "x": 0, "y": 0, "width": 1600, "height": 1000,)"
    R"( "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})";

// The path of an image in the screenshot folder, which is created when missing.
std::string ScreenshotPath(const std::string& fileName);
bool SaveScreenshot(QWidget& widget, const std::string& fileName);
bool SaveScreenshot(const QImage& image, const std::string& fileName);

}  // namespace TestSupport
