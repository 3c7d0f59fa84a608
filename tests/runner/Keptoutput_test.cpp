// The output folder's moves where a whole run cannot reach them.
#include "runner/Keptoutput.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/Testutils.h"

namespace {

using TestSupport::ReadFile;
using TestSupport::TempDir;
using TestSupport::WriteFile;
namespace fs = std::filesystem;

// A run whose output folder could not be made after the last good files were set aside
// wrote nothing: it names no folder of its own and says nothing was moved, and the last
// good files come back.
TEST(KeptOutput, ARunThatCouldNotMakeItsFolderNamesNothingOfItsOwn)
{
    TempDir dir;
    const fs::path output = dir / "Output";
    fs::create_directories(output);
    WriteFile(output / "1001.R01", "good");
    KeptOutput kept(output);
    kept.Recover();
    ASSERT_EQ(kept.SetAside(), "");
    ASSERT_FALSE(fs::exists(output));
    kept.GiveBack();
    EXPECT_EQ(kept.FailedFolder(), "");
    EXPECT_EQ(kept.KeptFolder(), "");
    EXPECT_EQ(ReadFile(output / "1001.R01"), "good");
    EXPECT_EQ(kept.FailedRunNote().find("could not be moved"), std::string::npos) << kept.FailedRunNote();
    EXPECT_FALSE(fs::exists(kept.Failed()));
}

// A run that failed in its output and left nothing but a folder in it (no file written):
// nothing of it is named or kept beside, and the last good files come back.
TEST(KeptOutput, AFolderWithoutFilesIsNothingOfTheRunsOwn)
{
    TempDir dir;
    const fs::path output = dir / "Output";
    fs::create_directories(output);
    WriteFile(output / "1001.R01", "good");
    KeptOutput kept(output);
    kept.Recover();
    ASSERT_EQ(kept.SetAside(), "");
    fs::create_directories(output / "1002.R01");
    kept.GiveBack();
    EXPECT_EQ(kept.FailedFolder(), "");
    EXPECT_FALSE(fs::exists(kept.Failed()));
    EXPECT_EQ(ReadFile(output / "1001.R01"), "good");
    EXPECT_FALSE(fs::exists(output / "1002.R01"));
}

}  // namespace
