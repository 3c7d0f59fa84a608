#pragma once
// What the transponder list asks of the main window: the lists it shows, the movement
// windows and the map its commands open.
#include <map>
#include <string>
#include <vector>

#include "framework/gui/Session.h"
#include "model/Tessordefinitions.h"
#include "shell/Receiverjob.h"

class QLabel;
class QWidget;

inline constexpr const char* StopRunQuestion = "Stop transponder computation?";

class TransponderFrame {
public:
    virtual ~TransponderFrame() = default;

    // The window: the owner of what the list's commands open.
    virtual QWidget& Owner() = 0;
    virtual bool RefusedWhileComputing(const std::string& command) = 0;

    virtual tessor_parms_struct& MainParms() = 0;
    virtual std::vector<receiver_struct>& Receivers() = 0;
    virtual const std::vector<source_struct>& Sources() const = 0;
    virtual const std::vector<comparmset_struct>& CompSets() const = 0;
    virtual const std::vector<rejparmset_struct>& RejSets() const = 0;
    virtual int CurrentRow() const = 0;
    // The shown receiver becomes the current row.
    virtual int& CurrentRow() = 0;
    virtual void MarkModified() = 0;
    virtual const Gui::Session& Session() const = 0;
    // Escape in the list asks the session's work to stop.
    virtual Gui::Session& Session() = 0;
    virtual bool ComputeRunExists() const = 0;
    // Escape during a run, once the person says so (StopRunQuestion): the run stops as
    // its Stop button stops it.
    virtual void StopComputeRun() = 0;
    // A run exists or other long work is under way.
    virtual bool Busy() const = 0;

    // A command's database work on the session's worker over a copy of the receivers
    // (Receiverjob.h), the command named in the status bar meanwhile; done on the window
    // thread once the copy is back in the list. False, with nothing run, when it could not
    // start: refused during a run or other work (with a box saying so).
    virtual bool RunReceiverWork(Gui::SessionState state, const std::string& command, ReceiverWork work,
                                 ReceiverDone done) = 0;

    // The movement windows of the selected receivers, the map and the observation list.
    virtual void RMDResultsClick() = 0;
    virtual void RunTLAClick() = 0;
    virtual void RMDTLACorrelationClick() = 0;
    virtual void ShowTransponderOnMap(int row) = 0;
    virtual void ListObservations() = 0;
    // Output SPS red while the stored results are newer than the SPS files.
    virtual void ShowSpsOutputOutdated(bool outdated) = 0;

    // The settings page's "Used" labels by name, which the results panel fills too.
    virtual const std::map<std::string, QLabel*>& SettingsUsedLabels() const = 0;
};
