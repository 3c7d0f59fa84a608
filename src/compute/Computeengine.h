#pragma once
// The adjustment of one receiver: observation equations and weights, iterated weighted
// least squares with data snooping, quality measures and the position rejection. A pure
// computation over one receiver, its sources and a parameter set: no thread, no window,
// no database. The run's worker thread derives from it and supplies the hooks.
#include <cstdint>
#include <string>
#include <vector>

#include "compute/Enginematrix.h"
#include "compute/Iterationcontrol.h"
#include "model/Tessordefinitions.h"

class X_EMathError;

// Failure reasons of a receiver (bit numbers of its failure set).
enum FailReason : int {
    FailError = 0,
    FailInsufficientObs = 1,
    FailConvergence = 2,
    FailDeltaPos = 3,
    FailSma = 4,
    FailExternalRel = 5,
    FailUnitVar = 6,
    FailGeometry = 7,
    FailDoF = 8,
};

// What one pass of the adjustment loop computed, kept for the run's debug log before the
// next pass overwrites it.
struct adjustment_pass_struct {
    std::int32_t iteration = 0;        // the iteration count when the pass began
    std::vector<std::int32_t> index;   // positions of the used observations
    std::vector<double> L;             // model values
    std::vector<double> c;             // computed values
    std::vector<double> w;             // misclosures
    std::vector<double> P;             // weights
    EngineMatrix A;                    // design matrix, n x u
    EngineMatrix N;                    // normal matrix as formed, u x u
    std::vector<double> AtPw;          // right-hand side before the solution
    EngineMatrix Ninv;                 // inverse of N (valid when inversion is -1)
    std::vector<double> x;             // corrections
    std::vector<double> solution;      // estimate + correction of each unknown
    std::int32_t inversion = -1;       // result of the inversion
    std::vector<double> v;             // residuals (when the pass got that far)
};

class ComputeEngine {
public:
    ComputeEngine() = default;
    virtual ~ComputeEngine() = default;
    ComputeEngine(const ComputeEngine&) = delete;
    ComputeEngine& operator=(const ComputeEngine&) = delete;

    // The receiver to adjust, the run's sources and the working parameter set. The
    // engine keeps references: they must outlive the adjustment of the receiver.
    void Attach(receiver_struct& receiver, std::vector<source_struct>& sources,
                const tessor_parms_struct& parms);

    // Slope_Range of the main parameter set; Attach takes the working set's, and a run
    // whose working set is the RMD set gives the main set's after Attach.
    bool mainSlopeRange = false;
    // Starting depth for a receiver without one; the run sets it and each solved
    // receiver leaves its adjusted (negative) depth here. It decides only where the
    // iteration starts: no observation is tested before the solution has settled, and a
    // solution that does not settle is tested only after a start of the receiver's own.
    double datumOffset = 0.0;
    // Keep every pass's matrices for the debug log.
    bool keepPasses = false;

    // Adjusts the attached receiver from start to end: prepare, choose observations,
    // adjust and report, position rejection, receiver time. False when it had too few
    // observations to adjust.
    bool AdjustReceiver();

    // The steps, in calling order.
    void PrepareReceiver();
    // The estimate an adjustment starts from: the initial position, the initial depth
    // (else the datum offset, else 10 m) made negative, scale 1, no clock offset, and no
    // failure reasons. Part of PrepareReceiver; each movement-detection window starts
    // from it too, so that no window inherits the one before.
    void SetStartValues();
    // The receiver's start depth: its own, else the one carried, else 10 m.
    double StartDepth(double carried) const;
    bool BuildObservations();
    void NameUnknowns();
    void AdjustAndReport();
    void Adjust();
    void CheckPositionRejection();
    void SetReceiverTime();
    void FreeMatrices();

    // Per-iteration steps of the observation model.
    void IndexUsedObservations();
    void ReduceObservations();
    void ComputePickDistances();
    bool FitPickPolynomial();
    void ApplyPickPolynomial();
    void ComputeMisclosures();
    void BuildDesignMatrix();
    bool BuildWeights();

