#include "framework/app/Responsiveness.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>

namespace App {

namespace {
ResponsivenessHook& Hook()
{
    static ResponsivenessHook hook;
    return hook;
}
}  // namespace

void SetResponsivenessHook(ResponsivenessHook hook) { Hook() = std::move(hook); }

void KeepResponsive()
{
    if (const ResponsivenessHook& hook = Hook())
        hook();
}

void RunResponsively(const std::function<void()>& blocking)
{
    if (!Hook()) {
        blocking();
        return;
    }
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    std::thread helper([&] {
        blocking();
        std::lock_guard<std::mutex> lock(mutex);
        done = true;
        finished.notify_one();
    });
    std::unique_lock<std::mutex> lock(mutex);
    while (!finished.wait_for(lock, std::chrono::milliseconds(10), [&done] { return done; })) {
        lock.unlock();
        KeepResponsive();
        lock.lock();
    }
    lock.unlock();
    helper.join();
}

}  // namespace App
