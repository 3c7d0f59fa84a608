#pragma once
// The Start button without its window: the steps before a run that need no control. The
// window reads its controls into plain values and calls these.
#include <cstdint>
#include <string>
#include <vector>

#include "framework/app/Messageservice.h"
#include "framework/utils/Numberentry.h"
#include "model/Tessordefinitions.h"

inline constexpr const char* DataFileWithoutFormatMessage =
    "At least one data file has no format defined.\n\nSet the file format(s) or remove the "
    "file(s)";
inline constexpr const char* NoTranspondersMessage = "No transponders";
inline constexpr const char* NothingToSolveMessage =
    "No transponder is ticked to solve\n\nTick the transponders to solve in the list on the Adjustment "
    "page, or choose \"Set All to Solve\" in the list's popup menu (Ctrl+C)";

// --- Data formats -------------------------------------------------------------------------

// The "Format" column of the data files in use, counted from 1 (0 when empty): true when
// every file has one.
bool AllDataFilesHaveFormats(const std::vector<std::int32_t>& formatColumn);

// --- Parameter sets -----------------------------------------------------------------------

// The distinct computation and rejection settings stored since the program started, and
// the positions of the ones in force.
struct ParameterSetLists {
    std::vector<comparmset_struct> compSets;
    std::vector<rejparmset_struct> rejSets;
    std::int32_t currentCompSet = -1;
    std::int32_t currentRejSet = -1;
};

// Finds the entries equal to the set's settings, appending them when new, makes them
// current and writes their positions into the set, so that every receiver the set
// adjusts records them.
void RegisterParameterSets(tessor_parms_struct& parms, ParameterSetLists& lists);

// After the window has read its adjustment controls into the set in use (the RMD set
// while Enable RMD is checked): for the main set, the parameter-set lists.
void StoreAdjustmentParms(bool rmdEnabled, tessor_parms_struct& mainParms, ParameterSetLists& lists);

// Every set counts as unused until the next compute report.
void ClearParameterSetsUsed(ParameterSetLists& lists);

// --- Parameter checks ---------------------------------------------------------------------

// The settings every run checks and the fields that edit them, with one range: a value above
// it is refused by the field by name, and by Start in the field's words (a project file
// written by hand); 0, which the field takes so that a project holding it opens, plots and
// saves, is refused by Start with its own message ("Maximum SMA is 0") and what to enter.
inline constexpr double LargestSetting = 1e6;
inline constexpr Utils::NumberField MaxIterationsField{"Max iterations", 0, 999, true};
inline constexpr Utils::NumberField ConvergenceField{"Convergence", 0, LargestSetting};
inline constexpr Utils::NumberField MaxDeltaPosField{"Max delta position", 0, LargestSetting};
inline constexpr Utils::NumberField MaxSmaField{"Max SMA", 0, LargestSetting};
inline constexpr Utils::NumberField MaxExtrelField{"Max ext. reliability", 0, LargestSetting};
inline constexpr Utils::NumberField MaxUvField{"Max unit variance", 0, LargestSetting};
inline constexpr Utils::NumberField MaxEllipseFlatField{"Max ellipse flattening", 0, 1};

// The parameter panels a failing check opens.
enum class ParameterPanel {
    Adjustment,         // ComputeParmsBtn / ComputeParmsPanel
    FirstBreak,         // FBParmsBtn / FBParmsPanel
    Acoustic,           // AcousticParmsBtn / AcousticParmsPanel
    Constrained,        // ConstrainedParmsBtn / ConstrainedParmsPanel
    PositionRejection,  // RejBtn / RejPanel
    Rmd,                // RMDBtn / RMDPanel
};

// The values the checks look at: the adjustment controls (equal to the set in use once
// stored), the three observation SDs of the main set and what the run holds.
struct ParameterCheckValues {
    std::int32_t maxIterations = 0;
    double convergence = 0.0;
    double fbSd = 0.0;  // main set
    std::int32_t polyOrder = 0;
    double minPickTime = 0.0;
    double maxPickTime = 0.0;
    double acousticSd = 0.0;  // main set
    double acousticScale = 0.0;
    double bearingSd = 0.0;  // main set
    double constrainedSd = 0.0;
    double maxDeltaPos = 0.0;
    double maxSma = 0.0;
    double maxExtrel = 0.0;
    double maxUv = 0.0;
    double maxEllipseFlat = 0.0;
    bool rmdEnabled = false;
    std::int32_t rmdWinLen = 0;
    std::int32_t rmdWinInc = 0;
    bool hasPicks = false;
    bool hasRanges = false;
    bool hasBearings = false;
    bool anyConstrained = false;
};

// The values from the set the controls were stored in (the RMD set while Enable RMD is
// checked, else the main set) and the main set.
ParameterCheckValues ParameterCheckValuesOf(const tessor_parms_struct& adjustmentSet,
                                            const tessor_parms_struct& mainParms,
                                            bool rmdEnabled);

struct ParameterCheckFailure {
    std::string message;
    ParameterPanel panel = ParameterPanel::Adjustment;
    App::MessageKind kind = App::MessageKind::Error;
};

// The failing checks of the first group that fails, in order; empty when the run may
// start. Later groups are not checked once one fails.
std::vector<ParameterCheckFailure> CheckRunParameters(const ParameterCheckValues& values);

// Shows each failure's box in order; true when there was none.
bool ShowParameterCheckFailures(const std::vector<ParameterCheckFailure>& failures);

// --- Run preparation ----------------------------------------------------------------------

// Every source inactive, at the fixed pinger depth when one is used, else at its own
// water depth.
void PrepareSourcesForRun(std::vector<source_struct>& sources, const tessor_parms_struct& mainParms);

bool AnyReceiverConstrained(const std::vector<receiver_struct>& receivers);
// A run walks only these: without one it would end at once.
bool AnyReceiverToSolve(const std::vector<receiver_struct>& receivers);
// Some receiver holds an observation whose type is a pick ('T').
bool AnyReceiverHasPicks(const std::vector<receiver_struct>& receivers);

// Which button started the run.
enum class StartSender { Start, Step, RmdForward, RmdBack, RmdResume };

// The transponder-list row a run starts on, from the list's item index (-1 for none):
// Start takes the first row; RMD resume in batch mode the first receiver to solve (the
// last row when none is); the others keep the selected row. A row past the list gives 0.
std::int32_t StartRow(StartSender sender, std::int32_t itemIndex, bool rmdBatch,
                      const std::vector<receiver_struct>& receivers);
