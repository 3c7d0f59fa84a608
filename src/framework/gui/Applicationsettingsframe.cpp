/*
 * Builds the editor for the application settings inside a host widget: a group box of five row
 * panels, filled from a copy of the settings. The constructor builds the rows, stacks them,
 * creates the folder dialog and then calls ShowSettings, which fills the frequency list, shows or
 * hides each optional row and loads the values. Whether a panel is hidden is state shared by
 * ApplyThresholdRule, Validate and GetSettings, so hidden rows are neither checked nor read back,
 * except for the databases path. GetSettings starts from the stored copy, so settings that belong
 * to hidden panels come back unchanged.
 */
#include "framework/gui/Applicationsettingsframe.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <filesystem>

#include "framework/app/Messageservice.h"
#include "framework/gui/Controlutils.h"
#include "framework/gui/Dialogutils.h"
#include "framework/gui/Guitmsmediators.h"
#include "framework/gui/Modalseam.h"
#include "framework/utils/Stringutils.h"

namespace Gui {

namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }

// Each row is a named panel with a horizontal layout with a small vertical margin; callers add to
// panel->layout() and may cast it to QHBoxLayout because it is created here.
QWidget* Row(QWidget* parent, const char* name)
{
    auto* panel = Named(new QWidget(parent), name);
    auto* layout = new QHBoxLayout(panel);
    layout->setContentsMargins(0, 2, 0, 2);
    return panel;
}

}  // namespace

// The frame is parented to the host when there is one, otherwise to the owner; the settings are
// copied and kept for GetSettings.
TApplicationSettingsFrame::TApplicationSettingsFrame(QWidget* owner, const App::ApplicationSettings& settings,
                                                     QWidget* host)
    : QFrame(host ? host : owner), settings_(settings)
{
    setObjectName(QStringLiteral("TApplicationSettingsFrame"));
    if (host)
        PlaceInHost(host);

    ApplicationOptionsGroup = Named(new QGroupBox(QStringLiteral("Application Options"), this), "ApplicationOptionsGroup");
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(ApplicationOptionsGroup);
    auto* flow = new QVBoxLayout(ApplicationOptionsGroup);

    BuildUpdatesPanel();
    BuildDatabasesPanel();
    BuildCheckBoxPanels();
    BuildDiskUsagePanel();

    // The rows stack in this order; the stretch keeps them at the top when the frame is taller
    // than they need.
    for (QWidget* panel : {UpdatesPanel, DatabasesPanel, AppDataPanel, LaunchOnStartupPanel, DiskUsagePanel})
        flow->addWidget(panel);
    flow->addStretch(1);

    FileOpenDialog = Named(new QFileDialog(this), "FileOpenDialog");

    // Runs only after every panel and control exists, because it touches all of them.
    ShowSettings();

    // clicked comes from the user and not from setChecked, so ShowSettings applies the threshold
    // rule itself.
    connect(DiskSpaceWarningActive, &QCheckBox::clicked, this, [this] { DiskSpaceWarningActiveClick(); });
    connect(BrowseDatabasesFolder, &QPushButton::clicked, this, [this] { BrowseDatabasesFolderClick(); });
}

void TApplicationSettingsFrame::PlaceInHost(QWidget* host)
{
    if (auto* box = qobject_cast<QGroupBox*>(host))
        box->setTitle(QString());
    // A host layout that is not a box layout, or no layout at all, is replaced by a vertical one
    // with no margins; an existing box layout keeps its margins.
    auto* hostLayout = qobject_cast<QBoxLayout*>(host->layout());
    if (!hostLayout) {
        delete host->layout();
        hostLayout = new QVBoxLayout(host);
        hostLayout->setContentsMargins(0, 0, 0, 0);
    }
    hostLayout->addWidget(this);
}

void TApplicationSettingsFrame::BuildUpdatesPanel()
{
    UpdatesPanel = Row(ApplicationOptionsGroup, "UpdatesPanel");
    UpdateCheckFrequencyLabel =
        Named(new QLabel(QStringLiteral("Check for &Updates:"), UpdatesPanel), "UpdateCheckFrequencyLabel");
    UpdateCheckFrequencySelection = Named(new QComboBox(UpdatesPanel), "UpdateCheckFrequencySelection");
    UpdateCheckFrequencySelection->setToolTip(QStringLiteral("How often the program looks for a new version"));
    // Keeps the combo wide enough for ten characters, whatever the entries are.
    UpdateCheckFrequencySelection->setMinimumContentsLength(10);
    // The buddy lets the label's mnemonic move the focus to the combo.
    UpdateCheckFrequencyLabel->setBuddy(UpdateCheckFrequencySelection);
    UpdatesPanel->layout()->addWidget(UpdateCheckFrequencyLabel);
    UpdatesPanel->layout()->addWidget(UpdateCheckFrequencySelection);
    // The stretch after the combo keeps the label and the list at the left.
    static_cast<QHBoxLayout*>(UpdatesPanel->layout())->addStretch(1);
}

