#include "framework/gui/Winplacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QWidget>
#include <QWindow>
#include <algorithm>

namespace Gui {

void ApplyToForm(const win_parms_struct& parms, QWidget& form, QSize screen)
{
    if (!parms.FitsScreen(screen.width(), screen.height(), true))
        return;
    form.move(parms.Left, parms.Top);
    form.resize(parms.Width, parms.Height);
}

void ApplyToForm(const win_parms_struct& parms, QWidget& form)
{
    QScreen* screen = form.screen() ? form.screen() : QGuiApplication::primaryScreen();
    ApplyToForm(parms, form, screen ? screen->geometry().size() : QSize());
    KeepInsideScreen(form);
}

void ReadFromForm(win_parms_struct& parms, const QWidget& form)
{
    parms.Top = form.y();
    parms.Left = form.x();
    parms.Height = form.height();
    parms.Width = form.width();
}

bool HasPlacement(const win_parms_struct& parms) { return parms.Height >= 10 && parms.Width >= 10; }

QRect AvailableArea(const QWidget& form)
{
    const QScreen* screen = form.screen() ? form.screen() : QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

QMargins FrameAllowance(const QWidget& form)
{
    const QWindow* window = form.windowHandle();
    if (window && window->isVisible()) {
        const QMargins own = window->frameMargins();
        if (!own.isNull())
            return own;
    }
    // Off screen no window manager draws a frame.
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        return {};
    const int border = std::max(form.style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth), 4);
    const int title = std::max(form.style()->pixelMetric(QStyle::PM_TitleBarHeight), 24);
    return QMargins(border, title + border, border, border);
}

QRect FitInside(const QRect& client, const QMargins& frame, const QRect& area, QSize minimum)
{
    if (area.isEmpty())
        return client;
    const int roomWidth = area.width() - frame.left() - frame.right();
    const int roomHeight = area.height() - frame.top() - frame.bottom();
    // Never grown: only what does not fit is shrunk, down to the minimum.
    const int width = client.width() > roomWidth ? std::max(roomWidth, minimum.width()) : client.width();
    const int height = client.height() > roomHeight ? std::max(roomHeight, minimum.height()) : client.height();
    // Frame position: right and bottom edges pulled in first, so the top-left (title bar
    // and menus) wins when the form is larger than the area.
    int left = client.left() - frame.left();
    int top = client.top() - frame.top();
    left = std::min(left, area.right() + 1 - (width + frame.left() + frame.right()));
    top = std::min(top, area.bottom() + 1 - (height + frame.top() + frame.bottom()));
    left = std::max(left, area.left());
    top = std::max(top, area.top());
    return QRect(left + frame.left(), top + frame.top(), width, height);
}

void KeepInsideScreen(QWidget& form)
{
    const QMargins frame = FrameAllowance(form);
    const QRect client(form.pos() + QPoint(frame.left(), frame.top()), form.size());
    const QSize minimum = form.minimumSize().expandedTo(form.minimumSizeHint());
    const QRect fitted = FitInside(client, frame, AvailableArea(form), minimum);
    if (fitted.size() != form.size())
        form.resize(fitted.size());
    const QPoint framePosition = fitted.topLeft() - QPoint(frame.left(), frame.top());
    if (framePosition != form.pos())
        form.move(framePosition);
}

}  // namespace Gui
