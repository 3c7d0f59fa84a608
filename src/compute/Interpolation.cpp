/*
 * Interpolates receiver positions and depths along a line from the solved receivers or
 * transponders around them, and formats receiver values into fixed-width SPS fields.
 * InterpolateReceiversPolynomial clamps the ranges it is given, counts the solved sources and
 * picks one of two models: linear between the two nearest solved sources, or a weighted
 * least-squares polynomial in which unsolved sources also take part with their own sigma.
 * FindReceiverLineIndex, FindTransponderAtPoint and FindInterpolationTransponders choose the line
 * and the window of transponders that feed it, and IsWithinInterpolationDistance decides whether a
 * receiver is close enough to a solved one. The SPS formatters drop decimals until a value fits
 * its columns and otherwise throw SpsFieldOverflow.
 */
#include "compute/Interpolation.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "compute/Computeengine.h"
#include "framework/utils/Leastsquares.h"
#include "framework/utils/Rowmatrix.h"
#include "framework/utils/Mathutils.h"
#include "framework/utils/Stringutils.h"

namespace {

// Stricter than the polynomial test: the status must be Solved and the solved flag must also be
// set, so the linear ends can differ from the sources the polynomial count includes.
bool IsSolvedForLinear(const receiver_struct& r) { return r.status == ReceiverStatus::Solved && r.solved; }
bool IsSolvedForPolynomial(const receiver_struct& r) { return r.status == ReceiverStatus::Solved; }
bool HasSolvedDepth(const receiver_struct& r)
{
    return r.status == ReceiverStatus::Solved && r.depth_computed;
}

// A non-empty range lying wholly inside a vector of `size`; for example (2, 2, 3) is true, while
// (3, 2, 5) and (0, 3, 3) are false.
bool ValidRange(int first, int last, std::size_t size)
{
    return first >= 0 && last >= first && static_cast<std::size_t>(last) < size;
}

// Weighted least-squares polynomial in x; false when the fit cannot be made.
bool FitPolynomial(const std::vector<double>& x, const std::vector<double>& y,
                   const std::vector<double>& sigma, int coefficientCount,
                   std::vector<double>& coefficients)
{
    // The coefficients are resized and zeroed before the fit, so a failed fit leaves zeros rather
    // than the previous values; covar is a square work matrix passed row by row.
    coefficients.assign(static_cast<std::size_t>(coefficientCount), 0.0);
    std::vector<int> mask(static_cast<std::size_t>(coefficientCount), 1);
    RowMatrix<double> covar(coefficientCount, coefficientCount);
    return LinearLeastSquaresFitArrays(x.data(), y.data(), sigma.data(),
                                       static_cast<int>(x.size()), coefficients.data(),
                                       mask.data(), coefficientCount, covar.Rows(),
                                       PolynomialBasis);
}

// The two ends of the linear model: [first, last] moved outwards along the line, else
// inwards, to the nearest sources solved for it.
void FindLinearEnds(const std::vector<receiver_struct>& sources, int& first, int& last,
                    int lineFirst, int lineLast)
{
    auto src = [&](int i) -> const receiver_struct& {
        return sources[static_cast<std::size_t>(i)];
    };
    while (first > lineFirst && !IsSolvedForLinear(src(first)))
        --first;
    if (!IsSolvedForLinear(src(first))) {
        while (first < lineLast && !IsSolvedForLinear(src(first)))
            ++first;
        last = std::min(first + 1, lineLast);
    }
    while (last < lineLast && !IsSolvedForLinear(src(last)))
        ++last;
    // With no solved source at or above `last`, both ends move below it to extrapolate. Example:
    // only 1 and 2 solved, starting at (4, 5): last walks down to 2, then first steps to 1.
    if (!IsSolvedForLinear(src(last))) {
        while (last > lineFirst && !IsSolvedForLinear(src(last)))
            --last;
        first = last;
        if (first > lineFirst) {
            --first;
            while (first > lineFirst && !IsSolvedForLinear(src(first)))
                --first;
        }
    }
}

// Linear between the two nearest solved sources.
bool InterpolateLinear(const std::vector<receiver_struct>& sources, int first, int last,
                       int lineFirst, int lineLast, std::vector<receiver_struct>& targets,
                       int targetFirst, int targetLast, bool& positionOk, bool& depthOk,
                       ReceiverAbscissa abscissa)
{
    auto src = [&](int i) -> const receiver_struct& {
        return sources[static_cast<std::size_t>(i)];
    };
    auto x = [&](int i) { return AbscissaOf(src(i), abscissa); };

    FindLinearEnds(sources, first, last, lineFirst, lineLast);
    // With a single solved source, the walks can leave both ends on it or on an unsolved receiver;
    // equal abscissas would also divide by zero in `at`.
    if (!IsSolvedForLinear(src(first)) || !IsSolvedForLinear(src(last)) ||
        x(first) == x(last)) {
        positionOk = false;
        depthOk = false;
        return false;
    }
    // Copies: sources and targets may be one vector.
    const receiver_struct f = src(first);
    const receiver_struct l = src(last);
    const double xf = x(first);
    const double xl = x(last);
    // Depth is interpolated only when both ends have a computed depth; otherwise every target's Z
    // is left untouched.
    const bool withDepth = f.depth_computed && l.depth_computed;
    const auto at = [&](int d, double lv, double fv) {
        const double xd = AbscissaOf(targets[static_cast<std::size_t>(d)], abscissa);
        // Linear through (xf, fv) and (xl, lv), which also extrapolates beyond the ends. With xf
        // 10, xl 20, fv 100, lv 200: xd 15 gives (5*200 + 5*100)/10 = 150, and xd 25 gives (15*200
        // - 5*100)/10 = 250.
        return ((xd - xf) * lv + (xl - xd) * fv) / (xl - xf);
    };
    // A value that is not a number (an overflow, a source gone wrong) fails the
    // interpolation and leaves every target as it was.
    for (int d = targetFirst; d <= targetLast; ++d)
        if (!std::isfinite(at(d, l.compute.E, f.compute.E)) || !std::isfinite(at(d, l.compute.N, f.compute.N)) ||
            (withDepth && !std::isfinite(at(d, l.compute.Z, f.compute.Z)))) {
            positionOk = false;
            depthOk = false;
            return false;
        }
    for (int d = targetFirst; d <= targetLast; ++d) {
        receiver_struct& t = targets[static_cast<std::size_t>(d)];
        t.compute.E = at(d, l.compute.E, f.compute.E);
        t.compute.N = at(d, l.compute.N, f.compute.N);
        if (withDepth)
            t.compute.Z = at(d, l.compute.Z, f.compute.Z);
    }
    positionOk = true;
    // A depth left as it was is not an interpolated depth.
    depthOk = withDepth;
    return true;
}

// A weighted least-squares polynomial over the sources of [first, last].
bool InterpolatePolynomial(const std::vector<receiver_struct>& sources, int first, int last,
                           int solvedCount, std::vector<receiver_struct>& targets,
                           int targetFirst, int targetLast, int coefficientCount,
                           bool& positionOk, bool& depthOk, ReceiverAbscissa abscissa)
{
    auto src = [&](int i) -> const receiver_struct& {
        return sources[static_cast<std::size_t>(i)];
    };
    auto x = [&](int i) { return AbscissaOf(src(i), abscissa); };

    const int m = last - first + 1;
    std::vector<double> xs(static_cast<std::size_t>(m)), es(xs.size()), ns(xs.size()),
        zs(xs.size()), sigmaPosition(xs.size()), sigmaDepth(xs.size());
    bool anyDepth = false;
    for (int i = 0; i < m; ++i) {
        const receiver_struct& s = src(first + i);
        const auto k = static_cast<std::size_t>(i);
        xs[k] = x(first + i);
        es[k] = s.compute.E;
        ns[k] = s.compute.N;
        zs[k] = s.compute.Z;
        // Every receiver in [first, last] enters the fit, not only the solved ones; the solved
        // status only chooses between SolvedSourceSigma and UnsolvedSourceSigma. Depth takes its
        // sigma from the solved depth instead.
        sigmaPosition[k] = IsSolvedForPolynomial(s) ? SolvedSourceSigma : UnsolvedSourceSigma;
        sigmaDepth[k] = HasSolvedDepth(s) ? SolvedSourceSigma : UnsolvedSourceSigma;
        anyDepth = anyDepth || HasSolvedDepth(s);
    }
    // Fewer than two solved sources is refused; InterpolateReceiversPolynomial sends exactly two
    // to the linear model, so a fit here has at least three.
    if (solvedCount < 2) {
        positionOk = false;
        depthOk = false;
        return false;
    }
    // At least a straight line: one coefficient would put every target at one point.
    const int coefficients = std::min(std::max(coefficientCount, 2), solvedCount - 1);

    std::vector<double> ce, cn, cz;
    positionOk = FitPolynomial(xs, es, sigmaPosition, coefficients, ce) &&
                 FitPolynomial(xs, ns, sigmaPosition, coefficients, cn);
    // No depth fit is tried unless at least one source has a solved depth.
    depthOk = anyDepth && FitPolynomial(xs, zs, sigmaDepth, coefficients, cz);
    // A fit whose value at a target is not a number is a failed fit.
    for (int d = targetFirst; d <= targetLast; ++d) {
        const float xd = static_cast<float>(AbscissaOf(targets[static_cast<std::size_t>(d)], abscissa));
        if (positionOk && (!std::isfinite(EvalPolynomial(xd, ce)) || !std::isfinite(EvalPolynomial(xd, cn))))
            positionOk = false;
        if (depthOk && !std::isfinite(EvalPolynomial(xd, cz)))
            depthOk = false;
    }
    // Positions are written only when both fits held at every target, but Z is always written.
    // Unlike the linear model, a failed or missing depth fit sets Z to 0 rather than leaving it as
    // it was.
    for (int d = targetFirst; d <= targetLast; ++d) {
        receiver_struct& t = targets[static_cast<std::size_t>(d)];
        const float xd = static_cast<float>(AbscissaOf(t, abscissa));
        if (positionOk) {
            t.compute.E = EvalPolynomial(xd, ce);
            t.compute.N = EvalPolynomial(xd, cn);
        }
        t.compute.Z = depthOk ? EvalPolynomial(xd, cz) : 0.0;
    }
    // Only the position result is returned; the depth result reaches the caller through depthOk.
    return positionOk;
}

}  // namespace

