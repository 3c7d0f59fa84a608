#pragma once
// What a re-read of a data file compares: an observation as the file gives it, and what
// names it (its shot, time, type and value), each as a 64-bit digest. A digest leaves out
// what the adjustment and the index commands write into a stored row, so a row read again
// unchanged has the digest of its stored row whatever was done with it since.
#include <cstdint>

#include "model/Tessordefinitions.h"

// The day of the year: a read moves days past the year's end on by its length.
std::int32_t ObservationDayOfYear(std::int32_t day, std::int32_t yearLength);

std::uint64_t ObservationContentDigest(const FB_struct& fb, std::int32_t yearLength);
std::uint64_t ObservationIdentityDigest(const FB_struct& fb, std::int32_t yearLength);

// The person's own marks on an observation, which a re-read keeps.
bool IsPersonMark(ObservationStatus status);
