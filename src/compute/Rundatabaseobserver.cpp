/*
 * Serves a run's database reads and writes on the run's own connection, opened on first use and
 * closed by RunEnded. Result writes share a transaction that WriteTransponderResults opens and
 * closes by age, and FlushResults and RunEnded close early. The destructor commits one still left
 * open. A failed write or group commit puts the receiver's label into notStored_, and a failed
 * commit also queues messages that TakeDatabaseMessages hands over and clears.
 */
#include "compute/Rundatabaseobserver.h"

#include <utility>

#include "compute/Startrun.h"
#include "framework/app/Messageservice.h"
#include "model/Observationsourceindex.h"
#include "model/Observationsources.h"
#include "model/Recordtexts.h"

RunDatabaseObserver::RunDatabaseObserver(ComputeRunState& state, double groupSeconds)
    : state_(state),
      parms_(state.mainParms),
      sourceIndex_(std::make_shared<const ObservationSourceIndex>(state.sources, state.mainParms.Start_Year)),
      groupSeconds_(groupSeconds)
{
}

RunDatabaseObserver::~RunDatabaseObserver()
{
    // Driven without a run's end (a test's direct calls): what was written is kept.
    if (group_)
        group_->Commit();
}

DBManager& RunDatabaseObserver::Database()
{
    // The wait scope is made before the connection, so the connection's own opening counts against
    // the single allowance.
    if (!database_) {
        if (!busyWait_)
            busyWait_.emplace();
        database_ = std::make_unique<DBManager>(parms_);
        database_->SetSourceIndex(sourceIndex_);
        // Its only writes are the results.
        database_->HoldCountTriggersOff();
    }
    return *database_;
}

bool RunDatabaseObserver::CommitGroup(const std::string* currentLabel)
{
    if (!group_)
        return true;
    // Moved out before committing, so the group is closed whether or not the commit succeeds and
    // the next write starts a fresh one.
    std::unique_ptr<DBManager::ScopedTransaction> group = std::move(group_);
    const bool ok = group->Commit();
    if (!ok)
        for (const grouped_receiver_struct& receiver : grouped_) {
            notStored_.insert(receiver.standardLabel);
            if (!currentLabel || receiver.standardLabel != *currentLabel)
                messages_.push_back("Error writing database for transponder " + receiver.label);
        }
    grouped_.clear();
    return ok;
}

void RunDatabaseObserver::FlushResults() { CommitGroup(nullptr); }

bool RunDatabaseObserver::CompleteObservations(receiver_struct& receiver)
{
    return Database().CompleteRunObservations(receiver);
}

std::vector<std::string> RunDatabaseObserver::TakeDatabaseMessages() { return std::exchange(messages_, {}); }

void RunDatabaseObserver::RunEnded()
{
    CommitGroup(nullptr);
    // Its last close checkpoints the log on this thread.
    database_.reset();
    busyWait_.reset();
}

void RunDatabaseObserver::CheckRmdStatus(int row)
{
    if (row < 0 || row >= static_cast<int>(state_.receivers.size()))
        return;
    if (state_.receivers[static_cast<std::size_t>(row)].rmd.status == RmdStatus::Fail)
        App::ShowInformationMessage(RmdFailedMessage, App::MB_OK);
}

bool RunDatabaseObserver::ReadTransponderObservations(int /*row*/, receiver_struct& receiver)
{
    return Database().ReadRunObservations(receiver);
}

bool RunDatabaseObserver::WriteTransponderResults(int /*row*/, receiver_struct& receiver)
{
    DBManager& database = Database();
    const auto now = std::chrono::steady_clock::now();
    // Groups are used only with a positive groupSeconds and an open database; otherwise each write
    // stands alone.
    if (!group_ && groupSeconds_ > 0.0 && database.IsOpen()) {
        group_ = std::make_unique<DBManager::ScopedTransaction>(database, DBManager::ScopedTransaction::Writes::Results);
        groupStart_ = now;
        if (!group_->IsOpen())
            group_.reset();  // written alone, as without groups
    }
    const std::string standardLabel = StandardReceiverLabel(receiver);
    bool ok = database.WriteReceiverResults(receiver);
    if (!ok)
        notStored_.insert(standardLabel);
    if (ok && group_)
        grouped_.push_back({standardLabel, ReceiverLabel(receiver, "")});
    // Age uses the time taken before the write: with groupSeconds 0.2, a group opened at 0 s
    // closes after the receiver written at 0.25 s, that receiver included.
    if (group_ && std::chrono::duration<double>(now - groupStart_).count() >= groupSeconds_)
        ok = CommitGroup(&standardLabel) && ok;
    return ok;
}
