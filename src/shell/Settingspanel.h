#pragma once
// The settings of the main window: the adjustment page's eight parameter panels, and the
// SPS output, data and database folder settings beside the receiver and data file lists.
#include <QObject>
#include <array>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "model/Tessordefinitions.h"
#include "shell/Filepagesframe.h"
#include "shell/Settingsframe.h"

class QAbstractButton;
class QBoxLayout;
class QCheckBox;
class QComboBox;
class QFormLayout;
class QHBoxLayout;
class QLabel;
class QLayout;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QWidget;

class SettingsPanel : public QObject {
public:
    explicit SettingsPanel(SettingsFrame& frame);

    // The "SPS Output" box of the receiver page, built into the page.
    QWidget* BuildOutputSettings(QWidget& page);
    // The "Data" and "Database Folder" boxes of the data page, side by side.
    QLayout* BuildDataSettings(QWidget& page);
    // The parameter panels, left of the transponder list on the adjustment page.
    void BuildAdjustmentPage(QWidget& page, QHBoxLayout& layout);
    // Once every control of the window exists.
    void ConnectSettingsControls();

    // The project's output, data, database and general settings and the panels' states
    // into the controls (fileVersion: the version of the file they came from).
    void ShowDatabaseFolder(const tessor_parms_struct& parms);
    void ShowProjectSettings(const tessor_parms_struct& parms, double fileVersion);
    // Into the set: every page's single-value settings (the control table), the database
    // folder, the panels' states and the SPS format.
    void StoreProjectSettings(tessor_parms_struct& parms) const;
    // The numeric settings of the adjustment panels and of the output and general settings
    // hold numbers in their ranges; otherwise the first that does not is shown and told.
    bool TakeNumberFields();
    // Empty numeric settings show the set's values.
    void ShowEmptyNumberFields(tessor_parms_struct& parms);

    // ---- The adjustment settings.
    void OptionChange(QObject* sender);
    // The set the adjustment controls edit: the RMD set while RMDEnable is checked.
    tessor_parms_struct& AdjustmentTarget();
    void ReadAdjustmentControls(tessor_parms_struct& parms);
    void RefreshAdjustmentControls(QObject* sender);
    void ShowAdjustmentParms(tessor_parms_struct parms);
    // The adjustment controls into the set in use; the main set also joins the lists of
    // distinct computation and rejection settings.
    void StoreAdjustmentParms();
    // The adjustment settings of the file named by projectPath into the controls and the set.
    void ApplyAdjustmentDefaults();
    void ParmsBtnClick(QAbstractButton* button);
    void StatTestOptionClick(QObject* sender);
    void SetStatTestOption(int position);
    int GetStatTestOption() const;
    std::array<QWidget*, 8> ParameterPanels() const { return ParmsPanels; }
    // The adjustment page opened on a settings panel, scrolled to it.
    void OpenParameterPanel(int panel);
    // Controls whose state follows other settings, put right after the settings are shown
    // (start-up, a project opened, a run ended), not only after a click.
    void ShowSettingStates();
    // The five RMD rows and the RMD tool bar shown, the window settings enabled, with RMD on.
    void ShowRmdControls(bool rmd);

    // ---- The output, data and database settings.
    void InterpolationChange();
    void ParmChange();
    void TransponderMatchingOptionClick();
    // The start year applied from its field once it holds a whole year.
    void StartYearChange();
    void DBFolderCheckBoxClick();
    void DBFolderChange();

