// The opener of files to write: it cuts a plain file only once it knows it is one.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

#include <sys/stat.h>

#include "framework/utils/Pathutils.h"
#include "framework/utils/Stringutils.h"
#include "support/Testutils.h"

namespace {

namespace fs = std::filesystem;

// The opener cuts a plain file only once it knows it is one, and refuses every other kind
// of entry with errno saying why; appending keeps what is there.
TEST(PlainFileWriter, RefusesEveryEntryThatIsNoPlainFile)
{
    TestSupport::TempDir dir;
    fs::create_directory(dir / "folder");
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0644), 0);
    fs::create_symlink("pipe", dir / "link");
    errno = 0;
    EXPECT_EQ(Utils::OpenPlainFileForWriting((dir / "folder").c_str()), -1);
    EXPECT_EQ(errno, EISDIR);
    for (const char* name : {"pipe", "link"}) {
        errno = 0;
        EXPECT_EQ(Utils::OpenPlainFileForWriting((dir / name).c_str()), -1) << name;
        EXPECT_EQ(errno, ENODEV) << name;
        EXPECT_EQ(Utils::FileAccessErrorText((dir / name).string()),
                  "File: " + (dir / name).string() + " - it is not a plain file");
    }
    TestSupport::WriteFile(dir / "kept.txt", "old\r\n");
    ASSERT_TRUE(Utils::WriteLinesToFile(dir / "kept.txt", {"new"}, true));
    EXPECT_EQ(TestSupport::ReadFile(dir / "kept.txt"), "old\r\nnew\r\n");
    ASSERT_TRUE(Utils::WritePlainFile((dir / "kept.txt").string(), "x"));
    EXPECT_EQ(TestSupport::ReadFile(dir / "kept.txt"), "x");
}

}  // namespace
