#pragma once
// How each database-manager operation runs: one (nested) transaction for a write, the
// failures of a read caught. For the files that hold the manager's operations.
#include <exception>
#include <string>
#include <utility>

#include "database/Dbmanager.h"
#include "database/Rereadrows.h"
#include "framework/db/Sqlitedbdao.h"
#include "framework/db/Sqlitewrapper.h"
#include "model/Recordtexts.h"

namespace DBManagerSteps {

// The label of a receiver in messages; its own label (which is stored) stays.
inline std::string Label(const receiver_struct& receiver) { return StandardReceiverLabel(receiver); }

// SQLiteDBDao::LastError behind ": ", so a message names the database and SQLite's
// reason after its own step; nothing when the table access object gave none.
inline std::string Because(const DB::SQLiteDBDao& table)
{
    return table.LastError().empty() ? std::string() : ": " + table.LastError();
}

}  // namespace DBManagerSteps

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

template <typename Body>
bool RereadRows::RunWrite(Body body)
{
    return manager_.RunWrite(std::move(body));
}

template <typename Body>
bool RereadRows::RunRead(Body body)
{
    return manager_.RunRead(std::move(body));
}
