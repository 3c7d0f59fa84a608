/*
 * Drives four controls for their windows: a hint window placed above and left of a screen point, a
 * percentage progress bar copied onto a task-bar progress, a Help menu whose entries open
 * documents beside the program or call an observer, and a Recent Projects submenu built from a
 * list whose first entry is not shown. Each mediator keeps its own copy of what it shows, such as
 * the hint lines or the recent list, and rebuilds its control from that copy. Menu entries carry
 * an integer tag in their data, and the click handlers switch on it or use it as an index. A full
 * progress bar goes back to 0 when a timer fires, and the timer's handler stops it again.
 */
#include "framework/gui/Guimediators.h"

#include <QAction>
#include <QFontMetrics>
#include <QMenu>
#include <algorithm>
#include <filesystem>
#include <set>
#include <QGuiApplication>
#include <QProgressBar>
#include <QScreen>
#include <QTimer>

#include "framework/app/Messageservice.h"
#include "framework/gui/Controlutils.h"
#include "framework/gui/Launcherentry.h"
#include "framework/utils/Versioninfo.h"

namespace Gui {
namespace {

// Used when no session task bar can be made, so the progress mediator can always call its task bar
// without checking for null.
class SilentTaskbar final : public TaskbarProgress {
public:
    void SetProgressValue(int) override {}
    void SetProgressMaxValue(int) override {}
    void SetProgressStateNone() override {}
};

}  // namespace

// Example: point (500, 400), text width 120 and 2 lines of 14 give height 30, left 370 and top
// 360, with exclusive right 495 and bottom 390. The hint ends 5 pixels left of the point and 10
// above it. Only the left and top edges are clamped; the right and bottom stay tied to the point.
QRect HintRectangle(QPoint point, int textWidth, int lineCount, int lineHeight, QSize screen)
{
    // The extra 2 pixels leave room for the hint window's one-pixel border, since it draws its
    // first line at y = 1.
    int height = lineCount * lineHeight + 2;
    int width = textWidth;
    if (width > screen.width() - 10)
        width = screen.width() - 10;
    if (height > screen.height() - 10)
        height = screen.height() - 10;
    int left = point.x() - width - 10;
    const int right = point.x() - 5;
    int top = point.y() - height - 10;
    const int bottom = point.y() - 10;
    if (left < 0)
        left = 0;
    if (top < 0)
        top = 0;
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));  // right and bottom exclusive
}

// The window is parented to the owner, so Qt deletes it with the owner; the mediator only holds
// the pointer.
HintWindowMediator::HintWindowMediator(QWidget* owner) : window_(new HintWindow(owner)) {}

void HintWindowMediator::ShowText(QPoint screenPoint, const std::string& text)
{
    ShowLines(screenPoint, {text});
}

// Measures with the same "X" line height that the hint window uses when it paints, so the computed
// rectangle fits the drawn rows.
void HintWindowMediator::ShowLines(QPoint screenPoint, const std::vector<std::string>& lines)
{
    lines_ = lines;
    const QFontMetrics metrics(window_->font());
    const int lineHeight = metrics.boundingRect(QStringLiteral("X")).height();
    int width = 0;
    for (const std::string& line : lines_)
        width = std::max(width, metrics.horizontalAdvance(QString::fromStdString(line)));
    QScreen* screen = QGuiApplication::screenAt(screenPoint);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    // Falls back to the primary screen, and to 1024x768 when there is no screen at all.
    const QSize screenSize = screen ? screen->geometry().size() : QSize(1024, 768);
    window_->SetLines(lines_);
    window_->setGeometry(HintRectangle(screenPoint, width, static_cast<int>(lines_.size()), lineHeight, screenSize));
    window_->show();
    window_->raise();
    shown_ = true;
}

void HintWindowMediator::Hide()
{
    window_->hide();
    shown_ = false;
}

// A total of 0 gives 0 instead of dividing by zero. The product is taken in long long so value *
// 100 cannot overflow int. Example: 7 of 9 gives 700 / 9 = 77.
int ProgressPercentage(int value, int total)
{
    if (total == 0)
        return 0;
    return static_cast<int>(static_cast<long long>(value) * 100 / total);
}

