#pragma once
// Synthetic survey projects: receiver lines on a sloping seabed, dropped with errors from
// their preplot, shots around them, and first-break picks and slope ranges computed from
// the true positions with optional noise, outliers and one receiver that moves halfway.
// A survey is written as a complete project (project and RMD files, SPS source and
// receiver files, one observation file per receiver line) with a truth file beside it.
//
// Observations are made per receiver on demand from the seed, so a survey of millions of
// observations is written without holding them.
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "model/Tessordefinitions.h"

namespace SurveyGen {

enum class ObservationKinds { Picks, Ranges, Mixed };  // Mixed: picks and ranges alternately
enum class PickModel { Polynomial, StraightRays };
// Grid: shot lines parallel to the receiver lines over the whole spread, each receiver
// observing its nearest shots. Circles: a pinger sails circles round each receiver in turn.
enum class ShotPattern { Grid, Circles };

struct survey_spec_struct {
    std::string name = "Survey";

    // Receivers
    int receiverLines = 2;
    int receiversPerLine = 10;
    double receiverInterval = 50.0;      // m along a line
    double receiverLineSpacing = 400.0;  // m between lines
    double firstReceiverLine = 1001.0;
    double firstReceiverPoint = 2001.0;
    double originE = 450000.0;           // preplot of the first receiver
    double originN = 6700000.0;
    double lineBearing = 30.0;           // degrees clockwise from grid north
    double seabedDepth = 100.0;          // m at the origin
    double seabedSlopeE = 0.010;         // m of depth per m east
    double seabedSlopeN = -0.015;        // m of depth per m north
    double dropErrorSd = 4.0;            // m, each horizontal component

    // Sources
    ShotPattern pattern = ShotPattern::Grid;
    double shotLineSpacing = 100.0;  // grid: m between shot lines
    double shotInterval = 50.0;      // grid: m between shots of a line
    double circleRadius = 300.0;     // circles: m
    double circleRadius2 = 0.0;      // circles: m of every other turn; 0 for one radius
    int pingsPerTurn = 36;           // circles
    int startDay = 100;
    int startSecond = 0;             // of the start day, when the first shot is fired
    // Days past the year's end start again at 1, as the files give them; 0 for none.
    int yearLength = 0;
    int shotSeconds = 10;            // between successive shots or pings
    double pingerDepth = 0.0;        // m below the surface; sources are written at 0

    // Observations
    int observationsPerReceiver = 60;
    ObservationKinds kinds = ObservationKinds::Picks;
    PickModel pickModel = PickModel::Polynomial;
    double waterVelocity = 1500.0;  // m/s
    double rangeNoiseSd = 0.0;      // m
    double pickNoiseSd = 0.0;       // ms
    double outlierFraction = 0.0;   // of the observations
    double rangeOutlier = 30.0;     // m, added with a random sign
    double pickOutlier = 40.0;      // ms
    // Observations of every receiver written with a gross value instead (position in its
    // observations, value as written); each counts as an outlier.
    std::vector<std::pair<std::int32_t, double>> grossValues;
    int valueDecimals = 4;
    bool solveScale = false;  // the project solves the sound-speed scale

    // Movement: the receiver at this position (line by line) moves after half of its
    // observations; -1 for none.
    int movingReceiver = -1;
    double moveDistance = 5.0;
    double moveBearing = 90.0;

    std::uint64_t seed = 1;
};

// One receiver as it really lies.
struct truth_receiver_struct {
    double line = 0.0;
    double point = 0.0;
    std::int32_t index = 1;
    double preplotE = 0.0;
    double preplotN = 0.0;
    double preplotDepth = 0.0;
    double E = 0.0;  // position while its first observation is made
    double N = 0.0;
    double depth = 0.0;
    bool moved = false;
    double movedE = 0.0;  // position from the move on
    double movedN = 0.0;
    double movedDepth = 0.0;
    std::int32_t moveObservation = -1;  // first observation made at the moved position
    std::int32_t observations = 0;
    std::int32_t outliers = 0;
};

// One observation of a receiver, in time order.
struct survey_observation_struct {
    std::int32_t source = 0;  // position in the survey's sources
    char type = 'T';          // 'T' pick (ms) or 'L' slope range (m)
    double value = 0.0;       // as written
    bool outlier = false;
};

class Survey {
public:
    explicit Survey(const survey_spec_struct& spec);

