#pragma once
// Images of windows for people to look at, written under the build folder.
#include <string>

class QImage;
class QWidget;

namespace TestSupport {

// The path of an image in the screenshot folder, which is created when missing.
std::string ScreenshotPath(const std::string& fileName);
bool SaveScreenshot(QWidget& widget, const std::string& fileName);
bool SaveScreenshot(const QImage& image, const std::string& fileName);

}  // namespace TestSupport
