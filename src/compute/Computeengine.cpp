/*
 * Adjusts one receiver's position by iterated weighted least squares over its picks, ranges,
 * horizontal distances, bearings, USBL components and position constraints, measured against known
 * source positions. Attach names the receiver, sources and parameter set; AdjustReceiver then
 * clears old results, chooses the observations, numbers the unknowns and runs passes until
 * IterationControl ends them. Each pass linearises, solves the normal equations by Gauss-Jordan
 * inversion, computes residuals and w-statistics, and carries out the control's decision to
 * reject, reweight, force the unit variance, restart or end. Between receivers the engine keeps
 * datumOffset (the last solved depth, used as the next start depth), queued questions and message
 * lines, and the note of observations lost to math errors. Results leave through the virtual
 * report hooks.
 */
#include "compute/Computeengine.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <string>

#include "model/Testlevels.h"
#include "framework/app/Messageservice.h"
#include "framework/utils/Leastsquares.h"
#include "framework/utils/Rowmatrix.h"
#include "framework/utils/Mathutils.h"
#include "model/Computedvalues.h"
#include "model/Recordtexts.h"

namespace {

// NonZero puts this in place of an exact zero difference, so directions and the divisions by h and
// r stay defined. It is also the floor for a residual's SD.
constexpr double TinyDelta = 1e-07;           // replaces an exact zero coordinate difference
// An auto-rejected observation keeps its row but weighs 1/99999², so it barely moves the solution.
constexpr double RejectedSd = 99999.0;        // a priori SD of an auto-rejected observation
// Non-picks and picks that are not Good get this sigma in the polynomial fit, so they barely pull
// the curve.
constexpr double OtherPickSigma = 9999999.9;  // keeps non-picks out of the pick polynomial
// Bounds each residual and minimal detectable error to ±10000, and is the error value given when
// one cannot be computed.
constexpr double ResidualClamp = 10000.0;
// Any correction beyond this marks the pass as runaway, and ApplyCorrections drops such a
// correction to 0.
constexpr double CorrectionLimit = 1e8;
// Scales the standard-error axes to 95%: 2.448² is about 5.99, the chi-square value for two
// degrees of freedom at 95%.
constexpr double EllipseFactor95 = 2.448;
// Reweighting raises SDs only up to this; a worse observation is rejected instead.
constexpr double AutoWeightSdLimit = 1000.0;
// ForceUnitVariance keeps every scaled SD within 0.5 to 1000.
constexpr double ForcedSdMin = 0.5;
constexpr double ForcedSdMax = 1000.0;
// The w-test judges residuals only once the last corrections moved no observation's
// computed value by more than this share of its a-priori SD.
constexpr double SettledShareOfSd = 0.1;
// The unit variance used when observations equal unknowns; the cap below turns it into 1000.
constexpr double UnitVarianceNoRedundancy = 100000.0;
constexpr double UnitVarianceCap = 1000.0;

double NonZero(double value) { return value == 0.0 ? TinyDelta : value; }

}  // namespace

// The three objects must outlive the adjustment, since only pointers are kept. mainSlopeRange is
// taken from the set passed here, and the pick slope-range flags are set from it later.
void ComputeEngine::Attach(receiver_struct& receiver, std::vector<source_struct>& sources,
                           const tessor_parms_struct& parms)
{
    receiver_ = &receiver;
    sources_ = &sources;
    parms_ = &parms;
    mainSlopeRange = parms.Slope_Range;
}

// From the set's Confidence. The w-test compares the largest |W| with this value.
double ComputeEngine::CriticalValue() const { return CriticalValueOf(parms_->Confidence); }

double ComputeEngine::NonCentrality() const { return NonCentralityOf(parms_->Confidence, parms_->Power); }

// Swapping hands the whole queue to the caller and leaves the engine's queue empty; each answer is
// meant to go back through Answer.
std::vector<ComputeEngine::question_struct> ComputeEngine::TakeQuestions()
{
    std::vector<question_struct> questions;
    questions.swap(questions_);
    return questions;
}

// The question is only queued; nothing is shown until the caller takes the queue.
void ComputeEngine::Ask(std::string text, std::int32_t buttons, bool stopsOnNo)
{
    questions_.push_back(question_struct{std::move(text), buttons, stopsOnNo});
}

void ComputeEngine::Answer(const question_struct& question, int answer)
{
    // Only a No to a question marked stopsOnNo requests a stop; every other answer changes
    // nothing.
    if (question.stopsOnNo && answer == App::IDNO)
        stopRequested_ = true;
}

// leftOut_ is reset with the handover because its line index points into messages_. Left in place,
// ReportLeftOut would overwrite a line of the next batch.
std::vector<std::string> ComputeEngine::TakeMessages()
{
    std::vector<std::string> lines;
    lines.swap(messages_);
    leftOut_ = left_out_struct{};
    return lines;
}

// Keeps the fbs positions of the current receiver's failed observations sorted and unique, across
// all passes. Example: an observation at position 4 that fails in both ComputeMisclosures and
// BuildDesignMatrix on three passes counts once. The first error text is kept. A different
// receiver starts the note afresh.
void ComputeEngine::NoteLeftOut(int i, const X_EMathError& error)
{
    if (leftOut_.receiver != receiver_) {
        leftOut_ = left_out_struct{};
        leftOut_.receiver = receiver_;
    }
    const std::int32_t position = index_[static_cast<std::size_t>(i)];
    std::vector<std::int32_t>& positions = leftOut_.positions;
    const auto at = std::lower_bound(positions.begin(), positions.end(), position);
    if (at != positions.end() && *at == position)
        return;
    positions.insert(at, position);
    if (leftOut_.error.empty())
        leftOut_.error = error.what();
}

// Writes a line only when new positions came in since the last report. It rewrites the same line
// rather than adding one: after one observation was reported and a second fails, that line becomes
// "2 observations met a math error…".
void ComputeEngine::ReportLeftOut()
{
    left_out_struct& out = leftOut_;
    if (out.receiver != receiver_ || out.positions.size() == out.reported)
        return;
    out.reported = out.positions.size();
    const int count = static_cast<int>(out.reported);
    char text[96];
    std::snprintf(text, sizeof text,
                  count == 1 ? ": %d observation met a math error and was not used: "
                             : ": %d observations met a math error and were not used: ",
                  count);
    std::string line = "Transponder " + StandardReceiverLabel(*receiver_) + text + out.error;
    if (out.line < messages_.size()) {
        messages_[out.line] = std::move(line);
    } else {
        out.line = messages_.size();
        messages_.push_back(std::move(line));
    }
}

// Returns false only when too few observations could be used; CountUsedObservations has then
// already reported the receiver finished. The position limits are tested only on a solved
// receiver, while the time is set after every adjustment.
bool ComputeEngine::AdjustReceiver()
{
    PrepareReceiver();
    if (!BuildObservations())
        return false;
    NameUnknowns();
    AdjustAndReport();
    if (receiver_->status == ReceiverStatus::Solved)
        CheckPositionRejection();
    SetReceiverTime();
    return true;
}

// ---------------------------------------------------------------------------------------
// Preparation and the choice of observations
// ---------------------------------------------------------------------------------------

