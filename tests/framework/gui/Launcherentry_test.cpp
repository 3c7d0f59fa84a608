/*
 * Checks that progress reaches the desktop's launcher entry over D-Bus. With an unreachable bus,
 * MakeLauncherEntryTaskbar gives null. On a private session bus, a listener records the Update
 * signals a ProgressBarMediator causes and compares their progress and visibility. For that, the
 * second test re-runs its own binary under dbus-run-session, so the bus exists only for the child,
 * and the parent judges only the child's output and exit.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QProcess>
#include <QProgressBar>
#include <QStandardPaths>
#include <QVariantMap>
#include <cstdlib>
#include <vector>

#include "framework/gui/Guimediators.h"
#include "framework/gui/Launcherentry.h"
#include "framework/gui/Launcherentrytaskbar.h"

namespace {

// Takes the launcher-entry signals the program sends.
class LauncherEntryListener : public QObject {
    Q_OBJECT
public:
    // One received signal: the entry's URI plus the progress and progress-visible properties.
    // Progress stays -1 when the signal leaves it out.
    struct Update {
        QString uri;
        double progress = -1;
        bool visible = false;
    };
    std::vector<Update> updates;

public slots:
    // Reads an Update signal's two arguments, the URI and a property map. A message with any other
    // number of arguments is ignored.
    void Received(const QDBusMessage& message)
    {
        const QList<QVariant> arguments = message.arguments();
        if (arguments.size() != 2)
            return;
        // The map arrives wrapped as a D-Bus argument, and qdbus_cast unpacks it into a
        // QVariantMap.
        const QVariantMap properties = qdbus_cast<QVariantMap>(arguments[1]);
        updates.push_back({arguments[0].toString(), properties.value(QStringLiteral("progress"), -1.0).toDouble(),
                           properties.value(QStringLiteral("progress-visible")).toBool()});
    }
};

// The parent sets this environment variable for the child; its presence tells the test it is
// already inside the private bus and must not re-launch.
constexpr const char* InsideBus = "TESSOR_TEST_PRIVATE_BUS";

}  // namespace

TEST(TaskbarProgress, NoBusNoTaskbar)
{
    // No bus listens at that socket path, so the connection is unusable and no task bar may be
    // made from it.
    const QDBusConnection none =
        QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/tessor-bus"), QStringLiteral("none"));
    EXPECT_EQ(Gui::MakeLauncherEntryTaskbar(none), nullptr);
    // A named connection stays registered until it is disconnected by name.
    QDBusConnection::disconnectFromBus(QStringLiteral("none"));
}

// Runs itself again under dbus-run-session, which gives it a private session bus, and
// listens there for what a progress bar sends.
TEST(TaskbarProgress, LauncherEntrySignalOnAPrivateSessionBus)
{
    if (!std::getenv(InsideBus)) {
        const QString runner = QStandardPaths::findExecutable(QStringLiteral("dbus-run-session"));
        if (runner.isEmpty())
            GTEST_SKIP() << "dbus-run-session is not installed";
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QLatin1String(InsideBus), QStringLiteral("1"));
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::MergedChannels);
        // "--" ends dbus-run-session's options, and the filter makes the child run only this test.
        child.start(runner, {QStringLiteral("--"), QCoreApplication::applicationFilePath(),
                             QStringLiteral("--gtest_filter=TaskbarProgress.LauncherEntrySignalOnAPrivateSessionBus")});
        // Gives the child up to 60 s; a child that hangs fails here instead of blocking the run.
        ASSERT_TRUE(child.waitForFinished(60000));
        const QString output = QString::fromLocal8Bit(child.readAll());
        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << output.toStdString();
        EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
        // Besides exit code 0, this requires gtest's pass line for exactly one test, so a run
        // where the test was skipped or filtered out does not count.
        EXPECT_TRUE(output.contains(QLatin1String("[  PASSED  ] 1 test"))) << output.toStdString();
        return;
    }

    // A separately named connection to the same session bus, so signals the mediator sends over
    // its own connection reach the listener.
    QDBusConnection listenerBus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("listener"));
    ASSERT_TRUE(listenerBus.isConnected());
    LauncherEntryListener listener;
    // Empty service and path arguments match Update signals on the launcher-entry interface from
    // any sender and any object.
    ASSERT_TRUE(listenerBus.connect(QString(), QString(), QLatin1String(Gui::LauncherEntryTaskbar::Interface),
                                    QStringLiteral("Update"), &listener, SLOT(Received(QDBusMessage))));

    {
        QProgressBar bar;
        Gui::ProgressBarMediator progress(&bar, nullptr, 50);  // the session's own task bar
        progress.SetPosition(37);
        progress.SetPosition(37);  // unchanged: nothing sent
        progress.Complete();
        QElapsedTimer clock;
        clock.start();
        // Events are pumped until five signals arrive or 30 s pass. The bar and mediator live in
        // this scope, so they still exist while the reset is awaited.
        while (listener.updates.size() < 5 && clock.elapsed() < 30000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    // Construction (value 0, state none), 37 %, complete, then the reset to 0.
    ASSERT_EQ(listener.updates.size(), 5u);
    for (const auto& update : listener.updates)
        EXPECT_EQ(update.uri.toStdString(), "application://tessor.desktop");
    // Progress travels as a fraction, so 37 % becomes 0.37 and completion becomes 1. Visibility is
    // off for both construction updates and for the final reset.
    const std::vector<std::pair<double, bool>> expected = {{0, false}, {0, false}, {0.37, true}, {1, true}, {0, false}};
    for (std::size_t k = 0; k < expected.size(); ++k) {
        EXPECT_DOUBLE_EQ(listener.updates[k].progress, expected[k].first) << k;
        EXPECT_EQ(listener.updates[k].visible, expected[k].second) << k;
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("listener"));
}

#include "Launcherentry_test.moc"
