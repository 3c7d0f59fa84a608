#include "framework/gui/Winplacement.h"

#include <QApplication>
#include <QEvent>
#include <QFont>
#include <QFontMetrics>
#include <QMainWindow>
#include <QPointer>
#include <QScreen>
#include <QStyle>
#include <QToolBar>
#include <QWidget>
#include <QWindow>
#include <algorithm>

#include "framework/app/Screengeometry.h"
#include "framework/gui/Graphicsutils.h"

namespace Gui {

namespace {

std::optional<QMargins> assumedFrame;
std::optional<QRect> assumedArea;

// The property that names a window's own top bar.
constexpr const char* TopBarProperty = "TopBar";
// The place a form was last asked to open at (frame corner, client size) and the client
// bounds it was given for it.
constexpr const char* AskedProperty = "AskedPlace";
constexpr const char* PlacedProperty = "PlacedGeometry";

void Place(QWidget& form, const QRect& wanted, bool keepClear, const QRect& asked, const QWidget* beside,
           const QRect& besideArea, const std::vector<QRect>& avoid = {});

bool PlatformDrawsNoFrames()
{
    const QString platform = QGuiApplication::platformName();
    return platform == QLatin1String("offscreen") || platform == QLatin1String("minimal");
}

bool HasNoFrame(const QWidget& form)
{
    const Qt::WindowType type = form.windowType();
    return form.windowFlags().testFlag(Qt::FramelessWindowHint) || type == Qt::Popup || type == Qt::ToolTip ||
           type == Qt::SplashScreen || type == Qt::Desktop;
}

QMargins OwnFrame(const QWidget& form)
{
    const QWindow* window = form.windowHandle();
    return window ? window->frameMargins() : QMargins();
}

screen_rect_struct ToRect(const QRect& r) { return {r.x(), r.y(), r.width(), r.height()}; }

// The area of the screen the wanted place lies on, so that a window stays on its monitor.
QRect AreaFor(const QWidget& form, const QPoint& place)
{
    if (assumedArea)
        return *assumedArea;
    if (const QScreen* screen = QGuiApplication::screenAt(place))
        return screen->availableGeometry();
    return AvailableArea(form);
}

// Places a form once more when its window manager frames it differently from the
// allowance it was placed with: the frame then lies where it was meant to.
class FramePlacer : public QObject {
public:
    static constexpr const char* PlacerProperty = "FramePlacer";

    FramePlacer(QWidget& form, const QRect& wanted, const QMargins& used, bool keepClear, const QRect& asked,
                const QWidget* beside, const QRect& besideArea, const std::vector<QRect>& avoid)
        : QObject(&form),
          form_(&form),
          wanted_(wanted),
          used_(used),
          keepClear_(keepClear),
          asked_(asked),
          beside_(const_cast<QWidget*>(beside)),
          hasBeside_(beside != nullptr),
          besideArea_(besideArea),
          avoid_(avoid)
    {
        setObjectName(QStringLiteral("FramePlacer"));
        form.setProperty(PlacerProperty, QVariant::fromValue<QObject*>(this));
        form.installEventFilter(this);
    }

