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
int ExecModal(QDialog& dialog);

}  // namespace Gui
