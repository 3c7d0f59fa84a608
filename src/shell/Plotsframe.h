#pragma once
// What the plot windows, the map and the movement windows ask of the main window: the
// lists they draw, the transponder list's rows and the output folder their saves go to.
#include <QPointer>
#include <QRect>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "framework/gui/Session.h"
#include "model/Tessordefinitions.h"
#include "shell/Receiverjob.h"

class ImportJob;
class QWidget;
class TNetworkPlot;

class PlotsFrame {
public:
    virtual ~PlotsFrame() = default;

    // The window: the owner of the plot windows, the map and the movement windows.
    virtual QWidget& Owner() = 0;
    // Every numeric setting of the form holds a number in its range; otherwise the first
    // that does not is told and false (the command that would use it does nothing).
    virtual bool TakeNumberFields() = 0;

    virtual tessor_parms_struct& MainParms() = 0;
    virtual std::vector<receiver_struct>& Receivers() = 0;
    virtual const std::vector<source_struct>& Sources() const = 0;
    // The map and the observation list show the sources as they are and mark them.
    virtual std::vector<source_struct>& Sources() = 0;
    virtual int& CurrentRow() = 0;
    virtual QPointer<TNetworkPlot>& NetworkPlot() = 0;
    virtual const Gui::Session& Session() const = 0;
    // The observation list writes on the session's worker.
    virtual Gui::Session& Session() = 0;
    virtual bool ComputeRunExists() const = 0;
    // A run exists or other long work is under way.
    virtual bool Busy() const = 0;
    virtual void MarkModified() = 0;
    // Names the project open now: a new value whenever another is opened, made or saved
    // under a new name. The windows opened on one belong to it.
    virtual std::uint64_t ProjectTicket() const = 0;
    virtual const std::string& ProjectPath() const = 0;
    virtual const std::string& WorkingFolder() const = 0;
    virtual std::string OutputFolder() const = 0;

    // The transponder list.
    virtual int TransponderRowCount() const = 0;
    virtual int FocusedTransponderRow() const = 0;
    virtual std::vector<std::int32_t> SelectedTransponderRows() const = 0;
    virtual void ClearTransponderSelection() = 0;
    virtual void SelectTransponderRow(int row) = 0;
    virtual void RefreshTransponderList() = 0;
    virtual void RefreshTransponderRow(int row) = 0;
    virtual void ShowSelectedTransponder() = 0;
    // Where the transponder list lies on the screen (global coordinates); empty while it is
    // not laid out. The map opens clear of it.
    virtual QRect TransponderListArea() const = 0;

    // A command's database work on the session's worker over a copy of the receivers
    // (Receiverjob.h), the command named in the status bar meanwhile; done on the window
    // thread once the copy is back in the list. False, with nothing run, when it could not
    // start: refused during a run or other work (with a box saying so).
    virtual bool RunReceiverWork(Gui::SessionState state, const std::string& command, ReceiverWork work,
                                 ReceiverDone done) = 0;

    // The changed input files read on the session's worker; done runs once it has ended.
    using ImportDone = std::function<void(ImportJob&)>;
    virtual bool ImportChangedFiles(bool force, ImportDone done) = 0;
    // What must be set before the project's database has a folder; empty once it has one.
    virtual std::string DatabaseFolderNotSet(const std::string& command) const = 0;
};
