#include "compute/Indexmanager.h"

#include <algorithm>
#include <functional>
#include <optional>

#include "framework/app/Messageservice.h"
#include "framework/utils/Numberentry.h"
#include "framework/utils/Stringutils.h"
#include "import/Inputfiles.h"
#include "model/Recordsearch.h"
#include "model/Recordtexts.h"

namespace {

constexpr std::int32_t MaxReceiverIndex = ReceiverIndexCharCount - 1;

std::string GeneratedLabel(const receiver_struct& receiver)
{
    return KeyLabel(receiver.linenum, receiver.num, receiver.sps_index);
}

std::int32_t Size(const std::vector<receiver_struct>& receivers)
{
    return static_cast<std::int32_t>(receivers.size());
}

// Works on a copy of the vector inside one transaction; the copy replaces the vector
// only when every step succeeded and the transaction committed.
bool RunIndexOperation(std::vector<receiver_struct>& receivers, DBManager& db,
                       const std::function<bool(std::vector<receiver_struct>&)>& body)
{
    DBManager::ScopedTransaction transaction(db);
    if (!transaction.IsOpen())
        return false;
    std::vector<receiver_struct> work = receivers;
    // What the SPS files hold of these receivers is no longer what is stored.
    if (!body(work) || !db.MarkSpsOutputOutdated())
        return false;  // the transaction rolls back as it goes out of scope
    if (!transaction.Commit())
        return false;
    receivers = std::move(work);
    return true;
}

// A copy of the receiver holding what the database stores under its current key,
// observations and, when asked, movement-detection rows included. Fields that are not
// stored (selection, vector index, display flags) stay as in memory.
bool ReadStored(const receiver_struct& receiver, bool withRmd, DBManager& db, receiver_struct& stored)
{
    stored = receiver;
    stored.fbs.clear();
    if (withRmd)
        ClearRmdResults(stored.rmd);
    return db.ReadReceiver(stored, false, withRmd) && ReadReceiverObservations(stored, db);
}

void MarkForSolving(receiver_struct& receiver, std::int32_t index)
{
    receiver.sps_index = index;
    receiver.status = ReceiverStatus::NotComputed;
    receiver.compute.solve = true;
    receiver.saved = false;
    ReceiverLabel(receiver, "");
}

// Another index at the point of a split, renumbered and rewritten from what the database
// holds for it: those in memory usually carry no observations.
struct Sibling {
    std::int32_t position;
    std::int32_t index;
    receiver_struct stored;
};

// Numbers every receiver at the point of `row` from 1 in vector order: the two halves of the
// split get theirs in oldIndex and newIndex, the others are read into siblings.
bool ReadSiblings(const std::vector<receiver_struct>& work, std::int32_t row, DBManager& db,
                  std::vector<Sibling>& siblings, std::int32_t& oldIndex, std::int32_t& newIndex)
{
    const std::vector<std::int32_t> group = ReceiversAtSamePoint(row, work);
    for (std::size_t n = 0; n < group.size(); ++n) {
        const std::int32_t position = group[n];
        const auto index = static_cast<std::int32_t>(n + 1);
        if (position == row) {
            oldIndex = index;
        } else if (position == row + 1) {
            newIndex = index;
        } else {
            Sibling sibling{position, index, {}};
            if (!ReadStored(work[position], true, db, sibling.stored))
                return false;
            siblings.push_back(std::move(sibling));
        }
    }
    return true;
}

bool WriteSiblings(std::vector<receiver_struct>& work, const receiver_struct& previousKey,
                   std::vector<Sibling>& siblings, DBManager& db)
{
    // Rows whose key changes go first, so that no new key meets an old row.
    if (!db.DeleteReceiver(previousKey))
        return false;
    for (const Sibling& sibling : siblings) {
        if (sibling.stored.sps_index != sibling.index && !db.DeleteReceiver(sibling.stored))
            return false;
    }
    for (Sibling& sibling : siblings) {
        MarkForSolving(sibling.stored, sibling.index);
        ApplyReceiverIndexToObservations(sibling.stored);
        if (!db.WriteReceiverFull(sibling.stored))
            return false;
        receiver_struct& inMemory = work[sibling.position];
        MarkForSolving(inMemory, sibling.index);
        ApplyReceiverIndexToObservations(inMemory);
        inMemory.id = sibling.stored.id;
        inMemory.saved = true;
    }
    return true;
}

// The receiver at `row` keeps the observations before the pivot, the copy after it takes
// the pivot and the rest; both are written under their new indexes.
bool WriteSplitHalves(std::vector<receiver_struct>& work, std::int32_t row, std::int32_t pivot,
                      std::int32_t count, std::int32_t oldIndex, std::int32_t newIndex, DBManager& db)
{
    receiver_struct& oldReceiver = work[row];
    MarkForSolving(oldReceiver, oldIndex);
    EraseObservationRange(pivot, count - 1, oldReceiver.fbs);
    ApplyReceiverIndexToObservations(oldReceiver);

    receiver_struct& newReceiver = work[row + 1];
    MarkForSolving(newReceiver, newIndex);
    EraseObservationRange(0, pivot - 1, newReceiver.fbs);
    // Kept, so that rows read later go by the split's time even while its first row is gone.
    newReceiver.split_day = -1;
    newReceiver.split_time = 0.0;
    for (const FB_struct& fb : newReceiver.fbs)
        if (!IsPositionObservation(fb)) {
            newReceiver.split_day = fb.day;
            newReceiver.split_time = fb.time;
            break;
        }
    RenumberObservations(newReceiver);
    ApplyReceiverIndexToObservations(newReceiver);

    if (!db.WriteReceiverFull(work[row]) || !db.WriteReceiverFull(work[row + 1]))
        return false;
    // They stay in the database; they are read again when needed.
    for (std::int32_t position : {row, row + 1}) {
        work[position].fbs.clear();
        work[position].saved = true;
    }
    return true;
}

// The "Add Index" prompt's field: the new index starts at the typed observation.
constexpr std::string_view FirstObservationField = "First obs index for new transponders";

// The pivot typed for Add Index, or why it is refused: each index must keep an observation
// other than position rows, which come first in the list and solve nothing on their own.
// `askAgain` is set when another number could be taken.
std::optional<std::int32_t> TypedPivot(const receiver_struct& old, const std::string& typed, std::string& refusal,
                                       bool& askAgain)
{
    const std::string label = GeneratedLabel(old);
    std::int32_t first = -1;
    std::int32_t last = -1;
    std::int32_t observations = 0;
    for (std::size_t i = 0; i < old.fbs.size(); ++i)
        if (!IsPositionObservation(old.fbs[i])) {
            first = first < 0 ? static_cast<std::int32_t>(i) : first;
            last = static_cast<std::int32_t>(i);
            ++observations;
        }
    const bool positionRows = observations < static_cast<std::int32_t>(old.fbs.size());
    const std::string besides = positionRows ? " other than position rows" : "";
    if (observations < 2) {
        refusal = Utils::FormatText("%s has %d observation(s)%s: it cannot be split into two indexes", label.c_str(),
                                    observations, besides.c_str());
        return std::nullopt;
    }
    const Utils::NumberField field{FirstObservationField, static_cast<double>(first + 1), static_cast<double>(last),
                                   true};
    const Utils::NumberEntry entry = Utils::ReadNumberEntry(typed, field);
    if (!entry.value) {
        askAgain = true;
        refusal = entry.problem + "\n\n" +
                  Utils::FormatText("The observations of %s%s run from idx %d to idx %d: each index keeps at least "
                                    "one of them.",
                                    label.c_str(), positionRows ? " other than its position rows" : "", first, last);
        return std::nullopt;
    }
    return static_cast<std::int32_t>(*entry.value);
}

// A pivot outside the observations refuses the split: `refusal` says why, to be shown
// once the transaction has ended. A typed pivot (Add Index) is read here, where the
// observations are counted, and must leave each index at least one of them.
bool SplitStep(std::vector<receiver_struct>& work, std::int32_t row, std::int32_t pivot, DBManager& db,
               std::string& refusal, const std::string* typedPivot = nullptr, bool* pivotRefused = nullptr)
{
    if (row < 0 || row >= Size(work)) {
        db.Errors.push_back(Utils::FormatText("No receiver at row %d", row));
        return false;
    }
    const receiver_struct previousKey = work[row];
    receiver_struct old;
    if (!ReadStored(work[row], false, db, old))
        return false;
    const auto count = static_cast<std::int32_t>(old.fbs.size());
    if (typedPivot != nullptr) {
        bool askAgain = false;
        const std::optional<std::int32_t> typed = TypedPivot(old, *typedPivot, refusal, askAgain);
        if (!typed) {
            if (pivotRefused != nullptr)
                *pivotRefused = askAgain;
            return false;
        }
        pivot = *typed;
    }
    // An SPS record holds one character of index: 1 to 9, then A to Z.
    if (static_cast<std::int32_t>(ReceiversAtSamePoint(row, work).size()) >= MaxReceiverIndex) {
        refusal = Utils::FormatText("%s cannot take another index: an SPS record holds at most %d indexes "
                                    "at a line and point (1 to 9, then A to Z).\n\nNo index was added.",
                                    GeneratedLabel(old).c_str(), MaxReceiverIndex);
        return false;
    }
    if (pivot < 0 || pivot > count) {
        refusal = Utils::FormatText(
            "Invalid pivot observation: %d\n\nThe first observation of the new index of %s must lie between 0 and %d",
            pivot, GeneratedLabel(old).c_str(), count);
        return false;
    }

    old.failflags = FailReasonSet();
    old.rmd_status = RmdStatus::None;
    old.status = ReceiverStatus::NotComputed;
    old.rmd_count = 0;
    old.tla_count = 0;
    ClearRmdResults(old.rmd);
    work[row] = old;
    work.insert(work.begin() + row + 1, old);

    std::vector<Sibling> siblings;
    std::int32_t oldIndex = 1;
    std::int32_t newIndex = 2;
    if (!ReadSiblings(work, row, db, siblings, oldIndex, newIndex))
        return false;
    if (!WriteSiblings(work, previousKey, siblings, db))
        return false;
    // A count of observations read that no preplot point gave (none gives one but 0)
    // follows each half's rows.
    const bool countsRows = old.compute.num_obs != 0;
    return WriteSplitHalves(work, row, pivot, count, oldIndex, newIndex, db) &&
           GiveReceiversToFirstFiles(db, work, {work[row].id, work[row + 1].id}) &&
           (!countsRows || GiveObservationsRead(db, work, {work[row].id, work[row + 1].id}));
}

}  // namespace

