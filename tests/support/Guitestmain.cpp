// Main of every window test: headless, one QApplication for the whole program.
#include "framework/gui/Tessorapplication.h"
#include <QTemporaryDir>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <gtest/gtest.h>

#include "framework/gui/Qtsynchronizer.h"
#include "support/Screenshots.h"

int main(int argc, char** argv)
{
    // Qt keeps the file dialogs' history in the person's own settings; tests keep theirs apart.
    QTemporaryDir config;
    ::setenv("XDG_CONFIG_HOME", config.path().toLocal8Bit().constData(), 1);
    // One screen of the size surveyors use, the same on every machine.
    const std::string screens = config.filePath("screens.json").toStdString();
    if (std::FILE* file = std::fopen(screens.c_str(), "w")) {
        std::fputs(TestSupport::ScreenConfig, file);
        std::fclose(file);
    }
    ::setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + screens).c_str(), 1);
    Gui::TessorApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    // Long work of the main window runs on a worker and reaches the window through it.
    Gui::QtSynchronizer synchronizer;
    App::SetSynchronizer(&synchronizer);
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    App::SetSynchronizer(nullptr);
    return result;
}
