/*
 * Pure functions behind the network map's mouse handling: they turn pixel drags, boxes and wheel
 * steps into new world extents on a Geometry, find what lies near a pixel, build hint texts and
 * place hint rectangles, and pick observations inside a lasso outline. The only state carried
 * between calls is the HintState that NextHint advances. HoverAt's result feeds HoverText and
 * NextHint, and NextHint's choice indexes into the Hover lists to select SourceHint,
 * PositionedObservationHint or ReceiverHint. Those builders append to a HintText through AddLine,
 * which counts lines and tracks the widest measured one for the rectangle functions.
 */
#include "network/Networkmaprules.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "framework/utils/Mathutils.h"
#include "framework/utils/Polygonutils.h"
#include "framework/utils/Stringutils.h"

namespace Network {

namespace {

// Caps the sources HoverAt collects; once 100 are found the source pass stops, while observation
// ends and receivers are still gathered.
constexpr std::size_t MaxHoverSources = 100;
// SourceHint adds no further observation block once the text reaches this many bytes; the check
// comes before each block, so the last block may carry the text past it.
constexpr std::size_t MaxSourceHintLength = 256;

// Appends one line (with its "\n") and measures it.
void AddLine(HintText& hint, const std::string& line, const TextWidth& width, bool measure = true)
{
    hint.text += line;
    hint.text += '\n';
    ++hint.lines;
    // Lines added with measure false, such as headings and blank separators, raise the line count
    // but never the widest width; with an empty width function no line is measured.
    if (measure && width)
        hint.widest = std::max(hint.widest, width(line));
}

// A 'T' observation gets pick time and distance and returns early. Other types get Observed,
// Computed and Residual, converted from radians to degrees for 'B' and printed as stored
// otherwise, with Observed taken from dist rather than observed. Types other than H, L, B and T
// use their own letter and the gyro angle in degrees as the heading.
void ObservationBlock(const Scene& scene, std::int32_t receiver, const SceneObservation& o, HintText& hint,
                      const TextWidth& width)
{
    using Utils::FormatText;
    if (o.type == 'T') {
        AddLine(hint, "First Break", width, false);
        AddLine(hint, FormatText("Pick time: %.1f", o.observed), width);
        // The horizontal distance from the computed position to the line's far end.
        double d = 0.0;
        // The distance stays 0 when the receiver index is out of range, or when the observation
        // has no position and no valid source.
        if (receiver >= 0 && static_cast<std::size_t>(receiver) < scene.receivers.size()) {
            const SceneReceiver& r = scene.receivers[static_cast<std::size_t>(receiver)];
            // Example: position (103, 104) and receiver (100, 100) give hypot(3, 4) = 5, shown as
            // Pick dist: 5.0.
            if (o.has_position)
                d = std::hypot(o.E - r.E, o.N - r.N);
            else if (scene.HasSource(o.s_idx))
                d = std::hypot(scene.sources[static_cast<std::size_t>(o.s_idx)].E - r.E,
                               scene.sources[static_cast<std::size_t>(o.s_idx)].N - r.N);
        }
        AddLine(hint, FormatText("Pick dist: %.1f", d), width);
        return;
    }
    const bool bearing = o.type == 'B';
    if (o.type == 'H')
        AddLine(hint, "Horiz range", width, false);
    else if (o.type == 'L')
        AddLine(hint, "Slope range", width, false);
    else if (bearing)
        AddLine(hint, "Bearing", width, false);
    else
        AddLine(hint, FormatText("%c at %.1f\xC2\xB0", o.type, o.gyro * RadToDeg), width);
    if (bearing) {
        AddLine(hint, FormatText("Observed: %.1f\xC2\xB0", o.observed * RadToDeg), width);
        AddLine(hint, FormatText("Computed: %.1f\xC2\xB0", o.comp * RadToDeg), width);
        AddLine(hint, FormatText("Residual: %.1f\xC2\xB0", o.resid * RadToDeg), width);
    } else {
        AddLine(hint, FormatText("Observed: %.1f", o.dist), width);
        AddLine(hint, FormatText("Computed: %.1f", o.comp), width);
        AddLine(hint, FormatText("Residual: %.1f", o.resid), width);
    }
}

}  // namespace

// dN uses downY - y because screen y grows downward. Example: scales of 2 and a drag from (10, 10)
// to (16, 2) give dE 3, dN 4, dist 5 and bearing atan2(3, 4) = 36.9.
Measure MeasureDrag(const Geometry& g, int downX, int downY, int x, int y)
{
    Measure m;
    m.dE = (x - downX) / g.ScaleE;
    m.dN = (downY - y) / g.ScaleN;
    m.dist = std::sqrt(m.dE * m.dE + m.dN * m.dN);
    // A zero-length drag also lands here and reports 180.
    if (m.dE == 0.0) {
        m.bearing = m.dN > 0.0 ? 0.0 : 180.0;
    } else {
        m.bearing = Utils::SafeAtan2(m.dE, m.dN) * 180.0 / pi;
        // atan2 gives -180..180, so westward drags are moved into 0..360: dE -1, dN 0 gives -90,
        // stored as 270.
        if (m.bearing < 0.0)
            m.bearing += 360.0;
    }
    return m;
}

std::vector<std::string> MeasureTexts(const Measure& m)
{
    return {Utils::FormatText("dE: %.1lf", m.dE), Utils::FormatText("dN: %.1lf", m.dN),
            Utils::FormatText("Dist: %.1lf", m.dist), Utils::FormatText("Bearing: %.1lf", m.bearing)};
}

// Both edges move by the same world amount, so the span stays the same and the world follows the
// cursor. Example: ScaleE 2 and dx 10 lower MinE and MaxE by 5.
void PanExtents(Geometry& g, int dx, int dy)
{
    g.MinE -= dx / g.ScaleE;
    g.MaxE -= dx / g.ScaleE;
    g.MinN += dy / g.ScaleN;
    g.MaxN += dy / g.ScaleN;
}

bool ZoomBoxExtents(Geometry& g, int x1, int y1, int x2, int y2)
{
    if (x1 > x2)
        std::swap(x1, x2);
    if (y1 > y2)
        std::swap(y1, y2);
    // A box under 10 pixels wide or high, a plain click included, leaves the extents untouched.
    if (x2 - x1 < 10 || y2 - y1 < 10)
        return false;
    // The old minimums are kept because both new edges are measured from them, and g.MinE and
    // g.MinN are overwritten first.
    const double minE = g.MinE;
    const double minN = g.MinN;
    g.MinE = (x1 - g.MarginX) / g.ScaleE + minE;
    g.MaxE = (x2 - g.MarginX) / g.ScaleE + minE;
    // Pixel y is flipped, so the box's lower edge y2 gives MinN. Example: PlotHeight 400, MarginY
    // 10, ScaleN 2, y2 210 and old MinN 0 give MinN (410 - 210) / 2 = 100.
    g.MinN = (g.PlotHeight + g.MarginY - y2) / g.ScaleN + minN;
    g.MaxN = (g.PlotHeight + g.MarginY - y1) / g.ScaleN + minN;
    return true;
}

void ZoomStepExtents(Geometry& g, double divisor)
{
    // Each edge moves by span / divisor, so the span grows by a factor of 1 + 2 / divisor about a
    // fixed centre. Example: span 600 and divisor 60 move each edge 10 for a span of 620; divisor
    // -60 gives 580.
    const double dE = (g.MaxE - g.MinE) / divisor;
    g.MaxE += dE;
    g.MinE -= dE;
    const double dN = (g.MaxN - g.MinN) / divisor;
    g.MaxN += dN;
    g.MinN -= dN;
}

void WheelShiftExtents(Geometry& g, double e, double n, double divisor)
{
    // Shifting by twice the centre's offset over the divisor, then stepping with the same divisor,
    // scales the point's offset from MinE by exactly the span's factor. Example: extents 0..100, e
    // 25, divisor 60: the shift gives 0.83..100.83, the step gives -0.83..102.5, and 25 is still a
    // quarter across.
    const double cE = (g.MinE + g.MaxE) / 2 - e;
    const double cN = (g.MinN + g.MaxN) / 2 - n;
    g.MinE += 2 * cE / divisor;
    g.MaxE += 2 * cE / divisor;
    g.MinN += 2 * cN / divisor;
    g.MaxN += 2 * cN / divisor;
}

// Sources, positioned observation ends and then receivers are scanned in turn, so items follows
// that order. Sources and receivers match within 2 pixels each way, observation ends within 1.
// Each pass stops at the shorter of the scene list and its pixel list. With single set, only
// highlighted sources, active observations and active receivers count.
Hover HoverAt(const Scene& scene, const Content& content, int x, int y, bool single)
{
    Hover h;
    for (std::size_t i = 0; i < scene.sources.size() && i < content.sources.size(); ++i) {
        if (h.sources.size() >= MaxHoverSources)
            break;
        const SceneSource& s = scene.sources[i];
        const Pixel& p = content.sources[i];
        if (!s.shown || !p.drawn || std::abs(p.x - x) >= 3 || std::abs(p.y - y) >= 3 || (single && !s.highlighted))
            continue;
        h.sources.push_back(static_cast<std::int32_t>(i));
        h.items.push_back(Utils::FormatText("S%.2f-%.2f", s.linenum, s.num));
    }
    for (std::size_t k = 0; k < scene.receivers.size() && k < content.ends.size(); ++k) {
        const SceneReceiver& r = scene.receivers[k];
        for (std::size_t j = 0; j < r.observations.size() && j < content.ends[k].size(); ++j) {
            const SceneObservation& o = r.observations[j];
            const Pixel& p = content.ends[k][j];
            if (!o.has_position || !p.drawn || std::abs(p.x - x) >= 2 || std::abs(p.y - y) >= 2 ||
                (single && !o.active))
                continue;
            h.positioned.emplace_back(static_cast<std::int32_t>(k), static_cast<std::int32_t>(j));
            h.items.push_back(Utils::FormatText("Obs %d", static_cast<int>(k)));
        }
    }
    for (std::size_t k = 0; k < scene.receivers.size() && k < content.receivers.size(); ++k) {
        const SceneReceiver& r = scene.receivers[k];
        const Pixel& p = content.receivers[k];
        if (!p.drawn || std::abs(p.x - x) >= 3 || std::abs(p.y - y) >= 3 || (single && !r.active))
            continue;
        h.receivers.push_back(static_cast<std::int32_t>(k));
        h.items.push_back(Utils::FormatText("T%.2f-%.2f-%d", r.linenum, r.num, r.sps_index));
    }
    return h;
}

// The variable line holds only the text since the last break and is what gets measured. The break
// follows the item that made the line too wide, so a line may exceed maxWidth, and widest records
// that width. The next item's separator comes after the break. lines counts breaks only, and
// without a width function no break happens.
HintText HoverText(const std::vector<std::string>& items, const TextWidth& width, int maxWidth)
{
    HintText hint;
    std::string line;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0) {
            hint.text += ";  ";
            line += ";  ";
        }
        hint.text += items[i];
        line += items[i];
        const int w = width ? width(line) : 0;
        if (w > maxWidth) {
            hint.widest = std::max(hint.widest, w);
            hint.text += '\n';
            ++hint.lines;
            line.clear();
        } else {
            hint.widest = std::max(hint.widest, w);
        }
    }
    return hint;
}

