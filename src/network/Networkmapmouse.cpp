/*
 * Handles mouse, wheel and zoom-button input over the map image, and shows the hover and click
 * hints. A press records downPoint_ and chooses a single mode from the button and the checked
 * tool: panning_, selecting_, zoomBox_ or measuring_. Moves then update that mode, and the release
 * finishes it. Extent changes go through free functions that act on map_.geometry_, followed by
 * map_.Draw. Hints are sized and placed here, and clickHint_ keeps a clicked hint on screen until
 * the button is released. A finished polygon selection marks the observations it encloses and
 * opens them in a new TObsList.
 */
#include "network/Networkmapmouse.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QToolButton>
#include <algorithm>

#include "framework/gui/Canvas.h"
#include "framework/gui/Guimediators.h"
#include "framework/utils/Stringutils.h"
#include "model/Recordtexts.h"
#include "network/NetworkForm.h"

using namespace Network;

namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

NetworkMapMouse::NetworkMapMouse(TNetworkPlot& map) : map_(map)
{
    // The mediator is owned through hint_; HintWindow is a non-owning pointer to the window it
    // provides.
    hint_ = std::make_unique<Gui::HintWindowMediator>(&map);
    HintWindow = hint_->Window();
    QFont hintFont(QStringLiteral("Arial"));
    hintFont.setPixelSize(12);
    HintWindow->setFont(hintFont);
    // The pointer passes through the hint to the map, which keeps it or hides it.
    HintWindow->setWindowFlag(Qt::WindowTransparentForInput, true);
}

NetworkMapMouse::~NetworkMapMouse() = default;

int NetworkMapMouse::ScreenWidth() const
{
    const QScreen* screen = map_.screen() ? map_.screen() : QGuiApplication::primaryScreen();
    // Falls back to a width of 1024 when neither the map's screen nor a primary screen is
    // available.
    return screen ? screen->geometry().width() : 1024;
}

void NetworkMapMouse::ShowHint(const HintRect& rect, const std::string& text, QPoint cursor)
{
    // The map places its hints itself: above the cursor, as wide as the widest line.
    std::vector<std::string> lines = Utils::SplitText(text, '\n', false);
    // Trailing empty lines are removed so that they add no height to the hint.
    while (!lines.empty() && lines.back().empty())
        lines.pop_back();
    const QFontMetrics metrics(HintWindow->font());
    int width = rect.right - rect.left;
    for (const std::string& line : lines)
        width = std::max(width, metrics.horizontalAdvance(Q(line)) + 8);
    // The height is one line height per line plus 4; for example, 3 lines at 14 pixels give 46,
    // unless rect is already taller.
    const int height = std::max(rect.bottom - rect.top, static_cast<int>(lines.size()) * metrics.height() + 4);
    const QScreen* screen = QGuiApplication::screenAt(cursor);
    if (!screen)
        screen = map_.screen() ? map_.screen() : QGuiApplication::primaryScreen();
    // Uses the screen under the cursor, then the map's screen, then the primary screen, and
    // finally a 768-pixel-high area; HintClearOfCursor keeps the hint inside that area.
    const QRect area = screen ? screen->geometry() : QRect(0, 0, ScreenWidth(), 768);
    const HintRect placed = HintClearOfCursor(rect, width, height, cursor.x(), cursor.y(),
                                              HintRect{area.left(), area.top(), area.left() + area.width(),
                                                       area.top() + area.height()});
    HintWindow->SetLines(lines);
    HintWindow->setGeometry(placed.left, placed.top, placed.right - placed.left, placed.bottom - placed.top);
    HintWindow->show();
    HintWindow->raise();
}

void NetworkMapMouse::HideHint() { hint_->Hide(); }

