#pragma once
// Gives the transponders found in the observation files the SPS attributes and the
// starting position of the preplot receivers on their lines.
#include <functional>
#include <vector>

#include "model/Tessordefinitions.h"

// Which transponders take part; an empty callable takes every transponder.
using TransponderSelector = std::function<bool(const receiver_struct&)>;

// For every transponder line with a preplot line of the same number: a transponder at a
// preplot point takes that receiver's line name, code, SPS attributes and computed
// record; one between points gets E, N (and Z) from a straight line fitted to the three
// preplot receivers around the nearest point. Every selected transponder then takes its
// current position as its initial position. The fit runs along the offsets when the
// receivers carry them, else along the point numbers. With showMessage set, two
// non-empty line lists that share no line give an error box.
// Both vectors are sorted by line, point and index, and the line lists built from them.
void MatchTranspondersToPreplot(const std::vector<receiver_struct>& preplot,
                                std::vector<receiver_struct>& transponders,
                                const std::vector<line_struct>& preplotLines,
                                const std::vector<line_struct>& transponderLines,
                                bool showMessage, const TransponderSelector& selected = {});

// The text of the error box shown when no line matched.
inline constexpr const char* NoMatchingLinesMessage =
    "No matching lines between preplot and transponders in data files";
