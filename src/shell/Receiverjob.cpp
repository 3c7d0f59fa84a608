/*
 * Carries one command's copy of the parameters and receivers to the worker and back, and paces its
 * progress reports. The work calls ReportProgress, directly or through the callable that Progress
 * returns. That call passes the numbers on to show_ at most once per interval and answers whether
 * to go on. KeepErrors and FailureText gather what went wrong into the text of one box for the
 * window.
 */
#include "shell/Receiverjob.h"

#include "database/Dbmanager.h"
#include "framework/utils/Stringutils.h"

namespace {
// The progress bar follows at most this often; the worker never waits for it.
constexpr std::chrono::milliseconds ProgressInterval(50);
}  // namespace

ReceiverJob::ReceiverJob(const tessor_parms_struct& parms, std::vector<receiver_struct> receivers,
                         std::function<void(std::int64_t, std::int64_t)> show, std::function<bool()> stopRequested)
    : Parms(parms), Receivers(std::move(receivers)), show_(std::move(show)), stopRequested_(std::move(stopRequested))
{
}

bool ReceiverJob::ReportProgress(std::int64_t done, std::int64_t total)
{
    const auto now = std::chrono::steady_clock::now();
    // The last call (done reaching total) is never held back, so the bar always ends full.
    if (show_ && (done >= total || now - shown_ >= ProgressInterval)) {
        shown_ = now;
        show_(done, total);
    }
    return !StopRequested();
}

bool ReceiverJob::StopRequested() const { return stopRequested_ && stopRequested_(); }

WorkProgress ReceiverJob::Progress()
{
    return [this](std::int64_t done, std::int64_t total) { return ReportProgress(done, total); };
}

void ReceiverJob::KeepErrors(const DBManager& db)
{
    Errors.insert(Errors.end(), db.Errors.begin(), db.Errors.end());
}

std::string ReceiverJob::FailureText(const std::string& command) const
{
    // With nothing to join, this is the thrown text alone, which is empty when the work ended
    // well.
    if (NotDone.empty() && Errors.empty())
        return Failure;
    std::string text = NotDone.empty() ? command + " was not completed:" : NotDone;
    // Hundreds of receivers failing alike give hundreds of lines; the box stays on the screen.
    if (!Errors.empty())
        text += "\n\n" + Utils::JoinFirstLines(Errors, 10, "errors");
    if (!Failure.empty())
        text += "\n\n" + Failure;
    return text;
}