// Each call returns one target and advances the cursor, running through sources (or positioned
// observations when there are no sources) and then receivers. A cursor past its list resets to 0
// and switches kind when the other kind exists. Example with 2 sources and 1 receiver from {0, 0}:
// source 0, source 1, receiver 0, source 0. An empty hover still yields Source with index 0.
HintChoice NextHint(HintState& state, const Hover& hover)
{
    const bool firstKind = !hover.sources.empty() || !hover.positioned.empty();
    if (state.kind == 0) {
        const std::size_t size = !hover.sources.empty() ? hover.sources.size() : hover.positioned.size();
        if (state.cursor < 0 || static_cast<std::size_t>(state.cursor) >= size) {
            state.cursor = 0;
            if (!hover.receivers.empty())
                state.kind = 1;
        }
    }
    // Checked after the first block, so a switch made just above is validated in the same call; a
    // stale kind 1 with no receivers falls back to kind 0 at cursor 0.
    if (state.kind == 1) {
        if (state.cursor < 0 || static_cast<std::size_t>(state.cursor) >= hover.receivers.size()) {
            state.cursor = 0;
            if (firstKind)
                state.kind = 0;
        }
    }
    HintChoice choice;
    choice.index = static_cast<std::size_t>(state.cursor);
    if (state.kind == 1)
        choice.target = HintTarget::Receiver;
    else
        choice.target = !hover.sources.empty() ? HintTarget::Source : HintTarget::Positioned;
    ++state.cursor;
    return choice;
}

