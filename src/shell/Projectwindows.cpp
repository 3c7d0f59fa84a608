#include "shell/Projectwindows.h"

#include <QPointer>
#include <QWidget>

#include "framework/gui/Controlutils.h"
#include "framework/gui/Logviewform.h"
#include "framework/gui/Logviewframe.h"
#include "multiplot/MultiplotForm.h"
#include "network/ObsListForm.h"
#include "network/PickPlotForm.h"
#include "shell/Movementform.h"

namespace ProjectWindows {

void AskToLeave(QWidget& owner, bool textWindows, std::function<void()> then)
{
    for (TObsList* list : Gui::OwnedOfClass<TObsList>(owner)) {
        switch (list->AskToLeave()) {
        case TObsList::Leave::Keep:
            return;
        case TObsList::Leave::Close:
            // Only a list whose edits were given up goes now; the others go with their project.
            if (list->Modified())
                list->CloseWithoutWriting();
            break;
        case TObsList::Leave::Write:
            // The next windows are asked once these edits are stored.
            list->WriteAndClose([owner = QPointer<QWidget>(&owner), textWindows, then] {
                if (owner)
                    AskToLeave(*owner, textWindows, then);
            });
            return;
        }
    }
    // Ticked rows of a movement window are indexes the person chose and has not applied.
    for (MovementForm* form : Gui::OwnedOfClass<MovementForm>(owner, false)) {
        switch (form->AskToLeave()) {
        case MovementForm::Leave::Keep:
            return;
        case MovementForm::Leave::Close:
            break;
        case MovementForm::Leave::Apply:
            // The next windows are asked once the indexes are applied; a refusal keeps all.
            form->ApplyThen([owner = QPointer<QWidget>(&owner), textWindows, then] {
                if (owner)
                    AskToLeave(*owner, textWindows, then);
            });
            return;
        }
    }
    // Movement plots hang below their movement windows.
    for (TMultiplot* plot : Gui::OwnedOfClass<TMultiplot>(owner)) {
        for (TLogViewFrame* frame : Gui::OwnedOfClass<TLogViewFrame>(*plot)) {
            if (!frame->IsModified())
                continue;
            plot->raise();
            if (!frame->AskToSaveChanges())
                return;
        }
    }
    if (textWindows) {
        // A text window that saves on close asks as it closes.
        for (TLogView* view : Gui::OwnedOfClass<TLogView>(owner)) {
            if (view->SaveOnClose && view->IsModified() && !view->close())
                return;
        }
    }
    if (then)
        then();
}

void Close(QWidget& owner, bool editorsOnly)
{
    const auto close = [](QWidget* window) {
        if (!window->close()) {
            window->hide();
            window->deleteLater();
        }
    };
    for (QWidget* window : Gui::OwnedOfClass<QWidget>(owner, false)) {
        if (auto* list = qobject_cast<TObsList*>(window))
            list->CloseWithoutWriting();
        else if (qobject_cast<MovementForm*>(window) ||
                 (!editorsOnly && (qobject_cast<TMultiplot*>(window) || qobject_cast<TPickPlot*>(window))))
            close(window);
    }
}

}  // namespace ProjectWindows
