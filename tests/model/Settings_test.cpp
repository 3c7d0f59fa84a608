/*
 * Runs App::Settings against an INI file in a temporary folder. Construction reads the file, or
 * creates it and uses defaults when it is absent. The getters cover recent projects, update-check
 * frequency and time, the format list and the update addresses. Each setter writes the file at
 * once, so a second Settings on the same path reads the values back. The hand-written files use CR
 * LF and the [APPLICATION] and [FORMAT] sections.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "framework/utils/Datetimeutils.h"
#include "framework/utils/Definitions.h"
#include "model/Settings.h"
#include "support/Testutils.h"

namespace {

TEST(ApplicationSettings, MissingFileGivesDefaultsAndIsCreated)
{
    TestSupport::TempDir dir;
    const std::string path = (dir.Path() / "Tessor.ini").string();
    App::Settings settings(path);
    EXPECT_TRUE(std::filesystem::exists(path));
    EXPECT_TRUE(settings.GetRecentProjects().empty());
    EXPECT_EQ(settings.GetUpdateCheckFrequency(), 3);
    // The default last check is "now", within 1/24 of the unit that NowDateTime returns.
    EXPECT_NEAR(settings.GetLastUpdateCheck(), Utils::NowDateTime(), 1.0 / 24);
    EXPECT_TRUE(settings.GetFormatList().empty());
}

TEST(ApplicationSettings, FormatListParsingAndOrder)
{
    TestSupport::TempDir dir;
    const std::string path = (dir.Path() / "Tessor.ini").string();
    // Five entries collapse to four keys. Blanks around "=" are trimmed, a non-numeric or missing
    // value reads as 0, and a repeated path keeps its last value. Backslashes in a path stay as
    // written.
    TestSupport::WriteFile(path,
                           "[APPLICATION]\r\nUpdateCheckFrequency=9\r\n"
                           "[FORMAT]\r\nFormat_List_Count=5\r\n"
                           "Format_List_0=C:\\data\\line1.s = 2\r\nFormat_List_1=a.s=x\r\n"
                           "Format_List_2=b.s\r\nFormat_List_3=d.s=1\r\nFormat_List_4=d.s=2\r\n");
    App::Settings settings(path);
    EXPECT_EQ(settings.GetUpdateCheckFrequency(), 9);
    App::FormatList formats = settings.GetFormatList();
    EXPECT_EQ(formats.size(), 4u);
    EXPECT_EQ(formats["C:\\data\\line1.s"], 2);
    EXPECT_EQ(formats["a.s"], 0);
    EXPECT_EQ(formats["b.s"], 0);
    EXPECT_EQ(formats["d.s"], 2);
}

TEST(ApplicationSettings, EverySetterWritesAtOnce)
{
    TestSupport::TempDir dir;
    const std::string path = (dir.Path() / "Tessor.ini").string();
    App::Settings settings(path);
    // Entries are written in key order, with "A.s" ahead of "b.s" as in byte order, and numbered
    // from 0 after a count line.
    settings.SetFormatList({{"b.s", 1}, {"A.s", 2}});
    std::string text = TestSupport::ReadFile(path);
    EXPECT_NE(text.find("Format_List_Count=2"), std::string::npos);
    EXPECT_NE(text.find("Format_List_0=A.s=2"), std::string::npos);
    EXPECT_NE(text.find("Format_List_1=b.s=1"), std::string::npos);

    settings.SetRecentProjects({"/p/one.fbp", "/p/two.fbp"});
    settings.SetUpdateCheckFrequency(1);
    settings.SetLastUpdateCheck(45000.5);
    text = TestSupport::ReadFile(path);
    EXPECT_NE(text.find("RecentProjects_1=/p/two.fbp"), std::string::npos);
    EXPECT_NE(text.find("UpdateCheckFrequency=1"), std::string::npos);
    // Only the key is checked because the number's text form is not pinned; the reload below
    // checks the value.
    EXPECT_NE(text.find("LastUpdateCheck="), std::string::npos);

    // A new object on the same path shows that every setter persisted without an explicit save.
    App::Settings again(path);
    EXPECT_EQ(again.GetRecentProjects(), (std::vector<std::string>{"/p/one.fbp", "/p/two.fbp"}));
    EXPECT_DOUBLE_EQ(again.GetLastUpdateCheck(), 45000.5);
    EXPECT_EQ(again.GetFormatList().at("A.s"), 2);
}

}  // namespace

namespace {

TEST(ApplicationSettings, UpdateAddressesDefaultToTheMakerAndReadTheFile)
{
    TestSupport::TempDir dir;
    const std::string path = (dir.Path() / "Tessor.ini").string();
    {
        App::Settings settings(path);
        // With no address keys in the file, both addresses equal MakerWebAddress.
        EXPECT_EQ(settings.GetUpdateSiteAddress(), MakerWebAddress);
        EXPECT_EQ(settings.GetUpdateServerAddress(), MakerWebAddress);
    }
    TestSupport::WriteFile(path, "[APPLICATION]\r\nUpdateSiteAddress=https://updates.example\r\n"
                                 "UpdateServerAddress=https://code.example/ping\r\n");
    App::Settings settings(path);
    EXPECT_EQ(settings.GetUpdateSiteAddress(), "https://updates.example");
    EXPECT_EQ(settings.GetUpdateServerAddress(), "https://code.example/ping");
}

}  // namespace
