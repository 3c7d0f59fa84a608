#pragma once
// What the Tools menu and the Report button ask of the main window: the project's paths
// and sets, its save, and the defaults files shown in the form.
#include <functional>
#include <string>
#include <vector>

#include "framework/gui/Session.h"
#include "model/Tessordefinitions.h"

struct ImportContext;
class ImportJob;
class QObject;
class QWidget;

namespace App {
class Settings;
}

class ToolsFrame {
public:
    virtual ~ToolsFrame() = default;

    // The window: the owner of what the commands open.
    virtual QWidget& Owner() = 0;
    // Every numeric setting of the form holds a number in its range; otherwise the first
    // that does not is told and false (the command that would use it does nothing).
    virtual bool TakeNumberFields() = 0;
    virtual void ShowStatusMessage(const std::string& text) = 0;
    virtual bool RefusedWhileComputing(const std::string& command) = 0;

    virtual tessor_parms_struct& MainParms() = 0;
    // The compute report moves constrained receivers and marks the sets they use.
    virtual std::vector<comparmset_struct>& CompSets() = 0;
    virtual std::vector<rejparmset_struct>& RejSets() = 0;
    virtual std::vector<receiver_struct>& Receivers() = 0;
    virtual bool Modified() const = 0;
    virtual void SetModified(bool modified) = 0;
    virtual void SetLoading(bool loading) = 0;
    virtual std::string& ProjectPath() = 0;
    virtual const std::string& WorkingFolder() const = 0;
    virtual std::string& DebugLogPath() = 0;
    virtual App::Settings* AppSettings() = 0;
    virtual std::string OutputFolder() const = 0;

    // The project saved, and the defaults files shown in the form.
    virtual bool MainMenuFileSaveProjectClick() = 0;
    virtual void StoreInputSettings() = 0;
    virtual void RefreshAdjustmentControls(QObject* sender) = 0;
    virtual void ApplyAdjustmentDefaults() = 0;
    virtual void ApplyProjectDefaults() = 0;

    // Long work on the session's worker; done runs on the window thread once it has ended.
    using ImportWork = std::function<bool(ImportJob&)>;
    using ImportDone = std::function<void(ImportJob&)>;
    virtual bool RunImport(Gui::SessionState state, ImportWork work, ImportDone done) = 0;
    // plainReason (when given) takes the reason of a failure in words, for the caller to tell.
    virtual bool WriteDatabase(ImportContext& context, const tessor_parms_struct* previous,
                               std::string* plainReason = nullptr) = 0;
};
