#include "multiplot/Multiplotinfopanel.h"

#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

#include "framework/gui/Controlutils.h"
#include "framework/gui/Flowlayout.h"
#include "multiplot/Multiplotrules.h"
#include "multiplot/Multiplotseriescheckbox.h"

namespace {

QLabel* MakeLabel(QWidget* parent, const char* name, const char* caption)
{
    return Gui::Named(new QLabel(caption, parent), name);
}

QPushButton* MakePushButton(QWidget* parent, const char* name, const char* caption, const char* hint)
{
    auto* button = Gui::Named(new QPushButton(caption, parent), name);
    button->setToolTip(hint);
    return button;
}

QLineEdit* MakeEdit(QWidget* parent, const char* name, const char* text, int width)
{
    auto* edit = Gui::Named(new QLineEdit(text, parent), name);
    edit->setFixedWidth(width);
    return edit;
}

// The round swatch of the reference series' colour.
class ActiveColourSwatch : public QWidget {
public:
    explicit ActiveColourSwatch(QWidget* parent) : QWidget(parent) { setFixedSize(10, 10); }
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(palette().color(QPalette::Window));
        painter.drawEllipse(rect());
    }
};

// The series box takes as many rows as its series need at its width, its height following.
class SeriesGroupBox : public QGroupBox {
public:
    SeriesGroupBox(const MultiplotInfoPanel& panel, QWidget* parent) : QGroupBox("Series", parent), panel_(panel)
    {
        QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    int heightForWidth(int width) const override
    {
        const int count = static_cast<int>(panel_.SeriesCheckBoxes.size());
        return MultiplotSeriesCheckBox::BoxHeightFor(
            MultiplotLayout::SeriesRows(count, panel_.SeriesColumnsAt(width)));
    }

private:
    const MultiplotInfoPanel& panel_;
};

// Keeps every part of the panel whole at any width of the window: the read-outs go on in a
// second row where the width runs out and the panel grows to hold them; the series box
// narrows down to what its widest name needs, its boxes going on in more rows.
class InfoPanelFitter : public QObject {
public:
    explicit InfoPanelFitter(MultiplotInfoPanel& panel) : QObject(panel.Info), panel_(panel) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (watched == panel_.SeriesBox && type == QEvent::Resize)
            panel_.PlaceSeries();
        // A read-out grown into another row: the panel grows (it shrinks with the window only,
        // so that moving over the plots does not make them again and again).
        else if (watched == panel_.Readouts && type == QEvent::LayoutRequest && panel_.Info->isVisible() &&
                 panel_.NeededHeight() > panel_.Info->height() && panel_.FitHeight() && panel_.HeightChanged)
            panel_.HeightChanged();
        return false;
    }

private:
    MultiplotInfoPanel& panel_;
};

}  // namespace

void MultiplotInfoPanel::PlaceSeries()
{
    const int width = SeriesBox->width();
    const int columns = SeriesColumnsAt(width);
    for (MultiplotSeriesCheckBox* box : SeriesCheckBoxes)
        box->Place(width, columns);
    SeriesApplyPanel->move(width - 49 - 2, 14);
}

int MultiplotInfoPanel::SeriesColumnsAt(int width) const
{
    const int count = static_cast<int>(SeriesCheckBoxes.size());
    // Before the names are known the series share one row, as they always did.
    if (seriesShare_ <= 0)
        return count;
    return MultiplotLayout::SeriesColumns(count, width, seriesShare_);
}

int MultiplotInfoPanel::NeededHeight() const
{
    // One row of read-outs over the boxes, more when they need more rows.
    return std::max(85, Info->widget()->layout()->heightForWidth(Info->viewport()->width()));
}

bool MultiplotInfoPanel::FitHeight()
{
    // Not laid out yet (a window not shown): nothing to go by.
    if (Info->viewport()->width() < Info->widget()->minimumSizeHint().width())
        return false;
    const int height = NeededHeight();
    if (height == Info->height())
        return false;
    Info->setFixedHeight(height);
    return true;
}

void MultiplotInfoPanel::FitSeriesBox(const std::vector<MultiplotSeriesCheckBox*>& boxes)
{
    SeriesCheckBoxes = boxes;
    int widest = 0;
    for (const MultiplotSeriesCheckBox* box : boxes)
        widest = std::max(widest, box->NameLabel->fontMetrics().horizontalAdvance(box->NameLabel->text()));
    const int count = static_cast<int>(boxes.size());
    seriesShare_ = MultiplotSeriesCheckBox::ShareFor(widest);
    // Down to one series a row; up to one row of all where the window has the room.
    SeriesBox->setMinimumWidth(std::min(MultiplotSeriesCheckBox::BoxWidthFor(1, widest), SeriesBoxWidth));
    SeriesBox->setMaximumWidth(std::max(MultiplotSeriesCheckBox::BoxWidthFor(count, widest), SeriesBoxWidth));
    SeriesBox->updateGeometry();
    PlaceSeries();
}

