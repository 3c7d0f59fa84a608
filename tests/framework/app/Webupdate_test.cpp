/*
 * Checks the pure update helpers against tables of cases: when an automatic check is due, how the
 * update server's addresses are built and which ones pass as https, how the control file is parsed
 * or refused, and how many lines of a what's-new text lie above the running version's heading.
 * Each test builds its inputs in memory and compares the helpers' results directly, with no
 * network or files involved.
 */
#include <gtest/gtest.h>

#include "framework/app/Webupdate.h"
#include "framework/utils/Datetimeutils.h"

using namespace App;

namespace {

// Times are day-numbered doubles as Utils::EncodeDateTime gives them, so an hour is a
// twenty-fourth of one, and the case table's ages are in days.
constexpr double Hour = 1.0 / 24;
// Sixty-four hex characters, the length of a SHA-256 digest written in hex; the parser only checks
// its form, so one repeated character is enough.
const std::string Digest(64, 'a');

TEST(UpdateSchedule, FrequencyTableAndWholeDays)
{
    const double now = Utils::EncodeDateTime(2026, 3, 10, 12, 0, 0, 0);
    struct Case {
        std::int32_t frequency;
        double ago;  // days
        bool due;
    };
    // A daily check turns due at two whole days, not at one day and 23 hours; weekly at 8.0 but
    // not 7.9; monthly at 31.0 but not 30.99. The unknown frequencies 7 and -1 are never due, and
    // a last check in the future counts as due.
    const Case cases[] = {
        {UpdateCheckAlways, 0.0, true},     {UpdateCheckDaily, 1 + 23 * Hour, false},
        {UpdateCheckDaily, 2.0, true},      {UpdateCheckDaily, 1.0, false},
        {UpdateCheckWeekly, 7.9, false},    {UpdateCheckWeekly, 8.0, true},
        {UpdateCheckMonthly, 30.99, false}, {UpdateCheckMonthly, 31.0, true},
        {UpdateCheckNever, 1000.0, false},  {7, 1000.0, false},
        {-1, 1000.0, false},                {UpdateCheckDaily, -2.0, true},  // a last check in the future
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsUpdateCheckDue(c.frequency, now - c.ago, now), c.due)
            << "frequency " << c.frequency << ", " << c.ago << " days ago";
    // WholeDaysBetween gives the same count in either order and cuts off part days: two days less
    // one millisecond (1/86400000 of a day) counts as 1.
    EXPECT_EQ(WholeDaysBetween(now, now - 2.0), 2);
    EXPECT_EQ(WholeDaysBetween(now - 2.0 + 1.0 / 86400000, now), 1);
}

TEST(UpdateAddresses, ControlFileLiesUnderMediaSoftware)
{
    // The folder uses the product name in lower case, while the control file's name keeps its case
    // and ends in .inf; a trailing slash on the host is not doubled.
    EXPECT_EQ(UpdateControlFileAddress("https://www.orvo.example", "Tessor"),
              "https://www.orvo.example/media/software/tessor/Tessor.inf");
    EXPECT_EQ(UpdateFolderAddress("https://h.example/", "Tessor"), "https://h.example/media/software/tessor");
    // The scheme is matched in any case, and an IP address with a port counts as a host; a missing
    // host, user information or scheme, or any scheme other than https, is refused.
    const std::pair<const char*, bool> addresses[] = {
        {"https://www.orvo.example", true}, {"HTTPS://h.example/x", true},  {"https://127.0.0.1:4433", true},
        {"http://www.orvo.example", false}, {"ftp://h.example", false},     {"https://", false},
        {"https:///path", false},           {"https://user@h.example", false}, {"www.orvo.example", false},
    };
    for (const auto& [address, https] : addresses)
        EXPECT_EQ(IsHttpsAddress(address), https) << address;
}

TEST(UpdateControlFile, GoodFileAndEveryRefusal)
{
    // Mixes CRLF and LF line ends, carries a comment line, spaces around '=', an upper-case
    // digest, and a File_3 section after the gap at File_2.
    const std::string good = "\xEF\xBB\xBF; control file\r\n[Update]\r\nVersion = 6.12\r\nWhatsNew=whatsnew.txt\r\n"
                             "[File_0]\r\nName=TessorSetup-6.12.tar.gz\r\nSize=2048\r\nSha256=" +
                             std::string(64, 'A') + "\r\n[File_1]\nName=readme.txt\nSize=0\nSha256=" + Digest +
                             "\n[File_3]\nName=ignored.txt\n";
    UpdateControlFile control;
    std::string error;
    ASSERT_TRUE(ParseUpdateControlFile(good, control, error)) << error;
    EXPECT_EQ(control.version, "6.12");
    EXPECT_EQ(control.whatsNew, "whatsnew.txt");
    ASSERT_EQ(control.files.size(), 2u);  // numbering stops at the first gap
    EXPECT_EQ(control.files[0].name, "TessorSetup-6.12.tar.gz");
    EXPECT_EQ(control.files[0].size, 2048);
    // The upper-case digest is stored in lower case.
    EXPECT_EQ(control.files[0].sha256, std::string(64, 'a'));
    // A size of zero is accepted.
    EXPECT_EQ(control.files[1].size, 0);

    // A valid file section, appended to the cases that test only the Update section.
    const std::string file = "[File_0]\nName=setup.bin\nSize=10\nSha256=" + Digest + "\n";
    struct Case {
        const char* what;
        std::string text;
        const char* reason;
    };
    const Case refused[] = {
        {"missing digest", "[Update]\nVersion=6.12\n[File_0]\nName=setup.bin\nSize=10\n", "SHA-256"},
        {"short digest", "[Update]\nVersion=6.12\n[File_0]\nName=setup.bin\nSize=10\nSha256=abc\n", "SHA-256"},
        {"parent folder", "[Update]\nVersion=6.12\n[File_0]\nName=../x\nSize=10\nSha256=" + Digest, "plain"},
        {"address as name", "[Update]\nVersion=6.12\n[File_0]\nName=http://evil.example/x\nSize=1\nSha256=" + Digest,
         "plain"},
        {"backslash", "[Update]\nVersion=6.12\n[File_0]\nName=a\\b\nSize=1\nSha256=" + Digest, "plain"},
        {"what's-new path", "[Update]\nVersion=6.12\nWhatsNew=/etc/passwd\n" + file, "what's-new"},
        {"no version", "[Update]\n" + file, "version"},
        {"bad version", "[Update]\nVersion=six\n" + file, "version"},
        {"bad size", "[Update]\nVersion=6.12\n[File_0]\nName=s\nSize=-1\nSha256=" + Digest, "size"},
        {"size with junk", "[Update]\nVersion=6.12\n[File_0]\nName=s\nSize=10k\nSha256=" + Digest, "size"},
        {"no files", "[Update]\nVersion=6.12\n", "no file"},
    };
    for (const Case& c : refused) {
        // The same control object is reused from the good parse, so the empty files list checked
        // below shows that a refusal clears what an earlier parse left.
        EXPECT_FALSE(ParseUpdateControlFile(c.text, control, error)) << c.what;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
        EXPECT_TRUE(control.files.empty()) << c.what;
    }
}

TEST(WhatsNew, LinesAboveTheRunningVersion)
{
    const std::vector<std::string> six = {"Version: 6.12", "- a", "Version: 6.11", "- b", "Version: 6.10", "- c"};
    // The 6.10 heading is the fifth line, so the four lines above it are new.
    EXPECT_EQ(WhatsNewLineCount(six, "6.10"), 4u);
    EXPECT_EQ(WhatsNewLineCount(six, "6.09"), 6u);  // heading missing: everything
    const std::vector<std::string> lastIsHeading = {"Version: 6.12", "- a", "Version: 6.10"};
    // With the running version's heading as the last line, the count is 0, not the two lines above
    // it.
    EXPECT_EQ(WhatsNewLineCount(lastIsHeading, "6.10"), 0u);
    // 6.100 is another version: its heading is not the running one's.
    const std::vector<std::string> hundred = {"Version: 6.100", "- a", "Version: 6.10", "- b"};
    // 6.10's heading is the third line here, so only the two 6.100 lines count.
    EXPECT_EQ(WhatsNewLineCount(hundred, "6.10"), 2u);
    EXPECT_EQ(WhatsNewLineCount({"Version: 6.100", "- a"}, "6.10"), 2u);
    EXPECT_TRUE(IsWhatsNewHeading("Version: 6.10", "6.10"));
    // Text may follow the version after a space; a longer version number or a leading space does
    // not match.
    EXPECT_TRUE(IsWhatsNewHeading("Version: 6.10 (May 2026)", "6.10"));
    EXPECT_FALSE(IsWhatsNewHeading("Version: 6.100", "6.10"));
    EXPECT_FALSE(IsWhatsNewHeading("Version: 6.10.1", "6.10"));
    EXPECT_FALSE(IsWhatsNewHeading(" Version: 6.10", "6.10"));
    EXPECT_EQ(WhatsNewLineCount({}, "6.10"), 0u);
}

}  // namespace