    // Adjustment steps.
    void SetFailure(ReceiverStatus status, int reason);
    bool ResetObservationTests();
    void BuildNormalMatrix();
    void BuildRightHandSide();
    bool CorrectionTooLarge() const;
    bool HasConverged() const;
    // The last corrections changed every observation's computed value by a small share
    // of its a-priori SD: the residuals are those of the solution, fit to be tested.
    bool HasSettled() const;
    void ApplyCorrections();
    void RecordSolution();

    // Quality measures.
    void ComputeResiduals();
    void ComputeResidualStatistics();
    void ComputeTestStatistics();
    double ComputeUnitVariance();
    void RejectWorstObservation();
    void ReweightWorstObservation(int& reweightCount);
    void ForceUnitVariance(int& reweightCount);
    void ComputeErrorEllipse();
    void ComputeExternalReliability();
    void StoreObservationResults();
    void ResetQualityMeasures();

    // Set when the person answered No to "Continue adjustment?"; the run ends after the
    // receiver is written. Never cleared by the engine.
    bool StopRequested() const { return stopRequested_; }

    // What the engine needs to ask the person (an error box, or a Yes/No box whose No
    // ends the run). The engine asks no one itself: whoever runs it asks, in order, and
    // gives each answer back.
    struct question_struct {
        std::string text;
        std::int32_t buttons = 0;  // the message service's button-set code
        bool stopsOnNo = false;
    };
    std::vector<question_struct> TakeQuestions();
    const std::vector<question_struct>& Questions() const { return questions_; }
    void Answer(const question_struct& question, int answer);

    // Message lines for the run's message list, handed over and cleared. Observations of
    // a receiver left out for a math error are counted on one line, over all its
    // adjustments (movement-detection windows included) until the lines are taken.
    std::vector<std::string> TakeMessages();
    const std::vector<std::string>& Messages() const { return messages_; }

    // Work data of the receiver, for the debug log and for inspection.
    int UnknownCount() const { return u_; }
    bool DepthUnknown() const { return depthUnknown_; }
    bool PicksUsed() const { return picksUsed_; }
    const std::vector<std::string>& UnknownNames() const { return unknownNames_; }
    const std::vector<std::string>& ObservationNames() const { return obsNames_; }
    const std::vector<std::int32_t>& Index() const { return index_; }
    const std::vector<double>& ComputedValues() const { return c_; }
    const std::vector<double>& Misclosures() const { return w_; }
    const std::vector<double>& Weights() const { return P_; }
    const std::vector<double>& ResidualSDs() const { return sdv_; }
    const EngineMatrix& DesignMatrix() const { return A_; }
    const EngineMatrix& Cofactors() const { return Q_; }
    const std::vector<adjustment_pass_struct>& Passes() const { return passes_; }

protected:
    // Reported to the run; the defaults do nothing.
    virtual void ReportTransponderFinished() {}
    virtual void ReportResults() {}
    // A solved receiver is not adjusted again unless the person asks: its solve flag is
    // cleared. A run hands this to the window thread, where the list's check box writes
    // the same flag.
    virtual void ClearSolveFlag() { receiver_->compute.solve = false; }
    // Has_Picks of both parameter sets: cleared when a receiver's observations are
    // chosen, set when one of them is a pick.
    virtual void PublishHasPicks(bool /*hasPicks*/) {}

    receiver_struct* receiver_ = nullptr;
    std::vector<source_struct>* sources_ = nullptr;
    const tessor_parms_struct* parms_ = nullptr;
    std::vector<std::string> messages_;
    std::vector<question_struct> questions_;
    void Ask(std::string text, std::int32_t buttons, bool stopsOnNo = false);

private:
    enum class ObsClass : std::uint8_t {
        Pick, Range, Horizontal, Bearing, East, North, UsblX, UsblY, UsblZ, Other
    };
    struct Geometry {
        double dE = 0, dN = 0, dZ = 0, h = 0, r = 0;
    };

