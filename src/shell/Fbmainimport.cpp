// The main window as the host of an import: status text, progress, the busy state and
// the warnings window; and the import's entry points over the file pages.
#include <algorithm>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTableView>
#include <QToolBar>
#include <QTreeWidget>

#include "compute/Transpondermatch.h"
#include "database/Databaseinuse.h"
#include "database/Dbmanager.h"
#include "framework/app/Messageservice.h"
#include "framework/utils/Stringutils.h"
#include "shell/Importjob.h"
#include "framework/gui/Controlutils.h"
#include "framework/gui/Logviewform.h"
#include "framework/gui/Spsformatdialog.h"
#include "import/Importdriver.h"
#include "import/Inputfiles.h"
#include "import/Projectdatabase.h"
#include "network/NetworkForm.h"
#include "shell/Fbmainform.h"
#include "shell/Filepagespanel.h"
#include "shell/Plotspanel.h"
#include "shell/Projectpanel.h"
#include "shell/Settingspanel.h"
#include "shell/Transponderpanel.h"
#include "shell/Filelistitems.h"
#include "shell/Settingscontrols.h"
#include "shell/Transponderlistmodel.h"

// Returns the message the status bar shows right now; RunImport hands this text to each new
// ImportJob when it makes the job.
std::string TFBMain::GetStatusText()
{
    return StatusBar->currentMessage().toStdString();
}

void TFBMain::SetStatusText(const std::string& text)
{
    StatusBar->showMessage(QString::fromStdString(text));
    // repaint rather than update paints the new text at once, not on a later pass of the event
    // loop.
    StatusBar->repaint();
}

std::int32_t TFBMain::AskSpsFormatRevision(const std::string& path)
{
    return ::AskSpsFormatRevision(path);
}

// Creates the bar on the first report and keeps it as a permanent status-bar widget after that.
// Returns false once IsClosing reports true, and true otherwise.
bool TFBMain::ReportProgress(std::int64_t done, std::int64_t total)
{
    if (!ImportProgress) {
        ImportProgress = new QProgressBar(StatusBar);
        ImportProgress->setObjectName(QStringLiteral("ImportProgress"));
        ImportProgress->setMaximumWidth(200);
        ImportProgress->setTextVisible(false);
        StatusBar->addPermanentWidget(ImportProgress);
    }
    // Counts of a survey's observations pass int; the bar only needs per mille.
    ImportProgress->setRange(0, 1000);
    // The 64-bit product avoids overflow, and done is clamped to total. For example, done 250 and
    // total 1000 give 250; done 3,000,000 and total 2,000,000 give 1000; a total of 0 or less
    // gives 0.
    ImportProgress->setValue(total > 0 ? static_cast<int>(std::min<std::int64_t>(done, total) * 1000 / total) : 0);
    // A report queued before the work ended means nothing once idle.
    ImportProgress->setVisible(done < total && !session.IsIdle());
    return !IsClosing();
}

// While busy, the toolbar, the file menu and an open network map are disabled; networkPlot is
// checked first because no map may exist.
void TFBMain::SetImportBusy(bool busy)
{
    ToolBar->setEnabled(!busy);
    project_->EnableFileMenu(!busy);
    if (networkPlot)
        networkPlot->setEnabled(!busy);
    // A pass that stopped early leaves its bar part-filled; it means nothing once idle.
    if (!busy && ImportProgress)
        ImportProgress->setVisible(false);
}

void TFBMain::ShowLogWindow(const std::string& caption, const std::vector<std::string>& lines)
{
    // Each call builds a new window and importLogView points at the latest one; WA_DeleteOnClose
    // makes Qt delete each window when it is closed.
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
    // Opens results panel 0 only if receivers came in, but Time Series is enabled even when the
    // list is empty.
    if (!receivers.empty())
        ShowResultsPanel(0);
    plots_->EnableTimeSeries(true);
}