// With no task bar given, it tries the session's launcher entry and then the silent one; either is
// owned through ownTaskbar_. Both ranges are fixed at 0 to 100 because SetPosition only passes
// percentages.
ProgressBarMediator::ProgressBarMediator(QProgressBar* bar, TaskbarProgress* taskbar, int resetIntervalMs)
    : bar_(bar), taskbar_(taskbar), resetTimer_(new QTimer(this))
{
    if (!taskbar_) {
        ownTaskbar_ = MakeSessionTaskbar();
        if (!ownTaskbar_)
            ownTaskbar_ = std::make_unique<SilentTaskbar>();
        taskbar_ = ownTaskbar_.get();
    }
    bar_->setRange(0, 100);
    bar_->setValue(0);
    taskbar_->SetProgressValue(0);
    taskbar_->SetProgressMaxValue(100);
    taskbar_->SetProgressStateNone();
    resetTimer_->setInterval(resetIntervalMs);
    connect(resetTimer_, &QTimer::timeout, this, &ProgressBarMediator::ResetTimerFired);
}

ProgressBarMediator::~ProgressBarMediator() = default;

// total_ starts at 100, so the percentage then equals the value. A value that matches the bar's
// current one returns false and sends nothing to the task bar.
bool ProgressBarMediator::SetPosition(int value)
{
    const int percentage = ProgressPercentage(value, total_);
    if (percentage == bar_->value())
        return false;
    bar_->setValue(percentage);
    taskbar_->SetProgressValue(percentage);
    return true;
}

// Goes through SetPosition, so a bar already at 0 sends nothing. A pending reset timer keeps
// running.
void ProgressBarMediator::Reset()
{
    SetPosition(0);
}

// repaint draws the full bar at once rather than on a later event-loop pass. The bar stays at 100
// until the reset timer fires.
void ProgressBarMediator::Complete()
{
    bar_->setValue(100);
    bar_->repaint();
    taskbar_->SetProgressValue(100);
    StartResetTimer();
}

void ProgressBarMediator::StartResetTimer()
{
    // Enabling a running timer does not restart it: the reset keeps its time.
    if (!resetTimer_->isActive())
        resetTimer_->start();
}

// Stopping the timer makes each Complete clear the bar only once, and ResetPending turns false.
void ProgressBarMediator::ResetTimerFired()
{
    bar_->setValue(0);
    taskbar_->SetProgressValue(0);
    resetTimer_->stop();
}

bool ProgressBarMediator::ResetPending() const
{
    return resetTimer_->isActive();
}

// The mediator is parented to the menu and goes with it. Entries come in a fixed order: the chosen
// manuals, then Release Notes always, then an optional separator with Online Services, then a
// separator, Check For Updates and About.
HelpMenuMediator::HelpMenuMediator(const std::string& productName, QMenu* helpMenu, Observer* observer,
                                   const help_menu_flags_struct& flags)
    : QObject(helpMenu), productName_(productName), menu_(helpMenu), observer_(observer)
{
    menu_->clear();
    if (flags.Manual)
        AddItem(QStringLiteral("Manual"), ManualTag);
    if (flags.CrsManual)
        AddItem(QStringLiteral("CRS Manual"), CrsManualTag);
    if (flags.MultiplotManual)
        AddItem(QStringLiteral("Multiplot Manual"), MultiplotManualTag);
    AddItem(QStringLiteral("Release Notes"), ReleaseNotesTag);
    if (flags.OnlineServices) {
        AddItem(QStringLiteral("-"), Separator);
        AddItem(QStringLiteral("Online Services"), OnlineServicesTag);
    }
    AddItem(QStringLiteral("-"), Separator);
    AddItem(QStringLiteral("Check For Updates"), CheckForUpdatesTag);
    AddItem(QStringLiteral("About"), AboutTag);
}

// A caption of "-" makes a separator. Other entries get an object name from the caption without
// spaces, such as "HelpMenuCheckForUpdates", plus a handler that reads the tag back from the
// entry.
QAction* HelpMenuMediator::AddItem(const QString& caption, int tag)
{
    QAction* entry = caption == QStringLiteral("-") ? menu_->addSeparator() : menu_->addAction(caption);
    entry->setData(tag);
    if (tag != Separator) {
        entry->setObjectName(QStringLiteral("HelpMenu") + QString(caption).remove(QLatin1Char(' ')));
        connect(entry, &QAction::triggered, this, [this, entry] { ItemClicked(entry); });
    }
    return entry;
}

