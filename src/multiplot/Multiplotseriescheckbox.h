#pragma once
// One series' check box in the multiplot window's series box: a box framed by a swatch in
// the series colour, and the series name, whose press makes it the reference series.
#include <QCheckBox>
#include <cstdint>
#include <string>

#include "multiplot/Seriesswatch.h"

class QLabel;
class TMultiplot;

class MultiplotSeriesCheckBox : public QCheckBox {
    Q_OBJECT
public:
    MultiplotSeriesCheckBox(TMultiplot* window, std::uint32_t colour, const std::string& name, std::int32_t index,
                            QWidget* parent);

    // The series colour (0x00BBGGRR); setting it recolours the swatch too.
    std::uint32_t Colour() const { return colour_; }
    void SetColour(std::uint32_t colour);

    // Places the box, its swatch and its name for a series box of that width holding that
    // many boxes a row (all in one row unless told).
    void Place(int boxWidth, int columns = 0);
    // The width one series takes in a row: the box, the widest name and a gap before the next.
    static int ShareFor(int widestName);
    // The width a series box needs to show every name of count series whole in one row.
    static int BoxWidthFor(int count, int widestName);
    // The height of a series box holding that many rows of boxes; each row below the first
    // lies one swatch and a gap lower.
    static int BoxHeightFor(int rows);

    void BoxClick();
    void LabelMouseDown();

    TMultiplot* OwnerWindow = nullptr;
    SeriesSwatch* Swatch = nullptr;
    QLabel* NameLabel = nullptr;
    std::int32_t SeriesIndex = 0;
    std::int32_t SeriesCount = 0;
    bool Selected = false;
    bool Editable = false;
    bool ShowAllValues = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::uint32_t colour_ = 0;
};
