#pragma once
// The observation list's state: its rows, their sort and status, its name, and the write of
// the listed receivers. The list keeps its own copy of the observations it shows and the
// statuses the person set in it, so that nothing the window does with the receivers meanwhile
// (another receiver shown, another list closed, a run, a re-read) can take an edit away or
// make a row point at another observation. Until confirmed, an edit stays in the list: the
// write sets the marked statuses on the receiver's observations as they are then, in memory
// or, when the window holds none, as stored.
#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "model/Tessordefinitions.h"
#include "network/Obslist.h"

namespace ObsList {

// One listed observation.
struct Row {
    std::size_t listed = 0;    // the listed receiver
    std::size_t position = 0;  // the observation in the list's copy of its observations
    std::vector<std::string> cells;
};

// A status the person set on one observation, kept by what names the observation (its
// file, shot, time, type and value, and which of several such it is), not by its place or
// row id: a write elsewhere stores the rows again under new ids.
struct Mark {
    std::int32_t fileId = 0;
    std::uint64_t identity = 0;
    std::size_t occurrence = 0;  // among the receiver's observations of that file and identity
    ObservationStatus status = ObservationStatus::Default;
};

// The marks set on the observations that carry them; answers how many marks found none.
std::size_t ApplyMarks(std::vector<FB_struct>& observations, const std::vector<Mark>& marks);

// The question asked about a list's edits when its project goes: it names the list's
// receivers, since several lists may ask in turn.
std::string SaveChangesNaming(const std::vector<std::string>& labels);

class ObservationList {
public:
    // Remembers the selected receivers, reads those without observations, copies their
    // observations, picks the format of the aux columns and fills the rows.
    ObservationList(std::vector<source_struct>& sources, std::vector<receiver_struct>& receivers,
                    tessor_parms_struct& parms, const Filter& filter);

    void Fill(const Filter& filter);
    // The observation a row shows, as the list holds it.
    const FB_struct& Observation(const Row& row) const;
    // Sets a row's status (marked for the write) and its Status cell; false for no such row.
    bool SetStatus(std::size_t row, ObservationStatus status);
    // Sorts by a column with its current direction, then reverses that direction. Answers
    // the direction used.
    int Sort(int column, const TextCompare& textCompare);

    // Writing the listed receivers, in three steps so that the write can run on a worker:
    // copies of them taken; written through one transaction on any thread (false with
    // messages: one "Error writing database for transponder" line per receiver, then the
    // manager's); put back into the window's receivers once the write has committed.
    struct WriteItem {
        std::size_t listed = 0;
        std::string label;
        receiver_struct receiver;  // as the window holds it
        bool read = false;         // the window holds none of its observations: read first
        std::vector<Mark> marks;
        std::size_t unmatched = 0;  // after the write: marks whose observation is no longer stored
    };
    struct WriteBatch {
        tessor_parms_struct parms;
        std::vector<WriteItem> items;
        // Receivers with marks that the window no longer holds (a re-read removed them),
        // with the number of their marks.
        std::vector<std::pair<std::string, std::size_t>> gone;
    };
    WriteBatch TakeWriteBatch() const;
    static bool WriteBatchTo(WriteBatch& batch, std::vector<std::string>& messages);
    void PutBack(WriteBatch& batch);
    // What a committed write could not set, for the person; empty when every mark was set.
    static std::string NotWrittenText(const WriteBatch& batch);
    // Frees the listed receivers' observations in the window except the one kept loaded
    // for display.
    void Release();

    const std::vector<Row>& Rows() const { return rows_; }
    const std::vector<std::string>& Captions() const { return captions_; }
    const std::string& ListName() const { return listName_; }
    // The listed receivers as people know them.
    std::vector<std::string> ReceiverNames() const;
    std::int32_t FormatIndex() const { return formatIndex_; }
    bool Modified() const { return modified_; }
    void SetModified() { modified_ = true; }
    int SortColumn() const { return sortColumn_; }
    int Direction(int column) const;

private:
    struct Listed {
        std::size_t position = 0;  // in the window's receivers when listed
        std::int32_t id = -1;
        std::string label;
        std::string name;  // for people: the label, or the one made of line, point and index
        std::vector<FB_struct> observations;
        std::map<std::size_t, ObservationStatus> marked;  // by position in observations
    };
    // The window's record of a listed receiver: where it was, else found by its id.
    receiver_struct* WindowReceiver(const Listed& listed) const;
    std::vector<Mark> MarksOf(const Listed& listed) const;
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
    std::vector<Listed> listed_;
    std::int32_t formatIndex_ = -1;
    std::vector<std::string> captions_;
    std::vector<int> directions_;
    std::vector<Row> rows_;
    std::string listName_;
    int sortColumn_ = -1;
    bool modified_ = false;
};

}  // namespace ObsList
