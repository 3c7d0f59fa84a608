#pragma once
// The main window's settings controls as data: which control sets which parameter and
// how its value converts. The window reads a control into a ControlValue and applies the
// row; filling the controls from a set takes the same rows the other way.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "framework/utils/Numberentry.h"
#include "model/Tessordefinitions.h"

namespace ControlRows {

enum class Conversion {
    Whole,      // edit text as a whole number in the row's range
    Number,     // edit text as a number with "." as decimal separator in the row's range
    Checked,    // check box state
    ItemIndex,  // combo box item index
    Text,       // edit text as it stands
    Trimmed,    // edit text without leading and trailing blanks and control characters
};

using FieldRef = std::variant<std::int32_t*, std::int16_t*, float*, double*, bool*, std::string*>;

struct ControlRow {
    const char* control;  // objectName
    Conversion conversion;
    FieldRef (*field)(tessor_parms_struct&);
    std::int32_t maxWhole = 0;  // a larger whole number is stored as this; 0: no limit
};

// What a control holds, as the window reads it.
struct ControlValue {
    std::string text;
    bool checked = false;
    int index = -1;
};

// The adjustment controls (read into the target set, in this order) and the input,
// output and general controls that go to the main set only.
std::span<const ControlRow> AdjustmentRows();
std::span<const ControlRow> InputRows();
// The input rows in two parts: the input file pages' and then the settings panel's.
std::span<const ControlRow> FilePageRows();
std::span<const ControlRow> OutputRows();

// A whole or number row's field (its caption and range); nullptr for the other rows.
const Utils::NumberField* NumberFieldOf(const ControlRow& row);
// Why what the control holds is refused: empty when it is taken.
std::string RowProblem(const ControlRow& row, const ControlValue& value);

// Stores what the control holds; a number row whose text is refused stores nothing.
void ApplyRow(const ControlRow& row, const ControlValue& value, tessor_parms_struct& parms);
// The value a control shows for the set.
ControlValue ShownValue(const ControlRow& row, tessor_parms_struct& parms);

// Text without leading and trailing blanks and control characters.
std::string TrimFolder(std::string_view text);
// The database folder when it is the data folder's: the trimmed folder and "DB", joined.
std::string DbFolderOfFileFolder(std::string_view fileFolder);
// A P1/90 identifier: the edit's first character, a blank when it is empty.
char P1IdOf(std::string_view text);
// 0 when only Time is checked, 1 when only ID, 2 when both.
std::int32_t SourceMatchingOf(bool time, bool id);
// A whole-number list column ("Index", "Format", counted from 1) as stored (from 0).
std::int32_t ColumnIndexOf(std::string_view text);

inline constexpr std::size_t MaxInstrumentCodes = 10;
// A defined code as added: a one-character code gets a trailing blank; empty: none.
std::string DefinedCode(std::string_view text);
// The selected input codes appended in order until the list holds the most it may.
void AppendCodes(std::vector<std::string>& output, const std::vector<std::string>& selected);

// The hint of the transponder matching choice (0 offset, 1 ID number).
std::string TransponderMatchingHint(int option);

}  // namespace ControlRows
