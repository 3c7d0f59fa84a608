/*
 * Turns copies of the source and receiver records into drawable map content, along with the
 * numbers needed to place it. CaptureScene or PrepareScene copies the records into a Scene.
 * SceneExtents bounds what will be shown, and that bounding box is set into a Geometry.
 * ComputeScales or ComputeScalesToFit then derives margins and metres-to-pixel scales from the
 * picture and canvas sizes. BuildContent walks the scene in a fixed order of passes and returns
 * items (lines, crosses, ellipse polylines, labels) plus counters. SeparateLabels and
 * MarkChangedItems then work on that content, while the tick, window-placement and SMA-threshold
 * helpers serve the frame, the window and the ellipse key.
 */
#include "network/Networkmap.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "framework/utils/Mathutils.h"
#include "framework/utils/Numberentry.h"
#include "framework/utils/Stringutils.h"
#include "network/Damagetiles.h"

namespace Network {

namespace {

// Keeps every pixel coordinate well inside int range before conversion, so far-off points clamp
// instead of overflowing.
constexpr double PixelLimit = 1e9;
// Upper bound on the ticks tried along one axis, so a tiny step over a huge range still ends.
constexpr int MaxTicks = 10000;

// Outside single-receiver mode every receiver is shown; in it, only the active ones.
bool ReceiverShown(const SceneReceiver& r, bool single) { return !single || r.active; }

}  // namespace

// ---------------------------------------------------------------------------------------

Scene CaptureScene(const std::vector<source_struct>& sources, const std::vector<receiver_struct>& receivers,
                   const Scene* previous)
{
    Scene scene;
    // Shown flags are carried over by index, and only when the source count is unchanged;
    // otherwise each source starts from its own use flag.
    const bool keepShown = previous && previous->sources.size() == sources.size();
    scene.sources.reserve(sources.size());
    for (std::size_t i = 0; i < sources.size(); ++i) {
        const source_struct& s = sources[i];
        SceneSource out;
        out.linenum = s.linenum;
        out.num = s.num;
        out.E = s.E;
        out.N = s.N;
        out.shown = keepShown ? previous->sources[i].shown : s.use;
        out.active = s.active;
        out.highlighted = s.marked;
        scene.sources.push_back(out);
    }
    scene.receivers.reserve(receivers.size());
    for (const receiver_struct& r : receivers) {
        SceneReceiver out;
        out.linenum = r.linenum;
        out.num = r.num;
        out.sps_index = r.sps_index;
        out.label = r.label;
        out.E = r.compute.E;
        out.N = r.compute.N;
        out.sma = r.compute.sma;
        out.smb = r.compute.smb;
        out.psi = r.compute.psi;
        out.unit_variance = r.compute.unit_variance;
        out.deg_freedom = r.compute.deg_freedom;
        out.num_iterations = r.compute.num_iterations;
        out.solve = r.compute.solve;
        out.active = r.compute.active;
        out.plotted = r.marked;
        // Stored counts are copied only for a receiver with no loaded observations; AddCounters
        // falls back to them in exactly that case.
        if (r.fbs.empty())
            out.stored = r.map_counts;
        out.observations.reserve(r.fbs.size());
        for (std::size_t j = 0; j < r.fbs.size(); ++j) {
            const FB_struct& fb = r.fbs[j];
            SceneObservation o;
            // Records the observation's index in the receiver's fbs, so items can be traced back
            // to the record.
            o.position = static_cast<std::int32_t>(j);
            o.type = fb.type;
            o.status = fb.status;
            o.range_gated = fb.range_gated;
            o.has_position = fb.has_position;
            o.E = fb.E;
            o.N = fb.N;
            o.s_idx = fb.s_idx;
            o.active = fb.active;
            o.wasused = fb.wasused;
            o.observed = fb.observed;
            o.dist = fb.dist;
            o.gyro = fb.gyro;
            o.comp = fb.comp;
            o.resid = fb.resid;
            out.observations.push_back(o);
        }
        scene.receivers.push_back(std::move(out));
    }
    return scene;
}

// Builds a full scene for the whole network, typically off the window thread: every active source
// shown, every receiver plotted, and the extents computed in all-receivers mode. It records the
// thread that built it and passes the ticket through unchanged.
PreparedScene PrepareScene(const std::vector<source_struct>& sources, const std::vector<receiver_struct>& receivers,
                           std::uint64_t ticket)
{
    PreparedScene prepared;
    prepared.scene = CaptureScene(sources, receivers, nullptr);
    for (SceneSource& s : prepared.scene.sources)
        s.shown = s.active;
    for (SceneReceiver& r : prepared.scene.receivers)
        r.plotted = true;
    prepared.extents = SceneExtents(prepared.scene, false, &prepared.nothingToFit);
    prepared.ticket = ticket;
    prepared.builtOn = std::this_thread::get_id();
    return prepared;
}

bool PreparedScene::Fits(const std::vector<source_struct>& sources, const std::vector<receiver_struct>& receivers) const
{
    // Only the counts of sources, receivers and each receiver's observations are compared, not the
    // values.
    if (scene.sources.size() != sources.size() || scene.receivers.size() != receivers.size())
        return false;
    for (std::size_t k = 0; k < receivers.size(); ++k)
        if (scene.receivers[k].observations.size() != receivers[k].fbs.size())
            return false;
    return true;
}

bool IsObservationDrawn(const SceneObservation& fb, const Scene& scene)
{
    // E and N observations are never drawn as lines.
    if (fb.type == 'E' || fb.type == 'N')
        return false;
    // An observation without its own position needs an existing, active source for its far end;
    // this check lets later code index sources by s_idx without further testing.
    if (!fb.has_position &&
        (!scene.HasSource(fb.s_idx) || !scene.sources[static_cast<std::size_t>(fb.s_idx)].active))
        return false;
    // Rejected, index-gated and range-gated observations are hidden whatever their class.
    if (fb.status == ObservationStatus::Reject || fb.status == ObservationStatus::IndexGated || fb.range_gated)
        return false;
    return true;
}

// ---------------------------------------------------------------------------------------

void Extents::Add(double e, double n)
{
    minE = std::min(minE, e);
    maxE = std::max(maxE, e);
    minN = std::min(minN, n);
    maxN = std::max(maxN, n);
}

// Bounds the shown sources (only the highlighted ones in single mode), the plotted and shown
// receivers, and the far end of each drawn observation.
Extents SceneExtents(const Scene& scene, bool singleReceiver, bool* nothingToFit)
{
    Extents x;
    for (const SceneSource& s : scene.sources) {
        if (s.shown && (!singleReceiver || s.highlighted))
            x.Add(s.E, s.N);
    }
    for (const SceneReceiver& r : scene.receivers) {
        if (!r.plotted || !ReceiverShown(r, singleReceiver))
            continue;
        x.Add(r.E, r.N);
        for (const SceneObservation& o : r.observations) {
            if (!IsObservationDrawn(o, scene))
                continue;
            // The line's far end; an observation without a position of its own has no
            // meaningful E, N.
            if (o.has_position)
                x.Add(o.E, o.N);
            else
                x.Add(scene.sources[static_cast<std::size_t>(o.s_idx)].E,
                      scene.sources[static_cast<std::size_t>(o.s_idx)].N);
        }
    }
    // nothingToFit is set before the fallback below, so a caller can tell a real box from the
    // default one.
    if (nothingToFit)
        *nothingToFit = x.Empty();
    // With nothing to bound, a 2 by 2 metre box around the origin keeps the scales finite.
    if (x.Empty()) {
        x.minE = x.minN = -1.0;
        x.maxE = x.maxN = 1.0;
    }
    return x;
}

// NaN maps to pixel 0; other values are clamped to ±PixelLimit and then rounded, so 1e12 becomes
// 1e9.
int PixelOf(double value)
{
    if (std::isnan(value))
        return 0;
    value = std::clamp(value, -PixelLimit, PixelLimit);
    return static_cast<int>(Utils::RoundToDecimals(value, 0));
}

// Example: MarginX 50, MinE 1000, ScaleE 0.5 and e 1200 give 50 + 200 × 0.5 = 150. PixelToEasting
// maps 150 back to 1200.
int Geometry::ToX(double e) const { return PixelOf(MarginX + (e - MinE) * ScaleE); }

// Northing grows upward while y grows downward: MinN lands on the plot's bottom edge (MarginY +
// PlotHeight) and MaxN on its top edge (MarginY).
int Geometry::ToY(double n) const { return PixelOf(MarginY + PlotHeight - (n - MinN) * ScaleN); }

double Geometry::PixelToEasting(double x) const { return (x - MarginX) / ScaleE + MinE; }

double Geometry::PixelToNorthing(double y) const { return (MarginY + PlotHeight - y) / ScaleN + MinN; }

namespace {

// Both axes take the smaller scale, so metres look the same either way. Example: plot 800×400 with
// both ranges 100 m gives scales 8 and 4. Scale 4 is used, growE = (200 − 100)/2 = 50, so E spans
// 200 m and growN is 0.
void CentreAtEqualScales(Geometry& g)
{
    const double scale = std::min(g.ScaleE, g.ScaleN);
    // The axis with room to spare takes it on both sides, so the map stays centred.
    const double growE = (g.PlotWidth / scale - (g.MaxE - g.MinE)) / 2.0;
    const double growN = (g.PlotHeight / scale - (g.MaxN - g.MinN)) / 2.0;
    if (growE > 0.0 && std::isfinite(growE)) {
        g.MinE -= growE;
        g.MaxE += growE;
    }
    if (growN > 0.0 && std::isfinite(growN)) {
        g.MinN -= growN;
        g.MaxN += growN;
    }
    g.ScaleE = g.ScaleN = scale;
}

}  // namespace

// Margins are ten character widths and three character heights on paper, and the base size plus 20
// pixels on screen. The plot size is taken before the margins are shifted.
void ComputeScales(Geometry& g, const ScaleInput& in)
{
    if (in.paper) {
        g.MarginX = 10 * in.charWidth;
        g.MarginY = 3 * in.charHeight;
    } else {
        g.MarginX = in.baseWidth + 20;
        g.MarginY = in.baseHeight + 20;
    }
    g.PlotWidth = std::abs(g.PictureWidth - 2 * g.MarginX);
    g.PlotHeight = std::abs(g.PictureHeight - 2 * g.MarginY);
    // Shifts the margins by half the spare canvas, centring the picture. Example: picture 900 wide
    // on a 1000-wide canvas with MarginX 50 gives PlotWidth 800 and MarginX 100.
    g.MarginY += (g.CanvasHeight - g.PictureHeight) / 2;
    g.MarginX += (g.CanvasWidth - g.PictureWidth) / 2;
    // A range under a millimetre, such as a single point, is widened by a metre on each side, so
    // the scale division has a real width.
    if (g.MaxE - g.MinE < 0.001) {
        g.MaxE += 1.0;
        g.MinE -= 1.0;
    }
    if (g.MaxN - g.MinN < 0.001) {
        g.MaxN += 1.0;
        g.MinN -= 1.0;
    }
    g.ScaleE = g.PlotWidth / (g.MaxE - g.MinE);
    g.ScaleN = g.PlotHeight / (g.MaxN - g.MinN);
    // A plot area of no size still converts both ways.
    if (!(g.ScaleE > 0.0))
        g.ScaleE = 1e-9;
    if (!(g.ScaleN > 0.0))
        g.ScaleN = 1e-9;
    if (in.trueScale)
        CentreAtEqualScales(g);
}

// Returns, for each receiver whose ellipse would be drawn, the half-width and half-height of the
// ellipse's bounding box in pixels. It feeds ComputeScalesToFit.
std::vector<EllipseReach> EllipseReaches(const Scene& scene, bool singleReceiver, bool ellipses, int pixelsPerInch)
{
    std::vector<EllipseReach> reaches;
    if (!ellipses)
        return reaches;
    // As drawn: semi-axes of f pixels a metre, the major axis along psi clockwise from north.
    const double f = pixelsPerInch / 12;
    for (const SceneReceiver& r : scene.receivers) {
        // Zero thresholds still reject an SMA outside (0, 100), the only case in which SmaClass
        // returns −1, so this matches the drawing's filter.
        if (!r.plotted || !ReceiverShown(r, singleReceiver) || SmaClass(r.sma, {}) < 0)
            continue;
        const double a = f * static_cast<float>(r.sma);
        const double b = f * static_cast<float>(r.smb);
        // For psi 0, c is 0 and s is 1, giving half-width b + 1 and half-height a + 1: the major
        // axis stands vertical, as ErrorEllipse draws it.
        const double c = Utils::CheckedCos(M_PI / 2 + static_cast<float>(r.psi));
        const double s = Utils::CheckedSin(M_PI / 2 + static_cast<float>(r.psi));
        if (!std::isfinite(a) || !std::isfinite(b))
            continue;
        // A pixel more for the truncation of the drawn points.
        reaches.push_back({r.E, r.N, std::hypot(a * c, b * s) + 1.0, std::hypot(a * s, b * c) + 1.0});
    }
    return reaches;
}

// Repeats ComputeScales until no ellipse reaches more than half a pixel past the plot edges, for
// at most 50 passes, and not at all without reaches.
void ComputeScalesToFit(Geometry& g, const ScaleInput& in, const std::vector<EllipseReach>& reaches)
{
    ComputeScales(g, in);
    // Each pass widens the extents by what still sticks out; the scale shrinks with them, so
    // a few passes settle (more only for ellipses near their cap).
    for (int pass = 0; pass < 50 && !reaches.empty(); ++pass) {
        const double left = g.MarginX;
        const double right = g.MarginX + g.PlotWidth;
        const double top = g.MarginY;
        const double bottom = g.MarginY + g.PlotHeight;
        // Each ellipse's reach is capped at 40% of the plot size, so one huge ellipse cannot
        // shrink the map indefinitely.
        const double maxWidth = 0.4 * g.PlotWidth;
        const double maxHeight = 0.4 * g.PlotHeight;
        double outLeft = 0.0, outRight = 0.0, outTop = 0.0, outBottom = 0.0;
        for (const EllipseReach& r : reaches) {
            const double x = g.MarginX + (r.E - g.MinE) * g.ScaleE;
            const double y = g.MarginY + g.PlotHeight - (r.N - g.MinN) * g.ScaleN;
            const double w = std::min(r.halfWidth, maxWidth);
            const double h = std::min(r.halfHeight, maxHeight);
            outLeft = std::max(outLeft, left - (x - w));
            outRight = std::max(outRight, x + w - right);
            outTop = std::max(outTop, top - (y - h));
            outBottom = std::max(outBottom, y + h - bottom);
        }
        if (outLeft < 0.5 && outRight < 0.5 && outTop < 0.5 && outBottom < 0.5)
            break;
        // Pixel overhang becomes metres at the current scale. Example: 20 pixels past the right
        // edge at 4 pixels a metre raises MaxE by 5.
        g.MinE -= outLeft / g.ScaleE;
        g.MaxE += outRight / g.ScaleE;
        g.MaxN += outTop / g.ScaleN;
        g.MinN -= outBottom / g.ScaleN;
        ComputeScales(g, in);
    }
}

// Strictly inside, with a 15-pixel strip at the right and bottom excluded. all accepts every
// point.
bool View::Contains(int x, int y) const
{
    if (all)
        return true;
    return ox < x && x < ox + width - 15 && oy < y && y < oy + height - 15;
}

// Fits the largest picture with height/width ratio a into the canvas; a non-positive or NaN ratio
// counts as square. Example: a 1000×500 canvas with a = 0.75 gives w = min(666.7, 1000) and h =
// 500, so the picture is 666×500.
void FitPictureToCanvas(Geometry& g, double a)
{
    if (!(a > 0.0))
        a = 1.0;
    double w = std::min(g.CanvasHeight / a, static_cast<double>(g.CanvasWidth));
    const double h = std::min(w * a, static_cast<double>(g.CanvasHeight));
    w = h / a;
    g.PictureWidth = static_cast<int>(w);
    g.PictureHeight = static_cast<int>(h);
}

// Takes 80% of the screen height, narrows the width to at most 80% of the screen width, then
// recomputes the height for ratio p. Example: 1920×1080 with p 1.414 gives 611×864.
void PreviewCanvasSize(Geometry& g, double p, int screenWidth, int screenHeight)
{
    if (!(p > 0.0))
        p = 1.0;
    double h = 0.8 * screenHeight;
    const double w = std::min(h / p, 0.8 * screenWidth);
    h = w * p;
    g.CanvasWidth = static_cast<int>(w);
    g.CanvasHeight = static_cast<int>(h);
}

// ---------------------------------------------------------------------------------------

void ApplyTargetColours(Colours& colours, ColourMemory& memory, bool paper)
{
    // The swapped flag saves the screen colours only on the first paper call, so a second paper
    // call cannot overwrite them with the paper versions. Only background, font, source and
    // receiver colours are touched.
    if (paper) {
        if (!memory.swapped) {
            memory.background = colours.background;
            memory.font = colours.font;
            memory.sources = colours.sources;
            memory.receivers = colours.receivers;
            memory.swapped = true;
        }
        // Paper keeps white backgrounds and dark ink: a black background turns white, and white
        // ink on the three others turns black.
        if (colours.background == Black)
            colours.background = White;
        for (std::uint32_t* c : {&colours.font, &colours.sources, &colours.receivers}) {
            if (*c == White)
                *c = Black;
        }
    } else if (memory.swapped) {
        memory.swapped = false;
        colours.background = memory.background;
        colours.font = memory.font;
        colours.sources = memory.sources;
        colours.receivers = memory.receivers;
    }
}

LabelPlacements DefaultLabelPlacements()
{
    return {LabelPlacement{-2, 2, -1, 0}, LabelPlacement{2, -2, 0, -1}, LabelPlacement{2, 2, 0, 0},
            LabelPlacement{-2, -2, -1, -1}};
}

// Moves the first placement to the end; four calls restore the original order.
void RotateLabelPlacements(LabelPlacements& placements)
{
    std::rotate(placements.begin(), placements.begin() + 1, placements.end());
}

// Returns the class index of the first threshold the SMA falls below, so the thresholds are
// expected to rise. Example with {2, 5, 10}: 3 gives 1, 12 gives 3, and 0, 100 or NaN give −1.
int SmaClass(double sma, const std::array<double, 3>& thresholds)
{
    const float s = static_cast<float>(sma);
    if (!(s > 0.0f && s < 100.0f))
        return -1;
    if (s < thresholds[0])
        return 0;
    if (s < thresholds[1])
        return 1;
    if (s < thresholds[2])
        return 2;
    return 3;
}

// Receivers use kind 1 and sources kind 2, so 96 pixels per inch gives arms of 2 and 1. A kind of
// 0 or below gives 0.
int CrossArm(int pixelsPerInch, int kind) { return kind > 0 ? (pixelsPerInch / 48) / kind : 0; }

std::vector<std::pair<int, int>> ErrorEllipse(int cx, int cy, float a, float b, float theta)
{
    std::vector<std::pair<int, int>> points;
    // A non-positive or non-finite a, or a non-finite b, leaves just the centre point.
    if (!(a > 0.0f) || !std::isfinite(a) || !std::isfinite(b)) {
        points.emplace_back(cx, cy);
        return points;
    }
    const double c = Utils::CheckedCos(M_PI / 2 + theta);
    const double s = Utils::CheckedSin(M_PI / 2 + theta);
    // Ellipse offset across the axis at distance u along it. Rounding can push 1 − u²/a² slightly
    // negative, hence the floor at 0.
    auto half = [&](double u) {
        const double r = 1.0 - (u * u) / (static_cast<double>(a) * a);
        return b * std::sqrt(std::max(0.0, r));
    };
    auto push = [&](double u, double v) {
        auto cut = [](double value) {
            // Truncates instead of rounding; EllipseReaches adds a pixel for this.
            return static_cast<int>(std::clamp(value, -PixelLimit, PixelLimit));
        };
        points.emplace_back(cut(cx + u * c - v * s), cut(cy + u * s + v * c));
    };
    // Starting and ending on (−a, 0) closes the outline. The upper half runs in 1-pixel steps
    // along the axis and the lower half runs back, so a = 10 gives 21 + 21 + 2 = 44 points.
    push(-a, 0.0);
    for (double u = -a; u <= a; u += 1.0)
        push(u, half(u));
    for (double u = a; u >= -a; u -= 1.0)
        push(u, -half(u));
    push(-a, 0.0);
    return points;
}

namespace {

// One content being built: the pixel of every point drawn, and the last one moved to.
struct ContentBuilder {
    const Scene& scene;
    const Geometry& g;
    const View& view;
    const ContentOptions& options;
    Content c;
    bool single = false;
    const Colours& colours;
    int lastX = 0;
    int lastY = 0;

