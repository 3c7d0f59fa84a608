/*
 * Exercises App::IniSettings against real files in temporary folders, comparing the exact bytes
 * written with what each test expects. An object loads its file when constructed, serves reads and
 * writes from its in-memory copy, and writes back on Save or on destruction when changes are
 * unsaved; a second constructor argument of true makes it read-only. The tests cover typed values
 * and lists, parsing rules, quote markers, encodings detected from the file's bytes, failure
 * reporting, the default location, and merging changes made by several objects on one file.
 */
#include <chrono>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>
#include <thread>

#include "framework/app/Inisettings.h"
#include "framework/utils/Datetimeutils.h"
#include "support/Recordingmessageservice.h"
#include "support/Testutils.h"

using App::IniSettings;
using TestSupport::ReadFile;
using TestSupport::TempDir;
using TestSupport::WriteFile;
namespace fs = std::filesystem;

namespace {

// Counts the entries directly inside folder, subfolders included, without recursing; tests use it
// to show that a save left no extra file, such as a temporary, beside the target.
std::size_t CountFiles(const fs::path& folder)
{
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder))
        ++n;
    return n;
}

}  // namespace

TEST(Inisettings, MissingFileIsCreatedEmptyAndStaysEmpty)
{
    TempDir dir;
    // Two levels of missing folders, so creating the file must create folders recursively.
    const auto path = dir / "sub" / "folder" / "new.ini";
    {
        IniSettings ini(path.string());
        EXPECT_TRUE(ini.IsValid());
        EXPECT_EQ(ini.FilePath(), path.string());
        EXPECT_TRUE(fs::exists(path));
        EXPECT_EQ(ReadFile(path), "");
    }
    // Checked after the object is gone: a destructor with no changes must not add even a blank
    // line.
    EXPECT_EQ(ReadFile(path), "");
    EXPECT_EQ(CountFiles(dir / "sub" / "folder"), 1u);  // no temporary left behind
}

TEST(Inisettings, RoundTripOfEveryType)
{
    TempDir dir;
    const auto path = dir / "project.fbp";
    win_parms_struct placement;
    placement.Top = 10;
    placement.Left = -20;
    placement.Height = 300;
    placement.Width = 400;
    placement.State = 2;
    placement.Visible = false;
    // Milliseconds are included so the round trip shows they survive the text form.
    const double when = Utils::EncodeDateTime(2023, 7, 14, 13, 45, 30, 250);
    {
        IniSettings ini(path.string());
        ini.WriteString("APPLICATION", "Name", "Survey 12");
        // The final true wraps the value in << and >>, so its leading and trailing blanks survive
        // the trimming that parsing applies.
        ini.WriteString("APPLICATION", "Padded", "  two blanks  ", true);
        ini.WriteInteger("APPLICATION", "Count", -42);
        ini.WriteShort("APPLICATION", "Short", -7);
        // The last argument fixes the digits after the point: 2.5 with 3 becomes 2.500, and 0.125f
        // with 2 becomes 0.13, rounding half away from zero.
        ini.WriteDouble("COMPUTE_SETTINGS", "Sigma", 2.5, 3);
        ini.WriteFloat("COMPUTE_SETTINGS", "Level", 0.125f, 2);
        ini.WriteBool("COMPUTE_SETTINGS", "Robust", true);
        ini.WriteBool("COMPUTE_SETTINGS", "Debug", false);
        ini.WriteDateTime("APPLICATION", "LastCheck", when);
        // The empty middle element still gets its own key, so indexes stay dense and the count
        // stays 3.
        ini.WriteStringList("SOURCE_FILES", "Src_Files", {"a.sps", "", "c d.sps"});
        ini.WriteIntegerList("SOURCE_FILES", "Src_Used", {1, 0, -3});
        ini.WriteWindowPlacement("FORM_SETTINGS", "Main", placement);
    }
    // Sections appear in first-written order with CR LF endings and a blank line after each; a
    // list expands into Name_Count plus Name_0, Name_1 and so on, and a placement into one
    // prefixed key per field.
    EXPECT_EQ(ReadFile(path),
              "[APPLICATION]\r\nName=Survey 12\r\nPadded=<<  two blanks  >>\r\nCount=-42\r\n"
              "Short=-7\r\nLastCheck=2023-07-14T13:45:30.250Z\r\n\r\n"
              "[COMPUTE_SETTINGS]\r\nSigma=2.500\r\nLevel=0.13\r\nRobust=1\r\nDebug=0\r\n\r\n"
              "[SOURCE_FILES]\r\nSrc_Files_Count=3\r\nSrc_Files_0=a.sps\r\nSrc_Files_1=\r\n"
              "Src_Files_2=c d.sps\r\nSrc_Used_Count=3\r\nSrc_Used_0=1\r\nSrc_Used_1=0\r\n"
              "Src_Used_2=-3\r\n\r\n"
              "[FORM_SETTINGS]\r\nMain_Top=10\r\nMain_Left=-20\r\nMain_Height=300\r\n"
              "Main_Width=400\r\nMain_State=2\r\nMain_Visible=0\r\n\r\n");

    IniSettings ini(path.string());
    EXPECT_EQ(ini.ReadString("APPLICATION", "Name", "x"), "Survey 12");
    EXPECT_EQ(ini.ReadString("APPLICATION", "Padded", "", true), "  two blanks  ");
    // Without the unquote flag the markers come back as stored.
    EXPECT_EQ(ini.ReadString("APPLICATION", "Padded", ""), "<<  two blanks  >>");
    EXPECT_EQ(ini.ReadInteger("APPLICATION", "Count", 0), -42);
    EXPECT_EQ(ini.ReadShort("APPLICATION", "Short", 0), -7);
    EXPECT_DOUBLE_EQ(ini.ReadDouble("COMPUTE_SETTINGS", "Sigma", 0), 2.5);
    EXPECT_FLOAT_EQ(ini.ReadFloat("COMPUTE_SETTINGS", "Level", 0), 0.13f);
    EXPECT_TRUE(ini.ReadBool("COMPUTE_SETTINGS", "Robust", false));
    EXPECT_FALSE(ini.ReadBool("COMPUTE_SETTINGS", "Debug", true));
    EXPECT_EQ(ini.ReadDateTime("APPLICATION", "LastCheck", 0), when);
    EXPECT_EQ(ini.ReadStringList("SOURCE_FILES", "Src_Files"),
              (std::vector<std::string>{"a.sps", "", "c d.sps"}));
    EXPECT_EQ(ini.ReadIntegerList("SOURCE_FILES", "Src_Used"), (std::vector<std::int32_t>{1, 0, -3}));
    // The default-constructed placement is only the fallback; every field is present, so none of
    // it is used.
    const win_parms_struct read = ini.ReadWindowPlacement("FORM_SETTINGS", "Main", win_parms_struct());
    EXPECT_EQ(read.Top, 10);
    EXPECT_EQ(read.Left, -20);
    EXPECT_EQ(read.Height, 300);
    EXPECT_EQ(read.Width, 400);
    EXPECT_EQ(read.State, 2);
    EXPECT_FALSE(read.Visible);
    // Missing keys give the defaults.
    win_parms_struct defaults;
    defaults.Width = 77;
    // No Other_ keys exist, so the whole default comes back, and its Width of 77 shows it was not
    // replaced by zeros.
    EXPECT_EQ(ini.ReadWindowPlacement("FORM_SETTINGS", "Other", defaults).Width, 77);
    EXPECT_EQ(ini.ReadString("NOPE", "Name", "dflt"), "dflt");
    EXPECT_EQ(ini.ReadInteger("APPLICATION", "Missing", 5), 5);
}