QScrollArea* MultiplotInfoPanel::Create(QWidget* parent)
{
    // Read-outs, series and scale boxes.
    Info = new QScrollArea(parent);
    Info->setObjectName("Info");
    Info->setFrameShape(QFrame::NoFrame);
    Info->setFixedHeight(85);
    Info->setWidgetResizable(true);
    Info->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* infoBody = new QWidget;
    infoBody->setObjectName("InfoBody");
    auto* infoLayout = new QVBoxLayout(infoBody);
    infoLayout->setContentsMargins(4, 0, 0, 0);
    infoLayout->setSpacing(0);
    BuildReadouts(infoBody, infoLayout);

    BottomPanel = new QFrame(infoBody);
    BottomPanel->setObjectName("BottomPanel");
    // One row of series, more when the series box needs them.
    BottomPanel->setMinimumHeight(48);
    auto* bottomLayout = new QHBoxLayout(BottomPanel);
    bottomLayout->setContentsMargins(0, 0, 0, 0);
    BuildSeriesBox(bottomLayout);
    BuildScaleBox(bottomLayout);
    infoLayout->addWidget(BottomPanel);
    Info->setWidget(infoBody);
    auto* fitter = new InfoPanelFitter(*this);
    Readouts->installEventFilter(fitter);
    SeriesBox->installEventFilter(fitter);
    return Info;
}

void MultiplotInfoPanel::BuildReadouts(QWidget* infoBody, QVBoxLayout* infoLayout)
{
    Readouts = new QWidget(infoBody);
    Readouts->setObjectName("Readouts");
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    Readouts->setSizePolicy(policy);
    // Each caption stays with its value; a pair that does not fit goes on in the next row.
    auto* readouts = new Gui::FlowLayout(Readouts, 8);
    readouts->setContentsMargins(0, 0, 0, 0);
    auto pair = [&](QLabel*& caption, const char* captionName, const char* text, QLabel*& value, const char* valueName,
                    int width) {
        auto* both = new QWidget(Readouts);
        both->setMinimumHeight(30);
        auto* row = new QHBoxLayout(both);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(4);
        caption = MakeLabel(both, captionName, text);
        caption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        value = MakeLabel(both, valueName, "");
        value->setMinimumWidth(width);
        row->addWidget(caption);
        row->addWidget(value);
        readouts->addWidget(both);
        return row;
    };
    QHBoxLayout* plotRow = pair(PlotNameLabel, "PlotNameLabel", "Plot:", PlotLabel, "PlotLabel", 168);
    PlotLabel->setWordWrap(true);
    PlotLabel->setFixedSize(168, 30);
    auto* activeColour = new ActiveColourSwatch(PlotLabel->parentWidget());
    activeColour->setObjectName("ActiveColour");
    ActiveColour = activeColour;
    plotRow->addWidget(ActiveColour);
    pair(SeriesNameLabel, "SeriesNameLabel", "Series:", SeriesType, "SeriesType", 60);
    SeriesType->setMaximumWidth(87);
    pair(XLabel, "XLabel", "SP:", Xcoord, "Xcoord", 60);
    pair(TimeLabel, "TimeLabel", "Time:", TimeValue, "TimeValue", 110);
    ShowTime(false);
    pair(YLabel, "YLabel", "Value:", Ycoord, "Ycoord", 70);
    pair(MeanLabel, "MeanLabel", "Mean:", Mean, "Mean", 70);
    pair(StdevLabel, "StdevLabel", "Stdev:", Stdev, "Stdev", 70);
    pair(Label0, "Label0", "", Info0, "Info0", 60);
    pair(NumObsLabel, "NumObsLabel", "No. Obs:", InfoNumObs, "InfoNumObs", 40);
    pair(Label5, "Label5", "Point:", Info5, "Info5", 40);
    infoLayout->addWidget(Readouts);
}

void MultiplotInfoPanel::ShowTime(bool show)
{
    TimeLabel->parentWidget()->setVisible(show);
    TimeLabel->setVisible(show);
    TimeValue->setVisible(show);
}

void MultiplotInfoPanel::BuildSeriesBox(QHBoxLayout* bottomLayout)
{
    SeriesBox = new SeriesGroupBox(*this, BottomPanel);
    SeriesBox->setObjectName("SeriesBox");
    // The series share this width, down to what their names need in a narrow window.
    SeriesBox->setMaximumWidth(SeriesBoxWidth);
    SeriesBox->setMinimumWidth(SeriesBoxWidth);
    SeriesApplyPanel = new QFrame(SeriesBox);
    SeriesApplyPanel->setObjectName("SeriesApplyPanel");
    auto* seriesApply = new QHBoxLayout(SeriesApplyPanel);
    seriesApply->setContentsMargins(2, 0, 2, 0);
    ApplySeriesAllBtn = MakePushButton(SeriesApplyPanel, "ApplySeriesAllBtn", "All", "Apply to all plots");
    ApplySeriesGroupBtn = MakePushButton(SeriesApplyPanel, "ApplySeriesGroupBtn", "Group", "Apply to group");
    ApplySeriesGroupBtn->hide();
    seriesApply->addWidget(ApplySeriesAllBtn);
    SeriesApplyPanel->setGeometry(SeriesBoxWidth - 49 - 2, 14, 49, 30);
    // The series box takes the room up to its width; what is left parts it from the scale box.
    bottomLayout->addWidget(SeriesBox, 1);
    bottomLayout->addStretch(0);
}

