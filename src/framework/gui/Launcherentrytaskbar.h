#pragma once
// The launcher-entry signal that carries the program's task-bar progress.
#include <QDBusConnection>
#include <QString>

#include "framework/gui/Taskbarprogress.h"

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

}  // namespace Gui
