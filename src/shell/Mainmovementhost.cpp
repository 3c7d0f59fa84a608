/*
 * Carries out each MovementHost request for the movement-analysis windows by passing it to the
 * plots frame, or, for a movement plot, to the plots panel. Before any database work reaches the
 * frame, it adds a refusal check. The check turns the work away while a run exists and otherwise
 * leaves the decision to the session.
 */
#include "shell/Mainmovementhost.h"

#include <QWidget>

#include "framework/app/Messageservice.h"
#include "multiplot/MultiplotForm.h"
#include "shell/Movementform.h"
#include "shell/Plotsframe.h"
#include "shell/Plotspanel.h"

// Parented to the frame's owner, so Qt frees it together with that widget. The frame and panel it
// keeps by reference must live at least as long.
MainMovementHost::MainMovementHost(PlotsFrame& frame, PlotsPanel& plots)
    : QObject(&frame.Owner()), frame_(frame), plots_(plots)
{
    setObjectName(QStringLiteral("MainMovementHost"));
}

std::vector<receiver_struct>& MainMovementHost::Receivers() { return frame_.Receivers(); }
tessor_parms_struct& MainMovementHost::MainParms() { return frame_.MainParms(); }
void MainMovementHost::MarkModified() { frame_.MarkModified(); }
bool MainMovementHost::RunExists() const { return frame_.ComputeRunExists(); }

bool MainMovementHost::Refused(const std::string& command)
{
    // The run is checked before the session, so that while one exists the person sees the movement
    // analysis message. True means the command is refused.
    if (frame_.ComputeRunExists()) {
        App::ShowInformationMessage(MovementForms::RunRefusedText);
        return true;
    }
    return frame_.Session().Refused(command);
}

bool MainMovementHost::RunReceiverWork(Gui::SessionState state, const std::string& command, ReceiverWork work,
                                       ReceiverDone done)
{
    // A refused command never reaches the frame: the work and done are dropped unrun and false
    // comes back.
    return !Refused(command) && frame_.RunReceiverWork(state, command, std::move(work), std::move(done));
}

void MainMovementHost::AskToStopWork()
{
    // Only Yes stops. StopWork only asks the session to stop.
    if (App::ShowQuestionMessage(MovementForms::StopQuestion, App::MB_YESNO) == App::IDYES)
        StopWork();
}

void MainMovementHost::StopWork() { frame_.Session().RequestStop(); }
void MainMovementHost::RefreshTransponderList() { frame_.RefreshTransponderList(); }
void MainMovementHost::RefreshTransponderRow(std::int32_t row) { frame_.RefreshTransponderRow(row); }
void MainMovementHost::ClearTransponderSelection() { frame_.ClearTransponderSelection(); }
std::string MainMovementHost::WorkingFolder() const { return frame_.WorkingFolder(); }
std::uint64_t MainMovementHost::ProjectTicket() const { return frame_.ProjectTicket(); }

QWidget* MainMovementHost::ShowReceiverMovementPlot(QWidget* owner, std::int32_t receiver,
                                                    const std::vector<FB_struct>& observations,
                                                    const RMD_results_struct& rmd, std::vector<PlotMarker> markers)
{
    return plots_.ShowReceiverMovementPlot(owner, receiver, observations, rmd, std::move(markers), nullptr);
}
