/*
 * Keeps the installed hook and the thread that installed it in function-local statics. Only that
 * thread, and only while the hook is non-empty, counts as answering. On it, blocking work moves to
 * a helper thread while the hook runs about every 10 ms; elsewhere the work runs in place.
 */
#include "framework/app/Responsiveness.h"

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>

#include <sys/uio.h>
#include <unistd.h>

namespace App {

namespace {
ResponsivenessHook& Hook()
{
    static ResponsivenessHook hook;
    return hook;
}
std::thread::id& Owner()
{
    static std::thread::id owner;
    return owner;
}
// Whether a blocking call on this thread should leave it answering.
bool Answering() { return Hook() && std::this_thread::get_id() == Owner(); }
}  // namespace

void SetResponsivenessHook(ResponsivenessHook hook)
{
    Hook() = std::move(hook);
    // The owner is recorded even for an empty hook, but Answering then fails on the empty hook.
    Owner() = std::this_thread::get_id();
}

void KeepResponsive()
{
    if (const ResponsivenessHook& hook = Hook())
        hook();
}

void RunResponsively(const std::function<void()>& blocking)
{
    if (!Answering()) {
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
    // Each 10 ms timeout calls the hook with the mutex released, so the helper can set done
    // meanwhile.
    while (!finished.wait_for(lock, std::chrono::milliseconds(10), [&done] { return done; })) {
        lock.unlock();
        KeepResponsive();
        lock.lock();
    }
    lock.unlock();
    // Joining before returning keeps the locals that the helper captured by reference alive until
    // it has finished.
    helper.join();
}

std::int64_t ReadAtResponsively(int fd, void* data, std::size_t bytes, std::int64_t offset)
{
    if (Answering()) {
        iovec part{data, bytes};
        const ssize_t n = ::preadv2(fd, &part, 1, static_cast<off_t>(offset), RWF_NOWAIT);
        if (n >= 0)
            return n;
        // A file system without reads that refuse to wait reads as it always did.
        if (errno == EOPNOTSUPP || errno == EINVAL || errno == ENOSYS)
            return ::pread(fd, data, bytes, static_cast<off_t>(offset));
        if (errno != EAGAIN)
            return n;
        // Not in memory yet: the disk is waited for on a helper thread.
        ssize_t got = -1;
        // errno is per thread, so the helper's value is carried back and restored here.
        int error = 0;
        RunResponsively([&] {
            got = ::pread(fd, data, bytes, static_cast<off_t>(offset));
            error = errno;
        });
        errno = error;
        return got;
    }
    return ::pread(fd, data, bytes, static_cast<off_t>(offset));
}

}  // namespace App
