#include "framework/gui/Messageboxes.h"

#include <QApplication>
#include <QCursor>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>

namespace Gui {
namespace {

bool OnWindowThread()
{
    return QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
}

QMessageBox::StandardButtons ButtonsOf(int buttons)
{
    switch (buttons) {
    case App::MB_OKCANCEL:
        return QMessageBox::Ok | QMessageBox::Cancel;
    case App::MB_YESNOCANCEL:
        return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case App::MB_YESNO:
        return QMessageBox::Yes | QMessageBox::No;
    case App::MB_RETRYCANCEL:
        return QMessageBox::Retry | QMessageBox::Cancel;
    default:
        return QMessageBox::Ok;
    }
}

int ResultOf(int standardButton)
{
    switch (standardButton) {
    case QMessageBox::Cancel:
        return App::IDCANCEL;
    case QMessageBox::Abort:
        return App::IDABORT;
    case QMessageBox::Retry:
        return App::IDRETRY;
    case QMessageBox::Ignore:
        return App::IDIGNORE;
    case QMessageBox::Yes:
        return App::IDYES;
    case QMessageBox::No:
        return App::IDNO;
    default:
        return App::IDOK;
    }
}

}  // namespace

QString MessageTitle(App::MessageKind kind)
{
    switch (kind) {
    case App::MessageKind::Information:
        return QStringLiteral("Information");
    case App::MessageKind::Warning:
        return QStringLiteral("Warning");
    default:
        return QStringLiteral("Error");
    }
}

QtMessageService::QtMessageService(QObject* parent) : QObject(parent) {}

int QtMessageService::ShowMessage(App::MessageKind kind, const std::string& text, int buttons)
{
    const QString qtext = QString::fromStdString(text);
    if (OnWindowThread())
        return ShowOnWindowThread(kind, qtext, buttons);
    int result = App::IDOK;
    QMetaObject::invokeMethod(
        this, [&] { result = ShowOnWindowThread(kind, qtext, buttons); }, Qt::BlockingQueuedConnection);
    return result;
}

int QtMessageService::ShowOnWindowThread(App::MessageKind kind, const QString& text, int buttons)
{
    QMessageBox::Icon icon = kind == App::MessageKind::Information ? QMessageBox::Information
                             : kind == App::MessageKind::Warning   ? QMessageBox::Warning
                                                                   : QMessageBox::Critical;
    QMessageBox box(icon, MessageTitle(kind), text, ButtonsOf(buttons), QApplication::activeWindow());
    box.setObjectName(QStringLiteral("MessageBox"));
    box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    QApplication::beep();
    // The arrow over the box; whatever cursor was in force comes back afterwards.
    QApplication::setOverrideCursor(Qt::ArrowCursor);
    const int pressed = box.exec();
    QApplication::restoreOverrideCursor();
    QAbstractButton* clicked = box.clickedButton();
    int standard = clicked ? box.standardButton(clicked) : pressed;
    if (!clicked && (box.standardButtons() & QMessageBox::Cancel))
        standard = QMessageBox::Cancel;  // closed with Escape or the title bar
    return ResultOf(standard);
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

QtSynchronizer::QtSynchronizer(QObject* parent) : QObject(parent) {}

void QtSynchronizer::Synchronize(const std::function<void()>& call)
{
    if (OnWindowThread()) {
        call();
        return;
    }
    QMetaObject::invokeMethod(this, [&call] { call(); }, Qt::BlockingQueuedConnection);
}

}  // namespace Gui