void TApplicationSettingsFrame::BuildDatabasesPanel()
{
    DatabasesPanel = Row(ApplicationOptionsGroup, "DatabasesPanel");
    DatabasesPathLabel = Named(new QLabel(QStringLiteral("&Databases Folder:"), DatabasesPanel), "DatabasesPathLabel");
    DatabasesPath = Named(new QLineEdit(DatabasesPanel), "DatabasesPath");
    DatabasesPath->setMinimumWidth(220);
    DatabasesPathLabel->setBuddy(DatabasesPath);
    BrowseDatabasesFolder = Named(new QPushButton(QStringLiteral("..."), DatabasesPanel), "BrowseDatabasesFolder");
    BrowseDatabasesFolder->setToolTip(QStringLiteral("Browse for the databases folder"));
    // Not auto-default, so Enter in the dialog still presses OK rather than the browse button.
    BrowseDatabasesFolder->setAutoDefault(false);
    // The width of four dots plus 16 pixels of padding.
    BrowseDatabasesFolder->setFixedWidth(BrowseDatabasesFolder->fontMetrics().horizontalAdvance(QStringLiteral("....")) + 16);
    DatabasesPanel->layout()->addWidget(DatabasesPathLabel);
    DatabasesPanel->layout()->addWidget(DatabasesPath);
    DatabasesPanel->layout()->addWidget(BrowseDatabasesFolder);
    // The path edit takes all the spare width of the row.
    static_cast<QHBoxLayout*>(DatabasesPanel->layout())->setStretchFactor(DatabasesPath, 1);
}

void TApplicationSettingsFrame::BuildCheckBoxPanels()
{
    AppDataPanel = Row(ApplicationOptionsGroup, "AppDataPanel");
    UseAppDataPath =
        Named(new QCheckBox(QStringLiteral("Use AppData path for settings files"), AppDataPanel), "UseAppDataPath");
    AppDataPanel->layout()->addWidget(UseAppDataPath);

    LaunchOnStartupPanel = Row(ApplicationOptionsGroup, "LaunchOnStartupPanel");
    RunApplicationAtWindowsStartup = Named(new QCheckBox(QStringLiteral("Run at Windows startup"), LaunchOnStartupPanel),
                                           "RunApplicationAtWindowsStartup");
    LaunchOnStartupPanel->layout()->addWidget(RunApplicationAtWindowsStartup);
}

void TApplicationSettingsFrame::BuildDiskUsagePanel()
{
    DiskUsagePanel = Row(ApplicationOptionsGroup, "DiskUsagePanel");
    DiskSpaceWarningActive =
        Named(new QCheckBox(QStringLiteral("Monitor hard disk usage"), DiskUsagePanel), "DiskSpaceWarningActive");
    DiskSpaceWarningThresholdLabel = Named(new QLabel(QStringLiteral("Warning &threshold (%)"), DiskUsagePanel),
                                           "DiskSpaceWarningThresholdLabel");
    DiskSpaceWarningThreshold = Named(new QLineEdit(DiskUsagePanel), "DiskSpaceWarningThreshold");
    DiskSpaceWarningThreshold->setMaximumWidth(60);
    DiskSpaceWarningThresholdLabel->setBuddy(DiskSpaceWarningThreshold);
    DiskUsagePanel->layout()->addWidget(DiskSpaceWarningActive);
    // The stretch pushes the threshold label and edit to the right edge, away from the check box.
    static_cast<QHBoxLayout*>(DiskUsagePanel->layout())->addStretch(1);
    DiskUsagePanel->layout()->addWidget(DiskSpaceWarningThresholdLabel);
    DiskUsagePanel->layout()->addWidget(DiskSpaceWarningThreshold);
}

void TApplicationSettingsFrame::ShowSettings()
{
    // Each call replaces the mediator, and the unique_ptr releases the previous one.
    frequency_ = std::make_unique<SingleColumnComboMediator>(UpdateCheckFrequencySelection);
    frequency_->BeginUpdate();
    for (const UpdateFrequencyEntry& entry : UpdateFrequencyEntries)
        frequency_->AddItem(entry.text, entry.tag);
    // The first entry is selected as a starting point before the stored value is applied below.
    frequency_->SetItemIndex(0);
    frequency_->EndUpdate();

    // Visibility is set before ApplyThresholdRule, which reads whether the disk panel is hidden.
    DatabasesPanel->setVisible(settings_.ShowDatabasesPanel);
    AppDataPanel->setVisible(settings_.ShowAppDataPanel);
    LaunchOnStartupPanel->setVisible(settings_.ShowLaunchOnStartupPanel);
    DiskUsagePanel->setVisible(settings_.ShowDiskUsagePanel);

    // A stored value the schedule does not know means no checks: show it as such, so
    // OK on an untouched dialog keeps the program from checking at every start.
    const int never = UpdateFrequencyEntries[4].tag;
    const bool known = settings_.UpdateCheckFrequency >= 0 && settings_.UpdateCheckFrequency <= never;
    frequency_->SelectByTag(known ? settings_.UpdateCheckFrequency : never, 0);

    DatabasesPath->setText(Q(settings_.DatabasesPath));
    UseAppDataPath->setChecked(settings_.UseAppDataPath);
    RunApplicationAtWindowsStartup->setChecked(settings_.RunApplicationAtWindowsStartup);
    DiskSpaceWarningActive->setChecked(settings_.DiskSpaceWarningActive);
    DiskSpaceWarningThreshold->setText(QString::number(settings_.DiskSpaceWarningThreshold));
    // Needed here because setChecked above raises no clicked signal.
    ApplyThresholdRule();
}

