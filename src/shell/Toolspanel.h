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
class ToolsFrame;

class ToolsPanel : public QObject {
public:
    explicit ToolsPanel(ToolsFrame& frame);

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
    // The last compute report written.
    const std::string& ReportPath() const { return reportPath_; }

private:
    // Offers to save a modified project (and its database) before defaults are loaded over
    // it; then runs once that is done, not when cancelled or nothing was written.
    void AskToSaveBeforeDefaults(bool writeDatabase, const std::function<void()>& then);
    void LoadDefaultsFile(const std::string& path, bool wholeProject);

    ToolsFrame& frame_;
    QAction* DebugLogging1 = nullptr;
    QPushButton* ReportBtn = nullptr;
    std::string reportPath_;
};
