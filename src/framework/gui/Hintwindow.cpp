/*
 * Paints text lines in a white tool-tip widget with a grey one-pixel border; the lines come from
 * SetLines, which schedules a repaint.
 */
#include "framework/gui/Hintwindow.h"

#include <QFontMetrics>
#include <QPainter>

namespace Gui {

HintWindow::HintWindow(QWidget* owner) : QWidget(owner, Qt::ToolTip | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("HintWindow"));
    // Showing without activation leaves the keyboard focus with the owner window.
    setAttribute(Qt::WA_ShowWithoutActivating);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, Qt::white);
    colours.setColor(QPalette::WindowText, Qt::black);
    setPalette(colours);
    setAutoFillBackground(true);
}

void HintWindow::SetLines(const std::vector<std::string>& lines)
{
    lines_ = lines;
    update();
}

void HintWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(QColor(0x76, 0x76, 0x76));
    // Shrinking by 1 keeps the right and bottom border lines inside the widget.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    painter.setPen(Qt::black);
    const QFontMetrics metrics(font());
    // Rows use the same "X" height that HintRectangle was given, starting at y = 1 below the
    // border and x = 3.
    const int lineHeight = metrics.boundingRect(QStringLiteral("X")).height();
    int y = 1;
    for (const std::string& line : lines_) {
        painter.drawText(QRect(3, y, width() - 3, lineHeight), Qt::AlignLeft | Qt::AlignVCenter,
                         QString::fromStdString(line));
        y += lineHeight;
    }
}

}  // namespace Gui