std::string KeyLabel(double linenum, double num, std::int32_t spsIndex)
{
    receiver_struct key;
    key.linenum = linenum;
    key.num = num;
    key.sps_index = spsIndex;
    return ReceiverLabel(key, "");
}

bool ReadReceiverObservations(receiver_struct& receiver, DBManager& db)
{
    receiver.fbs.clear();
    if (!db.IsOpen())
        return false;
    // Reading no rows answers false; an index left without observations is no failure.
    try {
        if (!db.GetDatabase()->FB->HasRows(DB::ReceiverIdFilter(receiver.id)))
            return true;
    } catch (const std::exception& e) {
        db.Errors.push_back(e.what());
        return false;
    }
    return db.ReadFBs(receiver);
}

bool IsValidObservationPosition(std::int32_t position, const std::vector<FB_struct>& observations)
{
    return position >= 0 && position < static_cast<std::int32_t>(observations.size());
}

void EraseObservationRange(std::int32_t first, std::int32_t last, std::vector<FB_struct>& observations)
{
    if (!IsValidObservationPosition(first, observations) || !IsValidObservationPosition(last, observations))
        return;
    const std::int32_t low = std::min(first, last);
    const std::int32_t high = std::max(first, last);
    observations.erase(observations.begin() + low, observations.begin() + high + 1);
}

