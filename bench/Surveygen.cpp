/*
 * Builds a synthetic survey from a spec and a seed and writes it to disk as a complete project.
 * The Survey constructor places receivers at their preplot positions plus random drop errors. It
 * then lays out shots, either as a grid or as circles, and advances a shot clock so that every
 * source gets a day and time. Observations are not stored: each call regenerates a receiver's
 * observations from a random stream of its own, so repeated calls give equal results. The free
 * functions format SPS, observation and truth records, build the project and RMD parameter sets,
 * and write every file, backdating the input files last.
 */
#include "Surveygen.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <sstream>
#include <utility>

#include "framework/utils/Exception.h"
#include "framework/utils/Stringutils.h"
#include "framework/utils/Versioninfo.h"
#include "model/Spsutils.h"
#include "model/Tessorprojectmanager.h"
#include "output/Spsoutput.h"

namespace SurveyGen {

namespace {

constexpr double Pi = 3.14159265358979323846;
// Added to the clock after each grid shot line, so a line's first shot comes 300 s more than one
// shot interval after the previous line's last.
constexpr int LineTurnSeconds = 300;
// Every record ends in CR LF, whatever the platform; ReadTruthFile strips the CR again.
constexpr const char* LineEnd = "\r\n";

// splitmix64: small, fast and the same on every platform, so a seed always gives the
// same survey.
class Random {
public:
    explicit Random(std::uint64_t seed) : state_(seed) {}
    std::uint64_t Next()
    {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // The top 53 bits scaled by 2^-53 give a value in [0, 1) in equal steps.
    double Uniform() { return static_cast<double>(Next() >> 11) * 0x1.0p-53; }
    // This is the Box-Muller transform keeping only the cosine value, so each call consumes
    // exactly two Next draws.
    double Normal()
    {
        const double u1 = 1.0 - Uniform();  // (0, 1]
        const double u2 = Uniform();
        return std::sqrt(-2.0 * std::log(u1)) * std::cos(2.0 * Pi * u2);
    }

private:
    std::uint64_t state_;
};

std::uint64_t StreamSeed(std::uint64_t seed, std::uint64_t item, std::uint64_t stream)
{
    // Mixes seed, item and stream into one start state, so each (item, stream) pair gets its own
    // sequence. Stream 1 holds the drop errors and stream 2 each receiver's observations, so
    // changing one never shifts the other.
    Random r(seed * 0x100000001B3ULL ^ (item + 1) * 0x9E3779B97F4A7C15ULL ^ stream << 56);
    return r.Next();
}

double RoundTo(double value, int decimals)
{
    // Example: RoundTo(1.23456, 2) has f = 100 and round(123.456) = 123, giving 1.23.
    const double f = std::pow(10.0, decimals);
    return std::round(value * f) / f;
}

// Line and point numbers: whole numbers without decimals, others with two.
std::string NumberText(double value)
{
    // Example: 1001.0 gives "1001" and 1001.5 gives "1001.50"; whole values of 1e9 or more also
    // get two decimals.
    if (value == std::floor(value) && std::fabs(value) < 1e9)
        return Utils::FormatFixedDot(value, 0);
    return Utils::FormatFixedDot(value, 2);
}

std::string DayTimeText(int day, double time)
{
    // Time is truncated to whole seconds. Example: day 100 and time 3725 give "100" "01" "02"
    // "05", that is "100010205".
    const int t = static_cast<int>(time);
    return Utils::FormatText("%03d%02d%02d%02d", day, t / 3600, t / 60 % 60, t % 60);
}

std::string ClockText(double time)
{
    const int t = static_cast<int>(time);
    // Example: 3725 gives "01:02:05"; hours stay below 24 because AddSource keeps time under
    // 86400.
    return Utils::FormatText("%02d:%02d:%02d", t / 3600, t / 60 % 60, t % 60);
}

std::string SpsRecord(char letter, double line, double point, const std::string& code,
                      double waterDepth, double e, double n, const std::string& dayTime)
{
    SpsRecordFields f;
    f.line = NumberText(line);
    f.point = point;
    f.index = '1';
    f.code = code;
    f.waterDepth = Utils::FormatFixedDot(waterDepth, 1);
    f.easting = Utils::FormatFixedDot(e, 2);
    f.northing = Utils::FormatFixedDot(n, 2);
    f.dayTime = dayTime;
    // Source and receiver records of revision 2.1 share their columns.
    std::string record = FormatSpsReceiverRecord(SpsRevision2, f);
    // The record is formatted as a receiver record, so its first character, the record type, is
    // replaced by 'S' or 'R'.
    record[0] = letter;
    return record;
}

void CheckStream(const std::ofstream& out, const std::filesystem::path& path)
{
    // A failed open or write leaves the stream false; it is turned into an exception that names
    // the file.
    if (!out)
        throw App::Exception("Cannot write " + path.string());
}

std::ofstream OpenForWriting(const std::filesystem::path& path)
{
    // Binary mode keeps LineEnd as CR LF on every platform, and trunc replaces any earlier file.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    CheckStream(out, path);
    return out;
}

}  // namespace

// ---------------------------------------------------------------------------------------

Survey::Survey(const survey_spec_struct& spec) : spec_(spec)
{
    // A non-positive count is rejected before anything is placed.
    if (spec_.receiverLines < 1 || spec_.receiversPerLine < 1 || spec_.observationsPerReceiver < 1)
        throw App::Exception("A survey needs at least one receiver and one observation");
    // Receivers come first: PlaceCircleShots reads their preplots, and the outlier count below
    // needs both receivers and shots.
    PlaceReceivers();
    if (spec_.pattern == ShotPattern::Grid)
        PlaceGridShots();
    else
        PlaceCircleShots();
    // observations is always the spec count. outliers is counted by generating the observations
    // only when outliers can occur; otherwise it stays 0 and the generation cost is skipped.
    for (int i = 0; i < ReceiverCount(); ++i) {
        truth_receiver_struct& t = truth_[static_cast<std::size_t>(i)];
        t.observations = spec_.observationsPerReceiver;
        if (spec_.outlierFraction > 0.0 || !spec_.grossValues.empty())
            for (const survey_observation_struct& o : Observations(i))
                t.outliers += o.outlier ? 1 : 0;
    }
}

// The seabed is a plane. Example with the default slopes: 100 m east and 200 m north of the origin
// gives 100 + 1 - 3 = 98 m.
double Survey::SeabedDepth(double e, double n) const
{
    return spec_.seabedDepth + spec_.seabedSlopeE * (e - spec_.originE) +
           spec_.seabedSlopeN * (n - spec_.originN);
}

void Survey::PlaceReceivers()
{
    // The bearing is clockwise from north, so along-line u points along (sin b, cos b) and
    // across-line w along (cos b, -sin b).
    const double b = spec_.lineBearing * Pi / 180.0;
    // One stream serves all receivers, drawn line by line with two normals each; reordering the
    // loops would change every dropped position.
    Random drops(StreamSeed(spec_.seed, 0, 1));
    for (int k = 0; k < spec_.receiverLines; ++k) {
        for (int j = 0; j < spec_.receiversPerLine; ++j) {
            truth_receiver_struct t;
            t.line = spec_.firstReceiverLine + k;
            t.point = spec_.firstReceiverPoint + j;
            // Example at 30 degrees: j = 1 and k = 0 give u = 50, placing the receiver 25 m east
            // and 43.30 m north of the origin.
            const double u = j * spec_.receiverInterval;
            const double w = k * spec_.receiverLineSpacing;
            // Preplots keep two decimals, as the SPS receiver file writes them; true positions
            // keep four, as the truth file writes them.
            t.preplotE = RoundTo(spec_.originE + u * std::sin(b) + w * std::cos(b), 2);
            t.preplotN = RoundTo(spec_.originN + u * std::cos(b) - w * std::sin(b), 2);
            t.preplotDepth = RoundTo(SeabedDepth(t.preplotE, t.preplotN), 1);
            t.E = RoundTo(t.preplotE + spec_.dropErrorSd * drops.Normal(), 4);
            t.N = RoundTo(t.preplotN + spec_.dropErrorSd * drops.Normal(), 4);
            // The true depth follows the seabed at the dropped position, not at the preplot.
            t.depth = RoundTo(SeabedDepth(t.E, t.N), 4);
            truth_.push_back(t);
        }
    }
    // Any index outside the receivers, including the default -1, leaves every receiver in place.
    if (spec_.movingReceiver >= 0 && spec_.movingReceiver < ReceiverCount()) {
        truth_receiver_struct& t = truth_[static_cast<std::size_t>(spec_.movingReceiver)];
        const double mb = spec_.moveBearing * Pi / 180.0;
        t.moved = true;
        t.movedE = RoundTo(t.E + spec_.moveDistance * std::sin(mb), 4);
        t.movedN = RoundTo(t.N + spec_.moveDistance * std::cos(mb), 4);
        t.movedDepth = RoundTo(SeabedDepth(t.movedE, t.movedN), 4);
        // Integer half: with 60 or 61 observations, observation 30 onward is made at the moved
        // position.
        t.moveObservation = spec_.observationsPerReceiver / 2;
    }
}

void Survey::AddSource(double line, double point, double e, double n)
{
    // A shot's time is the clock plus startSecond; the clock then advances by shotSeconds for the
    // next shot.
    const std::int64_t seconds = clock_ + spec_.startSecond;
    clock_ += spec_.shotSeconds;
    source_struct s;
    s.linenum = line;
    s.num = point;
    s.sps_index = 1;
    s.E = RoundTo(e, 2);
    s.N = RoundTo(n, 2);
    s.water_depth = RoundTo(SeabedDepth(s.E, s.N), 1);
    // Example: seconds 90000 gives day startDay + 1 and time 3600. With yearLength 365, day 366
    // becomes day 1.
    s.day = spec_.startDay + static_cast<std::int32_t>(seconds / 86400);
    if (spec_.yearLength > 0 && s.day > spec_.yearLength)
        s.day -= spec_.yearLength;
    s.time = static_cast<double>(seconds % 86400);
    sources_.push_back(s);
}

void Survey::PlaceGridShots()
{
    const double b = spec_.lineBearing * Pi / 180.0;
    // cell is the area per shot, so k shots cover k * cell. Defaults: sqrt(60 * 5000 / Pi) =
    // 309.0, times 1.15 is 355.4, plus 150 gives a radius of 505.4 m.
    const double cell = spec_.shotLineSpacing * spec_.shotInterval;
    const int k = spec_.observationsPerReceiver;
    // A disk that holds k shots, with room for the grid's raggedness.
    selectRadius_ = std::sqrt(k * cell / Pi) * 1.15 + spec_.shotLineSpacing + spec_.shotInterval;
    // The margin extends the grid past the receiver spread, so a receiver at an edge, displaced by
    // drop error or a move, still has shots all round. Defaults: 505.4 + 16 + 5 + 200 = 726.4 m.
    const double margin = selectRadius_ + 4.0 * spec_.dropErrorSd + spec_.moveDistance +
                          2.0 * std::max(spec_.shotLineSpacing, spec_.shotInterval);
    const double uMax = (spec_.receiversPerLine - 1) * spec_.receiverInterval + margin;
    const double wMax = (spec_.receiverLines - 1) * spec_.receiverLineSpacing + margin;
    gridU0_ = -margin;
    gridW0_ = -margin;
    // The +1 covers both ends. Defaults: uMax = 450 + 726.4; (1176.4 + 726.4) / 50 = 38.06,
    // rounded up to 39, gives 40 shots. Likewise (1126.4 + 726.4) / 100 gives 20 lines.
    gridShots_ = static_cast<int>(std::ceil((uMax - gridU0_) / spec_.shotInterval)) + 1;
    gridLines_ = static_cast<int>(std::ceil((wMax - gridW0_) / spec_.shotLineSpacing)) + 1;
    // Every cell holds -1 until the loop below fills it with a source index.
    gridSource_.assign(static_cast<std::size_t>(gridLines_) * gridShots_, -1);
    // Lines are shot one after the other, every other one backwards, with a turn between.
    for (int a = 0; a < gridLines_; ++a) {
        for (int step = 0; step < gridShots_; ++step) {
            // Backward lines visit s from the far end, but gridSource_ is indexed by grid position
            // s, so a cell always maps to the shot at that place.
            const int s = a % 2 == 0 ? step : gridShots_ - 1 - step;
            const double u = gridU0_ + s * spec_.shotInterval;
            const double w = gridW0_ + a * spec_.shotLineSpacing;
            // Recorded before AddSource appends, so the value is the new source's position in
            // sources_.
            gridSource_[static_cast<std::size_t>(a) * gridShots_ + s] =
                static_cast<std::int32_t>(sources_.size());
            // Shot lines are numbered from 5001 and points from 1001 by grid position, not by
            // shooting order.
            AddSource(5001.0 + a, 1001.0 + s, spec_.originE + u * std::sin(b) + w * std::cos(b),
                      spec_.originN + u * std::cos(b) - w * std::sin(b));
        }
        clock_ += LineTurnSeconds;  // the turn onto the next line
    }
}

void Survey::PlaceCircleShots()
{
    const int k = spec_.observationsPerReceiver;
    // At least three pings per turn.
    const int perTurn = std::max(spec_.pingsPerTurn, 3);
    for (int i = 0; i < ReceiverCount(); ++i) {
        const truth_receiver_struct& t = truth_[static_cast<std::size_t>(i)];
        for (int p = 0; p < k; ++p) {
            // Each turn is rotated by half a ping so that turns do not repeat positions.
            const double angle = 2.0 * Pi * (p + 0.5 * (p / perTurn % 2)) / perTurn;
            // Odd turns use circleRadius2 only when it is positive.
            const double radius = spec_.circleRadius2 > 0.0 && p / perTurn % 2 == 1 ? spec_.circleRadius2
                                                                                     : spec_.circleRadius;
            AddSource(5001.0 + i, 1001.0 + p, t.preplotE + radius * std::sin(angle),
                      t.preplotN + radius * std::cos(angle));
        }
    }
}

std::vector<std::int32_t> Survey::ShotsOf(int receiver) const
{
    const int k = spec_.observationsPerReceiver;
    std::vector<std::int32_t> shots;
    if (spec_.pattern == ShotPattern::Circles) {
        shots.resize(static_cast<std::size_t>(k));
        for (int p = 0; p < k; ++p)
            shots[static_cast<std::size_t>(p)] = receiver * k + p;
        return shots;
    }
    const truth_receiver_struct& t = truth_[static_cast<std::size_t>(receiver)];
    const double b = spec_.lineBearing * Pi / 180.0;
    // The true first position is projected into the u, w frame, the inverse of the placement
    // rotation.
    const double dE = t.E - spec_.originE;
    const double dN = t.N - spec_.originN;
    const double u = dE * std::sin(b) + dN * std::cos(b);
    const double w = dE * std::cos(b) - dN * std::sin(b);
    std::vector<std::pair<double, std::int32_t>> near;
    // The radius grows by 30% per pass until the disk holds at least k shots.
    for (double radius = selectRadius_;; radius *= 1.3) {
        near.clear();
        // Only grid cells in the disk's bounding box, clamped to the grid, are tested; floor and
        // ceil widen the box to whole cells.
        const int a0 = std::max(0, static_cast<int>(std::floor((w - radius - gridW0_) / spec_.shotLineSpacing)));
        const int a1 = std::min(gridLines_ - 1, static_cast<int>(std::ceil((w + radius - gridW0_) / spec_.shotLineSpacing)));
        const int s0 = std::max(0, static_cast<int>(std::floor((u - radius - gridU0_) / spec_.shotInterval)));
        const int s1 = std::min(gridShots_ - 1, static_cast<int>(std::ceil((u + radius - gridU0_) / spec_.shotInterval)));
        for (int a = a0; a <= a1; ++a)
            for (int s = s0; s <= s1; ++s) {
                const std::int32_t index = gridSource_[static_cast<std::size_t>(a) * gridShots_ + s];
                const source_struct& src = sources_[static_cast<std::size_t>(index)];
                // Comparing squared distances avoids a square root per shot.
                const double d2 = (src.E - t.E) * (src.E - t.E) + (src.N - t.N) * (src.N - t.N);
                if (d2 <= radius * radius)
                    near.emplace_back(d2, index);
            }
        if (static_cast<int>(near.size()) >= k)
            break;
        // Once every grid shot is inside the disk, growing further cannot add shots, so this
        // throws instead of looping forever.
        if (static_cast<std::int64_t>(near.size()) >= static_cast<std::int64_t>(gridLines_) * gridShots_)
            throw App::Exception("The shot grid holds fewer shots than a receiver observes");
    }
    // nth_element moves the k nearest pairs, by distance then index, to the front, but in no set
    // order; the sort below orders them.
    std::nth_element(near.begin(), near.begin() + (k - 1), near.end());
    near.resize(static_cast<std::size_t>(k));
    for (const auto& entry : near)
        shots.push_back(entry.second);
    std::sort(shots.begin(), shots.end());  // shooting order is time order
    return shots;
}

std::vector<double> Survey::PickPolynomial(int receiver) const
{
    // StraightRays returns empty, which makes Observations use the straight-ray time.
    if (spec_.pickModel != PickModel::Polynomial)
        return {};
    // Near a straight ray at the water velocity: zero distance at the vertical time, and a
    // little curvature so that the quadratic term is exercised.
    const truth_receiver_struct& t = truth_[static_cast<std::size_t>(receiver)];
    const double c1 = spec_.waterVelocity / 1000.0;  // m per ms
    const double c2 = 1e-5;
    // t0 is the vertical time in ms. Example: depth 98 at 1500 m/s gives c1 = 1.5 m/ms and t0 =
    // 65.33 ms.
    const double t0 = (t.depth - spec_.pingerDepth) / c1;
    // Distance is a0 + c1 t + c2 t^2, with a0 chosen so the distance is 0 at t0. It uses the depth
    // at the first position, even for a moved receiver.
    return {-c1 * t0 - c2 * t0 * t0, c1, c2};
}

std::vector<survey_observation_struct> Survey::Observations(int receiver) const
{
    const truth_receiver_struct& t = truth_[static_cast<std::size_t>(receiver)];
    // Shots come in time order, so k is each observation's time position, the position
    // moveObservation and grossValues refer to.
    const std::vector<std::int32_t> shots = ShotsOf(receiver);
    const std::vector<double> poly = PickPolynomial(receiver);
    // Seeded per receiver, so a receiver's draws never depend on which other receivers were
    // generated before.
    Random rng(StreamSeed(spec_.seed, static_cast<std::uint64_t>(receiver), 2));
    std::vector<survey_observation_struct> out;
    out.reserve(shots.size());
    for (std::size_t k = 0; k < shots.size(); ++k) {
        survey_observation_struct o;
        o.source = shots[k];
        // In Mixed, even positions are picks and odd positions ranges.
        o.type = spec_.kinds == ObservationKinds::Picks    ? 'T'
                 : spec_.kinds == ObservationKinds::Ranges ? 'L'
                 : k % 2 == 0                              ? 'T'
                                                           : 'L';
        const bool movedNow = t.moved && static_cast<std::int32_t>(k) >= t.moveObservation;
        const double e = movedNow ? t.movedE : t.E;
        const double n = movedNow ? t.movedN : t.N;
        // The vertical leg runs from the pinger depth to the receiver.
        const double depth = (movedNow ? t.movedDepth : t.depth) - spec_.pingerDepth;
        const source_struct& s = sources_[static_cast<std::size_t>(o.source)];
        // The horizontal distance runs from the source as written, with two decimals, to the
        // receiver's true position at this time.
        const double h = std::hypot(e - s.E, n - s.N);
        // The same draws for every observation, so options never shift the stream.
        const double noise = rng.Normal();
        const bool outlier = rng.Uniform() < spec_.outlierFraction;
        const double sign = rng.Uniform() < 0.5 ? -1.0 : 1.0;
        double value;
        if (o.type == 'L') {
            value = std::sqrt(h * h + depth * depth) + spec_.rangeNoiseSd * noise;
            if (outlier)
                value += sign * spec_.rangeOutlier;
        } else {
            if (poly.empty()) {
                // Straight-ray time in ms is the slant distance over the velocity, times 1000; for
                // example 98 m straight down gives 65.33 ms.
                value = std::sqrt(h * h + depth * depth) / spec_.waterVelocity * 1000.0;
            } else {
                const double d = h - poly[0];
                // Solves c2 t^2 + c1 t - d = 0 in its rationalized form. With h = 0, d = c1 t0 +
                // c2 t0^2 and the result is exactly t0.
                value = 2.0 * d / (poly[1] + std::sqrt(poly[1] * poly[1] + 4.0 * poly[2] * d));
            }
            value += spec_.pickNoiseSd * noise;
            if (outlier)
                value += sign * spec_.pickOutlier;
        }
        o.outlier = outlier;
        // A gross value replaces the value at its position; when positions repeat, the last entry
        // wins. Positions past the observation count are ignored.
        for (const auto& gross : spec_.grossValues)
            if (gross.first == static_cast<std::int32_t>(k)) {
                value = gross.second;
                o.outlier = true;
            }
        // Rounding here makes the returned value equal what the data file writes.
        o.value = RoundTo(value, spec_.valueDecimals);
        out.push_back(o);
    }
    return out;
}

// The start and computed positions both hold the preplot, with the receiver marked solved.
receiver_struct Survey::PreplotReceiver(int receiver) const
{
    const truth_receiver_struct& t = truth_[static_cast<std::size_t>(receiver)];
    receiver_struct r;
    r.linenum = t.line;
    r.num = t.point;
    r.sps_index = t.index;
    r.code = "HG";
    r.sps_attributes.water_depth = t.preplotDepth;
    r.compute.E0 = r.compute.E = t.preplotE;
    r.compute.N0 = r.compute.N = t.preplotN;
    r.compute.Z0 = r.compute.Z = t.preplotDepth;
    r.depth_computed = true;
    r.status = ReceiverStatus::Solved;
    r.last_ndx = 1;
    r.compute.solve = true;
    r.marked = true;
    return r;
}

receiver_struct Survey::Transponder(int receiver) const
{
    const truth_receiver_struct& t = truth_[static_cast<std::size_t>(receiver)];
    receiver_struct r;
    // offset takes the point number, matching the project's Transponder_Matching by point number.
    r.idx = receiver;
    r.linenum = t.line;
    r.num = t.point;
    r.sps_index = t.index;
    r.offset = t.point;
    r.compute.E0 = r.compute.E = t.preplotE;
    r.compute.N0 = r.compute.N = t.preplotN;
    r.compute.Z0 = r.compute.Z = t.preplotDepth;
    r.compute.solve = true;
    // Each observation carries its source's position, day and time, as matched by an import.
    const std::vector<survey_observation_struct> obs = Observations(receiver);
    r.fbs.reserve(obs.size());
    for (std::size_t k = 0; k < obs.size(); ++k) {
        const survey_observation_struct& o = obs[k];
        const source_struct& s = sources_[static_cast<std::size_t>(o.source)];
        FB_struct fb;
        fb.idx = static_cast<std::int32_t>(k);
        fb.type = o.type;
        fb.observed = o.value;
        fb.s_idx = o.source;
        fb.has_position = true;
        fb.E = s.E;
        fb.N = s.N;
        fb.day = s.day;
        fb.time = s.time;
        fb.depth = NullDoubleValue;
        fb.Tline = t.line;
        fb.Tnum = t.point;
        fb.Tindex = t.index;
        fb.status = ObservationStatus::Default;
        SetSourceLineText(fb, s.linenum);
        SetSourcePointText(fb, s.num);
        SetSourceIndexText(fb, s.sps_index);
        SetReceiverLineText(fb, t.line);
        SetReceiverPointText(fb, t.point);
        BuildObservationName(fb);
        r.fbs.push_back(std::move(fb));
    }
    // num_obs equals the number of observations attached.
    r.compute.num_obs = static_cast<std::int32_t>(r.fbs.size());
    return r;
}

// ---------------------------------------------------------------------------------------

fbformat_struct SurveyDataFormat()
{
    fbformat_struct f;
    f.Idx = 0;
    // Nine field codes, as many as the fields ObservationRecord writes.
    f.Format = "dhSsRrnTx";
    f.Fieldtype = 1;
    f.Fileformat = 0;
    // The comma matches the separator ObservationRecord writes.
    f.Delimiter = ",";
    return f;
}

std::string SourceRecord(const source_struct& s)
{
    // Sources carry code E1 and a day-time text; preplot records leave the time empty.
    return SpsRecord('S', s.linenum, s.num, "E1", s.water_depth, s.E, s.N, DayTimeText(s.day, s.time));
}

std::string PreplotRecord(const truth_receiver_struct& t)
{
    return SpsRecord('R', t.line, t.point, "HG", t.preplotDepth, t.preplotE, t.preplotN, "");
}

std::string ObservationRecord(const Survey& survey, const truth_receiver_struct& r,
                              const survey_observation_struct& o)
{
    const source_struct& s = survey.Sources()[static_cast<std::size_t>(o.source)];
    // Example record: "100,00:00:10,5001,1001,1001,2001,1,T,65.3333".
    std::string line = std::to_string(s.day);
    line += ',';
    line += ClockText(s.time);
    line += ',';
    line += NumberText(s.linenum);
    line += ',';
    line += NumberText(s.num);
    line += ',';
    line += NumberText(r.line);
    line += ',';
    line += NumberText(r.point);
    line += ',';
    line += std::to_string(r.index);
    line += ',';
    line += o.type;
    line += ',';
    line += Utils::FormatFixedDot(o.value, survey.Spec().valueDecimals);
    return line;
}

tessor_parms_struct SurveyProjectParms(const Survey& survey, const std::filesystem::path& folder)
{
    const survey_spec_struct& spec = survey.Spec();
    // A project's relative folders belong to its own working folder, which is folder.
    const std::filesystem::path base = folder.is_absolute() ? folder : std::filesystem::path(".");
    tessor_parms_struct p;
    ResetProjectParms(p);
    p.Project_Name = spec.name;
    p.Src_Folder = (base / "Sources").string();
    p.Src_Files = {spec.name + ".S01"};
    p.Rx_Folder = (base / "Receivers").string();
    p.Rx_Files = {spec.name + ".R01"};
    p.Rx_Indexes = {0};
    p.Fb_Folder = (base / "Data").string();
    p.Db_Folder = (base / "Database").string();
    p.Db_Folder_Is_File_Folder = false;
    // Example: Survey_1001.txt. WriteSurveyProject takes Fb_Files[k] for line k, so this list must
    // follow line order.
    for (int k = 0; k < spec.receiverLines; ++k) {
        p.Fb_Files.push_back(spec.name + "_" + NumberText(spec.firstReceiverLine + k) + ".txt");
        p.Fb_Indexes.push_back(0);
    }
    p.Fb_Formats = {SurveyDataFormat()};
    p.Output_Folder = (base / "Output").string();
    // Solved receivers are output where they were solved; only the others interpolated.
    p.Interpolation = SpsInterpolateUnsolved;
    // The output keeps the revision of the generated receiver files.
    p.SPS_Output_Format = SpsRevision2;

    p.Source_Matching = 2;       // day, time, line and point
    p.Transponder_Matching = 1;  // by point number: the data files carry no offsets
    p.Poly_Order = 3;
    // Depth is solved only when range observations are present.
    p.Compute_Depth = spec.kinds != ObservationKinds::Picks;
    p.Use_Pinger_Depth = spec.pingerDepth != 0.0;
    p.Pinger_Depth = static_cast<float>(spec.pingerDepth);
    p.Solve_Scale = spec.solveScale;
    // Picks are weighted as the distances the pick polynomial makes of them.
    p.Default_Fb_Sd = static_cast<float>(
        spec.pickNoiseSd > 0.0 ? spec.pickNoiseSd * spec.waterVelocity / 1000.0 : 1.0);
    p.Default_Acoustic_Sd = static_cast<float>(spec.rangeNoiseSd > 0.0 ? spec.rangeNoiseSd : 0.5);
    // The smallest value the project file keeps (three decimals).
    p.Convergence = 0.001f;
    p.Max_Iterations = 50;
    p.Suppress_Error_Messages = true;

    // No window places: each window finds its own on the screen the project is opened on.
    win_parms_struct unplaced;
    // All six window placements are reset to a default-constructed value.
    for (win_parms_struct* place : {&p.Wp, &p.Network_Wp, &p.Pick_Wp, &p.Tla_Wp, &p.Tla_Rmd_Wp, &p.Rmd_Wp})
        *place = unplaced;
    p.Panel_Width.fill(0);

    // The time lapse analysis lists pauses of over an hour, not every gap between shots.
    p.TLA_Delta_Min = 0.0;
    p.TLA_Delta_Hour = 1.0;
    // Movement windows that solve: a quarter of the observations at most, with degrees of
    // freedom to spare over the smallest the rejection accepts (E, N and the depth of
    // ranges are the unknowns), stepping two observations. A movement is a run of three
    // window pairs apart by more than half the distance a generated receiver moves.
    const int unknowns = spec.kinds == ObservationKinds::Picks ? 2 : 3;
    // The window is the larger of Min_DoF + unknowns + 2 and (observations - unknowns) / 4. For 60
    // picks, the second term is 58 / 4 = 14.
    p.Rmd_Parms.RMD_Win_Len = std::max(static_cast<int>(p.Min_DoF) + unknowns + 2, (spec.observationsPerReceiver - unknowns) / 4);
    p.Rmd_Parms.RMD_Win_Inc = 2;
    // With the default 5 m move, the threshold is 2.5 m.
    p.Rmd_Parms.RMD_DR_Threshold = spec.moveDistance / 2.0;
    p.Rmd_Parms.RMD_DR_Threshold_Len = 3;
    return p;
}

tessor_parms_struct SurveyRmdParms(const Survey& survey, const std::filesystem::path& folder)
{
    tessor_parms_struct p = SurveyProjectParms(survey, folder);
    // A window of consecutive observations sees one or two shot lines: the pick polynomial
    // takes up most of a position change across them, so the window's position creeps to
    // its solution over hundreds of iterations and 50 to the millimetre fail nearly all of
    // them. The most iterations the settings hold, to a centimetre, solve most windows
    // within a metre of their solution, well inside the movement threshold.
    p.Max_Iterations = 99;
    p.Convergence = 0.01f;
    return p;
}

bool WriteTruthFile(const Survey& survey, const std::filesystem::path& path)
{
    // Failure is reported as false; WriteSurveyProject turns it into an exception.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out)
        return false;
    // Sixteen columns, in the order ReadTruthFile parses them.
    out << "line,point,index,preplot_e,preplot_n,preplot_depth,e,n,depth,moved,moved_e,moved_n,"
           "moved_depth,move_observation,observations,outliers"
        << LineEnd;
    for (const truth_receiver_struct& t : survey.Truth()) {
        out << NumberText(t.line) << ',' << NumberText(t.point) << ',' << t.index << ','
            << Utils::FormatFixedDot(t.preplotE, 2) << ',' << Utils::FormatFixedDot(t.preplotN, 2)
            << ',' << Utils::FormatFixedDot(t.preplotDepth, 1) << ','
            << Utils::FormatFixedDot(t.E, 4) << ',' << Utils::FormatFixedDot(t.N, 4) << ','
            << Utils::FormatFixedDot(t.depth, 4) << ',' << (t.moved ? 1 : 0) << ','
            << Utils::FormatFixedDot(t.movedE, 4) << ',' << Utils::FormatFixedDot(t.movedN, 4)
            << ',' << Utils::FormatFixedDot(t.movedDepth, 4) << ',' << t.moveObservation << ','
            << t.observations << ',' << t.outliers << LineEnd;
    }
    // close flushes the file, so the stream state afterwards includes any late write failure.
    out.close();
    return static_cast<bool>(out);
}

bool ReadTruthFile(const std::filesystem::path& path, std::vector<truth_receiver_struct>& truth,
                   std::string* error)
{
    truth.clear();
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (error)
            *error = "Cannot open " + path.string();
        return false;
    }
    std::string line;
    long long number = 0;
    while (std::getline(in, line)) {
        ++number;
        // Strips the CR of the CR LF endings WriteTruthFile writes.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // The first line is skipped as the header, whatever it holds; blank lines are skipped too.
        if (number == 1 || line.empty())
            continue;
        const std::vector<std::string> f = Utils::SplitText(line, ',', true);
        // Returns false on the first row that does not have exactly 16 fields; rows already read
        // stay in truth.
        if (f.size() != 16) {
            if (error)
                *error = path.string() + " line " + std::to_string(number) + ": expected 16 fields";
            return false;
        }
        // A field that cannot be parsed becomes 0 rather than failing the read.
        auto real = [&](int i) { return Utils::StrToFloatDot(f[static_cast<std::size_t>(i)], 0.0); };
        auto integer = [&](int i) { return Utils::StrToIntDefault(f[static_cast<std::size_t>(i)], 0); };
        truth_receiver_struct t;
        t.line = real(0);
        t.point = real(1);
        t.index = integer(2);
        t.preplotE = real(3);
        t.preplotN = real(4);
        t.preplotDepth = real(5);
        t.E = real(6);
        t.N = real(7);
        t.depth = real(8);
        t.moved = integer(9) != 0;
        t.movedE = real(10);
        t.movedN = real(11);
        t.movedDepth = real(12);
        t.moveObservation = integer(13);
        t.observations = integer(14);
        t.outliers = integer(15);
        truth.push_back(t);
    }
    return true;
}

written_survey_struct WriteSurveyProject(const Survey& survey, const std::filesystem::path& folder)
{
    namespace fs = std::filesystem;
    const survey_spec_struct& spec = survey.Spec();
    // Built first, because the file names below are taken from it.
    tessor_parms_struct parms = SurveyProjectParms(survey, folder);
    for (const char* sub : {"Project", "Sources", "Receivers", "Data", "Database", "Output"})
        fs::create_directories(folder / sub);

    written_survey_struct w;
    // The RMD file is a project file holding SurveyRmdParms.
    w.projectFile = folder / "Project" / (spec.name + ".fbp");
    w.rmdFile = folder / "Project" / (spec.name + ".rmd");
    w.truthFile = folder / (spec.name + "_truth.csv");
    w.sourceFile = folder / "Sources" / parms.Src_Files[0];
    w.receiverFile = folder / "Receivers" / parms.Rx_Files[0];

    {
        std::ofstream out = OpenForWriting(w.sourceFile);
        out << SpsH00Revision2 << LineEnd;
        for (const source_struct& s : survey.Sources())
            out << SourceRecord(s) << LineEnd;
        out.close();
        // Checking after close catches failures that happen when the buffer is flushed.
        CheckStream(out, w.sourceFile);
    }
    {
        std::ofstream out = OpenForWriting(w.receiverFile);
        out << SpsH00Revision2 << LineEnd;
        for (const truth_receiver_struct& t : survey.Truth())
            out << PreplotRecord(t) << LineEnd;
        out.close();
        CheckStream(out, w.receiverFile);
    }
    // One 1 MiB buffer, declared outside the loop so it outlives each stream, is set on every data
    // file before the file is opened.
    std::vector<char> buffer(1 << 20);
    for (int k = 0; k < spec.receiverLines; ++k) {
        const fs::path path = folder / "Data" / parms.Fb_Files[static_cast<std::size_t>(k)];
        std::ofstream out;
        out.rdbuf()->pubsetbuf(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        out.open(path, std::ios::binary | std::ios::trunc);
        CheckStream(out, path);
        for (int j = 0; j < spec.receiversPerLine; ++j) {
            // Receivers are stored line by line. Observations are generated one receiver at a time
            // and are not kept.
            const int i = k * spec.receiversPerLine + j;
            const truth_receiver_struct& t = survey.Truth()[static_cast<std::size_t>(i)];
            for (const survey_observation_struct& o : survey.Observations(i)) {
                out << ObservationRecord(survey, t, o) << LineEnd;
                ++w.observations;
            }
        }
        out.close();
        CheckStream(out, path);
        w.dataFiles.push_back(path);
    }

    std::string error;
    if (!SaveProjectFile(w.projectFile.string(), Utils::GetVersionNumber(), parms, &error))
        throw App::Exception("Cannot write " + w.projectFile.string() + ": " + error);
    tessor_parms_struct rmdParms = SurveyRmdParms(survey, folder);
    if (!SaveProjectFile(w.rmdFile.string(), Utils::GetVersionNumber(), rmdParms, &error))
        throw App::Exception("Cannot write " + w.rmdFile.string() + ": " + error);
    if (!WriteTruthFile(survey, w.truthFile))
        throw App::Exception("Cannot write " + w.truthFile.string());
    // The input files carry a time an hour back, as a survey's files recorded before the
    // project reads them do: a file of the second of its read would be read once more.
    const fs::file_time_type recorded = fs::file_time_type::clock::now() - std::chrono::hours(1);
    std::vector<fs::path> inputs = w.dataFiles;
    inputs.push_back(w.sourceFile);
    inputs.push_back(w.receiverFile);
    for (const fs::path& input : inputs)
        fs::last_write_time(input, recorded);
    return w;
}

}  // namespace SurveyGen
