#pragma once
// The main window's Tools menu (options, defaults files, debug logging) and the Report
// button.
#include <QObject>
#include <string>

class QAction;
class QMenuBar;
class QPushButton;
class QToolBar;
class MainFrame;
struct MainState;

class ToolsPanel : public QObject {
public:
    explicit ToolsPanel(MainFrame& frame);

    void BuildMenu(QMenuBar& menuBar);
    void AddReportButton(QToolBar& toolBar);
    void ConnectToolsCommands();

    void MainMenuToolsOptionsClick();
    void MainMenuToolsSaveProjectDefaultsClick();
    void MainMenuToolsLoadProjectDefaultsClick();
    void MainMenuToolsSaveAdjustmentDefaultsClick();
    void MainMenuToolsLoadAdjustmentDefaultsClick();
    void DebugLogging1Click();
    void ReportBtnClick();

private:
    bool AskToSaveBeforeDefaults(bool writeDatabase);
    void LoadDefaultsFile(const std::string& path, bool wholeProject);

    MainFrame& frame_;
    MainState& state_;
    QAction* DebugLogging1 = nullptr;
    QPushButton* ReportBtn = nullptr;
};
