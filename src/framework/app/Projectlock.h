#pragma once
// One project open in one instance at a time: a lock file beside the project holds an
// advisory lock of the system's, which the system lets go when the holding process ends
// in any way, so a lock left by a process that died never blocks. The file names the
// holder so that a refusal can say who it is.
#include <string>

namespace App {

struct project_lock_holder_struct {
    int pid = 0;          // 0 when the holder did not write itself yet
    std::string program;  // its name
};

class ProjectLock {
public:
    ProjectLock() = default;
    ~ProjectLock();
    ProjectLock(const ProjectLock&) = delete;
    ProjectLock& operator=(const ProjectLock&) = delete;
    ProjectLock(ProjectLock&& other) noexcept;
    ProjectLock& operator=(ProjectLock&& other) noexcept;

    // Takes the lock of the file (the project file or database) at path, letting go of
    // the one held before. False when another instance holds it (Holder() says which) or
    // the lock file cannot be made (Error() says why); the lock held before is then kept.
    bool Acquire(const std::string& path);
    void Release();

    bool IsHeld() const { return fd_ >= 0; }
    const std::string& LockedPath() const { return path_; }
    const project_lock_holder_struct& Holder() const { return holder_; }
    const std::string& Error() const { return error_; }

    // "The project <path> is open in another instance (<program>, process <pid>)..."
    std::string RefusalMessage() const;

    static std::string LockFileOf(const std::string& path) { return path + ".lock"; }

private:
    int fd_ = -1;
    std::string path_;     // the locked file
    std::string refused_;  // the file the last refusal was for
    project_lock_holder_struct holder_;
    std::string error_;
};

}  // namespace App