    // The form's pending placer, if any.
    static FramePlacer* Of(const QWidget& form)
    {
        return dynamic_cast<FramePlacer*>(form.property(PlacerProperty).value<QObject*>());
    }
    // Takes the form's pending placer off it; the caller deletes it.
    static FramePlacer* Take(QWidget& form)
    {
        FramePlacer* placer = Of(form);
        if (placer)
            form.setProperty(PlacerProperty, {});
        return placer;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != form_ || done_)
            return false;
        switch (event->type()) {
        case QEvent::Show:
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Paint:
        case QEvent::WindowActivate:
        case QEvent::ActivationChange:
            break;
        default:
            return false;
        }
        const QMargins own = form_->isVisible() ? OwnFrame(*form_) : QMargins();
        if (own.isNull())
            return false;
        done_ = true;
        form_->setProperty(PlacerProperty, {});
        if (own != used_) {
            // Not inside the form's own event: placing it is a change of its geometry.
            QPointer<QWidget> form = form_;
            const QRect wanted = wanted_;
            const bool keepClear = keepClear_;
            const QRect asked = asked_;
            QPointer<QWidget> beside = beside_;
            const bool hasBeside = hasBeside_;
            const QRect besideArea = besideArea_;
            const std::vector<QRect> avoid = avoid_;
            QMetaObject::invokeMethod(
                form,
                [form, wanted, keepClear, asked, beside, hasBeside, besideArea, avoid] {
                    if (form && (!hasBeside || beside))
                        Place(*form, wanted, keepClear, asked, beside, besideArea, avoid);
                },
                Qt::QueuedConnection);
        }
        deleteLater();
        return false;
    }

private:
    QPointer<QWidget> form_;
    QRect wanted_;
    QMargins used_;
    bool keepClear_;
    QRect asked_;
    QPointer<QWidget> beside_;
    bool hasBeside_;
    QRect besideArea_;
    std::vector<QRect> avoid_;
    bool done_ = false;
};

void Place(QWidget& form, const QRect& wanted, bool keepClear, const QRect& asked, const QWidget* beside,
           const QRect& besideArea, const std::vector<QRect>& avoid)
{
    const QMargins frame = FrameAllowance(form);
    window_place_request_struct request;
    // Qt holds a window at its minimum size whatever it is given.
    const QSize size = wanted.size().expandedTo(form.minimumSize());
    const QSize minimum = form.minimumSize().expandedTo(form.minimumSizeHint());
    request.Wanted = {wanted.x(), wanted.y(), size.width(), size.height()};
    request.Frame = {frame.left(), frame.top(), frame.right(), frame.bottom()};
    request.Area = ToRect(AreaFor(form, wanted.topLeft()));
    request.MinWidth = minimum.width();
    request.MinHeight = minimum.height();
    if (keepClear)
        for (const QRect& bar : OtherWindowBars(form))
            request.KeepClear.push_back(ToRect(bar));
    for (const QRect& other : avoid)
        request.Avoid.push_back(ToRect(other));
    if (beside)
        request.Beside = ToRect(beside->geometry().marginsAdded(FrameAllowance(*beside)));
    else if (!besideArea.isEmpty())
        request.Beside = ToRect(besideArea);
    const screen_rect_struct client = PlaceWindowRect(request);
    // A client rectangle means the same to every window system, framed or not yet.
    const QRect placed(client.Left, client.Top, client.Width, client.Height);
    form.setGeometry(placed);
    form.setProperty(AskedProperty, asked);
    form.setProperty(PlacedProperty, form.geometry());

    delete FramePlacer::Take(form);
    if (!PlatformDrawsNoFrames() && !HasNoFrame(form) && OwnFrame(form).isNull()) {
        const QRect framed(client.Left - frame.left(), client.Top - frame.top(), client.Width, client.Height);
        new FramePlacer(form, framed, frame, keepClear, asked, beside, besideArea, avoid);
    }
}

}  // namespace

void ApplyToForm(const win_parms_struct& parms, QWidget& form, QSize screen)
{
    if (!parms.FitsScreen(screen.width(), screen.height(), true))
        return;
    PlaceWindow(form, QRect(parms.Left, parms.Top, parms.Width, parms.Height));
}

bool ApplyToForm(const win_parms_struct& parms, QWidget& form, bool keepClear)
{
    if (HasPlacement(parms)) {
        PlaceWindow(form, QRect(parms.Left, parms.Top, parms.Width, parms.Height), keepClear);
        return true;
    }
    KeepInsideScreen(form);
    return false;
}

bool StillWherePlaced(const QWidget& form)
{
    // Its layout may have widened it to its minimum once shown.
    const QVariant asked = form.property(AskedProperty);
    const QVariant placed = form.property(PlacedProperty);
    const QRect placedAt = placed.toRect();
    const QSize minimum = form.minimumSize().expandedTo(form.minimumSizeHint());
    const QRect widened(placedAt.topLeft(), placedAt.size().expandedTo(minimum));
    return asked.isValid() && placed.isValid() && (placedAt == form.geometry() || widened == form.geometry());
}

