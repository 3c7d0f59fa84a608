#pragma once
// The network map's mouse work without the window: measuring, pan and zoom of the
// extents, what lies under the cursor and the texts of the hints, and the selection of
// observations by an outline. Everything reads the scene and the content's pixels.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "framework/utils/Definitions.h"
#include "network/Networkmap.h"

namespace Network {

// Distance and bearing of a right-button drag; bearing in degrees clockwise from north.
struct Measure {
    double dE = 0.0;
    double dN = 0.0;
    double dist = 0.0;
    double bearing = 0.0;
};
Measure MeasureDrag(const Geometry& g, int downX, int downY, int x, int y);
// The four status texts of a measurement.
std::vector<std::string> MeasureTexts(const Measure& m);

// The extents after the picture was dragged by (dx, dy) pixels from its home.
void PanExtents(Geometry& g, int dx, int dy);
// The extents of a zoom box between two corners; false (nothing changed) when it is
// under 10 pixels either way.
bool ZoomBoxExtents(Geometry& g, int x1, int y1, int x2, int y2);
// One step about the centre: +60 widens by 1/30, -60 narrows.
void ZoomStepExtents(Geometry& g, double divisor);
// Moves the extents so that a following zoom step keeps the world point in place.
void WheelShiftExtents(Geometry& g, double e, double n, double divisor);

// What lies within a few pixels of a picture pixel.
struct Hover {
    std::vector<std::int32_t> sources;
    std::vector<fb_id_struct> positioned;
    std::vector<std::int32_t> receivers;
    std::vector<std::string> items;
    bool Empty() const { return sources.empty() && positioned.empty() && receivers.empty(); }
};
Hover HoverAt(const Scene& scene, const Content& content, int x, int y, bool singleReceiver);

// A hint's text with the width of its widest measured line and its line count.
struct HintText {
    std::string text;
    int widest = 0;
    int lines = 0;
};
using TextWidth = std::function<int(const std::string&)>;
// The hover text: items joined by ";  ", a line break once a line is wider than maxWidth.
HintText HoverText(const std::vector<std::string>& items, const TextWidth& width, int maxWidth);

// Which detailed hint a press shows; kind and cursor carry from press to press.
struct HintState {
    std::int32_t kind = 0;    // 0 sources (or positioned observations), 1 receivers
    std::int32_t cursor = 0;
};
enum class HintTarget { Source, Positioned, Receiver };
struct HintChoice {
    HintTarget target = HintTarget::Source;
    std::size_t index = 0;  // into the hover list of the target
};
HintChoice NextHint(HintState& state, const Hover& hover);

void SourceHint(const Scene& scene, std::int32_t source, HintText& hint, const TextWidth& width);
void PositionedObservationHint(const Scene& scene, const fb_id_struct& id, HintText& hint, const TextWidth& width);
void ReceiverHint(const Scene& scene, std::int32_t receiver, HintText& hint, const TextWidth& width);

// Screen rectangle of a hint above the cursor.
struct HintRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};
HintRect HoverHintRect(int sx, int sy, int widest, int lineBreaks, int lineHeight, int screenWidth);
HintRect DetailedHintRect(int sx, int sy, int widest, int lines, int lineHeight, int screenWidth);

// Where a hint of width x height goes, starting from the wanted rectangle, so that it never
// covers the cursor at (sx, sy) nor its arrow: a hint under the cursor takes the mouse and
// the map hides it at once. Above the cursor where it fits, else below, else beside it;
// kept inside the screen rectangle.
HintRect HintClearOfCursor(const HintRect& wanted, int width, int height, int sx, int sy, const HintRect& screen);

// The first receiver whose computed record is active; -1 when none.
std::int32_t CurrentReceiverIndex(const Scene& scene);
// Whether a world point lies strictly inside the outline.
bool IsInsideSelection(const std::vector<coord_struct>& outline, double e, double n);
// Positions of the current receiver's observations inside the outline.
std::vector<std::size_t> SelectObservations(const Scene& scene, std::int32_t receiver,
                                            const std::vector<coord_struct>& outline);

}  // namespace Network
