#include "framework/gui/Winplacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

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
}

void ReadFromForm(win_parms_struct& parms, const QWidget& form)
{
    parms.Top = form.y();
    parms.Left = form.x();
    parms.Height = form.height();
    parms.Width = form.width();
}

}  // namespace Gui
