// The main window's side of the movement-analysis windows: what they may reach of it,
// and the transponder list's commands that open them.
#include <QTableView>

#include "framework/app/Messageservice.h"
#include "multiplot/MultiplotForm.h"
#include "shell/Fbmainform.h"
#include "shell/Transponderpanel.h"
#include "shell/Movementhost.h"
#include "shell/Rmdform.h"
#include "shell/Rmdtlaform.h"
#include "shell/Tlaform.h"
#include "shell/Transponderlist.h"

namespace {

// Belongs to the main window, so it lives as long as the windows it serves.
class MainMovementHost final : public QObject, public MovementHost {
public:
    explicit MainMovementHost(TFBMain& main) : QObject(&main), main_(main)
    {
        setObjectName(QStringLiteral("MainMovementHost"));
    }

    std::vector<receiver_struct>& Receivers() override { return main_.receivers; }
    tessor_parms_struct& MainParms() override { return main_.mainParms; }
    void MarkModified() override { main_.modified = true; }
    bool RunExists() const override { return main_.ComputeRunExists(); }
    void RefreshTransponderList() override { main_.RefreshTransponderList(); }
    void RefreshTransponderRow(std::int32_t row) override { main_.RefreshTransponderRow(row); }
    void ClearTransponderSelection() override { main_.Transponders().ClearSelection(); }
    std::string WorkingFolder() const override { return main_.workingFolder; }

    QWidget* ShowReceiverMovementPlot(QWidget* owner, std::int32_t receiver, const std::vector<FB_struct>& observations,
                                      const RMD_results_struct& rmd, std::vector<PlotMarker> markers) override
    {
        return main_.ShowReceiverMovementPlot(owner, receiver, observations, rmd, std::move(markers), nullptr);
    }

private:
    TFBMain& main_;
};

}  // namespace

MovementHost& TFBMain::MovementWindowsHost()
{
    auto* host = findChild<MainMovementHost*>(QStringLiteral("MainMovementHost"), Qt::FindDirectChildrenOnly);
    return host ? *host : *new MainMovementHost(*this);
}

bool TFBMain::PrepareMovementWindow()
{
    if (RefusedDuringRun(MovementForms::RunRefusedText))
        return false;
    // The windows work on the receivers selected in the list.
    const std::vector<std::int32_t> rows = transponders_->SelectedTransponderRows();
    for (receiver_struct& receiver : receivers)
        receiver.selected = false;
    for (std::int32_t row : rows) {
        if (row >= 0 && row < static_cast<std::int32_t>(receivers.size()))
            receivers[static_cast<std::size_t>(row)].selected = true;
    }
    return true;
}

void TFBMain::RMDResultsClick()
{
    if (PrepareMovementWindow())
        new TRMD(this, MovementWindowsHost());  // shows itself
}

void TFBMain::RunTLAClick()
{
    if (!PrepareMovementWindow())
        return;
    auto* window = new TTLA(this, MovementWindowsHost());
    {
        TWaitCursor wait;
        window->RunAnalysis();
    }
    window->show();
}

void TFBMain::RMDTLACorrelationClick()
{
    if (PrepareMovementWindow())
        (new TRMD_TLA(this, MovementWindowsHost()))->show();
}
