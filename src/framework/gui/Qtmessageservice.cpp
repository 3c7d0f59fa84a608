/*
 * Puts the core's message service on the message boxes and the cursor stack. On the window thread
 * each call goes straight to the Messageboxes functions. From another thread, ShowMessage blocks
 * until the queued box has answered, while cursor pushes and pops are posted without waiting.
 */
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
    // IDOK remains only if the queued call never runs; otherwise the box's answer replaces it.
    int result = App::IDOK;
    QMetaObject::invokeMethod(
        this, [&] { result = ShowMessageBox(text, kind, buttons); }, Qt::BlockingQueuedConnection);
    return result;
}

int QtMessageService::ShowWorkQuestion(App::MessageKind kind, const std::string& text, int buttons,
                                       const std::function<bool()>& stillAsked)
{
    // Only the windows ask about their work; from elsewhere it is a plain box.
    if (!OnWindowThread())
        return ShowMessage(kind, text, buttons);
    return ShowWorkQuestionBox(text, kind, buttons, stillAsked);
}

// Called off the window thread, this does nothing.
void QtMessageService::WithdrawEndedQuestions()
{
    if (OnWindowThread())
        WithdrawEndedWorkQuestions();
}

void QtMessageService::PushCursor(App::CursorKind kind)
{
    // Any kind other than Wait gets the busy cursor.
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