void MultiplotInfoPanel::BuildScaleBox(QHBoxLayout* bottomLayout)
{
    ScaleBox = new QGroupBox("Scale", BottomPanel);
    ScaleBox->setObjectName("ScaleBox");
    auto* scaleLayout = new QHBoxLayout(ScaleBox);
    scaleLayout->setContentsMargins(4, 0, 2, 2);
    scaleLayout->setSpacing(2);
    ScaleByPanel = new QFrame(ScaleBox);
    ScaleByPanel->setObjectName("ScaleByPanel");
    auto* scaleByLayout = new QHBoxLayout(ScaleByPanel);
    scaleByLayout->setContentsMargins(0, 0, 0, 0);
    ScaleBy = new QComboBox(ScaleByPanel);
    ScaleBy->setObjectName("ScaleBy");
    ScaleBy->setEditable(false);
    ScaleBy->setMinimumWidth(110);
    scaleByLayout->addWidget(ScaleBy);
    scaleLayout->addWidget(ScaleByPanel);
    ScaleValuePanel = new QFrame(ScaleBox);
    ScaleValuePanel->setObjectName("ScaleValuePanel");
    auto* valueLayout = new QHBoxLayout(ScaleValuePanel);
    valueLayout->setContentsMargins(0, 0, 0, 0);
    valueLayout->setSpacing(2);
    ScaleByValueLabel = MakeLabel(ScaleValuePanel, "ScaleByValueLabel", "\u00B1");
    ScaleByValue = MakeEdit(ScaleValuePanel, "ScaleByValue", "10", 60);
    valueLayout->addWidget(ScaleByValueLabel);
    valueLayout->addWidget(ScaleByValue);
    ScaleMaxMinPanel = new QFrame(ScaleValuePanel);
    ScaleMaxMinPanel->setObjectName("ScaleMaxMinPanel");
    auto* minMaxLayout = new QHBoxLayout(ScaleMaxMinPanel);
    minMaxLayout->setContentsMargins(0, 0, 0, 0);
    minMaxLayout->setSpacing(2);
    ScaleMinLabel = MakeLabel(ScaleMaxMinPanel, "ScaleMinLabel", "Min:");
    ScaleMin = MakeEdit(ScaleMaxMinPanel, "ScaleMin", "0", 50);
    ScaleMaxLabel = MakeLabel(ScaleMaxMinPanel, "ScaleMaxLabel", "Max:");
    ScaleMax = MakeEdit(ScaleMaxMinPanel, "ScaleMax", "0", 50);
    for (QWidget* w : {static_cast<QWidget*>(ScaleMinLabel), static_cast<QWidget*>(ScaleMin),
                       static_cast<QWidget*>(ScaleMaxLabel), static_cast<QWidget*>(ScaleMax)})
        minMaxLayout->addWidget(w);
    valueLayout->addWidget(ScaleMaxMinPanel);
    ScaleMaxMinPanel->hide();
    ScaleValuePanel->hide();
    scaleLayout->addWidget(ScaleValuePanel);
    scaleLayout->addStretch(1);
    ScaleApplyPanel = new QFrame(ScaleBox);
    ScaleApplyPanel->setObjectName("ScaleApplyPanel");
    auto* scaleApply = new QHBoxLayout(ScaleApplyPanel);
    scaleApply->setContentsMargins(0, 0, 0, 0);
    scaleApply->setSpacing(2);
    ApplyScaleSelectedBtn =
        MakePushButton(ScaleApplyPanel, "ApplyScaleSelectedBtn", "Select", "Apply to selected plot");
    ApplyScaleAllBtn = MakePushButton(ScaleApplyPanel, "ApplyScaleAllBtn", "All", "Apply to all plots");
    ApplyScaleGroupBtn = MakePushButton(ScaleApplyPanel, "ApplyScaleGroupBtn", "Group", "Apply to group");
    ApplyScaleGroupBtn->hide();
    for (QPushButton* b : {ApplyScaleSelectedBtn, ApplyScaleAllBtn}) {
        b->setFixedWidth(44);
        scaleApply->addWidget(b);
    }
    scaleLayout->addWidget(ScaleApplyPanel);
    // It keeps its one row beside a series box of more rows.
    ScaleBox->setFixedHeight(48);
    bottomLayout->addWidget(ScaleBox, 0, Qt::AlignTop);
}