double AbscissaOf(const receiver_struct& receiver, ReceiverAbscissa abscissa)
{
    return abscissa == ReceiverAbscissa::PointNumber ? receiver.num : receiver.offset;
}

// The first line in linesB whose linenum equals that of linesA[i]; -1 when i is outside linesA or
// no line matches.
int FindReceiverLineIndex(int i, const std::vector<line_struct>& linesA,
                          const std::vector<line_struct>& linesB)
{
    if (i < 0 || static_cast<std::size_t>(i) >= linesA.size())
        return -1;
    for (std::size_t j = 0; j < linesB.size(); ++j)
        if (linesB[j].linenum == linesA[static_cast<std::size_t>(i)].linenum)
            return static_cast<int>(j);
    return -1;
}

int FindTransponderAtPoint(int i, int r, const std::vector<line_struct>& linesA,
                           const std::vector<line_struct>& linesB,
                           const std::vector<receiver_struct>& receivers,
                           const std::vector<receiver_struct>& transponders)
{
    if (r < 0 || static_cast<std::size_t>(r) >= receivers.size())
        return -1;
    const int line = FindReceiverLineIndex(i, linesA, linesB);
    if (line < 0)
        return -1;
    const double offset = receivers[static_cast<std::size_t>(r)].offset;
    // Without offsets every station would match the line's first transponder.
    if (offset == NullDoubleValue)
        return -1;
    const line_struct& tl = linesB[static_cast<std::size_t>(line)];
    if (!ValidRange(tl.first, tl.last, transponders.size()))
        return -1;
    // The offsets must be exactly equal; the first match within the line's range wins.
    for (int t = tl.first; t <= tl.last; ++t)
        if (transponders[static_cast<std::size_t>(t)].offset == offset)
            return t;
    return -1;
}

