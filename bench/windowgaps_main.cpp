// Drives the main window as a person would on a project whose database is empty: the
// project opened, Plot after its data files changed, then Start. For each step it prints
// the time taken and the longest time the window went without running its event loop
// (what a person sees as a freeze):
//   tessor_windowgaps PROJECT.fbp   (TESSOR_GAPS_VERBOSE=1 prints each gap over 100 ms)
// The project's database is removed first, so opening it reads every input file.
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QPushButton>
#include <QStatusBar>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "database/Dbmanager.h"
#include "framework/app/Messageservice.h"
#include "framework/gui/Eventloopprobe.h"
#include "framework/gui/Messageboxes.h"
#include "framework/gui/Modalseam.h"
#include "framework/gui/Responsivewindow.h"
#include "model/Tessorprojectmanager.h"
#include "shell/Fbmainform.h"

namespace fs = std::filesystem;

namespace {

// Boxes are answered with their first button and printed, so nothing waits on a person.
class AnsweringMessageService final : public App::MessageService {
public:
    int ShowMessage(App::MessageKind, const std::string& text, int buttons) override
    {
        std::fprintf(stderr, "box: %s\n", text.c_str());
        return App::DefaultButtonResult(buttons);
    }
    void PushCursor(App::CursorKind) override {}
    void PopCursor() override {}
};

void Report(const char* step, double seconds, const Gui::EventLoopProbe& probe)
{
    std::printf("%-6s %9.3f s   longest gap %8.1f ms   gaps over 250 ms %d, over 100 ms %d\n", step, seconds,
                probe.LongestGapMs(), probe.GapsOver(250.0), probe.GapsOver(100.0));
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    if (argc != 2) {
        std::fprintf(stderr, "usage: tessor_windowgaps PROJECT.fbp\n");
        return 2;
    }
    const fs::path project = fs::absolute(argv[1]);
    AnsweringMessageService boxes;
    Gui::QtSynchronizer synchronizer;
    App::SetMessageService(&boxes);
    App::SetSynchronizer(&synchronizer);
    Gui::SetModalRunner([](QDialog& dialog) {
        std::fprintf(stderr, "dialog: %s (accepted)\n", dialog.windowTitle().toStdString().c_str());
        return static_cast<int>(QDialog::Accepted);
    });
    Gui::InstallResponsivenessHook();
    {
        tessor_parms_struct parms;
        double version = 0.0;
        if (!LoadProjectFile(project.string(), version, parms)) {
            std::fprintf(stderr, "cannot read %s\n", project.string().c_str());
            return 1;
        }
        parms.Project_Name = project.stem().string();
        const std::string db = DBManager::DatabasePath(parms);
        for (const char* suffix : {"", "-wal", "-shm"})
            fs::remove(db + suffix);
    }

    int result = 0;
    {
        TFBMain window;
        window.show();
        Gui::EventLoopProbe probe;
        // Each gap over 100 ms is printed with the status text after it.
        if (std::getenv("TESSOR_GAPS_VERBOSE"))
            probe.OnLongGap(100.0, [&window](double ms) {
                std::fprintf(stderr, "gap %7.1f ms before \"%s\"\n", ms, window.findChild<QStatusBar*>(QStringLiteral("StatusBar"))->currentMessage().toStdString().c_str());
            });
        QCoreApplication::processEvents();

        window.workingFolder = project.parent_path().string();
        window.projectPath = project.string();
        window.rmdPath = fs::path(project).replace_extension(".rmd").string();
        probe.Reset();
        QElapsedTimer clock;
        clock.start();
        window.OpenProject();
        QCoreApplication::processEvents();
        Report("open", clock.nsecsElapsed() / 1e9, probe);

        // Every data file changed: Plot reads them all again.
        const auto later = fs::file_time_type::clock::now() + std::chrono::seconds(2);
        for (const std::string& name : window.mainParms.Fb_Files) {
            std::error_code ignored;
            fs::last_write_time(fs::path(window.mainParms.Fb_Folder) / name, later, ignored);
        }
        probe.Reset();
        clock.start();
        window.findChild<QPushButton*>(QStringLiteral("PlotBtn"))->click();
        QCoreApplication::processEvents();
        Report("plot", clock.nsecsElapsed() / 1e9, probe);

        probe.Reset();
        clock.start();
        window.findChild<QPushButton*>(QStringLiteral("StartBtn"))->click();
        const double startSeconds = clock.nsecsElapsed() / 1e9;
        if (window.computeThread == nullptr) {
            std::fprintf(stderr, "the run did not start\n");
            result = 1;
        } else {
            QElapsedTimer run;
            run.start();
            while (window.computeThread != nullptr)
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
            const double runSeconds = run.nsecsElapsed() / 1e9;
            Report("start", clock.nsecsElapsed() / 1e9, probe);
            std::printf("start  of which the import %.3f s, the run %.3f s\n", startSeconds, runSeconds);
        }
        window.modified = false;
        window.close();
        QCoreApplication::processEvents();
    }
    App::SetSynchronizer(nullptr);
    App::SetMessageService(nullptr);
    return result;
}
