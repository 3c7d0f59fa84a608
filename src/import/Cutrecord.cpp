#include "import/Cutrecord.h"

std::string CutRecordMessage(const std::string& file, long long lineNumber, const std::string& consequence)
{
    std::string text = file + " line " + std::to_string(lineNumber) +
                       ": the file ends in the middle of this record (it stops before its fields do, with no line "
                       "end after it), as a copy that stopped leaves it";
    if (!consequence.empty())
        text += "; " + consequence;
    return text;
}
