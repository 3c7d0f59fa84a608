/*
 * Saves widget grabs and images under the screenshot folder, taken from TESSOR_SCREENSHOT_DIR when
 * the build defines it, otherwise a folder in the system temp directory.
 */
#include "support/Screenshots.h"

#include <QImage>
#include <QPixmap>
#include <QWidget>
#include <filesystem>

namespace TestSupport {

std::string ScreenshotPath(const std::string& fileName)
{
#ifdef TESSOR_SCREENSHOT_DIR
    const std::filesystem::path folder = TESSOR_SCREENSHOT_DIR;
#else
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "tessor_screenshots";
#endif
    std::error_code ec;
    // A failure is kept in ec instead of thrown; the save that follows then just returns false.
    std::filesystem::create_directories(folder, ec);
    return (folder / fileName).string();
}

bool SaveScreenshot(QWidget& widget, const std::string& fileName)
{
    return widget.grab().save(QString::fromStdString(ScreenshotPath(fileName)));
}

bool SaveScreenshot(const QImage& image, const std::string& fileName)
{
    return image.save(QString::fromStdString(ScreenshotPath(fileName)));
}

}  // namespace TestSupport
