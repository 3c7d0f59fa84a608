/*
 * Checks the path and file helpers in Utils: taking paths apart and joining them, making absolute
 * paths, editing C strings in place, cleaning file names, numbering files, finding program and
 * user folders, creating folders, and reading file size and time. Tests that touch the disk work
 * inside a TestSupport::TempDir, and one test changes environment variables and puts them back.
 */
#include <cerrno>
#include <cstdlib>
#include <gtest/gtest.h>
#include <unistd.h>

#include "framework/utils/Datetimeutils.h"
#include "framework/utils/Pathutils.h"
#include "support/Testutils.h"

using namespace Utils;
namespace fs = std::filesystem;

// One row gives a path and the expected result of each part function for it.
struct PartsCase {
    const char* path;
    const char* name;
    const char* nameWithoutExt;
    const char* folder;
    const char* ext;
    const char* withoutExt;
};

TEST(Pathutils, PathPartsTable)
{
    const PartsCase cases[] = {
        {"", "", "", "", "", ""},
        {"/data/run/log.09.txt", "log.09.txt", "log.09", "/data/run", "txt", "/data/run/log.09"},
        {"log.txt", "log.txt", "log", "", "txt", "log"},
        {"/x.txt", "x.txt", "x", "/", "txt", "/x"},
        {"/data/run/", "", "", "/data/run", "", "/data/run/"},
        {"/data/noext", "noext", "noext", "/data", "", "/data/noext"},
        {"/data/file.", "file.", "file", "/data", "", "/data/file"},
        {"C:\\Survey\\Line 12.sps", "Line 12.sps", "Line 12", "C:\\Survey", "sps", "C:\\Survey/Line 12"},
        {"C:\\a.b", "a.b", "a", "C:\\", "b", "C:\\a"},
        {"/data.d/log", "log", "log", "/data.d", "", "/data.d/log"},
        {"rel/dir//f.csv", "f.csv", "f", "rel/dir", "csv", "rel/dir/f"},
        {"/a/log 12:30.txt", "log 12:30.txt", "log 12:30", "/a", "txt", "/a/log 12:30"},
    };
    for (const PartsCase& c : cases) {
        SCOPED_TRACE(c.path);
        // Each pair of functions that do the same job must agree on every row: the two name
        // getters, and RemoveExtension with GetPathWithoutExtension.
        EXPECT_EQ(GetFileNameOrEmpty(c.path), c.name);
        EXPECT_EQ(GetFileNameOf(c.path), c.name);
        EXPECT_EQ(GetFileNameWithoutExtension(c.path), c.nameWithoutExt);
        EXPECT_EQ(GetFolderOf(c.path), c.folder);
        EXPECT_EQ(GetExtensionWithoutDot(c.path), c.ext);
        EXPECT_EQ(GetPathWithoutExtension(c.path), c.withoutExt);
        EXPECT_EQ(RemoveExtension(c.path), c.withoutExt);
    }
}

// An empty folder gives the bare name, not "/a.txt". ChangeExtension with "" drops the extension
// and adds one where none was. AddExtensionIfMissing compares case-sensitively, so "data.CSV"
// still gets ".csv", and an empty path stays empty.
TEST(Pathutils, JoinChangeAndAddExtension)
{
    EXPECT_EQ(JoinPath("/data", "a.txt"), "/data/a.txt");
    EXPECT_EQ(JoinPath("/", "a.txt"), "/a.txt");
    EXPECT_EQ(JoinPath("", "a.txt"), "a.txt");  // never the root
    EXPECT_EQ(ChangeExtension("/d/a.txt", "csv"), "/d/a.csv");
    EXPECT_EQ(ChangeExtension("/d/a.txt", ""), "/d/a");
    EXPECT_EQ(ChangeExtension("a", "db"), "a.db");
    EXPECT_EQ(AddExtensionIfMissing("data.CSV", "csv"), "data.CSV.csv");
    EXPECT_EQ(AddExtensionIfMissing("data.csv", "csv"), "data.csv");
    EXPECT_EQ(AddExtensionIfMissing("data", ""), "data");
    EXPECT_EQ(AddExtensionIfMissing("", "csv"), "");
}

// Relative paths are resolved against the working directory, "." and ".." are folded away, a
// trailing slash is dropped, ".." above the root stays at "/", and an empty path stays empty.
TEST(Pathutils, FullPathIsAbsoluteAndNormal)
{
    const std::string cwd = fs::current_path().string();
    EXPECT_EQ(GetFullPath(""), "");
    EXPECT_EQ(GetFullPath("/a/b/../c/./d.txt"), "/a/c/d.txt");
    EXPECT_EQ(GetFullPath("x/y.txt"), cwd + "/x/y.txt");
    EXPECT_EQ(GetFullPath("/a/b/.."), "/a");
    EXPECT_EQ(GetFullPath("/a/b/"), "/a/b");
    EXPECT_EQ(GetFullPath("/.."), "/");
    EXPECT_EQ(GetFullPathWithoutExtension("x/y.txt"), cwd + "/x/y");
    EXPECT_EQ(GetFullPathWithoutExtension("y.txt"), cwd + "/y");
}

