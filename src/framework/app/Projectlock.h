#pragma once
// One project open in one instance at a time: a lock file beside each file locked holds an
// advisory lock of the system's, which the system lets go when the holding process ends
// in any way, so a lock left by a process that died never blocks. The file names the
// holder so that a refusal can say who it is. A project is locked together with its
// database, so that two project files naming one database are not open at once.
#include <string>
#include <vector>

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

    // Takes the locks of the files at paths, all or none: the project file first, then its
    // database (or databases). Locks held before for files not named are let go; those
    // named again are kept without a moment free. False when another instance holds one of
    // them (Holder() says which) or a lock file cannot be made (Error() says why); the
    // locks held before are then kept as they were.
    bool Acquire(const std::vector<std::string>& paths);
    bool Acquire(const std::string& path) { return Acquire(std::vector<std::string>{path}); }
    void Release();

    bool IsHeld() const { return !held_.empty(); }
    // True when the file at path is one of those locked.
    bool Holds(const std::string& path) const;
    // The project file locked (the first path given), as given.
    const std::string& LockedPath() const;
    // Every file locked, as given, in the order given.
    std::vector<std::string> LockedPaths() const;
    const project_lock_holder_struct& Holder() const { return holder_; }
    const std::string& Error() const { return error_; }
    // The file the last Acquire failed on, as given; empty when it did not fail.
    const std::string& RefusedPath() const { return refused_; }

    // "The project is open in another instance (<program>, process <pid>)..." naming the
    // file, or "The project's database is open in ..." when the refusal was for a database.
    std::string RefusalMessage() const;

    static std::string LockFileOf(const std::string& path) { return path + ".lock"; }

private:
    struct held_lock_struct {
        int fd = -1;
        std::string path;  // as given
        std::string file;  // the absolute path locked
    };

    static void Unlock(held_lock_struct& lock);
    int TakeLockFile(const std::string& path, const std::string& lockFile);

    std::vector<held_lock_struct> held_;
    std::string refused_;  // the file the last refusal was for
    bool refusedDatabase_ = false;
    project_lock_holder_struct holder_;
    std::string error_;
};

}  // namespace App