TApplicationSettingsFrame::~TApplicationSettingsFrame() = default;

void TApplicationSettingsFrame::ApplyThresholdRule()
{
    // isHidden, not isVisible: the frame may not be on the screen yet.
    const bool shown = !DiskUsagePanel->isHidden() && DiskSpaceWarningActive->isChecked();
    // The threshold label and edit appear only when the disk panel is shown and monitoring is
    // checked.
    DiskSpaceWarningThreshold->setVisible(shown);
    DiskSpaceWarningThresholdLabel->setVisible(shown);
}

void TApplicationSettingsFrame::DiskSpaceWarningActiveClick() { ApplyThresholdRule(); }

void TApplicationSettingsFrame::BrowseDatabasesFolderClick()
{
    // The folder dialog starts from whatever path is typed at present.
    PrepareFolderDialog(*FileOpenDialog, "Select Databases Folder", GetControlText(DatabasesPath));
    if (ExecModal(*FileOpenDialog) != QDialog::Accepted)
        return;
    const std::string chosen = GetDialogFileName(*FileOpenDialog);
    // An empty answer leaves the typed path as it was.
    if (!chosen.empty())
        DatabasesPath->setText(Q(chosen));
}

std::int32_t TApplicationSettingsFrame::ThresholdValue() const
{
    // Read through GetControlInt with 0 passed as its fallback.
    return GetControlInt(DiskSpaceWarningThreshold, 0);
}

bool TApplicationSettingsFrame::Validate()
{
    // No early return: every check runs, so the user sees each error in turn.
    bool ok = true;
    // A hidden databases row is not checked, even though GetSettings still copies its text.
    if (!DatabasesPanel->isHidden()) {
        const std::string path = GetControlText(DatabasesPath);
        std::error_code error;
        // The error_code overload reports failure as false instead of throwing, so an empty,
        // missing or unreadable path gets the message.
        if (!std::filesystem::is_directory(std::filesystem::path(path), error)) {
            App::ShowErrorMessage("Unable to find database directory:\n\n" + path);
            ok = false;
        }
    }
    if (!DiskUsagePanel->isHidden() && DiskSpaceWarningActive->isChecked()) {
        // A percentage of 100 or more has its own message; other text that is no
        // percentage is told by the rule for typed numbers.
        static constexpr Utils::NumberField threshold{"Warning threshold (%)", 0, 99, true};
        const std::string text = GetControlText(DiskSpaceWarningThreshold);
        const Utils::NumberEntry entry = Utils::ReadNumberEntry(text, threshold);
        // For example, "150" fails the entry rule and reads as 150, so it gets the less-than-100
        // message; any other failing text gets the problem text the entry rule reports.
        if (!entry.value && Utils::StrToIntTrimmed(text, -1) >= 100) {
            App::ShowErrorMessage("Please enter a disk warning threshold less than 100%");
            ok = false;
        } else if (!entry.value) {
            App::ShowErrorMessage(entry.problem);
            ok = false;
        }
    }
    return ok;
}

App::ApplicationSettings TApplicationSettingsFrame::GetSettings() const
{
    // Starts from the stored copy, so panels that are hidden below keep their input values.
    App::ApplicationSettings result = settings_;
    result.DatabasesPath = GetControlText(DatabasesPath);
    // The tag of the selected entry, from 0 to 4 as listed in UpdateFrequencyEntries.
    result.UpdateCheckFrequency = frequency_->GetSelectedTag();
    if (!AppDataPanel->isHidden())
        result.UseAppDataPath = UseAppDataPath->isChecked();
    if (!LaunchOnStartupPanel->isHidden())
        result.RunApplicationAtWindowsStartup = RunApplicationAtWindowsStartup->isChecked();
    if (!DiskUsagePanel->isHidden()) {
        result.DiskSpaceWarningActive = DiskSpaceWarningActive->isChecked();
        // Read even when monitoring is unchecked and the edit is hidden.
        result.DiskSpaceWarningThreshold = ThresholdValue();
    }
    return result;
}

}  // namespace Gui
