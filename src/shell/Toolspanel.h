#pragma once
// The main window's Tools menu (options, defaults files, debug logging) and the Report
// button.
#include <QObject>
#include <functional>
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
    void EnableReport(bool enable);

private:
    // Offers to save a modified project (and its database) before defaults are loaded over
    // it; then runs once that is done, not when cancelled or nothing was written.
    void AskToSaveBeforeDefaults(bool writeDatabase, const std::function<void()>& then);
    void LoadDefaultsFile(const std::string& path, bool wholeProject);

    MainFrame& frame_;
    MainState& state_;
    QAction* DebugLogging1 = nullptr;
    QPushButton* ReportBtn = nullptr;
};
