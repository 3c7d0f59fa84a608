/*
 * Records every message box and cursor request under one mutex, so calls from any thread are kept
 * apart. Boxes are answered from a queue the test scripts, falling back to the buttons' default
 * once the queue runs dry.
 */
#include "support/Recordingmessageservice.h"

namespace TestSupport {

int RecordingMessageService::ShowMessage(App::MessageKind kind, const std::string& text, int buttons)
{
    std::lock_guard lock(mutex_);
    messages_.push_back({kind, text, buttons});
    // An unscripted box gets the default result for its buttons, so tests that script nothing
    // still see each question go the usual way.
    if (answers_.empty())
        return App::DefaultButtonResult(buttons);
    int answer = answers_.front();
    answers_.pop_front();
    return answer;
}

void RecordingMessageService::PushCursor(App::CursorKind kind)
{
    std::lock_guard lock(mutex_);
    cursorStack_.push_back(kind);
    cursorHistory_.push_back(kind);
}

void RecordingMessageService::PopCursor()
{
    std::lock_guard lock(mutex_);
    // Popping an empty stack is ignored; the history keeps every push regardless of pops.
    if (!cursorStack_.empty())
        cursorStack_.pop_back();
}

void RecordingMessageService::ScriptAnswers(std::vector<int> answers)
{
    std::lock_guard lock(mutex_);
    // Replaces any answers not yet used instead of appending to them.
    answers_.assign(answers.begin(), answers.end());
}

void RecordingMessageService::Clear()
{
    std::lock_guard lock(mutex_);
    // Only the boxes are forgotten; scripted answers and cursor records stay.
    messages_.clear();
}

std::vector<RecordedMessage> RecordingMessageService::Messages() const
{
    std::lock_guard lock(mutex_);
    return messages_;
}

std::vector<std::string> RecordingMessageService::Texts() const
{
    std::lock_guard lock(mutex_);
    std::vector<std::string> texts;
    for (const auto& m : messages_)
        texts.push_back(m.text);
    return texts;
}

int RecordingMessageService::CursorDepth() const
{
    std::lock_guard lock(mutex_);
    return static_cast<int>(cursorStack_.size());
}

std::vector<App::CursorKind> RecordingMessageService::CursorHistory() const
{
    std::lock_guard lock(mutex_);
    return cursorHistory_;
}

}  // namespace TestSupport