    ContentBuilder(const Scene& scene, const Geometry& g, const View& view, const ContentOptions& options)
        : scene(scene), g(g), view(view), options(options), single(options.singleReceiver), colours(options.colours)
    {
        // Sizes the pixel tables to the scene, so every source, receiver and observation index can
        // be written without checks. Entries not drawn keep their default.
        c.sources.resize(scene.sources.size());
        c.receivers.resize(scene.receivers.size());
        c.ends.resize(scene.receivers.size());
        for (std::size_t k = 0; k < scene.receivers.size(); ++k)
            c.ends[k].resize(scene.receivers[k].observations.size());
    }

    // Each conversion also becomes the last point, which BuildContent turns back into metres.
    void moveTo(double e, double n, int& x, int& y)
    {
        x = g.ToX(e);
        y = g.ToY(n);
        lastX = x;
        lastY = y;
        c.hasLastPoint = true;
    }
    void cross(int x, int y, int kind, std::uint32_t colour)
    {
        Item item;
        item.kind = Item::Cross;
        item.colour = colour;
        item.x1 = x;
        item.y1 = y;
        // For crosses, x2 carries the kind, not a coordinate; MarkChangedItems reads it back to
        // get the arm.
        item.x2 = kind;
        c.items.push_back(std::move(item));
    }