void ComputeEngine::PrepareReceiver()
{
    receiver_struct& rx = *receiver_;
    receiver_compute_struct& cp = rx.compute;
    cp.active = true;
    rx.pass = false;
    // Start values are set before the results are cleared. StartDepth reads Z0 and datumOffset,
    // which nothing here changes.
    SetStartValues();
    cp.num_z = 0;
    cp.z_val = 0.0;
    cp.poly_order = parms_->Poly_Order;
    // Nothing of an earlier solution stays: a receiver that fails before its adjustment
    // computes them holds none of its measures, pick polynomial or time, as in a fresh run.
    cp.coefficients.clear();
    cp.co_sc = 0.0;
    cp.alpha = cp.sma = cp.smb = cp.sd_depth = cp.extrel = cp.psi = 0.0;
    cp.extrelob = 0;
    cp.unit_variance = cp.ellipse_f = 0.0;
    cp.num_iterations = cp.deg_freedom = 0;
    rx.obs_rejected = 0;
    rx.day = 0;
    rx.time = 0.0;
    cp.pos = 0;
    // Nor of its observations: a row this adjustment does not reach (it fails first, or
    // the row takes no part) holds no result, as after a fresh read.
    for (FB_struct& fb : rx.fbs)
        ClearObservationResults(fb);
    ReceiverLabel(rx, "");
    // Passes kept for a previous receiver are dropped, so passes_ only ever holds this receiver's
    // iterations.
    passes_.clear();
}

// Takes the receiver's own a-priori depth, else the carried depth, else 10. Examples: Z0 12 gives
// -12; Z0 0 with carried -35.2 gives -35.2; both 0 give -10.
double ComputeEngine::StartDepth(double carried) const
{
    double z = receiver_->compute.Z0;
    if (z == 0.0)
        z = carried;
    if (z == 0.0)
        z = -10.0;
    // Depth is negative while the receiver is adjusted; a solved adjustment leaves it
    // positive, so every adjustment starts from here.
    return -std::fabs(z);
}

// A fresh start: a-priori E and N, scale 1, C-O 0 and no failure flags.
void ComputeEngine::SetStartValues()
{
    receiver_struct& rx = *receiver_;
    receiver_compute_struct& cp = rx.compute;
    cp.E = cp.E0;
    cp.N = cp.N0;
    cp.Z = StartDepth(datumOffset);
    cp.scale = 1.0;
    cp.co = 0.0;
    rx.failflags.Clear();
}

// The pick and range tests run before the type letter, so whatever they claim is a pick or a range
// never reaches the switch.
ComputeEngine::ObsClass ComputeEngine::ClassOf(const FB_struct& fb)
{
    if (IsPickObservation(fb))
        return ObsClass::Pick;
    if (IsRangeObservation(fb))
        return ObsClass::Range;
    switch (fb.type) {
    case 'H': return ObsClass::Horizontal;
    case 'B': return ObsClass::Bearing;
    case 'E': return ObsClass::East;
    case 'N': return ObsClass::North;
    case 'X': return ObsClass::UsblX;
    case 'Y': return ObsClass::UsblY;
    case 'Z': return ObsClass::UsblZ;
    default: return ObsClass::Other;
    }
}

bool ComputeEngine::BuildObservations()
{
    receiver_struct& rx = *receiver_;
    std::vector<source_struct>& sources = *sources_;

    // Sources are cleared first; each used observation then activates its own source, the same
    // source possibly more than once.
    ClearActiveSources();
    picksUsed_ = rangesUsed_ = depthObsUsed_ = false;
    // Cleared for every receiver; SetAprioriSd publishes true only at the receiver's first pick.
    PublishHasPicks(false);
    int used = 0;
    int withoutSource = 0;

    for (FB_struct& fb : rx.fbs) {
        // An exception while choosing one observation leaves just that observation out, with the
        // next one still tried.
        try {
            fb.active = false;
            bool needsSource = false;
            if (!ChooseObservation(fb, needsSource, withoutSource))
                continue;
            if (!SetAprioriSd(fb))
                continue;
            if (needsSource) {
                sources[static_cast<std::size_t>(fb.s_idx)].active = true;
                activeSources_.push_back(static_cast<std::size_t>(fb.s_idx));
            }
            fb.active = true;
            fb.status = ObservationStatus::Good;
            fb.wasused = true;
            ++used;
        } catch (const std::exception&) {
            fb.active = false;
        }
    }
    return CountUsedObservations(used, withoutSource);
}

// When the vector and its size are the ones last seen, only the sources this engine activated are
// cleared. Any other vector, or a resized one, clears every source, since remembered indices may
// no longer fit. Flags set elsewhere on the same vector are not touched on the fast path.
void ComputeEngine::ClearActiveSources()
{
    std::vector<source_struct>& sources = *sources_;

    if (activeSourcesOf_ == &sources && activeSourcesCount_ == sources.size()) {
        for (const std::size_t k : activeSources_)
            sources[k].active = false;
    } else {
        for (source_struct& s : sources)
            s.active = false;
        activeSourcesOf_ = &sources;
        activeSourcesCount_ = sources.size();
    }
    activeSources_.clear();
}

// Returns false to leave an observation out; needsSource tells the caller whether to activate
// fb.s_idx. An observation with neither its own position nor a valid source index is counted for
// the "no known source" line.
bool ComputeEngine::ChooseObservation(FB_struct& fb, bool& needsSource, int& withoutSource)
{
    const receiver_struct& rx = *receiver_;
    const tessor_parms_struct& p = *parms_;
    const std::vector<source_struct>& sources = *sources_;

    if (fb.status == ObservationStatus::Reject)
        return false;
    const bool isPosition = IsPositionObservation(fb);
    needsSource = !fb.has_position && !isPosition;
    if (needsSource) {
        if (fb.s_idx < 0 || static_cast<std::size_t>(fb.s_idx) >= sources.size()) {
            ++withoutSource;
            return false;
        }
        if (!sources[static_cast<std::size_t>(fb.s_idx)].use)
            return false;
    }
    // E and N position observations take part only for a constrained receiver.
    if (isPosition && !rx.compute.constrained)
        return false;
    const char t = fb.type;
    if (t == 'T' || t == 'L' || t == 'H') {
        // The pick-time window tests |observed|, so a negative time is gated by its size.
        if (Utils::IsBetween(std::fabs(fb.observed), p.Min_Pick_Time, p.Max_Pick_Time)) {
            fb.range_gated = false;
        } else {
            // An out-of-window observation is marked range-gated, and a status other than
            // IndexGated goes back to Good, so widening the window brings it back.
            fb.range_gated = true;
            // An index-gated observation keeps its gate: the data window is
            // a setting and may be widened later.
            if (fb.status != ObservationStatus::IndexGated)
                fb.status = ObservationStatus::Good;
            return false;
        }
    }
    // IndexGated picks, L, H and USBL X/Y observations stay out even inside the pick-time window.
    if ((t == 'T' || t == 'L' || t == 'H' || t == 'X' || t == 'Y') &&
        fb.status == ObservationStatus::IndexGated)
        return false;
    if (t == 'T')
        SetSlopeRangeFlag(fb, mainSlopeRange);
    return true;
}

