/*
 * Keeps person marks, which are observation statuses, of rows that a re-read removes, and gives
 * them back to a row of the same point and identity digest when one returns. ReadMarkedCopies runs
 * before an import changes a point and records, for each marked identity, how many rows each file
 * holds. KeepMarks runs after the change: it stores each removed row together with the other
 * files' copy counts, taken from that snapshot where it has the identity, else from rows whose ids
 * are at most importLastRow. GiveKeptMarks picks a row for each kept mark through RowForKeptMark,
 * writes its status, drops finished entries and sends the affected receivers back for solving.
 * MarkCopiesText and MarkCopiesOf convert copy counts to and from their stored text.
 */
#include "import/reread/Keptmarks.h"

#include <algorithm>
#include <charconv>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>

#include "database/Rereadrows.h"
#include "database/Tessordbdao.h"
#include "import/Inputfiles.h"
#include "import/reread/Observationcontent.h"

namespace Reread {

namespace {

// One stored mark: its table id (used to drop it), its point, the removed row that carries its
// identity and status, and the copy counts read back from text.
struct KeptMark {
    std::int64_t id = 0;
    std::pair<double, double> point;
    FB_struct row;
    std::int32_t file = -1;  // the file whose row carried it; -1 when kept by an earlier version
    MarkCopies copies;
};

// A row of a point as the marks look at it.
struct PointRow {
    std::int32_t id = 0;
    std::int32_t receiver = 0;
    MarkRow mark;
};

}  // namespace

// Rows already taken by an earlier mark in the same pass are never chosen, so two marks of one
// identity go to two different rows.
std::optional<std::size_t> RowForKeptMark(std::int32_t file, const MarkCopies& copies, ObservationStatus mark,
                                          std::span<const MarkRow> rows, bool& holding)
{
    // Reset first, so a result of none always leaves holding false.
    holding = false;
    const auto find = [&](const auto& wanted) -> std::optional<std::size_t> {
        for (std::size_t k = 0; k < rows.size(); ++k)
            if (!rows[k].taken && wanted(rows[k]))
                return k;
        return std::nullopt;
    };
    const auto holds = [&](const MarkRow& r) { return r.status == mark; };
    // With no file recorded: if any free row already has the status, the mark ends there with no
    // write; otherwise the first free row takes it.
    if (file < 0) {
        // As an earlier version kept it: a row holding it already ends it, else the first.
        if (const auto held = find(holds)) {
            holding = true;
            return held;
        }
        return find([](const MarkRow&) { return true; });
    }
    // Its own file's copy.
    if (const auto own = find([&](const MarkRow& r) { return r.file == file && !holds(r); }))
        return own;
    // A copy come to another file since: one that holds more than it held then.
    std::map<std::int32_t, std::int64_t> held;
    // Counts the free rows of every other file now, to compare with the counts kept with the mark.
    // Example: kept copies {7:1}; file 7 now has two free rows, 2 > 1, so it qualifies; file 9 has
    // one row and no entry, 1 > 0, so it qualifies too.
    for (const MarkRow& r : rows)
        if (!r.taken && r.file != file)
            ++held[r.file];
    // Files are tried in ascending id, and the first file that gained copies decides, even when
    // all of its rows already hold the mark.
    for (const auto& [other, count] : held) {
        const auto then = copies.find(other);
        if (count <= (then == copies.end() ? 0 : then->second))
            continue;
        if (const auto row = find([&](const MarkRow& r) { return r.file == other && !holds(r); }))
            return row;
        // Every free row of that file holds the mark already, so its first row is chosen with
        // holding set, which ends the mark without a write.
        holding = true;
        return find([&](const MarkRow& r) { return r.file == other; });
    }
    // No own-file row and no file that gained copies: the mark waits for a later import.
    return std::nullopt;
}

// Counts of zero or less are left out and files come in ascending id, so {3:1, 5:0, 7:2} gives
// "3:1 7:2".
std::string MarkCopiesText(const MarkCopies& copies)
{
    std::string text;
    for (const auto& [file, rows] : copies)
        if (rows > 0)
            text += (text.empty() ? "" : " ") + std::to_string(file) + ":" + std::to_string(rows);
    return text;
}

// A malformed pair empties the whole result rather than keeping part of it. Repeated files add up,
// so "3:1 3:2" reads as {3:3}, and empty text gives an empty map.
MarkCopies MarkCopiesOf(const std::string& text)
{
    MarkCopies copies;
    const char* at = text.data();
    const char* const end = text.data() + text.size();
    while (at < end) {
        while (at < end && *at == ' ')
            ++at;
        if (at == end)
            break;
        std::int32_t file = 0;
        std::int64_t rows = 0;
        auto read = std::from_chars(at, end, file);
        // A file id must be followed by a colon; "3" or "3-1" returns no copies.
        if (read.ec != std::errc() || read.ptr == end || *read.ptr != ':')
            return {};
        read = std::from_chars(read.ptr + 1, end, rows);
        // A count must end the text or be followed by a space; "3:1x" returns no copies.
        if (read.ec != std::errc() || (read.ptr != end && *read.ptr != ' '))
            return {};
        copies[file] += rows;
        at = read.ptr;
    }
    return copies;
}

bool ReadMarkedCopies(DBManager& manager, std::int32_t yearLength, std::pair<double, double> point,
                      MarkedCopies& copies)
{
    if (!manager.IsOpen())
        return false;
    try {
        DB::SQLite& connection = *manager.GetDatabase()->GetConnection();
        const std::vector<std::int32_t> receivers = KeptMarkRows::ReceiversAt(connection, point);
        // Few points hold a mark: asked through the rejects' own index, the status written out.
        const std::string marked = "select exists (select 1 from fb where receiver_id = ? and status = " +
                                   std::to_string(static_cast<int>(PersonMark)) + ")";
        // One exists query per receiver; when none of the point's receivers has a PersonMark row,
        // copies is left untouched.
        if (std::none_of(receivers.begin(), receivers.end(),
                         [&](std::int32_t id) { return connection.ExecuteScalar(marked, {id}) != 0; }))
            return true;
        RereadRows stored(manager);
        std::unordered_map<std::uint64_t, MarkCopies> held;
        std::set<std::uint64_t> identities;
        for (const std::int32_t receiver : receivers)
            if (!stored.VisitReceiverObservations(receiver, -1, DB::FBMarkColumns(), [&](const FB_struct& fb) {
                    const std::uint64_t identity = ObservationIdentityDigest(fb, yearLength);
                    // Every row is counted per identity and file, marked or not, because the
                    // copies of a marked record include its unmarked rows.
                    ++held[identity][fb.file_id];
                    if (IsPersonMark(fb.status))
                        identities.insert(identity);
                }))
                return false;
        // Only identities with a marked row are stored; an identity already present for this point
        // is overwritten.
        std::unordered_map<std::uint64_t, MarkCopies>& at = copies[point];
        for (const std::uint64_t identity : identities)
            at[identity] = held[identity];
    } catch (const std::exception& e) {
        manager.Errors.push_back(std::string("Unable to read the copies of the marked observations: ") + e.what());
        return false;
    }
    return true;
}

bool KeepMarks(DBManager& manager, std::span<const FB_struct> rows, std::int32_t importLastRow,
               std::int32_t yearLength, const MarkedCopies* before)
{
    if (rows.empty())
        return true;
    if (!manager.IsOpen())
        return false;
    try {
        DB::SQLite& connection = *manager.GetDatabase()->GetConnection();
        RereadRows stored(manager);
        // The table is made before anything is read or added.
        KeptMarkRows::MakeTable(connection);
        // The point of each row, and the identities kept at each point.
        std::map<std::int32_t, std::pair<double, double>> pointOf;
        std::map<std::pair<double, double>, std::set<std::uint64_t>> kept;
        for (const FB_struct& fb : rows) {
            // The point is looked up once per receiver; a receiver that has no point is skipped
            // here and again below, so its rows keep nothing.
            if (!pointOf.count(fb.receiver_id)) {
                const auto at = KeptMarkRows::PointOf(connection, fb.receiver_id);
                if (!at)
                    continue;
                pointOf[fb.receiver_id] = *at;
            }
            kept[pointOf[fb.receiver_id]].insert(ObservationIdentityDigest(fb, yearLength));
        }
        // The copies of those identities that the point holds, by file, stored before the import.
        std::map<std::pair<double, double>, std::unordered_map<std::uint64_t, MarkCopies>> copiesAt;
        for (const auto& [point, identities] : kept) {
            std::unordered_map<std::uint64_t, MarkCopies>& copies = copiesAt[point];
            for (const std::int32_t receiver : KeptMarkRows::ReceiversAt(connection, point))
                if (!stored.VisitReceiverObservations(receiver, -1, DB::FBMarkColumns(), [&](const FB_struct& fb) {
                        const std::uint64_t identity = ObservationIdentityDigest(fb, yearLength);
                        // Rows with ids above importLastRow came with this import and are not
                        // counted.
                        if (fb.id <= importLastRow && identities.count(identity))
                            ++copies[identity][fb.file_id];
                    }))
                    return false;
        }
        for (const FB_struct& fb : rows) {
            const auto point = pointOf.find(fb.receiver_id);
            if (point == pointOf.end())
                continue;
            // Its own file's copies are its file's: only the other files' count.
            const std::uint64_t identity = ObservationIdentityDigest(fb, yearLength);
            // operator[] yields an empty map for an identity with no counted copies; the map is
            // copied so that erasing below does not touch the shared counts.
            MarkCopies copies = copiesAt[point->second][identity];
            // The snapshot taken before the import wins, because it still counts copies that an
            // earlier file of the same import removed.
            if (before)
                if (const auto at = before->find(point->second); at != before->end())
                    if (const auto held = at->second.find(identity); held != at->second.end())
                        copies = held->second;
            // Example: copies {3:1, 7:2} for a row of file 3 are stored as "7:2".
            copies.erase(fb.file_id);
            KeptMarkRows::AddMark(connection, point->second, fb, MarkCopiesText(copies));
        }
    } catch (const std::exception& e) {
        manager.Errors.push_back(std::string("Unable to keep the marks of the observations that went: ") + e.what());
        return false;
    }
    return true;
}

bool GiveKeptMarks(DBManager& manager, std::vector<receiver_struct>& transponders, std::int32_t yearLength)
{
    if (!manager.IsOpen())
        return false;
    std::set<std::int32_t> marked;
    try {
        DB::SQLite& connection = *manager.GetDatabase()->GetConnection();
        RereadRows stored(manager);
        // Most projects never lose a marked row: one look at the schema.
        if (!KeptMarkRows::HasTable(connection))
            return true;
        KeptMarkRows::MakeTable(connection);
        std::map<std::pair<double, double>, std::vector<KeptMark>> byPoint;
        // Marks are grouped by point, so each point's rows are read once however many marks it
        // has.
        for (KeptMarkRows::KeptMarkRow& keptRow : KeptMarkRows::ReadMarks(connection)) {
            KeptMark k;
            k.id = keptRow.id;
            k.point = keptRow.point;
            k.row = std::move(keptRow.row);
            k.file = keptRow.file;
            k.copies = MarkCopiesOf(keptRow.copies);
            byPoint[k.point].push_back(std::move(k));
        }
        std::vector<std::int64_t> done;
        for (auto& [point, marks] : byPoint) {
            // The point's rows by identity, in every file and index, in the order of their ids.
            std::unordered_map<std::uint64_t, std::vector<PointRow>> rowsOf;
            for (const std::int32_t receiver : KeptMarkRows::ReceiversAt(connection, point))
                if (!stored.VisitReceiverObservations(receiver, -1, DB::FBMarkColumns(), [&](const FB_struct& fb) {
                        // Every row at the point is recorded with its id, receiver, file and
                        // status, grouped by identity.
                        rowsOf[ObservationIdentityDigest(fb, yearLength)].push_back(
                            {fb.id, fb.receiver_id, {fb.file_id, fb.status}});
                    }))
                    return false;
            // Sorted by id because RowForKeptMark takes the first suitable row, so the oldest row
            // wins.
            for (auto& [identity, rows] : rowsOf)
                std::sort(rows.begin(), rows.end(), [](const PointRow& a, const PointRow& b) { return a.id < b.id; });
            for (const KeptMark& k : marks) {
                const auto found = rowsOf.find(ObservationIdentityDigest(k.row, yearLength));
                // No row of this identity is at the point now; the mark stays kept.
                if (found == rowsOf.end())
                    continue;  // not back yet
                std::vector<PointRow>& rows = found->second;
                std::vector<MarkRow> candidates(rows.size());
                for (std::size_t r = 0; r < rows.size(); ++r)
                    candidates[r] = rows[r].mark;
                bool holding = false;
                const std::optional<std::size_t> chosen =
                    RowForKeptMark(k.file, k.copies, k.row.status, candidates, holding);
                if (!chosen)
                    continue;  // its copy is not back yet
                // A mark is finished whether its status is written or its row already held it.
                done.push_back(k.id);
                PointRow* row = &rows[*chosen];
                // Marked as taken in the shared rows, so later marks of this identity at this
                // point skip it.
                row->mark.taken = true;
                if (holding)
                    continue;
                KeptMarkRows::SetObservationStatus(connection, row->id, k.row.status);
                marked.insert(row->receiver);
            }
        }
        // Finished marks are dropped only after every point is done; an exception on the way
        // leaves them all kept.
        for (const std::int64_t id : done)
            KeptMarkRows::DropMark(connection, id);
    } catch (const std::exception& e) {
        manager.Errors.push_back(std::string("Unable to give the kept marks to the observations that came back: ") +
                                 e.what());
        return false;
    }
    if (marked.empty())
        return true;
    // The database is updated first; if that fails, the list is left as it was.
    if (!manager.MarkReceiversUnsolved(std::vector<std::int32_t>(marked.begin(), marked.end())))
        return false;
    // Only list entries with a stored id whose rows took a mark are set for solving.
    for (receiver_struct& r : transponders)
        if (r.id > 0 && marked.count(r.id))
            MarkForSolving(r);
    return true;
}

// One gets singular wording; 3 gives "3 rejects of records whose values changed were dropped".
std::string DroppedRejectsText(std::size_t count)
{
    return count == 1 ? "1 reject of a record whose value changed was dropped"
                      : std::to_string(count) + " rejects of records whose values changed were dropped";
}

}  // namespace Reread