    // ---- What the other panels read and change of these settings, through the frame.
    bool RmdEnabled() const;
    // Movement detection switched off as a click would, its handlers run.
    void SwitchRmdOff();
    std::string OutputFolderText() const;
    int TransponderMatchingIndex() const;
    // The five movement-detection settings copied into their "Used" labels.
    void ShowRmdSettingsUsed();
    // The "Used" labels of the adjustment settings by name: the results panel fills them.
    const std::map<std::string, QLabel*>& UsedLabels() const { return usedLabels_; }
    // The depth settings enabled again after a run.
    void EnableDepthSettings();
    // The parameter panels enabled or not; movement detection's stays enabled.
    void EnableParameterPanels(bool enable);
    // Output SPS red and bold while a run's results wait to be written.
    void ShowOutputPending(bool pending);
    // Output SPS greyed out while other work runs, as the tool bar's is.
    void EnableOutput(bool enable);
    // What a click of Enable RMD and of Output SPS runs besides these settings' own work.
    void OnRmdEnableClicked(std::function<void()> handler);
    void OnOutputClicked(std::function<void()> handler);
    // The output folder's row, then the database folder's.
    std::array<FolderRow, 2> SharedFolderRows() const;
    // The database folder of the data folder, while it is the same as the file folder.
    void FollowDataFolder(const std::string& dataFolder);
    // The output folder and the file name suffix emptied for a new project.
    void ClearOutputFields();
    // The height a parameter panel is shown at, at least.
    int PanelHeight(std::size_t panel) const { return panelHeights_[panel]; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The adjustment page's parts: the eight buttons with their panels, then each panel's rows.
    std::array<QFormLayout*, 8> BuildParameterPanels(QWidget& parms);
    void BuildComputeParms(QFormLayout* f);
    void BuildFirstBreakParms(QFormLayout* f);
    void BuildAcousticParms(QFormLayout* f);
    void BuildConstrainedParms(QFormLayout* f);
    void BuildStatTestParms(QFormLayout* f);
    void BuildRejectionParms(QFormLayout* f);
    void BuildRmdParms(QFormLayout* f);
    void BuildGeneralParms(QFormLayout* f);
    void FillLevelLists();
    // A field and the label that names it shown or hidden together.
    void ShowField(QWidget* field, bool visible);
    void FitSettingsWidth();
    // Confidence and power enabled exactly when a test is chosen.
    void ShowTestLevelsState();

    SettingsFrame& frame_;
    // The controls of the settings tables, in their rows' order.
    std::vector<QWidget*> adjustmentControls_;
    std::vector<QWidget*> outputControls_;
    std::array<int, 8> panelHeights_{};

    // SPS output (receiver page).
    QLineEdit* OutputFolder = nullptr;
    QLineEdit* Suffix = nullptr;
    QLineEdit* IndexOverride = nullptr;
    QCheckBox* UseTimeOfFirstShot = nullptr;
    QCheckBox* UseCMPrecision = nullptr;
    QComboBox* Interpolation = nullptr;
    QLineEdit* InterpPolyOrder = nullptr;
    QLineEdit* InterpolateDistance = nullptr;
    QLineEdit* ExtrapolateDistance = nullptr;
    QComboBox* OutputReceivers = nullptr;
    QLineEdit* InterpModel = nullptr;
    QComboBox* SPSFormat = nullptr;
    QPushButton* Output2Btn = nullptr;
    QPushButton* OutputFolderBrowse = nullptr;
    QBoxLayout* outputFolderRow_ = nullptr;
    QWidget* outputBox_ = nullptr;
    // The labels of the output settings' fields, by field.
    std::map<const QWidget*, QLabel*> buddyLabel_;
    // Data and database folder (data page).
    QLineEdit* StartYear = nullptr;
    QComboBox* TransponderMatchingOption = nullptr;
    QCheckBox* DBFolderCheckBox = nullptr;
    QWidget* DBFolderPanel = nullptr;
    QLineEdit* DBFolder = nullptr;
    QPushButton* DBFolderBrowse = nullptr;
    QBoxLayout* dbFolderRow_ = nullptr;
    QWidget* dataBox_ = nullptr;
    QWidget* databaseBox_ = nullptr;

    // Adjustment page.
    QScrollArea* ParmsScrollBox = nullptr;
    std::array<QPushButton*, 8> ParmsButtons{};
    std::array<QWidget*, 8> ParmsPanels{};
    QWidget* ComputeParmsPanel = nullptr;
    QWidget* FBParmsPanel = nullptr;
    QWidget* AcousticParmsPanel = nullptr;
    QWidget* ConstrainedParmsPanel = nullptr;
    QWidget* StatTestPanel = nullptr;
    QWidget* RejPanel = nullptr;
    QWidget* RMDPanel = nullptr;
    QWidget* GeneralPanel = nullptr;
    QCheckBox* RMDEnable = nullptr;
    QComboBox* ConfidenceList = nullptr;
    QComboBox* PowerList = nullptr;
    QRadioButton* STNone = nullptr;
    QRadioButton* STReject = nullptr;
    QRadioButton* STWeight = nullptr;
    QLabel* CriticalVal = nullptr;
    QLineEdit* PolyOrder = nullptr;
    QLineEdit* RxInt = nullptr;
    QCheckBox* SuppressErrorMessages = nullptr;
    // The five movement-detection settings, in their rows' order, and their "Used" labels.
    std::array<QLineEdit*, 5> rmdFields_{};
    std::array<QLabel*, 5> rmdUsed_{};
    std::map<std::string, QLabel*> usedLabels_;
    QLabel* KeepUsed(QLabel* label);
    // Transponder depth: computed or fixed, and the fixed pinger depth.
    QCheckBox* ComputeCableDepth = nullptr;
    QLineEdit* CableDepth = nullptr;
    QCheckBox* UsePingerDepth = nullptr;
    QLineEdit* PingerDepth = nullptr;
    int settingsWidth_ = 0;  // the widest the parameter panels have needed
};
