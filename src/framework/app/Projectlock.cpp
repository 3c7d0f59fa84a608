#include "framework/app/Projectlock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <utility>

#include "framework/utils/Pathutils.h"

namespace App {

namespace {

// This program's file name: the process name the system keeps is cut at 15 characters.
std::string ProgramName()
{
    std::error_code error;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error && !exe.filename().empty())
        return exe.filename().string();
    std::string name;
    Utils::ReadPlainFile("/proc/self/comm", name);
    return name.substr(0, name.find('\n'));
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

// The file a lock stands for, whatever the path it was named by: a relative path or one
// through a symbolic link names the same database as the plain one.
std::string LockedFileOf(const std::string& path) { return Utils::CanonicalPath(path); }

}  // namespace

ProjectLock::~ProjectLock() { Release(); }

ProjectLock::ProjectLock(ProjectLock&& other) noexcept { *this = std::move(other); }

ProjectLock& ProjectLock::operator=(ProjectLock&& other) noexcept
{
    if (this != &other) {
        Release();
        held_ = std::exchange(other.held_, {});
        refused_ = std::move(other.refused_);
        refusedDatabase_ = other.refusedDatabase_;
        holder_ = other.holder_;
        error_ = std::move(other.error_);
    }
    return *this;
}

void ProjectLock::Unlock(held_lock_struct& lock)
{
    if (lock.fd < 0)
        return;
    // Removed while still locked, so that no one takes the lock of a file on its way out.
    ::unlink(LockFileOf(lock.file).c_str());
    ::close(lock.fd);
    lock.fd = -1;
}

// The lock of one lock file, written with this program's name: its descriptor, or -1
// with the refusal or the error set.
int ProjectLock::TakeLockFile(const std::string& path, const std::string& lockFile)
{
    int locked = -1;
    // The lock file is removed when let go: a file locked after it was removed is no
    // longer the one at the path, and is taken again.
    for (int attempt = 0; attempt < 20 && locked < 0 && error_.empty() && refused_.empty(); ++attempt) {
        const int fd = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0) {
            error_ = "Cannot make the lock file " + lockFile + ": " + std::strerror(errno);
            break;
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
            break;
        }
        struct stat opened {}, namedFile {};
        if (::fstat(fd, &opened) != 0 || ::stat(lockFile.c_str(), &namedFile) != 0 ||
            opened.st_ino != namedFile.st_ino || opened.st_dev != namedFile.st_dev) {
            ::close(fd);
            continue;
        }
        const std::string me = std::to_string(::getpid()) + " " + ProgramName() + "\n";
        if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, me.data(), me.size(), 0) != static_cast<ssize_t>(me.size())) {
            // The lock holds without the name: a refusal then says "another instance".
        }
        locked = fd;
    }
    return locked;
}

bool ProjectLock::Acquire(const std::vector<std::string>& paths)
{
    holder_ = {};
    error_.clear();
    refused_.clear();
    refusedDatabase_ = false;

    std::vector<held_lock_struct> taken;  // the locks asked for, in the order asked
    std::vector<bool> fresh;              // taken now, not held before
    auto giveBackFresh = [&] {
        for (std::size_t i = 0; i < taken.size(); ++i)
            if (fresh[i])
                Unlock(taken[i]);
    };
    for (std::size_t index = 0; index < paths.size(); ++index) {
        const std::string& path = paths[index];
        const std::string file = LockedFileOf(path);
        bool named = false;
        for (const held_lock_struct& t : taken)
            named = named || t.file == file;
        if (named)
            continue;
        const auto held = std::find_if(held_.begin(), held_.end(), [&](const held_lock_struct& h) { return h.file == file; });
        if (held != held_.end()) {
            taken.push_back({held->fd, path, file});
            fresh.push_back(false);
            continue;
        }
        const std::string lockFile = LockFileOf(file);
        const int locked = TakeLockFile(path, lockFile);
        if (locked < 0) {
            if (error_.empty() && refused_.empty())
                error_ = "Cannot lock " + lockFile;
            if (refused_.empty())
                refused_ = path;
            refusedDatabase_ = index > 0;
            giveBackFresh();
            return false;
        }
        taken.push_back({locked, path, file});
        fresh.push_back(true);
    }
    // Every lock asked for is held: those not asked for again go.
    for (held_lock_struct& h : held_) {
        const bool kept = std::any_of(taken.begin(), taken.end(), [&](const held_lock_struct& t) { return t.file == h.file; });
        if (!kept)
            Unlock(h);
    }
    held_ = std::move(taken);
    return true;
}

void ProjectLock::Release()
{
    for (held_lock_struct& h : held_)
        Unlock(h);
    held_.clear();
}

bool ProjectLock::Holds(const std::string& path) const
{
    const std::string file = LockedFileOf(path);
    return std::any_of(held_.begin(), held_.end(), [&](const held_lock_struct& h) { return h.file == file; });
}

const std::string& ProjectLock::LockedPath() const
{
    static const std::string none;
    return held_.empty() ? none : held_.front().path;
}

std::vector<std::string> ProjectLock::LockedPaths() const
{
    std::vector<std::string> paths;
    for (const held_lock_struct& h : held_)
        paths.push_back(h.path);
    return paths;
}

std::string ProjectLock::RefusalMessage() const
{
    if (!error_.empty())
        return error_;
    std::string who = "another instance";
    if (holder_.pid > 0)
        who += " (" + (holder_.program.empty() ? std::string() : holder_.program + ", ") + "process " +
               std::to_string(holder_.pid) + ")";
    if (refusedDatabase_)
        return "The project's database is open in " + who + ":\n\n" + refused_ +
               "\n\nIt was not used here and nothing was changed. Close it there and try again.";
    return "The project is open in " + who + ":\n\n" + refused_ +
           "\n\nIt was not opened here and nothing was changed. Close it there and try again.";
}

}  // namespace App