bool ComputeEngine::SetAprioriSd(FB_struct& fb)
{
    const receiver_struct& rx = *receiver_;
    const tessor_parms_struct& p = *parms_;

    switch (ClassOf(fb)) {
    case ObsClass::Pick:
        fb.SD = p.Default_Fb_Sd;
        if (!picksUsed_)
            PublishHasPicks(true);
        picksUsed_ = true;
        break;
    case ObsClass::Bearing:
        // Bearing SDs are set in degrees and used in radians: 0.5° becomes about 0.00873.
        fb.SD = p.Default_Bearing_Sd * pi / 180.0;
        break;
    case ObsClass::Range:
        fb.SD = p.Default_Acoustic_Sd;
        rangesUsed_ = true;
        break;
    case ObsClass::Horizontal:
    case ObsClass::UsblX:
    case ObsClass::UsblY:
        fb.SD = p.Default_Acoustic_Sd;
        break;
    // A USBL depth observation only takes part while depth is computed; it then makes depth an
    // unknown.
    case ObsClass::UsblZ:
        if (!p.Compute_Depth)
            return false;
        depthObsUsed_ = true;
        fb.SD = p.Default_Acoustic_Sd;
        break;
    case ObsClass::East:
        // A position observation is compared with the a-priori coordinate itself, with the
        // constrained SD.
        fb.dist = rx.compute.E0;
        fb.SD = p.Constrained_Sd;
        break;
    case ObsClass::North:
        fb.dist = rx.compute.N0;
        fb.SD = p.Constrained_Sd;
        break;
    case ObsClass::Other:
        // A type the model cannot describe takes no part.
        return false;
    }
    return true;
}

// Records the used count and decides whether depth is an unknown: only when depth is computed and
// some range or USBL depth observation is used.
bool ComputeEngine::CountUsedObservations(int used, int withoutSource)
{
    receiver_struct& rx = *receiver_;
    const tessor_parms_struct& p = *parms_;

    rx.obs_input = used;
    usedCount_ = used;
    depthUnknown_ = p.Compute_Depth && (rangesUsed_ || depthObsUsed_);
    rx.depth_computed = depthUnknown_;
    // Movement detection builds a receiver's observations more than once: one line each.
    if (withoutSource > 0 && reportedWithoutSource_ != &rx) {
        reportedWithoutSource_ = &rx;
        char text[64];
        std::snprintf(text, sizeof text,
                      withoutSource == 1
                          ? ": %d observation refers to no known source and was not used"
                          : ": %d observations refer to no known source and were not used",
                      withoutSource);
        messages_.push_back("Transponder " + rx.label + text);
    }
    // Example: depth computed from ranges, scale solved, C-O not solved gives 2 + 1 + 1 = 4
    // unknowns, so 3 used observations fail the receiver.
    const int unknowns =
        2 + (depthUnknown_ ? 1 : 0) + (p.Solve_Scale ? 1 : 0) + (p.Solve_CO ? 1 : 0);
    if (used < unknowns) {
        // Never adjusted: it holds its own start depth, not one carried from the receiver
        // solved before it, so that it reads alike whatever was solved first.
        rx.compute.Z = StartDepth(0.0);
        SetFailure(ReceiverStatus::Failed, FailInsufficientObs);
        rx.solved = false;
        // Reported here because AdjustReceiver stops and AdjustAndReport, which reports the other
        // outcomes, never runs.
        ReportTransponderFinished();
        return false;
    }
    return true;
}

// Unknowns are numbered E 0, N 1, then depth, scale and C-O in that order, skipping those not
// solved. Example: depth not solved, scale and C-O solved gives scale column 2, C-O column 3 and u
// 4. All work data is sized for this count.
void ComputeEngine::NameUnknowns()
{
    const tessor_parms_struct& p = *parms_;
    n_ = usedCount_;
    int col = 2;
    depthCol_ = depthUnknown_ ? col++ : -1;
    scaleCol_ = p.Solve_Scale ? col++ : -1;
    coCol_ = p.Solve_CO ? col++ : -1;
    u_ = col;

    const auto uu = static_cast<std::size_t>(u_);
    index_.assign(static_cast<std::size_t>(n_), 0);
    SizeObservationData();
    N_.Resize(u_, u_);
    Q_.Resize(u_, u_);
    b_.assign(uu, 0.0);
    x_.assign(uu, 0.0);
    solution_.assign(uu, 0.0);
    obsNames_.clear();
    unknownNames_ = {"E", "N"};
    if (depthUnknown_)
        unknownNames_.emplace_back("Depth");
    if (p.Solve_Scale)
        unknownNames_.emplace_back("Scale");
    if (p.Solve_CO)
        unknownNames_.emplace_back("C-O");
    // The worst w-statistic and the inversion result are reset, so nothing of the previous
    // receiver is read before the first pass.
    maxW_ = 0.0;
    maxWPos_ = -1;
    lastInversion_ = -1;
}

// Releases all work data of the adjustment and sets the sizes to zero.
void ComputeEngine::FreeMatrices()
{
    n_ = u_ = 0;
    index_.clear();
    class_.clear();
    raw_.clear();
    L_.clear();
    c_.clear();
    w_.clear();
    P_.clear();
    fixedDz_.clear();
    v_.clear();
    sdv_.clear();
    mde_.clear();
    W_.clear();
    A_ = EngineMatrix();
    N_ = EngineMatrix();
    Q_ = EngineMatrix();
    b_.clear();
    x_.clear();
    solution_.clear();
    obsNames_.clear();
    unknownNames_.clear();
    passes_.clear();
}

// ---------------------------------------------------------------------------------------
// Observation model
// ---------------------------------------------------------------------------------------

void ComputeEngine::IndexUsedObservations()
{
    index_.clear();
    obsNames_.clear();
    const std::vector<FB_struct>& fbs = receiver_->fbs;
    for (std::size_t k = 0; k < fbs.size(); ++k) {
        if (fbs[k].active) {
            index_.push_back(static_cast<std::int32_t>(k));
            obsNames_.push_back(ObservationName(fbs[k]));
        }
    }
    // Only a changed count resizes; SizeObservationData then zeroes every per-observation array,
    // which ReduceObservations refills.
    if (static_cast<int>(index_.size()) != n_) {
        // The used set changed since the unknowns were named: size the work data anew.
        n_ = static_cast<int>(index_.size());
        SizeObservationData();
    }
}

// Every per-observation array is zeroed at n entries, and the design matrix is sized n by u.
void ComputeEngine::SizeObservationData()
{
    const auto nn = static_cast<std::size_t>(n_);
    class_.assign(nn, ObsClass::Other);
    for (std::vector<double>* v : {&raw_, &L_, &c_, &w_, &P_, &fixedDz_, &v_, &sdv_, &mde_, &W_})
        v->assign(nn, 0.0);
    A_.Resize(n_, u_);
}

// A range's known vertical separation at a fixed depth. Example: pinger depth used, cable depth 50
// and pinger depth 5 give 45. Otherwise the source's Z is used, which PrepareSourcesForRun set. An
// observation with its own position uses its own depth and adds it to the receiver's depth sum, or
// 0 when the depth is null.
double ComputeEngine::FixedRangeDz(const FB_struct& fb)
{
    const tessor_parms_struct& p = *parms_;
    if (p.Use_Pinger_Depth)
        return static_cast<double>(p.Cable_Depth) - p.Pinger_Depth;
    if (!fb.has_position)
        return p.Cable_Depth - (*sources_)[static_cast<std::size_t>(fb.s_idx)].Z;
    if (fb.depth == NullDoubleValue)
        return 0.0;
    receiver_->compute.z_val += fb.depth;
    receiver_->compute.num_z += 1;
    return fb.depth;
}

