/*
 * Checks two application-level behaviours: an exception thrown inside an event handler becomes a
 * recorded error message instead of escaping sendEvent, and a new project's window parameters are
 * derived from the primary screen's geometry.
 */
#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <gtest/gtest.h>
#include <stdexcept>

#include "framework/utils/Exception.h"
#include "model/Tessorprojectmanager.h"
#include "support/Recordingmessageservice.h"

namespace {

class Thrower : public QObject {
public:
    bool foreign = false;
    // A User event always throws, and foreign chooses between a std::runtime_error and an
    // App::Exception; every other event goes to the QObject default.
    bool event(QEvent* e) override
    {
        if (e->type() == QEvent::User) {
            if (foreign)
                throw std::runtime_error("not ours");
            throw App::Exception("Unable to open project");
        }
        return QObject::event(e);
    }
};

}  // namespace

TEST(TessorApplication, ExceptionsInHandlersAreShownNotPropagated)
{
    TestSupport::ScopedRecordingMessageService fake;
    Thrower thrower;
    QEvent ours(QEvent::User);
    EXPECT_NO_THROW(QApplication::sendEvent(&thrower, &ours));
    thrower.foreign = true;
    QEvent foreign(QEvent::User);
    EXPECT_NO_THROW(QApplication::sendEvent(&thrower, &foreign));

    auto messages = fake.Messages();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].kind, App::MessageKind::Error);
    EXPECT_EQ(messages[0].text, "Unable to open project");
    EXPECT_EQ(messages[1].text, "");  // a foreign exception carries an empty message
}

TEST(TessorApplication, NewProjectsAreSizedForTheScreenInUse)
{
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const screen_geometry_struct geometry = CurrentScreenGeometry();
    EXPECT_EQ(geometry.Width, screen.width());
    EXPECT_EQ(geometry.Height, screen.height());

    tessor_parms_struct parms;
    ResetProjectParms(parms);
    // Sixty percent of each screen side, truncated toward zero: a 1920 by 1080 screen gives 1152
    // by 648.
    EXPECT_EQ(parms.Wp.Width, static_cast<int>(screen.width() * 0.6));
    EXPECT_EQ(parms.Wp.Height, static_cast<int>(screen.height() * 0.6));
    EXPECT_EQ(parms.Network_Wp.Left + parms.Network_Wp.Width, screen.width());
}
