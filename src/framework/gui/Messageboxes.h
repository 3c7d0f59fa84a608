#pragma once
#include <QDialog>
#include <QString>
#include <functional>
#include <vector>

#include "framework/app/Messageservice.h"

class QLabel;
class QPushButton;

namespace Gui {

// The three boxes of the system; windows call these (through the installed service,
// so tests can fake them).
using App::ShowErrorMessage;
using App::ShowInformationMessage;
using App::ShowWarningMessage;

// The box itself: title and icon of the kind, the buttons of a Windows button-set code.
// Escape and the close control answer IDCANCEL whatever the buttons; each button answers
// its Windows identifier. Buttons are named "OKBtn", "CancelBtn", "YesBtn", "NoBtn" and
// "RetryBtn", the text "MessageText", the icon "MessageIcon".
class MessageBoxForm final : public QDialog {
    Q_OBJECT
public:
    MessageBoxForm(App::MessageKind kind, const QString& text, int buttons, QWidget* owner);

    void reject() override;

    QLabel* MessageIcon = nullptr;
    QLabel* MessageText = nullptr;
    std::vector<QPushButton*> Buttons;
};

// The identifiers of the buttons a button-set code shows, in order (unknown codes: OK).
std::vector<int> MessageButtonSet(int buttons);

// The common body of the three boxes: shows one box on the window thread (over the
// active window, on top, with the kind's sound) and answers the Windows identifier
// (IDCANCEL for Escape or the close control; unknown results become IDOK). The cursor
// in force before the box is in force again after it.
int ShowMessageBox(const std::string& text, App::MessageKind kind, int buttons);

// The same box asking about work under way (window thread only): while it is open,
// WithdrawEndedWorkQuestions closes it with IDCANCEL once stillAsked answers false.
int ShowWorkQuestionBox(const std::string& text, App::MessageKind kind, int buttons,
                        const std::function<bool()>& stillAsked);
void WithdrawEndedWorkQuestions();

// Title of the box of each kind.
QString MessageTitle(App::MessageKind kind);

}  // namespace Gui
