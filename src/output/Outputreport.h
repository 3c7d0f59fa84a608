#pragma once
// The compute report file, and the texts of the movement-detection (RMD) report and of the
// transponder index report. The windows that show the last two call these for their text;
// nothing here needs a window or a database.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "model/Tessordefinitions.h"

// The local date-time (days from 1899-12-30) that a report prints as its time.
using ReportClock = std::function<double()>;

// --- Compute report --------------------------------------------------------------------

inline constexpr const char* SeparationConstraintHeading = "Receiver maximum separation constraint:";

// OutputFolder / <project file name without folder and extension>.txt; without an output
// folder, beside the project file.
std::filesystem::path ComputeReportPath(const std::string& outputFolder,
                                        const std::string& projectPath);

// Clears every `used` flag, then marks the computation and rejection sets of each solved
// receiver (positions outside a list are skipped).
void MarkUsedParmSets(const std::vector<receiver_struct>& receivers,
                      std::vector<comparmset_struct>& compSets,
                      std::vector<rejparmset_struct>& rejSets);

// "None", "Auto Rej", "Auto Wt" for test types 0, 1, 2; empty for any other.
std::string StatisticalTestTypeText(std::int32_t testType);

// Moves each solved receiver that lies more than maxInterval from a solved neighbour of its
// line towards it, or reports a pair of neighbours more than twice the interval apart.
// Receivers sorted by line, point and index; answers the notices in the order made.
std::vector<std::string> ApplyReceiverSeparationConstraint(std::vector<receiver_struct>& receivers,
                                                           double maxInterval);

// Failure entries of one line ("2002-1 Conv, SMA (pass); ..."), leaving out delta position.
std::string LineFailuresText(const std::vector<receiver_struct>& receivers, double line);
// Delta position failures of one line ("1001-2002-1; ...").
std::string LineDeltaPositionFailuresText(const std::vector<receiver_struct>& receivers,
                                          double line);

// The whole report, each line ending in "\n". Marks the used sets and applies the
// separation constraint to the receivers, as writing the report does.
std::string ComposeComputeReport(const tessor_parms_struct& mainParms,
                                 std::vector<comparmset_struct>& compSets,
                                 std::vector<rejparmset_struct>& rejSets,
                                 std::vector<receiver_struct>& receivers, double reportTime);

// Writes the report with CR LF line ends. A file that cannot be opened or written is shown
// with the path (ShowFileAccessError) and answers false; the receivers then keep the
// positions they had.
bool WriteComputeReport(const std::filesystem::path& path, const tessor_parms_struct& mainParms,
                        std::vector<comparmset_struct>& compSets,
                        std::vector<rejparmset_struct>& rejSets,
                        std::vector<receiver_struct>& receivers,
                        const ReportClock& clock = {});

// --- RMD report ------------------------------------------------------------------------

inline constexpr const char* RmdReportRangeHeading =
    "From Obs idx Day Time        To Obs idx Day Time      Mid  Obs idx Day Time";

// <fbFolder>/Report/<label>_RMD.txt; the Report folder is created when missing (a folder
// that cannot be made is left to the save to report). Sets the receiver's label.
std::filesystem::path RmdReportPath(const std::string& fbFolder, receiver_struct& receiver);

// The report lines of one receiver whose observations are loaded. Sets the receiver's
// label. A range row naming an observation outside the list prints day 0 and "--:--:--".
std::vector<std::string> ComposeRmdReport(receiver_struct& receiver, const RMD_results_struct& rmd);

// --- Index report ----------------------------------------------------------------------

inline constexpr const char* IndexReportTitle = "Transponder Index Report";
inline constexpr const char* IndexReportHeading = "Index Obs Name                  Day Time    ";

// Replaces a receiver's observations by those stored for it, sorted by time and re-indexed;
// the window hands in the database read. False when the read failed.
using ObservationReader = std::function<bool(receiver_struct&)>;

// Appends value unless the list holds it; true when appended.
bool AddUniqueIndex(std::vector<std::int32_t>& list, std::int32_t value);

// One section: the runs of in-use observations of every receiver at the line and point of
// receivers[position], then a rule and an empty line. Observations of receivers that are
// not selected are released again afterwards. False, with the section unfinished, when a
// read failed.
bool AppendIndexReportSection(std::int32_t position, std::vector<receiver_struct>& receivers,
                              const ObservationReader& readObservations,
                              std::vector<std::string>& lines);

// The heading and one section per distinct point of the selected rows (positions in the
// receiver vector), in row order. A read that fails ends the report there; complete (when
// given) says whether every read succeeded.
std::vector<std::string> ComposeIndexReport(const std::vector<std::int32_t>& selectedRows,
                                            std::vector<receiver_struct>& receivers,
                                            const ObservationReader& readObservations, bool* complete = nullptr);
