#pragma once
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "framework/app/Messageservice.h"

namespace TestSupport {

struct RecordedMessage {
    App::MessageKind kind;
    std::string text;
    int buttons;
};

// Records every box and cursor request; answers from a script, then the default button.
class RecordingMessageService : public App::MessageService {
public:
    int ShowMessage(App::MessageKind kind, const std::string& text, int buttons) override;
    void PushCursor(App::CursorKind kind) override;
    void PopCursor() override;

    void ScriptAnswers(std::vector<int> answers);
    // Forgets the boxes recorded so far.
    void Clear();
    std::vector<RecordedMessage> Messages() const;
    std::vector<std::string> Texts() const;
    int CursorDepth() const;
    std::vector<App::CursorKind> CursorHistory() const;

private:
    mutable std::mutex mutex_;
    std::vector<RecordedMessage> messages_;
    std::deque<int> answers_;
    std::vector<App::CursorKind> cursorStack_;
    std::vector<App::CursorKind> cursorHistory_;
};

// Installs a recording service for the life of the object and restores the previous one.
class ScopedRecordingMessageService : public RecordingMessageService {
public:
    ScopedRecordingMessageService() : previous_(App::SetMessageService(this)) {}
    ~ScopedRecordingMessageService() override { App::SetMessageService(previous_); }

private:
    App::MessageService* previous_;
};

}  // namespace TestSupport
