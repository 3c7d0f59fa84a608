#pragma once
// SPS receiver output: where each preplot receiver of a line is reported (at its solved
// transponder, interpolated or extrapolated between solved transponders, or at its preplot
// position and not output), and the header and receiver records of the files written.
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "model/Tessordefinitions.h"

// Header texts.
inline constexpr const char* SpsH00Revision1 =
    "H00 SPS format version num.     SPS001,01.10.90(Shell EP 90-2935);";
inline constexpr const char* SpsH00Revision2 = "H00 SPS format version num.     SPS 2.1;";
inline constexpr const char* SpsGridUnitsCentimetres = "H20 Description of grid units   Centimetres";
inline constexpr const char* SpsFactorToMetreCentimetres =
    "H201Factor to metre                 0.01000000";
inline constexpr const char* SpsDepthUnitsCentimetres = "H26 Depth units Centimetres";
// The same records of a file in metres.
inline constexpr const char* SpsGridUnitsMetres = "H20 Description of grid units   Metres";
inline constexpr const char* SpsFactorToMetreMetres = "H201Factor to metre                 1.00000000";
inline constexpr const char* SpsDepthUnitsMetres = "H26 Depth units Metres";

// What a header record says of a file's units, as the receiver reader takes it: H201 the
// factor to metre, any other H20 the grid units, a record whose text after its label begins
// "Depth units" the unit of the depths.
enum class SpsUnitRecord { None, GridUnits, FactorToMetre, DepthUnits };
SpsUnitRecord SpsUnitRecordOf(const std::string& header);

// The point code of a receiver that has no output position.
inline constexpr const char* SpsKilledPointCode = "KL";

// Output modes and interpolation choices of the output page.
enum SpsOutputMode { SpsOutputAllReceivers = 0, SpsOutputSolvedReceivers = 1,
                     SpsOutputTransponders = 2 };
enum SpsInterpolationChoice { SpsInterpolateNone = 0, SpsInterpolateUnsolved = 1,
                              SpsInterpolateAll = 2 };

// The line and point numbers as the reports and file names write them.
std::string SpsNumberText(double value);
// A station as the report lists it: "Line 1001 ID 2035 Index 1".
std::string SpsStationName(const receiver_struct& r);

// --- Output positions ------------------------------------------------------------------

struct OutputPositionOptions {
    int interpolation = SpsInterpolateAll;  // SpsInterpolationChoice
    int modelSize = 2;                      // transponders in the model, at least 2
    int polynomialOrder = 1;                // passed to the fit as its coefficient count
    double maxInterpolationDistance = 0.0;
    double maxExtrapolationDistance = 0.0;
};

struct LineOutputResolution {
    bool hasTransponders = false;  // false: no receiver of the line was touched
    int interpolatedCount = 0;
    std::vector<std::string> notInterpolated;  // "Line 1001 ID 2035 Index 1", in order found
    std::vector<int> matchedTransponders;      // positions in receivers of the solved
                                               // transponders the line's stations took
};

// The transponder in receivers that the station preplotReceivers[station] of
// preplotLines[line] takes, or -1: of the transponders at its offset, the one of its own
// index; without one, the first whose index has no station of its own at that point. So a
// record never carries the position of an index that has its own record.
int StationTransponder(int line, int station, const std::vector<receiver_struct>& preplotReceivers,
                       const std::vector<line_struct>& preplotLines, const std::vector<receiver_struct>& receivers,
                       const std::vector<line_struct>& receiverLines);

// Decides status, can_output, output position (Ef, Nf, Zf) and water depth of every
// receiver of preplotLines[line] in preplotReceivers from the solved transponders in
// receivers. A station of a point laid more than once is interpolated from its own
// deployment (StationTransponder): the point's other indexes are in none of its brackets.
LineOutputResolution ResolveReceiverOutputPositions(
    int line, std::vector<receiver_struct>& preplotReceivers,
    const std::vector<line_struct>& preplotLines, const std::vector<receiver_struct>& receivers,
    const std::vector<line_struct>& receiverLines, const OutputPositionOptions& options);

// --- File format -----------------------------------------------------------------------

struct SpsRecordOptions {
    int revision = 2;                           // 1 revision 1.0, anything else 2.1
    std::vector<std::string> instrumentCodes;   // two characters each
    char indexOverride = ' ';                   // blank: the receiver's own index
    bool centimetres = false;
    bool useTimeOfFirstShot = false;
};

// The H00 record of the revision, then the header lines of the first used receiver file
// (folder / name) up to its first line that is not a header, without its own H00 line.
// A file that cannot be read adds nothing.
std::vector<std::string> AssembleSpsHeaderList(int revision,
                                               const std::vector<std::string>& usedReceiverFiles,
                                               const std::filesystem::path& receiverFolder);

// The header lines of a receiver file: the list with the file's own unit records (metres,
// or centimetres) in place of the input's H20 and H201, added when missing, and its own
// depth-units record after the list. Unit records of the input are never copied: its
// records were read into metres, and a file says the units of what it holds.
std::vector<std::string> ReceiverFileHeaderLines(const std::vector<std::string>& headers,
                                                 bool centimetres);
// The header lines of a transponder file: the H00 record and the three unit records.
std::vector<std::string> TransponderFileHeaderLines(const std::vector<std::string>& headers,
                                                    bool centimetres);

// One record; the texts are the field texts of the record without padding. Throws
// SpsFieldOverflow when a value does not fit its column.
struct SpsRecordFields {
    std::string line;
    double point = 0.0;
    char index = '1';
    std::string code;
    int staticCorrection = 0;
    std::string pointDepth;
    int seismicDatum = 0;
    int upholeTime = 0;
    std::string waterDepth;
    std::string easting;
    std::string northing;
    double surfaceElevation = 0.0;
    std::string dayTime;
};
std::string FormatSpsReceiverRecord(int revision, const SpsRecordFields& fields);

// Whether a receiver file of the output mode holds a record of the receiver.
bool SpsReceiverIsOutput(const receiver_struct& r, int outputMode);
// Whether a transponder file holds a record of the receiver.
bool SpsTransponderIsOutput(const receiver_struct& r);

// Writes the header lines and the records of receivers [first, last] (a preplot line) and
// answers the number of receivers written. A receiver whose values do not fit the record
// is left out and reported with an "ERROR: Line ..." line.
int WriteSpsReceiverFile(std::ostream& out, const std::vector<std::string>& headers,
                         const std::vector<receiver_struct>& receivers, int first, int last,
                         int outputMode, const SpsRecordOptions& options,
                         std::vector<std::string>& report);

// Writes the H00 record, the unit records, and one record with the first
// instrument code for each solved receiver of [first, last], whose water depth becomes
// its Z plus the pinger depth. Answers the number of records written; a transponder whose
// values do not fit is left out and reported.
int WriteSpsTransponderFile(std::ostream& out, const std::vector<std::string>& headers,
                            std::vector<receiver_struct>& receivers, int first, int last,
                            const SpsRecordOptions& options, float pingerDepth,
                            std::vector<std::string>& report);
