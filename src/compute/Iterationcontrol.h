#pragma once
// How the adjustment's passes go on and end. Passes are counted into convergences: one runs
// from the start, and a new one begins after each observation the test takes out. Max
// Iterations bounds each convergence, so blunders do not spend it. A convergence that cannot
// go on (its corrections run away, or it used its iterations without settling) is tested all
// the same, and a test never depends on the receiver solved before: such a convergence first
// begins again from the receiver's own start. The control decides; the engine computes the
// pass and carries out what it is told.

class IterationControl {
public:
    struct Settings {
        int maxIterations = 0;
        int testType = 0;  // 0 none, 1 auto reject, 2 auto weight
        bool forceUv = false;
    };
    // orderFree: the estimate owes nothing to the receiver solved before (it starts from the
    // receiver's own values).
    IterationControl(const Settings& settings, bool orderFree);

    // What the engine does before a pass.
    enum class Preparation {
        None,
        ResetTests,  // the tests of the observations reset; the index rebuilt when any was reset
        Rebuild,     // the index rebuilt without the observation rejected
    };
    Preparation BeforePass();

    // What the test does with the worst observation.
    enum class Test { None, Reject, Reweight };
    enum class End { Continue, Solved, NotConverged };
    struct Decision {
        Test test = Test::None;
        bool forceUv = false;
        // The estimate back at the receiver's own start values (no depth carried from the
        // receiver solved before); a new convergence begins.
        bool restart = false;
        End end = End::Continue;
    };
    // A pass whose corrections ran away: its convergence cannot go on.
    Decision AfterRunaway(bool worstOutside);
    // A pass whose corrections were applied. converged: every correction within the limit;
    // settled: the residuals are those of the solution; worstOutside: the largest w-test
    // statistic is above the critical value; unitVarianceOff: far enough from 1 to be forced.
    Decision AfterPass(bool converged, bool settled, bool worstOutside, bool unitVarianceOff);

    // Iterations of the adjustment so far (a pass that rejected is repeated, not counted).
    int Iteration() const { return iteration_; }
    // The most iterations one convergence took: No. Iterations.
    int Longest() const { return longest_; }
    int Rejected() const { return rejected_; }
    // The last observation tested out was tested on a solution that had not settled.
    bool UnsettledTest() const { return unsettledTest_; }
    // Re-weightings and forced unit-variance scalings; the engine counts those it makes.
    int& Reweights() { return reweights_; }

private:
    bool Testing() const;
    // Where a convergence that cannot go on leads: a restart, a test, or the end.
    Decision EndUnsettledConvergence(bool worstOutside);
    void CountIteration(bool rejected);
    // Whether a counted pass ends the loop.
    End EndOfPass(bool rejected, bool converged) const;

    Settings settings_;
    int iteration_ = 0;
    int convergence_ = 0;  // iterations since the start or the last rejection or re-weighting
    int longest_ = 0;
    int rejected_ = 0;
    int reweights_ = 0;
    bool rebuild_ = false;
    bool firstPass_ = true;
    bool orderFree_ = true;
    bool unsettledTest_ = false;
};
