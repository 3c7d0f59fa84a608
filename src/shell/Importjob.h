#pragma once
// One import, database read or database write of the main window, done on the session's
// worker. The job works on copies of the window's lists and main set, so nothing the
// window shows or iterates changes under it; the window takes the lists back once the
// job has ended. The lists are copied on the worker, before the work, and the window's
// own go back with the job, which is let go of off the window thread: neither holds up
// the window however many receivers and observations they hold. What the import asks of
// the window reaches it as queued calls; only a question waits for its answer.
#include <QObject>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "framework/gui/Session.h"
#include "import/Importcontext.h"
#include "model/Tessordefinitions.h"

class ImportJob final : public ImportHost {
public:
    // The bar is shown at most this often; a report meanwhile waits for the next look.
    static constexpr std::chrono::milliseconds ProgressInterval{50};

    // window: the main window's own host, reached through queued calls on receiver.
    // lists: the window's, which it leaves as they are until CopyLists has taken them.
    ImportJob(QObject& receiver, ImportHost& window, const Gui::Session& session, const tessor_parms_struct& parms,
              const ImportState& lists, const std::string& statusText);
    // What the work left to show goes with it: another job's bar may be showing by then.
    ~ImportJob() override { EndProgress(); }
    ImportJob(const ImportJob&) = delete;
    ImportJob& operator=(const ImportJob&) = delete;

    tessor_parms_struct Parms;
    ImportState Lists;
    ImportContext Context;
    // What the work answered.
    bool Ok = false;
    std::string Problem;
    // Set by the import's calls: the list was filled from the database; the input files
    // were read.
    bool TranspondersWereLoaded = false;
    bool FilesRead = false;

    // On the worker, before the work: the window's lists into the job's.
    void CopyLists();
    // The thread that copied them.
    std::thread::id ListsCopiedOn() const { return listsCopiedOn_; }
    // The work has ended: its progress is no longer shown.
    void EndProgress() { progress_->ended = true; }

    // Window thread, once the job has ended: the lists, and what the import found of the
    // main set, into the window's. The window's lists as they were take the job's place,
    // to go with the job.
    void TakeInto(ImportState& lists, tessor_parms_struct& parms);

    std::string GetStatusText() override { return statusText_; }
    void SetStatusText(const std::string& text) override;
    std::int32_t AskSpsFormatRevision(const std::string& path) override;
    bool ReportProgress(std::int64_t done, std::int64_t total) override;
    bool IsClosing() override { return session_.StopRequested(); }
    void ClearTransponderList() override {}
    void RefreshTransponderList() override {}
    void SetImportBusy(bool) override {}
    void ShowLogWindow(const std::string& caption, const std::vector<std::string>& lines) override;
    void TranspondersLoaded() override { TranspondersWereLoaded = true; }

private:
    QObject* receiver_;  // the main window, which outlives its jobs
    ImportHost& window_;
    const Gui::Session& session_;
    const ImportState* windowLists_;  // until CopyLists
    std::thread::id listsCopiedOn_;
    std::string statusText_;
    // The work's latest progress in per mille (-1 without a total) and whether a call that
    // takes it to the window is under way; shared with that call, which may outlive the job.
    struct ProgressMailbox {
        std::atomic<int> perMille{-1};
        std::atomic<bool> queued{false};
        std::atomic<bool> ended{false};
    };
    std::shared_ptr<ProgressMailbox> progress_ = std::make_shared<ProgressMailbox>();
    static void ShowProgress(QObject* receiver, ImportHost* window, const std::shared_ptr<ProgressMailbox>& box);
};