TEST(Inisettings, ParsingKeepsFirstSpellingsAndIgnoresRepeatedSections)
{
    TempDir dir;
    const auto path = dir / "a.ini";
    // Covers a key before any section, a ; comment, blanks around brackets, keys and values, a
    // lone CR as line end, a key with no =, a duplicate key in other case and a repeated section
    // in other case.
    WriteFile(path,
              "orphan=before any section\r\n"
              "; a comment\n"
              "  [ Main ]  \n"
              "  Alpha =  one  \r"
              "Beta\n"
              "alpha=second spelling ignored\n"
              "[Other]\n"
              "x=1\n"
              "[MAIN]\n"
              "Gamma=ignored block\n");
    {
        IniSettings ini(path.string());
        // Lookup ignores case in both names, and the value has its blanks trimmed.
        EXPECT_EQ(ini.ReadString("main", "ALPHA", ""), "one");
        EXPECT_TRUE(ini.ValueExists("MAIN", "beta"));
        // A line with no = yields a key whose value is empty, so the default "d" is not used.
        EXPECT_EQ(ini.ReadString("Main", "Beta", "d"), "");
        // Gamma sits in the second [MAIN] block, which the parser drops instead of merging it into
        // Main.
        EXPECT_FALSE(ini.ValueExists("Main", "Gamma"));
        EXPECT_FALSE(ini.ValueExists("Main", "orphan"));
        ini.WriteString("MAIN", "ALPHA", "changed");  // keeps the first spelling and place
        // A new key added through any spelling of the section lands at the end of the existing
        // Main.
        ini.WriteString("mAiN", "Delta", "new");
        // Names come back in the spelling first seen in the file.
        EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"Main", "Other"}));
        EXPECT_EQ(ini.ReadSection("main"), (std::vector<std::string>{"Alpha", "Beta", "Delta"}));
    }
    // The rewritten file keeps neither the orphan line nor the comment, and it is in the canonical
    // format with CR LF endings.
    EXPECT_EQ(ReadFile(path), "[Main]\r\nAlpha=changed\r\nBeta=\r\nDelta=new\r\n\r\n[Other]\r\nx=1\r\n\r\n");
}

TEST(Inisettings, QuotesAreRemovedOnEachSideIndependently)
{
    TempDir dir;
    IniSettings ini((dir / "q.ini").string());
    // "<<a" loses only its prefix; "<>" has neither marker; "a<<b>>c" has markers only inside;
    // "<<<>>>" loses two characters at each end, leaving "<>".
    const std::pair<const char*, const char*> cases[] = {
        {"<<  a  >>", "  a  "}, {"<<a", "a"}, {"a>>", "a"}, {"<<>>", ""}, {"<>", "<>"},
        {"a<<b>>c", "a<<b>>c"}, {"<<<>>>", "<>"},
    };
    // Each case overwrites the same key, so every read sees only that case's value.
    for (const auto& [stored, expected] : cases) {
        ini.WriteString("S", "K", stored);
        EXPECT_EQ(ini.ReadString("S", "K", "", true), expected) << stored;
        EXPECT_EQ(ini.ReadString("S", "K", "", false), stored) << stored;
    }
    // The unquote step applies to the default as well when the key is missing.
    EXPECT_EQ(ini.ReadString("S", "Missing", "<<d>>", true), "d");  // the default too
}

