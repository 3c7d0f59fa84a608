#include "shell/Importjob.h"

#include <QTimer>
#include <algorithm>
#include <chrono>

#include "framework/app/Messageservice.h"

ImportJob::ImportJob(QObject& receiver, ImportHost& window, const Gui::Session& session,
                     const tessor_parms_struct& parms, const ImportState& lists, const std::string& statusText)
    : Parms(parms), Context(Parms, Lists, *this), receiver_(&receiver), window_(window), session_(session),
      windowLists_(&lists), statusText_(statusText)
{
}

void ImportJob::CopyLists()
{
    if (windowLists_ == nullptr)
        return;
    Lists = *windowLists_;
    windowLists_ = nullptr;
    listsCopiedOn_ = std::this_thread::get_id();
}

void ImportJob::TakeInto(ImportState& lists, tessor_parms_struct& parms)
{
    // Swapped, not assigned: the window's lists as they were are freed with the job.
    std::swap(lists, Lists);
    // The only fields of the main set an import finds out.
    parms.has_pinger_positions = Parms.has_pinger_positions;
    parms.has_receiver_positions = Parms.has_receiver_positions;
}

void ImportJob::SetStatusText(const std::string& text)
{
    statusText_ = text;
    ImportHost* window = &window_;
    QMetaObject::invokeMethod(receiver_, [window, text] { window->SetStatusText(text); }, Qt::QueuedConnection);
}

std::int32_t ImportJob::AskSpsFormatRevision(const std::string& path)
{
    std::int32_t answer = 0;
    App::GetSynchronizer().Synchronize([this, &path, &answer] { answer = window_.AskSpsFormatRevision(path); });
    return answer;
}

bool ImportJob::ReportProgress(std::int64_t done, std::int64_t total)
{
    // Per mille reaches 1000 only once done reaches the total, as the window's bar expects.
    progress_->perMille = total > 0 ? static_cast<int>(std::clamp<std::int64_t>(done, 0, total) * 1000 / total) : -1;
    if (!progress_->queued.exchange(true)) {
        QObject* receiver = receiver_;
        ImportHost* window = &window_;
        QMetaObject::invokeMethod(
            receiver, [receiver, window, box = progress_] { ShowProgress(receiver, window, box); },
            Qt::QueuedConnection);
    }
    return !IsClosing();
}

void ImportJob::ShowProgress(QObject* receiver, ImportHost* window, const std::shared_ptr<ProgressMailbox>& box)
{
    if (box->ended)
        return;
    const int shown = box->perMille;
    if (shown < 0)
        window->ReportProgress(0, 0);
    else
        window->ReportProgress(shown, 1000);
    // A while later the bar takes what came meanwhile, so that it shows where the work
    // stands also when the work then goes quiet, and the window is asked at most so often.
    QTimer::singleShot(ProgressInterval, receiver, [receiver, window, box, shown] {
        box->queued = false;
        if (box->perMille != shown && !box->queued.exchange(true))
            ShowProgress(receiver, window, box);
    });
}

void ImportJob::ShowLogWindow(const std::string& caption, const std::vector<std::string>& lines)
{
    ImportHost* window = &window_;
    QMetaObject::invokeMethod(
        receiver_, [window, caption, lines] { window->ShowLogWindow(caption, lines); }, Qt::QueuedConnection);
}
