// The main window's side of the movement-analysis windows: what they may reach of it,
// and the transponder list's commands that open them.
#include <QTableView>

#include "framework/app/Messageservice.h"
#include "multiplot/MultiplotForm.h"
#include "shell/Mainframe.h"
#include "shell/Mainstate.h"
#include "shell/Movementhost.h"
#include "shell/Plotspanel.h"
#include "shell/Rmdform.h"
#include "shell/Rmdtlaform.h"
#include "shell/Tlaform.h"
#include "shell/Transponderlist.h"

namespace {

// Belongs to the main window, so it lives as long as the windows it serves.
class MainMovementHost final : public QObject, public MovementHost {
public:
    // The main window is the QObject parent, so Qt deletes the host along with the window. The
    // object name is what MovementWindowsHost searches for.
    MainMovementHost(MainFrame& frame, PlotsPanel& plots)
        : QObject(&frame.Window()), frame_(frame), state_(frame.State()), plots_(plots)
    {
        setObjectName(QStringLiteral("MainMovementHost"));
    }

    // These are references into the shared main state, so the windows change receivers and
    // parameters in place; MarkModified only sets the modified flag.
    std::vector<receiver_struct>& Receivers() override { return state_.receivers; }
    tessor_parms_struct& MainParms() override { return state_.mainParms; }
    void MarkModified() override { state_.modified = true; }
    // A run counts as existing whenever the main state is busy.
    bool RunExists() const override { return state_.Busy(); }
    void RefreshTransponderList() override { frame_.RefreshTransponderList(); }
    void RefreshTransponderRow(std::int32_t row) override { frame_.RefreshTransponderRow(row); }
    void ClearTransponderSelection() override
    {
        // If no table named TransponderList is found, nothing happens.
        if (auto* list = frame_.Find<QTableView>("TransponderList"))
            list->clearSelection();
    }
    std::string WorkingFolder() const override { return state_.workingFolder; }

    QWidget* ShowReceiverMovementPlot(QWidget* owner, std::int32_t receiver, const std::vector<FB_struct>& observations,
                                      const RMD_results_struct& rmd, std::vector<PlotMarker> markers) override
    {
        // A null shown flag is passed, so nothing tracks whether this plot stays open.
        return plots_.ShowReceiverMovementPlot(owner, receiver, observations, rmd, std::move(markers), nullptr);
    }

private:
    MainFrame& frame_;
    MainState& state_;
    PlotsPanel& plots_;
};

}  // namespace

MovementHost& PlotsPanel::MovementWindowsHost()
{
    QWidget& window = frame_.Window();
    // Only direct children are searched. The first call creates the host and later calls find and
    // reuse that same object.
    auto* host = window.findChild<MainMovementHost*>(QStringLiteral("MainMovementHost"), Qt::FindDirectChildrenOnly);
    return host ? *host : *new MainMovementHost(frame_, *this);
}

bool PlotsPanel::PrepareMovementWindow()
{
    // A refused command returns false, and the receivers' selected flags are left untouched.
    if (RefusedDuringRun(MovementForms::RunRefusedText, "Movement analysis"))
        return false;
    // The windows work on the receivers selected in the list.
    std::vector<receiver_struct>& receivers = state_.receivers;
    const std::vector<std::int32_t> rows = SelectedTransponderRows();
    // Every flag is cleared before the chosen rows are set. For example, rows {1, 5} with three
    // receivers mark only receiver 1, because row 5 is out of range.
    for (receiver_struct& receiver : receivers)
        receiver.selected = false;
    for (std::int32_t row : rows) {
        if (row >= 0 && row < static_cast<std::int32_t>(receivers.size()))
            receivers[static_cast<std::size_t>(row)].selected = true;
    }
    return true;
}

void PlotsPanel::RMDResultsClick()
{
    if (PrepareMovementWindow())
        KeepMovementForm(new TRMD(&frame_.Window(), MovementWindowsHost()));  // shows itself
}

void PlotsPanel::RunTLAClick()
{
    if (!PrepareMovementWindow())
        return;
    auto* window = new TTLA(&frame_.Window(), MovementWindowsHost());
    KeepMovementForm(window);
    {
        // The wait cursor lasts only for the analysis; its scope closes before the window is
        // shown.
        TWaitCursor wait;
        window->RunAnalysis();
    }
    window->show();
}

void PlotsPanel::RMDTLACorrelationClick()
{
    if (PrepareMovementWindow()) {
        auto* window = new TRMD_TLA(&frame_.Window(), MovementWindowsHost());
        KeepMovementForm(window);
        window->show();
    }
}

void PlotsPanel::KeepMovementForm(MovementForm* form)
{
    // Entries whose window has already been deleted are dropped first, so the list does not keep
    // growing with closed windows.
    std::erase_if(movementForms_, [](const QPointer<MovementForm>& kept) { return kept.isNull(); });
    movementForms_.emplace_back(form);
}

void PlotsPanel::StoreMovementWindowPlacements()
{
    // Closed or hidden windows are skipped; only visible ones store their placement.
    for (MovementForm* form : movementForms_)
        if (form != nullptr && form->isVisible())
            form->StorePlacement();
}