TEST(Inisettings, LineBreaksInAValueCannotAddKeysOrSections)
{
    TempDir dir;
    const auto path = dir / "inject.ini";
    {
        IniSettings ini(path.string());
        // The value holds CR LF pairs around a section header and a key line.
        ini.WriteString("S", "Folder", "x\r\n[EVIL]\r\nKey=1");
    }
    IniSettings ini(path.string());
    EXPECT_FALSE(ini.SectionExists("EVIL"));
    // Each CR and each LF becomes one space, which is why two spaces stand where each pair was.
    EXPECT_EQ(ini.ReadString("S", "Folder", ""), "x  [EVIL]  Key=1");
}

TEST(Inisettings, ListsWithGapsCountsAndDefaultLength)
{
    TempDir dir;
    IniSettings ini((dir / "l.ini").string());
    std::vector<std::string> many;
    for (int i = 0; i < 150; ++i)
        many.push_back("v" + std::to_string(i));
    // 150 elements are more than the 100 assumed when no count is stored, so the count key is what
    // lets all of them be read.
    ini.WriteStringList("S", "L", many);
    EXPECT_EQ(ini.ReadStringList("S", "L").size(), 150u);
    // Writing a shorter list removes the surplus elements 3 to 149 left by the long one, as the
    // section listing shows.
    ini.WriteStringList("S", "L", {"a", "b", "c"});
    EXPECT_EQ(ini.ReadSection("S"), (std::vector<std::string>{"L_Count", "L_0", "L_1", "L_2"}));
    EXPECT_EQ(ini.ReadInteger("S", "L_Count", 0), 3);

    // No count key: read as far as element 99, skipping gaps.
    ini.WriteString("T", "M_0", "zero");
    ini.WriteString("T", "M_7", "seven");
    ini.WriteString("T", "M_99", "last");
    ini.WriteString("T", "M_100", "beyond");
    // Without M_Count the reader tries indexes 0 through 99 and skips missing ones, so M_100 is
    // never reached.
    EXPECT_EQ(ini.ReadStringList("T", "M"), (std::vector<std::string>{"zero", "seven", "last"}));

    // A count of 5 with only elements 0 and 3.
    ini.WriteInteger("U", "N_Count", 5);
    // With count 5, indexes 0 to 4 are tried: 0 and 3 exist, 1, 2 and 4 are gaps, and N_5 lies at
    // the count, beyond the last index.
    ini.WriteInteger("U", "N_0", 10);
    ini.WriteInteger("U", "N_3", 13);
    ini.WriteInteger("U", "N_5", 15);
    EXPECT_EQ(ini.ReadIntegerList("U", "N"), (std::vector<std::int32_t>{10, 13}));
    ini.WriteInteger("U", "N_Count", 0);
    EXPECT_TRUE(ini.ReadIntegerList("U", "N").empty());
    ini.WriteInteger("U", "N_Count", -4);
    // A negative count gives an empty list, not the 100-element probe used when the count key is
    // missing.
    EXPECT_TRUE(ini.ReadIntegerList("U", "N").empty());
    // Only the key an index spells is its element.
    ini.WriteInteger("U", "N_Count", 10);
    // Keys with a leading zero or plus sign do not match the spelling of index 7 or 8, so with
    // count 10 only N_0, N_3 and N_5 are elements.
    ini.WriteInteger("U", "N_07", 7);
    ini.WriteInteger("U", "N_+8", 8);
    EXPECT_EQ(ini.ReadIntegerList("U", "N"), (std::vector<std::int32_t>{10, 13, 15}));

    // A count far above the keys held reads what exists, at once.
    ini.WriteInteger("V", "W_Count", 1437891359);
    // The count is far larger than any index present; only W_2 and W_1437891358, both below it,
    // are found.
    ini.WriteString("V", "W_2", "two");
    ini.WriteString("V", "W_1437891358", "last");
    EXPECT_EQ(ini.ReadStringList("V", "W"), (std::vector<std::string>{"two", "last"}));
    // Rewriting the list as one element also removes W_2 and the far W_1437891358 element.
    ini.WriteStringList("V", "W", {"new"});
    EXPECT_EQ(ini.ReadSection("V"), (std::vector<std::string>{"W_Count", "W_0"}));

    // ValueExists: a list counts as present by its first element.
    EXPECT_TRUE(ini.ValueExists("S", "L"));
    ini.WriteStringList("S", "E", {});
    // An empty list writes only E_Count, set to 0, with no E_0, so the list name counts as absent
    // although its count key exists.
    EXPECT_FALSE(ini.ValueExists("S", "E"));
    EXPECT_TRUE(ini.ValueExists("S", "E_Count"));

    // DeleteList leaves the count key and deletes up to max(100, count).
    ini.WriteInteger("V", "W_Count", 2);
    // The count of 2 is below 100, so deletion covers indexes 0 to 99: W_0 and W_99 go, W_100
    // stays, and W_Count is kept.
    ini.WriteString("V", "W_0", "a");
    ini.WriteString("V", "W_99", "b");
    ini.WriteString("V", "W_100", "c");
    ini.DeleteList("V", "W");
    EXPECT_EQ(ini.ReadSection("V"), (std::vector<std::string>{"W_Count", "W_100"}));
}

// One rounding case: the value written, the decimals asked for and the exact text expected in the
// file.
struct DecimalCase {
    double value;
    int decimals;
    const char* text;
};

