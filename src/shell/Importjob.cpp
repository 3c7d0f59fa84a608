#include "shell/Importjob.h"

#include "framework/app/Messageservice.h"

namespace {
// The progress bar follows at most this often; the worker never waits for it.
constexpr std::chrono::milliseconds ProgressInterval(50);
}  // namespace

ImportJob::ImportJob(QObject& receiver, ImportHost& window, const Gui::Session& session,
                     const tessor_parms_struct& parms, const ImportState& lists, const std::string& statusText)
    : Parms(parms), Lists(lists), Context(Parms, Lists, *this), receiver_(&receiver), window_(window),
      session_(session), statusText_(statusText)
{
}

void ImportJob::TakeInto(ImportState& lists, tessor_parms_struct& parms)
{
    lists = std::move(Lists);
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
    const auto now = std::chrono::steady_clock::now();
    if (done >= total || now - progressShown_ >= ProgressInterval) {
        progressShown_ = now;
        ImportHost* window = &window_;
        QMetaObject::invokeMethod(
            receiver_, [window, done, total] { window->ReportProgress(done, total); }, Qt::QueuedConnection);
    }
    return !IsClosing();
}

void ImportJob::ShowLogWindow(const std::string& caption, const std::vector<std::string>& lines)
{
    ImportHost* window = &window_;
    QMetaObject::invokeMethod(
        receiver_, [window, caption, lines] { window->ShowLogWindow(caption, lines); }, Qt::QueuedConnection);
}
