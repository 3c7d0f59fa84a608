#include "compute/Iterationcontrol.h"

#include <algorithm>

namespace {

// Re-weightings and forced scalings an adjustment makes at most; after them nothing more is
// tested, re-weighted or scaled.
constexpr int ReweightLimit = 500;
// A convergence is declared at the third iteration at the earliest.
constexpr int LeastIterations = 3;

}  // namespace

IterationControl::IterationControl(const Settings& settings, bool orderFree)
    : settings_(settings), orderFree_(orderFree)
{
}

bool IterationControl::Testing() const
{
    return (settings_.testType == 1 || settings_.testType == 2) && reweights_ < ReweightLimit;
}

IterationControl::Preparation IterationControl::BeforePass()
{
    if (settings_.testType == 1 && firstPass_) {
        firstPass_ = false;
        return Preparation::ResetTests;
    }
    if (rebuild_) {
        rebuild_ = false;
        return Preparation::Rebuild;
    }
    return Preparation::None;
}

IterationControl::Decision IterationControl::AfterRunaway(bool worstOutside)
{
    return EndUnsettledConvergence(worstOutside);
}

IterationControl::Decision IterationControl::AfterPass(bool converged, bool settled, bool worstOutside,
                                                       bool unitVarianceOff)
{
    if (settled)
        orderFree_ = true;
    // The last iteration the limit allows this convergence, and it has not settled.
    if (!settled && convergence_ + 1 >= settings_.maxIterations) {
        CountIteration(false);
        return EndUnsettledConvergence(worstOutside);
    }

    Decision decision;
    bool rejected = false;
    if (reweights_ < ReweightLimit && iteration_ > 1 && settled && worstOutside) {
        if (settings_.testType == 1) {
            decision.test = Test::Reject;
            ++rejected_;
            rebuild_ = true;
            --iteration_;  // the iteration is repeated without it
            rejected = true;
            convergence_ = 0;  // a new convergence begins from here
        } else if (settings_.testType == 2) {
            decision.test = Test::Reweight;
            convergence_ = 0;
            return decision;  // not an iteration
        }
    }
    decision.forceUv = reweights_ < ReweightLimit && settings_.forceUv && unitVarianceOff;
    CountIteration(rejected);
    decision.end = EndOfPass(rejected, converged);
    return decision;
}

IterationControl::Decision IterationControl::EndUnsettledConvergence(bool worstOutside)
{
    Decision decision;
    if (!Testing()) {
        decision.end = End::NotConverged;
        return decision;
    }
    if (orderFree_) {
        if (!worstOutside) {
            decision.end = End::NotConverged;
            return decision;
        }
        unsettledTest_ = true;
        if (settings_.testType == 1) {
            decision.test = Test::Reject;
            ++rejected_;
            rebuild_ = true;
        } else {
            decision.test = Test::Reweight;
        }
    }
    // Where an unsettled solution lies says little: the next convergence starts afresh, and
    // one that began at the depth of the receiver solved before is tested only from its own.
    decision.restart = true;
    convergence_ = 0;
    orderFree_ = true;
    return decision;
}

void IterationControl::CountIteration(bool rejected)
{
    ++iteration_;
    if (!rejected)
        ++convergence_;
    longest_ = std::max(longest_, convergence_);
}

IterationControl::End IterationControl::EndOfPass(bool rejected, bool converged) const
{
    // A pass that rejected has not seen the solution without that observation.
    if (!rejected && converged && iteration_ >= LeastIterations && convergence_ <= settings_.maxIterations)
        return End::Solved;
    if (convergence_ >= settings_.maxIterations)
        return End::NotConverged;
    return End::Continue;
}
