/*
 * Checks that ModuleErrorHandler starts empty, and that GetAllMessages lists every error,
 * duplicates kept, before any warning, whatever order they were added in.
 */
#include <gtest/gtest.h>

#include "framework/app/Moduleerrorhandler.h"

TEST(ModuleErrorHandler, ErrorsBeforeWarningsInOrder)
{
    App::ModuleErrorHandler h;
    EXPECT_FALSE(h.HasErrors());
    EXPECT_FALSE(h.HasWarnings());
    EXPECT_TRUE(h.GetAllMessages().empty());

    h.Warnings.push_back("C");
    h.Errors.push_back("A");
    h.Errors.push_back("B");
    h.Errors.push_back("B");
    EXPECT_TRUE(h.HasErrors());
    EXPECT_TRUE(h.HasWarnings());
    EXPECT_EQ(h.GetAllMessages(), (std::vector<std::string>{"A", "B", "B", "C"}));
    EXPECT_EQ(h.Errors.size(), 3u);
}
