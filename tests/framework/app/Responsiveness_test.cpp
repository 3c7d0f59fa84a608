#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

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
