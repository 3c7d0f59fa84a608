#include "framework/gui/Tessorapplication.h"

#include "framework/app/Messageservice.h"

namespace Gui {

void ShowException(const App::Exception& e)
{
    App::ShowErrorMessage(e.Message(), App::MB_OK);
}

TessorApplication::TessorApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TessorApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const App::Exception& e) {
        ShowException(e);
    } catch (...) {
        ShowException(App::Exception(""));
    }
    return false;
}

}  // namespace Gui
