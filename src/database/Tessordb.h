#pragma once
// The project database: ten tables of schema version 4, created in a new file and
// brought to version 4 in an older one, with one table access object per table.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "database/Tessordbdao.h"
#include "framework/db/Sqlitedb.h"

namespace DB {

class TessorDB : public SQLiteDB {
public:
    static constexpr std::int32_t SchemaVersion = 4;

    // mode: SQLite::ReadWrite or SQLite::ReadOnly. Path problems, schema errors and a
    // refused version go to the error list; the object then may have no table objects.
    TessorDB(const std::string& path, int mode);
    ~TessorDB() override = default;

    // Gives the object this database's connection and takes ownership of it.
    template <typename Dao>
    Dao* AddDao(std::unique_ptr<Dao> dao)
    {
        return RegisterDao(std::move(dao));
    }

    // True when all ten table access objects exist.
    bool HasTables() const { return File != nullptr; }
    // The copy taken before an upgrade dropped the old tables; empty when none was.
    const std::string& GetBackupPath() const { return backupPath_; }

    // The eleven schema texts: ten create statements in table order, then the drop
    // script; the index statements are kept apart (they do not change the version).
    static std::vector<std::string> CreateStatements();
    static std::vector<std::string> IndexStatements();
    // Drops every table of TableNames.
    static std::string DropScript();
    // The ten tables with table access objects, in table order.
    static const std::vector<std::string>& RecordTableNames();
    // Every table a new database gets: the ten, then those kept beside them.
    static const std::vector<std::string>& TableNames();

    // One row: whether results changed since the SPS files were last written. Kept beside
    // the ten tables, added to a database that lacks it.
    static constexpr const char* SpsOutputTable = "sps_output";
    // True in SQL when a receiver holds a solved result; one that also meets the
    // condition, when given ("id = ?").
    static std::string SolvedReceiverExists(std::string_view condition = {});
    // One row: the year's length that the stored observations' days were given with (days
    // after the year's end are moved on by it; a receiver ending in the year's last month dates
    // its position observations on the year's last day). Kept beside the ten tables and added
    // to a database that lacks it.
    static constexpr const char* PositionDatingTable = "position_dating";

    ReceiverDao* Receiver = nullptr;
    SPSAttributesDao* SPSAttributes = nullptr;
    ReceiverComputeDao* ReceiverCompute = nullptr;
    CoefficientDao* Coefficient = nullptr;
    FBDao* FB = nullptr;
    SourceDao* Source = nullptr;
    FileDao* File = nullptr;
    RMDResultsDao* RMDResults = nullptr;
    RMDDataDao* RMDData = nullptr;
    RMDFbIdxDao* RMDFbIdx = nullptr;

private:
    // Brings a file of an older version to version 4; called by the constructor only.
    // False when no backup could be taken: the file is then left as it was.
    bool UpgradeSchema(std::int32_t versionFound);
    bool BackupBeforeUpgrade(std::int32_t versionFound);
    // Columns this version gained since its tables were first made, added to a file without them.
    bool AddMissingColumns();
    bool AddSpsOutputState();
    // The digests of runs of a data file's rows, beside the ten tables (Filerowblocks.h).
    bool AddFileBlocks();
    // The map's counts beside the receivers (Mapcounts.h).
    bool AddMapCounts();
    bool AddPositionDating();

    std::string backupPath_;
};

}  // namespace DB