bool SplitReceiverIndex(std::vector<receiver_struct>& receivers, std::int32_t row, std::int32_t pivot, DBManager& db)
{
    std::string refusal;
    const bool ok = RunIndexOperation(receivers, db, [&](std::vector<receiver_struct>& work) {
        return SplitStep(work, row, pivot, db, refusal);
    });
    // Told once the transaction has rolled back: no box waits inside it.
    if (!refusal.empty())
        App::ShowInformationMessage(refusal);
    return ok;
}

bool AddReceiverIndex(std::vector<receiver_struct>& receivers, std::int32_t row, const std::string& pivotText,
                      DBManager& db, bool* pivotRefused)
{
    std::string refusal;
    const bool ok = RunIndexOperation(receivers, db, [&](std::vector<receiver_struct>& work) {
        return SplitStep(work, row, -1, db, refusal, &pivotText, pivotRefused);
    });
    if (!refusal.empty())
        App::ShowInformationMessage(refusal);
    return ok;
}

bool SplitReceiverIndexes(std::vector<receiver_struct>& receivers, std::vector<int_pair_struct> splits, DBManager& db,
                          const WorkProgress& progress)
{
    std::sort(splits.begin(), splits.end(), [](const int_pair_struct& a, const int_pair_struct& b) {
        return a.first != b.first ? a.first > b.first : a.second > b.second;
    });
    splits.erase(std::unique(splits.begin(), splits.end(),
                             [](const int_pair_struct& a, const int_pair_struct& b) {
                                 return a.first == b.first && a.second == b.second;
                             }),
                 splits.end());
    if (splits.empty())
        return true;
    std::string refusal;
    const auto total = static_cast<std::int64_t>(splits.size());
    const bool ok = RunIndexOperation(receivers, db, [&](std::vector<receiver_struct>& work) {
        for (std::int64_t done = 0; done < total; ++done) {
            // A stop leaves every split undone: the transaction rolls back.
            if (!GoOn(progress, done, total))
                return false;
            const int_pair_struct& split = splits[static_cast<std::size_t>(done)];
            if (!SplitStep(work, split.first, split.second, db, refusal))
                return false;
        }
        return GoOn(progress, total, total);
    });
    if (!refusal.empty())
        App::ShowInformationMessage(refusal);
    return ok;
}

