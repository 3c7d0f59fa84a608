#pragma once
// How each database-manager operation runs: one (nested) transaction for a write, the
// failures of a read caught. For the files that hold the manager's operations.
#include <exception>

#include "database/Dbmanager.h"
#include "framework/db/Sqlitewrapper.h"

template <typename Body>
bool DBManager::RunWrite(Body body)
{
    if (!IsOpen())
        return false;
    DB::SQLite& connection = *database_->GetConnection();
    try {
        connection.BeginTransaction();
    } catch (const std::exception& e) {
        Errors.push_back(e.what());
        return false;
    }
    const bool outermost = connection.TransactionDepth() == 1;
    bool ok = false;
    try {
        ok = body();
    } catch (const std::exception& e) {
        Errors.push_back(e.what());
        ok = false;
    }
    // A step that rolled back its own nested transaction spoils the whole operation.
    if (!ok || connection.RollbackPending()) {
        connection.Rollback();
        if (outermost)
            Errors.push_back(DBManager::RolledBackText);
        return false;
    }
    try {
        connection.EndTransaction();
    } catch (const std::exception& e) {
        Errors.push_back(e.what());
        if (outermost)
            Errors.push_back(DBManager::RolledBackText);
        return false;
    }
    return true;
}

template <typename Body>
bool DBManager::RunRead(Body body)
{
    if (!IsOpen())
        return false;
    try {
        return body();
    } catch (const std::exception& e) {
        Errors.push_back(e.what());
        return false;
    }
}
