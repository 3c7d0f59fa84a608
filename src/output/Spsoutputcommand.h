#pragma once
// The "Output SPS" command without its window: one SPS receiver file per receiver line (or
// per transponder line) in the output folder, the overwrite question, and the summary
// report saved beside the files. The window stores its output panel into the parameter
// set, maps it with SpsOutputSettingsOf, calls OutputSpsReceiverFiles and shows the report.
#include <string>
#include <vector>

#include "model/Tessordefinitions.h"
#include "output/Spsoutput.h"
#include "output/Spsoutputobserver.h"

// The output panel and the few values of the main parameter set the command uses.
struct SpsOutputSettings {
    std::string outputFolder;                    // as typed
    std::string suffix;                          // as typed; empty = none
    int revision = 2;                            // 1 revision 1.0, anything else 2.1
    int outputMode = SpsOutputSolvedReceivers;   // item index; any other value = mode 1
    int interpolation = SpsInterpolateNone;      // item index of the interpolation box
    int modelSize = 0;                           // "No. transponders for model:"
    int polynomialOrder = 0;                     // "Polynomial order:"
    double maxInterpolationDistance = 0.0;
    double maxExtrapolationDistance = 0.0;
    std::vector<std::string> instrumentCodes;    // in list order, two characters each
    std::string indexOverride;                   // the "Index:" text
    bool centimetres = false;
    // From the main parameter set.
    bool useTimeOfFirstShot = false;
    bool hasReceiverPositions = false;
    float pingerDepth = 0.0f;
    // The used receiver files (names) and their folder: the header records come from the
    // first of them.
    std::vector<std::string> usedReceiverFiles;
    std::string receiverFolder;
    // Date-time of the report (days from 1899-12-30); absent means now.
    double reportDateTime = NullDoubleValue;
    // Files of the lines that stand in the folder are replaced without a question (a run
    // without windows writes a folder of its own, made empty for it).
    bool replaceWithoutAsking = false;
};

enum class SpsOutputEnd {
    Written,           // the walk ran; the report was saved unless reportPath is empty
    NoComponents,      // no instrument code: nothing written
    InvalidCode,       // an instrument code does not fit the record: nothing written
    FolderNotCreated,  // the output folder could not be created: nothing written
    Declined,          // files existed and the user answered No: nothing written
};

struct SpsOutputResult {
    SpsOutputEnd end = SpsOutputEnd::Written;
    int revision = 2;                    // the revision of this output (the window keeps it)
    std::vector<std::string> report;     // the report lines, in order
    std::string reportPath;              // the saved report; empty when it was not saved
    std::vector<std::string> files;      // SPS files written, in order
    std::vector<std::string> failedFiles;  // SPS files that could not be written (none left behind)
    std::vector<std::string> failedReasons;  // why each of them was not ("it is a folder", the system's error)
    int asked = 0;    // receivers (transponders) the walked files were to hold
    int written = 0;  // of them, written to a stored file
    // Receiver modes: the solved transponders that no preplot station took, so that no
    // file holds their positions ("Line 1001 ID 2035 Index 1").
    std::vector<std::string> unwrittenTransponders;
    // Receivers marked to be solved that are not (their observations changed since, or no
    // run reached them): none of their earlier positions is written.
    std::vector<std::string> notUpToDate;
};

// Whether the output stored every SPS file it walked. Receivers the report warns of (left
// out, not up to date, without a station) do not count: the files hold what the adjustment
// has for them, and a new run is what changes that.
bool SpsFilesWritten(const SpsOutputResult& result);

// Records in the project's database that its SPS files hold its results, once the output
// stored every file; an output that stopped or failed a file leaves them outdated. True when
// nothing was to be recorded or it was; false with the reason in errors.
bool RecordSpsOutputWritten(const tessor_parms_struct& parms, const SpsOutputResult& result,
                            std::vector<std::string>& errors);

// "1 solved transponder has no preplot receiver and was not written: Line 1001 ID 4 Index 1"
// (the first few names, the rest counted).
std::string SpsUnwrittenTranspondersText(const std::vector<std::string>& names);
// "2 receivers are not up to date: marked to be solved and not solved yet (...): Line 1001 ID 4 Index 1, ..."
std::string SpsNotUpToDateText(const std::vector<std::string>& names);

// The instrument-code list's texts and the interpolation box's items.
std::string SpsInterpolationChoiceText(int choice);

// Values derived once per run.
int SpsOutputModelSize(int typed);                          // at least 2
int SpsOutputPolynomialOrder(int typed, int modelSize);     // at most modelSize - 1
// Blank for none; a leading number n gives the n-th character of the index characters
// (blank past the last one); any other text its first character.
char SpsIndexOverrideChar(const std::string& text);
// folder / line[.suffix].R01, or folder / Transponder.line[.suffix].R01.
std::string SpsOutputFileName(const std::string& folder, double line, const std::string& suffix,
                              bool transponders);

// The settings of the output from the main parameter set, the one mapping used by the
// window (after storing its controls) and by the runner.
SpsOutputSettings SpsOutputSettingsOf(const tessor_parms_struct& parms);

// Runs the command. The preplot is left as it is given (the stations' output positions are
// resolved in a copy; an empty preplot, or data files with receiver positions, make the
// receivers serve as it); receiverLines is rebuilt from receivers; in transponder mode
// receivers keep the water depth they were written with.
SpsOutputResult OutputSpsReceiverFiles(const SpsOutputSettings& settings,
                                       std::vector<receiver_struct>& receivers,
                                       const std::vector<receiver_struct>& preplotReceivers,
                                       std::vector<line_struct>& receiverLines,
                                       SpsOutputObserver* observer = nullptr);
