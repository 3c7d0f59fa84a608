#include "framework/gui/Modalseam.h"

#include <QDialog>
#include <QPointer>
#include <algorithm>
#include <utility>
#include <vector>

namespace Gui {
namespace {

ModalRunner& InstalledRunner()
{
    static ModalRunner runner;
    return runner;
}

bool& EndRequested()
{
    static bool requested = false;
    return requested;
}

// The dialogs running now, innermost last, and whether the end request cancelled them.
struct OpenDialog {
    QPointer<QDialog> dialog;
    bool cancelled = false;
};

std::vector<OpenDialog>& OpenDialogs()
{
    static std::vector<OpenDialog> open;
    return open;
}

}  // namespace

ModalRunner SetModalRunner(ModalRunner runner)
{
    return std::exchange(InstalledRunner(), std::move(runner));
}

int ExecModal(QDialog& dialog)
{
    if (!EndRequested()) {
        OpenDialogs().push_back({&dialog, false});
        // A copy: a runner may install another one while it runs a nested dialog.
        const ModalRunner runner = InstalledRunner();
        int result = 0;
        try {
            result = runner ? runner(dialog) : dialog.exec();
        } catch (...) {
            std::erase_if(OpenDialogs(), [&](const OpenDialog& d) { return d.dialog == &dialog || d.dialog.isNull(); });
            throw;
        }
        bool cancelled = false;
        std::erase_if(OpenDialogs(), [&](const OpenDialog& d) {
            const bool self = d.dialog == &dialog;
            cancelled = cancelled || (self && d.cancelled);
            return self || d.dialog.isNull();
        });
        if (!EndRequested())
            return result;
        // The end request closed it already: its result is the cancel.
        if (cancelled)
            return dialog.result();
    }
    // The program is ending: whatever was answered or not, the question is given up.
    dialog.reject();
    return dialog.result();
}

void RequestProgramEnd()
{
    EndRequested() = true;
    // Innermost first: each loop returns once its caller gets the control back.
    std::vector<OpenDialog>& open = OpenDialogs();
    for (auto it = open.rbegin(); it != open.rend(); ++it) {
        if (it->dialog && !it->cancelled && it->dialog->isVisible()) {
            it->cancelled = true;
            it->dialog->reject();
        }
    }
}

bool ProgramEndRequested()
{
    return EndRequested();
}

void ClearProgramEndRequest()
{
    EndRequested() = false;
}

}  // namespace Gui