void ComputeEngine::ReduceObservations()
{
    const tessor_parms_struct& p = *parms_;
    std::vector<FB_struct>& fbs = receiver_->fbs;
    // The depth sum and count restart on every reduction, so FixedRangeDz accumulates one pass
    // only.
    receiver_->compute.num_z = 0;
    receiver_->compute.z_val = 0.0;
    for (int i = 0; i < n_; ++i) {
        FB_struct& fb = fbs[static_cast<std::size_t>(index_[i])];
        raw_[i] = fb.observed;
        // Example: observed 1.502, set Tat 0.002, own tat 0 and Scale 1500 give a corrected value
        // of 2250.
        fb.corrected = (fb.observed - p.Tat - fb.tat) * p.Scale;
        class_[i] = ClassOf(fb);
        fixedDz_[i] = 0.0;
        switch (class_[i]) {
        case ObsClass::Horizontal:
        case ObsClass::UsblX:
        case ObsClass::UsblY:
        case ObsClass::UsblZ:
            L_[i] = fb.corrected;
            break;
        case ObsClass::Range:
            // At a fixed depth the range stays slant and is compared with the slant
            // distance through the known vertical separation.
            L_[i] = fb.corrected;
            if (!depthUnknown_)
                fixedDz_[i] = FixedRangeDz(fb);
            break;
        case ObsClass::East:
        case ObsClass::North:
            L_[i] = fb.dist;
            break;
        case ObsClass::Bearing:
            // Bearings take the raw observed angle, not the delay- and scale-corrected value.
            L_[i] = fb.observed;
            break;
        case ObsClass::Pick:
        case ObsClass::Other:
            // A pick's observed value is filled in by the pick polynomial during Linearise.
            L_[i] = 0.0;
            break;
        }
    }
}

void ComputeEngine::SourcePosition(const FB_struct& fb, double& es, double& ns) const
{
    if (fb.has_position) {
        es = fb.E;
        ns = fb.N;
    } else {
        // at() throws std::out_of_range on a bad source index; the callers' catch of
        // std::exception then drops that observation from the pass.
        const source_struct& s = sources_->at(static_cast<std::size_t>(fb.s_idx));
        es = s.E;
        ns = s.N;
    }
}

// Receiver-minus-source differences at the current estimate. Example: receiver E 1000, N 2000, Z
// -50 with depth unknown, source at 1300, 2400 and surface 0 give dE -300, dN -400, h 500, dZ -50
// and r about 502.49.
ComputeEngine::Geometry ComputeEngine::GeometryOf(int i) const
{
    const tessor_parms_struct& p = *parms_;
    const receiver_compute_struct& cp = receiver_->compute;
    const FB_struct& fb = receiver_->fbs[static_cast<std::size_t>(index_[i])];
    Geometry g;
    double es = 0.0;
    double ns = 0.0;
    SourcePosition(fb, es, ns);
    g.dE = NonZero(cp.E - es);
    g.dN = NonZero(cp.N - ns);
    const ObsClass cls = class_[i];
    // At a fixed depth a range uses its known separation; with depth unknown every observation's
    // dZ comes from the estimate. In the other cases dZ is not set here.
    if (cls == ObsClass::Range && !depthUnknown_) {
        g.dZ = fixedDz_[i];
    } else if (depthUnknown_ || cls == ObsClass::Range) {
        // A fixed pinger depth puts the sources at minus that depth; otherwise they are at 0.
        const double zs = p.Use_Pinger_Depth ? -static_cast<double>(p.Pinger_Depth) : 0.0;
        g.dZ = NonZero(cp.Z - zs);
    }
    const double h2 = g.dE * g.dE + g.dN * g.dN;
    g.h = Utils::CheckedSqrt(h2);
    g.r = Utils::CheckedSqrt(h2 + g.dZ * g.dZ);
    return g;
}

// Horizontal distances from the current estimate become the fit's target values for the picks.
void ComputeEngine::ComputePickDistances()
{
    for (int i = 0; i < n_; ++i)
        if (class_[i] == ObsClass::Pick)
            L_[i] = GeometryOf(i).h;
}

// Fits a polynomial with poly_order coefficients (none when the order is 0 or below) taking raw
// pick times to horizontal distances. Only Good picks weigh in. On failure the fit's own reason is
// asked unless messages are suppressed, and Linearise then fails the receiver with a message of
// its own.
bool ComputeEngine::FitPickPolynomial()
{
    receiver_compute_struct& cp = receiver_->compute;
    const int ma = std::max(0, cp.poly_order);
    cp.coefficients.resize(static_cast<std::size_t>(ma), 0.0);
    sig_.resize(static_cast<std::size_t>(n_));
    for (int i = 0; i < n_; ++i) {
        const FB_struct& fb = receiver_->fbs[static_cast<std::size_t>(index_[i])];
        sig_[i] = (class_[i] == ObsClass::Pick && fb.status == ObservationStatus::Good) ? 1.0 : OtherPickSigma;
    }
    const std::vector<int> mask(static_cast<std::size_t>(ma), 1);
    RowMatrix<double> covar(ma, ma);
    std::string failure;
    if (LinearLeastSquaresFit(raw_.data(), L_.data(), sig_.data(), n_, cp.coefficients, mask.data(), ma,
                              covar.Rows(), PolynomialBasis, &failure))
        return true;
    if (!parms_->Suppress_Error_Messages)
        Ask(failure, App::MB_OK);
    return false;
}

// Each pick's observed value becomes the distance its time gives on the curve; the time is
// narrowed to float for the evaluation.
void ComputeEngine::ApplyPickPolynomial()
{
    const std::vector<double>& coefficients = receiver_->compute.coefficients;
    for (int i = 0; i < n_; ++i)
        if (class_[i] == ObsClass::Pick)
            L_[i] = EvalPolynomial(static_cast<float>(raw_[i]), coefficients);
}

void ComputeEngine::ComputeMisclosures()
{
    const tessor_parms_struct& p = *parms_;
    const receiver_compute_struct& cp = receiver_->compute;
    for (int i = 0; i < n_; ++i) {
        try {
            const ObsClass cls = class_[i];
            if (cls == ObsClass::East || cls == ObsClass::North) {
                c_[i] = cls == ObsClass::East ? cp.E : cp.N;
                w_[i] = L_[i] - c_[i];
                continue;
            }
            const Geometry g = GeometryOf(i);
            const double gyro = receiver_->fbs[static_cast<std::size_t>(index_[i])].gyro;
            switch (cls) {
            case ObsClass::Pick:
            case ObsClass::Horizontal:
                c_[i] = g.h;
                w_[i] = L_[i] - c_[i];
                break;
            case ObsClass::Range: {
                c_[i] = g.r;
                double model = L_[i];
                if (p.Solve_Scale)
                    model *= cp.scale;
                if (p.Solve_CO)
                    model += cp.co;
                w_[i] = model - c_[i];
                break;
            }
            case ObsClass::UsblX:
                // USBL components are the horizontal difference turned through the observation's
                // gyro angle.
                c_[i] = g.dE * Utils::CheckedCos(gyro) - g.dN * Utils::CheckedSin(gyro);
                w_[i] = L_[i] - c_[i];
                break;
            case ObsClass::UsblY:
                c_[i] = g.dN * Utils::CheckedCos(gyro) + g.dE * Utils::CheckedSin(gyro);
                w_[i] = L_[i] - c_[i];
                break;
            case ObsClass::UsblZ:
                c_[i] = g.dZ;
                w_[i] = L_[i] - c_[i];
                break;
            case ObsClass::Bearing: {
                c_[i] = Utils::SafeAtan2(g.dE, g.dN);
                double d = L_[i] - c_[i];
                // Bearing differences wrap to within ±π: observed 0.1 against computed 6.2 gives
                // -6.1, then +2π, about 0.183.
                if (d > pi)
                    d -= 2.0 * pi;
                else if (d < -pi)
                    d += 2.0 * pi;
                w_[i] = d;
                break;
            }
            default:
                c_[i] = 0.0;
                w_[i] = 0.0;
                break;
            }
        } catch (const X_EMathError& e) {
            w_[i] = 0.0;
            NoteLeftOut(i, e);
        } catch (const std::exception&) {
            w_[i] = 0.0;
        }
    }
}

