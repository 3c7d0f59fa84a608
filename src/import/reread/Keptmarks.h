#pragma once
// The person's marks on rows that a re-read removes and no new row takes at once (a record
// that went for a while, a record moved to another file): kept with the row's point and
// identity, and given to a row of that identity when one comes back at the point, in any
// file and any later import, as a fresh read with the person's marks made again gives it.
#include <cstdint>
#include <span>
#include <vector>

#include "database/Dbmanager.h"
#include "model/Tessordefinitions.h"

namespace Reread {

// Keeps the marks of rows about to be removed (each with its receiver id and the columns of
// DB::FBMarkColumns), in the caller's transaction.
bool KeepMarks(DBManager& manager, std::span<const FB_struct> rows);

// Gives each kept mark to an unmarked row of its identity at its point, once; a mark whose
// row holds it already is done. The receivers whose rows took one are to be solved again,
// in the database and in the list. In the caller's transaction.
bool GiveKeptMarks(DBManager& manager, std::vector<receiver_struct>& transponders, std::int32_t yearLength);

}  // namespace Reread
