#pragma once
// The person's splits whose index lost all its rows for a while (a line exported short): the
// index goes, as a read of the files would not make it, but its split is kept with the
// point, the index it made and the time it began, and a later re-read that brings rows of
// the point from that time on gives it back (PointRouting), as a fresh read with the
// person's split made again gives them.
#include <cstdint>
#include <map>
#include <span>
#include <vector>

#include "database/Dbmanager.h"
#include "import/reread/Rereadplan.h"

namespace Reread {

// Keeps the splits of those receivers that a split made, before they are removed; a split
// kept before at the same point and index gives way. In the caller's transaction.
bool KeepSplits(DBManager& manager, std::span<const std::int32_t> receiverIds);

// Whether the project holds a person's split: an index a split made, or a split kept. A new
// data file's rows of such a point go by the split's time as a re-read routes them. True
// when the open database cannot say: the long way is taken.
bool HoldsSplits(DBManager& manager);

// Every kept split, by point.
bool ReadKeptSplits(DBManager& manager, std::map<Point, std::vector<KeptSplit>>& splits);

// Those given back. In the caller's transaction.
bool DropKeptSplits(DBManager& manager, std::span<const std::int64_t> ids);

// Each kept split's start, given in a year of `from` days, given again as a year of `to`
// days gives it, as the point's stored observations are (which still hold their days of
// `from`). In the caller's transaction; raises what the database raises.
void DateKeptSplits(DB::SQLite& connection, std::int32_t from, std::int32_t to);

}  // namespace Reread
