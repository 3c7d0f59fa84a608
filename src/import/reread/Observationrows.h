#pragma once
// What the first read and the re-read of a data file share while they store its
// observations: the list the readers append the file's records to, which receivers are
// known to be stored, and the step that adds a receiver's observations as rows. One per
// import, handed from file to file.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <span>
#include <vector>

#include "database/Rereadrows.h"
#include "import/Fbfiles.h"
#include "import/reread/Receiverlistmerge.h"

class DBManager;
struct OverRow;

// A record's observations freed, storage and all, once they are stored or set aside.
void ReleaseObservations(receiver_struct& r);

class ObservationRows {
public:
    // before: the receivers the list held when the import began; step: the most rows a
    // commit adds or removes; progress: called between the steps that store a file.
    ObservationRows(DBManager& manager, std::vector<receiver_struct>& transponders, std::set<TransponderKey> before,
                    std::size_t step, std::function<void()> progress);

    DBManager& Manager() const { return manager_; }
    std::vector<receiver_struct>& Transponders() const { return transponders_; }
    ReceiverListMerge& Merge() { return list_; }
    std::int32_t Step() const { return step_; }
    void ShowProgress() const
    {
        if (progress_)
            progress_();
    }

    // The file being read: its records are those of the list from FileStart() on.
    std::size_t FileStart() const { return fileStart_; }
    // Whether a step of it was not stored.
    bool FileFailed() const { return fileFailed_; }
    void FailFile() { fileFailed_ = true; }
    // The receivers stored before the import that it gave rows.
    const std::set<std::int32_t>& FileBeforeIds() const { return fileBeforeIds_; }
    // Whether it gave any observation, stored or held.
    bool FileGaveObservations() const;

    // Adds the receiver's observations as rows; a receiver first stored now gets its row,
    // and position observations first. Numbered on from the file's rows of the receiver.
    // Rows over of the receiver, where given, are written over first (DBManager::AddFBs);
    // overTaken gets how many were.
    bool StoreOwned(receiver_struct& r, const TransponderKey& key, std::span<const OverRow> over = {},
                    std::size_t* overTaken = nullptr);
    // The rows the file's records hold as read: each keeps the index the file gave it, and
    // is counted. Once per row: held rows are released once taken.
    void SetFileIndexesAndCountHeldRows();
    void ReleaseHeld();

    // After a commit: what it stored is kept, or, rolled back, forgotten with the ids of the
    // receivers it wrote.
    void EndCommit(bool committed, std::int32_t lastReceiver);
    void ForgetReceiversAfter(std::int32_t lastReceiver);
    // What was stored since the last commit that held, forgotten.
    void ForgetUncommitted();
    // A receiver whose position observations stay where they are stored.
    void MarkPositioned(const TransponderKey& key) { positioned_.Insert(key); }
    // Stored receivers whose rows changed, marked unsolved in the database: solved again.
    // Those of keepTheirFiles hold rows of the same files as before (they lost rows of a file
    // and took new ones of it): the file each belongs to stays.
    void Touch(const std::set<std::int32_t>& ids, const std::set<std::int32_t>& keepTheirFiles = {});

    // After a file, read whole or not: what it stored is final.
    void EndFile();

    // The receivers that got observations.
    bool IsWritten(const TransponderKey& key) const { return written_.Contains(key); }
    const std::set<TransponderKey>& Written() const { return written_.All(); }
    // The stored receivers whose rows a file changed.
    const std::set<std::int32_t>& Touched() const { return touched_; }
    // Those of them that may belong to another file now.
    const std::set<std::int32_t>& FilesMayChange() const { return filesMayChange_; }

private:
    // Receivers known to be stored, with those learned since the last commit that held: a
    // rollback forgets those.
    class StoredKeys {
    public:
        bool Contains(const TransponderKey& key) const { return keys_.count(key) > 0; }
        void Insert(const TransponderKey& key)
        {
            if (keys_.insert(key).second)
                fresh_.push_back(key);
        }
        void Keep() { fresh_.clear(); }
        void Forget()
        {
            for (const TransponderKey& key : fresh_)
                keys_.erase(key);
            fresh_.clear();
        }
        const std::set<TransponderKey>& All() const { return keys_; }

    private:
        std::set<TransponderKey> keys_;
        std::vector<TransponderKey> fresh_;
    };

    DBManager& manager_;
    RereadRows stored_;
    std::vector<receiver_struct>& transponders_;
    const std::set<TransponderKey> before_;
    const std::int32_t step_;
    const std::function<void()> progress_;
    StoredKeys written_;
    StoredKeys positioned_;  // receivers known to have position observations stored
    ReceiverListMerge list_;
    std::set<std::int32_t> touched_;
    std::set<std::int32_t> filesMayChange_;

    // The file being read: its records from fileStart_ on.
    std::size_t fileStart_;
    bool fileFailed_ = false;                     // a step of it was not stored
    std::set<std::int32_t> fileBeforeIds_;        // receivers stored before the import it gave rows
    std::size_t fileObservations_ = 0;            // the observations its records gave
    std::map<TransponderKey, std::int32_t> next_;  // the number of each receiver's next observation
};
