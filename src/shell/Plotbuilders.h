#pragma once
// The plot records of the main window's two plot commands, built from plain values so they
// can be checked without a window: the time series of the receivers of chosen lines and one
// receiver's movement-detection plot.
#include <string>
#include <vector>

#include "model/Tessordefinitions.h"
#include "plot/Multiplotdefinitions.h"

namespace PlotBuilders {

inline constexpr int TimeSeriesBasePlots = 16;
inline constexpr int MovementPlots = 8;

// Each receiver line once, in order of first appearance, as the shortest text that reads
// back to the same number ("1001", "1001.5").
std::vector<std::string> ReceiverLineTexts(const std::vector<receiver_struct>& receivers);
// A line text read back: "." decimal separator, blanks ignored, 0.0 when unreadable.
double LineTextValue(const std::string& text);

// One stacked plot per adjustment quantity (plus the coefficients when the project has
// picks), one point per receiver of the given lines, in vector order.
// The folder a plot window's save dialogs start in: the project's output folder when it exists,
// else the folder of the project file, else none.
std::string PlotSaveFolder(const std::string& outputFolder, const std::string& projectPath);

// Captions that tell the windows apart: what each shows and of which project.
// "Time Series - Lines 1001, 1002 - North"; many lines are counted rather than listed.
std::string TimeSeriesTitle(const std::vector<std::string>& lineTexts, const std::string& projectPath);
// "Network Map - North".
std::string NetworkMapTitle(const std::string& projectPath);

multiplot_parms_struct BuildTimeSeriesPlot(const std::vector<receiver_struct>& receivers,
                                           const std::vector<double>& lines, const tessor_parms_struct& parms);

// The movement-detection plot of one receiver: one point per compared window pair, every
// marker on every plot, the threshold on "dR". `observations` are the receiver's, in the
// order the pivot indexes refer to; a pivot outside them gets an empty day-time text.
multiplot_parms_struct BuildReceiverMovementPlot(const std::string& label, const std::vector<FB_struct>& observations,
                                                 const RMD_results_struct& rmd,
                                                 const std::vector<PlotMarker>& markers);

}  // namespace PlotBuilders
