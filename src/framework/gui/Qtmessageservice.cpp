#include "framework/gui/Qtmessageservice.h"

#include <QApplication>

#include "framework/gui/Messageboxes.h"
#include "framework/gui/Qtsynchronizer.h"

namespace Gui {

QtMessageService::QtMessageService(QObject* parent) : QObject(parent) {}

int QtMessageService::ShowMessage(App::MessageKind kind, const std::string& text, int buttons)
{
    if (OnWindowThread())
        return ShowMessageBox(text, kind, buttons);
    int result = App::IDOK;
    QMetaObject::invokeMethod(
        this, [&] { result = ShowMessageBox(text, kind, buttons); }, Qt::BlockingQueuedConnection);
    return result;
}

void QtMessageService::PushCursor(App::CursorKind kind)
{
    const Qt::CursorShape shape = kind == App::CursorKind::Wait ? Qt::WaitCursor : Qt::BusyCursor;
    if (OnWindowThread())
        QApplication::setOverrideCursor(shape);
    else
        QMetaObject::invokeMethod(this, [shape] { QApplication::setOverrideCursor(shape); }, Qt::QueuedConnection);
}

void QtMessageService::PopCursor()
{
    if (OnWindowThread())
        QApplication::restoreOverrideCursor();
    else
        QMetaObject::invokeMethod(this, [] { QApplication::restoreOverrideCursor(); }, Qt::QueuedConnection);
}

}  // namespace Gui