// Appends without clearing: the source's details, a blank line, then one block, separated by blank
// lines, for each observation of the current receiver that came from this source. An invalid
// source adds nothing.
void SourceHint(const Scene& scene, std::int32_t source, HintText& hint, const TextWidth& width)
{
    using Utils::FormatText;
    if (!scene.HasSource(source))
        return;
    const SceneSource& s = scene.sources[static_cast<std::size_t>(source)];
    AddLine(hint, FormatText("Line: %.2f", s.linenum), width);
    AddLine(hint, FormatText("Source: %.2f", s.num), width);
    AddLine(hint, FormatText("E: %.1f", s.E), width);
    AddLine(hint, FormatText("N: %.1f", s.N), width);
    AddLine(hint, "", width, false);
    const std::int32_t current = scene.current;
    // A current index outside the receivers has no observation block.
    if (current < 0 || static_cast<std::size_t>(current) >= scene.receivers.size())
        return;
    bool first = true;
    for (const SceneObservation& o : scene.receivers[static_cast<std::size_t>(current)].observations) {
        if (o.s_idx != source)
            continue;
        if (hint.text.size() >= MaxSourceHintLength)
            break;
        if (!first)
            AddLine(hint, "", width, false);
        first = false;
        ObservationBlock(scene, current, o, hint, width);
    }
}

