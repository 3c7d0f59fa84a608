/*
 * Gives each selected transponder the attributes and position of the preplot receivers on the line
 * with the same number. For every valid preplot line and every transponder line of that number,
 * NearestPoint finds the preplot receiver nearest in point number. On an exact point match
 * CopyPreplotFields copies that receiver's record; otherwise Interpolate fits E, N and Z over
 * three receivers. PrepareLine copies and prepares a preplot line at most once, and only when a
 * transponder on it takes part. A last pass makes every selected transponder's current position
 * its initial one.
 */
#include "compute/Transpondermatch.h"

#include <algorithm>
#include <cmath>

#include "compute/Interpolation.h"
#include "framework/app/Messageservice.h"

namespace {

constexpr int PolynomialModel = 3;
constexpr int StraightLineCoefficients = 2;

// A line range is usable only when it is non-empty and lies inside the vector. For example, first
// 5 and last 7 pass for 8 receivers, but last 8 does not. Lines that fail are skipped, so all
// later indexing stays in range.
bool ValidLine(const line_struct& line, std::size_t size)
{
    return line.first >= 0 && line.last >= line.first && static_cast<std::size_t>(line.last) < size;
}

// The transponder's own row ids stay: they name its rows, not the preplot receiver's; so
// does the person's constraint, which is no preplot's.
void CopyPreplotFields(const receiver_struct& from, receiver_struct& to)
{
    to.linename = from.linename;
    to.code = from.code;

    // The transponder's own ids are saved before the whole record is overwritten and then put
    // back. The computed record below gets the same treatment, and also keeps the constrained
    // flag.
    const sps_attributes_struct ownAttributes = to.sps_attributes;
    to.sps_attributes = from.sps_attributes;
    to.sps_attributes.id = ownAttributes.id;
    to.sps_attributes.receiver_id = ownAttributes.receiver_id;

    const std::int32_t computeId = to.compute.id;
    const std::int32_t computeReceiverId = to.compute.receiver_id;
    const bool constrained = to.compute.constrained;
    to.compute = from.compute;
    to.compute.id = computeId;
    to.compute.receiver_id = computeReceiverId;
    to.compute.constrained = constrained;
}

// One preplot line prepared for the fits: a surveyed point counts as known in both
// interpolation models (the reader leaves `solved` unset, which the straight line between
// two receivers would otherwise refuse).
struct PreparedLine {
    std::vector<receiver_struct> receivers;
    bool hasOffsets = true;
};

// Expects a valid line and copies receivers first to last inclusive. A single receiver with a null
// offset clears hasOffsets for the whole line, which sends Interpolate to point numbers.
PreparedLine PrepareLine(const std::vector<receiver_struct>& preplot, const line_struct& line)
{
    PreparedLine prepared;
    prepared.receivers.assign(preplot.begin() + line.first, preplot.begin() + line.last + 1);
    for (receiver_struct& r : prepared.receivers) {
        r.solved = r.status == ReceiverStatus::Solved;
        if (r.offset == NullDoubleValue)
            prepared.hasOffsets = false;
    }
    return prepared;
}

// Position in the line of the receiver nearest in point number; the first of equally near.
int NearestPoint(const std::vector<receiver_struct>& line, double num)
{
    // The strict less-than keeps the first of equal distances. For points 100, 102 and 104 with
    // num 101, both neighbours are 1 away and position 0 wins. An exact match ends the scan.
    int nearest = 0;
    double best = 1e300;
    for (std::size_t p = 0; p < line.size(); ++p) {
        const double d = std::fabs(line[p].num - num);
        if (d < best) {
            best = d;
            nearest = static_cast<int>(p);
        }
        if (d == 0.0)
            break;
    }
    return nearest;
}

void Interpolate(const PreparedLine& line, int nearest, receiver_struct& transponder)
{
    // Chooses a three-receiver window centred on the nearest point and shifted inward at the ends.
    // With five receivers, nearest 0 gives 0..2, nearest 4 gives 2..4 and nearest 2 gives 1..3. A
    // line of fewer than three receivers uses all of them.
    const int count = static_cast<int>(line.receivers.size());
    int first = nearest - 1;
    int last = nearest + 1;
    if (count < 3) {
        first = 0;
        last = count - 1;
    } else if (nearest == 0) {
        first = 0;
        last = 2;
    } else if (nearest == count - 1) {
        first = count - 3;
        last = count - 1;
    }
    // Offsets are used only when every preplot receiver on the line and the transponder itself
    // carry one.
    const ReceiverAbscissa abscissa = line.hasOffsets && transponder.offset != NullDoubleValue
                                          ? ReceiverAbscissa::Offset
                                          : ReceiverAbscissa::PointNumber;
    // A failed fit leaves the transponder as it was, depth included.
    std::vector<receiver_struct> target{transponder};
    bool positionOk = false;
    bool depthOk = false;
    // The fit works on a one-element copy. E, N and Z are copied back only when the call succeeds
    // with positionOk set; the rest of the copy is dropped.
    if (!InterpolateReceiversPolynomial(line.receivers, first, last, PolynomialModel, 0,
                                        count - 1, target, 0, 0, StraightLineCoefficients,
                                        positionOk, depthOk, abscissa) ||
        !positionOk)
        return;
    transponder.compute.E = target[0].compute.E;
    transponder.compute.N = target[0].compute.N;
    transponder.compute.Z = target[0].compute.Z;
}

}  // namespace

void MatchTranspondersToPreplot(const std::vector<receiver_struct>& preplot,
                                std::vector<receiver_struct>& transponders,
                                const std::vector<line_struct>& preplotLines,
                                const std::vector<line_struct>& transponderLines,
                                bool showMessage, const TransponderSelector& selected)
{
    auto takesPart = [&](const receiver_struct& r) { return !selected || selected(r); };
    bool lineMatched = false;
    for (const line_struct& pl : preplotLines) {
        if (!ValidLine(pl, preplot.size()))
            continue;
        PreparedLine prepared;
        bool isPrepared = false;
        for (const line_struct& tl : transponderLines) {
            if (tl.linenum != pl.linenum || !ValidLine(tl, transponders.size()))
                continue;
            // Set as soon as line numbers agree, even when no transponder on the line takes part.
            // The error box therefore means only that no number was shared.
            lineMatched = true;
            for (int i = tl.first; i <= tl.last; ++i) {
                receiver_struct& transponder = transponders[static_cast<std::size_t>(i)];
                if (!takesPart(transponder))
                    continue;
                // The prepared line is built once per preplot line and reused for every
                // transponder line with the same number.
                if (!isPrepared) {
                    prepared = PrepareLine(preplot, pl);
                    isPrepared = true;
                }
                const int nearest = NearestPoint(prepared.receivers, transponder.num);
                // nearest counts from the start of the prepared line, so adding pl.first gives the
                // index in preplot.
                const receiver_struct& p = preplot[static_cast<std::size_t>(pl.first + nearest)];
                if (p.num == transponder.num)
                    CopyPreplotFields(p, transponder);
                else
                    Interpolate(prepared, nearest, transponder);
            }
        }
    }

    // Covers every selected transponder, matched or not, so an unmatched one takes its own current
    // position as its initial position.
    for (receiver_struct& transponder : transponders) {
        if (!takesPart(transponder))
            continue;
        transponder.compute.E0 = transponder.compute.E;
        transponder.compute.N0 = transponder.compute.N;
        transponder.compute.Z0 = transponder.compute.Z;
    }

    if (showMessage && !lineMatched && !preplotLines.empty() && !transponderLines.empty())
        App::ShowErrorMessage(NoMatchingLinesMessage, App::MB_OK);
}
