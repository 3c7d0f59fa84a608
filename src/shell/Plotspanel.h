#pragma once
// The main window's plot windows: the Plot and Time Series buttons, the network map, the
// observation list, the receiver-movement plot and the movement-analysis windows opened
// from the transponder list.
#include <QObject>
#include <QPointer>
#include <functional>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "model/Tessordefinitions.h"

class QPushButton;
class QToolBar;
class QWidget;
class MainMovementHost;
class MovementForm;
class MovementHost;
class PlotsFrame;
class TMultiplot;
class TNetworkPlot;
class TObsList;
struct PlotMarker;
namespace Network {
struct PreparedScene;
}
namespace NetworkCommands {
struct ObservationListRequest;
}
struct multiplot_parms_struct;

class PlotsPanel : public QObject {
public:
    explicit PlotsPanel(PlotsFrame& frame);

    // Plot and Time Series into the tool bar.
    void AddButtons(QToolBar& toolBar);
    // Once every control of the window exists.
    void ConnectPlotCommands();

    // Plot: the changed input files read on the worker, then the map on the current
    // transponder. done (when given) runs once the command has ended, however it ended.
    void PlotBtnClick(std::function<void()> done = {});
    // The map on the current transponder (row 0 when none), created once, zoomed to its
    // extents; nothing without receivers or rows. prepared (when given) is a scene built
    // off the window thread from the lists as they are, with the content marked (see
    // NetworkCommands::PrepareOpeningMap): taken over, when it fits them, instead of
    // marking and copying the lists here.
    void ShowNetworkPlot(Network::PreparedScene* prepared = nullptr);
    // A run's start: the map created when missing, single receiver, shown, zoomed out.
    void ShowRunNetworkPlot();
    // A run's redraw, inside its synchronised call.
    void RefreshNetworkPlot(bool final);
    // A run's end, once no run exists: the map, when open, drawn again from the records
    // on the receiver the run ended on, alone with its observations.
    void RedrawNetworkPlotAfterRun(int row);
    // A map left open over a project that now holds no receiver (every data file's
    // observations removed) shows that, not the receivers it held.
    void ClearNetworkPlotOfRemovedReceivers();
    // The map's part of showing the focused receiver: the map opened when missing, that
    // receiver and the sources of its used observations shown alone, the map in front.
    void ShowTransponderOnMap(int row);
    // A receiver pointed at on the map: made the only selected row and shown.
    void ShowTransponderAt(int row);
    // Frees the map (opening or closing a project, the window's end).
    void CloseNetworkPlot();
    // Whether the map exists as the window knows it.
    bool NetworkPlotShown() const { return networkPlotShown_; }
    // List Observations: the observations of the selected rows read on the session's
    // worker, then shown in an observation list. opened (when given) gets the list once
    // the command has ended, nullptr when none opened. False when refused.
    bool ListObservations1Click(std::function<void(TObsList*)> opened = {});

    // Time Series: the adjustment quantities of the receivers of the lines chosen in the
    // line list, one stacked plot each, in a window of its own (several may be open).
    // Answers the window, nullptr when nothing opened.
    static constexpr std::uint32_t TimeSeriesColour = 0x00FF00;
    TMultiplot* TimeSeriesBtnClick();
    static void SetSeriesColour(TMultiplot& plot, int series, std::uint32_t colour);

    // The movement plot of the receiver at the position, from the observations the caller
    // read and its movement-detection results, owned by `owner`; `shown` (may be null) is
    // the caller's plot-open flag. nullptr, after a message, for fewer than three rows.
    TMultiplot* ShowReceiverMovementPlot(QWidget* owner, int receiver, const std::vector<FB_struct>& observations,
                                         const RMD_results_struct& rmd, std::vector<PlotMarker> markers,
                                         std::shared_ptr<bool> shown);
    TMultiplot* ShowReceiverMovementPlotAt(QWidget* owner, int receiver, const std::vector<FB_struct>& observations,
                                           const RMD_results_struct& rmd, const PlotMarker& marker,
                                           std::shared_ptr<bool> shown);
    // A plot window owned by `owner` built from the data; nullptr, after Build's message and
    // with no window left behind, when the data cannot be plotted.
    static TMultiplot* BuildPlotWindow(QWidget* owner, const multiplot_parms_struct& parms);

    // The movement windows of the receivers selected in the transponder list.
    void RMDResultsClick();
    void RunTLAClick();
    void RMDTLACorrelationClick();

    // ---- What the frame changes of these windows.
    void EnableTimeSeries(bool enable);
    // Before the project goes: the windows holding edits not written ask about them
    // (ProjectWindows::AskToLeave); then runs once none holds any.
    void AskProjectWindowsToLeave(bool textWindows, std::function<void()> then);
    // The map and every window that works on the project's receivers closed (another
    // project opened or made): none of them acts on the next project's receivers.
    void CloseProjectWindows();
    // A project saved under another name: the windows that name it take the new name.
    void RenameProjectWindows();
    // The placements of the movement windows still shown, into the main set.
    void StoreMovementWindowPlacements();
    // The places of the map and the movement windows still open, for a save.
    void StoreToolWindowPlacements();

private:
    // The list of what the read found, after asking when it is long; nullptr when none.
    TObsList* OpenObservationList(const NetworkCommands::ObservationListRequest& request);
    // The receiver's RMD report, editable, in the plot's auxiliary panel.
    void ShowRmdReport(int receiver, const std::vector<FB_struct>& observations, const RMD_results_struct& rmd,
                       TMultiplot& plot);
    TNetworkPlot& NetworkPlotWindow();
    void RestoreWorkingFolder() const;
    // An information box and true while a run exists (runText) or other work is under way.
    bool RefusedDuringRun(const char* runText, const std::string& command);
    MovementHost& MovementWindowsHost();
    // Copies the list's selection into the receivers' selected flags; false during a run.
    bool PrepareMovementWindow();
    void KeepMovementForm(MovementForm* form);

    PlotsFrame& frame_;
    QPushButton* PlotBtn = nullptr;
    QPushButton* TimeSeriesBtn = nullptr;
    // The map's own flag of being open; it clears it when it closes.
    bool networkPlotShown_ = false;
    // The movement windows opened, in the order they were.
    std::vector<QPointer<MovementForm>> movementForms_;
    // The time series opened, with the lines each shows (their captions name the project).
    std::vector<std::pair<QPointer<TMultiplot>, std::vector<std::string>>> timeSeries_;
    // Made on the first movement window; a child of the window.
    QPointer<MainMovementHost> movementHost_;
};