    static ObsClass ClassOf(const FB_struct& fb);
    Geometry GeometryOf(int i) const;
    void SourcePosition(const FB_struct& fb, double& es, double& ns) const;
    double FixedRangeDz(const FB_struct& fb);
    void KeepPass(int iteration);
    // Observation i met a math error and takes no part in this pass.
    void NoteLeftOut(int i, const X_EMathError& error);
    // Counts the receiver's left-out observations on their message line.
    void ReportLeftOut();
    void SizeObservationData();
    double CriticalValue() const;
    double NonCentrality() const;

    // The parts of BuildObservations, in calling order.
    // Clears the sources the last built receiver marked active.
    void ClearActiveSources();
    // Whether the observation takes part: not rejected, its source known and usable, a
    // position only of a constrained receiver, inside the data window and not index gated.
    // needsSource: it refers to a source of the survey; withoutSource counts those whose
    // source is unknown.
    bool ChooseObservation(FB_struct& fb, bool& needsSource, int& withoutSource);
    // The a priori SD of the observation's class; false when its class takes no part.
    bool SetAprioriSd(FB_struct& fb);
    // The used count and the depth unknown it decides; false, with the receiver failed, when
    // the observations are fewer than the unknowns.
    bool CountUsedObservations(int used, int withoutSource);

    // The parts of Adjust, in calling order.
    // One pass of the loop once its degrees of freedom are known: the linearisation, the
    // solution, the residuals and tests, then what the iteration control decides. False ends
    // the loop.
    bool RunPass(IterationControl& control);
    // Carries out what the iteration control decided after a pass; false ends the loop.
    bool CarryOut(IterationControl& control, const IterationControl::Decision& decision);
    // The estimate back at the receiver's own start values: no depth carried from the
    // receiver solved before.
    void RestartFromOwnStart();
    // The pick polynomial, design matrix, misclosures and weights at the current estimate;
    // false when the receiver failed.
    bool Linearise();
    // The normal equations solved for the corrections; false when the receiver failed.
    // runaway: a correction is too large for the convergence to go on.
    bool SolveNormalEquations(int iteration, bool& runaway);
    // The adjusted estimate of a solved receiver, else the initial one.
    void StoreEstimate();
    void ComputeQualityMeasures();

    int n_ = 0;
    int u_ = 0;
    int depthCol_ = -1;
    int scaleCol_ = -1;
    int coCol_ = -1;
    bool depthUnknown_ = false;
    bool picksUsed_ = false;
    bool rangesUsed_ = false;
    bool depthObsUsed_ = false;
    int usedCount_ = 0;

    std::vector<std::int32_t> index_;
    std::vector<ObsClass> class_;
    std::vector<double> raw_, L_, c_, w_, P_, fixedDz_, sig_;
    EngineMatrix A_, N_, Q_;
    std::vector<double> b_, x_;
    std::vector<double> v_, sdv_, mde_, W_;
    std::vector<std::string> unknownNames_, obsNames_;
    std::vector<double> solution_;
    double maxW_ = 0.0;
    int maxWPos_ = -1;
    int lastInversion_ = -1;
    std::vector<adjustment_pass_struct> passes_;
    const receiver_struct* reportedWithoutSource_ = nullptr;
    // The sources the last built receiver marked active, so that the next one clears
    // those instead of every source of the survey.
    std::vector<std::size_t> activeSources_;
    const std::vector<source_struct>* activeSourcesOf_ = nullptr;
    std::size_t activeSourcesCount_ = 0;
    bool stopRequested_ = false;
    struct left_out_struct {
        const receiver_struct* receiver = nullptr;
        std::vector<std::int32_t> positions;  // in the receiver's observation vector, sorted
        std::string error;                    // the first one met
        std::size_t reported = 0;             // positions counted on the line
        std::size_t line = static_cast<std::size_t>(-1);  // the line in messages_, once made
    };
    left_out_struct leftOut_;
};