std::int32_t PivotFromText(const std::string& text)
{
    if (text.empty())
        return -1;
    return Utils::StrToIntTrimmed(text, 0);
}

bool MergeReceiverIndexes(std::vector<receiver_struct>& receivers, const std::vector<std::int32_t>& rows,
                          DBManager& db)
{
    std::vector<std::int32_t> selected;
    for (std::int32_t row : rows) {
        if (row >= 1 && row < Size(receivers))
            selected.push_back(row);
    }
    std::sort(selected.begin(), selected.end(), std::greater<>());
    selected.erase(std::unique(selected.begin(), selected.end()), selected.end());

    std::vector<std::string> refused;
    const bool ok = RunIndexOperation(receivers, db, [&](std::vector<receiver_struct>& work) {
        for (std::int32_t row : selected) {
            if (work[row].sps_index == 1)
                continue;
            receiver_struct& parent = work[row - 1];
            if (!IsSameReceiverPoint(parent, work[row])) {
                refused.push_back(GeneratedLabel(work[row]));
                continue;
            }
            receiver_struct storedParent;
            receiver_struct storedChild;
            if (!ReadStored(parent, false, db, storedParent) || !ReadStored(work[row], false, db, storedChild))
                return false;
            parent.id = storedParent.id;
            parent.fbs = std::move(storedParent.fbs);
            // Appended as they come: the database hands them back sorted by time.
            parent.fbs.insert(parent.fbs.end(), storedChild.fbs.begin(), storedChild.fbs.end());
            RenumberObservations(parent);
            ApplyReceiverIndexToObservations(parent);
            const bool countsRows = parent.compute.num_obs != 0 || work[row].compute.num_obs != 0;
            if (!db.WriteReceiver(parent, true, false) || !db.DeleteReceiver(storedChild) ||
                !GiveReceiversToFirstFiles(db, work, {parent.id}) ||
                (countsRows && !GiveObservationsRead(db, work, {parent.id})))
                return false;
            parent.fbs.clear();
            // Its computed results no longer fit its observations: it is solved again.
            parent.status = ReceiverStatus::NotComputed;
            parent.solved = false;
            parent.compute.solve = true;
            parent.saved = false;
            work.erase(work.begin() + row);
        }
        return true;
    });
    if (!refused.empty()) {
        std::string text = "Not merged: no parent index at the same line and point for\n";
        for (const std::string& label : refused)
            text += "\n" + label;
        App::ShowInformationMessage(text);
    }
    return ok;
}

