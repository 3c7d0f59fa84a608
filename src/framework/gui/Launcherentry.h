#pragma once
// Task-bar progress for Linux desktops: docks and task managers read the launcher-entry
// signal ("com.canonical.Unity.LauncherEntry", "Update") from the session bus.
#include <QDBusConnection>
#include <memory>

#include "framework/gui/Taskbarprogress.h"

namespace Gui {

// The program's task-bar progress on the given bus; none when the bus is not connected.
std::unique_ptr<TaskbarProgress> MakeLauncherEntryTaskbar(const QDBusConnection& bus);
// The same on the session bus, when the session has one; none otherwise.
std::unique_ptr<TaskbarProgress> MakeSessionTaskbar();

}  // namespace Gui
