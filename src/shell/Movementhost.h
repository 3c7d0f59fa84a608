#pragma once
// What the movement-analysis windows need of the main window: its receivers and main
// parameter set, the project's modified flag, the computation run, its transponder list
// and the receiver-movement plot. The main window implements it; tests fake it.
#include <cstdint>
#include <string>
#include <vector>

#include "framework/gui/Session.h"
#include "model/Tessordefinitions.h"
#include "plot/Multiplotdefinitions.h"
#include "shell/Receiverjob.h"

class QWidget;

class MovementHost {
public:
    virtual ~MovementHost() = default;

    // The rows of the transponder list, worked on in place.
    virtual std::vector<receiver_struct>& Receivers() = 0;
    virtual tessor_parms_struct& MainParms() = 0;
    virtual void MarkModified() = 0;
    // While a computation run exists the windows neither read nor change receivers.
    virtual bool RunExists() const = 0;
    // While a run or other work is under way: an information box naming the command and true.
    virtual bool Refused(const std::string& command) = 0;
    // The windows' database work, a piece of the session's work over a copy of the
    // receivers (Receiverjob.h): refused as Refused says; done on the window thread once
    // the copy is back in the list.
    virtual bool RunReceiverWork(Gui::SessionState state, const std::string& command, ReceiverWork work,
                                 ReceiverDone done) = 0;
    // Escape in a window during its own work: asks whether to stop it. A close stops it unasked.
    virtual void AskToStopWork() = 0;
    virtual void StopWork() = 0;

    virtual void RefreshTransponderList() = 0;
    virtual void RefreshTransponderRow(std::int32_t row) = 0;
    virtual void ClearTransponderSelection() = 0;
    virtual std::string WorkingFolder() const = 0;
    // Names the project open now: a new value whenever another is opened, made or saved
    // under a new name. A window works only on the project it was opened on.
    virtual std::uint64_t ProjectTicket() const { return 0; }

    // The movement plot of the receiver at the position, built from the observations and
    // movement-detection results the window read (the receiver's own are left alone),
    // owned by `owner`. nullptr when there is nothing to plot (the host says why).
    virtual QWidget* ShowReceiverMovementPlot(QWidget* owner, std::int32_t receiver,
                                              const std::vector<FB_struct>& observations,
                                              const RMD_results_struct& rmd, std::vector<PlotMarker> markers) = 0;
};
