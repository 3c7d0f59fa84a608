#pragma once
// What the benchmarks that drive the main window share: boxes and dialogs answered without
// a person, and waiting on the window's events as the program's own loop does.
#include <QDialog>
#include <QEventLoop>
#include <QTimer>

#include <cstdio>
#include <functional>

#include "Benchmessages.h"
#include "framework/app/Messageservice.h"
#include "framework/gui/Modalseam.h"
#include "framework/gui/Qtsynchronizer.h"

namespace Bench {

// Installed while it lives: boxes answered with their first button, dialogs accepted,
// calls from workers run on the window thread.
class WindowServices {
public:
    WindowServices()
    {
        App::SetMessageService(&boxes_);
        App::SetSynchronizer(&synchronizer_);
        Gui::SetModalRunner([](QDialog& dialog) {
            std::fprintf(stderr, "dialog: %s (accepted)\n", dialog.windowTitle().toStdString().c_str());
            return static_cast<int>(QDialog::Accepted);
        });
    }
    ~WindowServices()
    {
        App::SetSynchronizer(nullptr);
        App::SetMessageService(nullptr);
    }
    WindowServices(const WindowServices&) = delete;
    WindowServices& operator=(const WindowServices&) = delete;

private:
    AnsweringMessageService boxes_;
    Gui::QtSynchronizer synchronizer_;
};

// The window's events until the condition no longer holds, run by an event loop as the
// program's own: it sleeps until an event comes, and a timer looks at the condition.
// (processEvents with a time limit does not wait for events, so a loop of it spins.)
inline void WaitWhile(const std::function<bool()>& busy)
{
    if (!busy())
        return;
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (!busy())
            loop.quit();
    });
    check.start(10);
    loop.exec();
}

}  // namespace Bench
