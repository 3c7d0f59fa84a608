#pragma once
// The settings of the main window: the adjustment page's eight parameter panels, and the
// SPS output, data and database folder settings beside the receiver and data file lists.
#include <QObject>
#include <array>

#include "model/Tessordefinitions.h"

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QLayout;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QWidget;
class MainFrame;
struct MainState;

class SettingsPanel : public QObject {
public:
    explicit SettingsPanel(MainFrame& frame);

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
    void ShowProjectSettings(const tessor_parms_struct& parms, double fileVersion);
    // Into the set: every page's single-value settings (the control table), the database
    // folder, the panels' states and the SPS format.
    void StoreProjectSettings(tessor_parms_struct& parms) const;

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

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FitSettingsWidth();
    // Confidence and power enabled exactly when a test is chosen.
    void ShowTestLevelsState();

    MainFrame& frame_;
    MainState& state_;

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
    // Data and database folder (data page).
    QLineEdit* StartYear = nullptr;
    QComboBox* TransponderMatchingOption = nullptr;
    QCheckBox* DBFolderCheckBox = nullptr;
    QWidget* DBFolderPanel = nullptr;
    QLineEdit* DBFolder = nullptr;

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
    int settingsWidth_ = 0;  // the widest the parameter panels have needed
};