void FindInterpolationTransponders(int r, int line, int& first, int& last, int count,
                                   const std::vector<line_struct>& transponderLines,
                                   const std::vector<receiver_struct>& receivers,
                                   const std::vector<receiver_struct>& transponders)
{
    first = -1;
    last = -1;
    if (line < 0 || static_cast<std::size_t>(line) >= transponderLines.size() || r < 0 ||
        static_cast<std::size_t>(r) >= receivers.size())
        return;
    const int lf = transponderLines[static_cast<std::size_t>(line)].first;
    const int ll = transponderLines[static_cast<std::size_t>(line)].last;
    if (!ValidRange(lf, ll, transponders.size()))
        return;
    // A count below 3 asks for the two transponders that bracket the receiver; a larger count asks
    // for a window of that many around the nearest one.
    const int n = count < 3 ? 2 : count;
    const double x = receivers[static_cast<std::size_t>(r)].offset;
    auto offsetAt = [&](int t) { return transponders[static_cast<std::size_t>(t)].offset; };
    auto statusAt = [&](int t) { return transponders[static_cast<std::size_t>(t)].status; };

    int t0 = lf;
    if (n == 2) {
        // The transponder just before the receiver in the direction of the line.
        const bool decreasing = offsetAt(ll) <= offsetAt(lf);
        for (int t = ll; t >= lf; --t) {
            if (decreasing ? x <= offsetAt(t) : offsetAt(t) <= x) {
                t0 = t;
                break;
            }
        }
    } else {
        double best = 1e300;
        for (int t = ll; t >= lf; --t) {
            const double d = std::fabs(offsetAt(t) - x);
            // With a strict comparison in a downward scan, a tie in distance keeps the higher
            // index.
            if (d < best) {
                best = d;
                t0 = t;
            }
        }
    }

    first = t0;
    if (n > 2) {
        while (first > lf) {
            // Moves `first` at least n/2 below t0 and onto a Solved transponder. Example: with n 5
            // and t0 10, it stops at the first solved index of 8 or less, or at lf.
            if (first <= t0 - n / 2 && statusAt(first) == ReceiverStatus::Solved)
                break;
            --first;
        }
    }
    // The window is then stretched up to a solved `last` and down until it spans n transponders
    // and starts on a solved one, never leaving [lf, ll]. Only the status is tested, not the
    // solved flag.
    last = std::min(first + n - 1, ll);
    while (last < ll && statusAt(last) != ReceiverStatus::Solved)
        ++last;
    while (first > lf && (last - first < n - 1 || statusAt(first) != ReceiverStatus::Solved))
        --first;
}