// An invalid receiver or observation index adds nothing; unlike the block headings, this heading
// is measured.
void PositionedObservationHint(const Scene& scene, const fb_id_struct& id, HintText& hint, const TextWidth& width)
{
    using Utils::FormatText;
    if (id.receiver < 0 || static_cast<std::size_t>(id.receiver) >= scene.receivers.size())
        return;
    const SceneReceiver& r = scene.receivers[static_cast<std::size_t>(id.receiver)];
    if (id.fb < 0 || static_cast<std::size_t>(id.fb) >= r.observations.size())
        return;
    const SceneObservation& o = r.observations[static_cast<std::size_t>(id.fb)];
    AddLine(hint, "Source/Pinger", width);
    AddLine(hint, FormatText("E: %.1f", o.E), width);
    AddLine(hint, FormatText("N: %.1f", o.N), width);
    AddLine(hint, "", width, false);
    ObservationBlock(scene, id.receiver, o, hint, width);
}

void ReceiverHint(const Scene& scene, std::int32_t receiver, HintText& hint, const TextWidth& width)
{
    using Utils::FormatText;
    if (receiver < 0 || static_cast<std::size_t>(receiver) >= scene.receivers.size())
        return;
    const SceneReceiver& r = scene.receivers[static_cast<std::size_t>(receiver)];
    AddLine(hint, "Rcvr/Transponder", width);
    AddLine(hint, FormatText("Line: %.2f", r.linenum), width);
    AddLine(hint, FormatText("ID: %.2f", r.num), width);
    AddLine(hint, FormatText("Index: %.d", r.sps_index), width);
    AddLine(hint, FormatText("E: %.1f", r.E), width);
    AddLine(hint, FormatText("N: %.1f", r.N), width);
    AddLine(hint, FormatText("SMA: %.1f", r.sma), width);
    AddLine(hint, FormatText("Unit variance: %.2f", r.unit_variance), width);
    AddLine(hint, FormatText("Deg freedom: %d", r.deg_freedom), width);
    AddLine(hint, FormatText("Num iterations: %d", r.num_iterations), width);
}

// Centred on sx, pulled left so the right edge stays 5 pixels inside screenWidth, then held at 0
// or more. Example: sx 100, widest 80, screen 1000 give left 60, right 145; sy 300 with one break
// of 15 gives top 265, bottom 295.
HintRect HoverHintRect(int sx, int sy, int widest, int lineBreaks, int lineHeight, int screenWidth)
{
    HintRect r;
    r.left = std::max(0, std::min(sx - widest / 2, screenWidth - widest - 5));
    r.right = r.left + widest + 5;
    r.top = sy - 20 - lineHeight * lineBreaks;
    r.bottom = sy - 5;
    return r;
}

