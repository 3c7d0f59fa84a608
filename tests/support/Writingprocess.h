#pragma once
// Another process that holds a database's write lock (an open write transaction) for a
// while, as a second program writing the project database would. Other statements hold
// other locks: an exclusive locking mode holds the whole file, as a program's last close
// does while it copies its log in.
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <string>

namespace TestSupport {

class WritingProcess {
public:
    WritingProcess(const std::string& path, int holdMilliseconds, const char* begin = "begin immediate;")
    {
        int ready[2];
        if (::pipe(ready) != 0)
            return;
        pid_ = ::fork();
        if (pid_ == 0) {
            HoldHere(path, holdMilliseconds, ready[1], begin);
            ::_exit(0);
        }
        char byte = 0;
        locked_ = pid_ > 0 && ::read(ready[0], &byte, 1) == 1 && byte == 1;
        ::close(ready[0]);
        ::close(ready[1]);
    }
    ~WritingProcess()
    {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    WritingProcess(const WritingProcess&) = delete;
    WritingProcess& operator=(const WritingProcess&) = delete;

    bool Locked() const { return locked_; }

    // In the holding process: begin, one byte to ready (1 once it holds the lock), the
    // hold, commit.
    static void HoldHere(const std::string& path, long long holdMilliseconds, int ready,
                         const char* begin = "begin immediate;")
    {
        sqlite3* db = nullptr;
        sqlite3_open(path.c_str(), &db);
        sqlite3_busy_timeout(db, 10000);  // waits for a lock as every connection does
        const int rc = sqlite3_exec(db, begin, nullptr, nullptr, nullptr);
        const char byte = rc == SQLITE_OK ? 1 : 0;
        (void)!::write(ready, &byte, 1);
        ::usleep(static_cast<useconds_t>(holdMilliseconds) * 1000);
        sqlite3_exec(db, "commit;", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    pid_t Pid() const { return pid_; }

private:
    pid_t pid_ = -1;
    bool locked_ = false;
};

}  // namespace TestSupport