// Document entries build their paths from the product name; for product "Foo" the manual is
// "Manual/Foo_Manual.pdf". Observer entries do nothing when there is no observer.
void HelpMenuMediator::ItemClicked(QAction* entry)
{
    switch (entry->data().toInt()) {
    case ManualTag:
        OpenDocument("Manual/" + productName_ + "_Manual.pdf");
        break;
    case CrsManualTag:
        OpenDocument("Manual/CRS_Manual.pdf");
        break;
    case MultiplotManualTag:
        OpenDocument("Manual/MultiPlot_Manual.pdf");
        break;
    case ReleaseNotesTag:
        OpenDocument(productName_ + "_Release.pdf");
        break;
    case OnlineServicesTag:
        if (observer_)
            observer_->OnlineServicesSelected();
        break;
    case CheckForUpdatesTag:
        if (observer_)
            observer_->CheckForUpdatesSelected();
        break;
    case AboutTag:
        if (observer_)
            observer_->AboutSelected();
        break;
    default:
        break;
    }
}

// The error_code overload makes a failed check count as a missing file instead of throwing.
void HelpMenuMediator::OpenDocument(const std::string& relativePath)
{
    const std::string path = Utils::GetApplicationFolder() + "/" + relativePath;
    std::error_code ec;
    if (std::filesystem::is_regular_file(path, ec))
        OpenOrTell(path, "file");
    else
        App::ShowErrorMessage("Unable to find file:\n\n" + path, App::MB_OK);
}

RecentMenuMediator::RecentMenuMediator(QMenu* submenu, Observer* observer, int maximum)
    : QObject(submenu), menu_(submenu), observer_(observer), maximum_(maximum)
{
}

void RecentMenuMediator::SetList(const std::vector<std::string>& list)
{
    list_ = list;
    Rebuild();
}

// An empty name is ignored. The new name goes in front as the current project, and Rebuild drops
// any older copy of it.
void RecentMenuMediator::AddFile(const std::string& name)
{
    if (name.empty())
        return;
    list_.insert(list_.begin(), name);
    Rebuild();
}

// Keeps the first copy of each name in list order; [b, a, b] becomes [b, a].
void RecentMenuMediator::RemoveDuplicates()
{
    std::set<std::string> seen;
    std::vector<std::string> kept;
    for (const std::string& text : list_)
        if (seen.insert(text).second)
            kept.push_back(text);
    list_ = std::move(kept);
}

void RecentMenuMediator::Resize(std::size_t count, const std::string& fill)
{
    list_.resize(count, fill);
}

// The limit is maximum + 1 because entry 0 is not shown; a maximum of 4 keeps 5 entries and shows
// 4. A negative maximum counts as 0, which leaves only the current entry and a disabled menu.
void RecentMenuMediator::Rebuild()
{
    RemoveDuplicates();
    const std::size_t limit = static_cast<std::size_t>(std::max(0, maximum_)) + 1;
    if (list_.size() > limit)
        Resize(limit, std::string());
    // Freed later: the entry being clicked may be among them.
    for (QAction* old : menu_->actions()) {
        menu_->removeAction(old);
        old->deleteLater();
    }
    if (list_.size() > 1) {
        menu_->setEnabled(true);
        // Each tag is the entry's index into list_, starting at 1. It stays valid only until the
        // next Rebuild replaces the entries.
        for (std::size_t i = 1; i < list_.size(); ++i) {
            QAction* entry = menu_->addAction(QString::fromStdString(list_[i]));
            entry->setData(static_cast<int>(i));
            connect(entry, &QAction::triggered, this, [this, entry] { ItemClicked(entry); });
        }
    } else {
        menu_->setEnabled(false);
    }
}

// Out-of-range tags are ignored. Nothing changes when there is no observer or OpenRecentFile
// returns false. Otherwise the opened name moves to the front, and Rebuild removes its old copy.
void RecentMenuMediator::ItemClicked(QAction* entry)
{
    const int tag = entry->data().toInt();
    if (list_.empty() || tag < 0 || static_cast<std::size_t>(tag) >= list_.size())
        return;
    const std::string name = list_[static_cast<std::size_t>(tag)];
    if (!observer_ || !observer_->OpenRecentFile(name))
        return;
    if (list_.front() != name) {
        list_.insert(list_.begin(), name);
        Rebuild();
    }
}

}  // namespace Gui