// The in-place forms rewrite the buffer. The extension keeps its dot and its case, and the base
// name loses both the folder and the last extension only ("archive.tar"). A dot in a folder name
// is left alone, and a name with no extension gives "".
TEST(Pathutils, InPlaceForms)
{
    char a[] = "/data/archive.ZIP";
    GetExtensionInPlace(a);
    EXPECT_STREQ(a, ".ZIP");
    char b[] = "/data/archive.tar.gz";
    GetBaseNameInPlace(b);
    EXPECT_STREQ(b, "archive.tar");
    char c[] = "/data.d/archive.zip";
    RemoveExtensionInPlace(c);
    EXPECT_STREQ(c, "/data.d/archive");
    char d[] = "/data.d/noext";
    RemoveExtensionInPlace(d);
    EXPECT_STREQ(d, "/data.d/noext");
    char e[] = "noext";
    GetExtensionInPlace(e);
    EXPECT_STREQ(e, "");
}

// One row gives a name, the text that replaces each forbidden character, and the expected result.
struct SafeCase {
    const char* name;
    const char* replacement;
    const char* expected;
};

// Reserved device names are wrapped in underscores, whatever their case and whatever the
// replacement. A name with an extension, or COM10, is not reserved. Each forbidden character is
// replaced by the given text, which may be empty or several characters long.
TEST(Pathutils, MakeSafeFileName)
{
    const SafeCase cases[] = {
        {"con", "-", "_con_"},       {"CLOCK$", "-", "_CLOCK$_"}, {"Lpt9", "", "_Lpt9_"},
        {"con.txt", "-", "con.txt"}, {"a/b:c", "-", "a-b-c"},     {"a*b?c\"d<e>f|g\\h", "_", "a_b_c_d_e_f_g_h"},
        {"COM10", "-", "COM10"},     {"x:y", "", "xy"},           {"nul", "<>", "_nul_"},
        {"a|b", "<>", "a<>b"},
    };
    for (const SafeCase& c : cases)
        EXPECT_EQ(MakeSafeFileName(c.name, c.replacement), c.expected) << c.name;
}

TEST(Pathutils, GetNumberedFileNameTakesTheFirstGap)
{
    TestSupport::TempDir dir;
    const std::string base = (dir / "log").string();
    EXPECT_EQ(GetNumberedFileName(base, "txt", false), base + ".00.txt");
    EXPECT_EQ(GetNumberedFileName(base, "txt", true), base + ".00.txt");

    TestSupport::WriteFile(base + ".00.txt", "");
    TestSupport::WriteFile(base + ".02.txt", "");
    EXPECT_EQ(GetNumberedFileName(base, "txt", false), base + ".01.txt");
    EXPECT_EQ(GetNumberedFileName(base, "txt", true), base + ".00.txt");

    // This writes .01 to .10 with two-digit padding, so .00 to .10 all exist and the first gap is
    // .11.
    for (int n = 1; n <= 10; ++n)
        TestSupport::WriteFile(base + (n < 10 ? ".0" : ".") + std::to_string(n) + ".txt", "");
    EXPECT_EQ(GetNumberedFileName(base, "txt", false), base + ".11.txt");
    EXPECT_EQ(GetNumberedFileName(base, "txt", true), base + ".10.txt");
}

// One row gives a path, the step to apply, and the expected path.
struct StepCase {
    const char* path;
    int step;
    const char* expected;
};

// The number before the extension moves by the step, keeps its width and widens when it carries
// (099 to 100). A name without a number gets ".000" when stepping up and is unchanged when
// stepping down. A step never goes below 0, and an empty path or a path with no extension stays as
// it is.
TEST(Pathutils, StepFileNumber)
{
    const StepCase cases[] = {
        {"/d/log.09.txt", 1, "/d/log.10.txt"},   {"/d/log.10.txt", -1, "/d/log.09.txt"},
        {"/d/log.txt", 1, "/d/log.000.txt"},     {"/d/log.txt", -1, "/d/log.txt"},
        {"r.5.txt", -1, "r.4.txt"},              {"r.0.txt", -1, "r.0.txt"},
        {"r.9.txt", 1, "r.10.txt"},              {"r.099.txt", 1, "r.100.txt"},
        {"", 1, ""},                             {"/d.x/log", 1, "/d.x/log"},
    };
    for (const StepCase& c : cases)
        EXPECT_EQ(StepFileNumber(c.path, c.step), c.expected) << c.path << " by " << c.step;
    // These two match stepping by +1 and -1.
    EXPECT_EQ(NextNumberedFileName("a.01.log"), "a.02.log");
    EXPECT_EQ(PreviousNumberedFileName("a.01.log"), "a.00.log");
}