// The rectangle is widest + 10 wide in all. The top is held at 0, so near the top of the screen
// the bottom lies lower than sy - 5. Example: 4 lines of 15 at sy 300 give h 62, top 233, bottom
// 295.
HintRect DetailedHintRect(int sx, int sy, int widest, int lines, int lineHeight, int screenWidth)
{
    const int w = widest + 5;
    const int h = lineHeight * lines + 2;
    HintRect r;
    r.left = std::max(0, std::min(sx - w / 2, screenWidth - w - 5));
    r.right = r.left + w + 5;
    r.top = std::max(0, sy - h - 5);
    r.bottom = r.top + h;
    return r;
}

HintRect HintClearOfCursor(const HintRect& wanted, int width, int height, int sx, int sy, const HintRect& screen)
{
    // The arrow of a pointer reaches about this far right of and below its hot spot.
    constexpr int ArrowWidth = 16;
    constexpr int ArrowHeight = 22;
    constexpr int Gap = 4;
    const int screenWidth = screen.right - screen.left;
    const int screenHeight = screen.bottom - screen.top;
    // Clamping the size to the screen keeps screen.right - width at or above screen.left, and the
    // same for the height, so the std::clamp calls below always get ordered bounds.
    width = std::clamp(width, 1, std::max(1, screenWidth));
    height = std::clamp(height, 1, std::max(1, screenHeight));
    HintRect r;
    r.left = std::clamp(wanted.left, screen.left, screen.right - width);
    // The bottom edge ends at least Gap above the hot spot; a wanted top that is already higher is
    // kept.
    r.top = std::min(wanted.top, sy - Gap - height);
    if (r.top < screen.top) {
        // Example: height 50 and sy 30 on a screen starting at 0 would put the top at -24 above
        // the cursor, so the hint starts at 56 below it.
        r.top = sy + ArrowHeight + Gap;
        if (r.top + height > screen.bottom) {
            // Neither above nor below: beside the cursor, right if it fits, else left.
            r.top = std::clamp(sy - height / 2, screen.top, screen.bottom - height);
            r.left = sx + ArrowWidth + Gap;
            if (r.left + width > screen.right)
                r.left = std::max(screen.left, sx - Gap - width);
        }
    }
    r.right = r.left + width;
    r.bottom = r.top + height;
    return r;
}

std::int32_t CurrentReceiverIndex(const Scene& scene)
{
    for (std::size_t k = 0; k < scene.receivers.size(); ++k)
        if (scene.receivers[k].active)
            return static_cast<std::int32_t>(k);
    return -1;
}

bool IsInsideSelection(const std::vector<coord_struct>& outline, double e, double n)
{
    return Utils::PointInPolygon(coord_struct(e, n), outline) == Utils::PointInside;
}

// Returns ascending indexes into the receiver's observations. An out-of-range receiver or an
// outline with fewer than 3 points gives an empty list. Each observation is placed at its own
// position or else at its source's; one with neither is skipped.
std::vector<std::size_t> SelectObservations(const Scene& scene, std::int32_t receiver,
                                            const std::vector<coord_struct>& outline)
{
    std::vector<std::size_t> chosen;
    if (receiver < 0 || static_cast<std::size_t>(receiver) >= scene.receivers.size() || outline.size() < 3)
        return chosen;
    const SceneReceiver& r = scene.receivers[static_cast<std::size_t>(receiver)];
    for (std::size_t j = 0; j < r.observations.size(); ++j) {
        const SceneObservation& o = r.observations[j];
        double e = 0.0, n = 0.0;
        if (o.has_position) {
            e = o.E;
            n = o.N;
        } else if (scene.HasSource(o.s_idx)) {
            e = scene.sources[static_cast<std::size_t>(o.s_idx)].E;
            n = scene.sources[static_cast<std::size_t>(o.s_idx)].N;
        } else {
            continue;
        }
        if (IsInsideSelection(outline, e, n))
            chosen.push_back(j);
    }
    return chosen;
}

}  // namespace Network
