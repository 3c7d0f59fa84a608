#pragma once
// The observation list without its window: which observations are listed, the texts of
// their cells, the sort comparers, the list's name, and the CSV lines of an export.
// Rows are keyed by positions plus the observation's identity, so a row whose record was
// released or reloaded elsewhere is recognised and dropped instead of edited.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "model/Tessordefinitions.h"

namespace ObsList {

inline constexpr int FixedColumnCount = 18;
inline constexpr int StatusColumn = 17;
inline constexpr const char* MultipleListName = "multiple_transponders";
inline constexpr const char* RunRefusedText = "Observation editing disabled when transponder computation is running";

struct Filter {
    bool showRangeGated = false;
    bool showNotUsed = false;
    bool showEN = false;
};

// Whether an observation is listed under the three check boxes.
bool IsListed(const FB_struct& fb, const Filter& filter);

enum class Comparer { Index, Text, Number, Magnitude };
Comparer ComparerOfColumn(int column);

// The fixed captions, then the aux names of the format (nullptr: none).
std::vector<std::string> ColumnCaptions(const fbformat_struct* format);
// Form widths of the columns in ColumnCaptions' order.
std::vector<int> DefaultColumnWidths(int columnCount);
// The widths shown: stored values (3 at least) for the columns they cover, else defaults.
std::vector<int> ColumnWidths(int columnCount, const std::vector<std::int32_t>& stored);

// The format at an index of the project's list; nullptr when the index names none.
const fbformat_struct* FormatAt(const tessor_parms_struct& parms, std::int32_t index);

// "Pick", "Slope Range", ...; empty for an unknown letter.
std::string ObservationTypeName(char type);
// "Range Gated/" when range-gated, then the status text.
std::string StatusCell(const FB_struct& fb);
// Every cell of one row: the caption (idx), then the sub-items.
std::vector<std::string> RowCells(const FB_struct& fb, const std::vector<source_struct>& sources,
                                  const fbformat_struct* format);

// The value a number comparer takes of a cell: the leading number when the text starts
// with a digit or "-", else 0.
double NumberOfCell(const std::string& text);

// Compares two cells of a column with the column's comparer and direction (+1 or -1).
// textCompare is the locale-aware text comparison of the window layer.
using TextCompare = std::function<int(const std::string&, const std::string&)>;
int CompareCells(Comparer comparer, const std::string& a, const std::string& b, int direction,
                 const TextCompare& textCompare);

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
    void ReadMissingObservations();

    std::vector<source_struct>& sources_;
    std::vector<receiver_struct>& receivers_;
    tessor_parms_struct& parms_;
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

// The CSV file of an export: Output_Folder / "Obs_" + safe list name + ".csv".
std::string CsvPath(const tessor_parms_struct& parms, const std::string& listName);
// One CSV line: every field followed by ","; a field holding ",", a quote or a line
// break is quoted with its quotes doubled.
std::string CsvLine(const std::vector<std::string>& fields);
// The bytes of a text file for people: Windows-1252 when every character fits, else
// UTF-8 with a byte-order mark.
std::string EncodeTextForPeople(const std::string& utf8);
// Writes the header and the given rows (in that order), CR LF line ends; false when the
// file could not be created or written.
bool WriteCsv(const std::string& path, const std::vector<std::string>& captions,
              const std::vector<const std::vector<std::string>*>& rows);

}  // namespace ObsList
