/*
 * Captures a widget's position, size, state and visibility into win_parms_struct, and puts the
 * position and size back. ApplyWinParms clamps the bounds to the screen work area through
 * ClampWinParms, then undoes them if IsOnAMonitor finds the window on no monitor.
 */
#include "framework/gui/Winparms.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace Gui {

win_parms_struct GetWinParms(const QWidget* form)
{
    win_parms_struct parms;
    // A null form gives the struct's defaults.
    if (!form)
        return parms;
    parms.Top = form->y();
    parms.Left = form->x();
    parms.Height = form->height();
    parms.Width = form->width();
    const Qt::WindowStates state = form->windowState();
    parms.State = state.testFlag(Qt::WindowMinimized) ? 1 : state.testFlag(Qt::WindowMaximized) ? 2 : 0;
    parms.Visible = form->isVisible();
    return parms;
}

QRect ClampWinParms(const win_parms_struct& parms, const QRect& workArea, int desktopWidth)
{
    if (parms.Height < 10 || parms.Width < 10)
        return {};
    int top = parms.Top;
    if (top < 0)
        top = 0;
    // Top is clamped against the work area height, but left against the whole desktop width. With
    // a 1040-pixel-high work area, a top of 1100 becomes 1020.
    if (top > workArea.height() - 20)
        top = workArea.height() - 20;
    int left = parms.Left;
    if (left < 0)
        left = 0;
    if (left > desktopWidth - 20)
        left = desktopWidth - 20;
    const int height = std::min<int>(parms.Height, workArea.height());
    const int width = std::min<int>(parms.Width, workArea.width());
    return QRect(left, top, width, height);
}

void ApplyWinParms(QWidget* form, const win_parms_struct& parms)
{
    if (!form)
        return;
    QScreen* screen = form->screen() ? form->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect desktop = screen->virtualGeometry();
    const QRect bounds = ClampWinParms(parms, screen->availableGeometry(), desktop.width());
    // An empty rectangle means the placement is too small to apply.
    if (bounds.isEmpty())
        return;
    const QPoint oldPosition = form->pos();
    const QSize oldSize = form->size();
    form->move(bounds.topLeft());
    form->resize(bounds.size());
    // The old position and size come back when the new bounds meet no screen.
    if (!IsOnAMonitor(form)) {
        form->move(oldPosition);
        form->resize(oldSize);
    }
}

bool IsOnAMonitor(const QWidget* form)
{
    if (!form)
        return false;
    // The frame geometry includes the window frame, so a window whose title bar alone meets a
    // screen still counts.
    const QRect frame = form->frameGeometry();
    for (QScreen* screen : QGuiApplication::screens())
        if (screen->geometry().intersects(frame))
            return true;
    return false;
}

}  // namespace Gui
