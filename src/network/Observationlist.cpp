/*
 * Holds the observation list's state and writes its edits. The constructor records the selected
 * receivers, reads stored observations for those with none in memory, copies each receiver's
 * observations and fills the rows through the filter. SetStatus changes the copy and records a
 * mark by its position in that copy. A write takes three calls in order: TakeWriteBatch copies the
 * receivers and turns marks into keys of file, identity and occurrence; WriteBatchTo applies them
 * and writes every item in one transaction; PutBack moves the written copies into the window's
 * receivers. Release frees the observations of listed receivers that are not shown.
 */
#include "network/Observationlist.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <memory>

#include "database/Dbmanager.h"
#include "framework/app/Messageservice.h"
#include "framework/utils/Stringutils.h"
#include "import/reread/Observationcontent.h"
#include "model/Recordtexts.h"

namespace ObsList {

namespace {

using MarkKey = std::tuple<std::int32_t, std::uint64_t, std::size_t>;

// What names an observation among a receiver's: its file and identity, and how many of
// that file and identity come before it.
std::vector<MarkKey> KeysOf(const std::vector<FB_struct>& observations)
{
    std::vector<MarkKey> keys;
    keys.reserve(observations.size());
    // Counts per file and identity, so identical observations still get distinct keys: in file 2,
    // two observations with the same identity at positions 0 and 3 get occurrences 0 and 1.
    std::map<std::pair<std::int32_t, std::uint64_t>, std::size_t> seen;
    for (const FB_struct& fb : observations) {
        const std::uint64_t identity = ObservationIdentityDigest(fb, 0);
        // The post-increment yields how many came before this one, then counts it.
        const std::size_t occurrence = seen[{fb.file_id, identity}]++;
        keys.emplace_back(fb.file_id, identity, occurrence);
    }
    return keys;
}

}  // namespace

std::size_t ApplyMarks(std::vector<FB_struct>& observations, const std::vector<Mark>& marks)
{
    // A later mark with the same key replaces an earlier one, so wanted holds one entry per
    // distinct key.
    std::map<MarkKey, ObservationStatus> wanted;
    for (const Mark& m : marks)
        wanted[{m.fileId, m.identity, m.occurrence}] = m.status;
    const std::vector<MarkKey> keys = KeysOf(observations);
    std::size_t set = 0;
    for (std::size_t i = 0; i < observations.size(); ++i) {
        const auto found = wanted.find(keys[i]);
        if (found == wanted.end())
            continue;
        observations[i].status = found->second;
        ++set;
    }
    // Each observation's key is unique, so a wanted entry is set at most once: 4 distinct marks of
    // which 3 found their observation answer 1.
    return wanted.size() - set;
}

// With one to three labels all are named ("A, B and C"); with five: "A, B, C and 2 more
// receivers". No labels give SaveChangesQuestion.
std::string SaveChangesNaming(const std::vector<std::string>& labels)
{
    constexpr std::size_t Named = 3;
    std::string names;
    const std::size_t shown = labels.size() > Named ? Named : labels.size();
    for (std::size_t i = 0; i < shown; ++i) {
        if (i > 0)
            names += i + 1 == shown && labels.size() <= Named ? " and " : ", ";
        names += labels[i];
    }
    if (labels.size() > Named)
        names += " and " + std::to_string(labels.size() - Named) + " more receivers";
    return names.empty() ? SaveChangesQuestion : "Save changes to " + names + "?";
}

ObservationList::ObservationList(std::vector<source_struct>& sources, std::vector<receiver_struct>& receivers,
                                 tessor_parms_struct& parms, const Filter& filter)
    : sources_(sources), receivers_(receivers), parms_(parms)
{
    // The database the list reads now is the one its edits go to, whatever folder or name
    // the form is given meanwhile.
    if (!Utils::TrimText(parms_.Db_Folder).empty()) {
        // The non-throwing overload: on failure the folder and name stay empty and DatabaseParms
        // uses the current parameters.
        std::error_code error;
        const std::filesystem::path database =
            std::filesystem::absolute(DBManager::DatabasePath(parms_), error).lexically_normal();
        if (!error) {
            // Only the folder and the name without extension are kept; DatabaseParms puts them
            // back as Db_Folder and Project_Name.
            databaseFolder_ = database.parent_path().string();
            databaseName_ = database.stem().string();
        }
    }
    // The receivers listed are those selected now; later changes of the flags elsewhere
    // do not change what this list writes or releases.
    for (std::size_t i = 0; i < receivers_.size(); ++i) {
        if (receivers_[i].selected) {
            Listed listed;
            listed.position = i;
            listed.id = receivers_[i].id;
            listed.label = receivers_[i].label;
            // A receiver without a label is named by StandardReceiverLabel.
            listed.name = listed.label.empty() ? StandardReceiverLabel(receivers_[i]) : listed.label;
            listed_.push_back(std::move(listed));
        }
    }
    // Must run before the copies below, since it fills the receivers' own observations that are
    // copied.
    ReadMissingObservations();
    for (Listed& listed : listed_) {
        // The loop overwrites formatIndex_, so the last listed receiver with observations picks
        // the format.
        listed.observations = receivers_[listed.position].fbs;
        if (!listed.observations.empty())
            formatIndex_ = listed.observations.front().format_idx;
    }
    // A format index naming no format becomes -1, and the captions are built for no format.
    if (!FormatAt(parms_, formatIndex_))
        formatIndex_ = -1;
    captions_ = ColumnCaptions(FormatAt(parms_, formatIndex_));
    // Every column starts with direction 1, the first direction Sort uses.
    directions_.assign(captions_.size(), 1);
    Fill(filter);
}

tessor_parms_struct ObservationList::DatabaseParms() const
{
    tessor_parms_struct parms = parms_;
    if (!databaseFolder_.empty()) {
        parms.Db_Folder = databaseFolder_;
        parms.Project_Name = databaseName_;
    }
    return parms;
}

receiver_struct* ObservationList::WindowReceiver(const Listed& listed) const
{
    // Fast path: the receiver is still at the place it had when listed.
    if (listed.position < receivers_.size() && receivers_[listed.position].id == listed.id)
        return &receivers_[listed.position];
    // The window's list was rebuilt (a re-read): the receiver may stand elsewhere now.
    for (receiver_struct& r : receivers_)
        if (r.id == listed.id)
            return &r;
    // The receiver has gone: callers skip it, and TakeWriteBatch reports its marks as not written.
    return nullptr;
}

void ObservationList::ReadMissingObservations()
{
    // Made only when some receiver needs reading, then shared by all of them.
    std::unique_ptr<DBManager> manager;
    for (const Listed& listed : listed_) {
        receiver_struct& r = receivers_[listed.position];
        if (!r.fbs.empty())
            continue;
        if (!manager) {
            manager = std::make_unique<DBManager>(DatabaseParms());
            manager->SetSourceList(&sources_);
        }
        // A failed read leaves the receiver without rows; nothing else to do.
        manager->ReadFBs(r);
    }
}

void ObservationList::Fill(const Filter& filter)
{
    TWaitCursor wait;
    rows_.clear();
    listName_.clear();
    const fbformat_struct* format = FormatAt(parms_, formatIndex_);
    for (std::size_t k = 0; k < listed_.size(); ++k) {
        const Listed& listed = listed_[k];
        // The name becomes the first non-empty label; with more than one receiver it is replaced
        // below.
        if (listName_.empty())
            listName_ = listed.label;
        // A throw ends only this receiver's rows; rows it added before the throw stay, and the
        // other receivers are still filled.
        try {
            for (std::size_t p = 0; p < listed.observations.size(); ++p) {
                const FB_struct& fb = listed.observations[p];
                if (!IsListed(fb, filter))
                    continue;
                Row row;
                row.listed = k;
                // Indexes the list's copy, not the receiver's observations, so rows stay valid
                // whatever happens to the receiver.
                row.position = p;
                row.cells = RowCells(fb, sources_, format);
                rows_.push_back(std::move(row));
            }
        } catch (const std::exception&) {
            App::ShowErrorMessage("Error reading observations");
        }
    }
    if (listed_.size() > 1)
        listName_ = MultipleListName;
}

const FB_struct& ObservationList::Observation(const Row& row) const
{
    return listed_[row.listed].observations[row.position];
}

bool ObservationList::SetStatus(std::size_t row, ObservationStatus status)
{
    if (row >= rows_.size())
        return false;
    Listed& listed = listed_[rows_[row].listed];
    FB_struct& fb = listed.observations[rows_[row].position];
    fb.status = status;
    // A second status on the same position replaces the first mark. Modified is left to the
    // caller.
    listed.marked[rows_[row].position] = status;
    rows_[row].cells[StatusColumn] = StatusCell(fb);
    return true;
}

int ObservationList::Direction(int column) const
{
    if (column < 0 || static_cast<std::size_t>(column) >= directions_.size())
        return 1;
    return directions_[static_cast<std::size_t>(column)];
}

int ObservationList::Sort(int column, const TextCompare& textCompare)
{
    // An out-of-range column sorts nothing and leaves every direction as it was.
    if (column < 0 || static_cast<std::size_t>(column) >= captions_.size())
        return 1;
    sortColumn_ = column;
    const int d = directions_[static_cast<std::size_t>(column)];
    const Comparer comparer = ComparerOfColumn(column);
    const auto c = static_cast<std::size_t>(column);
    // Stable: rows equal in this column keep the order of the previous sort, which gives a
    // secondary order. A row short of cells compares as an empty cell.
    std::stable_sort(rows_.begin(), rows_.end(), [&](const Row& a, const Row& b) {
        const std::string& x = c < a.cells.size() ? a.cells[c] : std::string();
        const std::string& y = c < b.cells.size() ? b.cells[c] : std::string();
        return CompareCells(comparer, x, y, d, textCompare) < 0;
    });
    // Direction 1 is used and -1 stored, so the next click on the column reverses it.
    directions_[c] = -d;
    return d;
}

std::vector<std::string> ObservationList::ReceiverNames() const
{
    std::vector<std::string> names;
    for (const Listed& listed : listed_)
        names.push_back(listed.name);
    return names;
}

std::vector<Mark> ObservationList::MarksOf(const Listed& listed) const
{
    std::vector<Mark> marks;
    if (listed.marked.empty())
        return marks;
    // Keys are made over the same copy the marks' positions index, so keys[position] names the
    // marked observation; marks come out in position order.
    const std::vector<MarkKey> keys = KeysOf(listed.observations);
    for (const auto& [position, status] : listed.marked) {
        Mark mark;
        std::tie(mark.fileId, mark.identity, mark.occurrence) = keys[position];
        mark.status = status;
        marks.push_back(mark);
    }
    return marks;
}

ObservationList::WriteBatch ObservationList::TakeWriteBatch() const
{
    WriteBatch batch;
    batch.parms = DatabaseParms();
    for (std::size_t k = 0; k < listed_.size(); ++k) {
        const Listed& listed = listed_[k];
        const receiver_struct* r = WindowReceiver(listed);
        if (!r) {
            // A gone receiver without marks is left out silently.
            if (!listed.marked.empty())
                batch.gone.emplace_back(listed.name, listed.marked.size());
            continue;
        }
        // Nothing marked and nothing in memory: there is nothing to write.
        if (listed.marked.empty() && r->fbs.empty())
            continue;
        WriteItem item;
        item.listed = k;
        item.label = listed.name;
        // A copy, so the write on a worker does not touch the window's receivers.
        item.receiver = *r;
        item.read = r->fbs.empty();
        item.marks = MarksOf(listed);
        batch.items.push_back(std::move(item));
    }
    return batch;
}

bool ObservationList::WriteBatchTo(WriteBatch& batch, std::vector<std::string>& messages)
{
    // Static and using only the batch, so it can run on any thread.
    DBManager manager(batch.parms);
    std::vector<std::string> failed;
    bool committed = false;
    if (!manager.HasErrors()) {
        DBManager::ScopedTransaction transaction(manager);
        for (WriteItem& item : batch.items) {
            receiver_struct& r = item.receiver;
            bool ok = true;
            if (item.read) {
                // The observations as stored take the marks. A receiver with none stored now
                // takes none of them; one whose read failed is not written.
                const std::size_t errors = manager.Errors.size();
                // A false answer counts as a failure only if it added errors; a receiver with
                // nothing stored comes back empty and all its marks stay unmatched.
                ok = manager.ReadFBs(r) || manager.Errors.size() == errors;
            }
            item.unmatched = ApplyMarks(r.fbs, item.marks);
            // Movement-detection rows released with the observations are read back first,
            // so that the full write keeps them.
            if (ok && r.rmd_count > 0 && r.rmd.data.empty() && r.rmd.fb_idx.empty())
                ok = manager.ReadRMD(r);
            if (ok)
                ok = manager.WriteReceiverFull(r);
            if (!ok)
                failed.push_back(item.label);
        }
        // Committed only when every item succeeded; otherwise nothing is committed and the
        // window's receivers keep what the database still says.
        committed = failed.empty() && transaction.Commit();
    }
    if (committed)
        return true;
    // Rolled back: the list's records keep what the database still says.
    if (failed.empty())
        for (const WriteItem& item : batch.items)
            failed.push_back(item.label);
    for (const std::string& label : failed)
        messages.push_back("Error writing database for transponder " + label);
    for (const std::string& m : manager.GetAllMessages())
        messages.push_back(m);
    return false;
}

void ObservationList::PutBack(WriteBatch& batch)
{
    for (WriteItem& item : batch.items) {
        // Skipped when the receiver is gone; its copy is dropped.
        receiver_struct* r = WindowReceiver(listed_[item.listed]);
        if (!r)
            continue;
        // What the window held not in memory stays out of it.
        if (item.read)
            ClearReceiverObservations(item.receiver);
        *r = std::move(item.receiver);
    }
}

std::string ObservationList::NotWrittenText(const WriteBatch& batch)
{
    std::string lines;
    // Five marks with two unmatched give "R1: 2 of 5 changes"; a gone receiver with one mark gives
    // "R2: 1 of 1 change".
    const auto line = [&lines](const std::string& label, std::size_t lost, std::size_t made) {
        lines += "\n" + label + ": " + std::to_string(lost) + " of " + std::to_string(made) +
                 (made == 1 ? " change" : " changes");
    };
    for (const WriteItem& item : batch.items)
        if (item.unmatched > 0)
            line(item.label, item.unmatched, item.marks.size());
    for (const auto& [label, made] : batch.gone)
        line(label, made, made);
    if (lines.empty())
        return std::string();
    return "Changes not written: the observations they were made on are no longer stored.\n" + lines;
}

void ObservationList::Release()
{
    for (const Listed& listed : listed_) {
        receiver_struct* r = WindowReceiver(listed);
        // The shown receiver keeps its observations; a receiver gone from the window is skipped.
        if (r && !r->shown)
            ClearReceiverObservations(*r);
    }
}

}  // namespace ObsList
