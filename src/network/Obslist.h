#pragma once
// The observation list without its window: which observations are listed, the texts of
// their cells, the sort comparers, and the CSV lines of an export. The list itself is
// ObservationList.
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
// Asked before edits not written would go; Cancel (and Escape) keeps the list with them.
inline constexpr const char* SaveChangesQuestion = "Save changes?";
inline constexpr const char* ProjectGoneText =
    "These observations belong to a project that is no longer open: nothing was written.\n\n"
    "List them again from the project open now.";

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

// The list's window at its opening: as wide as its columns need (needed, list frame and
// scroll bar included) up to the screen's room (most), never narrower than it is (current).
// Where the screen has too little room, the name column, which the line, point and index
// columns repeat, gives up the difference down to nameLeast, unless its width was stored.
struct window_fit_struct {
    int windowWidth = 0;
    int nameWidth = 0;
};
window_fit_struct FitWindowToColumns(int needed, int current, int most, int nameWidth, int nameLeast, bool nameStored);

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