// Under a locale whose decimal separator is a comma, reals must still be written with a point and
// rounded half away from zero.
TEST(Inisettings, RealsAreWrittenHalfAwayFromZeroUnderAGermanLocale)
{
    // setlocale returns a pointer into storage that the next call may overwrite, so the current
    // name is copied before switching.
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr) << "de_DE.UTF-8 is not installed";
    TempDir dir;
    const auto path = dir / "d.ini";
    // 0.125 is exact in binary, a true tie, so it goes to 0.13; 1.005 and 9.995 are stored
    // slightly below the tie and round down; -0.001 and -0.0 print with no minus sign; 99.5 with
    // no decimals gives 100 and -2.5 gives -3.
    const DecimalCase cases[] = {
        {0.125, 2, "0.13"},   {-0.125, 2, "-0.13"}, {2.5, 3, "2.500"},   {1.005, 2, "1.00"},
        {-0.001, 2, "0.00"},  {-0.0, 1, "0.0"},     {0.9999, 3, "1.000"}, {99.5, 0, "100"},
        {-2.5, 0, "-3"},      {1234567.891, 1, "1234567.9"}, {9.995, 2, "9.99"}, {0.05, 1, "0.1"},
        {1e-300, 4, "0.0000"},
    };
    {
        IniSettings ini(path.string());
        for (std::size_t i = 0; i < std::size(cases); ++i)
            ini.WriteDouble("R", "D" + std::to_string(i), cases[i].value, cases[i].decimals);
        // 1.1f is not exact in binary, yet with 2 decimals it still shows as 1.10.
        ini.WriteFloat("R", "F", 1.1f, 2);
        for (std::size_t i = 0; i < std::size(cases); ++i)
            EXPECT_EQ(ini.ReadString("R", "D" + std::to_string(i), ""), cases[i].text)
                << cases[i].value << " with " << cases[i].decimals;
        EXPECT_EQ(ini.ReadString("R", "F", ""), "1.10");
    }
    const std::string bytes = ReadFile(path);
    // No comma anywhere in the file shows the locale's separator leaked into no value.
    EXPECT_EQ(bytes.find(','), std::string::npos);
    IniSettings ini(path.string());
    // Reading under the same locale parses the point form back to 2.5.
    EXPECT_DOUBLE_EQ(ini.ReadDouble("R", "D2", 0), 2.5);
    std::setlocale(LC_ALL, saved.c_str());
}

TEST(Inisettings, NumbersThatDoNotConvert)
{
    TempDir dir;
    IniSettings ini((dir / "n.ini").string());
    ini.WriteString("S", "Text", "abc");
    ini.WriteString("S", "Empty", "");
    ini.WriteString("S", "Comma", "1,5");
    // ReadDouble gives 0.0 for text that does not parse, the comma form included, but the default
    // for an empty value or a missing key.
    EXPECT_EQ(ini.ReadDouble("S", "Text", 7.5), 0.0);
    EXPECT_EQ(ini.ReadDouble("S", "Comma", 7.5), 0.0);
    EXPECT_EQ(ini.ReadDouble("S", "Empty", 7.5), 7.5);
    EXPECT_EQ(ini.ReadDouble("S", "Missing", 7.5), 7.5);
    // ReadFloat gives the default in all three cases, unlike ReadDouble.
    EXPECT_EQ(ini.ReadFloat("S", "Text", 7.5f), 7.5f);
    EXPECT_EQ(ini.ReadFloat("S", "Empty", 7.5f), 7.5f);
    EXPECT_EQ(ini.ReadFloat("S", "Missing", 7.5f), 7.5f);
    ini.WriteString("S", "Huge", "1e300");
    // 1e300 parses as a double but is beyond float range, so the default comes back.
    EXPECT_EQ(ini.ReadFloat("S", "Huge", 1.0f), 1.0f);

    // Hex with 0x or 0X is accepted, and 0xFFFFFFFF fills 32 bits and reads as -1 in two's
    // complement; trailing letters, empty text, a bare 0x, more than 32 bits, 2147483648 (one
    // above the int32 maximum) and a $ prefix all give 99.
    const std::pair<const char*, int> integers[] = {
        {"0x1F", 31}, {"0X10", 16}, {"0xFFFFFFFF", -1}, {"-5", -5}, {"12abc", 99},
        {"", 99},     {"0x", 99},   {"0x123456789", 99}, {"2147483648", 99}, {"$10", 99},
    };
    for (const auto& [text, expected] : integers) {
        ini.WriteString("I", "K", text);
        EXPECT_EQ(ini.ReadInteger("I", "K", 99), expected) << text;
    }
    ini.WriteInteger("I", "Big", 70000);
    // The short reader keeps only the low 16 bits: 70000 - 65536 = 4464.
    EXPECT_EQ(ini.ReadShort("I", "Big", 0), static_cast<std::int16_t>(70000));

    // Any number other than zero is true, and hex zero counts as zero; text that is not a number
    // gives the default, here true.
    const std::pair<const char*, bool> bools[] = {
        {"1", true}, {"0", false}, {"2", true}, {"-1", true}, {"abc", true}, {"0x0", false},
    };
    for (const auto& [text, expected] : bools) {
        ini.WriteString("B", "K", text);
        EXPECT_EQ(ini.ReadBool("B", "K", true), expected) << text;
    }
    ini.WriteString("B", "K", "abc");
    // The same text with default false shows abc yields the default rather than true.
    EXPECT_FALSE(ini.ReadBool("B", "K", false));
}

