#pragma once

namespace Gui {

// Progress of the program's task-bar button. Qt 6 has no such interface on Linux: the
// default sends the desktop's launcher-entry signal when a session bus exists and does
// nothing otherwise; tests record.
class TaskbarProgress {
public:
    virtual ~TaskbarProgress() = default;
    virtual void SetProgressValue(int value) = 0;
    virtual void SetProgressMaxValue(int value) = 0;
    virtual void SetProgressStateNone() = 0;
};

}  // namespace Gui