// Each row holds the derivatives of the observation's model with respect to the unknowns. The row
// is zeroed first, so an unused column, or a row whose geometry failed, contributes nothing to the
// normal equations.
void ComputeEngine::BuildDesignMatrix()
{
    const tessor_parms_struct& p = *parms_;
    const receiver_compute_struct& cp = receiver_->compute;
    for (int i = 0; i < n_; ++i) {
        double* a = A_[i];
        std::fill(a, a + u_, 0.0);
        try {
            const ObsClass cls = class_[i];
            if (cls == ObsClass::East) {
                a[0] = 1.0;
                continue;
            }
            if (cls == ObsClass::North) {
                a[1] = 1.0;
                continue;
            }
            const Geometry g = GeometryOf(i);
            const double gyro = receiver_->fbs[static_cast<std::size_t>(index_[i])].gyro;
            switch (cls) {
            case ObsClass::Pick:
            case ObsClass::Horizontal:
                a[0] = g.dE / g.h;
                a[1] = g.dN / g.h;
                break;
            case ObsClass::Range: {
                // The range model multiplies the observation by the scale, so every range
                // derivative is divided by it, and the scale column gets -r/s².
                const double s = p.Solve_Scale ? cp.scale : 1.0;
                a[0] = (g.dE / g.r) / s;
                a[1] = (g.dN / g.r) / s;
                if (depthCol_ >= 0)
                    a[depthCol_] = (-std::fabs(g.dZ) / g.r) / s;
                if (scaleCol_ >= 0)
                    a[scaleCol_] = -g.r / (s * s);
                if (coCol_ >= 0)
                    a[coCol_] = -1.0;
                break;
            }
            case ObsClass::UsblX:
                a[0] = Utils::CheckedCos(gyro);
                a[1] = -Utils::CheckedSin(gyro);
                break;
            case ObsClass::UsblY:
                a[0] = Utils::CheckedSin(gyro);
                a[1] = Utils::CheckedCos(gyro);
                break;
            case ObsClass::UsblZ:
                if (depthCol_ >= 0)
                    a[depthCol_] = 1.0;
                break;
            case ObsClass::Bearing: {
                // Bearing derivatives divide by h²: at h 500 a 1 m move across the line turns the
                // bearing by 1/500 rad.
                const double h2 = g.h * g.h;
                a[0] = g.dN / h2;
                a[1] = -g.dE / h2;
                break;
            }
            default:
                break;
            }
        } catch (const X_EMathError& e) {
            std::fill(a, a + u_, 0.0);
            NoteLeftOut(i, e);
        } catch (const std::exception&) {
            std::fill(a, a + u_, 0.0);
        }
    }
}

// Weights are 1/SD²: SD 0.5 gives 4. An auto-rejected observation gets the rejected weight
// whatever its SD, and any other SD that is not above 0 (NaN included) makes the whole build fail.
bool ComputeEngine::BuildWeights()
{
    const std::vector<FB_struct>& fbs = receiver_->fbs;
    for (int i = 0; i < n_; ++i) {
        const FB_struct& fb = fbs[static_cast<std::size_t>(index_[i])];
        if (fb.status == ObservationStatus::AutoRej) {
            P_[i] = 1.0 / (RejectedSd * RejectedSd);
            continue;
        }
        if (!(fb.SD > 0.0))
            return false;
        P_[i] = 1.0 / (fb.SD * fb.SD);
    }
    return true;
}

// ---------------------------------------------------------------------------------------
// Adjustment
// ---------------------------------------------------------------------------------------

void ComputeEngine::SetFailure(ReceiverStatus status, int reason)
{
    receiver_->status = status;
    receiver_->depth_computed = false;
    if (reason >= 0 && reason < 9)
        receiver_->failflags.Include(reason);
}

// Active Good, auto-rejected and auto-weighted observations go back to Good, while other statuses
// stay. SDs raised by earlier reweighting are not restored here. Returns whether any active
// observation was reset.
bool ComputeEngine::ResetObservationTests()
{
    bool any = false;
    for (FB_struct& fb : receiver_->fbs) {
        if (!fb.active)
            continue;
        if (fb.status == ObservationStatus::Good || fb.status == ObservationStatus::AutoRej ||
            fb.status == ObservationStatus::AutoWt) {
            fb.status = ObservationStatus::Good;
            any = true;
        }
    }
    receiver_->obs_rejected = 0;
    return any;
}

// N = AᵀPA. Only the lower triangle is summed and then mirrored, and zero products are skipped.
void ComputeEngine::BuildNormalMatrix()
{
    N_.Zero();
    for (int i = 0; i < n_; ++i) {
        const double* a = A_[i];
        const double pi_ = P_[i];
        for (int j = 0; j < u_; ++j) {
            const double apj = a[j] * pi_;
            if (apj == 0.0)
                continue;
            double* row = N_[j];
            for (int k = 0; k <= j; ++k)
                row[k] += apj * a[k];
        }
    }
    for (int j = 0; j < u_; ++j)
        for (int k = 0; k < j; ++k)
            N_[k][j] = N_[j][k];
}

// b = AᵀPw, the right-hand side whose solution gives the corrections.
void ComputeEngine::BuildRightHandSide()
{
    std::fill(b_.begin(), b_.end(), 0.0);
    for (int i = 0; i < n_; ++i) {
        const double pw = P_[i] * w_[i];
        const double* a = A_[i];
        for (int j = 0; j < u_; ++j)
            b_[j] += a[j] * pw;
    }
}

bool ComputeEngine::CorrectionTooLarge() const
{
    for (double xj : x_)
        if (std::fabs(xj) > CorrectionLimit)
            return true;
    return false;
}

// Settled means the corrections move no computed value by more than 0.1 of its a-priori SD.
// Example: SD 0.5 (√P 2) allows a move of up to 0.05. A NaN fails the negated test.
bool ComputeEngine::HasSettled() const
{
    for (int i = 0; i < n_; ++i) {
        const double* a = A_[i];
        double ax = 0.0;
        for (int j = 0; j < u_; ++j)
            ax += a[j] * x_[j];
        if (!(std::fabs(ax) * std::sqrt(P_[i]) <= SettledShareOfSd))
            return false;
    }
    return true;
}

// Every correction, scale and C-O included, must be within the same Convergence value; a NaN
// fails.
bool ComputeEngine::HasConverged() const
{
    const double limit = parms_->Convergence;
    for (double xj : x_)
        if (!(std::fabs(xj) <= limit))
            return false;
    return true;
}

void ComputeEngine::ApplyCorrections()
{
    const tessor_parms_struct& p = *parms_;
    receiver_compute_struct& cp = receiver_->compute;
    // Corrections beyond the limit, or NaN, are dropped to 0 rather than applied.
    for (double& xj : x_)
        if (!(xj >= -CorrectionLimit && xj <= CorrectionLimit))
            xj = 0.0;
    cp.E += x_[0];
    cp.N += x_[1];
    if (depthCol_ >= 0)
        cp.Z += x_[static_cast<std::size_t>(depthCol_)];
    else
        cp.Z = -std::fabs(static_cast<double>(p.Cable_Depth));  // depth stays negative
    if (scaleCol_ >= 0) {
        cp.scale += x_[static_cast<std::size_t>(scaleCol_)];
        // The scale never falls below 0.1.
        if (cp.scale < 0.1)
            cp.scale = 0.1;
    }
    if (coCol_ >= 0)
        cp.co += x_[static_cast<std::size_t>(coCol_)];
}