bool InterpolateReceiversPolynomial(const std::vector<receiver_struct>& sources, int first,
                                    int last, int model, int lineFirst, int lineLast,
                                    std::vector<receiver_struct>& targets, int targetFirst,
                                    int targetLast, int coefficientCount, bool& positionOk,
                                    bool& depthOk, ReceiverAbscissa abscissa)
{
    // The walks below stay inside the line and the vector whatever the caller passes.
    lineFirst = std::max(lineFirst, 0);
    lineLast = std::min(lineLast, static_cast<int>(sources.size()) - 1);
    first = std::max(first, lineFirst);
    last = std::min(last, lineLast);
    targetFirst = std::max(targetFirst, 0);
    targetLast = std::min(targetLast, static_cast<int>(targets.size()) - 1);
    if (lineFirst > lineLast || first > last) {
        positionOk = false;
        depthOk = false;
        return false;
    }
    auto src = [&](int i) -> const receiver_struct& {
        return sources[static_cast<std::size_t>(i)];
    };

    int solvedCount = 0;
    for (int i = first; i <= last; ++i)
        if (IsSolvedForPolynomial(src(i)))
            ++solvedCount;

    // Model 2 always takes the linear model; any other model is turned into a straight line when
    // exactly two sources are solved.
    if (model == 2 || solvedCount == 2)
        return InterpolateLinear(sources, first, last, lineFirst, lineLast, targets, targetFirst,
                                 targetLast, positionOk, depthOk, abscissa);
    return InterpolatePolynomial(sources, first, last, solvedCount, targets, targetFirst,
                                 targetLast, coefficientCount, positionOk, depthOk, abscissa);
}

