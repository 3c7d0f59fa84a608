// Program entry: the application, the one main window and the message loop.
#include <QApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <clocale>
#include <filesystem>
#include <string>
#include <vector>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

#include "framework/app/Messageservice.h"
#include "framework/gui/Modalseam.h"
#include "framework/gui/Qtmessageservice.h"
#include "framework/gui/Qtsynchronizer.h"
#include "framework/gui/Tessorapplication.h"
#include "framework/utils/Exception.h"
#include "shell/Fbmainform.h"

namespace {

// SIGTERM (a logout, a shutdown) ends the program: the handler only writes a byte, and the
// window ends every question as its cancel and closes without saving. Should that not be
// done within a few seconds (work that does not stop), the program ends all the same: the
// system lets go of its locks, and the databases keep what they committed.
constexpr unsigned EndWithinSeconds = 5;
int termPipe[2] = {-1, -1};
volatile sig_atomic_t terminateReceived = 0;

void OnTerminate(int)
{
    if (!terminateReceived) {
        terminateReceived = 1;
        ::alarm(EndWithinSeconds);
    }
    const char byte = 1;
    [[maybe_unused]] ssize_t n = ::write(termPipe[0], &byte, 1);
}

// Not a clean end: the exit code says so.
void OnTerminateTimeout(int) { ::_exit(1); }

void InstallTerminateHandler()
{
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, termPipe) != 0)
        return;
    struct sigaction action {};
    action.sa_handler = OnTerminate;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    struct sigaction timeout {};
    timeout.sa_handler = OnTerminateTimeout;
    sigemptyset(&timeout.sa_mask);
    ::sigaction(SIGALRM, &timeout, nullptr);
}

// The program ends with its main window: the plots, the map and the text windows it
// opened close with it (each storing its placement) instead of keeping the process alive.
class CloseWithMainWindow : public QObject {
public:
    explicit CloseWithMainWindow(QWidget& mainWindow) : mainWindow_(mainWindow) { mainWindow.installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == &mainWindow_ && event->type() == QEvent::Close)
            QTimer::singleShot(0, this, [this] {
                if (mainWindow_.isVisible())
                    return;  // a refused close keeps all
                QApplication::closeAllWindows();
                // Asked to end from outside, a window whose close asks is not waited for.
                if (Gui::ProgramEndRequested())
                    QApplication::quit();
            });
        return false;
    }

private:
    QWidget& mainWindow_;
};

}  // namespace

int main(int argc, char** argv)
{
    InstallTerminateHandler();
    try {
        Gui::TessorApplication app(argc, argv);
        // Numbers in files are always written and read with "."
        std::setlocale(LC_NUMERIC, "C");

        Gui::QtMessageService messageService;
        Gui::QtSynchronizer synchronizer;
        App::SetMessageService(&messageService);
        App::SetSynchronizer(&synchronizer);

        try {
            TFBMain mainWindow;
            CloseWithMainWindow closeWithMainWindow(mainWindow);
            QSocketNotifier terminateNotifier(termPipe[1], QSocketNotifier::Read);
            QObject::connect(&terminateNotifier, &QSocketNotifier::activated, &mainWindow, [&] {
                char byte;
                [[maybe_unused]] ssize_t n = ::read(termPipe[1], &byte, 1);
                mainWindow.EndOnRequest();
            });
            std::vector<std::string> arguments;
            for (int i = 1; i < argc; ++i)
                arguments.emplace_back(argv[i]);
            std::error_code ec;
            const std::string workingFolder = std::filesystem::current_path(ec).string();
            mainWindow.StartUp(arguments, workingFolder, std::string());
            app.exec();
        } catch (const App::Exception& e) {
            Gui::ShowException(e);
        } catch (...) {
            Gui::ShowException(App::Exception(""));
        }
        App::SetMessageService(nullptr);
        App::SetSynchronizer(nullptr);
        return 0;
    } catch (...) {
        // Nothing to show an exception with: the application itself failed.
        return 0;
    }
}
