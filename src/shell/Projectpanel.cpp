// The main window's File menu and project file dialogs.
#include "shell/Projectpanel.h"

#include <QAction>
#include <QFileDialog>
#include <QMenu>
#include <QMenuBar>

#include "framework/gui/Dialogutils.h"
#include "shell/Mainframe.h"

ProjectPanel::ProjectPanel(MainFrame& frame) : frame_(frame), state_(frame.State()) {}

void ProjectPanel::BuildFileMenu(QMenuBar& menuBar)
{
    QMenu* file = menuBar.addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("MainMenuFileMenu"));
    MainMenuFileMenu = file;
    auto item = [this, file](const char* name, const QString& caption, auto handler) {
        QAction* action = file->addAction(caption);
        action->setObjectName(QLatin1String(name));
        connect(action, &QAction::triggered, this, handler);
        return action;
    };
    item("MainMenuFileNewProject", QStringLiteral("New Project"), [this] { MainMenuFileNewProjectClick(); });
    item("MainMenuFileOpenProject", QStringLiteral("Open Project"), [this] { MainMenuFileOpenProjectClick(); });
    item("MainMenuFileSaveProject", QStringLiteral("Save Project"), [this] { MainMenuFileSaveProjectClick(); });
    item("MainMenuFileSaveProjectAs", QStringLiteral("Save Project As"), [this] { MainMenuFileSaveProjectAsClick(); });
    // Filled and enabled by the recent list at start-up.
    QMenu* recent = file->addMenu(QStringLiteral("Recent Projects"));
    recent->setObjectName(QStringLiteral("MainMenuFileRecentProjects"));
    MainMenuFileRecentProjects = recent;
    recent->setEnabled(false);
    file->addSeparator();
    item("MainMenuFileDeleteProject", QStringLiteral("Delete Project"), [this] { MainMenuFileDeleteProjectClick(); });
    file->addSeparator();
    QAction* exit = item("MainMenuFileExit", QStringLiteral("Exit"), [this] { MainMenuFileExitClick(); });
    exit->setShortcut(QKeySequence::Quit);
}

void ProjectPanel::BuildDialogs()
{
    OpenDialog = new QFileDialog(&frame_.Window());
    OpenDialog->setObjectName(QStringLiteral("OpenDialog"));
    Gui::SetUpFileDialog(*OpenDialog, QFileDialog::AcceptOpen);
    OpenDialog->setWindowTitle(QStringLiteral("Open Project"));
    SaveDialog = new QFileDialog(&frame_.Window());
    SaveDialog->setObjectName(QStringLiteral("SaveDialog"));
    Gui::SetUpFileDialog(*SaveDialog, QFileDialog::AcceptSave);
    SaveDialog->setWindowTitle(QStringLiteral("Save Project"));
    for (QFileDialog* dialog : {OpenDialog, SaveDialog}) {
        Gui::SetFileDialogFilter(*dialog, "FB Project (*.fbp)|*.fbp");
        dialog->setDefaultSuffix(QStringLiteral("fbp"));
    }
}

void ProjectPanel::MainMenuFileExitClick()
{
    // The window's close asks what a close asks: a run stopped, a modified project saved.
    frame_.Window().close();
}

void ProjectPanel::EnableFileMenu(bool enable)
{
    MainMenuFileMenu->setEnabled(enable);
}