// Runs before ApplyCorrections, so it records the estimate this pass's corrections lead to; it
// feeds only the kept passes.
void ComputeEngine::RecordSolution()
{
    const receiver_compute_struct& cp = receiver_->compute;
    solution_.assign(static_cast<std::size_t>(u_), 0.0);
    solution_[0] = cp.E + x_[0];
    solution_[1] = cp.N + x_[1];
    if (depthCol_ >= 0)
        solution_[depthCol_] = cp.Z + x_[depthCol_];
    if (scaleCol_ >= 0)
        solution_[scaleCol_] = cp.scale + x_[scaleCol_];
    if (coCol_ >= 0)
        solution_[coCol_] = cp.co + x_[coCol_];
}

// Copies the whole state of a pass. The residuals are added by RunPass once they are computed.
void ComputeEngine::KeepPass(int iteration)
{
    adjustment_pass_struct pass;
    pass.iteration = iteration;
    pass.index = index_;
    pass.L = L_;
    pass.c = c_;
    pass.w = w_;
    pass.P = P_;
    pass.A = A_;
    pass.N = N_;
    pass.AtPw = b_;
    pass.Ninv = Q_;
    pass.x = x_;
    pass.solution = solution_;
    pass.inversion = lastInversion_;
    passes_.push_back(std::move(pass));
}

namespace {

// Raises X_EMathError naming the first computed value that is not a finite number.
void CheckFiniteResults(receiver_compute_struct& cp)
{
    ForEachComputedValue(cp, [](const char* name, double value) {
        if (std::isnan(value))
            Utils::RaiseMathError(Utils::MathErrorKind::Domain, name, value, 0.0);
        if (std::isinf(value))
            Utils::RaiseMathError(Utils::MathErrorKind::Overflow, name, value, 0.0);
    });
}

}  // namespace

// Catches a math error in Adjust, or a non-finite result, and fails the receiver. Then, in this
// order, it reports the left-out observations, the finish, clears the solve flag (solved only) and
// reports the results.
void ComputeEngine::AdjustAndReport()
{
    // A math error (a domain error, an overflow) fails this receiver, not the run: with
    // its reason, a message naming it, and no value that is not a number in its record.
    try {
        Adjust();
        CheckFiniteResults(receiver_->compute);
    } catch (const X_EMathError& e) {
        receiver_struct& rx = *receiver_;
        receiver_compute_struct& cp = rx.compute;
        SetFailure(ReceiverStatus::Failed, FailError);
        rx.solved = false;
        ResetQualityMeasures();
        // No result that is not a number is kept: the position goes back to the a-priori
        // one, and what cannot be a number at all becomes 0. The a-priori position is
        // input, not a result: it stays as read, so a bad one is never stored as 0.
        const double e0 = cp.E0;
        const double n0 = cp.N0;
        const double z0 = cp.Z0;
        cp.E = e0;
        cp.N = n0;
        cp.Z = z0;
        ForEachComputedValue(cp, [](const char*, double& value) {
            if (!std::isfinite(value))
                value = 0.0;
        });
        cp.E0 = e0;
        cp.N0 = n0;
        cp.Z0 = z0;
        messages_.push_back("Transponder " + StandardReceiverLabel(rx) + " failed: " + e.what());
    }
    ReportLeftOut();
    if (receiver_->status == ReceiverStatus::Failed)
        receiver_->solved = false;
    ReportTransponderFinished();
    if (receiver_->status == ReceiverStatus::Solved)
        ClearSolveFlag();
    ReportResults();
}

void ComputeEngine::Adjust()
{
    receiver_struct& rx = *receiver_;
    receiver_compute_struct& cp = rx.compute;
    const tessor_parms_struct& p = *parms_;

    IndexUsedObservations();
    ReduceObservations();
    TAppStartCursor cursor;

    rx.status = ReceiverStatus::NotComputed;
    rx.solved = false;
    // Only the start depth is ever carried from the receiver solved before.
    IterationControl control({p.Max_Iterations, p.Test_Type, p.Force_Uv}, cp.Z0 != 0.0 || datumOffset == 0.0);
    lastInversion_ = -1;
    passes_.clear();
    ResetObservationTests();

    try {
        for (;;) {
            // A reset that found nothing to reset skips the rebuild; otherwise it falls through to
            // re-index and reduce the observations.
            switch (control.BeforePass()) {
            case IterationControl::Preparation::ResetTests:
                if (!ResetObservationTests())
                    break;
                [[fallthrough]];
            case IterationControl::Preparation::Rebuild:
                IndexUsedObservations();
                ReduceObservations();
                break;
            case IterationControl::Preparation::None:
                break;
            }

            // Example: 6 observations, 1 rejected and 3 unknowns leave 2 degrees of freedom. A
            // negative count returns before StoreEstimate and the quality measures, so the
            // estimate stays where the last pass moved it.
            const int dof = n_ - control.Rejected() - u_;
            cp.deg_freedom = dof;
            if (dof < 0) {
                SetFailure(ReceiverStatus::Failed, FailInsufficientObs);
                // Observations tested out of a solution that never settled: it did not converge either.
                if (control.UnsettledTest())
                    SetFailure(ReceiverStatus::Failed, FailConvergence);
                return;
            }
            if (!RunPass(control))
                break;
        }
    } catch (const X_EMathError&) {
        throw;  // AdjustAndReport fails the receiver and names the error
    } catch (const std::exception&) {
        // Any other exception fails the receiver, but StoreEstimate and the quality measures still
        // run.
        SetFailure(ReceiverStatus::Failed, FailError);
    }

    StoreEstimate();
    ComputeQualityMeasures();
}

// Returns false to end the iteration. Outside movement detection the parameter-set positions are
// recorded on the receiver at every solved pass.
bool ComputeEngine::RunPass(IterationControl& control)
{
    receiver_struct& rx = *receiver_;
    receiver_compute_struct& cp = rx.compute;
    const tessor_parms_struct& p = *parms_;

    if (!Linearise())
        return false;
    bool runaway = false;
    if (!SolveNormalEquations(control.Iteration(), runaway))
        return false;
    if (!p.Rmd_Parms.RMD_Enable) {
        rx.comp_parm_set = p.Comp_Parm_Set;
        rx.rej_parm_set = p.Rej_Parm_Set;
    }

    ComputeResiduals();
    ComputeResidualStatistics();
    ComputeTestStatistics();
    // A runaway pass computes residuals and statistics but applies no correction; the control
    // decides from the w-test alone.
    if (runaway) {
        if (keepPasses)
            passes_.back().v = v_;
        return CarryOut(control, control.AfterRunaway(maxW_ > CriticalValue()));
    }
    ApplyCorrections();
    cp.unit_variance = ComputeUnitVariance();
    if (keepPasses)
        passes_.back().v = v_;

    // A converged pass counts as settled. The unit variance counts as off when it is more than 0.1
    // from 1, so 1.15 is off.
    const bool converged = HasConverged();
    const IterationControl::Decision decision = control.AfterPass(
        converged, converged || HasSettled(), maxW_ > CriticalValue(), std::fabs(cp.unit_variance - 1.0) > 0.1);
    cp.num_iterations = control.Longest();
    return CarryOut(control, decision);
}