    // Observation lines in two classes, with the source crosses at their far ends.
    void AddObservationLines()
    {
        // With badOnTop the good pass runs first, so bad lines follow them in the item list;
        // otherwise the order is reversed. Each pass is skipped when its class is switched off.
        const bool passGood[2] = {options.badOnTop, !options.badOnTop};
        for (bool good : passGood) {
            if ((good && !options.good) || (!good && !options.bad))
                continue;
            for (std::size_t k = 0; k < scene.receivers.size(); ++k) {
                const SceneReceiver& r = scene.receivers[k];
                if (!ReceiverShown(r, single))
                    continue;
                for (std::size_t j = 0; j < r.observations.size(); ++j) {
                    const SceneObservation& o = r.observations[j];
                    if (!IsObservationDrawn(o, scene) || IsObservationInUse(o.status) != good)
                        continue;
                    int x = 0, y = 0;
                    moveTo(r.E, r.N, x, y);
                    const bool hasSource = scene.HasSource(o.s_idx);
                    // The line is added only when the receiver's pixel lies in the view. s is
                    // non-null whenever it is read here, because IsObservationDrawn required a
                    // source for observations without a position.
                    if (view.Contains(x, y)) {
                        const SceneSource* s = hasSource ? &scene.sources[static_cast<std::size_t>(o.s_idx)] : nullptr;
                        int fx = 0, fy = 0;
                        moveTo(o.has_position ? o.E : s->E, o.has_position ? o.N : s->N, fx, fy);
                        Item line;
                        line.kind = Item::Line;
                        line.colour = good ? colours.good : colours.bad;
                        line.x1 = x;
                        line.y1 = y;
                        line.x2 = fx;
                        line.y2 = fy;
                        c.items.push_back(std::move(line));
                        c.ends[k][j] = Pixel{true, fx, fy};
                    }
                    // The source cross is added whether or not the receiver is in view. c.sources
                    // marks the source as drawn, which is what AddLabels needs.
                    if (hasSource) {
                        const SceneSource& s = scene.sources[static_cast<std::size_t>(o.s_idx)];
                        int sx = 0, sy = 0;
                        moveTo(s.E, s.N, sx, sy);
                        cross(sx, sy, 2, colours.sources);
                        c.sources[static_cast<std::size_t>(o.s_idx)] = Pixel{true, sx, sy};
                    }
                }
            }
        }
    }

