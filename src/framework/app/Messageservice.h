#pragma once
// The seam through which the core reaches the person at the screen. The window layer
// installs Qt implementations; tests install recording fakes with scripted answers.
#include <functional>
#include <string>

#include "framework/app/Synchronizer.h"

namespace App {

// Windows button-set codes taken by the message boxes.
enum MessageButtons : int {
    MB_OK = 0,
    MB_OKCANCEL = 1,
    MB_YESNOCANCEL = 3,
    MB_YESNO = 4,
    MB_RETRYCANCEL = 5,
    // Or-ed with a set: its second button (No, Cancel) is the default, for questions whose
    // first answer removes something.
    MB_DEFBUTTON2 = 0x100,
};

// The button set of a code, without its default-button flag.
inline int ButtonSetOf(int buttons) { return buttons & 0xF; }
inline bool SecondButtonIsDefault(int buttons) { return (buttons & MB_DEFBUTTON2) != 0; }

// Windows button identifiers returned by the message boxes.
enum MessageResult : int {
    IDOK = 1,
    IDCANCEL = 2,
    IDABORT = 3,
    IDRETRY = 4,
    IDIGNORE = 5,
    IDYES = 6,
    IDNO = 7,
};

// A question (whether to save, apply, go on) comes as a Question, whatever else the box says.
enum class MessageKind { Information, Warning, Error, Question };
enum class CursorKind { Wait, AppStart };

// Normalises any answer to the identifiers the callers know (anything else is OK).
int NormaliseMessageResult(int result);

class MessageService {
public:
    virtual ~MessageService() = default;
    // Shows one modal box and answers the Windows identifier of the button pressed.
    virtual int ShowMessage(MessageKind kind, const std::string& text, int buttons) = 0;
    // A question about work under way, asked on the window thread: a box that goes by
    // itself (answering IDCANCEL) once WithdrawEndedQuestions finds stillAsked false. A
    // service that cannot close a box asks it as a plain one.
    virtual int ShowWorkQuestion(MessageKind kind, const std::string& text, int buttons,
                                 const std::function<bool()>& stillAsked)
    {
        (void)stillAsked;
        return ShowMessage(kind, text, buttons);
    }
    virtual void WithdrawEndedQuestions() {}
    virtual void PushCursor(CursorKind kind) = 0;
    virtual void PopCursor() = 0;
};

// Installs a service (nullptr restores the console fallback); answers the previous one.
MessageService* SetMessageService(MessageService* service);
MessageService& GetMessageService();
Synchronizer* SetSynchronizer(Synchronizer* synchronizer);
Synchronizer& GetSynchronizer();

int ShowInformationMessage(const std::string& text, int buttons = MB_OK);
int ShowWarningMessage(const std::string& text, int buttons = MB_OK);
int ShowErrorMessage(const std::string& text, int buttons = MB_OK);
// A question: the question icon and the title "Question".
int ShowQuestionMessage(const std::string& text, int buttons = MB_YESNO);

// Asks whether to stop (or close during) work under way, on the window thread, while
// stillAsked answers true. Work that ends meanwhile takes the question away: the box goes
// and the answer is IDCANCEL, so an answer given after the end does nothing. The work's
// owner calls WorkStateChanged whenever work starts or ends.
int AskAboutWork(MessageKind kind, const std::string& text, int buttons, const std::function<bool()>& stillAsked);
void WorkStateChanged();

// The file access error of errno for path (Utils::FileAccessErrorText) in an error box
// with OK and Cancel; answers the button pressed.
int ShowFileAccessError(const std::string& path);

// The default answer of a button set: the first button (OK, Yes or Retry), or the second
// (No, Cancel) under MB_DEFBUTTON2.
int DefaultButtonResult(int buttons);

}  // namespace App

// Scope objects: the hourglass (or application-start) cursor while they live.
class TWaitCursor {
public:
    TWaitCursor();
    ~TWaitCursor();
    TWaitCursor(const TWaitCursor&) = delete;
    TWaitCursor& operator=(const TWaitCursor&) = delete;
};

class TAppStartCursor {
public:
    TAppStartCursor();
    ~TAppStartCursor();
    TAppStartCursor(const TAppStartCursor&) = delete;
    TAppStartCursor& operator=(const TAppStartCursor&) = delete;
};
