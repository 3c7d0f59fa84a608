#include "framework/gui/Launcherentry.h"

#include <QDBusMessage>
#include <QFileInfo>
#include <QGuiApplication>
#include <QVariantMap>
#include <algorithm>
#include <cstdlib>

namespace Gui {

LauncherEntryTaskbar::LauncherEntryTaskbar(QDBusConnection bus, QString appUri)
    : bus_(std::move(bus)), appUri_(std::move(appUri))
{
}

void LauncherEntryTaskbar::SetProgressValue(int value)
{
    const int maximum = maximum_ > 0 ? maximum_ : 100;
    const int clamped = std::clamp(value, 0, maximum);
    // Nothing to show at 0: the bar's reset takes the progress off the entry.
    Send(static_cast<double>(clamped) / maximum, clamped > 0);
}

void LauncherEntryTaskbar::SetProgressMaxValue(int value) { maximum_ = value; }

void LauncherEntryTaskbar::SetProgressStateNone() { Send(0.0, false); }

void LauncherEntryTaskbar::Send(double progress, bool visible)
{
    QDBusMessage signal = QDBusMessage::createSignal(QLatin1String(ObjectPath), QLatin1String(Interface),
                                                     QStringLiteral("Update"));
    QVariantMap properties;
    properties.insert(QStringLiteral("progress"), progress);
    properties.insert(QStringLiteral("progress-visible"), visible);
    signal << appUri_ << properties;
    bus_.send(signal);
}

std::unique_ptr<TaskbarProgress> MakeLauncherEntryTaskbar(const QDBusConnection& bus)
{
    if (!bus.isConnected())
        return nullptr;
    QString desktop = QGuiApplication::desktopFileName();
    if (desktop.isEmpty())
        desktop = QStringLiteral("tessor");
    if (!desktop.endsWith(QLatin1String(".desktop")))
        desktop += QLatin1String(".desktop");
    return std::make_unique<LauncherEntryTaskbar>(bus, QStringLiteral("application://") + desktop);
}

std::unique_ptr<TaskbarProgress> MakeSessionTaskbar()
{
    // Without a bus address or the usual per-user socket there is no session bus; asking
    // for one anyway could start a bus of its own.
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const bool userBus = runtime && *runtime && QFileInfo::exists(QString::fromLocal8Bit(runtime) + "/bus");
    if ((!address || !*address) && !userBus)
        return nullptr;
    return MakeLauncherEntryTaskbar(QDBusConnection::sessionBus());
}

}  // namespace Gui