    // Observations that carry their own position (pingers) get a cross at it.
    void AddPingerCrosses()
    {
        for (std::size_t k = 0; k < scene.receivers.size(); ++k) {
            const SceneReceiver& r = scene.receivers[k];
            if (!ReceiverShown(r, single))
                continue;
            for (std::size_t j = 0; j < r.observations.size(); ++j) {
                const SceneObservation& o = r.observations[j];
                if (!o.has_position || !IsObservationDrawn(o, scene))
                    continue;
                int x = 0, y = 0;
                moveTo(o.E, o.N, x, y);
                cross(x, y, 2, colours.sources);
                // Pinger ends are recorded even when the receiver lies outside the view, unlike
                // line ends.
                c.ends[k][j] = Pixel{true, x, y};
            }
        }
    }

    // Receivers and their error ellipses.
    void AddReceivers()
    {
        const int f = options.pixelsPerInch / 12;
        for (std::size_t k = 0; k < scene.receivers.size(); ++k) {
            const SceneReceiver& r = scene.receivers[k];
            if (!ReceiverShown(r, single))
                continue;
            int x = 0, y = 0;
            moveTo(r.E, r.N, x, y);
            c.receivers[k] = Pixel{true, x, y};
            cross(x, y, 1, colours.receivers);
            // Ellipse colours are indexed by class 0 to 3; switching ellipses off forces −1, so no
            // polyline is added.
            const int sma = options.ellipses ? SmaClass(r.sma, options.smaThresholds) : -1;
            if (sma >= 0) {
                Item ellipse;
                ellipse.kind = Item::Polyline;
                ellipse.colour = colours.ellipse[static_cast<std::size_t>(sma)];
                ellipse.points = ErrorEllipse(x, y, static_cast<float>(f * static_cast<float>(r.sma)),
                                              static_cast<float>(f * static_cast<float>(r.smb)),
                                              static_cast<float>(r.psi));
                c.items.push_back(std::move(ellipse));
            }
        }
    }