TEST(Inisettings, DateTimes)
{
    TempDir dir;
    IniSettings ini((dir / "t.ini").string());
    const double when = Utils::EncodeDateTime(2024, 2, 29, 23, 59, 59, 999);
    ini.WriteDateTime("S", "When", when);
    // A leap day and the last millisecond of a day both survive the UTC text form with its Z.
    EXPECT_EQ(ini.ReadString("S", "When", ""), "2024-02-29T23:59:59.999Z");
    EXPECT_EQ(ini.ReadDateTime("S", "When", 0), when);

    const double utc = Utils::EncodeDateTime(2023, 7, 14, 13, 45, 30, 0);
    // An offset in +hh:mm or -hhmm form is subtracted to reach UTC, no zone is taken as UTC, and a
    // date alone gives midnight; an invalid month, a leap day in a common year, a dotted form,
    // trailing junk and empty text give the default -1.
    const std::pair<const char*, double> cases[] = {
        {"2023-07-14T13:45:30Z", utc},
        {"2023-07-14T15:45:30.000+02:00", utc},
        {"2023-07-14T12:45:30-0100", utc},
        {"2023-07-14T13:45:30", utc},
        {"2023-07-14", Utils::EncodeDate(2023, 7, 14)},
        {"2023-13-14T13:45:30Z", -1},
        {"2023-02-29T00:00:00Z", -1},
        {"14.07.2023", -1},
        {"2023-07-14T13:45:30Zjunk", -1},
        {"", -1},
    };
    for (const auto& [text, expected] : cases) {
        ini.WriteString("S", "T", text);
        EXPECT_NEAR(ini.ReadDateTime("S", "T", -1), expected, 1e-9) << text;
    }
    // A NaN time has no text form, so the key gets an empty value, which the reader returns
    // instead of "x".
    ini.WriteDateTime("S", "Bad", std::nan(""));
    EXPECT_EQ(ini.ReadString("S", "Bad", "x"), "");
    EXPECT_EQ(ini.ReadDateTime("S", "Missing", 5.0), 5.0);
}

TEST(Inisettings, Windows1252FileIsReadAndWrittenBackByteForByte)
{
    TempDir dir;
    const auto path = dir / "accents.fbp";
    const std::string bytes =
        "[SOURCE_FILES]\r\nSrc_Folder=C:\\Donn\xE9" "es\\Ligne \xE0 1\r\nNote=<< caf\xE9 \x80 >>\r\n\r\n";
    WriteFile(path, bytes);
    {
        IniSettings ini(path.string());
        EXPECT_EQ(ini.Encoding(), App::IniEncoding::Windows1252);
        // Each high byte comes back as its multi-byte UTF-8 form.
        EXPECT_EQ(ini.ReadString("SOURCE_FILES", "Src_Folder", ""),
                  "C:\\Donn\xC3\xA9" "es\\Ligne \xC3\xA0 1");
        EXPECT_EQ(ini.ReadString("SOURCE_FILES", "Note", "", true), " caf\xC3\xA9 \xE2\x82\xAC ");
        // With no write the bytes are already identical while the object lives, and they stay so
        // after destruction.
        EXPECT_EQ(ReadFile(path), bytes);  // written back at once, unchanged
    }
    EXPECT_EQ(ReadFile(path), bytes);

    // Text that Windows-1252 cannot hold switches the file to UTF-8 with a mark.
    {
        IniSettings ini(path.string());
        // The value has characters with no Windows-1252 byte, so the save cannot keep the old
        // encoding.
        ini.WriteString("SOURCE_FILES", "Japanese", "\xE6\x97\xA5\xE6\x9C\xAC");
    }
    const std::string utf8 = ReadFile(path);
    EXPECT_EQ(utf8.substr(0, 3), "\xEF\xBB\xBF");
    IniSettings ini(path.string(), true);
    EXPECT_EQ(ini.Encoding(), App::IniEncoding::Utf8Bom);
    EXPECT_EQ(ini.ReadString("SOURCE_FILES", "Japanese", ""), "\xE6\x97\xA5\xE6\x9C\xAC");
    // The earlier value survives the conversion unchanged as text.
    EXPECT_EQ(ini.ReadString("SOURCE_FILES", "Src_Folder", ""), "C:\\Donn\xC3\xA9" "es\\Ligne \xC3\xA0 1");
}

