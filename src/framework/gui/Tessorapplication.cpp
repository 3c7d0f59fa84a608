/*
 * The application object registers the primary screen's geometry as the screen-size source for as
 * long as it exists, and installs the wheel focus rule on itself. It also wraps every event
 * dispatch so that an exception from a handler is shown in an error box.
 */
#include "framework/gui/Tessorapplication.h"

#include <QScreen>

#include "framework/app/Messageservice.h"
#include "framework/app/Screengeometry.h"
#include "framework/gui/Controlutils.h"

namespace Gui {

void ShowException(const App::Exception& e)
{
    App::ShowErrorMessage(e.Message(), App::MB_OK);
}

screen_geometry_struct PrimaryScreenGeometry()
{
    screen_geometry_struct geometry;
    const QScreen* screen = QGuiApplication::primaryScreen();
    // With no primary screen, the struct is returned as default-constructed.
    if (!screen)
        return geometry;
    const QRect whole = screen->geometry();
    const QRect work = screen->availableGeometry();
    geometry.Width = whole.width();
    geometry.Height = whole.height();
    // The work area's corner is measured from the screen's own origin. A screen at x 1920 whose
    // work area starts at x 1968 gives WorkAreaLeft 48.
    geometry.WorkAreaLeft = work.left() - whole.left();
    geometry.WorkAreaTop = work.top() - whole.top();
    return geometry;
}

// New projects size their default windows from the screen in use; every window follows
// the one wheel rule.
TessorApplication::TessorApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    SetScreenGeometryProvider(&PrimaryScreenGeometry);
    InstallWheelFocusRule(*this);
}

// The provider is unregistered when the application object goes.
TessorApplication::~TessorApplication() { SetScreenGeometryProvider(nullptr); }

bool TessorApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const App::Exception& e) {
        ShowException(e);
    } catch (...) {
        ShowException(App::Exception(""));
    }
    // After a caught exception, the event counts as not handled.
    return false;
}

}  // namespace Gui