void ReadFromForm(win_parms_struct& parms, const QWidget& form)
{
    // Not moved or resized since it was placed: the place it was asked for.
    if (StillWherePlaced(form)) {
        const QRect place = form.property(AskedProperty).toRect();
        parms.Top = place.y();
        parms.Left = place.x();
        parms.Height = place.height();
        parms.Width = place.width();
        return;
    }
    const QPoint frame = FrameTopLeft(form);
    parms.Top = frame.y();
    parms.Left = frame.x();
    parms.Height = form.height();
    parms.Width = form.width();
}

bool HasPlacement(const win_parms_struct& parms) { return parms.Height >= 10 && parms.Width >= 10; }

void AssumeAvailableArea(std::optional<QRect> area) { assumedArea = area; }

QRect AvailableArea(const QWidget& form)
{
    if (assumedArea)
        return *assumedArea;
    const QScreen* screen = form.screen() ? form.screen() : QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

void AssumeFrameMargins(std::optional<QMargins> margins) { assumedFrame = margins; }

QMargins FrameAllowance(const QWidget& form)
{
    if (HasNoFrame(form))
        return {};
    const QMargins own = OwnFrame(form);
    if (!own.isNull())
        return own;
    if (PlatformDrawsNoFrames())
        return assumedFrame.value_or(QMargins());
    // The program's windows get one window manager's frame: the main window's, once known.
    if (const QWidget* main = GetMainForm(); main && main != &form) {
        const QMargins mainFrame = OwnFrame(*main);
        if (!mainFrame.isNull())
            return mainFrame;
    }
    const int border = std::max(form.style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth), 4);
    const int title = std::max(form.style()->pixelMetric(QStyle::PM_TitleBarHeight), 24);
    return QMargins(border, title + border, border, border);
}

QPoint FrameTopLeft(const QWidget& form)
{
    // The client's place less the frame: the same whether or not the frame is known yet,
    // so that what is stored is what PlaceWindow was given.
    const QMargins frame = FrameAllowance(form);
    return form.geometry().topLeft() - QPoint(frame.left(), frame.top());
}

std::vector<QRect> OtherWindowBars(const QWidget& form)
{
    std::vector<QRect> bars;
    for (QWidget* other : QApplication::topLevelWidgets()) {
        if (other == &form || !other->isVisible() || other->isMinimized() || HasNoFrame(*other))
            continue;
        const QMargins frame = FrameAllowance(*other);
        const QRect client = other->geometry();
        // The title bar with the menu and tool bars the window carries at its top.
        int bottom = client.top();
        auto lower = [&](const QWidget* bar) {
            if (bar && bar->isVisible() && bar->window() == other)
                bottom = std::max(bottom, client.top() + bar->mapTo(other, QPoint(0, bar->height())).y());
        };
        if (const auto* main = qobject_cast<const QMainWindow*>(other))
            lower(main->menuWidget());
        // A main window's tool bars are its direct children.
        for (const QObject* child : other->children())
            if (const auto* bar = qobject_cast<const QToolBar*>(child))
                lower(bar);
        if (const auto* bar = qobject_cast<const QWidget*>(other->property(TopBarProperty).value<QObject*>()))
            lower(bar);
        // A window with no menu or tool bar (a dialog, a report) shows its title bar only:
        // windows overlap such windows as usual, rather than squeeze below them.
        if (bottom == client.top())
            continue;
        const int top = client.top() - frame.top();
        bars.emplace_back(client.left() - frame.left(), top, client.width() + frame.left() + frame.right(),
                          bottom - top);
    }
    return bars;
}

std::vector<QRect> OtherWindowFrames(const QWidget& form, const std::vector<const QWidget*>& except)
{
    std::vector<QRect> frames;
    for (QWidget* other : QApplication::topLevelWidgets()) {
        if (other == &form || !other->isVisible() || other->isMinimized() || HasNoFrame(*other) ||
            std::find(except.begin(), except.end(), other) != except.end())
            continue;
        frames.push_back(other->geometry().marginsAdded(FrameAllowance(*other)));
    }
    return frames;
}

bool CoversAnotherWindow(const QWidget& form, const QRect& frame, const std::vector<const QWidget*>& except)
{
    const std::vector<QRect> others = OtherWindowFrames(form, except);
    return std::any_of(others.begin(), others.end(), [&](const QRect& other) { return other.intersects(frame); });
}

