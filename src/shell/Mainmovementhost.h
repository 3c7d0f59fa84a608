#pragma once
// The main window's side of the movement-analysis windows: what they may reach of it.
#include <QObject>

#include "shell/Movementhost.h"

class PlotsFrame;
class PlotsPanel;

// Belongs to the main window, so it lives as long as the windows it serves.
class MainMovementHost final : public QObject, public MovementHost {
public:
    MainMovementHost(PlotsFrame& frame, PlotsPanel& plots);

    std::vector<receiver_struct>& Receivers() override;
    tessor_parms_struct& MainParms() override;
    void MarkModified() override;
    bool RunExists() const override;
    bool Refused(const std::string& command) override;
    bool RunReceiverWork(Gui::SessionState state, const std::string& command, ReceiverWork work,
                         ReceiverDone done) override;
    void AskToStopWork() override;
    void StopWork() override;
    void RefreshTransponderList() override;
    void RefreshTransponderRow(std::int32_t row) override;
    void ClearTransponderSelection() override;
    std::string WorkingFolder() const override;
    std::uint64_t ProjectTicket() const override;

    QWidget* ShowReceiverMovementPlot(QWidget* owner, std::int32_t receiver, const std::vector<FB_struct>& observations,
                                      const RMD_results_struct& rmd, std::vector<PlotMarker> markers) override;

private:
    PlotsFrame& frame_;
    PlotsPanel& plots_;
};
