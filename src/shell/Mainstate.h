#pragma once
// What the main window's panels share: the project's settings and lists, the window's
// flags and the windows it keeps open. Plain data: the frame holds the one copy, and a
// panel reaches only what its frame interface hands out.
#include <QPointer>
#include <memory>
#include <string>
#include <vector>

#include "framework/gui/Guimediators.h"
#include "framework/gui/Session.h"
#include "import/Importcontext.h"
#include "model/Tessordefinitions.h"

class TCompute;
class TLogView;
class TNetworkPlot;

namespace App {
class Settings;
}

namespace Gui {
class UpdateCheckRunner;
}

struct MainState {
    std::unique_ptr<App::Settings> settings;
    Gui::RecentMenuMediator* recentMenu = nullptr;
    Gui::UpdateCheckRunner* updateCheck = nullptr;
    tessor_parms_struct mainParms;
    tessor_parms_struct rmdParms;
    std::vector<comparmset_struct> compSets;
    int currentCompSet = -1;
    std::vector<rejparmset_struct> rejSets;
    int currentRejSet = -1;
    bool modified = false;
    bool loading = false;
    bool closing = false;
    // What the window is doing; long work runs on its worker.
    Gui::Session session;
    std::string projectPath;
    std::string rmdPath;
    // The open project's working folder, and the current folder; before any project is
    // open, the folder the program started in (startFolder).
    std::string workingFolder;
    std::string startFolder;
    double projectFileVersion = 0.0;
    std::string debugLogPath;
    // The lists the import fills, under the names the window's parts use.
    ImportState importState;
    std::vector<source_struct>& sources = importState.Sources;
    std::vector<receiver_struct>& receivers = importState.Transponders;
    QPointer<TNetworkPlot> networkPlot;
    QPointer<TLogView> projectMoveView;

    // The run's worker; null while no run exists.
    TCompute* computeThread = nullptr;
    std::vector<std::string> messageList;
    QPointer<TLogView> messagesView;
    QPointer<TLogView> debugLogView;
    QPointer<TLogView> outputReportView;
    // The receiver whose observations are loaded for display.
    int currentRow = -1;
    bool ComputeRunExists() const { return computeThread != nullptr; }
    // A project is open once it has a file, a new project's included; the commands that
    // read or write its database and folders wait for one.
    bool ProjectOpen() const { return !projectPath.empty(); }
    // A run exists or other long work is under way: the lists are not the window's to change.
    bool Busy() const { return ComputeRunExists() || !session.IsIdle(); }
};
