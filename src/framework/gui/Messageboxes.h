#pragma once
#include <QObject>
#include <QString>

#include "framework/app/Messageservice.h"

class QMessageBox;

namespace Gui {

// The message boxes and cursors of the core, shown on the window thread. A request
// from another thread is marshalled there and waits for the answer.
class QtMessageService final : public QObject, public App::MessageService {
    Q_OBJECT
public:
    explicit QtMessageService(QObject* parent = nullptr);

    int ShowMessage(App::MessageKind kind, const std::string& text, int buttons) override;
    void PushCursor(App::CursorKind kind) override;
    void PopCursor() override;

private:
    int ShowOnWindowThread(App::MessageKind kind, const QString& text, int buttons);
};

// Runs calls on the window thread; inline when already there.
class QtSynchronizer final : public QObject, public App::Synchronizer {
    Q_OBJECT
public:
    explicit QtSynchronizer(QObject* parent = nullptr);
    void Synchronize(const std::function<void()>& call) override;
};

// Title of the box of each kind.
QString MessageTitle(App::MessageKind kind);

}  // namespace Gui
