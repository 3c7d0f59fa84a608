#pragma once
// Mediators over one control each: the hint window of the plots' read-outs and the
// progress bar that also drives the task-bar button.
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "framework/gui/Hintwindow.h"
#include "framework/gui/Taskbarprogress.h"

class QAction;
class QMenu;
class QProgressBar;
class QTimer;

namespace Gui {

// Where a hint of the given text size goes for a screen point: above and left of it,
// cut to the screen less 10, never left of or above 0.
QRect HintRectangle(QPoint point, int textWidth, int lineCount, int lineHeight, QSize screen);

class HintWindowMediator {
public:
    // The hint window belongs to the owner and goes with it.
    explicit HintWindowMediator(QWidget* owner);

    void ShowText(QPoint screenPoint, const std::string& text);
    void ShowLines(QPoint screenPoint, const std::vector<std::string>& lines);
    void Hide();

    bool IsShown() const { return shown_; }
    const std::vector<std::string>& Lines() const { return lines_; }
    HintWindow* Window() const { return window_; }

private:
    HintWindow* window_;
    bool shown_ = false;
    std::vector<std::string> lines_;
};

// The percentage shown for a value out of a total (integer arithmetic, toward zero).
int ProgressPercentage(int value, int total);

class ProgressBarMediator : public QObject {
    Q_OBJECT
public:
    // The task bar is not owned (none: a silent one); the interval is how long a
    // completed bar stays full.
    explicit ProgressBarMediator(QProgressBar* bar, TaskbarProgress* taskbar = nullptr, int resetIntervalMs = 2500);
    ~ProgressBarMediator() override;

    // Answers whether the shown percentage changed.
    bool SetPosition(int value);
    void Reset();
    void Complete();
    void StartResetTimer();
    void ResetTimerFired();

    bool ResetPending() const;

private:
    QProgressBar* bar_;
    std::unique_ptr<TaskbarProgress> ownTaskbar_;
    TaskbarProgress* taskbar_;
    QTimer* resetTimer_;
    int total_ = 100;
};

// The optional entries of the Help menu.
struct help_menu_flags_struct {
    bool OnlineServices = false;
    bool Manual = true;
    bool CrsManual = false;
    bool MultiplotManual = false;
};

// Fills a Help menu with the program's documents, "Check For Updates" and "About".
class HelpMenuMediator : public QObject {
    Q_OBJECT
public:
    class Observer {
    public:
        virtual ~Observer() = default;
        virtual void OnlineServicesSelected() = 0;
        virtual void AboutSelected() = 0;
        virtual void CheckForUpdatesSelected() = 0;
    };
    enum Tag { Separator = 0, ManualTag, CrsManualTag, MultiplotManualTag, ReleaseNotesTag, OnlineServicesTag,
               CheckForUpdatesTag, AboutTag };

    HelpMenuMediator(const std::string& productName, QMenu* helpMenu, Observer* observer,
                     const help_menu_flags_struct& flags);

    QAction* AddItem(const QString& caption, int tag);
    void ItemClicked(QAction* entry);
    // Opens a document beside the program; "Unable to find file:" when it is missing.
    void OpenDocument(const std::string& relativePath);

private:
    std::string productName_;
    QMenu* menu_;
    Observer* observer_;
};

// The "Recent Projects" submenu: entry 0 of the list is the current project and is not
// shown; at most `maximum` entries follow it.
class RecentMenuMediator : public QObject {
    Q_OBJECT
public:
    class Observer {
    public:
        virtual ~Observer() = default;
        // Opens the named project; false when the person cancelled.
        virtual bool OpenRecentFile(const std::string& name) = 0;
    };

    RecentMenuMediator(QMenu* submenu, Observer* observer, int maximum);

    void SetList(const std::vector<std::string>& list);
    void AddFile(const std::string& name);
    std::vector<std::string> GetList() const { return list_; }
    void Rebuild();
    void RemoveDuplicates();
    void Resize(std::size_t count, const std::string& fill);
    void ItemClicked(QAction* entry);

private:
    QMenu* menu_;
    Observer* observer_;
    int maximum_;
    std::vector<std::string> list_;
};

}  // namespace Gui