void NetworkMapMouse::PaintRubberBands(QPainter& painter)
{
    // Drawn over the picture, never into it, so the picture needs no restoring.
    if (zoomBox_) {
        // The zoom box is drawn as a dashed gray rectangle; normalized() lets the drag go in any
        // direction.
        painter.setPen(QPen(QColor(0x80, 0x80, 0x80), 0, Qt::DashLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(QRect(downPoint_, lastPoint_).normalized());
    } else if (measuring_ && lastPoint_ != downPoint_) {
        painter.setPen(QPen(QColor(0x80, 0x80, 0x80), 0, Qt::SolidLine));
        painter.drawLine(downPoint_, lastPoint_);
    }
}

void NetworkMapMouse::ImageMouseDown(Qt::MouseButton button, int x, int y)
{
    // Every press resets both points and clears selecting_, so a release only finishes a mode that
    // this press started.
    downPoint_ = lastPoint_ = QPoint(x, y);
    selecting_ = false;
    if (button == Qt::MiddleButton)
        return;
    // The right button measures whatever tool is checked; the middle button does nothing on press
    // and zooms to extents on release.
    if (button == Qt::RightButton) {
        measuring_ = true;
        return;
    }
    if (button != Qt::LeftButton)
        return;
    // A left click over a hovered item shows the detailed hint instead of using the checked tool.
    if (!hover_.Empty()) {
        ShowDetailedHint(x, y);
        return;
    }
    // Only one tool acts, checked in this order: pan, then select, then fixed zoom.
    if (map_.PanBtn->isChecked()) {
        panning_ = true;
        map_.Image->setCursor(Qt::SizeAllCursor);
    } else if (map_.SelectObservationsBtn->isChecked()) {
        // Redraws before the new trail starts, because the trail below is drawn into map_.picture_
        // itself rather than over it like the rubber bands.
        map_.Draw(true, false);
        selecting_ = true;
        selectionPolygon_.clear();
        selectionPolygon_.emplace_back(map_.geometry_.PixelToEasting(x), map_.geometry_.PixelToNorthing(y));
        selectionPen_ = QPoint(x, y);
    } else if (map_.ZoomFixedBtn->isChecked()) {
        zoomBox_ = true;
    }
}

void NetworkMapMouse::ImageMouseMove(int x, int y)
{
    if (panning_) {
        // Moves the image by the drag offset, which brings the grabbed point back under the
        // cursor, because x and y are relative to the image that moved.
        map_.Image->move(map_.Image->pos() + QPoint(x - downPoint_.x(), y - downPoint_.y()));
        return;
    }
    map_.StatusPanels[0]->setText(Q(Utils::FormatText("E: %.1f", map_.geometry_.PixelToEasting(x))));
    map_.StatusPanels[1]->setText(Q(Utils::FormatText("N: %.1f", map_.geometry_.PixelToNorthing(y))));

    // The hover is cleared on every move and looked up again only when no zoom box is being
    // dragged and no clicked hint is showing.
    hover_ = Hover();
    if (!zoomBox_ && !clickHint_) {
        hover_ = HoverAt(map_.scene_, map_.content_, x, y, map_.SingleRxBtn->isChecked());
        if (hover_.Empty()) {
            HideHint();
        } else {
            const QFontMetrics metrics(HintWindow->font());
            const auto width = [&metrics](const std::string& text) {
                return metrics.horizontalAdvance(Q(text));
            };
            // Hint lines are limited to the screen width minus 200 pixels.
            const HintText text = HoverText(hover_.items, width, ScreenWidth() - 200);
            const QPoint screen = map_.Image->mapToGlobal(QPoint(x, y));
            ShowHint(HoverHintRect(screen.x(), screen.y(), text.widest, text.lines, metrics.height(), ScreenWidth()),
                     text.text, screen);
            lastHint_ = text.text;
        }
    }

    if (zoomBox_) {
        lastPoint_ = QPoint(x, y);
        map_.Image->update();
    } else if (selecting_) {
        const int dx = x - downPoint_.x();
        const int dy = y - downPoint_.y();
        // A new vertex is added only when the cursor is more than 20 pixels from the press point,
        // compared squared; for example, dx = dy = 15 gives 450, which is above 400.
        if (dx * dx + dy * dy > 20 * 20) {
            Gui::Canvas canvas(map_.picture_);
            canvas.SetPenColour(Gray);
            canvas.SetPenStyle(Gui::PenStyle::Dash);
            canvas.MoveTo(selectionPen_.x(), selectionPen_.y());
            canvas.LineTo(x, y);
            selectionPen_ = QPoint(x, y);
            selectionPolygon_.emplace_back(map_.geometry_.PixelToEasting(x), map_.geometry_.PixelToNorthing(y));
            map_.Image->update();
        }
    } else if (measuring_) {
        const std::vector<std::string> texts = MeasureTexts(MeasureDrag(map_.geometry_, downPoint_.x(), downPoint_.y(), x, y));
        for (std::size_t k = 0; k < texts.size(); ++k)
            map_.StatusPanels[k + 2]->setText(Q(texts[k]));
        lastPoint_ = QPoint(x, y);
        map_.Image->update();
    }
}

void NetworkMapMouse::ImageMouseUp(Qt::MouseButton button, int /*x*/, int /*y*/)
{
    if (button == Qt::MiddleButton) {
        map_.ZoomExtentsBtnClick();
        return;
    }
    // Any release hides a hint that was opened by a click.
    if (clickHint_) {
        HideHint();
        clickHint_ = false;
    }
    if (panning_) {
        panning_ = false;
        map_.extentsFixed_ = true;
        map_.Image->unsetCursor();
        // The new extents come from the image's offset plus the size of its base widget;
        // extentsFixed_ is set so the pan is kept.
        PanExtents(map_.geometry_, map_.Image->x() + map_.ImageBase->width(), map_.Image->y() + map_.ImageBase->height());
        map_.Draw(true, false);
    } else if (zoomBox_) {
        zoomBox_ = false;
        map_.Image->update();
        // Redraws only when ZoomBoxExtents accepts the box.
        if (ZoomBoxExtents(map_.geometry_, downPoint_.x(), downPoint_.y(), lastPoint_.x(), lastPoint_.y())) {
            map_.extentsFixed_ = true;
            map_.Draw(true, false);
        }
    } else if (selecting_) {
        selecting_ = false;
        EndSelection();
    } else if (measuring_) {
        measuring_ = false;
        map_.Image->update();
    }
}

void NetworkMapMouse::EndSelection()
{
    // During a run the records belong to the worker: nothing is marked or opened.
    if (map_.Running())
        return;
    const std::int32_t r = CurrentReceiverIndex(map_.scene_);
    const std::vector<std::size_t> chosen = SelectObservations(map_.scene_, r, selectionPolygon_);
    // Returns before clearing anything when the scene and the map disagree on the receiver count.
    if (map_.scene_.receivers.size() != map_.receivers_.size())
        return;
    // Every observation's selection is cleared first; then only the current receiver's chosen
    // indices are marked, and indices out of range are skipped.
    for (receiver_struct& receiver : map_.receivers_)
        for (FB_struct& fb : receiver.fbs)
            fb.selected = false;
    bool any = false;
    if (r >= 0) {
        std::vector<FB_struct>& fbs = map_.receivers_[static_cast<std::size_t>(r)].fbs;
        for (std::size_t j : chosen) {
            if (j < fbs.size()) {
                fbs[j].selected = true;
                any = true;
            }
        }
    }
    if (any)
        OpenSelectedObservations();
}

void NetworkMapMouse::OpenSelectedObservations()
{
    std::int32_t last = -1;
    for (std::size_t k = 0; k < map_.receivers_.size(); ++k) {
        receiver_struct& r = map_.receivers_[k];
        // Each receiver is marked selected when any of its observations is, and the last such
        // receiver names the list.
        r.selected = std::any_of(r.fbs.begin(), r.fbs.end(), [](const FB_struct& fb) { return fb.selected; });
        if (r.selected)
            last = static_cast<std::int32_t>(k);
    }
    if (last < 0)
        return;
    // The receiver's own label, or the one made of line, point and index when it has none.
    const receiver_struct& named = map_.receivers_[static_cast<std::size_t>(last)];
    const std::string caption = "Observations - " + (named.label.empty() ? StandardReceiverLabel(named) : named.label);
    // Owned by the map's owner, so that closing the map does not take an open list with it.
    auto* list = new TObsList(map_.parentWidget(), caption, map_.sources_, map_.receivers_, map_.parms_, map_.RunExists);
    if (map_.ProjectTicket)
        list->OwnProjectOpen = [ticket = map_.ProjectTicket, opened = map_.ProjectTicket()] { return ticket() == opened; };
    lastObservationList_ = list;
    list->show();
}

void NetworkMapMouse::ShowDetailedHint(int x, int y)
{
    // NextHint advances hintState_ and picks which hovered item to describe; each index is checked
    // against its list before use.
    const HintChoice choice = NextHint(hintState_, hover_);
    const QFontMetrics metrics(HintWindow->font());
    const auto width = [&metrics](const std::string& text) { return metrics.horizontalAdvance(Q(text)); };
    HintText hint;
    int receiver = -1;
    switch (choice.target) {
    case HintTarget::Source:
        if (choice.index < hover_.sources.size())
            SourceHint(map_.scene_, hover_.sources[choice.index], hint, width);
        break;
    case HintTarget::Positioned:
        if (choice.index < hover_.positioned.size())
            PositionedObservationHint(map_.scene_, hover_.positioned[choice.index], hint, width);
        break;
    case HintTarget::Receiver:
        if (choice.index < hover_.receivers.size()) {
            receiver = hover_.receivers[choice.index];
            ReceiverHint(map_.scene_, receiver, hint, width);
        }
        break;
    }
    lastHint_ = hint.text;
    // The main window makes the receiver current and redraws the map under the hint.
    if (receiver >= 0 && map_.ShowTransponderAt)
        map_.ShowTransponderAt(receiver);
    const QPoint screen = map_.Image->mapToGlobal(QPoint(x, y));
    ShowHint(DetailedHintRect(screen.x(), screen.y(), hint.widest, hint.lines, QFontMetrics(HintWindow->font()).height(),
                              ScreenWidth()),
             hint.text, screen);
    // Stops mouse moves from replacing this hint until the next release.
    clickHint_ = true;
}

void NetworkMapMouse::ImageMouseLeave() { HideHint(); }

// The wheel and the zoom buttons share one sign convention: 60 is the zoom-out direction, as
// ZoomOutBtn uses, and -60 the other.
void NetworkMapMouse::FormMouseWheelDown(QPoint imagePoint) { WheelZoom(60.0f, imagePoint); }

void NetworkMapMouse::FormMouseWheelUp(QPoint imagePoint) { WheelZoom(-60.0f, imagePoint); }

void NetworkMapMouse::WheelZoom(float divisor, QPoint imagePoint)
{
    // The point under the cursor is converted to map coordinates before the extents change, so the
    // shift is taken about that point.
    const double e = map_.geometry_.PixelToEasting(imagePoint.x());
    const double n = map_.geometry_.PixelToNorthing(imagePoint.y());
    // Stored so that ZoomStep and the timer steps use the same direction.
    zoomDivisor_ = divisor;
    WheelShiftExtents(map_.geometry_, e, n, divisor);
    map_.extentsFixed_ = true;
    ZoomStep();
}

void NetworkMapMouse::ZoomBtnMouseDown(QToolButton* sender)
{
    zoomDivisor_ = sender == map_.ZoomOutBtn ? 60.0f : -60.0f;
    map_.extentsFixed_ = true;
    // While the button is held, each timer tick calls ZoomStep, and the release stops the timer.
    map_.ZoomTimer->start();
}

void NetworkMapMouse::ZoomBtnMouseUp() { map_.ZoomTimer->stop(); }

void NetworkMapMouse::ZoomTimerTimer() { ZoomStep(); }

void NetworkMapMouse::ZoomStep()
{
    ZoomStepExtents(map_.geometry_, zoomDivisor_);
    map_.Draw(false, false);
}
