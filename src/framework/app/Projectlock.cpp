#include "framework/app/Projectlock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <utility>

namespace App {

namespace {

// This program's file name: the process name the system keeps is cut at 15 characters.
std::string ProgramName()
{
    std::error_code error;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error && !exe.filename().empty())
        return exe.filename().string();
    std::ifstream comm("/proc/self/comm");
    std::string name;
    std::getline(comm, name);
    return name;
}

// The holder as it wrote itself: "<pid> <program>".
project_lock_holder_struct ReadHolder(int fd)
{
    project_lock_holder_struct holder;
    char text[512] = {};
    const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
    if (n <= 0)
        return holder;
    std::istringstream in(std::string(text, static_cast<std::size_t>(n)));
    in >> holder.pid;
    std::getline(in >> std::ws, holder.program);
    if (!in && holder.pid <= 0)
        holder = {};
    return holder;
}

}  // namespace

ProjectLock::~ProjectLock() { Release(); }

ProjectLock::ProjectLock(ProjectLock&& other) noexcept { *this = std::move(other); }

ProjectLock& ProjectLock::operator=(ProjectLock&& other) noexcept
{
    if (this != &other) {
        Release();
        fd_ = std::exchange(other.fd_, -1);
        path_ = std::move(other.path_);
        refused_ = std::move(other.refused_);
        holder_ = other.holder_;
        error_ = std::move(other.error_);
    }
    return *this;
}

bool ProjectLock::Acquire(const std::string& path)
{
    holder_ = {};
    error_.clear();
    refused_.clear();
    if (IsHeld() && path == path_)
        return true;
    const std::string lockFile = LockFileOf(path);
    // The lock file is removed when let go: a file locked after it was removed is no
    // longer the one at the path, and is taken again.
    for (int attempt = 0; attempt < 20; ++attempt) {
        const int fd = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0) {
            error_ = "Cannot make the lock file " + lockFile + ": " + std::strerror(errno);
            return false;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int why = errno;
            if (why == EWOULDBLOCK) {
                holder_ = ReadHolder(fd);
                refused_ = path;
            } else {
                error_ = "Cannot lock " + lockFile + ": " + std::strerror(why);
            }
            ::close(fd);
            return false;
        }
        struct stat opened {}, named {};
        if (::fstat(fd, &opened) != 0 || ::stat(lockFile.c_str(), &named) != 0 || opened.st_ino != named.st_ino ||
            opened.st_dev != named.st_dev) {
            ::close(fd);
            continue;
        }
        const std::string me = std::to_string(::getpid()) + " " + ProgramName() + "\n";
        if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, me.data(), me.size(), 0) != static_cast<ssize_t>(me.size())) {
            // The lock holds without the name: a refusal then says "another instance".
        }
        Release();
        fd_ = fd;
        path_ = path;
        return true;
    }
    error_ = "Cannot lock " + lockFile;
    return false;
}

void ProjectLock::Release()
{
    if (fd_ < 0)
        return;
    // Removed while still locked, so that no one takes the lock of a file on its way out.
    ::unlink(LockFileOf(path_).c_str());
    ::close(fd_);
    fd_ = -1;
    path_.clear();
}

std::string ProjectLock::RefusalMessage() const
{
    if (!error_.empty())
        return error_;
    std::string who = "another instance";
    if (holder_.pid > 0)
        who += " (" + (holder_.program.empty() ? std::string() : holder_.program + ", ") + "process " +
               std::to_string(holder_.pid) + ")";
    return "The project is open in " + who + ":\n\n" + refused_ +
           "\n\nIt was not opened here and nothing was changed. Close it there and try again.";
}

}  // namespace App
