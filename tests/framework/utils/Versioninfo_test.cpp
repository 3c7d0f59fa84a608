/*
 * Checks the version helpers against fixed expected values: product identity and window caption,
 * the two-part text from FormatVersion, and the part-by-part numeric order from
 * CompareVersionTexts, which gives std::nullopt for text that is not a version.
 * BackupExecutableCopy runs in a temporary folder, where it copies the program file under a name
 * with the version appended, and only once. VersionInfo is read from the running executable, from
 * a file without a version record and from a missing file, with Load and Reset changing one object
 * in turn.
 */
#include <gtest/gtest.h>
#include <optional>

#include "framework/utils/Pathutils.h"
#include "framework/utils/Versioninfo.h"
#include "support/Testutils.h"

using namespace Utils;
namespace fs = std::filesystem;

TEST(Versioninfo, IdentityAndCaption)
{
    EXPECT_EQ(GetProductName(), "Tessor");
    EXPECT_EQ(GetVersionText(), "6.10");
    EXPECT_DOUBLE_EQ(GetVersionNumber(), 6.1);
    EXPECT_EQ(GetProductAndVersion(), "Tessor 6.10");
    EXPECT_EQ(GetApplicationCaption(""), "Orvo - Tessor - 6.10");
    EXPECT_EQ(GetApplicationCaption("Beta"), "Orvo - Tessor Beta - 6.10");
    EXPECT_EQ(GetApplicationFolder(), GetExeFolder());
}

TEST(Versioninfo, FormatVersion)
{
    // Only the first two parts count and blanks are dropped. A missing or non-numeric part reads
    // as 0, and the minor part is padded to two digits but never cut: "6.1" gives "6.01", "x.5"
    // gives "0.05", and "10.123" keeps three digits.
    const std::pair<const char*, const char*> cases[] = {
        {"6.10.3.0", "6.10"}, {"6.1", "6.01"}, {"", "0.00"},  {"7", "7.00"},
        {" 6 . 2 ", "6.02"},  {"x.5", "0.05"}, {"10.123", "10.123"},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(FormatVersion(text), expected) << '"' << text << '"';
}

TEST(Versioninfo, VersionsCompareNumberByNumber)
{
    struct Case {
        const char* a;
        const char* b;
        std::optional<int> order;
    };
    // Parts compare as numbers, not as text, so 6.10 comes after 6.9 and 6.100 after 6.10. Missing
    // parts count as 0, so 6.10 equals 6.10.0. An empty text, an empty part, letters or a sign
    // give no order at all.
    const Case cases[] = {
        {"6.10", "6.9", 1},      {"6.9", "6.10", -1},    {"6.10", "6.10.0", 0}, {"6.10.1", "6.10", 1},
        {"7", "6.99", 1},        {" 6.12 ", "6.10", 1},  {"6.10", "6.100", -1}, {"", "6.10", std::nullopt},
        {"6..1", "6.1", std::nullopt}, {"6.1a", "6.1", std::nullopt}, {"-7", "6", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CompareVersionTexts(c.a, c.b), c.order) << c.a << " vs " << c.b;
    EXPECT_TRUE(IsNewerVersion("6.11", "6.10"));
    // Equal versions and unreadable text both answer false; only a strict numeric order counts.
    EXPECT_FALSE(IsNewerVersion("6.10.0", "6.10"));
    EXPECT_FALSE(IsNewerVersion("garbage", "6.10"));
}

TEST(Versioninfo, BackupExecutableCopyIsMadeOnce)
{
    TestSupport::TempDir dir;
    TestSupport::WriteFile(dir / "Tessor", "program v1");
    EXPECT_TRUE(BackupExecutableCopy("Tessor", "6.10", dir.Path()));
    EXPECT_EQ(TestSupport::ReadFile(dir / "Tessor.6.10"), "program v1");

    // A second start with the same version changes nothing.
    TestSupport::WriteFile(dir / "Tessor", "program v2");
    // An existing copy for the version is kept, so the call answers false and the copy still holds
    // the first contents.
    EXPECT_FALSE(BackupExecutableCopy("Tessor", "6.10", dir.Path()));
    EXPECT_EQ(TestSupport::ReadFile(dir / "Tessor.6.10"), "program v1");
}

TEST(Versioninfo, BackupExecutableCopyWithoutTheProgramFileDoesNothing)
{
    TestSupport::TempDir dir;
    EXPECT_FALSE(BackupExecutableCopy("Tessor", "6.10", dir.Path()));
    EXPECT_FALSE(fs::exists(dir / "Tessor.6.10"));
    // A folder that is a regular file: nothing raises.
    TestSupport::WriteFile(dir / "plain", "x");
    EXPECT_NO_THROW(EXPECT_FALSE(BackupExecutableCopy("Tessor", "6.10", dir / "plain")));
    // The program name is a folder: not a program file.
    fs::create_directory(dir / "Tessor");
    EXPECT_FALSE(BackupExecutableCopy("Tessor", "6.10", dir.Path()));
}

TEST(Versioninfo, RecordOfTheRunningProgram)
{
    VersionInfo info;
    EXPECT_EQ(info.GetFileName(), GetExePath());
    EXPECT_EQ(info.GetLastError(), 0u);
    EXPECT_EQ(info.GetText(VersionInfo::ProductName), "Tessor");
    EXPECT_EQ(info.GetProductVersion(), "6.10");
    EXPECT_EQ(info.GetText(VersionInfo::CompanyName), "Orvo");
    EXPECT_NE(info.GetLegalCopyright().find("Orvo"), std::string::npos);
    EXPECT_EQ(info.GetFixedInfo().Signature, 0xFEEF04BDu);
    // The major version sits in the high 16 bits and the minor in the low 16, so 6 and 10 give 6
    // << 16 | 10.
    EXPECT_EQ(info.GetFixedInfo().FileVersionMS, (6u << 16) | 10u);
    EXPECT_STREQ(VersionInfo::TextKeys[VersionInfo::LegalCopyright], "LegalCopyright");
}

TEST(Versioninfo, OtherFilesHaveNoRecord)
{
    TestSupport::TempDir dir;
    TestSupport::WriteFile(dir / "other", "x");
    VersionInfo info((dir / "other").string());
    EXPECT_NE(info.GetLastError(), 0u);
    EXPECT_EQ(info.GetProductVersion(), "");
    EXPECT_EQ(info.GetLanguage(), 0);

    // A failed Load sets a nonzero error again, and a later Load of the executable brings the
    // record back into the same object.
    info.Load((dir / "missing").string());
    EXPECT_NE(info.GetLastError(), 0u);
    info.Load(GetExePath());
    EXPECT_EQ(info.GetProductVersion(), "6.10");
    info.Reset();
    EXPECT_EQ(info.GetProductVersion(), "");
    EXPECT_EQ(info.GetFixedInfo().Signature, 0u);
}
