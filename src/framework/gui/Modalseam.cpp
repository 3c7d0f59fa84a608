#include "framework/gui/Modalseam.h"

#include <QDialog>
#include <utility>

namespace Gui {
namespace {

ModalRunner& InstalledRunner()
{
    static ModalRunner runner;
    return runner;
}

}  // namespace

ModalRunner SetModalRunner(ModalRunner runner)
{
    return std::exchange(InstalledRunner(), std::move(runner));
}

int ExecModal(QDialog& dialog)
{
    // A copy: a runner may install another one while it runs a nested dialog.
    const ModalRunner runner = InstalledRunner();
    if (runner)
        return runner(dialog);
    return dialog.exec();
}

}  // namespace Gui
