#pragma once
#include <QApplication>

#include "framework/utils/Exception.h"

namespace Gui {

// Shows an exception in the application's error box.
void ShowException(const App::Exception& e);

// The application object: no exception raised in an event handler crosses the event
// loop; it is shown the way the entry shows one (a foreign exception with an empty message).
class TessorApplication : public QApplication {
    Q_OBJECT
public:
    TessorApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace Gui
