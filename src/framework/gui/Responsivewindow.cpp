#include "framework/gui/Responsivewindow.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include "framework/app/Responsiveness.h"

namespace Gui {

void InstallResponsivenessHook()
{
    App::SetResponsivenessHook([] {
        static bool inside = false;  // a box shown from the events run here waits its turn
        static QElapsedTimer since;
        if (inside)
            return;
        if (since.isValid() && since.elapsed() < MaxEventGapMs)
            return;
        QCoreApplication* app = QCoreApplication::instance();
        // Only the window thread runs its events; a worker's passes never do.
        if (app == nullptr || QThread::currentThread() != app->thread())
            return;
        inside = true;
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        inside = false;
        since.start();
    });
}

}  // namespace Gui
