/*
 * Checks that a new main window's title starts with the application caption.
 */
#include <gtest/gtest.h>

#include "shell/Fbmainform.h"

TEST(Fbmainformcaption, TitleIsTheApplicationCaption)
{
    TFBMain window;
    EXPECT_TRUE(window.windowTitle().startsWith(QStringLiteral("Orvo - Tessor - 6.10")));
}