void PlaceClearOfWindows(QWidget& form, const QRect& wanted, const std::vector<const QWidget*>& except,
                         const std::vector<QRect>& alsoAvoid)
{
    std::vector<QRect> avoid = OtherWindowFrames(form, except);
    avoid.insert(avoid.end(), alsoAvoid.begin(), alsoAvoid.end());
    Place(form, wanted, true, wanted, nullptr, {}, avoid);
}

void ResizePlaced(QWidget& form, QSize size)
{
    const bool placed = StillWherePlaced(form);
    form.resize(size);
    if (placed)
        form.setProperty(PlacedProperty, form.geometry());
}

void SetTopBar(QWidget& window, QWidget& bar) { window.setProperty(TopBarProperty, QVariant::fromValue<QObject*>(&bar)); }

QRect FitInside(const QRect& client, const QMargins& frame, const QRect& area, QSize minimum)
{
    window_place_request_struct request;
    request.Wanted = {client.x() - frame.left(), client.y() - frame.top(), client.width(), client.height()};
    request.Frame = {frame.left(), frame.top(), frame.right(), frame.bottom()};
    request.Area = ToRect(area);
    request.MinWidth = minimum.width();
    request.MinHeight = minimum.height();
    const screen_rect_struct fitted = PlaceWindowRect(request);
    return QRect(fitted.Left, fitted.Top, fitted.Width, fitted.Height);
}

void PlaceWindow(QWidget& form, const QRect& wanted, bool keepClear)
{
    Place(form, wanted, keepClear, wanted, nullptr, {});
}

void PlaceWindow(QWidget& form, const QRect& wanted, bool keepClear, const QRect& asked)
{
    Place(form, wanted, keepClear, asked, nullptr, {});
}

void PlaceBeside(QWidget& form, const QWidget& other)
{
    const QVariant asked = form.property(AskedProperty);
    const QRect place = asked.isValid() ? asked.toRect() : QRect(FrameTopLeft(form), form.size());
    Place(form, place, true, place, &other, {});
}

void PlaceBeside(QWidget& form, const QRect& other)
{
    const QVariant asked = form.property(AskedProperty);
    const QRect place = asked.isValid() ? asked.toRect() : QRect(FrameTopLeft(form), form.size());
    Place(form, place, true, place, nullptr, other);
}

int CaptionWidth(const QWidget& form)
{
    QFont font = QApplication::font();
    font.setBold(true);
    // The icon at the left and up to three buttons at the right, with the borders and the
    // gaps a window manager leaves around its title; its font may be larger than ours.
    const int decorations = 6 * std::max(form.style()->pixelMetric(QStyle::PM_TitleBarHeight), 24);
    const int width = QFontMetrics(font).horizontalAdvance(form.windowTitle()) + decorations;
    const QRect area = AvailableArea(form);
    return area.isEmpty() ? width : std::min(width, area.width() / 3);
}

void KeepInsideScreen(QWidget& form)
{
    // A form nobody placed yet is placed by the window manager: only its size is kept in.
    if (!form.testAttribute(Qt::WA_Moved) && !form.isVisible()) {
        const QMargins frame = FrameAllowance(form);
        const QSize room = AvailableArea(form).size().shrunkBy(frame);
        const QSize minimum = form.minimumSize().expandedTo(form.minimumSizeHint());
        const QSize size = form.size();
        const QSize fitted(size.width() > room.width() ? std::max(room.width(), minimum.width()) : size.width(),
                           size.height() > room.height() ? std::max(room.height(), minimum.height()) : size.height());
        if (!room.isEmpty() && fitted != size)
            form.resize(fitted);
        return;
    }
    const QRect wanted(FrameTopLeft(form), form.size());
    const QMargins frame = FrameAllowance(form);
    const QRect current = form.geometry();
    const QRect fitted = FitInside(current, frame, AreaFor(form, wanted.topLeft()),
                                   form.minimumSize().expandedTo(form.minimumSizeHint()));
    if (fitted == current)
        return;
    // Kept in, the form still stores the place it was asked for, unless the person has
    // moved it since: a place the program chose is never saved as the person's.
    const QVariant asked = form.property(AskedProperty);
    Place(form, wanted, false, asked.isValid() && StillWherePlaced(form) ? asked.toRect() : wanted, nullptr, {});
}

}  // namespace Gui
