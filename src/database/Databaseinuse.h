#pragma once
// Another program that holds a project database's write lock: found from the file locks
// the database engine takes, so that a write that waited in vain can say who holds it.
#include <string>

struct database_lock_holder_struct {
    int pid = 0;          // 0 when no other process holds a lock
    std::string program;  // its name, when the system tells it
};

// The process other than this one that holds a write lock on the database, if any.
database_lock_holder_struct FindDatabaseLockHolder(const std::string& path);

// "The project database <path> is in use by another program (<program>, process <pid>)"
// with how long it was waited for (the last wait, or the open operation's waits) and
// that nothing was changed; or, for an import that had stored part of its work, what it
// kept and that the rest is read again.
std::string DatabaseInUseMessage(const std::string& path, const database_lock_holder_struct& holder,
                                 bool importKeptPart = false);

// The message for a database operation that failed: the one above, naming whoever holds
// the database, when a wait for another program's lock gave up; otherwise the given text.
std::string DatabaseFailureMessage(const std::string& path, const std::string& otherwise);
