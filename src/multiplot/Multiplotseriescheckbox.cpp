/*
 * Builds one series' check box with a colour swatch behind it and a name label beside it. All
 * three are children of the series box and are placed by the layout rules. A click on the box goes
 * to the window's SeriesBoxClicked unless the window is building. A press on the name makes the
 * series the current plot's reference series and redraws that plot.
 */
#include "multiplot/Multiplotseriescheckbox.h"

#include <QEvent>
#include <QLabel>
#include <algorithm>

#include "framework/app/Messageservice.h"
#include "multiplot/MultiplotForm.h"
#include "multiplot/Multiplotrules.h"
#include "multiplot/Seriesswatch.h"

MultiplotSeriesCheckBox::MultiplotSeriesCheckBox(TMultiplot* window, std::uint32_t colour, const std::string& name,
                                                 std::int32_t index, QWidget* parent)
    : QCheckBox(parent), OwnerWindow(window), SeriesIndex(index), SeriesCount(window->Model.SeriesCount)
{
    setObjectName(QString("SeriesCheckBox%1").arg(index));
    // Only series 0 starts checked and selected.
    if (index == 0) {
        Selected = true;
        setChecked(true);
    }
    // The swatch lies behind the box and shows as a coloured frame around it.
    Swatch = new SeriesSwatch(parent);
    Swatch->setObjectName(QString("SeriesSwatch%1").arg(index));
    Swatch->lower();
    setAutoFillBackground(false);
    Editable = true;
    NameLabel = new QLabel(QString::fromStdString(name), parent);
    NameLabel->setObjectName(QString("SeriesNameLabel%1").arg(index));
    NameLabel->adjustSize();
    // The box is placed at once for the parent's current width, all in one row; the window can
    // place it again later with a column count.
    Place(parent->width());
    NameLabel->setToolTip("Click to draw this series on top and scale around it");
    NameLabel->installEventFilter(this);
    SetColour(colour);
    // Connects clicked rather than toggled, so setChecked calls made from code never reach
    // BoxClick.
    connect(this, &QCheckBox::clicked, this, [this] { BoxClick(); });
}

namespace {

// The vertical distance between rows of boxes.
constexpr int RowPitch = 22 + 2;

}  // namespace

void MultiplotSeriesCheckBox::Place(int boxWidth, int columns)
{
    const auto place = MultiplotLayout::SeriesCheckBoxPlace(SeriesIndex, SeriesCount, boxWidth, columns);
    const int down = place.Row * RowPitch;
    Swatch->move(place.SwatchLeft, 14 + down);
    setGeometry(place.BoxLeft, 16 + down, 15, 18);
    NameLabel->move(place.LabelLeft, 18 + down);
}

int MultiplotSeriesCheckBox::ShareFor(int widestName)
{
    constexpr int boxAndGap = 19 + 8;
    return boxAndGap + widestName;
}

int MultiplotSeriesCheckBox::BoxWidthFor(int count, int widestName)
{
    // Each series gets an equal share of the box less its apply panel.
    return count * ShareFor(widestName) + 94;
}

// Example: 3 rows give 48 + 2 × 24 = 96 pixels.
int MultiplotSeriesCheckBox::BoxHeightFor(int rows) { return 48 + std::max(0, rows - 1) * RowPitch; }

void MultiplotSeriesCheckBox::SetColour(std::uint32_t colour)
{
    colour_ = colour;
    Swatch->SetColour(colour);
}

void MultiplotSeriesCheckBox::BoxClick()
{
    if (OwnerWindow->Building)
        return;
    OwnerWindow->SeriesBoxClicked(this);
}

void MultiplotSeriesCheckBox::LabelMouseDown()
{
    // Only a selected series can become the reference series.
    if (!Selected)
        return;
    TMultiplot& window = *OwnerWindow;
    window.Model.Data.Plots[static_cast<std::size_t>(window.Model.CurrentPlot)].ReferenceSeries = SeriesIndex;
    TWaitCursor wait;
    window.RedrawPlot(window.Model.CurrentPlot);
    if (window.LegendShown)
        window.ShowLegend();
}

bool MultiplotSeriesCheckBox::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == NameLabel && event->type() == QEvent::MouseButtonPress)
        LabelMouseDown();
    // The event is passed on, so the label still receives its press.
    return QCheckBox::eventFilter(watched, event);
}
