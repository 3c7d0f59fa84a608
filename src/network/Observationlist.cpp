#include "network/Observationlist.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <memory>

#include "database/Dbmanager.h"
#include "framework/app/Messageservice.h"
#include "framework/utils/Stringutils.h"
#include "model/Recordtexts.h"

namespace ObsList {

namespace {

bool SameReceiver(const receiver_struct& r, std::int32_t id) { return r.id == id; }

}  // namespace

ObservationList::ObservationList(std::vector<source_struct>& sources, std::vector<receiver_struct>& receivers,
                                 tessor_parms_struct& parms, const Filter& filter)
    : sources_(sources), receivers_(receivers), parms_(parms)
{
    // The database the list reads now is the one its edits go to, whatever folder or name
    // the form is given meanwhile.
    if (!Utils::TrimText(parms_.Db_Folder).empty()) {
        std::error_code error;
        const std::filesystem::path database =
            std::filesystem::absolute(DBManager::DatabasePath(parms_), error).lexically_normal();
        if (!error) {
            databaseFolder_ = database.parent_path().string();
            databaseName_ = database.stem().string();
        }
    }
    // The receivers listed are those selected now; later changes of the flags elsewhere
    // do not change what this list writes or releases.
    for (std::size_t i = 0; i < receivers_.size(); ++i) {
        if (receivers_[i].selected) {
            listed_.push_back(i);
            listedIds_.push_back(receivers_[i].id);
        }
    }
    ReadMissingObservations();
    for (std::size_t k = 0; k < listed_.size(); ++k) {
        const receiver_struct* r = ListedReceiver(k);
        if (r && !r->fbs.empty())
            formatIndex_ = r->fbs.front().format_idx;
    }
    if (!FormatAt(parms_, formatIndex_))
        formatIndex_ = -1;
    captions_ = ColumnCaptions(FormatAt(parms_, formatIndex_));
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

receiver_struct* ObservationList::ListedReceiver(std::size_t k) const
{
    const std::size_t i = listed_[k];
    if (i >= receivers_.size() || !SameReceiver(receivers_[i], listedIds_[k]))
        return nullptr;
    return &receivers_[i];
}

void ObservationList::ReadMissingObservations()
{
    std::unique_ptr<DBManager> manager;
    for (std::size_t k = 0; k < listed_.size(); ++k) {
        receiver_struct* r = ListedReceiver(k);
        if (!r || !r->fbs.empty())
            continue;
        if (!manager) {
            manager = std::make_unique<DBManager>(DatabaseParms());
            manager->SetSourceList(&sources_);
        }
        // A failed read leaves the receiver without rows; nothing else to do.
        manager->ReadFBs(*r);
    }
}

void ObservationList::Fill(const Filter& filter)
{
    TWaitCursor wait;
    ReadMissingObservations();
    rows_.clear();
    listName_.clear();
    const fbformat_struct* format = FormatAt(parms_, formatIndex_);
    int counted = 0;
    for (std::size_t k = 0; k < listed_.size(); ++k) {
        receiver_struct* r = ListedReceiver(k);
        if (!r)
            continue;
        if (listName_.empty())
            listName_ = r->label;
        ++counted;
        try {
            for (std::size_t p = 0; p < r->fbs.size(); ++p) {
                const FB_struct& fb = r->fbs[p];
                if (!IsListed(fb, filter))
                    continue;
                Row row;
                row.receiver = listed_[k];
                row.receiverId = r->id;
                row.position = p;
                row.id = fb.id;
                row.day = fb.day;
                row.time = fb.time;
                row.type = fb.type;
                row.cells = RowCells(fb, sources_, format);
                rows_.push_back(std::move(row));
            }
        } catch (const std::exception&) {
            App::ShowErrorMessage("Error reading observations");
        }
    }
    if (counted > 1)
        listName_ = MultipleListName;
}

FB_struct* ObservationList::Find(const Row& row) const
{
    if (row.receiver >= receivers_.size())
        return nullptr;
    receiver_struct& r = receivers_[row.receiver];
    if (!SameReceiver(r, row.receiverId) || row.position >= r.fbs.size())
        return nullptr;
    FB_struct& fb = r.fbs[row.position];
    if (fb.id != row.id || fb.day != row.day || fb.time != row.time || fb.type != row.type)
        return nullptr;
    return &fb;
}

void ObservationList::DropLostRows()
{
    rows_.erase(std::remove_if(rows_.begin(), rows_.end(), [&](const Row& row) { return Find(row) == nullptr; }),
                rows_.end());
}

bool ObservationList::SetStatus(std::size_t row, ObservationStatus status)
{
    if (row >= rows_.size())
        return false;
    FB_struct* fb = Find(rows_[row]);
    if (!fb)
        return false;
    fb->status = status;
    rows_[row].cells[StatusColumn] = StatusCell(*fb);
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
    if (column < 0 || static_cast<std::size_t>(column) >= captions_.size())
        return 1;
    sortColumn_ = column;
    const int d = directions_[static_cast<std::size_t>(column)];
    const Comparer comparer = ComparerOfColumn(column);
    const auto c = static_cast<std::size_t>(column);
    std::stable_sort(rows_.begin(), rows_.end(), [&](const Row& a, const Row& b) {
        const std::string& x = c < a.cells.size() ? a.cells[c] : std::string();
        const std::string& y = c < b.cells.size() ? b.cells[c] : std::string();
        return CompareCells(comparer, x, y, d, textCompare) < 0;
    });
    directions_[c] = -d;
    return d;
}

ObservationList::WriteBatch ObservationList::TakeWriteBatch() const
{
    WriteBatch batch;
    batch.parms = DatabaseParms();
    for (std::size_t k = 0; k < listed_.size(); ++k) {
        const receiver_struct* r = ListedReceiver(k);
        // Without its observations in memory, a full write would delete the stored ones.
        if (!r || r->fbs.empty())
            continue;
        batch.positions.push_back(k);
        batch.receivers.push_back(*r);
    }
    return batch;
}

bool ObservationList::WriteBatchTo(WriteBatch& batch, std::vector<std::string>& messages)
{
    DBManager manager(batch.parms);
    std::vector<std::string> failed;
    bool committed = false;
    if (!manager.HasErrors()) {
        DBManager::ScopedTransaction transaction(manager);
        for (receiver_struct& r : batch.receivers) {
            bool ok = true;
            // Movement-detection rows released with the observations are read back first,
            // so that the full write keeps them.
            if (r.rmd_count > 0 && r.rmd.data.empty() && r.rmd.fb_idx.empty())
                ok = manager.ReadRMD(r);
            if (ok)
                ok = manager.WriteReceiverFull(r);
            if (!ok)
                failed.push_back(r.label);
        }
        committed = failed.empty() && transaction.Commit();
    }
    if (committed)
        return true;
    // Rolled back: the list's records keep what the database still says.
    if (failed.empty())
        for (const receiver_struct& r : batch.receivers)
            failed.push_back(r.label);
    for (const std::string& label : failed)
        messages.push_back("Error writing database for transponder " + label);
    for (const std::string& m : manager.GetAllMessages())
        messages.push_back(m);
    return false;
}

void ObservationList::PutBack(WriteBatch& batch)
{
    for (std::size_t i = 0; i < batch.positions.size(); ++i)
        if (receiver_struct* r = ListedReceiver(batch.positions[i]))
            *r = std::move(batch.receivers[i]);
}

void ObservationList::Release()
{
    for (std::size_t k = 0; k < listed_.size(); ++k) {
        receiver_struct* r = ListedReceiver(k);
        if (r && !r->shown)
            ClearReceiverObservations(*r);
    }
}

}  // namespace ObsList
