#pragma once
// The person's marks on rows that a re-read removes and no new row takes at once (a record
// that went for a while, a record moved to another file): kept with the row's point, identity
// and file, and given to a row of that identity when one comes back at the point, in any
// file and any later import, as a fresh read with the person's marks made again gives it.
// A mark is the mark of one copy of a record: given back to its file's copy, or to a copy
// that came to another file since (the record moved), never to a copy that another file held
// when the mark was kept.
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "database/Dbmanager.h"
#include "model/Tessordefinitions.h"

namespace Reread {

// The copies of a record that files other than the mark's held when it was kept: file id
// -> rows. Stored as text ("3:1 7:2"); text that does not read gives none.
using MarkCopies = std::map<std::int32_t, std::int64_t>;
std::string MarkCopiesText(const MarkCopies& copies);
MarkCopies MarkCopiesOf(const std::string& text);

// A row of a kept mark's identity at its point, as the choice of its row sees it.
struct MarkRow {
    std::int32_t file = 0;
    ObservationStatus status = ObservationStatus::Default;
    bool taken = false;  // by a mark given before
};

// The row of rows (those of the mark's identity at its point, in the order of their ids) a
// kept mark goes to: one of its file that does not hold the mark; else one of a file that
// holds more rows than it did when the mark was kept (copies), one not holding it first;
// none while its copy is not back. A mark kept by an earlier version (file -1) ends on a row
// holding it, else takes the first. holding: the row holds the mark already.
std::optional<std::size_t> RowForKeptMark(std::int32_t file, const MarkCopies& copies, ObservationStatus mark,
                                          std::span<const MarkRow> rows, bool& holding);

// The copies of the records the person marked, by point, identity and file. Read for a
// point before an import first changes its rows, a mark whose row goes with a later file of
// the import counts the copies an earlier file of it took away too. A point holding no mark
// adds nothing.
using MarkedCopies = std::map<std::pair<double, double>, std::unordered_map<std::uint64_t, MarkCopies>>;
bool ReadMarkedCopies(DBManager& manager, std::int32_t yearLength, std::pair<double, double> point,
                      MarkedCopies& copies);

// Keeps the marks of rows that went (each with its receiver and file id and the columns of
// DB::FBMarkColumns), once the point's change is stored, with the copies of each record
// that other files hold: those of `before` where it has the record, else rows stored
// before the import (ids up to importLastRow), as those stored since came with it. In the
// caller's transaction.
bool KeepMarks(DBManager& manager, std::span<const FB_struct> rows, std::int32_t importLastRow,
               std::int32_t yearLength, const MarkedCopies* before = nullptr);

// Gives each kept mark to an unmarked row of its identity at its point, once: one of its
// file, else one of another file that holds more rows of the identity than it did when the
// mark was kept. A mark whose row holds it already is done. The receivers whose rows took
// one are to be solved again, in the database and in the list. In the caller's transaction.
bool GiveKeptMarks(DBManager& manager, std::vector<receiver_struct>& transponders, std::int32_t yearLength);

// What the import says of the rejects it dropped, their records picked again (a new value).
std::string DroppedRejectsText(std::size_t count);

}  // namespace Reread
