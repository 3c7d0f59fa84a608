// The one writer that replaces a file whole, over every kind of entry that can stand at the
// name: it writes or refuses, and either way leaves no temporary file and no other entry
// changed. A link stays a link (the file it points to takes the bytes); a link that points
// nowhere yet makes the file it names.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "framework/utils/Pathutils.h"
#include "support/Filesizelimit.h"
#include "support/Testutils.h"

namespace {

namespace fs = std::filesystem;

// Each entry under the folder: its kind, and a file's permission bits and bytes or a
// link's target. Pipes are looked at, never opened.
std::map<std::string, std::string> Snapshot(const fs::path& folder)
{
    std::map<std::string, std::string> entries;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const std::string name = entry.path().lexically_relative(folder).string();
        struct stat st {};
        ::lstat(entry.path().c_str(), &st);
        if (S_ISLNK(st.st_mode))
            entries[name] = "link " + fs::read_symlink(entry.path()).string();
        else if (S_ISREG(st.st_mode))
            entries[name] = "file " + std::to_string(st.st_mode & 07777) + " " + TestSupport::ReadFile(entry.path());
        else if (S_ISDIR(st.st_mode))
            entries[name] = "folder";
        else
            entries[name] = "other";
    }
    return entries;
}

mode_t NewFileMode()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

struct ReplacingCase {
    const char* name;
    const char* target;  // the name handed to the writer
    std::function<void(const fs::path& dir)> make;  // what stands there before
    const char* holder;  // the file that takes the bytes; nullptr when it is refused
    mode_t mode;         // the holder's permission bits after the write
    int error;           // errno when refused
    const char* reason;  // the reason given when refused
    rlim_t sizeLimit = 0;  // a disk that fills up after so many bytes
    bool bindsRootToo = true;  // permission bits do not stop root
};

TEST(WriteFileReplacing, EveryKindOfEntryAtTheName)
{
    const std::string bytes = "new bytes\r\n";
    const auto old = [](const fs::path& file, mode_t mode) {
        TestSupport::WriteFile(file, "old\r\n");
        fs::permissions(file, static_cast<fs::perms>(mode));
    };
    const std::vector<ReplacingCase> cases{
        {"NewFile", "out.txt", [](const fs::path&) {}, "out.txt", NewFileMode(), 0, ""},
        {"FileKeepsItsPermissions", "out.txt", [&](const fs::path& d) { old(d / "out.txt", 0640); },
         "out.txt", 0640, 0, ""},
        {"LinkToAFile", "out.txt",
         [&](const fs::path& d) {
             fs::create_directory(d / "real");
             old(d / "real" / "out.txt", 0600);
             fs::create_symlink("real/out.txt", d / "out.txt");
         },
         "real/out.txt", 0600, 0, ""},
        {"ChainOfLinks", "out.txt",
         [&](const fs::path& d) {
             fs::create_directory(d / "real");
             old(d / "real" / "file.txt", 0644);
             fs::create_symlink(d / "real" / "file.txt", d / "real" / "mid.txt");
             fs::create_symlink("real/mid.txt", d / "out.txt");
         },
         "real/file.txt", 0644, 0, ""},
        {"LinkToNothingYetMakesTheFile", "out.txt",
         [](const fs::path& d) {
             fs::create_directory(d / "real");
             fs::create_symlink("real/made.txt", d / "out.txt");
         },
         "real/made.txt", NewFileMode(), 0, ""},
        {"Pipe", "out.txt", [](const fs::path& d) { ASSERT_EQ(::mkfifo((d / "out.txt").c_str(), 0644), 0); },
         nullptr, 0, ENODEV, "it is not a plain file"},
        {"LinkToAPipe", "out.txt",
         [](const fs::path& d) {
             ASSERT_EQ(::mkfifo((d / "pipe").c_str(), 0644), 0);
             fs::create_symlink("pipe", d / "out.txt");
         },
         nullptr, 0, ENODEV, "it is not a plain file"},
        {"Folder", "out.txt", [](const fs::path& d) { fs::create_directories(d / "out.txt" / "inside"); },
         nullptr, 0, EISDIR, "it is a folder"},
        {"ReadOnlyFolder", "ro/out.txt",
         [&](const fs::path& d) {
             fs::create_directory(d / "ro");
             old(d / "ro" / "out.txt", 0644);
             fs::permissions(d / "ro", static_cast<fs::perms>(0555));
         },
         nullptr, 0, EACCES, "Permission denied", 0, false},
        {"FullDisk", "out.txt", [&](const fs::path& d) { old(d / "out.txt", 0644); }, nullptr, 0, EFBIG,
         "File too large", 4},
    };
    for (const ReplacingCase& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.bindsRootToo && ::geteuid() == 0)
            continue;
        TestSupport::TempDir dir;
        c.make(dir.Path());
        std::map<std::string, std::string> expected = Snapshot(dir.Path());
        if (c.holder != nullptr)
            expected[c.holder] = "file " + std::to_string(c.mode) + " " + bytes;

        std::string reason = "untouched";
        errno = 0;
        bool written = false;
        {
            std::unique_ptr<TestSupport::FileSizeLimit> full;
            if (c.sizeLimit != 0)
                full = std::make_unique<TestSupport::FileSizeLimit>(c.sizeLimit);
            written = Utils::WriteFileReplacing((dir.Path() / c.target).string(), bytes, &reason);
        }
        const int error = errno;
        EXPECT_EQ(written, c.holder != nullptr);
        if (written) {
            EXPECT_EQ(reason, "untouched");
        } else {
            EXPECT_EQ(error, c.error);
            EXPECT_EQ(reason, c.reason);
        }
        // Nothing else changed and no temporary file is left.
        EXPECT_EQ(Snapshot(dir.Path()), expected);
        if (fs::exists(dir.Path() / "ro"))
            fs::permissions(dir.Path() / "ro", fs::perms::owner_all);
    }
}

// Writing a new file leaves the process's file-creation mask alone: a file another thread
// makes meanwhile (the worker's reports, its database) takes the mask's permissions, never
// those of a mask of 0.
TEST(WriteFileReplacing, NewFilesLeaveTheProcessMaskAlone)
{
    TestSupport::TempDir dir;
    const mode_t kept = ::umask(077);
    std::atomic<bool> done{false};
    std::atomic<int> made{0};
    std::atomic<int> tooOpen{0};
    std::thread maker([&] {
        const std::string path = (dir.Path() / "made.txt").string();
        while (!done.load()) {
            const int fd = ::open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666);
            if (fd < 0)
                continue;
            struct stat st {};
            ::fstat(fd, &st);
            if ((st.st_mode & 0777) != 0600)
                ++tooOpen;
            ::close(fd);
            ::unlink(path.c_str());
            ++made;
        }
    });
    bool written = true;
    for (int i = 0; written && (i < 300 || made.load() < 100); ++i) {
        const std::string path = (dir.Path() / "new.txt").string();
        written = Utils::WriteFileReplacing(path, "x");
        ::unlink(path.c_str());
    }
    done = true;
    maker.join();
    ::umask(kept);
    EXPECT_TRUE(written);
    EXPECT_EQ(tooOpen.load(), 0) << "of " << made.load() << " files made meanwhile";
}

}  // namespace