bool ParseReceiverIndexText(bool accepted, const std::string& text, std::int32_t& index)
{
    if (!accepted || text.empty() || !Utils::IsNumericText(text))
        return false;
    constexpr std::int32_t NotANumber = -1;
    const std::int32_t value = Utils::StrToIntTrimmed(text, NotANumber);
    if (value < 0 || value > MaxReceiverIndex)
        return false;
    index = value;
    return true;
}

namespace {

std::vector<std::int32_t> DistinctRows(const std::vector<receiver_struct>& receivers,
                                       const std::vector<std::int32_t>& rows)
{
    std::vector<std::int32_t> selected;
    for (std::int32_t row : rows) {
        if (row >= 0 && row < Size(receivers) && std::find(selected.begin(), selected.end(), row) == selected.end())
            selected.push_back(row);
    }
    return selected;
}

}  // namespace

bool CanSetReceiverIndex(const std::vector<receiver_struct>& receivers, const std::vector<std::int32_t>& rows,
                         std::int32_t index)
{
    if (index < 0 || index > MaxReceiverIndex) {
        App::ShowInformationMessage("Invalid index number: " + std::to_string(index));
        return false;
    }
    const std::vector<std::int32_t> selected = DistinctRows(receivers, rows);
    if (selected.empty())
        return false;

    // Refused when the new key would meet another receiver, the selected ones included
    // (two selected receivers of one point cannot both take the index).
    for (std::size_t a = 0; a < selected.size(); ++a) {
        const receiver_struct& receiver = receivers[selected[a]];
        for (std::int32_t other = 0; other < Size(receivers); ++other) {
            if (other == selected[a] || !IsSameReceiverPoint(receiver, receivers[other]))
                continue;
            const bool otherSelected = std::find(selected.begin(), selected.end(), other) != selected.end();
            if (otherSelected || receivers[other].sps_index == index) {
                receiver_struct clash = receivers[other];
                clash.sps_index = index;
                App::ShowInformationMessage(Utils::FormatText(
                    "Index %d is already used at this line and point:\n\n%s", index, GeneratedLabel(clash).c_str()));
                return false;
            }
        }
    }
    return true;
}

bool SetReceiverIndex(std::vector<receiver_struct>& receivers, const std::vector<std::int32_t>& rows,
                      std::int32_t index, DBManager& db)
{
    if (!CanSetReceiverIndex(receivers, rows, index))
        return false;
    const std::vector<std::int32_t> selected = DistinctRows(receivers, rows);
    return RunIndexOperation(receivers, db, [&](std::vector<receiver_struct>& work) {
        for (std::int32_t row : selected) {
            receiver_struct& receiver = work[row];
            if (receiver.sps_index == index)
                continue;
            receiver_struct stored;
            if (!ReadStored(receiver, true, db, stored) || !db.DeleteReceiver(stored))
                return false;
            // A label built from the old key follows the key; a given name stays.
            const bool generated = receiver.label.empty() || receiver.label == GeneratedLabel(receiver);
            stored.sps_index = index;
            if (generated)
                ReceiverLabel(stored, "");
            ApplyReceiverIndexToObservations(stored);
            if (!db.WriteReceiverFull(stored))
                return false;
            receiver.sps_index = index;
            receiver.id = stored.id;
            if (generated)
                ReceiverLabel(receiver, "");
            ApplyReceiverIndexToObservations(receiver);
        }
        SortReceivers(work);
        return true;
    });
}

