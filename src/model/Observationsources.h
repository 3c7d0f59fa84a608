#pragma once
// An observation names its shot by position in the source list (s_idx), but that list is
// re-sorted by the matching mode and reloaded from the database while stored observations
// keep their old positions. Each matched observation also carries its shot's key: the
// line, point and index texts and, for time matching, the shot's day and time. These
// functions find the position again from that key.
#include <cstdint>
#include <vector>

#include "model/Observationsourceindex.h"
#include "model/Tessordefinitions.h"

// Whether the observation refers to a shot in the source list: a position observation
// ("E", "N") never does, nor one that was never matched (no position and no source texts).
bool RefersToSource(const FB_struct& fb);

// Sets s_idx of every observation that refers to a source from its key: -1 when its shot
// is no longer in the list. Answers how many observations now refer to no source.
std::int32_t ResolveObservationSources(std::vector<FB_struct>& observations, const ObservationSourceIndex& index);
std::int32_t ResolveObservationSources(std::vector<receiver_struct>& receivers,
                                       const std::vector<source_struct>& sources);

// After the source list was permuted (newPosition[old] = new), moves every observation's
// s_idx along; positions outside the permutation become -1.
void RemapObservationSources(std::vector<receiver_struct>& receivers, const std::vector<std::int32_t>& newPosition);
