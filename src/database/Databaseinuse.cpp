#include "database/Databaseinuse.h"

#include <fcntl.h>
#include <unistd.h>

#include "framework/db/Busywait.h"
#include "framework/utils/Pathutils.h"

namespace {

// The owner of a lock that would keep a write lock on the bytes from taking them.
int LockOwner(const std::string& file, off_t start, off_t length)
{
    // Without waiting: a pipe in the database's place would hold the open.
    const int fd = Utils::OpenPlainFileForReading(file.c_str());
    if (fd < 0)
        return 0;
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = start;
    lock.l_len = length;
    int pid = 0;
    if (::fcntl(fd, F_GETLK, &lock) == 0 && lock.l_type != F_UNLCK)
        pid = lock.l_pid;
    ::close(fd);
    return pid;
}

}  // namespace

database_lock_holder_struct FindDatabaseLockHolder(const std::string& path)
{
    database_lock_holder_struct holder;
    // The engine's write lock: in write-ahead-log mode the first lock byte of the shared
    // index, otherwise the reserved and pending bytes of the database file.
    holder.pid = LockOwner(path + "-shm", 120, 1);
    if (holder.pid == 0)
        holder.pid = LockOwner(path, 0x40000000, 2);
    if (holder.pid != 0 && Utils::ReadPlainFile("/proc/" + std::to_string(holder.pid) + "/comm", holder.program))
        holder.program = holder.program.substr(0, holder.program.find('\n'));
    return holder;
}

std::string DatabaseInUseMessage(const std::string& path, const database_lock_holder_struct& holder,
                                 bool importKeptPart)
{
    std::string who = "another program";
    if (holder.pid != 0)
        who += " (" + (holder.program.empty() ? std::string() : holder.program + ", ") + "process " +
               std::to_string(holder.pid) + ")";
    return "The project database is in use by " + who + ":\n\n" + path + "\n\nIt was waited for " +
           DB::BusyWaitedText() +
           (importKeptPart ? "; the import stopped there. The files it had read whole are stored; the ones it had "
                             "not finished keep their rows of the unfinished read until the next import reads "
                             "them again. Close the other program and try again."
                           : "; nothing was changed. Close the other program and try again.");
}

std::string DatabaseFailureMessage(const std::string& path, const std::string& otherwise)
{
    return DB::BusyWaitGaveUp() ? DatabaseInUseMessage(path, FindDatabaseLockHolder(path)) : otherwise;
}
