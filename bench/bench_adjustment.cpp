// Adjustment of one receiver with many observations: first-break picks alone (E, N),
// and picks mixed with slope ranges solving depth, scale and C-O as well.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "compute/Computeengine.h"
#include "model/Tessorprojectmanager.h"

namespace {

// The true receiver position; the start values set below sit 12 m east and 9 m south of it, so the
// adjustment has to move the receiver.
constexpr double TruthE = 450123.25;
constexpr double TruthN = 6700456.5;
constexpr double TruthDepth = 85.0;

// Deterministic noise, roughly normal with unit SD.
class Noise {
public:
    double Next()
    {
        // Twelve uniform values in [0,1) sum to a mean of 6 and a variance of 12 × 1/12 = 1, so
        // subtracting 6 leaves a mean of zero and unit SD.
        double sum = 0.0;
        for (int k = 0; k < 12; ++k) {
            state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
            // The top 53 bits of the state, divided by 2^53, give a uniform value in [0,1) that a
            // double holds exactly.
            sum += static_cast<double>(state_ >> 11) / 9007199254740992.0;
        }
        return sum - 6.0;
    }

private:
    // The seed is fixed, so each BuildScene call draws the same noise and builds the same scene.
    std::uint64_t state_ = 12345;
};

struct Scene {
    tessor_parms_struct parms;
    receiver_struct rx;
    std::vector<source_struct> sources;
};

// When mixed is set, depth, scale and C-O are solved, and every odd observation is a slope range
// instead of a pick.
Scene BuildScene(int count, bool mixed)
{
    Scene s;
    ResetProjectParms(s.parms);
    s.parms.Poly_Order = 3;
    s.parms.Compute_Depth = mixed;
    s.parms.Solve_Scale = mixed;
    s.parms.Solve_CO = mixed;
    s.parms.Default_Fb_Sd = 2.0f;
    s.parms.Default_Acoustic_Sd = 0.5f;
    s.rx.linenum = 1001;
    s.rx.num = 2002;
    s.rx.compute.E0 = TruthE + 12.0;
    s.rx.compute.N0 = TruthN - 9.0;
    s.rx.compute.Z0 = 70.0;
    Noise noise;
    const double scale = 1.0005;
    const double co = 0.8;
    for (int k = 0; k < count; ++k) {
        // Sources along crossing shot lines all round the receiver.
        const double bearing = k * 137.50776 * pi / 180.0;
        // The pick time cycles through 97 values: k=0 gives 300 ms, k=96 gives about 2972 ms.
        const double t = 300.0 + 2700.0 * (k % 97) / 97.0;  // pick time, ms
        // This is the horizontal source distance for a pick time; t=300 gives 20+150+9 = 179 m.
        const double h = 20.0 + 0.5 * t + 1e-4 * t * t;
        source_struct so;
        so.E = TruthE + h * std::sin(bearing);
        so.N = TruthN + h * std::cos(bearing);
        s.sources.push_back(so);
        FB_struct fb;
        fb.s_idx = k;
        fb.status = ObservationStatus::Good;
        fb.day = 100;
        fb.time = k;
        if (mixed && k % 2 == 1) {
            fb.type = 'L';
            const double r = std::hypot(h, TruthDepth);
            // The range inverts the scale and C-O applied to the true slant distance, so observed
            // × scale + co recovers r, plus noise of SD 0.3.
            fb.observed = (r - co) / scale + 0.3 * noise.Next();
        } else {
            fb.type = 'T';
            fb.observed = static_cast<float>(t + 1.0 * noise.Next());
        }
        s.rx.fbs.push_back(fb);
    }
    return s;
}

void Adjust(benchmark::State& state, bool mixed)
{
    const Scene scene = BuildScene(static_cast<int>(state.range(0)), mixed);
    tessor_parms_struct parms = scene.parms;
    std::vector<source_struct> sources = scene.sources;
    receiver_struct rx;
    ComputeEngine engine;
    double passes = 0.0;
    double iterations = 0.0;
    double rejected = 0.0;
    for (auto _ : state) {
        // The receiver is restored outside the timing, so each timed adjustment starts from the
        // same start values.
        state.PauseTiming();
        rx = scene.rx;
        state.ResumeTiming();
        engine.Attach(rx, sources, parms);
        engine.datumOffset = -10.0;
        engine.AdjustReceiver();
        benchmark::DoNotOptimize(rx.compute.E);
    }
    // Once more, untimed, keeping the passes to count them.
    rx = scene.rx;
    engine.Attach(rx, sources, parms);
    engine.datumOffset = -10.0;
    // keepPasses is set only in this untimed run, so the timed iterations run without it.
    engine.keepPasses = true;
    engine.AdjustReceiver();
    passes = static_cast<double>(engine.Passes().size());
    iterations = rx.compute.num_iterations;
    rejected = rx.obs_rejected;
    // The counters below are still filled in when the receiver is not solved.
    if (!rx.solved)
        state.SkipWithError("receiver not solved");
    state.counters["passes"] = passes;
    state.counters["iterations"] = iterations;
    state.counters["rejected"] = rejected;
    state.counters["unknowns"] = engine.UnknownCount();
}

void BM_AdjustPicks(benchmark::State& state) { Adjust(state, false); }
void BM_AdjustPicksAndRanges(benchmark::State& state) { Adjust(state, true); }

}  // namespace

// Each benchmark uses 2000 observations and reports its time in milliseconds.
BENCHMARK(BM_AdjustPicks)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AdjustPicksAndRanges)->Arg(2000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