// Carries out the test action first, then forcing the unit variance, then a restart, then the end.
// Returns true to run another pass.
bool ComputeEngine::CarryOut(IterationControl& control, const IterationControl::Decision& decision)
{
    receiver_struct& rx = *receiver_;
    switch (decision.test) {
    case IterationControl::Test::Reject:
        RejectWorstObservation();
        break;
    case IterationControl::Test::Reweight:
        ReweightWorstObservation(control.Reweights());
        break;
    case IterationControl::Test::None:
        break;
    }
    if (decision.forceUv)
        ForceUnitVariance(control.Reweights());
    if (decision.restart)
        RestartFromOwnStart();
    switch (decision.end) {
    case IterationControl::End::Solved:
        rx.status = ReceiverStatus::Solved;
        rx.solved = true;
        return false;
    case IterationControl::End::NotConverged:
        SetFailure(ReceiverStatus::Failed, FailConvergence);
        return false;
    case IterationControl::End::Continue:
        break;
    }
    return true;
}

// datumOffset is zeroed only for the call, so the restart uses Z0 or -10 while later receivers
// still get the carried depth.
void ComputeEngine::RestartFromOwnStart()
{
    const double carried = datumOffset;
    datumOffset = 0.0;
    SetStartValues();
    datumOffset = carried;
}

// The order matters: pick distances come from the current estimate and the polynomial replaces the
// picks' observed values before the design matrix and misclosures read them.
bool ComputeEngine::Linearise()
{
    if (picksUsed_) {
        ComputePickDistances();
        if (!FitPickPolynomial()) {
            SetFailure(ReceiverStatus::Failed, FailError);
            Ask("Unable to compute polynomial coefficients", App::MB_OK);
            return false;
        }
        ApplyPickPolynomial();
    }
    BuildDesignMatrix();
    ComputeMisclosures();
    if (!BuildWeights()) {
        SetFailure(ReceiverStatus::Failed, FailError);
        Ask("Cannot create weight matrix\n\nCheck that a priori SD is greater than 0", App::MB_OK);
        return false;
    }
    return true;
}

bool ComputeEngine::SolveNormalEquations(int iteration, bool& runaway)
{
    receiver_struct& rx = *receiver_;
    const bool quiet = parms_->Suppress_Error_Messages;

    BuildNormalMatrix();
    BuildRightHandSide();
    // Q is inverted in place from a copy of N, and x, starting as b, becomes the corrections N⁻¹b.
    Q_ = N_;
    x_ = b_;
    std::vector<double*> rows(static_cast<std::size_t>(u_));
    for (int j = 0; j < u_; ++j)
        rows[static_cast<std::size_t>(j)] = Q_[j];
    std::string failure;
    // Both the question and the failure hang on the inversion result. Any result other than -1
    // fails the receiver, even when messages are suppressed.
    lastInversion_ = GaussJordanInverse(rows.data(), x_.data(), u_, &failure);
    if (lastInversion_ != GaussJordanOk && !quiet)
        Ask(failure, App::MB_OK);
    // The solution and the kept pass are recorded before the failure test, so a failing pass is
    // kept too.
    RecordSolution();
    if (keepPasses)
        KeepPass(iteration);

    if (lastInversion_ != -1) {
        if (!quiet) {
            char text[160];
            std::snprintf(text, sizeof text,
                          "Cannot solve transponder %d index %c line %d\n\n"
                          "Continue adjustment?",
                          static_cast<int>(rx.num), ReceiverIndexChar(rx.sps_index),
                          static_cast<int>(rx.linenum));
            // The receiver fails either way; a No ends the run after it is written.
            Ask(text, App::MB_YESNO, true);
        }
        SetFailure(ReceiverStatus::Failed, FailError);
        return false;
    }
    runaway = CorrectionTooLarge();
    return true;
}

void ComputeEngine::StoreEstimate()
{
    receiver_struct& rx = *receiver_;
    receiver_compute_struct& cp = rx.compute;
    const tessor_parms_struct& p = *parms_;

    // A solved receiver hands its still negative depth on as the next start depth and then reports
    // it positive. Example: C-O 0.3, scale 1.0 and Scale 1500 give co_sc 0.0002. An unsolved one
    // goes back to its a-priori position.
    if (rx.solved) {
        datumOffset = cp.Z;
        cp.co_sc = (p.Solve_CO && p.Scale != 0.0f) ? cp.co / cp.scale / p.Scale : 0.0;
        cp.Z = std::fabs(cp.Z);
    } else {
        cp.E = cp.E0;
        cp.N = cp.N0;
        cp.Z = cp.Z0;
    }
}

void ComputeEngine::ComputeQualityMeasures()
{
    // An inversion result of -2 clears the measures; a receiver with FailError gets none computed.
    if (lastInversion_ == -2) {
        ResetQualityMeasures();
    } else if (!receiver_->failflags.Contains(FailError)) {
        ComputeErrorEllipse();
        ComputeExternalReliability();
        StoreObservationResults();
    }
}

// ---------------------------------------------------------------------------------------
// Quality measures
// ---------------------------------------------------------------------------------------

void ComputeEngine::ComputeResiduals()
{
    for (int i = 0; i < n_; ++i) {
        const double* a = A_[i];
        double ax = 0.0;
        for (int j = 0; j < u_; ++j)
            ax += a[j] * x_[j];
        // The residual after this pass's corrections, v = w - Ax, bounded to ±10000.
        v_[i] = std::clamp(w_[i] - ax, -ResidualClamp, ResidualClamp);
    }
}

void ComputeEngine::ComputeResidualStatistics()
{
    const double nc = NonCentrality();
    for (int i = 0; i < n_; ++i) {
        try {
            const double* a = A_[i];
            double q = 0.0;
            for (int j = 0; j < u_; ++j) {
                if (a[j] == 0.0)
                    continue;
                double qa = 0.0;
                const double* qrow = Q_[j];
                for (int k = 0; k < u_; ++k)
                    qa += qrow[k] * a[k];
                q += a[j] * qa;
            }
            // The residual's SD is the root of 1/P minus aQaᵀ, taken as a magnitude. A zero
            // becomes TinyDelta so the w-statistic never divides by 0.
            double s = Utils::CheckedSqrt(std::fabs(1.0 / P_[i] - q));
            if (s == 0.0)
                s = TinyDelta;
            sdv_[i] = s;
            mde_[i] = std::clamp(nc / P_[i] / s, -ResidualClamp, ResidualClamp);
        } catch (const std::exception&) {
            // Only the detectable error is set on failure; the SD keeps its earlier value.
            mde_[i] = ResidualClamp;
        }
    }
}

void ComputeEngine::ComputeTestStatistics()
{
    maxW_ = 0.0;
    maxWPos_ = -1;
    for (int i = 0; i < n_; ++i) {
        // The first largest |W| wins ties; the position stays -1 when every W is 0.
        W_[i] = v_[i] / sdv_[i];
        if (std::fabs(W_[i]) > maxW_) {
            maxW_ = std::fabs(W_[i]);
            maxWPos_ = i;
        }
    }
}

double ComputeEngine::ComputeUnitVariance()
{
    // Uses all used observations less the unknowns, rejected ones included. Example: 5
    // observations, 3 unknowns and vᵀPv 2.4 give 1.2. With no redundancy the value is 100000,
    // capped to 1000.
    const int r = n_ - u_;
    double uv = UnitVarianceNoRedundancy;
    if (r != 0) {
        double sum = 0.0;
        for (int i = 0; i < n_; ++i)
            sum += v_[i] * v_[i] * P_[i];
        uv = sum / r;
    }
    return uv > UnitVarianceCap ? UnitVarianceCap : uv;
}

