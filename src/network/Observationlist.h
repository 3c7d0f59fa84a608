#pragma once
// The observation list's state over the caller's vectors: its rows, their sort and status,
// its name, and the write of the listed receivers. Rows are keyed by positions plus the
// observation's identity, so a row whose record was released or reloaded elsewhere is
// recognised and dropped instead of edited.
#include <cstdint>
#include <string>
#include <vector>

#include "model/Tessordefinitions.h"
#include "network/Obslist.h"

namespace ObsList {

// One listed observation.
struct Row {
    std::size_t receiver = 0;   // position in the receiver vector
    std::int32_t receiverId = -1;
    std::size_t position = 0;   // position in the receiver's observation vector
    std::int32_t id = -1;
    std::int32_t day = 0;
    double time = 0.0;
    char type = ' ';
    std::vector<std::string> cells;
};

// The list's state over the caller's vectors; the window shows its rows.
class ObservationList {
public:
    // Remembers the selected receivers, reads those without observations, picks the
    // format of the aux columns and fills the rows.
    ObservationList(std::vector<source_struct>& sources, std::vector<receiver_struct>& receivers,
                    tessor_parms_struct& parms, const Filter& filter);

    void Fill(const Filter& filter);
    // Drops rows whose observation is no longer where the row found it.
    void DropLostRows();
    // The observation of a row, or nullptr when it is gone.
    FB_struct* Find(const Row& row) const;
    // Sets a row's status and its Status cell; false when the row's observation is gone.
    bool SetStatus(std::size_t row, ObservationStatus status);
    // Sorts by a column with its current direction, then reverses that direction. Answers
    // the direction used.
    int Sort(int column, const TextCompare& textCompare);

    // Writing the listed receivers whose observations are still in memory, in three steps
    // so that the write can run on a worker: copies of them taken; written through one
    // transaction on any thread (false with messages: one "Error writing database for
    // transponder" line per receiver, then the manager's); put back into the list's
    // receivers once the write has committed.
    struct WriteBatch {
        tessor_parms_struct parms;
        std::vector<std::size_t> positions;  // listed positions of the copies
        std::vector<receiver_struct> receivers;
    };
    WriteBatch TakeWriteBatch() const;
    static bool WriteBatchTo(WriteBatch& batch, std::vector<std::string>& messages);
    void PutBack(WriteBatch& batch);
    // Frees the listed receivers' observations except the one kept loaded for display.
    void Release();

    const std::vector<Row>& Rows() const { return rows_; }
    const std::vector<std::string>& Captions() const { return captions_; }
    const std::string& ListName() const { return listName_; }
    std::int32_t FormatIndex() const { return formatIndex_; }
    bool Modified() const { return modified_; }
    void SetModified() { modified_ = true; }
    int SortColumn() const { return sortColumn_; }
    int Direction(int column) const;

private:
    receiver_struct* ListedReceiver(std::size_t listedPosition) const;
    // The parameter set naming the database the list was opened on.
    tessor_parms_struct DatabaseParms() const;
    void ReadMissingObservations();

    std::vector<source_struct>& sources_;
    std::vector<receiver_struct>& receivers_;
    tessor_parms_struct& parms_;
    // The database the list was opened on (absolute folder and name); empty when the
    // project had no database folder.
    std::string databaseFolder_;
    std::string databaseName_;
    std::vector<std::size_t> listed_;
    std::vector<std::int32_t> listedIds_;
    std::int32_t formatIndex_ = -1;
    std::vector<std::string> captions_;
    std::vector<int> directions_;
    std::vector<Row> rows_;
    std::string listName_;
    int sortColumn_ = -1;
    bool modified_ = false;
};

}  // namespace ObsList