    const survey_spec_struct& Spec() const { return spec_; }
    // Sources in shooting order, coordinates as written (two decimals).
    const std::vector<source_struct>& Sources() const { return sources_; }
    const std::vector<truth_receiver_struct>& Truth() const { return truth_; }
    int ReceiverCount() const { return static_cast<int>(truth_.size()); }

    // The observations of one receiver, the same on every call.
    std::vector<survey_observation_struct> Observations(int receiver) const;

    // The preplot receiver as the SPS receiver file gives it.
    receiver_struct PreplotReceiver(int receiver) const;
    // The receiver ready for the adjustment: preplot start position and depth, and its
    // observations matched to the sources as an import leaves them.
    receiver_struct Transponder(int receiver) const;

    // The pick polynomial the picks were made from (lowest order first), three
    // coefficients; empty for straight rays.
    std::vector<double> PickPolynomial(int receiver) const;

    double SeabedDepth(double e, double n) const;

private:
    void PlaceReceivers();
    void PlaceGridShots();
    void PlaceCircleShots();
    std::vector<std::int32_t> ShotsOf(int receiver) const;
    void AddSource(double line, double point, double e, double n);

    survey_spec_struct spec_;
    std::vector<source_struct> sources_;
    std::vector<truth_receiver_struct> truth_;
    // Grid: shot lines and shots per line; the source of line a, shot b is a * B + b in
    // grid order, held in gridSource_ (sources are kept in shooting order).
    int gridLines_ = 0;
    int gridShots_ = 0;
    double gridU0_ = 0.0;
    double gridW0_ = 0.0;
    double selectRadius_ = 0.0;
    std::vector<std::int32_t> gridSource_;
    std::int64_t clock_ = 0;  // seconds from the first shot
};

// The data format of the observation files: delimited, one observation per record.
fbformat_struct SurveyDataFormat();

struct written_survey_struct {
    std::filesystem::path projectFile;  // <folder>/Project/<name>.fbp
    std::filesystem::path rmdFile;
    std::filesystem::path truthFile;    // <folder>/<name>_truth.csv
    std::filesystem::path sourceFile;
    std::filesystem::path receiverFile;
    std::vector<std::filesystem::path> dataFiles;  // one per receiver line
    std::int64_t observations = 0;
};

// The project's parameter set with the survey's folders and files.
tessor_parms_struct SurveyProjectParms(const Survey& survey, const std::filesystem::path& folder);

// The movement detection's parameter set (the .rmd file): the project's, with the looser
// convergence its short windows need.
tessor_parms_struct SurveyRmdParms(const Survey& survey, const std::filesystem::path& folder);

// Writes the whole project under folder (created when missing). Throws App::Exception
// when a file cannot be written.
written_survey_struct WriteSurveyProject(const Survey& survey, const std::filesystem::path& folder);

// The truth file: a header line and one line per receiver. False, with the file and line
// in error, when it cannot be read.
bool WriteTruthFile(const Survey& survey, const std::filesystem::path& path);
bool ReadTruthFile(const std::filesystem::path& path, std::vector<truth_receiver_struct>& truth,
                   std::string* error = nullptr);

// The SPS record texts (revision 2.1) the writer uses.
std::string SourceRecord(const source_struct& source);
std::string PreplotRecord(const truth_receiver_struct& truth);
// One observation record in SurveyDataFormat().
std::string ObservationRecord(const Survey& survey, const truth_receiver_struct& receiver,
                              const survey_observation_struct& observation);

}  // namespace SurveyGen