bool SetReceiverIndexFromText(std::vector<receiver_struct>& receivers, const std::vector<std::int32_t>& rows,
                              bool accepted, const std::string& text, DBManager& db)
{
    std::int32_t index = -1;
    if (!ParseReceiverIndexText(accepted, text, index)) {
        App::ShowInformationMessage("Invalid index number: " + text);
        return false;
    }
    return SetReceiverIndex(receivers, rows, index, db);
}

void DeleteReceiverAt(std::vector<receiver_struct>& receivers, std::int32_t row)
{
    if (row >= 0 && row < Size(receivers))
        receivers.erase(receivers.begin() + row);
}

void DeleteReceivers(std::vector<receiver_struct>& receivers, std::vector<std::int32_t> rows)
{
    std::sort(rows.begin(), rows.end(), std::greater<>());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    for (std::int32_t row : rows)
        DeleteReceiverAt(receivers, row);
}

bool IsSingleSelection(const std::vector<std::int32_t>& rows)
{
    if (rows.size() >= 2)
        App::ShowInformationMessage("This action can only be performed on a single transponders");
    return rows.size() == 1;
}

bool AddIndexToSelection(std::vector<receiver_struct>& receivers, const std::vector<std::int32_t>& rows,
                         bool accepted, const std::string& text, DBManager& db)
{
    if (!IsSingleSelection(rows) || !accepted)
        return false;
    return AddReceiverIndex(receivers, rows.front(), text, db);
}

bool MergeSelectionWithParents(std::vector<receiver_struct>& receivers, const std::vector<std::int32_t>& rows,
                               DBManager& db)
{
    return ConfirmIndexMerge() && MergeReceiverIndexes(receivers, rows, db);
}

bool ConfirmTransponderDeletion()
{
    // Only a Yes deletes: Escape or the close control (IDCANCEL) keeps everything.
    return App::ShowInformationMessage("Selected transponders will be permanetly deleted\n\nConfirm deletion?",
                                       App::MB_YESNO) == App::IDYES;
}

bool ConfirmIndexMerge()
{
    return App::ShowInformationMessage("Merge selected transponders with parent?", App::MB_OKCANCEL) != App::IDCANCEL;
}

bool DeleteSelectedTransponders(std::vector<receiver_struct>& receivers, const std::vector<std::int32_t>& rows,
                                DBManager& db)
{
    return ConfirmTransponderDeletion() && DeleteTransponderRows(receivers, rows, db);
}

bool DeleteTransponderRows(std::vector<receiver_struct>& receivers, const std::vector<std::int32_t>& rows,
                           DBManager& db)
{
    std::vector<std::int32_t> selected;
    for (std::int32_t row : rows)
        if (row >= 0 && row < Size(receivers))
            selected.push_back(row);
    std::sort(selected.begin(), selected.end(), std::greater<>());
    selected.erase(std::unique(selected.begin(), selected.end()), selected.end());
    // Confirmed as permanent: the stored receivers and their observations go with the rows,
    // all or none.
    return RunIndexOperation(receivers, db, [&](std::vector<receiver_struct>& work) {
        for (std::int32_t row : selected) {
            if (!db.DeleteReceiver(work[static_cast<std::size_t>(row)]))
                return false;
            work.erase(work.begin() + row);
        }
        return true;
    });
}