// A file without a byte-order mark is read in the encoding its bytes show: valid UTF-8 with
// letters beyond ASCII (a Linux editor's file) as UTF-8, anything else as Windows-1252; each
// is written back in the encoding it was read in.
TEST(Inisettings, AFileWithoutAMarkIsReadAsUtf8WhenItsBytesAreUtf8)
{
    // One input file: a label for traces, its bytes, the encoding it must be detected as, and the
    // expected value.
    struct Case {
        const char* name;
        std::string bytes;
        App::IniEncoding encoding;
        std::string value;  // of [SOURCE_FILES] Src_Files_0, as UTF-8
    };
    // In the mixed case the valid two-byte pair is also taken byte by byte as Windows-1252, so its
    // two bytes become four in UTF-8; an all-ASCII file counts as Windows-1252.
    const Case cases[] = {
        {"Utf8", "[SOURCE_FILES]\nSrc_Files_0=S\xC3\xBCrvey.txt\n", App::IniEncoding::Utf8, "S\xC3\xBCrvey.txt"},
        {"Utf8CrLf", "[SOURCE_FILES]\r\nSrc_Files_0=\xE6\x97\xA5 S\xC3\xBCrvey.txt\r\n\r\n",
         App::IniEncoding::Utf8, "\xE6\x97\xA5 S\xC3\xBCrvey.txt"},
        {"Windows1252", "[SOURCE_FILES]\r\nSrc_Files_0=S\xFCrvey.txt\r\n", App::IniEncoding::Windows1252,
         "S\xC3\xBCrvey.txt"},
        // One byte that UTF-8 cannot hold makes the whole file Windows-1252.
        {"Windows1252LooksUtf8InPart", "[SOURCE_FILES]\r\nSrc_Files_0=S\xC3\xBCrvey \xE9.txt\r\n",
         App::IniEncoding::Windows1252, "S\xC3\x83\xC2\xBCrvey \xC3\xA9.txt"},
        {"Ascii", "[SOURCE_FILES]\r\nSrc_Files_0=Survey.txt\r\n", App::IniEncoding::Windows1252, "Survey.txt"},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = dir / (std::string(c.name) + ".fbp");
        WriteFile(path, c.bytes);
        {
            IniSettings ini(path.string());
            EXPECT_EQ(ini.Encoding(), c.encoding);
            EXPECT_EQ(ini.ReadString("SOURCE_FILES", "Src_Files_0", ""), c.value);
        }
        // Opening and closing without writes leaves the bytes untouched, line endings included, so
        // LF files stay LF.
        EXPECT_EQ(ReadFile(path), c.bytes);  // nothing changed: the file stays as it was

        // A change written back keeps the file's encoding: UTF-8 stays without a mark.
        {
            IniSettings ini(path.string());
            // Adding a key forces a rewrite in the detected encoding.
            ini.WriteString("SOURCE_FILES", "Note", "caf\xC3\xA9");
        }
        IniSettings again(path.string(), true);
        EXPECT_EQ(again.Encoding(), c.encoding);
        EXPECT_EQ(again.ReadString("SOURCE_FILES", "Src_Files_0", ""), c.value);
        EXPECT_EQ(again.ReadString("SOURCE_FILES", "Note", ""), "caf\xC3\xA9");
        const std::string written = ReadFile(path);
        EXPECT_NE(written.substr(0, 3), "\xEF\xBB\xBF");
        // The new key is written as UTF-8 in a UTF-8 file and as one byte per character in a
        // Windows-1252 file, followed by CR LF either way.
        EXPECT_NE(written.find(c.encoding == App::IniEncoding::Utf8 ? "Note=caf\xC3\xA9\r\n" : "Note=caf\xE9\r\n"),
                  std::string::npos);
    }
}

// A file starting with a UTF-8 or UTF-16 little-endian mark is read in that encoding and keeps it,
// mark included, when written.
TEST(Inisettings, FilesWithAByteOrderMarkKeepTheirEncoding)
{
    TempDir dir;
    const auto utf8 = dir / "utf8.ini";
    const std::string utf8Bytes = "\xEF\xBB\xBF[S]\r\nK=\xC3\xA9t\xC3\xA9\r\n\r\n";
    WriteFile(utf8, utf8Bytes);
    {
        IniSettings ini(utf8.string());
        EXPECT_EQ(ini.ReadString("S", "K", ""), "\xC3\xA9t\xC3\xA9");
    }
    EXPECT_EQ(ReadFile(utf8), utf8Bytes);

    const auto utf16 = dir / "utf16.ini";
    // "[S]\r\nK=é\r\n\r\n" in UTF-16 little-endian with its mark.
    const std::string ascii = "[S]\r\nK=\xE9\r\n\r\n";
    // Appending a zero after each byte forms its UTF-16LE unit, which holds here because each byte
    // is read as the code point of the same value.
    std::string utf16Bytes = "\xFF\xFE";
    for (char c : ascii) {
        utf16Bytes += c;
        utf16Bytes += '\0';
    }
    WriteFile(utf16, utf16Bytes);
    {
        IniSettings ini(utf16.string());
        EXPECT_EQ(ini.Encoding(), App::IniEncoding::Utf16LeBom);
        EXPECT_EQ(ini.ReadString("S", "K", ""), "\xC3\xA9");
        // Kept in memory and saved by the destructor in UTF-16.
        ini.WriteString("S", "J", "\xE6\x97\xA5");
    }
    IniSettings ini(utf16.string(), true);
    EXPECT_EQ(ini.ReadString("S", "J", ""), "\xE6\x97\xA5");
    EXPECT_EQ(ReadFile(utf16).substr(0, 2), "\xFF\xFE");
}

TEST(Inisettings, ReadOnlyNeverTouchesTheFile)
{
    TempDir dir;
    const auto path = dir / "ro.ini";
    const std::string bytes = "; kept comment\n[S]\nK = v \n";
    WriteFile(path, bytes);
    // Moving the time stamp an hour back makes any rewrite visible, even one with identical bytes.
    const auto stamp = fs::last_write_time(path) - std::chrono::hours(1);
    fs::last_write_time(path, stamp);
    {
        IniSettings ini(path.string(), true);
        EXPECT_TRUE(ini.IsValid());
        // Blanks around key and value are trimmed on read.
        EXPECT_EQ(ini.ReadString("S", "K", ""), "v");
        ini.WriteString("S", "K", "changed");
        EXPECT_FALSE(ini.Save());
    }
    EXPECT_EQ(ReadFile(path), bytes);
    EXPECT_EQ(fs::last_write_time(path), stamp);
    // No temporary or backup file appears beside it.
    EXPECT_EQ(CountFiles(dir.Path()), 1u);

    // A missing file and its folder are not created.
    {
        IniSettings ini((dir / "nofolder" / "x.ini").string(), true);
        EXPECT_EQ(ini.ReadString("S", "K", "d"), "d");
    }
    {
        IniSettings ini((dir / "missing.ini").string(), true);
        // A missing file does not make a read-only object invalid.
        EXPECT_TRUE(ini.IsValid());
    }
    EXPECT_FALSE(fs::exists(dir / "nofolder"));
    EXPECT_FALSE(fs::exists(dir / "missing.ini"));
}

