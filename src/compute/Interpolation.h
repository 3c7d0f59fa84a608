#pragma once
// Positions of receivers that carry no transponder of their own, taken from the solved
// transponders of the same receiver line, and the numeric fields of an SPS receiver
// record. The coordinate along a line is the receiver's offset (its position along the
// cable) unless a caller asks for the point number.
#include <cstdint>
#include <string>
#include <vector>

#include "compute/Spsfieldoverflow.h"
#include "model/Tessordefinitions.h"

// Sigmas of the polynomial fit: unsolved sources stay in the fit with negligible weight.
inline constexpr double SolvedSourceSigma = 1.0;
inline constexpr double UnsolvedSourceSigma = 10000.0;

// The abscissa of the fits along a line.
enum class ReceiverAbscissa { Offset, PointNumber };

double AbscissaOf(const receiver_struct& receiver, ReceiverAbscissa abscissa);

// The position in linesB of the entry whose line number equals that of linesA[i]; -1 when
// there is none (or i is not a position of linesA).
int FindReceiverLineIndex(int i, const std::vector<line_struct>& linesA,
                          const std::vector<line_struct>& linesB);

// The first transponder of the line of linesB matching linesA[i] whose offset equals that
// of receivers[r]; -1 when there is none. A receiver without an offset matches nothing.
int FindTransponderAtPoint(int i, int r, const std::vector<line_struct>& linesA,
                           const std::vector<line_struct>& linesB,
                           const std::vector<receiver_struct>& receivers,
                           const std::vector<receiver_struct>& transponders);

// The range [first, last] of transponders of transponderLines[line] used to interpolate
// receivers[r]: bracketing for a count below 3, else about count transponders around
// the nearest one. Both are -1 when the line does not exist.
void FindInterpolationTransponders(int r, int line, int& first, int& last, int count,
                                   const std::vector<line_struct>& transponderLines,
                                   const std::vector<receiver_struct>& receivers,
                                   const std::vector<receiver_struct>& transponders);

// Fills E, N and, where it can, Z of targets[targetFirst..targetLast] from the sources in
// [first, last] of the line [lineFirst, lineLast]: linear between the two nearest solved
// sources for model 2 (or exactly two solved sources), otherwise a weighted least-squares
// polynomial of at most coefficientCount coefficients. Answers positionOk; depthOk tells
// whether Z was interpolated. Sources and targets may be the same vector.
bool InterpolateReceiversPolynomial(const std::vector<receiver_struct>& sources, int first,
                                    int last, int model, int lineFirst, int lineLast,
                                    std::vector<receiver_struct>& targets, int targetFirst,
                                    int targetLast, int coefficientCount, bool& positionOk,
                                    bool& depthOk,
                                    ReceiverAbscissa abscissa = ReceiverAbscissa::Offset);

// Whether the receiver is near enough to a solved transponder of [first, last]: within the
// interpolation distance when it lies inside the span of the range, else within the
// extrapolation distance.
bool IsWithinInterpolationDistance(const std::vector<receiver_struct>& transponders,
                                   const receiver_struct& receiver, int first, int last,
                                   double maxInterpolationDistance,
                                   double maxExtrapolationDistance);

// True for the absent SPS depth (-999999.9 as a single-precision number).
bool IsAbsentSpsDepth(double value);

// Text of a fixed-width real field: the value with `decimals` decimals right-aligned in
// `width` characters; when that is too wide, the most decimals that fit; throws
// SpsFieldOverflow naming the field when even no decimals do not fit.
std::string FormatSpsReal(double value, int width, int decimals, const char* field);

// The four numeric fields of an SPS receiver record. Centimetres multiply the value by 100
// first; an absent depth gives blanks.
std::string FormatSpsWaterDepth(int revision, const receiver_struct& receiver, bool centimetres);
std::string FormatSpsPointDepth(const receiver_struct& receiver, bool centimetres);
// The computed E (N) when useComputed is set, else the output position Ef (Nf).
std::string FormatSpsEasting(const receiver_struct& receiver, bool useComputed, bool centimetres);
std::string FormatSpsNorthing(const receiver_struct& receiver, bool useComputed,
                              bool centimetres);