    // Labels.
    void AddLabels()
    {
        // Labels sit at the item pixel plus dx, plus kx times the text width and ky times the text
        // height. Without a width function the width counts as 0.
        if (options.labels) {
            const LabelPlacement& p = options.placement;
            const int h = options.textHeight;
            auto width = [&](const std::string& text) { return options.textWidth ? options.textWidth(text) : 0; };
            auto label = [&](int x, int y, std::string text) {
                Item item;
                item.kind = Item::Label;
                item.colour = colours.font;
                item.x1 = x;
                item.y1 = y;
                item.text = std::move(text);
                c.items.push_back(std::move(item));
            };
            for (std::size_t i = 0; i < scene.sources.size(); ++i) {
                const SceneSource& s = scene.sources[i];
                // Only sources drawn in this picture have a place to label.
                if (!s.shown || (single && !s.highlighted) || !c.sources[i].drawn)
                    continue;
                // A source label is S followed by its number with two decimals.
                std::string text = Utils::FormatText("S%.2f", s.num);
                const int w = width(text);
                label(std::max(0, c.sources[i].x + p.dx + p.kx * w), std::max(0, c.sources[i].y + p.dy + p.ky * h),
                      std::move(text));
            }
            for (std::size_t k = 0; k < scene.receivers.size(); ++k) {
                if (!c.receivers[k].drawn)
                    continue;
                const std::string& text = scene.receivers[k].label;
                const int w = width(text);
                // Unlike source labels, a receiver label's y is not held at 0 or above.
                label(std::max(0, c.receivers[k].x + p.dx + p.kx * w), c.receivers[k].y + p.dy + p.ky * h, text);
            }
        }
    }