TEST(Inisettings, SaveIntoAFolderThatCannotBeWritten)
{
    TempDir dir;
    // A regular file named plain stands where a folder is needed, so plain/s.ini can never be
    // created.
    WriteFile(dir / "plain", "not a folder");
    // Records messages raised while it lives, so the tests can count and inspect them.
    TestSupport::ScopedRecordingMessageService messages;
    {
        IniSettings ini((dir / "plain" / "s.ini").string());
        EXPECT_FALSE(ini.IsValid());
        // No file could be read, so reads fall back to defaults.
        EXPECT_EQ(ini.ReadString("S", "K", "d"), "d");
        ini.WriteString("S", "K", "v");  // kept in memory, must not fail
        EXPECT_EQ(ini.ReadString("S", "K", "d"), "v");
        EXPECT_FALSE(ini.Save());
    }
    EXPECT_EQ(ReadFile(dir / "plain"), "not a folder");

    // A file whose folder turns into a regular file: the save fails, is reported by Save
    // and, for changes nobody saved, by the destructor.
    const auto folder = dir / "gone";
    {
        IniSettings ini((folder / "s.ini").string());
        ASSERT_TRUE(ini.IsValid());
        // Removing the folder and putting a file of the same name in its place makes the next save
        // fail.
        fs::remove_all(folder);
        WriteFile(folder, "now a file");
        ini.WriteString("S", "K", "v");
        EXPECT_FALSE(ini.Save());
        EXPECT_FALSE(ini.IsValid());
        EXPECT_FALSE(ini.LastError().empty());
        // A failed Save reports only through its result and LastError, raising no message.
        EXPECT_TRUE(messages.Messages().empty());
        // This change stays unsaved, and that is what makes the destructor report.
        ini.WriteString("S", "K", "w");
    }
    // Exactly one error, raised by the destructor, and its text names the lost folder.
    ASSERT_EQ(messages.Messages().size(), 1u);
    EXPECT_EQ(messages.Messages()[0].kind, App::MessageKind::Error);
    EXPECT_NE(messages.Messages()[0].text.find("gone"), std::string::npos);
    // The file that took the folder's place was not overwritten.
    EXPECT_EQ(ReadFile(folder), "now a file");
}

TEST(Inisettings, FailedSaveLeavesTheOldContentAndNoTemporary)
{
    TempDir dir;
    TestSupport::ScopedRecordingMessageService messages;  // takes the destructor's report
    const auto path = dir / "s.ini";
    IniSettings ini(path.string());
    ini.WriteString("S", "K", "v");
    ASSERT_TRUE(ini.Save());
    EXPECT_EQ(ReadFile(path), "[S]\r\nK=v\r\n\r\n");
    // The file replaced by a folder that holds a file: the rename must fail.
    fs::remove(path);
    // A non-empty folder at the target path cannot be replaced by renaming a file onto it.
    fs::create_directory(path);
    WriteFile(path / "inside", "keep");
    ini.WriteString("S", "K", "w");
    EXPECT_FALSE(ini.Save());
    EXPECT_EQ(ReadFile(path / "inside"), "keep");
    // Only the folder named s.ini remains, so no temporary was left behind.
    EXPECT_EQ(CountFiles(dir.Path()), 1u);
}

