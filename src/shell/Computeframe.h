#pragma once
// What the compute controls ask of the main window: the sets and lists a run works on, the
// settings it reads, and the other panels' controls it enables while a run exists.
#include <QPointer>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "compute/Computecontrols.h"
#include "framework/gui/Session.h"
#include "model/Tessordefinitions.h"
#include "shell/Mainpage.h"

class ImportJob;
class QWidget;
class TCompute;
class TLogView;

class ComputeFrame {
public:
    virtual ~ComputeFrame() = default;

    // The window: the owner of what the panel opens, and its close.
    virtual QWidget& Owner() = 0;
    // Every numeric setting of the form holds a number in its range; otherwise the first
    // that does not is told and false (the command that would use it does nothing).
    virtual bool TakeNumberFields() = 0;
    virtual void CloseWindow() = 0;
    virtual void ShowPage(MainPage page) = 0;

    // The sets and lists, one copy, the frame's.
    virtual tessor_parms_struct& MainParms() = 0;
    virtual tessor_parms_struct& RmdParms() = 0;
    virtual ParameterSetLists CopyParameterSets() const = 0;
    virtual void TakeParameterSets(ParameterSetLists sets) = 0;
    virtual std::vector<source_struct>& Sources() = 0;
    virtual std::vector<receiver_struct>& Receivers() = 0;
    virtual int& CurrentRow() = 0;
    virtual Gui::Session& Session() = 0;
    virtual bool Modified() const = 0;
    virtual bool Loading() const = 0;
    virtual void SetLoading(bool loading) = 0;
    virtual const std::string& DebugLogPath() const = 0;
    // The run's worker; null while no run exists.
    virtual TCompute* ComputeThread() const = 0;
    virtual void SetComputeThread(TCompute* thread) = 0;
    virtual std::vector<std::string>& MessageList() = 0;
    virtual QPointer<TLogView>& MessagesView() = 0;
    virtual QPointer<TLogView>& DebugLogView() = 0;
    virtual QPointer<TLogView>& OutputReportView() = 0;

    // No project open: the run's commands have no database or folders to work in.
    virtual bool ProjectOpen() const = 0;

    // The settings.
    virtual bool RmdEnabled() const = 0;
    virtual std::string OutputFolder() const = 0;
    // The folder a project's relative folders ("./Output") belong to.
    virtual const std::string& WorkingFolder() const = 0;
    // What must be set before the project's database has a folder; empty once it has one.
    virtual std::string DatabaseFolderNotSet(const std::string& command) const = 0;
    // Per used data file, in list order, the column of its format.
    virtual std::vector<std::int32_t> UsedDataFileFormatColumns() const = 0;
    virtual tessor_parms_struct& AdjustmentTarget() = 0;
    virtual void ReadAdjustmentControls(tessor_parms_struct& parms) = 0;
    virtual void ShowAdjustmentParms(tessor_parms_struct parms) = 0;
    virtual void StoreInputSettings() = 0;
    virtual void ShowSettingStates() = 0;
    virtual void ShowRmdControls(bool rmd) = 0;
    virtual void OpenParameterPanel(int panel) = 0;
    // The five movement-detection settings copied into their "Used" labels.
    virtual void ShowRmdSettingsUsed() = 0;
    // The depth settings enabled again after a run.
    virtual void EnableDepthSettings() = 0;
    // The parameter panels enabled or not; movement detection's stays enabled.
    virtual void EnableParameterPanels(bool enable) = 0;
    // The settings' output button red and bold while results wait to be written.
    virtual void ShowOutputPendingOnSettings(bool pending) = 0;

    // The other panels' commands a run enables or disables.
    virtual void EnableTimeSeries(bool enable) = 0;
    virtual void EnableReport(bool enable) = 0;
    virtual void EnableFileMenu(bool enable) = 0;

    // The transponder list.
    virtual int FocusedTransponderRow() const = 0;
    virtual void ClearTransponderSelection() = 0;
    // The start row shown without a selection until the run selects its first receiver.
    virtual void ShowStartRow(int row) = 0;
    // The run's row made current without selecting it, and scrolled into view.
    virtual void FollowRunRow(int row) = 0;
    virtual void SelectTransponderRow(int row) = 0;
    virtual void RefreshTransponderRow(int row) = 0;
    virtual void ShowResultsPanel(int row) = 0;

    // The map.
    virtual void ShowRunNetworkPlot() = 0;
    virtual void RefreshNetworkPlot(bool final) = 0;
    // The receiver a run ended on, as choosing it in the list shows it: with its
    // observations, its results and, on an open map, alone.
    virtual void ShowRunEndReceiver(int row) = 0;

    // Long work on the session's worker; done runs on the window thread once it has ended.
    using ImportWork = std::function<bool(ImportJob&)>;
    using ImportDone = std::function<void(ImportJob&)>;
    virtual bool RunImport(Gui::SessionState state, ImportWork work, ImportDone done) = 0;
};
