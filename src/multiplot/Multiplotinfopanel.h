#pragma once
// The multiplot window's info panel below the plots: read-outs, series and scale boxes. It
// makes its widgets under the parent it is given; the window connects them.

#include <functional>
#include <vector>

class MultiplotSeriesCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class QWidget;

class MultiplotInfoPanel {
public:
    // Makes the read-outs, the series box and the scale box; returns the scrolled panel.
    QScrollArea* Create(QWidget* parent);
    // Once the series boxes are made: the narrowest the series box may become.
    void FitSeriesBox(const std::vector<MultiplotSeriesCheckBox*>& boxes);
    // The height the panel needs at its width to show every read-out and box whole; set
    // it, true when that changed it. The window sets it before sizing the plots.
    int NeededHeight() const;
    bool FitHeight();
    // Called when a read-out grew the panel: the plots are to be sized again.
    std::function<void()> HeightChanged;
    // The series boxes at their places for the series box's width.
    void PlaceSeries();
    // The series boxes a row of a series box that wide holds.
    int SeriesColumnsAt(int width) const;
    // The shot time read-out and its caption.
    void ShowTime(bool show);

    // The series box's width where the window leaves room for it.
    static constexpr int SeriesBoxWidth = 670;

    QScrollArea* Info = nullptr;
    QWidget* Readouts = nullptr;
    QLabel* PlotNameLabel = nullptr;
    QLabel* PlotLabel = nullptr;
    QWidget* ActiveColour = nullptr;
    QLabel* SeriesNameLabel = nullptr;
    QLabel* SeriesType = nullptr;
    QLabel* XLabel = nullptr;
    QLabel* Xcoord = nullptr;
    QLabel* TimeLabel = nullptr;
    QLabel* TimeValue = nullptr;
    QLabel* YLabel = nullptr;
    QLabel* Ycoord = nullptr;
    QLabel* MeanLabel = nullptr;
    QLabel* Mean = nullptr;
    QLabel* StdevLabel = nullptr;
    QLabel* Stdev = nullptr;
    QLabel* Label0 = nullptr;
    QLabel* Info0 = nullptr;
    QLabel* NumObsLabel = nullptr;
    QLabel* InfoNumObs = nullptr;
    QLabel* Label5 = nullptr;
    QLabel* Info5 = nullptr;
    QFrame* BottomPanel = nullptr;
    QGroupBox* SeriesBox = nullptr;
    QFrame* SeriesApplyPanel = nullptr;
    QPushButton* ApplySeriesAllBtn = nullptr;
    QPushButton* ApplySeriesGroupBtn = nullptr;
    QGroupBox* ScaleBox = nullptr;
    QFrame* ScaleByPanel = nullptr;
    QComboBox* ScaleBy = nullptr;
    QFrame* ScaleValuePanel = nullptr;
    QLabel* ScaleByValueLabel = nullptr;
    QLineEdit* ScaleByValue = nullptr;
    QFrame* ScaleMaxMinPanel = nullptr;
    QLabel* ScaleMinLabel = nullptr;
    QLineEdit* ScaleMin = nullptr;
    QLabel* ScaleMaxLabel = nullptr;
    QLineEdit* ScaleMax = nullptr;
    QFrame* ScaleApplyPanel = nullptr;
    QPushButton* ApplyScaleSelectedBtn = nullptr;
    QPushButton* ApplyScaleAllBtn = nullptr;
    QPushButton* ApplyScaleGroupBtn = nullptr;
    // The series boxes in the series box, placed again when it changes width.
    std::vector<MultiplotSeriesCheckBox*> SeriesCheckBoxes;

private:
    // The width one series takes in a row; none until the boxes are made.
    int seriesShare_ = 0;

    void BuildReadouts(QWidget* infoBody, QVBoxLayout* infoLayout);
    void BuildSeriesBox(QHBoxLayout* bottomLayout);
    void BuildScaleBox(QHBoxLayout* bottomLayout);
};