    // Counters.
    void AddCounters()
    {
        // In single-receiver mode too, the receivers drawn in view: the counts beside it
        // are theirs.
        for (std::size_t k = 0; k < scene.receivers.size(); ++k) {
            // A receiver counts only if it is shown, plotted, given a pixel and in view.
            if (ReceiverShown(scene.receivers[k], single) && scene.receivers[k].plotted && c.receivers[k].drawn &&
                view.Contains(c.receivers[k].x, c.receivers[k].y))
                ++c.visibleReceivers;
        }
        // The observations of each receiver in view as the database holds them: loaded ones
        // by their statuses, the others by what is kept of their stored rows.
        for (std::size_t k = 0; k < scene.receivers.size(); ++k) {
            const SceneReceiver& r = scene.receivers[k];
            if (!ReceiverShown(r, single) || !r.plotted || !c.receivers[k].drawn ||
                !view.Contains(c.receivers[k].x, c.receivers[k].y))
                continue;
            // Receivers with no loaded observations add their stored good and bad counts, and only
            // when those counts are known.
            if (r.observations.empty()) {
                if (r.stored.Known()) {
                    c.goodObs += r.stored.good;
                    c.badObs += r.stored.bad;
                }
                continue;
            }
            for (const SceneObservation& o : r.observations) {
                switch (MapCountClassOf(o.status, o.range_gated)) {
                case MapCountClass::Good: ++c.goodObs; break;
                case MapCountClass::Bad: ++c.badObs; break;
                case MapCountClass::None: break;
                }
            }
        }
    }
};

}  // namespace

Content BuildContent(const Scene& scene, const Geometry& g, const View& view, const ContentOptions& options)
{
    // The pass order fixes the item order: lines, pinger crosses, receivers with ellipses, then
    // labels. Labels rely on the pixel tables filled by the earlier passes, and counters on the
    // receiver pixels.
    ContentBuilder b(scene, g, view, options);
    b.AddObservationLines();
    b.AddPingerCrosses();
    b.AddReceivers();
    b.AddLabels();
    b.AddCounters();
    Content& c = b.c;
    // The last point is the final moveTo, converted back to metres through the same geometry.
    if (c.hasLastPoint) {
        c.lastE = g.PixelToEasting(b.lastX);
        c.lastN = g.PixelToNorthing(b.lastY);
    }
    return std::move(b.c);
}

// ---------------------------------------------------------------------------------------

bool SameContentOptions(const ContentOptions& a, const ContentOptions& b)
{
    // textWidth is a function and is not compared.
    return a.singleReceiver == b.singleReceiver && a.good == b.good && a.bad == b.bad && a.badOnTop == b.badOnTop &&
           a.ellipses == b.ellipses && a.labels == b.labels && a.pixelsPerInch == b.pixelsPerInch &&
           a.smaThresholds == b.smaThresholds && a.placement == b.placement && a.colours == b.colours &&
           a.textHeight == b.textHeight;
}

std::vector<LabelBox> LabelBoxes(const Content& content, const std::function<int(const std::string&)>& labelWidth,
                                 int textHeight)
{
    std::vector<LabelBox> boxes;
    for (const Item& item : content.items)
        if (item.kind == Item::Label)
            boxes.push_back({item.text, item.x1, item.y1, labelWidth(item.text), textHeight});
    return boxes;
}

void SeparateLabels(Content& content, std::vector<LabelBox>& drawn,
                    const std::function<int(const std::string&)>& labelWidth, int textHeight)
{
    // Strict comparisons: boxes that only touch edges do not cover each other.
    const auto covers = [](const LabelBox& a, const LabelBox& b) {
        return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
    };
    for (Item& item : content.items) {
        if (item.kind != Item::Label)
            continue;
        LabelBox box{item.text, item.x1, item.y1, labelWidth(item.text), std::max(1, textHeight)};
        // A label already present with the same text and position is left unmoved and not added
        // again.
        const auto again = [&](const LabelBox& d) { return d.text == box.text && d.x == box.x && d.y == box.y; };
        if (std::any_of(drawn.begin(), drawn.end(), again))
            continue;
        // Each move clears at least one label below which it stood, so this ends.
        for (std::size_t tries = 0; tries <= drawn.size(); ++tries) {
            const auto hit = std::find_if(drawn.begin(), drawn.end(), [&](const LabelBox& d) { return covers(d, box); });
            if (hit == drawn.end())
                break;
            // Moves the label to just below the box it hits. Example: a drawn box at y 95 with
            // height 12 moves a label at y 100 to 107.
            box.y = hit->y + hit->height;
        }
        item.y1 = box.y;
        // The placed box joins the drawn list, so later labels in this content avoid it too.
        drawn.push_back(box);
    }
}

void MarkChangedItems(const Content& before, const Content& after, DamageTiles& damage,
                      const std::function<int(int)>& crossArm, const std::function<int(const std::string&)>& labelWidth,
                      int textHeight)
{
    // Sorting both item lists by Item's ordering allows a single merge walk.
    auto sorted = [](const Content& c) {
        std::vector<const Item*> items;
        items.reserve(c.items.size());
        for (const Item& item : c.items)
            items.push_back(&item);
        std::sort(items.begin(), items.end(), [](const Item* a, const Item* b) { return *a < *b; });
        return items;
    };
    auto mark = [&](const Item& item) {
        damage.Mark(item, item.kind == Item::Cross ? crossArm(item.x2) : 0,
                    item.kind == Item::Label ? labelWidth(item.text) : 0, textHeight);
    };
    const std::vector<const Item*> a = sorted(before);
    const std::vector<const Item*> b = sorted(after);
    std::size_t i = 0;
    std::size_t j = 0;
    // Items found in only one list are marked as damage, while equal pairs are consumed one to
    // one, so an extra duplicate is marked. Example: before {A, B} and after {B, C} marks A and C.
    while (i < a.size() || j < b.size()) {
        if (j == b.size() || (i < a.size() && *a[i] < *b[j])) {
            mark(*a[i++]);
        } else if (i == a.size() || *b[j] < *a[i]) {
            mark(*b[j++]);
        } else {
            ++i;
            ++j;
        }
    }
}

// ---------------------------------------------------------------------------------------

double TickStep(double range, int inches)
{
    // A range under 1 metre, or NaN, gets a 0.1 step. Example: range 1234 over 5 inches gives d =
    // 100, 1234/5/100 = 2.47, floored to 2, so the step is 200. The step is never below 1.
    if (!(range >= 1.0))
        return 0.1;
    const double d = Utils::CheckedPow(10.0, std::floor(Utils::CheckedLog10(range)) - 1.0);
    const double step = std::floor(range / std::max(1, inches) / d) * d;
    return std::max(step, 1.0);
}

double NextTickStep(double step)
{
    if (!(step > 0.0) || !std::isfinite(step))
        return 1.0;
    // Steps through 1, 2, 5, 10 within each decade: 200 gives 500, and 700 gives 1000. Invalid
    // input restarts at 1.
    const double decade = Utils::CheckedPow(10.0, std::floor(Utils::CheckedLog10(step)));
    const double m = step / decade;
    if (m < 1.5)
        return 2.0 * decade;
    if (m < 3.5)
        return 5.0 * decade;
    return 10.0 * decade;
}

namespace {

TickAxis MakeTicks(double minValue, double maxValue, int inches, double pixelsPerUnit, int minSpacing,
                   const std::function<int(double)>& toPixel, const std::function<int(int)>& classify)
{
    TickAxis axis;
    const double range = maxValue - minValue;
    if (!std::isfinite(range) || !std::isfinite(minValue))
        return axis;
    axis.step = TickStep(range, inches);
    // Coarsens the step, at most 64 times, until ticks stand at least minSpacing pixels apart.
    for (int i = 0; i < 64 && axis.step * std::fabs(pixelsPerUnit) < minSpacing; ++i)
        axis.step = NextTickStep(axis.step);
    const char* format = axis.step <= 1.0 ? "%.1f" : "%.0f";
    // The first value is at or below minValue. classify skips pixels before the range (−1), stops
    // after it (1) and keeps the rest.
    const double first = std::floor(minValue / axis.step) * axis.step;
    for (int i = 0; i < MaxTicks; ++i) {
        const double value = first + i * axis.step;
        const int pixel = toPixel(value);
        const int where = classify(pixel);
        if (where < 0)
            continue;
        if (where > 0)
            break;
        axis.ticks.push_back(Tick{pixel, Utils::FormatText(format, value)});
    }
    return axis;
}

}  // namespace

TickAxis EastingTicks(const Geometry& g, int pixelsPerInch, int p, int r, int minSpacing)
{
    // At least two inches' worth of ticks. Pixels at or left of p are skipped, and the walk stops
    // at r or beyond.
    const int inches = std::max(2, g.PictureWidth / std::max(1, pixelsPerInch));
    return MakeTicks(g.MinE, g.MaxE, inches, g.ScaleE, minSpacing, [&](double v) { return g.ToX(v); },
                     [&](int x) { return x <= p ? -1 : (x >= r ? 1 : 0); });
}

TickAxis NorthingTicks(const Geometry& g, int pixelsPerInch, int bottomLimit, int topLimit, int minSpacing)
{
    const int inches = std::max(2, g.PictureHeight / std::max(1, pixelsPerInch));
    // Rising northings move up the picture: y at or below bottomLimit is skipped, and y at or
    // above topLimit ends the walk.
    return MakeTicks(g.MinN, g.MaxN, inches, g.ScaleN, minSpacing, [&](double v) { return g.ToY(v); },
                     [&](int y) { return y >= bottomLimit ? -1 : (y <= topLimit ? 1 : 0); });
}

// ---------------------------------------------------------------------------------------

Rect PlaceWindow(const win_parms_struct& stored, const Rect& work, int designWidth, int designHeight)
{
    Rect r;
    // Older projects (Left -99) and files without a placement (no size): the design size at
    // the work area's top right, clear of the main window's menus.
    if (stored.Left == -99 || stored.Height < 10 || stored.Width < 10) {
        // Example: a 1920-wide work area at left 0 and a design width of 963 give left 957.
        r.width = std::min(designWidth, std::max(100, work.width));
        r.height = std::min(designHeight, std::max(100, work.height));
        r.top = work.top;
        r.left = std::max(work.left, work.left + work.width - r.width);
        return r;
    }
    // A stored placement is kept whole inside the work area.
    r.height = std::clamp(stored.Height, 100, std::max(100, work.height));
    r.width = std::clamp(stored.Width, 100, std::max(100, work.width));
    r.top = std::clamp(stored.Top, work.top, std::max(work.top, work.top + work.height - r.height));
    r.left = std::clamp(stored.Left, work.left, std::max(work.left, work.left + work.width - r.width));
    return r;
}

std::int32_t SmaTagOfText(const std::string& text)
{
    // Tags are tenths of a metre: "7.5" gives 75. The cast truncates, so 7.55 gives 75.
    const double tag = Utils::StrToFloatDotTrimmed(text, 0.0) * 10.0;
    if (!std::isfinite(tag))
        return 0;
    // Clamped to int32 range so the cast below cannot overflow.
    const double clamped = std::clamp(tag, static_cast<double>(std::numeric_limits<std::int32_t>::min()),
                                      static_cast<double>(std::numeric_limits<std::int32_t>::max()));
    return static_cast<std::int32_t>(clamped);
}

namespace {

// A Tag in metres as the caption shows it: "5", "7.5".
std::string TagMetres(std::int32_t tag)
{
    // Example: 50 gives "5" and 75 gives "7.5".
    return tag % 10 == 0 ? std::to_string(tag / 10) : Utils::FormatFixedDot(tag / 10.0, 1);
}

}  // namespace

SmaThresholdEntry ReadSmaThreshold(const std::string& text, std::int32_t lowerTag, std::int32_t upperTag)
{
    SmaThresholdEntry entry;
    static constexpr Utils::NumberField threshold{"SMA threshold", SmallestSmaThreshold, LargestSmaThreshold, false,
                                                  "metres", "an SMA threshold"};
    // An out-of-range or unreadable number returns at once with its problem and Tag left at its
    // default.
    entry.Problem = Utils::ReadNumberEntry(text, threshold).problem;
    if (!entry.Problem.empty())
        return entry;
    entry.Tag = SmaTagOfText(text);
    // A neighbour tag of 0 or less imposes no bound on its side. Otherwise the tag must lie
    // strictly between its neighbours: with 50 and 100, "12" gives "above 5 and below 10".
    const bool aboveLower = lowerTag <= 0 || entry.Tag > lowerTag;
    const bool belowUpper = upperTag <= 0 || entry.Tag < upperTag;
    if (!aboveLower || !belowUpper) {
        std::string range;
        if (lowerTag > 0 && upperTag > 0)
            range = "above " + TagMetres(lowerTag) + " and below " + TagMetres(upperTag);
        else if (lowerTag > 0)
            range = "above " + TagMetres(lowerTag);
        else
            range = "below " + TagMetres(upperTag);
        entry.Problem = "An SMA threshold of " + Utils::TrimText(text) +
            " m would put the ellipse key out of order.\n\nThe thresholds rise from left to right: enter a number " +
            range + ".";
    }
    return entry;
}

std::array<std::int32_t, 3> OrderedSmaSizes(std::array<std::int32_t, 3> sizes)
{
    // Sorts the copy ascending and leaves the caller's array unchanged.
    std::sort(sizes.begin(), sizes.end());
    return sizes;
}

}  // namespace Network