void ComputeEngine::RejectWorstObservation()
{
    if (maxWPos_ < 0)
        return;
    const int i = maxWPos_;
    FB_struct& fb = receiver_->fbs[static_cast<std::size_t>(index_[i])];
    // The rejected observation's values from this pass are stored on it, since
    // StoreObservationResults may not run for it later.
    fb.status = ObservationStatus::AutoRej;
    receiver_->obs_rejected += 1;
    fb.dist = L_[i];
    fb.comp = c_[i];
    fb.resid = v_[i];
    fb.MDE = mde_[i];
    fb.Wstat = W_[i];
    // The estimate stays where it settled: a depth taken from whatever receiver was solved
    // before would make the next rejections depend on the order of the run.
}

void ComputeEngine::ReweightWorstObservation(int& reweightCount)
{
    if (maxWPos_ < 0)
        return;
    FB_struct& fb = receiver_->fbs[static_cast<std::size_t>(index_[maxWPos_])];
    if (fb.SD <= AutoWeightSdLimit) {
        fb.status = ObservationStatus::AutoWt;
        // Example: |W| 4.5, critical value 3.29 and SD 0.5 give a new SD of (4.5 + 1 - 3.29) × 0.5
        // = 1.105.
        fb.SD = (std::fabs(W_[maxWPos_]) + 1.0 - CriticalValue()) * fb.SD;
        ++reweightCount;
    } else {
        // An SD already above 1000 is rejected instead; unlike RejectWorstObservation, this
        // neither counts it nor stores its values.
        fb.status = ObservationStatus::AutoRej;
    }
}

// Scales every SD that is not auto-rejected by the root of the unit variance. Example: unit
// variance 4 turns SD 0.3 into 0.6, while 0.2 becomes 0.4 and is raised to 0.5. A zero unit
// variance changes nothing and counts no reweight.
void ComputeEngine::ForceUnitVariance(int& reweightCount)
{
    const double s = Utils::CheckedSqrt(receiver_->compute.unit_variance);
    if (s == 0.0)
        return;
    for (int i = 0; i < n_; ++i) {
        FB_struct& fb = receiver_->fbs[static_cast<std::size_t>(index_[i])];
        if (fb.status == ObservationStatus::AutoRej)
            continue;
        fb.SD = std::clamp(s * fb.SD, ForcedSdMin, ForcedSdMax);
    }
    ++reweightCount;
}

void ComputeEngine::ComputeErrorEllipse()
{
    receiver_compute_struct& cp = receiver_->compute;
    // The depth SD is twice the root of its cofactor, and 0 when depth is not solved.
    cp.sd_depth = depthCol_ >= 0 ? 2.0 * Utils::CheckedSqrt(std::fabs(Q_[depthCol_][depthCol_])) : 0.0;
    const double qEE = Q_[0][0];
    const double qEN = Q_[0][1];
    const double qNN = Q_[1][1];
    // The axis angle is measured like a bearing, as sin gives the E and cos the N component in the
    // lambda below.
    cp.psi = Utils::SafeAtan2(2.0 * qEN, qNN - qEE) / 2.0;
    auto axis = [&](double angle) {
        if (std::fabs(angle) < 1e-06)
            angle = 0.0;
        const double s = Utils::CheckedSin(angle);
        const double c = Utils::CheckedCos(angle);
        return Utils::CheckedSqrt(std::fabs(2.0 * qEN * s * c + qEE * s * s + qNN * c * c));
    };
    double a = axis(cp.psi);
    double b = axis(cp.psi + pi / 2.0);
    // The larger axis is the semi-major whichever angle gave it. Example: qEE 4, qNN 1, qEN 0 give
    // axes 2 and 1, so sma 4.896, smb 2.448 and flattening 0.5.
    if (a < b)
        std::swap(a, b);
    cp.sma = EllipseFactor95 * a;
    cp.smb = EllipseFactor95 * b;
    cp.ellipse_f = cp.sma == 0.0 ? 0.0 : (cp.sma - cp.smb) / cp.sma;
}

// For each observation, the shift of E and of N that its minimal detectable error would cause. The
// largest E and N shifts may come from different observations; extrel combines them, and the
// recorded observation is the one of the largest N shift.
void ComputeEngine::ComputeExternalReliability()
{
    receiver_compute_struct& cp = receiver_->compute;
    double maxE = 0.0;
    double maxN = 0.0;
    int posN = -1;
    for (int i = 0; i < n_; ++i) {
        const double* a = A_[i];
        const double scaleI = P_[i] * mde_[i];
        const double eE = std::fabs((Q_[0][0] * a[0] + Q_[0][1] * a[1]) * scaleI);
        const double eN = std::fabs((Q_[1][0] * a[0] + Q_[1][1] * a[1]) * scaleI);
        if (eE > maxE)
            maxE = eE;
        if (eN > maxN) {
            maxN = eN;
            posN = i;
        }
    }
    if (posN < 0) {
        cp.extrel = 0.0;
        cp.extrelob = 0;
    } else {
        cp.extrel = Utils::CheckedSqrt(maxE * maxE + maxN * maxN);
        cp.extrelob = index_[posN];
    }
}

void ComputeEngine::StoreObservationResults()
{
    for (int i = 0; i < n_; ++i) {
        FB_struct& fb = receiver_->fbs[static_cast<std::size_t>(index_[i])];
        fb.dist = L_[i];
        fb.comp = c_[i];
        fb.resid = v_[i];
        fb.MDE = mde_[i];
        fb.Wstat = W_[i];
    }
}

// Only scale, external reliability, unit variance, semi-major axis and flattening are reset; the
// other measures stay.
void ComputeEngine::ResetQualityMeasures()
{
    receiver_compute_struct& cp = receiver_->compute;
    cp.scale = 1.0;
    cp.extrel = 0.0;
    cp.unit_variance = 0.0;
    cp.sma = 0.0;
    cp.ellipse_f = 0.0;
}

// Each limit is tested on its own, so one receiver can collect several flags. The status becomes
// Failed but solved stays set, and this runs after AdjustAndReport has already made its reports.
// Example: moves of 3 in E and 4 in N give 5, which fails a limit of 4.
void ComputeEngine::CheckPositionRejection()
{
    receiver_struct& rx = *receiver_;
    const receiver_compute_struct& cp = rx.compute;
    const tessor_parms_struct& p = *parms_;
    auto fail = [&](int reason) {
        rx.status = ReceiverStatus::Failed;
        rx.failflags.Include(reason);
    };
    const double dE = cp.E - cp.E0;
    const double dN = cp.N - cp.N0;
    // A receiver held only by its two position constraints has no meaningful
    // reliability or unit variance.
    const bool twoConstraints = cp.constrained && rx.obs_input == 2;
    // A sum of squares meets no domain error; one that overflows is beyond any limit.
    if (std::sqrt(dE * dE + dN * dN) > p.Max_Delta_Pos)
        fail(FailDeltaPos);
    if (cp.sma > p.Max_Sma)
        fail(FailSma);
    if (!twoConstraints && cp.extrel > p.Max_Extrel)
        fail(FailExternalRel);
    if (!twoConstraints && cp.unit_variance > p.Max_Uv)
        fail(FailUnitVar);
    if (cp.ellipse_f > p.Max_Ellipse_Flat)
        fail(FailGeometry);
    if (cp.deg_freedom < p.Min_DoF)
        fail(FailDoF);
}

// Takes the day and time of the first used observation, in fbs order, with a day above 0 and a
// time of at least 0; without one they stay 0 from PrepareReceiver.
void ComputeEngine::SetReceiverTime()
{
    const std::vector<FB_struct>& fbs = receiver_->fbs;
    for (std::int32_t k : index_) {
        const FB_struct& fb = fbs[static_cast<std::size_t>(k)];
        if (fb.day > 0 && fb.time >= 0.0) {
            receiver_->day = fb.day;
            receiver_->time = fb.time;
            return;
        }
    }
}
