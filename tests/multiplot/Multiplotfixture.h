/*
 * Builds a small, fully known plot set for the multiplot window's tests and adds helpers for
 * writing settings and sending mouse clicks. MakePlotSet fills every array of the record and
 * points its settings and attribute paths into the temporary folder. WriteSettings writes the file
 * those paths name, so it must be called before the window reads its settings. Click sends a press
 * and then a release at one widget point.
 */
#pragma once
// A small plot set for the multiplot window's tests, with its settings and attribute
// files in a temporary folder.
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <cmath>
#include <filesystem>
#include <string>

#include "plot/Multiplotdefinitions.h"
#include "support/Testutils.h"

namespace MultiplotTest {

// `plots` plots of `points` samples and `series` series. Series s of plot p at sample j
// is p + s + sin(j / 3); sample 2 of every plot is rejected.
inline multiplot_parms_struct MakePlotSet(const TestSupport::TempDir& dir, int plots = 5, int series = 2,
                                          int points = 40)
{
    multiplot_parms_struct r;
    r.Title = "Fixture plots";
    r.PlotCount = plots;
    r.SeriesCount = series;
    r.MaxPointCount = points;
    for (int p = 0; p < plots; ++p)
        r.PlotNames.push_back(" R" + std::to_string(1001 + p) + " Easting ");
    for (int s = 0; s < series; ++s)
        r.SeriesNames.push_back("Series " + std::to_string(s + 1));
    // Every per-plot array is sized to `plots` below, so all plots have exactly `points` samples.
    MultiplotArrays& a = *r.Arrays;
    a.PointCounts.assign(static_cast<std::size_t>(plots), points);
    a.YValues.resize(static_cast<std::size_t>(plots));
    a.XValues.resize(static_cast<std::size_t>(plots));
    a.Statuses.resize(static_cast<std::size_t>(plots));
    for (int p = 0; p < plots; ++p) {
        auto& y = a.YValues[static_cast<std::size_t>(p)];
        y.resize(static_cast<std::size_t>(series));
        for (int s = 0; s < series; ++s)
            for (int j = 0; j < points; ++j)
                y[static_cast<std::size_t>(s)].push_back(p + s + std::sin(j / 3.0));
        for (int j = 0; j < points; ++j) {
            // X is the sample index itself, 0 to points - 1, which is why seconds mode reads
            // sample 12 as 12.0.
            a.XValues[static_cast<std::size_t>(p)].push_back(j);
            // Only sample 2 is rejected in each plot; every other sample is Good.
            a.Statuses[static_cast<std::size_t>(p)].push_back(j == 2 ? ObservationStatus::Reject : ObservationStatus::Good);
        }
    }
    r.XLabelText = "SP:";
    r.SeriesTicked = true;
    // The file name must match the one WriteSettings writes, or the window would not see the
    // test's settings.
    r.SettingsPath = (dir / "multiplt.prm").string();
    r.AttributePath = (dir / "attributes.dat").string();
    return r;
}

inline void WriteSettings(const TestSupport::TempDir& dir, const std::string& keys)
{
    // Each key line in `keys` must carry its own CRLF ending to match the section header.
    TestSupport::WriteFile(dir / "multiplt.prm", "[MULTIPLOT]\r\n" + keys);
}

inline void Click(QWidget* target, QPoint pos, Qt::MouseButton button = Qt::LeftButton)
{
    // The press reports the button both as the changed button and as held; the release reports no
    // buttons held.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(pos), QPointF(target->mapToGlobal(pos)), button, button,
                      Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(pos), QPointF(target->mapToGlobal(pos)), button,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(target, &release);
}

}  // namespace MultiplotTest
