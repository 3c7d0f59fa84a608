// The main window as the host of an import: status text, progress, the busy state and
// the warnings window.
#include <algorithm>

#include <QMenu>
#include <QProgressBar>
#include <QStatusBar>
#include <QToolBar>

#include "framework/gui/Logviewform.h"
#include "framework/gui/Spsformatdialog.h"
#include "network/NetworkForm.h"
#include "shell/Fbmainform.h"

std::string TFBMain::GetStatusText()
{
    return StatusBar->currentMessage().toStdString();
}

void TFBMain::SetStatusText(const std::string& text)
{
    StatusBar->showMessage(QString::fromStdString(text));
    StatusBar->repaint();
}

std::int32_t TFBMain::AskSpsFormatRevision(const std::string& path)
{
    return ::AskSpsFormatRevision(path);
}

bool TFBMain::ReportProgress(std::int64_t done, std::int64_t total)
{
    auto* progress = StatusBar->findChild<QProgressBar*>(QStringLiteral("ImportProgress"));
    if (!progress) {
        progress = new QProgressBar(StatusBar);
        progress->setObjectName(QStringLiteral("ImportProgress"));
        progress->setMaximumWidth(200);
        progress->setTextVisible(false);
        StatusBar->addPermanentWidget(progress);
    }
    // Counts of a survey's observations pass int; the bar only needs per mille.
    progress->setRange(0, 1000);
    progress->setValue(total > 0 ? static_cast<int>(std::min<std::int64_t>(done, total) * 1000 / total) : 0);
    progress->setVisible(done < total);
    StatusBar->repaint();
    return !closing;
}

void TFBMain::SetImportBusy(bool busy)
{
    ToolBar->setEnabled(!busy);
    MainMenuFileMenu->setEnabled(!busy);
    if (networkPlot)
        networkPlot->setEnabled(!busy);
    idle = !busy;
}

void TFBMain::ShowLogWindow(const std::string& caption, const std::vector<std::string>& lines)
{
    importLogView = new TLogView(this);
    importLogView->setAttribute(Qt::WA_DeleteOnClose);
    importLogView->setWindowTitle(QString::fromStdString(caption));
    importLogView->AddLines(lines);
    importLogView->ScrollToStart();
    importLogView->show();
}
