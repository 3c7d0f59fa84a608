#pragma once
// All that the panels of the main window may ask of the window around it. Panels never
// include one another: what one needs of another goes through its own interface here.
#include <functional>

#include "shell/Computeframe.h"
#include "shell/Filepagesframe.h"
#include "shell/Plotsframe.h"
#include "shell/Projectframe.h"
#include "shell/Settingsframe.h"
#include "shell/Toolsframe.h"
#include "shell/Transponderframe.h"

class ImportJob;

class MainFrame : public ComputeFrame,
                  public SettingsFrame,
                  public FilePagesFrame,
                  public TransponderFrame,
                  public PlotsFrame,
                  public ProjectFrame,
                  public ToolsFrame {
public:
    virtual ~MainFrame() = default;

    // Several panels run long work; one name for its steps' types.
    using ImportWork = std::function<bool(ImportJob&)>;
    using ImportDone = std::function<void(ImportJob&)>;
};
