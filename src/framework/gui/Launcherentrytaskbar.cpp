/*
 * Reports task-bar progress as launcher-entry "Update" signals on a D-Bus connection, each with
 * the program's URI and a map of progress from 0 to 1 plus visibility. SetProgressValue and
 * SetProgressStateNone each send one signal; SetProgressMaxValue only stores the maximum.
 */
#include "framework/gui/Launcherentrytaskbar.h"

#include <QDBusMessage>
#include <QVariantMap>
#include <algorithm>

namespace Gui {

LauncherEntryTaskbar::LauncherEntryTaskbar(QDBusConnection bus, QString appUri)
    : bus_(std::move(bus)), appUri_(std::move(appUri))
{
}

void LauncherEntryTaskbar::SetProgressValue(int value)
{
    // A maximum of 0 or less counts as 100 so there is no division by zero. Example: 25 of 100
    // sends 0.25, and 150 is clamped to 1.0.
    const int maximum = maximum_ > 0 ? maximum_ : 100;
    const int clamped = std::clamp(value, 0, maximum);
    // Nothing to show at 0: the bar's reset takes the progress off the entry.
    Send(static_cast<double>(clamped) / maximum, clamped > 0);
}

void LauncherEntryTaskbar::SetProgressMaxValue(int value) { maximum_ = value; }

// Sends a progress of 0 marked hidden.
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

}  // namespace Gui