bool IsWithinInterpolationDistance(const std::vector<receiver_struct>& transponders,
                                   const receiver_struct& receiver, int first, int last,
                                   double maxInterpolationDistance,
                                   double maxExtrapolationDistance)
{
    if (!ValidRange(first, last, transponders.size()))
        return false;
    // With no solved transponder in the range, nearest stays at 1e300 and any smaller limit
    // refuses the receiver.
    double nearest = 1e300;
    for (int t = first; t <= last; ++t) {
        const receiver_struct& tr = transponders[static_cast<std::size_t>(t)];
        if (tr.status == ReceiverStatus::Solved)
            nearest = std::min(nearest, std::fabs(tr.offset - receiver.offset));
    }
    // Inside the range's end offsets the interpolation limit applies; outside them the
    // extrapolation limit does.
    const bool inside =
        Utils::IsBetween(receiver.offset, transponders[static_cast<std::size_t>(first)].offset,
                         transponders[static_cast<std::size_t>(last)].offset);
    return nearest <= (inside ? maxInterpolationDistance : maxExtrapolationDistance);
}

bool IsAbsentSpsDepth(double value)
{
    // The comparison is made after narrowing to float, so a double that holds the float null
    // marker still counts as absent.
    return static_cast<float>(value) == NullFloatValue;
}

std::string FormatSpsReal(double value, int width, int decimals, const char* field)
{
    // A value that is not finite is refused at once, before any width is tried.
    if (!std::isfinite(value))
        throw SpsFieldOverflow(std::string(field) + " is not a number");
    // Decimals are dropped one at a time until the text fits, then it is padded on the left with
    // spaces to exactly `width`. Example: width 4 with 123.4 at 1 decimal takes 5 characters; at 0
    // decimals "123" fits and gets one space.
    for (int d = decimals; d >= 0; --d) {
        std::string text = Utils::FormatFixedDot(value, d);
        if (static_cast<int>(text.size()) <= width)
            return std::string(static_cast<std::size_t>(width) - text.size(), ' ') + text;
    }
    throw SpsFieldOverflow(std::string(field) + " " + Utils::FormatFixedDot(value, decimals) +
                           " does not fit its " + std::to_string(width) + " columns");
}

std::string FormatSpsWaterDepth(int revision, const receiver_struct& receiver, bool centimetres)
{
    const double depth = receiver.sps_attributes.water_depth;
    // Revision 1 has 4 columns and other revisions have 6; an absent depth becomes that many
    // blanks.
    const int width = revision == 1 ? 4 : 6;
    if (IsAbsentSpsDepth(depth))
        return std::string(static_cast<std::size_t>(width), ' ');
    const double v = centimetres ? depth * 100.0 : depth;
    const double threshold = revision == 1 ? 100.0 : 10000.0;
    // One decimal below 100 (revision 1) or 10000 (other revisions), none above. Example: revision
    // 1 in centimetres, 45.6 becomes 4560 and is written without decimals in 4 columns.
    return FormatSpsReal(v, width, v < threshold ? 1 : 0, "water depth");
}

std::string FormatSpsPointDepth(const receiver_struct& receiver, bool centimetres)
{
    const double depth = receiver.sps_attributes.point_depth;
    if (IsAbsentSpsDepth(depth))
        return std::string(4, ' ');
    const double v = centimetres ? depth * 100.0 : depth;
    return FormatSpsReal(v, 4, v < 100.0 ? 1 : 0, "point depth");
}

std::string FormatSpsEasting(const receiver_struct& receiver, bool useComputed, bool centimetres)
{
    // useComputed picks compute.E over Ef; in centimetres the value is scaled by 100 before the
    // width test.
    const double e = useComputed ? receiver.compute.E : receiver.compute.Ef;
    const double v = centimetres ? e * 100.0 : e;
    return FormatSpsReal(v, 9, v < 1e7 ? 1 : 0, "easting");
}

std::string FormatSpsNorthing(const receiver_struct& receiver, bool useComputed,
                              bool centimetres)
{
    const double n = useComputed ? receiver.compute.N : receiver.compute.Nf;
    const double v = centimetres ? n * 100.0 : n;
    // A northing below 1e8 keeps one decimal in its 10 columns; a value too wide even without
    // decimals throws, naming "northing".
    return FormatSpsReal(v, 10, v < 1e8 ? 1 : 0, "northing");
}
