#pragma once
// A named pipe's read end held open without waiting, so that a writer that opens the pipe
// does not wait for a reader: a case whose writer does not refuse the pipe then fails
// instead of holding the suite. Once the writer has taken too long, what it wrote is
// drained, so that a writer that filled the pipe goes on as well.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <filesystem>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

namespace TestSupport {

class PipeReadEnd {
public:
    explicit PipeReadEnd(const std::filesystem::path& pipe)
        : fd_(::open(pipe.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)), thread_([this] { Watch(); })
    {
    }
    ~PipeReadEnd()
    {
        Stop();
        if (fd_ >= 0)
            ::close(fd_);
    }
    PipeReadEnd(const PipeReadEnd&) = delete;
    PipeReadEnd& operator=(const PipeReadEnd&) = delete;

    bool IsOpen() const { return fd_ >= 0; }

    // Ends the watch: the bytes that came through the pipe.
    std::size_t Stop()
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopped_ = true;
        }
        changed_.notify_all();
        if (thread_.joinable())
            thread_.join();
        Drain();
        return received_;
    }

    // Whether the writer had to be let go.
    bool LetGo() const { return letGo_; }

private:
    void Drain()
    {
        if (fd_ < 0)
            return;
        char chunk[65536];
        ssize_t n = 0;
        while ((n = ::read(fd_, chunk, sizeof chunk)) > 0)
            received_ += static_cast<std::size_t>(n);
    }

    void Watch()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        if (changed_.wait_for(lock, std::chrono::seconds(5), [this] { return stopped_; }))
            return;
        letGo_ = true;
        while (!stopped_) {
            Drain();
            changed_.wait_for(lock, std::chrono::milliseconds(20), [this] { return stopped_; });
        }
    }

    int fd_ = -1;
    std::size_t received_ = 0;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool stopped_ = false;
    bool letGo_ = false;
    std::thread thread_;  // last: it starts once the rest is made
};

}  // namespace TestSupport
