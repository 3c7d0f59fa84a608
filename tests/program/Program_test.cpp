// Starts the real program headless and closes it the way a desktop session would.
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "framework/utils/Definitions.h"
#include "support/Testutils.h"

extern char** environ;

namespace {

// True once the process has installed its own SIGTERM handler.
bool CatchesTerm(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("SigCgt:", 0) == 0) {
            unsigned long long mask = std::stoull(line.substr(7), nullptr, 16);
            return (mask >> (SIGTERM - 1)) & 1ULL;
        }
    }
    return false;
}

bool WaitExit(pid_t pid, int& status, std::chrono::seconds limit)
{
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        pid_t r = ::waitpid(pid, &status, WNOHANG);
        if (r == pid)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

}  // namespace

TEST(Program, StartsHeadlessAndClosesOnTerminate)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Settings of its own, with the update check off: a test makes no network call.
    TestSupport::TempDir config;
    std::filesystem::create_directories(config / MakerShortName / "tessor");
    TestSupport::WriteFile(config / MakerShortName / "tessor" / "tessor.ini",
                           "[APPLICATION]\r\nUpdateCheckFrequency=4\r\n");
    ::setenv("XDG_CONFIG_HOME", config.Path().c_str(), 1);
    // A working folder of its own: the program makes its "Project" folder there.
    TestSupport::TempDir work;
    char program[] = TESSOR_PROGRAM_PATH;
    char* argv[] = {program, nullptr};
    pid_t pid = 0;
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_addchdir_np(&actions, work.Path().c_str());
    ASSERT_EQ(::posix_spawn(&pid, program, &actions, nullptr, argv, environ), 0);
    ::posix_spawn_file_actions_destroy(&actions);

    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!CatchesTerm(pid) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(CatchesTerm(pid)) << "program never installed its terminate handler";
    // Give the window time to come up, then ask it to close.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ASSERT_EQ(::kill(pid, SIGTERM), 0);

    int status = 0;
    if (!WaitExit(pid, status, std::chrono::seconds(30))) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        FAIL() << "program did not close after SIGTERM";
    }
    ASSERT_TRUE(WIFEXITED(status)) << "program ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(std::filesystem::is_directory(work / "Project"));
}
