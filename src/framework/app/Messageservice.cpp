/*
 * Routes the core's message boxes, work questions and cursor changes to the installed
 * MessageService, and cross-thread calls to the installed Synchronizer. Each is an atomic pointer
 * read once per call. When none is installed, a console service that prints and takes the default
 * button stands in, and so does a synchronizer that runs the call at once. Every box answer passes
 * through NormaliseMessageResult. Installing never takes ownership, so the caller keeps the object
 * alive while it is installed.
 */
#include "framework/app/Messageservice.h"

#include <atomic>
#include <cstdio>

#include "framework/utils/Pathutils.h"

namespace App {
namespace {

// Without a window (command-line tools, core tests) a box prints its text and
// takes the first button, so no run waits for an answer nobody can give.
class ConsoleMessageService final : public MessageService {
public:
    int ShowMessage(MessageKind kind, const std::string& text, int buttons) override
    {
        // Any kind other than Information, Warning or Question, that is Error, prints as "Error".
        const char* title = kind == MessageKind::Information ? "Information"
                            : kind == MessageKind::Warning   ? "Warning"
                            : kind == MessageKind::Question  ? "Question"
                                                             : "Error";
        std::fprintf(stderr, "%s: %s\n", title, text.c_str());
        // MB_YESNO | MB_DEFBUTTON2 (0x104) prints the text and answers IDNO without reading any
        // input.
        return DefaultButtonResult(buttons);
    }
    // The console has no cursor, so pushes and pops do nothing.
    void PushCursor(CursorKind) override {}
    void PopCursor() override {}
};

class InlineSynchronizer final : public Synchronizer {
public:
    void Synchronize(const std::function<void()>& call) override { call(); }
};

ConsoleMessageService consoleService;
InlineSynchronizer inlineSynchronizer;
std::atomic<MessageService*> currentService{nullptr};
std::atomic<Synchronizer*> currentSynchronizer{nullptr};

}  // namespace

int NormaliseMessageResult(int result)
{
    // IDOK itself and any unknown value, such as 0 or -1, both come back as IDOK.
    switch (result) {
    case IDCANCEL:
    case IDABORT:
    case IDRETRY:
    case IDIGNORE:
    case IDYES:
    case IDNO:
        return result;
    default:
        return IDOK;
    }
}

int DefaultButtonResult(int buttons)
{
    const bool second = SecondButtonIsDefault(buttons);
    // ButtonSetOf strips the default flag, so 0x103 gives MB_YESNOCANCEL with the second button as
    // default, which answers IDNO.
    switch (ButtonSetOf(buttons)) {
    case MB_YESNOCANCEL:
    case MB_YESNO:
        return second ? IDNO : IDYES;
    case MB_RETRYCANCEL:
        return second ? IDCANCEL : IDRETRY;
    case MB_OKCANCEL:
        return second ? IDCANCEL : IDOK;
    default:
        return IDOK;
    }
}

MessageService* SetMessageService(MessageService* service)
{
    // Answers the previous service so that a caller can reinstall it when done.
    return currentService.exchange(service);
}

MessageService& GetMessageService()
{
    MessageService* service = currentService.load();
    return service ? *service : consoleService;
}

Synchronizer* SetSynchronizer(Synchronizer* synchronizer)
{
    return currentSynchronizer.exchange(synchronizer);
}

Synchronizer& GetSynchronizer()
{
    Synchronizer* synchronizer = currentSynchronizer.load();
    return synchronizer ? *synchronizer : inlineSynchronizer;
}

int ShowInformationMessage(const std::string& text, int buttons)
{
    return NormaliseMessageResult(GetMessageService().ShowMessage(MessageKind::Information, text, buttons));
}

int ShowWarningMessage(const std::string& text, int buttons)
{
    return NormaliseMessageResult(GetMessageService().ShowMessage(MessageKind::Warning, text, buttons));
}

int ShowQuestionMessage(const std::string& text, int buttons)
{
    return NormaliseMessageResult(GetMessageService().ShowMessage(MessageKind::Question, text, buttons));
}

int ShowErrorMessage(const std::string& text, int buttons)
{
    return NormaliseMessageResult(GetMessageService().ShowMessage(MessageKind::Error, text, buttons));
}

int ShowFileAccessError(const std::string& path)
{
    return ShowErrorMessage(Utils::FileAccessErrorText(path), MB_OKCANCEL);
}

int AskAboutWork(MessageKind kind, const std::string& text, int buttons, const std::function<bool()>& stillAsked)
{
    // Work that has already ended answers IDCANCEL without any box being shown.
    if (!stillAsked())
        return IDCANCEL;
    return NormaliseMessageResult(GetMessageService().ShowWorkQuestion(kind, text, buttons, stillAsked));
}

void WorkStateChanged() { GetMessageService().WithdrawEndedQuestions(); }

}  // namespace App

TWaitCursor::TWaitCursor() { App::GetMessageService().PushCursor(App::CursorKind::Wait); }
// The pop goes to whichever service is current at destruction, so the service should stay the same
// while one of these objects lives.
TWaitCursor::~TWaitCursor() { App::GetMessageService().PopCursor(); }
TAppStartCursor::TAppStartCursor() { App::GetMessageService().PushCursor(App::CursorKind::AppStart); }
TAppStartCursor::~TAppStartCursor() { App::GetMessageService().PopCursor(); }
