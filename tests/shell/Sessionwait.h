#pragma once
// The main window's long work runs on its session's worker: tests start it as the window
// does and run the window thread's events until it has ended.
#include <QPushButton>
#include <string>

#include "Pumpuntil.h"
#include "shell/Fbmainform.h"
#include "shell/Importjob.h"
#include "shell/Plotspanel.h"

namespace TestSupport {

// Events until the window is idle again (every step of a command done).
inline bool WaitIdle(TFBMain& window, int milliseconds = 60000)
{
    return PumpUntil([&window] { return window.session.IsIdle(); }, milliseconds);
}

// Events until the steps before a run (or the output) have ended: idle, or a run exists.
inline bool WaitSettled(TFBMain& window, int milliseconds = 60000)
{
    return PumpUntil(
        [&window] {
            return window.session.IsIdle() || window.session.State() == Gui::SessionState::Running;
        },
        milliseconds);
}

// A click on a button of the window, and its work done up to a run.
inline void Press(TFBMain& window, const char* name)
{
    if (auto* button = window.findChild<QPushButton*>(QString::fromLatin1(name)))
        button->click();
    WaitSettled(window);
}

// Runs work as a job of the window and waits for it; answers what the work answered
// (false when the job was refused).
inline bool RunJobNow(TFBMain& window, Gui::SessionState state, const MainFrame::ImportWork& work)
{
    bool ok = false;
    if (!window.RunImport(state, work, [&ok](ImportJob& job) { ok = job.Ok; }))
        return false;
    WaitIdle(window);
    return ok;
}

// The changed input files compared and read as Plot and Start read them.
inline bool ImportNow(TFBMain& window, bool force = false)
{
    bool ok = false;
    if (!window.ImportChangedFiles(force, [&ok](ImportJob& job) { ok = job.Ok; }))
        return false;
    WaitIdle(window);
    return ok;
}

// List Observations as the popup gives it, its read waited for: the list opened, nullptr
// when none opened.
inline TObsList* ListObservationsNow(TFBMain& window)
{
    TObsList* opened = nullptr;
    if (window.Plots().ListObservations1Click([&opened](TObsList* list) { opened = list; }))
        WaitIdle(window);
    return opened;
}

inline bool ReadDatabaseNow(TFBMain& window, std::string* problem = nullptr)
{
    return RunJobNow(window, Gui::SessionState::Opening, [&window, problem](ImportJob& job) {
        return window.ReadDatabase(job.Context, problem);
    });
}

inline bool WriteDatabaseNow(TFBMain& window)
{
    return RunJobNow(window, Gui::SessionState::Saving,
                     [&window](ImportJob& job) { return window.WriteDatabase(job.Context, nullptr); });
}

}  // namespace TestSupport
