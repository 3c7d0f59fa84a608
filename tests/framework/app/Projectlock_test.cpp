// One project in one instance: a second lock is refused naming the holder, and a lock
// whose holder was killed does not block.
#include "framework/app/Projectlock.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/Testutils.h"

namespace {

namespace fs = std::filesystem;

std::string ThisProgram()
{
    return fs::read_symlink("/proc/self/exe").filename().string();
}

TEST(ProjectLock, SecondLockIsRefusedNamingTheHolderUntilReleased)
{
    TestSupport::TempDir dir;
    const std::string project = (dir.Path() / "Survey.fbp").string();
    App::ProjectLock first;
    ASSERT_TRUE(first.Acquire(project)) << first.Error();
    EXPECT_TRUE(first.Acquire(project));

    App::ProjectLock second;
    EXPECT_FALSE(second.Acquire(project));
    EXPECT_FALSE(second.IsHeld());
    EXPECT_EQ(second.Holder().pid, ::getpid());
    EXPECT_EQ(second.Holder().program, ThisProgram());
    const std::string message = second.RefusalMessage();
    EXPECT_NE(message.find("The project is open in another instance (" + ThisProgram() + ", process " +
                           std::to_string(::getpid()) + "):"),
              std::string::npos)
        << message;
    EXPECT_NE(message.find(project), std::string::npos) << message;

    // A refused lock keeps the one held before; a released one is taken at once.
    const std::string other = (dir.Path() / "Other.fbp").string();
    ASSERT_TRUE(second.Acquire(other));
    EXPECT_FALSE(second.Acquire(project));
    EXPECT_TRUE(second.IsHeld());
    EXPECT_EQ(second.LockedPath(), other);
    first.Release();
    EXPECT_FALSE(fs::exists(App::ProjectLock::LockFileOf(project)));
    EXPECT_TRUE(second.Acquire(project));
    EXPECT_EQ(second.LockedPath(), project);
    EXPECT_FALSE(fs::exists(App::ProjectLock::LockFileOf(other)));
}

TEST(ProjectLock, LockOfAKilledProcessDoesNotBlock)
{
    TestSupport::TempDir dir;
    const std::string project = (dir.Path() / "Survey.fbp").string();
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        App::ProjectLock lock;
        const char byte = lock.Acquire(project) ? 1 : 0;
        (void)!::write(ready[1], &byte, 1);
        for (;;)
            ::pause();
    }
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ::close(ready[0]);
    ::close(ready[1]);
    ASSERT_EQ(byte, 1);

    App::ProjectLock mine;
    EXPECT_FALSE(mine.Acquire(project));
    EXPECT_EQ(mine.Holder().pid, child);

    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    // The killed holder's lock file is still there, and does not block.
    EXPECT_TRUE(fs::exists(App::ProjectLock::LockFileOf(project)));
    EXPECT_TRUE(mine.Acquire(project)) << mine.RefusalMessage();
}

// Two project files may name one database: a project is locked with its database, all or
// nothing, and the database counts as one file whatever path names it.
TEST(ProjectLock, AProjectAndItsDatabaseAreTakenTogetherOrNotAtAll)
{
    TestSupport::TempDir dir;
    fs::create_directories(dir.Path() / "Database");
    fs::create_directories(dir.Path() / "copy");
    const std::string survey = (dir.Path() / "Survey.fbp").string();
    const std::string copy = (dir.Path() / "copy" / "Survey.fbp").string();
    const std::string database = (dir.Path() / "Database" / "Survey.db").string();
    fs::create_directory_symlink(dir.Path() / "Database", dir.Path() / "linked");
    App::ProjectLock first;
    ASSERT_TRUE(first.Acquire({survey, database})) << first.Error();
    EXPECT_TRUE(first.Holds(database));
    EXPECT_EQ(first.LockedPaths(), (std::vector<std::string>{survey, database}));

    App::ProjectLock second;
    const std::string other = (dir.Path() / "Other.fbp").string();
    ASSERT_TRUE(second.Acquire(other));
    for (const std::string& named : {database, (dir.Path() / "copy" / ".." / "Database" / "Survey.db").string(),
                                     (dir.Path() / "linked" / "Survey.db").string()}) {
        SCOPED_TRACE(named);
        EXPECT_FALSE(second.Acquire({copy, named}));
        EXPECT_EQ(second.RefusedPath(), named);
        const std::string message = second.RefusalMessage();
        EXPECT_NE(message.find("The project's database is open in another instance (" + ThisProgram() + ", process " +
                               std::to_string(::getpid()) + "):"),
                  std::string::npos)
            << message;
        EXPECT_NE(message.find(named), std::string::npos) << message;
        // The copy's lock, taken on the way, is given back; the one held before stays.
        EXPECT_FALSE(fs::exists(App::ProjectLock::LockFileOf(copy)));
        EXPECT_EQ(second.LockedPaths(), (std::vector<std::string>{other}));
    }

    // Moving to other files keeps the ones named again without letting them go.
    const std::string renamed = (dir.Path() / "Renamed.fbp").string();
    const std::string renamedDatabase = (dir.Path() / "Database" / "Renamed.db").string();
    ASSERT_TRUE(first.Acquire({renamed, renamedDatabase, survey, database}));
    ASSERT_TRUE(first.Acquire({renamed, renamedDatabase}));
    EXPECT_FALSE(fs::exists(App::ProjectLock::LockFileOf(database)));
    EXPECT_TRUE(second.Acquire({copy, database}));
    EXPECT_FALSE(second.Acquire({copy, renamedDatabase, database}));
    EXPECT_EQ(second.LockedPaths(), (std::vector<std::string>{copy, database}));
}

}  // namespace
