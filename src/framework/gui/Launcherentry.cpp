#include "framework/gui/Launcherentry.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <cstdlib>

#include "framework/gui/Launcherentrytaskbar.h"

namespace Gui {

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
