#include "multiplot/Multiplotseriescheckbox.h"

#include <QEvent>
#include <QLabel>

#include "framework/app/Messageservice.h"
#include "multiplot/MultiplotForm.h"
#include "multiplot/Multiplotrules.h"
#include "multiplot/Seriesswatch.h"

MultiplotSeriesCheckBox::MultiplotSeriesCheckBox(TMultiplot* window, std::uint32_t colour, const std::string& name,
                                                 std::int32_t index, QWidget* parent)
    : QCheckBox(parent), OwnerWindow(window), SeriesIndex(index), SeriesCount(window->Model.SeriesCount)
{
    setObjectName(QString("SeriesCheckBox%1").arg(index));
    if (index == 0) {
        Selected = true;
        setChecked(true);
    }
    const auto place = MultiplotLayout::SeriesCheckBoxPlace(index, SeriesCount, parent->width());
    // The swatch lies behind the box and shows as a coloured frame around it.
    Swatch = new SeriesSwatch(parent);
    Swatch->setObjectName(QString("SeriesSwatch%1").arg(index));
    Swatch->move(place.SwatchLeft, 14);
    Swatch->lower();
    setGeometry(place.BoxLeft, 16, 15, 18);
    setAutoFillBackground(false);
    Editable = true;
    NameLabel = new QLabel(QString::fromStdString(name), parent);
    NameLabel->setObjectName(QString("SeriesNameLabel%1").arg(index));
    NameLabel->move(place.LabelLeft, 18);
    NameLabel->adjustSize();
    NameLabel->setToolTip("Click to draw this series on top and scale around it");
    NameLabel->installEventFilter(this);
    SetColour(colour);
    connect(this, &QCheckBox::clicked, this, [this] { BoxClick(); });
}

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
    return QCheckBox::eventFilter(watched, event);
}