import_pages_struct TFBMain::ReadImportPages() const
{
    import_pages_struct pages;
    // The file pages fill the struct first; the matching option is then taken from the settings
    // panel rather than the pages.
    filePages_->ReadPages(pages);
    pages.TransponderMatchingOption = settingsPanel_->TransponderMatchingIndex();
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

// Returns false without running when the session is idle and the database cannot be locked; a
// session that is already busy skips the lock. Otherwise it returns whatever session.Run returns.
bool TFBMain::RunImport(Gui::SessionState state, ImportWork work, ImportDone done)
{
    if (session.IsIdle() && !project_->LockDatabaseInUse())
        return false;
    auto job = std::make_shared<ImportJob>(*this, *this, session, mainParms, importState, GetStatusText());
    // Only these four parts of the freshly built context go into the job; the rest of job->Context
    // stays as the ImportJob constructor made it.
    const ImportContext window = MakeImportContext();
    job->Context.Pages = window.Pages;
    job->Context.Settings = window.Settings;
    job->Context.ProjectVersion = window.ProjectVersion;
    job->Context.ProjectPath = window.ProjectPath;
    // Both callbacks hold the shared job, so it lives until the completion callback has run; the
    // work's result lands in job->Ok.
    return session.Run(
        state, [job, work = std::move(work)] { job->Ok = work(*job); },
        [this, job, done = std::move(done)] {
            // The job's results go back into importState and mainParms first, because every later
            // step reads them from there.
            job->TakeInto(importState, mainParms);
            RefreshTransponderList();
            if (job->TranspondersWereLoaded)
                TranspondersLoaded();
            // However the receivers came, from the database or the files, there is something
            // to plot and codes to offer.
            if (!receivers.empty())
                plots_->EnableTimeSeries(true);
            // Input components are shown only after files were read or transponders loaded, and
            // the SPS revision only after files were read.
            if (job->FilesRead || job->TranspondersWereLoaded)
                filePages_->ShowInputComponents(importState.InputComponents);
            if (job->FilesRead)
                spsRevision = importState.CurrentSpsRevision;
            // The caller's callback runs last, after the window reflects the job; a null callback
            // is skipped.
            if (done)
                done(*job);
        });
}

bool TFBMain::ImportChangedFiles(bool force, ImportDone done)
{
    return RunImport(
        Gui::SessionState::Importing,
        [this, force](ImportJob& job) {
            // Whether anything changed decides nothing here: the import reads only what did.
            InputFilesChanged(job.Context);
            // A database the files cannot be compared with is not read into either.
            std::vector<std::string> problems;
            // Failure shows the database error with each problem on its own line and ends the work
            // with false, so FilesRead stays false.
            if (!SyncInputFiles(job.Context, &problems)) {
                App::ShowErrorMessage(
                    DatabaseFailureMessage(DBManager::DatabasePath(job.Parms), Utils::JoinLines(problems)), App::MB_OK);
                return false;
            }
            job.FilesRead = true;
            // report is always true here; force is passed through from the caller.
            return LoadInputFiles(job.Context, true, force);
        },
        std::move(done));
}

bool TFBMain::LoadInputFiles(ImportContext& context, bool report, bool force)
{
    // The free loader gets MatchTranspondersToPreplot to use as its matching step.
    return ::LoadInputFiles(context, report, force, MatchTranspondersToPreplot);
}

// This and the members below forward to the free functions of the same names, passing the window's
// own context or parameters.
bool TFBMain::InputFilesChanged(ImportContext& context) { return ::InputFilesChanged(context); }

bool TFBMain::SyncInputFiles(ImportContext& context, std::vector<std::string>* problems)
{
    return ::SyncInputFiles(context, problems);
}

bool TFBMain::ReadDatabase(ImportContext& context, std::string* problem) { return ::ReadDatabase(context, problem); }

bool TFBMain::WriteDatabase(ImportContext& context, const tessor_parms_struct* previous)
{
    return ::WriteDatabase(context, previous);
}

bool TFBMain::LegacyDatabaseExists() const
{
    return ::LegacyDatabaseExists(mainParms);
}
