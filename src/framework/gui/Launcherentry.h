#pragma once
// Task-bar progress for Linux desktops: docks and task managers read the launcher-entry
// signal ("com.canonical.Unity.LauncherEntry", "Update") from the session bus.
#include <QDBusConnection>
#include <QString>
#include <memory>

#include "framework/gui/Guimediators.h"

namespace Gui {

class LauncherEntryTaskbar final : public TaskbarProgress {
public:
    static constexpr const char* Interface = "com.canonical.Unity.LauncherEntry";
    static constexpr const char* ObjectPath = "/com/canonical/unity/launcherentry/tessor";

    // appUri names the program's desktop entry ("application://tessor.desktop").
    LauncherEntryTaskbar(QDBusConnection bus, QString appUri);

    void SetProgressValue(int value) override;
    void SetProgressMaxValue(int value) override;
    void SetProgressStateNone() override;

private:
    void Send(double progress, bool visible);

    QDBusConnection bus_;
    QString appUri_;
    int maximum_ = 100;
};

// The program's task-bar progress on the given bus; none when the bus is not connected.
std::unique_ptr<TaskbarProgress> MakeLauncherEntryTaskbar(const QDBusConnection& bus);
// The same on the session bus, when the session has one; none otherwise.
std::unique_ptr<TaskbarProgress> MakeSessionTaskbar();

}  // namespace Gui
