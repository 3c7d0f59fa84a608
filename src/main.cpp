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
#include "framework/gui/Qtmessageservice.h"
#include "framework/gui/Qtsynchronizer.h"
#include "framework/gui/Tessorapplication.h"
#include "framework/utils/Exception.h"
#include "shell/Fbmainform.h"

namespace {

// SIGTERM closes the main window like the person would; the handler only writes a byte.
int termPipe[2] = {-1, -1};

void OnTerminate(int)
{
    const char byte = 1;
    [[maybe_unused]] ssize_t n = ::write(termPipe[0], &byte, 1);
}

void InstallTerminateHandler()
{
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, termPipe) != 0)
        return;
    struct sigaction action {};
    action.sa_handler = OnTerminate;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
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
                if (!mainWindow_.isVisible()) QApplication::closeAllWindows();  // a refused close keeps all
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
                mainWindow.close();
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
