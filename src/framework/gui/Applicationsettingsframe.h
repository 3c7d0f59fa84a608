#pragma once
// The editor of the application-wide settings: how often to look for updates and, in
// panels the caller switches on one by one, the databases folder, where the settings
// files live, start with the desktop and disk-usage monitoring.
#include <QFrame>
#include <memory>

#include "framework/utils/Definitions.h"

class QCheckBox;
class QComboBox;
class QFileDialog;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace Gui {

class SingleColumnComboMediator;

class TApplicationSettingsFrame : public QFrame {
    Q_OBJECT
public:
    // Fills the host's client area and empties its caption (a group box's title).
    TApplicationSettingsFrame(QWidget* owner, const App::ApplicationSettings& settings, QWidget* host);
    ~TApplicationSettingsFrame() override;

    // Runs every check, each failure in an error box of its own; true when none failed.
    bool Validate();
    App::ApplicationSettings GetSettings() const;

    void DiskSpaceWarningActiveClick();
    void BrowseDatabasesFolderClick();

    QGroupBox* ApplicationOptionsGroup = nullptr;
    QWidget* UpdatesPanel = nullptr;
    QLabel* UpdateCheckFrequencyLabel = nullptr;
    QComboBox* UpdateCheckFrequencySelection = nullptr;
    QWidget* DatabasesPanel = nullptr;
    QLabel* DatabasesPathLabel = nullptr;
    QLineEdit* DatabasesPath = nullptr;
    QPushButton* BrowseDatabasesFolder = nullptr;
    QWidget* AppDataPanel = nullptr;
    QCheckBox* UseAppDataPath = nullptr;
    QWidget* LaunchOnStartupPanel = nullptr;
    QCheckBox* RunApplicationAtWindowsStartup = nullptr;
    QWidget* DiskUsagePanel = nullptr;
    QCheckBox* DiskSpaceWarningActive = nullptr;
    QLabel* DiskSpaceWarningThresholdLabel = nullptr;
    QLineEdit* DiskSpaceWarningThreshold = nullptr;
    QFileDialog* FileOpenDialog = nullptr;

private:
    // Takes the place of what the host held; a group box host loses its title.
    void PlaceInHost(QWidget* host);
    void BuildUpdatesPanel();
    void BuildDatabasesPanel();
    // The two panels of one check box each.
    void BuildCheckBoxPanels();
    void BuildDiskUsagePanel();
    // The schedule's choices, the panels the settings show and their values.
    void ShowSettings();
    void ApplyThresholdRule();
    std::int32_t ThresholdValue() const;

    std::unique_ptr<SingleColumnComboMediator> frequency_;
    App::ApplicationSettings settings_;
};

// The entries of the frequency list, in list order, each with its value as its tag.
struct UpdateFrequencyEntry {
    const char* text;
    int tag;
};
inline constexpr UpdateFrequencyEntry UpdateFrequencyEntries[] = {
    {"Always", 0}, {"Daily", 1}, {"Weekly", 2}, {"Monthly", 3}, {"Never", 4}};

}  // namespace Gui
