#pragma once
#include <QApplication>

#include "framework/utils/Exception.h"

struct screen_geometry_struct;

namespace Gui {

// Shows an exception in the application's error box.
void ShowException(const App::Exception& e);

// The primary screen's size and the corner of its available area.
screen_geometry_struct PrimaryScreenGeometry();

// The application object: no exception raised in an event handler crosses the event
// loop; it is shown the way the entry shows one (a foreign exception with an empty message).
class TessorApplication : public QApplication {
    Q_OBJECT
public:
    TessorApplication(int& argc, char** argv);
    ~TessorApplication() override;
    bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace Gui
