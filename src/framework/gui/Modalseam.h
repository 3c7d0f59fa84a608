#pragma once
// The one door through which every modal dialog of the windows runs, so tests can
// answer dialogs by their controls' names instead of waiting on a person.
#include <functional>

class QDialog;

namespace Gui {

// Runs a dialog modally and answers its result code.
using ModalRunner = std::function<int(QDialog&)>;

// Installs a runner in place of the modal loop (tests); an empty one restores the
// modal loop. Answers the runner that was installed before.
ModalRunner SetModalRunner(ModalRunner runner);

// Shows the dialog modally (or hands it to the installed runner) and answers its result.
// Once the program is asked to end, the answer is the dialog's cancel, shown or not.
int ExecModal(QDialog& dialog);

// A request to end from outside (a logout, a shutdown): every dialog open is ended as
// cancelled, and every one asked for from now on answers its cancel without showing.
void RequestProgramEnd();
bool ProgramEndRequested();
// Forgets the request (a test that asked for it).
void ClearProgramEndRequest();

}  // namespace Gui
