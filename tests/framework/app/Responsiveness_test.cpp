#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>

#include "framework/app/Responsiveness.h"

// A blocking call runs on a helper thread while the caller keeps calling the hook; with
// no hook it runs where it is called.
TEST(Responsiveness, BlockingCallsLeaveTheCallerAnswering)
{
    const std::thread::id caller = std::this_thread::get_id();
    std::thread::id ranOn;
    App::RunResponsively([&] { ranOn = std::this_thread::get_id(); });
    EXPECT_EQ(ranOn, caller);

    std::atomic<int> hookCalls{0};
    App::SetResponsivenessHook([&] { ++hookCalls; });
    App::RunResponsively([&] {
        ranOn = std::this_thread::get_id();
        std::this_thread::sleep_for(std::chrono::milliseconds(80));
    });
    App::SetResponsivenessHook(nullptr);
    EXPECT_NE(ranOn, caller);
    EXPECT_GE(hookCalls.load(), 3);
}

// Only the thread that installed the hook is kept answering; a worker's blocking call
// runs where it is made.
TEST(Responsiveness, OtherThreadsRunTheirBlockingCallsInPlace)
{
    std::atomic<int> hookCalls{0};
    App::SetResponsivenessHook([&] { ++hookCalls; });
    std::thread::id worker;
    std::thread::id ranOn;
    std::thread([&] {
        worker = std::this_thread::get_id();
        App::RunResponsively([&] {
            ranOn = std::this_thread::get_id();
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
        });
    }).join();
    App::SetResponsivenessHook(nullptr);
    EXPECT_EQ(ranOn, worker);
    EXPECT_EQ(hookCalls.load(), 0);
}

// Reads give what pread gives, whether the file is in memory or must come from the disk
// (dropped from memory first), with the window kept answering or not.
TEST(Responsiveness, ReadsAnswerAsPreadDoes)
{
    const std::string path = ::testing::TempDir() + "responsive_read.bin";
    std::string content(3 << 20, '\0');
    for (std::size_t k = 0; k < content.size(); ++k)
        content[k] = static_cast<char>('a' + k % 23);
    {
        std::ofstream out(path, std::ios::binary);
        out.write(content.data(), static_cast<std::streamsize>(content.size()));
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    for (const bool answering : {false, true}) {
        SCOPED_TRACE(answering ? "window kept answering" : "no hook");
        if (answering)
            App::SetResponsivenessHook([] {});
        ::fdatasync(fd);
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
        std::string read(content.size(), '\0');
        std::size_t done = 0;
        while (done < read.size()) {
            const std::int64_t n = App::ReadAtResponsively(fd, read.data() + done, read.size() - done,
                                                           static_cast<std::int64_t>(done));
            ASSERT_GT(n, 0);
            done += static_cast<std::size_t>(n);
        }
        EXPECT_TRUE(read == content);
        char byte = 0;
        EXPECT_EQ(App::ReadAtResponsively(fd, &byte, 1, static_cast<std::int64_t>(content.size())), 0);
        errno = 0;
        EXPECT_EQ(App::ReadAtResponsively(-1, &byte, 1, 0), -1);
        EXPECT_EQ(errno, EBADF);
        App::SetResponsivenessHook(nullptr);
    }
    ::close(fd);
    std::remove(path.c_str());
}
