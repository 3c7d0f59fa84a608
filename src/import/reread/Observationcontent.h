#pragma once
// What a re-read of a data file compares: an observation as the file gives it, and what
// names it (its shot, time, type and value), each as a 64-bit digest. A digest leaves out
// what the adjustment and the index commands write into a stored row, so a row read again
// unchanged has the digest of its stored row whatever was done with it since. The index the
// file gave is kept apart from the one the index commands write, and is part of the content.
#include <cstdint>
#include <string>
#include <vector>

#include "import/reread/Rereadplan.h"
#include "model/Tessordefinitions.h"

namespace DB {
class SQLiteResult;
}

// withFileIndex false: the content without the file's index, for rows stored before it was kept.
std::uint64_t ObservationContentDigest(const FB_struct& fb, std::int32_t yearLength, bool withFileIndex = true);
// The content digest of a stored row read with StoredContentColumns: the row's id, receiver
// and file index come first, then those columns.
const std::vector<std::string>& StoredContentColumns();
std::uint64_t StoredContentDigest(const DB::SQLiteResult& row, std::int32_t yearLength, bool withFileIndex = true);
// A stored row so read as the re-read pairs it: its digest, id, receiver, file index and the
// class the map counts it in.
Reread::StoredRow StoredRowOf(const DB::SQLiteResult& row, std::int32_t yearLength, bool withFileIndex);
std::uint64_t ObservationIdentityDigest(const FB_struct& fb, std::int32_t yearLength);
// What names the record the observation came from, its value aside (shot, time, type): a
// record picked again keeps it.
std::uint64_t ObservationRecordDigest(const FB_struct& fb, std::int32_t yearLength);

// The person's own mark on an observation, which a re-read keeps: a reject. Good is what the
// adjustment writes on every row it used, and a new row starts as a fresh read starts it.
inline constexpr ObservationStatus PersonMark = ObservationStatus::Reject;
bool IsPersonMark(ObservationStatus status);