TEST(Inisettings, SaveKeepsTheFilePermissions)
{
    TempDir dir;
    const auto path = dir / "p.ini";
    WriteFile(path, "[S]\r\nK=v\r\n\r\n");
    // Owner read-write plus group read; after the rewrite exactly these bits must remain.
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    {
        IniSettings ini(path.string());
        ini.WriteString("S", "K", "w");
    }
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST(Inisettings, BytesThatAreNotUtf8AreTakenAsWindows1252)
{
    TempDir dir;
    const auto path = dir / "w.ini";
    {
        IniSettings ini(path.string());
        ini.WriteString("S", "Folder", "Donn\xE9" "es");
        // The byte, invalid as UTF-8, is taken as Windows-1252 and read back as its two-byte UTF-8
        // form, while the file keeps the single byte.
        EXPECT_EQ(ini.ReadString("S", "Folder", ""), "Donn\xC3\xA9" "es");
    }
    EXPECT_EQ(ReadFile(path), "[S]\r\nFolder=Donn\xE9" "es\r\n\r\n");
}

TEST(Inisettings, CStringReadCopiesWholeCharactersOnly)
{
    TempDir dir;
    IniSettings ini((dir / "c.ini").string());
    ini.WriteString("S", "K", "ab\xC3\xA9" "cd");
    char buffer[4];
    // Four bytes leave room for three content bytes plus the terminator; "ab" takes two, and the
    // next character needs two more, so copying stops at "ab".
    ini.ReadString("S", "K", "", buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "ab");
    char big[16];
    ini.ReadString("S", "Missing", "dflt", big, sizeof big);
    EXPECT_STREQ(big, "dflt");
    ini.ReadString("S", "K", "", big, sizeof big);
    EXPECT_STREQ(big, "ab\xC3\xA9" "cd");
}

TEST(Inisettings, DefaultLocation)
{
    TempDir dir;
    EXPECT_EQ(IniSettings::GetDefaultFileName(), "test_framework_app.ini");
    const std::string user = (dir / "user").string();
    const std::string program = (dir / "program").string();
    fs::create_directory(program);

    // Never the program's folder, even when it can be written: the per-user folder, created.
    EXPECT_EQ(IniSettings::ChooseDefaultFolder(user, program, "app.ini"), user);
    // The per-user folder did not exist before the call, so choosing it created it, and the
    // program folder was left empty.
    EXPECT_TRUE(fs::is_directory(user));
    EXPECT_TRUE(fs::is_empty(program));
    // The per-user folder when the file exists there.
    fs::create_directories(user);
    WriteFile(fs::path(user) / "app.ini", "");
    EXPECT_EQ(IniSettings::ChooseDefaultFolder(user, program, "app.ini"), user);
    // The per-user folder, created, when the program's folder cannot be written.
    WriteFile(dir / "plain", "x");
    const std::string user2 = (dir / "user2" / "Orvo" / "app").string();
    // The program folder lies under a regular file and cannot be written; the nested per-user
    // folder is created recursively.
    EXPECT_EQ(IniSettings::ChooseDefaultFolder(user2, (dir / "plain" / "bin").string(), "app.ini"), user2);
    EXPECT_TRUE(fs::is_directory(user2));

    // With the file in the per-user folder of the configuration home, the default path.
    const char* saved = std::getenv("XDG_CONFIG_HOME");
    // The old value is kept so it can be restored after the variable points into the temporary
    // folder.
    const std::string savedText = saved ? saved : "";
    ::setenv("XDG_CONFIG_HOME", (dir / "xdg").c_str(), 1);
    // The default path is the configuration home, two further folder levels, then the default file
    // name.
    const fs::path appFolder = dir / "xdg" / "Orvo" / "test_framework_app";
    fs::create_directories(appFolder);
    WriteFile(appFolder / "test_framework_app.ini", "[S]\r\nK=from user\r\n");
    EXPECT_EQ(IniSettings::GetDefaultPath(), (appFolder / "test_framework_app.ini").string());
    {
        // An empty path selects the default path; read-only keeps the check from writing there.
        IniSettings ini("", true);
        EXPECT_EQ(ini.ReadString("S", "K", ""), "from user");
    }
    // Restores the old value, or removes the variable if none was set, so later tests see the
    // original environment.
    if (saved)
        ::setenv("XDG_CONFIG_HOME", savedText.c_str(), 1);
    else
        ::unsetenv("XDG_CONFIG_HOME");
}

TEST(Inisettings, EraseSectionAndDeleteKey)
{
    TempDir dir;
    IniSettings ini((dir / "e.ini").string());
    ini.WriteString("A", "K", "1");
    ini.WriteString("B", "K", "2");
    // DeleteKey and EraseSection match names without regard to case, and names that do not exist
    // are ignored.
    ini.DeleteKey("a", "k");
    EXPECT_FALSE(ini.ValueExists("A", "K"));
    // Removing the last key leaves the section in place, empty.
    EXPECT_TRUE(ini.SectionExists("A"));
    ini.EraseSection("b");
    EXPECT_FALSE(ini.SectionExists("B"));
    ini.DeleteKey("Nope", "K");
    ini.EraseSection("Nope");
    // ToText renders the in-memory copy in file format: only the empty A remains.
    EXPECT_EQ(ini.ToText(), "[A]\r\n\r\n");
}

TEST(Inisettings, TwoObjectsOnOneFileKeepEachOthersChanges)
{
    TempDir dir;
    const auto path = dir / "shared.ini";
    // Several objects share one file: each save rereads it and applies only its own changes, so
    // changes others saved meanwhile survive.
    WriteFile(path, "[S]\r\nA=1\r\nB=1\r\nC=1\r\nGone=1\r\n\r\n[Old]\r\nX=1\r\n\r\n");
    {
        IniSettings first(path.string());
        {
            // On leaving scope, second saves B=2, the new key New and the removal of Gone.
            IniSettings second(path.string());
            second.WriteString("S", "B", "2");
            second.WriteString("S", "New", "2");
            second.DeleteKey("S", "Gone");
        }  // saved when destroyed
        // The first object read the file before: its unchanged keys and the value it
        // writes as it stands must not undo the second's changes.
        first.WriteString("S", "A", "3");
        // B gets the value first read, which does not count as a change, so the B=2 saved by
        // second is kept.
        first.WriteString("S", "B", "1");
        // Erasing Old and then writing to it leaves the section holding only Y.
        first.EraseSection("Old");
        first.WriteString("Old", "Y", "3");
        EXPECT_TRUE(first.Save());
        EXPECT_EQ(first.ReadString("S", "New", ""), "2");  // the merged file is its copy now
        {
            IniSettings third(path.string());
            // third loads the file as first saved it and changes only C.
            third.WriteString("S", "C", "4");
        }
    }
    EXPECT_EQ(ReadFile(path), "[S]\r\nA=3\r\nB=2\r\nC=4\r\nNew=2\r\n\r\n[Old]\r\nY=3\r\n\r\n");

    // A file removed under the object gets its whole copy back.
    {
        IniSettings ini(path.string());
        fs::remove(path);
        // There is no file left to merge with, so the save writes the whole in-memory copy.
        ini.WriteString("S", "A", "5");
    }
    EXPECT_EQ(ReadFile(path), "[S]\r\nA=5\r\nB=2\r\nC=4\r\nNew=2\r\n\r\n[Old]\r\nY=3\r\n\r\n");
}
