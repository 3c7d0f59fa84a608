#pragma once
#include <QObject>
#include <string>

#include "framework/app/Messageservice.h"

namespace Gui {

// The message boxes and cursors of the core, shown on the window thread. A request
// from another thread is marshalled there and waits for the answer.
class QtMessageService final : public QObject, public App::MessageService {
    Q_OBJECT
public:
    explicit QtMessageService(QObject* parent = nullptr);

    int ShowMessage(App::MessageKind kind, const std::string& text, int buttons) override;
    int ShowWorkQuestion(App::MessageKind kind, const std::string& text, int buttons,
                         const std::function<bool()>& stillAsked) override;
    void WithdrawEndedQuestions() override;
    void PushCursor(App::CursorKind kind) override;
    void PopCursor() override;
};

}  // namespace Gui