TEST(Pathutils, FoldersOfTheProgramAndTheUser)
{
    // The application name is the name of the test executable, and the folder joined to it gives
    // the full executable path.
    EXPECT_EQ(GetApplicationName(), "test_framework_utils");
    EXPECT_TRUE(fs::is_directory(GetExeFolder()));
    EXPECT_EQ(JoinPath(GetExeFolder(), GetApplicationName()), GetExePath());

    // The old values are copied into strings before setenv runs, because a later setenv may
    // invalidate the pointer getenv returned.
    const char* savedXdg = std::getenv("XDG_CONFIG_HOME");
    const std::string saved = savedXdg ? savedXdg : "";
    const char* savedHomeText = std::getenv("HOME");
    const std::string savedHome = savedHomeText ? savedHomeText : "";
    ::setenv("XDG_CONFIG_HOME", "/tmp/xdg-test", 1);
    // An absolute XDG_CONFIG_HOME is used as given, and the maker folder adds a fixed folder plus
    // the given name beneath it.
    EXPECT_EQ(GetUserAppDataFolder(), "/tmp/xdg-test");
    EXPECT_EQ(GetMakerAppDataFolder("Tessor"), "/tmp/xdg-test/Orvo/Tessor");
    ::setenv("XDG_CONFIG_HOME", "relative", 1);  // not absolute: ignored
    ::setenv("HOME", "/home/someone", 1);
    // A relative XDG_CONFIG_HOME is ignored, and HOME/.config is used instead.
    EXPECT_EQ(GetUserAppDataFolder(), "/home/someone/.config");
    // Each variable is restored, or unset if it had no value, so later tests see the original
    // environment. A failed EXPECT does not return early, so this always runs.
    if (savedXdg)
        ::setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    else
        ::unsetenv("XDG_CONFIG_HOME");
    if (savedHomeText)
        ::setenv("HOME", savedHome.c_str(), 1);
    else
        ::unsetenv("HOME");
}

// An empty path fails. Missing levels are all created, and an existing folder counts as success. A
// regular file where a folder should be fails, whether it is the target or a parent.
TEST(Pathutils, EnsureFolderExists)
{
    TestSupport::TempDir dir;
    EXPECT_FALSE(EnsureFolderExists(""));
    EXPECT_TRUE(EnsureFolderExists((dir / "a" / "b" / "c").string()));
    EXPECT_TRUE(fs::is_directory(dir / "a" / "b" / "c"));
    EXPECT_TRUE(EnsureFolderExists(dir.Path().string()));
    TestSupport::WriteFile(dir / "plain", "x");
    EXPECT_FALSE(EnsureFolderExists((dir / "plain" / "sub").string()));
    EXPECT_FALSE(EnsureFolderExists((dir / "plain").string()));
}

// A missing path and a folder both report size 0.
TEST(Pathutils, FileSizeDateAndClose)
{
    TestSupport::TempDir dir;
    const std::string path = (dir / "f.bin").string();
    TestSupport::WriteFile(path, "12345");
    EXPECT_EQ(GetFileSize(path), 5);
    EXPECT_EQ(GetFileSize((dir / "missing").string()), 0);
    EXPECT_EQ(GetFileSize(dir.Path().string()), 0);

    std::FILE* file = std::fopen(path.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    std::fgetc(file);
    // The FILE* overload reports the whole size without moving the read position, as ftell still
    // being 1 shows.
    EXPECT_EQ(GetFileSize(file), 5);
    EXPECT_EQ(std::ftell(file), 1);  // the position is kept
    // CloseFileHandle sets the pointer to null, so a second call on it still returns 0.
    EXPECT_EQ(CloseFileHandle(&file), 0);
    EXPECT_EQ(file, nullptr);
    EXPECT_EQ(CloseFileHandle(&file), 0);
    EXPECT_EQ(GetFileSize(static_cast<std::FILE*>(nullptr)), 0);

    EXPECT_EQ(GetFileDateTime((dir / "missing").string()), 0.0);
    const double written = GetFileDateTime(path);
    // The file time is in days, so the one-minute tolerance is written as 60/86400.
    EXPECT_NEAR(written, NowDateTime(), 60.0 / 86400.0);
}

TEST(Pathutils, FileAccessErrorTexts)
{
    // errno is set before each call because the text depends on it: 0 gives the generic wording,
    // and otherwise the system's description of the error follows the path.
    errno = 0;
    EXPECT_EQ(FileAccessErrorText("/data/a.txt"), "Unable to access file - /data/a.txt");
    errno = ENOENT;
    EXPECT_EQ(FileAccessErrorText("/data/b.txt"), "File: /data/b.txt - No such file or directory");
}
