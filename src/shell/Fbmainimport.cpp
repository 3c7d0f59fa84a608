// The main window as the host of an import: status text, progress, the busy state and
// the warnings window; and the import's entry points over the file pages.
#include <algorithm>

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QTabBar>
#include <QTableView>
#include <QToolBar>
#include <QTreeWidget>

#include "compute/Transpondermatch.h"
#include "framework/app/Responsiveness.h"
#include "framework/gui/Controlutils.h"
#include "framework/gui/Logviewform.h"
#include "framework/gui/Spsformatdialog.h"
#include "import/Importdriver.h"
#include "import/Inputfiles.h"
#include "import/Projectdatabase.h"
#include "network/NetworkForm.h"
#include "shell/Fbmainform.h"
#include "shell/Filepagespanel.h"
#include "shell/Transponderpanel.h"
#include "shell/Filelistitems.h"
#include "shell/Settingscontrols.h"
#include "shell/Transponderlistmodel.h"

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
    App::KeepResponsive();
    return !IsClosing();
}

namespace {

// While an import runs, the events it lets through must not start commands on the lists
// it is filling: the main window takes only page-tab and scroll-bar input, and Escape
// asks to stop reading. Other windows (a box, the warnings) answer as usual.
class ImportInputGuard final : public QObject {
public:
    explicit ImportInputGuard(TFBMain& window) : window_(window) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
            break;
        default:
            return false;
        }
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget == nullptr || widget->window() != &window_)
            return false;
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            if (!asking_) {
                asking_ = true;
                window_.Transponders().TransponderListKeyDown(Qt::Key_Escape);
                asking_ = false;
            }
            return true;
        }
        for (QWidget* w = widget; w != nullptr && w != &window_; w = w->parentWidget())
            if (qobject_cast<QTabBar*>(w) != nullptr || qobject_cast<QScrollBar*>(w) != nullptr)
                return false;
        return true;
    }

private:
    TFBMain& window_;
    bool asking_ = false;
};

}  // namespace

void TFBMain::SetImportBusy(bool busy)
{
    if (busy && !importInputGuard_) {
        importInputGuard_ = std::make_unique<ImportInputGuard>(*this);
        qApp->installEventFilter(importInputGuard_.get());
    } else if (!busy) {
        importInputGuard_.reset();
    }
    ToolBar->setEnabled(!busy);
    Find<QMenu>("MainMenuFileMenu")->setEnabled(!busy);
    if (networkPlot)
        networkPlot->setEnabled(!busy);
    idle = !busy;
    // A pass that stopped early leaves its bar part-filled; it means nothing once idle.
    if (!busy)
        if (auto* progress = StatusBar->findChild<QProgressBar*>(QStringLiteral("ImportProgress")))
            progress->setVisible(false);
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

void TFBMain::ClearTransponderList()
{
    transponders_->ClearList();
}

void TFBMain::TranspondersLoaded()
{
    if (!receivers.empty())
        ShowResultsPanel(0);
    Find<QPushButton>("TimeSeriesBtn")->setEnabled(true);
}

import_pages_struct TFBMain::ReadImportPages() const
{
    import_pages_struct pages;
    filePages_->ReadPages(pages);
    pages.TransponderMatchingOption = Find<QComboBox>("TransponderMatchingOption")->currentIndex();
    return pages;
}

ImportContext TFBMain::MakeImportContext()
{
    ImportContext context(mainParms, importState, *this);
    context.Pages = ReadImportPages();
    context.Settings = settings.get();
    context.ProjectVersion = projectFileVersion;
    context.ProjectPath = projectPath;
    return context;
}

bool TFBMain::LoadInputFiles(bool report, bool force)
{
    // The lists and the database are the run's while it exists.
    if (RefusedWhileComputing("Reading input files"))
        return false;
    // A stop asked for before this import is not for it.
    stopReadingRequested = false;
    ImportContext context = MakeImportContext();
    const bool result = ::LoadInputFiles(context, report, force, MatchTranspondersToPreplot);
    filePages_->ShowInputComponents(importState.InputComponents);
    spsRevision = importState.CurrentSpsRevision;
    return result;
}

bool TFBMain::InputFilesChanged()
{
    if (RefusedWhileComputing("Reading input files"))
        return false;
    ImportContext context = MakeImportContext();
    return ::InputFilesChanged(context);
}

bool TFBMain::SyncInputFiles(std::vector<std::string>* problems)
{
    if (RefusedWhileComputing("Reading input files"))
        return false;
    ImportContext context = MakeImportContext();
    return ::SyncInputFiles(context, problems);
}

bool TFBMain::HasTravelTimeObservations()
{
    ImportContext context = MakeImportContext();
    return ::HasTravelTimeObservations(context);
}

bool TFBMain::ReadDatabase(std::string* problem)
{
    if (RefusedWhileComputing("Reading the database"))
        return false;
    ImportContext context = MakeImportContext();
    return ::ReadDatabase(context, problem);
}

bool TFBMain::WriteDatabase(const tessor_parms_struct* previous)
{
    if (RefusedWhileComputing("Writing the database"))
        return false;
    ImportContext context = MakeImportContext();
    return ::WriteDatabase(context, previous);
}

bool TFBMain::LegacyDatabaseExists() const
{
    return ::LegacyDatabaseExists(mainParms);
}
